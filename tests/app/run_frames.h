#pragma once
// Helpers of the application tests: frames run as the main loop runs them, and the
// application drawing on a recording device.

#include "app/volantis.h"
#include "platform/render/recording_device.h"
#include "platform/window/event_injection.h"

// Runs frames as the main loop does: messages, the clock's step, then the frame while the
// application is active and ready.
inline void RunFrames(Volantis& app, int count) {
    for (int i = 0; i < count && app.PumpMessages(false); ++i) {
        app.Clock().Advance();
        if (app.Active && app.Ready) app.DoFrame();
    }
}

// A click of the left mouse button at a place of the main window, as a person makes it.
inline void ClickAt(Volantis& app, int x, int y) {
    InjectMouseMove(app.MainWindow(), x, y);
    RunFrames(app, 1);
    InjectMouseButton(app.MainWindow(), x, y, 1, true);
    RunFrames(app, 1);
    InjectMouseButton(app.MainWindow(), x, y, 1, false);
    RunFrames(app, 2);
}

// Makes the application draw on a recording device; `device` follows the one the
// application holds (null after it is released).
inline void UseRecordingDevice(Volantis& app, RecordingDevice*& device) {
    DrawingDeviceFactory factory;
    factory.create = [&device](const BackBufferInfo& info) -> Device* {
        device = new RecordingDevice(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height));
        return device;
    };
    factory.reset = [](Device*, const BackBufferInfo&) { return true; };
    factory.release = [&device](Device* made) {
        if (made == device) device = nullptr;
        delete static_cast<RecordingDevice*>(made);
        return 0;
    };
    app.SetDeviceFactory(std::move(factory));
}
