/*
 * Builds a service set whose eight slots filled here each own a default-constructed object, so a
 * caller that replaces none of them still finds no null pointer there.
 */
#include "app/services.h"

AppServices MakeIdleServices() {
    AppServices services;
    services.sound = std::make_unique<SoundDevice>();
    services.gameController = std::make_unique<GameController>();
    services.microphone = std::make_unique<MicrophoneInput>();
    services.recorder = std::make_unique<FlightRecorder>();
    services.stickDisplay = std::make_unique<ControlStickDisplay>();
    services.splash = std::make_unique<SplashScreen>();
    services.controlPanel = std::make_unique<ControlPanel>();
    services.quickEdit = std::make_unique<QuickEditSheet>();
    return services;
}
