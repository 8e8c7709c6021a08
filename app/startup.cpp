#include "app/startup.h"

#include "app/audio_sound_service.h"
#include "app/control_panel/control_panel_window.h"
#include "app/game_controller_service.h"
#include "app/globals.h"
#include "app/microphone/microphone_service.h"
#include "app/session/client_net_session.h"
#include "app/session/enet_net_connection.h"
#include "app/run_script.h"
#include "app/settings.h"
#include "app/splash_screen.h"
#include "app/stick_display/stick_display_window.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "platform/system/files.h"
#include "scene/object3d_maker.h"
#include "platform/system/messages.h"
#include "platform/system/shutdown_signals.h"
#include "platform/ui/dialog_script.h"
#include "platform/window/event_injection.h"

#include <filesystem>

namespace {

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.lexically_normal().string();
}

bool LoadScript(const std::string& path, DialogScript& script, std::vector<TimedAction>& actions) {
    std::string text, error;
    if (!ReadWholeFile(path, text, 16u << 20)) {
        DebugOutput("The script " + path + " cannot be read.");
        return false;
    }
    if (!script.AddLines(text, error) || !ParseTimedActions(text, actions, error)) {
        DebugOutput("Script " + path + ", " + error);
        return false;
    }
    return true;
}

// The dialogs a scripted run met, on the debug output; the status fails the run when one
// found no answer.
int FinishScript(const DialogScript* script, int status) {
    if (!script) return status;
    bool unexpected = false;
    for (const DialogScript::Record& record : script->Log()) {
        DebugOutput("script: " + record.kind + " \"" + record.title + "\"" + (record.answered ? "" : " UNANSWERED") +
                    (record.text.empty() ? "" : ": " + record.text));
        unexpected = unexpected || !record.answered;
    }
    return unexpected && status == ExitNormal ? ExitUnexpectedDialog : status;
}

// While the window system runs, a shutdown signal wakes the main loop.
struct SignalWakeUp {
    SignalWakeUp() { SetShutdownWakeUp([] { InjectQuit(); }); }
    ~SignalWakeUp() { SetShutdownWakeUp(nullptr); }
};

}  // namespace

int RunSimulator(const ProgramOptions& options) {
    SetProgramFolder(options.root.empty() ? ExecutableFolder() : AbsoluteFolder(options.root));
    // A write of the settings or a list that was killed half-way left its temporary file.
    RemoveStaleAtomicWriteFiles(ProgramFolder);
    ReadSettings();
    StartupCommandLine = options.commandLine;
    // The models read their 3D objects through the scene layer's maker.
    InstallObject3DMaker();

    DialogScript script;
    Volantis::RunOptions run;
    const bool scripted = !options.scriptPath.empty();
    if (scripted && !LoadScript(options.scriptPath, script, run.actions)) return ExitBadOptions;
    run.frames = options.frames;
    run.screenshotPath = options.screenshotPath;
    run.screenshotFrame = options.screenshotFrame;
    run.holdPath = options.holdPath;
    run.trace = options.trace;

    int status = ExitNormal;
    {
        AppServices services = MakeIdleServices();
        services.sound = MakeOpenAlSoundService();
        services.recorder = MakeFlightRecorder();
        services.gameController = MakeSdlGameControllerService();
        services.microphone = MakeMicrophoneService();
        // The session searches for a server program on the network as the join dialog says.
        auto connection = [](PacketQueue& received, ClientLog& log) -> std::unique_ptr<NetConnection> {
            return std::make_unique<EnetNetConnection>(received, log, EnetConnectionSettingsFromEnvironment());
        };
        Volantis app(MakeSceneSubsystem(), std::move(services), std::make_unique<ClientNetSession>(connection));
        // The splash follows the step clock, so that fixed-step runs see it the same way.
        app.Services().splash = MakeSplashWindow(app.Ui(), [&app] { return app.Clock().Now(); });
        app.Services().stickDisplay = MakeStickDisplayWindow(app.Ui(), app.MainMenu, app.Net());
        app.Services().controlPanel = MakeControlPanelWindow(app);
        app.Services().quickEdit = MakeQuickEditSheet(app.Ui());
        if (options.failDeviceCreation) app.FailDeviceCreation();
        if (options.fixedStepMs > 0) app.Clock().UseFixedStep(options.fixedStepMs);
        if (scripted) app.Ui().SetScript(&script);
        app.SetRunOptions(run);

        if (Failed(app.MakeMainWindow())) {
            ShowMessageBox("The main window cannot be made.", "Volantis");
            return FinishScript(scripted ? &script : nullptr, ExitNo3D);
        }
        SignalWakeUp wakeUp;
        // The window is being made: the join dialog runs first. Cancelling it ends the program
        // before any 3D set-up, with no settings written.
        if (!app.RunJoinDialog() || ShutdownRequested()) return FinishScript(scripted ? &script : nullptr, ExitNormal);

        ApplyCommandLine(StartupCommandLine);
        // Prepared here, drawn from the first frame after the 3D set-up and the scene load.
        if (ShowSplash) app.Services().splash->Start();
        if (Failed(app.Create())) {
            // The framework has shown its message and closed the window (which wrote the
            // settings); a failure is not reported as success.
            app.Services().splash->Join();
            return FinishScript(scripted ? &script : nullptr, ExitNo3D);
        }
        app.SetMenuChecks();
        if (WindowPlacement.IsMaximized) app.MainWindow().Maximize();
        app.OpenStartUpWindows();
        int result = app.Run();
        app.Services().splash->Join();
        if (result == -1) status = ExitNoNetwork;
        if (status == ExitNormal && !options.screenshotPath.empty() && !app.ScreenshotWritten()) {
            DebugOutput("The screenshot " + options.screenshotPath + " was not written" +
                        (app.ScreenshotError().empty() ? "." : ": " + app.ScreenshotError()));
            status = ExitNoScreenshot;
        }
    }
    return FinishScript(scripted ? &script : nullptr, status);
}
