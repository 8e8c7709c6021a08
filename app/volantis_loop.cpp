// The main loop: window messages and commands, the connection upkeep between frames, one
// frame whenever the window is active and nothing holds the frames; and, for scripted
// runs, timed commands and keys, the frame limit, the screenshot and the trace.

#include "app/globals.h"
#include "app/players/ghost_view.h"
#include "app/volantis.h"
#include "expr/expression_random.h"
#include "platform/system/clock.h"
#include "platform/system/shutdown_signals.h"
#include "platform/window/event_injection.h"
#include "platform/window/screenshot.h"
#include "scene/globals.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

// The seed of the expression language's generator: the clock's absolute time times 2^32,
// times the thread's id, truncated (its low 32 bits).
uint32_t RandomSeed() {
    const double time = static_cast<double>(FrameClock(TimerCommand::AbsoluteTime)) * 4294967296.0;
    const double thread = static_cast<double>(std::hash<std::thread::id>()(std::this_thread::get_id()) & 0xFFFFFFFFu);
    const double product = std::fmod(time * thread, 18446744073709551616.0);
    if (!std::isfinite(product) || product < 0.0) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(product) & 0xFFFFFFFFu);
}

}  // namespace

void Volantis::RunTimedActions(long frame) {
    while (nextAction_ < run_.actions.size()) {
        const TimedAction& next = run_.actions[nextAction_];
        if ((next.relative ? lastActionFrame_ + next.frame : next.frame) > frame) return;
        if (next.condition == TimedAction::Condition::Joined && ConnectionStatus != 3) return;
        if (next.condition == TimedAction::Condition::Listed && (!playerViews_ || playerViews_->LastIndex() < 0)) return;
        const TimedAction& action = run_.actions[nextAction_++];
        lastActionFrame_ = frame;
        switch (action.kind) {
            case TimedAction::Kind::Command:
                Ui().Commands().Post(action.value, CommandSource::Program);
                break;
            case TimedAction::Kind::KeyDown:
                InjectKey(MainWindow(), action.value, true, action.modifiers, action.repeat);
                break;
            case TimedAction::Kind::KeyUp:
                InjectKey(MainWindow(), action.value, false, action.modifiers);
                break;
            case TimedAction::Kind::KeyPress:
                InjectKey(MainWindow(), action.value, true, action.modifiers, action.repeat);
                InjectKey(MainWindow(), action.value, false, action.modifiers);
                break;
            case TimedAction::Kind::Screenshot:
                if (!screenshotRequested_ && !run_.screenshotPath.empty()) RequestScreenshot();
                break;
        }
    }
}

bool Volantis::FramesHeld() const {
    std::error_code error;
    return !run_.holdPath.empty() && std::filesystem::exists(run_.holdPath, error);
}

void Volantis::RequestScreenshot() {
    screenshotRequested_ = true;
    std::string path = run_.screenshotPath;
    Ui().CaptureNextFrame([this, path](const RgbaImage& image) {
        std::string error;
        screenshotWritten_ = WritePng(path, image, error);
        if (!screenshotWritten_) screenshotError_ = error;
    });
}

void Volantis::WriteTrace() {
    FrameTrace row;
    row.hasStatus = true;
    row.status = StatusLine();
    if (playerViews_)
        for (const std::string& name : playerViews_->ListedNames()) row.players += (row.players.empty() ? "" : ";") + name;
    if (scene_) scene_->Trace(row);
    std::string line = FrameTraceLine(framesDrawn_ - 1, simulatedSeconds_, lastStepSeconds_, row);
    std::fprintf(run_.traceOut, "%s\n", line.c_str());
    std::fflush(run_.traceOut);
}

int Volantis::Run() {
    if (!upkeep_.Start(JoiningLanGame != 0, JoiningServerAddress)) return -1;
    FrameClock(TimerCommand::Start);
    SeedExpressionRandom(RandomSeed());
    if (run_.trace) {
        std::fprintf(run_.traceOut, "%s\n", FrameTraceHeader().c_str());
        std::fflush(run_.traceOut);
    }

    for (;;) {
        RunTimedActions(framesDrawn_);
        // Requested before the window's messages are handled: a dialog that a command of this
        // frame opens is in the picture, over what is kept behind it.
        if (!screenshotRequested_ && run_.screenshotFrame >= 0 && framesDrawn_ >= run_.screenshotFrame)
            RequestScreenshot();
        if (ShutdownRequested()) Close();
        if (!PumpMessages(true)) break;
        if (!scene_) break;

        // What arrived first (a lost session's last packets before the switch to the
        // in-process server), then the upkeep.
        net_->DeliverReceived();
        upkeep_.Idle(FrameClock(TimerCommand::ApplicationTime));
        // A held run keeps its connection (the network thread answers the server, what
        // arrives is delivered) while its frames and its clock stand still.
        if (FramesHeld()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        clock_.Advance();
        if (!Active || !Ready) {
            IdleFrame();
            continue;
        }
        if (run_.frames >= 0 && framesDrawn_ >= run_.frames) {
            Close();
            continue;
        }
        const long before = framesDrawn_;
        if (Failed(DoFrame())) {
            Close();
            break;
        }
        if (framesDrawn_ == before) continue;
        if (run_.trace) WriteTrace();
    }

    upkeep_.Stop();
    return 0;
}
