/*
 * Owns one SDL window with its OpenGL context and wraps what the program does with them. Create
 * builds both through MakeWindow, and Destroy takes them down but keeps the settings and the
 * title, from which Recreate can build again. The sample count is fixed when a window is made, so
 * changing it means a new window and context, and GL objects of the old context are lost. While
 * the window is full screen, the stored settings remember its windowed place and size. Without a
 * window, the calls do nothing or report failure, zeros or stored values.
 */
#include "platform/window/window.h"

#include "platform/system/text_encoding.h"
#include "platform/window/video.h"

#include <SDL.h>
#include <SDL_opengl.h>

#ifndef GL_MAX_SAMPLES
// For GL headers that do not define the name.
#define GL_MAX_SAMPLES 0x8D57
#endif

struct Window::State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // As asked for at creation, except that EnterFullscreen overwrites the place and size with the
    // current windowed ones.
    WindowSettings settings;
    // Kept in the program's code page; it is converted to UTF-8 only when handed to SDL.
    std::string title;
    // What the context really has, 0 without multisampling; the number asked for stays in
    // settings.
    int samples = 0;
    int maxSamples = 0;
    std::string renderer;
    int depthBits = 0;
    bool fullscreen = false;
    // Headless drivers: the previous frame's fence (see SwapBuffers).
    PFNGLFENCESYNCPROC fenceSync = nullptr;
    PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
    PFNGLDELETESYNCPROC deleteSync = nullptr;
    // Belongs to the context, so it has to be deleted before the context is.
    GLsync previousFrame = nullptr;
};

namespace {

// Has to run before SDL_CreateWindow, because SDL chooses the window's pixel format from these
// attributes. The reset clears what an earlier attempt set. The compatibility profile is needed
// for calls such as glPushAttrib, which a core profile does not have.
void SetContextAttributes(const WindowSettings& settings, int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, settings.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// Expects no window in s. On failure both handles are null again, so Create can call it a second
// time with other samples.
bool MakeWindow(Window::State& s, const WindowSettings& settings, int samples, std::string& error) {
    SetContextAttributes(settings, samples);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    // A negative coordinate asks for centring, each axis by itself: x = -1, y = 40 centres across
    // and keeps 40 from the top.
    int x = settings.x < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : settings.x;
    int y = settings.y < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : settings.y;
    std::string title = Cp1252ToUtf8(settings.title);
    s.window = SDL_CreateWindow(title.c_str(), x, y, settings.width, settings.height, flags);
    if (!s.window) {
        error = SDL_GetError();
        return false;
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        error = SDL_GetError();
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.context);
    SDL_GL_SetSwapInterval(1);
    // The fences are fetched for headless drivers alone; elsewhere the pointers stay null and
    // SwapBuffers returns before it needs them.
    if (VideoSystem::IsHeadless() && SDL_GL_ExtensionSupported("GL_ARB_sync")) {
        s.fenceSync = reinterpret_cast<PFNGLFENCESYNCPROC>(SDL_GL_GetProcAddress("glFenceSync"));
        s.clientWaitSync = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(SDL_GL_GetProcAddress("glClientWaitSync"));
        s.deleteSync = reinterpret_cast<PFNGLDELETESYNCPROC>(SDL_GL_GetProcAddress("glDeleteSync"));
    }
    SDL_SetWindowMinimumSize(s.window, settings.minimumWidth, settings.minimumHeight);
    GLint value = 0;
    glGetIntegerv(GL_SAMPLES, &value);
    // A count of 1 is no multisampling and is reported as 0.
    s.samples = value > 1 ? value : 0;
    // A failing query leaves the variable as it was, so without this reset the current sample
    // count would pass for the maximum.
    value = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &value);
    s.maxSamples = value > 1 ? value : 0;
    glGetError();  // a context without GL_MAX_SAMPLES reports it as an error
    value = 0;
    glGetIntegerv(GL_DEPTH_BITS, &value);
    s.depthBits = value;
    const GLubyte* renderer = glGetString(GL_RENDERER);
    s.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    s.title = settings.title;
    return true;
}

}  // namespace

