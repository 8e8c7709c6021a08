/*
 * Plays one recorded frame per call: it finds the next frame header, waits for its time, draws the
 * meshes that follow it and then applies the listener and sound entries. The type of an entry is
 * peeked before it is read, so the entry that ends a step stays in the file for the next call or
 * for the caller. RecordingClock and the pacer's lastTick carry the time from call to call. Once
 * BeginScene has run, the ways out pass through EndScene.
 */
#include "app/recording/playback_frame.h"

#include "app/recording/rec_file.h"
#include "model/sound.h"
#include "platform/render/device.h"
#include "platform/render/glyph_font.h"
#include "platform/system/clock.h"
#include "platform/system/messages.h"
#include "scene/frame_device_states.h"
#include "scene/globals.h"
#include "scene/object3d.h"
#include "scene/object3d_registry.h"
#include "scene/render_list.h"
#include "scene/scene.h"
#include "scene/scene_hooks.h"
#include "scene/screen_text.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Relies on the entry codes being contiguous; a type outside the range ends the playback.
bool IsEntryType(int type) { return type >= kRecMainHeader && type <= kRecSound; }

// Waits until the frame's time stamp is due on the playback clock.
void Pace(PlaybackPacer& pacer, double frameTime) {
    // A clock near zero marks the start of a playback: the tick is set to now, so time that passed
    // before it is not counted.
    if (RecordingClock < 0.001) pacer.lastTick = pacer.now();
    const double now = pacer.now();
    RecordingClock += now - pacer.lastTick;
    pacer.lastTick = now;
    if (RecordingClock < frameTime) {
        const double wait = (frameTime - RecordingClock) * 1000.0;
        // The comparison is made on the double, so a huge time stamp is never cast to int. A frame
        // 3 s ahead gives 3000 and waits 125 ms; one already due is drawn without a wait.
        const int milliseconds = wait >= kLongestPlaybackWait ? kLongestPlaybackWait : static_cast<int>(wait);
        if (milliseconds > 0) pacer.sleep(milliseconds);
        // The clock takes the frame's stamp even when the wait was cut short, so a long gap is
        // jumped over.
        RecordingClock = frameTime;
    }
}

void ApplyListener(const RecListener& entry) {
    if (!SoundListener) return;
    // The entry records no up vector, so the world's y axis is used.
    SoundListener->SetOrientation(entry.front, Vector3{0.0f, 1.0f, 0.0f});
    SoundListener->SetPosition(entry.position);
    SoundListener->SetVelocity(entry.velocity);
    SoundListener->CommitDeferredSettings();
}

// A recorded object number that no object loaded since the scene load has: recorded with
// other scene files. (A number whose model was replaced in its slot is the scene's own.)
bool NumberOfOtherScene(int32_t number) { return number < 0 || number >= Object3DRegistry.Count; }

}  // namespace

std::string OtherSceneFilesText(const std::string& recordingPath) {
    return "The recording \"" + recordingPath +
           "\" was made with other scene files: it places objects that the loaded scene does not have, so what "
           "it shows may be scrambled or missing.\nThe playback goes on.";
}

PlaybackPacer MakeRealTimePacer() {
    PlaybackPacer pacer;
    // Cuts the clock to whole milliseconds: 12.3456 becomes 12.345.
    pacer.now = [] { return std::floor(ProgramClockSeconds() * 1000.0) / 1000.0; };
    pacer.sleep = [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
    return pacer;
}

int PlaybackFrame(Scene& scene, Device& device, RecFile* file, PlaybackPacer& pacer, PlaybackNotices& notices) {
    if (!file) {
        ShowMessageBox("Hit Ok to Proceed", "Recfile empty!!!");
        return kPlaybackEnded;
    }
    // Checked before the device is touched: the caller must load the header's files before
    // anything more is drawn.
    if (file->PeekType() == kRecHeader) return kPlaybackHeaderNext;
    SetFillMode(device);

    // The next frame header; whatever comes before it is passed over.
    std::unique_ptr<RecEntry> entry;
    while (!entry || entry->type != kRecFrameHeader) {
        // Checked again on each turn, because passing over entries must not swallow a scene header
        // the caller has to read.
        if (file->PeekType() == kRecHeader) return kPlaybackHeaderNext;
        if (!IsEntryType(file->PeekType())) return kPlaybackEnded;
        entry = file->ReadNext();
        if (!entry) return kPlaybackEnded;
    }
    const auto& frame = static_cast<const RecFrameHeader&>(*entry);
    Pace(pacer, frame.time);

    device.SetTransform(TransformState::View, frame.viewMatrix);
    // The global copy must match the device's view for code that reads it while drawing.
    ViewMatrix = frame.viewMatrix;
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, scene.backgroundColour, 1.0f, 0);
    device.BeginScene();
    device.SetRenderState(RenderState::SpecularEnable, 1);
    device.SetRenderState(RenderState::EdgeAntialias, 0);
    device.SetRenderState(RenderState::MultisampleAntialias, 0);
    device.SetRenderState(RenderState::FogEnable, 1);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetTexture(0, nullptr);
    // Emptied before the meshes are drawn, so that nothing left from an earlier frame reaches
    // DrawRenderList below.
    scene.renderList.clear();

    bool otherSceneFiles = false;
    while (file->PeekType() == kRecMesh) {
        std::unique_ptr<RecEntry> read = file->ReadNext();
        // Leaves the loop and not the function, since the scene begun above still has to be ended.
        if (!read) break;
        const auto& mesh = static_cast<const RecMesh&>(*read);
        if (Object3D* object = RecordedObject3D(mesh.objectNumber))
            object->DrawRecorded(device, mesh.worldMatrix, mesh.shadow);
        else if (!notices.otherSceneFiles && NumberOfOtherScene(mesh.objectNumber))
            otherSceneFiles = true;
    }
    DrawRenderList(device, scene.renderList);

    // Nothing readable follows the meshes: the scene is closed without the "PLAYBACK MODE" text.
    if (!IsEntryType(file->PeekType())) {
        device.EndScene();
        return kPlaybackEnded;
    }
    if (ScreenFont) ScreenFont->DrawString(2.0f, 0.0f, kScreenTextColour, "PLAYBACK MODE", 0);
    device.EndScene();

    for (;;) {
        const int type = file->PeekType();
        if (!IsEntryType(type)) return kPlaybackEnded;
        // Any other entry stays unread. If it is a scene header, this call still reports a drawn
        // frame and the next one returns kPlaybackHeaderNext at its start.
        if (type != kRecListener && type != kRecSound) {
            // Once per playback, and only while it goes on, as the notice says: a step that
            // ends the playback (above) says nothing, so "Playback Finished" is never
            // followed by it. A message never blocks the frame.
            if (otherSceneFiles) {
                notices.otherSceneFiles = true;
                ShowMessageBox(OtherSceneFilesText(file->FileName()), kPlaybackNoticeTitle);
            }
            return kPlaybackFrameDrawn;
        }
        std::unique_ptr<RecEntry> read = file->ReadNext();
        if (!read) return kPlaybackEnded;
        if (type == kRecListener) {
            ApplyListener(static_cast<const RecListener&>(*read));
        } else {
            const auto& sound = static_cast<const RecSound&>(*read);
            // The entry is used up even when its index names no loaded sound, which keeps the
            // reading in step.
            if (Sound* played = RecordedSound(sound.soundIndex)) played->PlayEntry(sound.state, 0xFFFF);
        }
    }
}
