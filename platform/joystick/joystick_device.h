#pragma once
// A game controller as the program polls it: acquired while the main window is active,
// polled, then its X and Y axes read as positions from -1000 to +1000. Buttons and the
// other axes are not read.
//
// The polling thread calls Poll and ReadAxes while the main thread calls Acquire and
// Unacquire: implementations are safe to call from both.

#include <memory>
#include <optional>

constexpr int kJoystickAxisMinimum = -1000;
constexpr int kJoystickAxisMaximum = 1000;

struct JoystickAxes {
    int x = 0;  // kJoystickAxisMinimum..kJoystickAxisMaximum
    int y = 0;
};

class JoystickDevice {
public:
    virtual ~JoystickDevice() = default;
    // Takes the device for reading; false when it cannot be taken (it was unplugged).
    virtual bool Acquire() = 0;
    // Gives the device up: polls fail until the next Acquire.
    virtual void Unacquire() = 0;
    // Fetches the device's current state; false when it is not acquired or was lost
    // (unplugged), in which case it is no longer acquired.
    virtual bool Poll() = 0;
    // The axes of the last poll; none when the device cannot be read.
    virtual std::optional<JoystickAxes> ReadAxes() = 0;
};

// Opens the first attached joystick (on the main thread); nullptr when the joystick
// subsystem cannot start or no joystick is attached.
std::unique_ptr<JoystickDevice> OpenFirstSdlJoystick();

// An SDL axis position (-32768..32767) as -1000..+1000, rounded to the nearest.
int ScaleSdlAxis(int position);