Window::Window() : state_(std::make_unique<State>()) {}

Window::~Window() { Destroy(); }

bool Window::Create(const WindowSettings& settings, std::string& error) {
    Destroy();
    // Stored before the attempts, so RequestedSamples tells what was asked even when the second
    // attempt runs without multisampling.
    state_->settings = settings;
    if (MakeWindow(*state_, settings, settings.multisampleSamples, error)) return true;
    // A driver may refuse the sample count, and a window without multisampling is better than
    // none. When this attempt succeeds, error can still hold the first one's message, so only the
    // return value tells the outcome.
    if (settings.multisampleSamples > 0 && MakeWindow(*state_, settings, 0, error)) return true;
    return false;
}

void Window::Destroy() {
    State& s = *state_;
    if (s.previousFrame && s.context && s.deleteSync) {
        // Deleting the fence is a GL call and acts on the current context, which may be another
        // one by now.
        SDL_GL_MakeCurrent(s.window, s.context);
        s.deleteSync(s.previousFrame);
    }
    s.previousFrame = nullptr;
    s.fenceSync = nullptr;
    s.clientWaitSync = nullptr;
    s.deleteSync = nullptr;
    // The context goes before the window it was made for.
    if (s.context) SDL_GL_DeleteContext(s.context);
    if (s.window) SDL_DestroyWindow(s.window);
    s.context = nullptr;
    s.window = nullptr;
    s.fullscreen = false;
}

bool Window::IsOpen() const { return state_->window != nullptr; }

bool Window::Recreate(int multisampleSamples, std::string& error) {
    State& s = *state_;
    WindowSettings settings = s.settings;
    // SetTitle changes only the title in the state, so the stored settings may hold an old one.
    settings.title = s.title;
    settings.multisampleSamples = multisampleSamples;
    // Read now, because Create calls Destroy, which clears the flag.
    bool fullscreen = s.fullscreen;
    SDL_DisplayMode mode {};
    int display = 0;
    if (s.window) {
        SDL_GetWindowPosition(s.window, &settings.x, &settings.y);
        SDL_GetWindowSize(s.window, &settings.width, &settings.height);
        settings.visible = (SDL_GetWindowFlags(s.window) & SDL_WINDOW_SHOWN) != 0;
        if (fullscreen) {
            // The mode and display must be asked for while the old window is still full screen;
            // they are used again once the new one exists.
            SDL_GetWindowDisplayMode(s.window, &mode);
            display = SDL_GetWindowDisplayIndex(s.window);
            SDL_SetWindowFullscreen(s.window, 0);
            // The windowed place and size kept when full screen began.
            settings.x = s.settings.x;
            settings.y = s.settings.y;
            settings.width = s.settings.width;
            settings.height = s.settings.height;
        }
    }
    // The old window is already gone at this point, so a failure leaves the object without any
    // window.
    if (!Create(settings, error)) return false;
    if (fullscreen) {
        DisplayMode wanted;
        wanted.width = mode.w;
        wanted.height = mode.h;
        wanted.refreshRate = mode.refresh_rate;
        wanted.pixelFormat = mode.format;
        // False here means that the new window exists but did not go full screen.
        return EnterFullscreen(display, wanted, error);
    }
    return true;
}

void Window::Show() {
    if (state_->window) SDL_ShowWindow(state_->window);
}

bool Window::IsVisible() const {
    return state_->window && (SDL_GetWindowFlags(state_->window) & SDL_WINDOW_SHOWN) != 0;
}

void Window::SetTitle(std::string_view title) {
    // Kept even without a window, so that a later Recreate shows it.
    state_->title = std::string(title);
    if (state_->window) SDL_SetWindowTitle(state_->window, Cp1252ToUtf8(title).c_str());
}

