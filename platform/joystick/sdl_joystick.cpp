/*
 * Reads the first two axes of one SDL joystick and survives it being unplugged and plugged in
 * again. OpenFirstSdlJoystick starts SDL's joystick subsystem and hands the opened joystick to an
 * SdlJoystickDevice, which closes it and releases the subsystem when destroyed. Polls and axis
 * reads yield nothing until Acquire succeeds. A poll that finds the joystick gone clears the
 * acquired flag, and the next Acquire searches for the same GUID.
 */
#include "platform/joystick/joystick_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// SDL's joystick state is shared between the thread that polls and the main thread's
// event pump: every use is under SDL's joystick lock, and the device's own fields under
// its mutex.
class JoystickLock {
public:
    JoystickLock() { SDL_LockJoysticks(); }
    ~JoystickLock() { SDL_UnlockJoysticks(); }
    JoystickLock(const JoystickLock&) = delete;
    JoystickLock& operator=(const JoystickLock&) = delete;
};

bool SameGuid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b) { return std::memcmp(a.data, b.data, sizeof a.data) == 0; }

class SdlJoystickDevice final : public JoystickDevice {
public:
    explicit SdlJoystickDevice(SDL_Joystick* joystick) : joystick_(joystick), guid_(SDL_JoystickGetGUID(joystick)) {}

    ~SdlJoystickDevice() override {
        {
            // The inner scope releases SDL's lock before the subsystem it belongs to is shut down.
            JoystickLock lock;
            if (joystick_) SDL_JoystickClose(joystick_);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool Acquire() override {
        // The mutex comes before SDL's lock here, in Poll and in ReadAxes; reversing the order in
        // one of them could deadlock the two threads.
        std::lock_guard<std::mutex> guard(mutex_);
        JoystickLock lock;
        // When Reopen finds no match it leaves the old handle in place, so the check below reports
        // false.
        if (!SDL_JoystickGetAttached(joystick_)) Reopen();
        acquired_ = SDL_JoystickGetAttached(joystick_) == SDL_TRUE;
        return acquired_;
    }

    void Unacquire() override {
        std::lock_guard<std::mutex> guard(mutex_);
        acquired_ = false;
    }

    bool Poll() override {
        std::lock_guard<std::mutex> guard(mutex_);
        JoystickLock lock;
        SDL_JoystickUpdate();
        if (acquired_ && !SDL_JoystickGetAttached(joystick_)) acquired_ = false;
        return acquired_;
    }

    std::optional<JoystickAxes> ReadAxes() override {
        std::lock_guard<std::mutex> guard(mutex_);
        JoystickLock lock;
        if (!acquired_ || !SDL_JoystickGetAttached(joystick_)) return std::nullopt;
        const int axes = SDL_JoystickNumAxes(joystick_);
        JoystickAxes result;
        // An axis the controller lacks stays 0, which reads as centred.
        if (axes > 0) result.x = ScaleSdlAxis(SDL_JoystickGetAxis(joystick_, 0));
        if (axes > 1) result.y = ScaleSdlAxis(SDL_JoystickGetAxis(joystick_, 1));
        return result;
    }

private:
    // The controller was unplugged: the same controller plugged in again is taken up.
    void Reopen() {
        SDL_JoystickUpdate();
        const int count = SDL_NumJoysticks();
        for (int index = 0; index < count; ++index) {
            if (!SameGuid(SDL_JoystickGetDeviceGUID(index), guid_)) continue;
            if (SDL_Joystick* joystick = SDL_JoystickOpen(index)) {
                // The old handle is closed only once the new one is open, so joystick_ stays valid
                // if opening fails.
                SDL_JoystickClose(joystick_);
                joystick_ = joystick;
                return;
            }
        }
    }

    std::mutex mutex_;
    SDL_Joystick* joystick_;
    SDL_JoystickGUID guid_;
    bool acquired_ = false;
};

}  // namespace

int ScaleSdlAxis(int position) {
    // Dividing by 32767 makes full deflection exactly 1000: 16384 gives 500, and -32768 gives
    // -1000.03, which rounds to -1000.
    const long scaled = std::lround(static_cast<double>(position) * kJoystickAxisMaximum / 32767.0);
    return static_cast<int>(std::clamp<long>(scaled, kJoystickAxisMinimum, kJoystickAxisMaximum));
}

std::unique_ptr<JoystickDevice> OpenFirstSdlJoystick() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
    SDL_Joystick* joystick = nullptr;
    {
        JoystickLock lock;
        SDL_JoystickUpdate();
        const int count = SDL_NumJoysticks();
        // A joystick that fails to open is passed over for the next index.
        for (int index = 0; index < count && !joystick; ++index) joystick = SDL_JoystickOpen(index);
    }
    if (!joystick) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return nullptr;
    }
    return std::make_unique<SdlJoystickDevice>(joystick);
}
