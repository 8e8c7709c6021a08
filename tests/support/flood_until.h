#pragma once
// A flood for the tests of bounded queues: packets sent at once, then more until the
// receiver's queue has overflowed. On a busy machine the receiver's network thread may take
// in only a part of a flood (its socket and the sender's throttle drop the rest), so a fixed
// number of sends says nothing about what arrives.

#include "tests/support/wait_for.h"

#include <functional>

// True once overflowed() holds (within a minute); send() sends one packet.
inline bool FloodUntil(const std::function<void()>& send, const std::function<bool()>& overflowed, int packets = 100000) {
    for (int i = 0; i < packets; ++i) send();
    return WaitFor([&] {
        for (int i = 0; i < packets / 100 && !overflowed(); ++i) send();
        return overflowed();
    }, 60.0);
}
