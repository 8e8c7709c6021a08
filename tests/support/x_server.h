#pragma once
// A private X server without a window manager (Xvfb) for tests that must see what a real
// X display does; while it lives, programs started by the test draw on it (DISPLAY and
// SDL's video driver are set, and put back afterwards).

#include <string>
#include <string_view>
#include <sys/types.h>

class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False when no X server could be started (Xvfb missing); the reason in Error().
    bool Running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& Display() const { return display_; }
    const std::string& Error() const { return error_; }

    // The size the X server gives the top-level window whose title starts with the text (as
    // the screen shows it, whatever the program believes); false when there is none.
    bool WindowSize(std::string_view titleStart, int& width, int& height) const;

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
    std::string savedDisplay_, savedDriver_;
    bool hadDisplay_ = false, hadDriver_ = false;
};
