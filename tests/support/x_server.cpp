/*
 * Starts Xvfb, learns its display number through a pipe, and points this process's environment at
 * that display; the destructor restores the environment and then ends the server. A non-empty
 * display_ marks that the environment was changed, and together with pid_ it decides whether the
 * server counts as running. Window sizes are asked over a separate, short-lived connection to the
 * display.
 */
#include "tests/support/x_server.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

XServer::XServer() {
    // Xvfb writes its display number to the descriptor given once it accepts connections.
    int ready[2];
    if (pipe(ready) != 0) {
        error_ = "no pipe";
        return;
    }
    // Only the read end is closed on exec: Xvfb must inherit the write end, whose number is in its
    // arguments.
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(ready[1]);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, which must stay unchanged until the
    // spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, an Xvfb that exits early ends the pipe, and the read
    // below returns 0 at once instead of waiting for the deadline.
    close(ready[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(ready[0]);
        error_ = "Xvfb cannot be started";
        return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd poller = {ready[0], POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&poller, 1, 200) <= 0) continue;
        char c = 0;
        const ssize_t n = read(ready[0], &c, 1);
        // The number ends at the newline: the bytes 9, 9 and newline give "99", and so the display
        // ":99".
        if (n <= 0 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    // pid_ stays set here, so the destructor still stops the process, while Running() is false
    // because display_ is empty.
    if (number.empty()) {
        error_ = "Xvfb gave no display";
        return;
    }
    display_ = ":" + number;
    // Whether the variable existed is kept apart from its value, since one set to an empty string
    // must not come back as unset.
    if (const char* value = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        savedDisplay_ = value;
    }
    if (const char* value = std::getenv("SDL_VIDEODRIVER")) {
        hadDriver_ = true;
        savedDriver_ = value;
    }
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

XServer::~XServer() {
    if (!display_.empty()) {
        if (hadDisplay_)
            setenv("DISPLAY", savedDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (hadDriver_)
            setenv("SDL_VIDEODRIVER", savedDriver_.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // A signal can interrupt the wait; asking again makes sure the child is reaped.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool XServer::WindowSize(std::string_view titleStart, int& width, int& height) const {
    width = height = 0;
    if (!Running()) return false;
    ::Display* display = XOpenDisplay(display_.c_str());
    if (!display) return false;
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool found = false;
    // Without a window manager the program's windows are the root's own children.
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            // Windows without a title are passed over.
            if (!XFetchName(display, children[i], &name) || !name) continue;
            const bool match = std::string_view(name).substr(0, titleStart.size()) == titleStart;
            XFree(name);
            XWindowAttributes attributes;
            // Only a window that is mapped counts, so one created but not yet shown is not found
            // and a caller can ask again.
            if (match && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
                width = attributes.width;
                height = attributes.height;
                found = true;
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}
