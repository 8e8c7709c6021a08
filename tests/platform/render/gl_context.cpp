#include "tests/platform/render/gl_context.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

// SDL's video part and the OpenGL library stay loaded for the whole test program, so
// that the driver is not unloaded and loaded again for each test.
bool VideoReady(std::string& error) {
    static const std::string failure = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string(SDL_GetError());
        if (SDL_GL_LoadLibrary(nullptr) != 0) return std::string(SDL_GetError());
        return std::string();
    }();
    error = failure;
    return failure.empty();
}

}  // namespace

GlTestContext::GlTestContext(int width, int height) {
    if (!VideoReady(error_)) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        error_ = SDL_GetError();
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = SDL_GetError();
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
}

GlTestContext::~GlTestContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void GlDeviceTest::SetUp() {
    context = std::make_unique<GlTestContext>(static_cast<int>(kWidth), static_cast<int>(kHeight));
    ASSERT_TRUE(context->Ok()) << context->Error();
    device = std::make_unique<GlDevice>(kWidth, kHeight);
}

void GlDeviceTest::TearDown() {
    device.reset();
    context.reset();
}

Argb GlDeviceTest::Pixel(uint32_t x, uint32_t y) const { return device->ReadBackBuffer().Pixel(x, y); }

::testing::AssertionResult ColorNear(Argb actual, Argb expected, int tolerance) {
    for (int shift : {16, 8, 0}) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "colour 0x%06X, expected 0x%06X (+-%d)", actual & 0xFFFFFF,
                          expected & 0xFFFFFF, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// The OpenGL driver (loaded through SDL) and fontconfig keep process-wide allocations
// for the life of the process; they are not leaks of this program.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libSDL2\n"
           "leak:libGLdispatch\n"
           "leak:libGLX_mesa\n"
           "leak:libEGL_mesa\n"
           "leak:swrast_dri\n"
           "leak:libfontconfig\n";
}
