#pragma once
// A hidden window with an OpenGL 2.1 compatibility context for the drawing tests (the
// tests run with SDL_VIDEODRIVER=offscreen: Mesa's software renderer, no display).

#include "platform/render/device_types.h"
#include "platform/render/gl_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct SDL_Window;

class GlTestContext {
public:
    GlTestContext(int width, int height);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool Ok() const { return context_ != nullptr; }
    const std::string& Error() const { return error_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
};

// A fixture with a context and a GlDevice on it.
class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 64;

    void SetUp() override;
    void TearDown() override;

    // The colour of a back-buffer pixel, x and y from the top-left corner.
    Argb Pixel(uint32_t x, uint32_t y) const;

    std::unique_ptr<GlTestContext> context;
    std::unique_ptr<GlDevice> device;
};

// Each of red, green and blue within the tolerance (alpha is not compared).
::testing::AssertionResult ColorNear(Argb actual, Argb expected, int tolerance = 2);
