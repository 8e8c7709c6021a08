#pragma once
// The main window: an SDL window with an OpenGL 2.1 compatibility context, made current
// on the main thread. The drawing device is made on this context and told the back
// buffer's size; the window owns the context and the buffer swap. A change of multisample
// count needs a new window and context (Recreate); everything made on the old context is
// gone afterwards.

#include "platform/window/display_modes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct WindowSettings {
    std::string title;       // program text (Windows-1252)
    int x = -1, y = -1;      // client area's top-left corner; -1 centres it
    int width = 640, height = 480;  // client size
    bool visible = false;    // shown at once, or later with Show
    int multisampleSamples = 0;     // 0: none
    int depthBits = 16;      // minimum depth and stencil bits of the back buffer
    int stencilBits = 0;
    int minimumWidth = 100, minimumHeight = 100;
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Needs the video system. False with the reason when no window or context could be
    // made. When the asked multisample count is refused, the window is made without
    // multisampling (Samples() tells).
    bool Create(const WindowSettings& settings, std::string& error);
    void Destroy();
    bool IsOpen() const;

    // A new window and context with another multisample count, at the same place, size,
    // title, visibility and full-screen state.
    bool Recreate(int multisampleSamples, std::string& error);

    void Show();
    bool IsVisible() const;
    void SetTitle(std::string_view title);
    const std::string& Title() const;

    // Full screen in the given mode of the given display, or back to a window.
    bool EnterFullscreen(int displayIndex, const DisplayMode& mode, std::string& error);
    bool LeaveFullscreen(std::string& error);
    bool IsFullscreen() const;
    // Puts the window on a display (centred), while windowed.
    void MoveToDisplay(int displayIndex);
    int DisplayIndex() const;

    void GetPosition(int& x, int& y) const;        // client area's corner on the screen
    void SetPosition(int x, int y);
    void GetSize(int& width, int& height) const;   // client size in screen units
    void SetSize(int width, int height);
    // Sizes of the frame the window manager draws around the client area (0 when unknown).
    void GetBorders(int& top, int& left, int& bottom, int& right) const;
    void Minimize();
    void Maximize();
    void Restore();
    bool IsMinimized() const;
    bool IsMaximized() const;

    // The back buffer's size in pixels.
    int DrawableWidth() const;
    int DrawableHeight() const;
    int Samples() const;      // multisample count of the back buffer, 0 for none
    int RequestedSamples() const;  // the count asked for when the window was made
    int MaxSamples() const;   // largest count the context offers
    const std::string& Renderer() const;  // the OpenGL renderer string of the context
    int DepthBits() const;

    void MakeCurrent();
    void SwapBuffers();
    // Clears the back buffer to a colour (0..255 each), depth to the far plane.
    void Clear(uint8_t red, uint8_t green, uint8_t blue);

    uint32_t Id() const;          // the platform's window id, for events
    void* NativeWindow() const;   // SDL_Window*
    void* GlContext() const;      // SDL_GLContext

    struct State;  // the platform's objects

private:
    std::unique_ptr<State> state_;
};
