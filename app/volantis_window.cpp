// The main window's messages: keyboard state, placement, activation, and the shutdown
// sequence when the window goes.

#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "app/settings.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "input/serial_transmitter.h"
#include "platform/window/key_map.h"
#include "scene/globals.h"

void Volantis::TrackPlacement(WindowPlacementSettings& placement) {
    // The window's rectangle (its client area); width and height are kept one more than its
    // extent, as the settings file has always held them.
    int x = 0, y = 0, width = 0, height = 0;
    MainWindow().GetPosition(x, y);
    MainWindow().GetSize(width, height);
    placement.PositionX = x;
    placement.PositionY = y;
    placement.Width = width + 1;
    placement.Height = height + 1;
}

void Volantis::HandleMessage(const WindowEvent& event) {
    using Kind = WindowEvent::Kind;
    switch (event.kind) {
        case Kind::KeyDown:
            // System keys (Alt held, F10) leave the keyboard state alone.
            if (!event.systemKey) ApplyKeyDown(KeyStates, event.virtualKey);
            break;
        case Kind::KeyUp:
            if (!event.systemKey) ApplyKeyUp(KeyStates, event.virtualKey);
            break;
        case Kind::Moved:
            if (WindowActive != 0 && Ready && Windowed) {
                PreviousWindowPlacement = WindowPlacement;
                TrackPlacement(WindowPlacement);
            }
            break;
        case Kind::Maximized:
            // The move that maximised the window overwrote the placement kept for it.
            WindowPlacement.IsMaximized = 1;
            WindowPlacement.PositionX = PreviousWindowPlacement.PositionX;
            WindowPlacement.PositionY = PreviousWindowPlacement.PositionY;
            WindowPlacement.Width = PreviousWindowPlacement.Width;
            WindowPlacement.Height = PreviousWindowPlacement.Height;
            SkipNextStep = 1;
            break;
        case Kind::Restored:
            WindowPlacement.IsMaximized = 0;
            TrackPlacement(WindowPlacement);
            SkipNextStep = 1;
            break;
        case Kind::Minimized:
            WindowPlacement.IsMaximized = 0;
            SkipNextStep = 1;
            break;
        case Kind::Resized:
            SkipNextStep = 1;
            break;
        case Kind::Activated:
            WindowActive = event.active ? 1 : 0;
            services_.gameController->SetActive(WindowActive != 0);
            WindowActive = 1;
            return;
        case Kind::Destroyed:
            Shutdown();
            return;
        default:
            break;
    }
    CD3DApplication::HandleMessage(event);
}

void Volantis::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    CloseSerialPort();
    SerialGlobalsCleanup();
    ShutdownDevice();
    services_.gameController->Release();
    if (services_.microphone->Running()) services_.microphone->Stop();
    // The lists write their files (or delete them after a reset request).
    ScenesList.reset();
    ModelsList.reset();
    InterfacesList.reset();
    EndPlayerViews();
    services_.recorder->CloseRecording();
    services_.recorder->DeleteWorkFile();
    services_.sound->Release();
    ReleaseScene();
    scenes_->DeleteImporterTables();
    WriteSettings();
}