const std::string& Window::Title() const { return state_->title; }

bool Window::EnterFullscreen(int displayIndex, const DisplayMode& mode, std::string& error) {
    State& s = *state_;
    if (!s.window) {
        error = "no window";
        return false;
    }
    // Only a windowed place is worth keeping. If an 800x600 window goes to 1920x1080 and then
    // straight to 1280x720, the second call must not store 1920x1080 as the size to return to.
    if (!s.fullscreen) {
        SDL_GetWindowPosition(s.window, &s.settings.x, &s.settings.y);
        SDL_GetWindowSize(s.window, &s.settings.width, &s.settings.height);
    }
    // Without a window manager nobody grows the window to the mode: it would keep its
    // windowed size on the screen while SDL takes the mode's size for it (and the back buffer
    // with it). The window is given the mode's size at the display's corner first; a window
    // manager then makes it full screen as it would anyway.
    SDL_Rect bounds {};
    if (SDL_GetDisplayBounds(displayIndex, &bounds) == 0) {
        SDL_SetWindowSize(s.window, mode.width, mode.height);
        SDL_SetWindowPosition(s.window, bounds.x, bounds.y);
    } else if (displayIndex != SDL_GetWindowDisplayIndex(s.window)) {
        // With the bounds unknown, the window is at least moved to the wanted display, since SDL
        // goes full screen on the display that the window is on.
        SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex));
    }
    SDL_DisplayMode wanted {};
    wanted.w = mode.width;
    wanted.h = mode.height;
    wanted.refresh_rate = mode.refreshRate;
    wanted.format = mode.pixelFormat;
    // The mode is set first because SDL_WINDOW_FULLSCREEN switches to the window's display mode;
    // if it is refused, the switch is not tried.
    if (SDL_SetWindowDisplayMode(s.window, &wanted) != 0 || SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN) != 0) {
        error = SDL_GetError();
        return false;
    }
    s.fullscreen = true;
    return true;
}

bool Window::LeaveFullscreen(std::string& error) {
    State& s = *state_;
    if (!s.window) {
        error = "no window";
        return false;
    }
    // Being windowed already counts as success, and the window is not moved.
    if (!s.fullscreen) return true;
    if (SDL_SetWindowFullscreen(s.window, 0) != 0) {
        error = SDL_GetError();
        return false;
    }
    s.fullscreen = false;
    // EnterFullscreen gave the window the mode's size and the display's corner, so the windowed
    // size and place have to be put back by hand.
    SDL_SetWindowSize(s.window, s.settings.width, s.settings.height);
    SDL_SetWindowPosition(s.window, s.settings.x, s.settings.y);
    return true;
}

bool Window::IsFullscreen() const { return state_->fullscreen; }

void Window::MoveToDisplay(int displayIndex) {
    State& s = *state_;
    // A window already on that display keeps its place instead of being centred again.
    if (!s.window || s.fullscreen || displayIndex == SDL_GetWindowDisplayIndex(s.window)) return;
    SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex));
}

int Window::DisplayIndex() const {
    if (!state_->window) return 0;
    int index = SDL_GetWindowDisplayIndex(state_->window);
    // SDL answers with a negative number on failure; callers get the first display instead.
    return index < 0 ? 0 : index;
}

void Window::GetPosition(int& x, int& y) const {
    x = y = 0;
    if (state_->window) SDL_GetWindowPosition(state_->window, &x, &y);
}

void Window::SetPosition(int x, int y) {
    if (state_->window) SDL_SetWindowPosition(state_->window, x, y);
}

void Window::GetSize(int& width, int& height) const {
    width = height = 0;
    if (state_->window) SDL_GetWindowSize(state_->window, &width, &height);
}

void Window::SetSize(int width, int height) {
    if (state_->window) SDL_SetWindowSize(state_->window, width, height);
}

void Window::GetBorders(int& top, int& left, int& bottom, int& right) const {
    top = left = bottom = right = 0;
    // Not every video driver can tell the borders. On failure the values are set to zero again,
    // whatever SDL left in them.
    if (state_->window && SDL_GetWindowBordersSize(state_->window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
}

void Window::Minimize() {
    if (state_->window) SDL_MinimizeWindow(state_->window);
}

void Window::Maximize() {
    if (state_->window) SDL_MaximizeWindow(state_->window);
}

void Window::Restore() {
    if (state_->window) SDL_RestoreWindow(state_->window);
}

bool Window::IsMinimized() const {
    return state_->window && (SDL_GetWindowFlags(state_->window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::IsMaximized() const {
    return state_->window && (SDL_GetWindowFlags(state_->window) & SDL_WINDOW_MAXIMIZED) != 0;
}

// Counted in pixels of the back buffer, whereas GetSize uses window units.
int Window::DrawableWidth() const {
    int width = 0, height = 0;
    if (state_->window) SDL_GL_GetDrawableSize(state_->window, &width, &height);
    return width;
}

int Window::DrawableHeight() const {
    int width = 0, height = 0;
    if (state_->window) SDL_GL_GetDrawableSize(state_->window, &width, &height);
    return height;
}

int Window::Samples() const { return state_->samples; }
// May differ from Samples: if 8 were asked for and only the attempt without multisampling worked,
// this gives 8 and Samples gives 0.
int Window::RequestedSamples() const { return state_->settings.multisampleSamples; }
int Window::MaxSamples() const { return state_->maxSamples; }
const std::string& Window::Renderer() const { return state_->renderer; }
int Window::DepthBits() const { return state_->depthBits; }

void Window::MakeCurrent() {
    if (state_->window) SDL_GL_MakeCurrent(state_->window, state_->context);
}

// The first headless swap only stores its fence; the second stores its own and waits for the
// first, so the processor stays about one frame ahead.
void Window::SwapBuffers() {
    State& s = *state_;
    if (!s.window) return;
    SDL_GL_SwapWindow(s.window);
    // On the headless drivers' surfaces the swap neither shows nor waits for anything, so
    // unfinished frames would pile up in the driver: as a window's swap does, wait here
    // until the frame before this one is finished (or for this one, without fences).
    if (!VideoSystem::IsHeadless()) return;
    // All three functions are needed; if one is missing, glFinish waits for the present frame
    // instead.
    if (!s.fenceSync || !s.clientWaitSync || !s.deleteSync) {
        glFinish();
        return;
    }
    GLsync frame = s.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sends the commands and the new fence off, so that work on this frame starts while the wait
    // below is for the one before.
    glFlush();
    if (s.previousFrame) {
        // The limit is in nanoseconds, here 5 seconds. The result is not looked at, so a stuck
        // frame delays the loop but does not stop it for good.
        s.clientWaitSync(s.previousFrame, GL_SYNC_FLUSH_COMMANDS_BIT, 5'000'000'000ull);
        s.deleteSync(s.previousFrame);
    }
    s.previousFrame = frame;
}

void Window::Clear(uint8_t red, uint8_t green, uint8_t blue) {
    if (!state_->window) return;
    // Whatever the drawing device left set, the whole buffer is cleared.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    // glClear obeys the scissor box and the write masks, so each of them could leave part of the
    // old picture or depth behind.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Puts back the scissor test, the masks and the clear values, so the drawing code finds its
    // state unchanged.
    glPopAttrib();
}

// SDL does not use 0 as a window's id, so it can stand for no window.
uint32_t Window::Id() const { return state_->window ? SDL_GetWindowID(state_->window) : 0; }
// The window keeps ownership of this pointer and of the context below. Both end with Destroy,
// Create or Recreate, so callers must fetch them again afterwards.
void* Window::NativeWindow() const { return state_->window; }
void* Window::GlContext() const { return state_->context; }
