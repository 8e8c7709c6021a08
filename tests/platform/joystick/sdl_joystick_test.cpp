// The SDL joystick device on SDL's virtual joystick: the axis scaling, the first attached
// joystick opened, acquisition, and a joystick unplugged and plugged in again.

#include "platform/joystick/joystick_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(SdlAxisScaling, MapsTheFullSdlRangeOntoMinusToPlusThousand) {
    const struct {
        int sdl;
        int scaled;
    } rows[] = {{-32768, -1000}, {-32767, -1000}, {0, 0}, {32767, 1000}, {16384, 500}, {-16384, -500},
                {33, 1},         {16, 0},         {-17, -1}};
    for (const auto& row : rows) EXPECT_EQ(ScaleSdlAxis(row.sdl), row.scaled) << row.sdl;
}

class SdlJoystickTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
    void TearDown() override {
        if (handle_) SDL_JoystickClose(handle_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // A virtual joystick with three axes and a button; its axes are set through handle_.
    void Plug() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 1, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        handle_ = SDL_JoystickOpen(index_);
        ASSERT_NE(handle_, nullptr) << SDL_GetError();
    }
    void Unplug() {
        SDL_JoystickClose(handle_);
        handle_ = nullptr;
        SDL_JoystickDetachVirtual(index_);
        index_ = -1;
    }
    void SetAxes(Sint16 x, Sint16 y) {
        SDL_JoystickSetVirtualAxis(handle_, 0, x);
        SDL_JoystickSetVirtualAxis(handle_, 1, y);
        SDL_JoystickSetVirtualAxis(handle_, 2, 32767);  // never read
    }

    int index_ = -1;
    SDL_Joystick* handle_ = nullptr;
};

TEST_F(SdlJoystickTest, NoJoystickAttachedOpensNothing) {
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is attached to this computer";
    EXPECT_EQ(OpenFirstSdlJoystick(), nullptr);
}

TEST_F(SdlJoystickTest, ReadsTheXAndYAxesWhileAcquired) {
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is attached to this computer";
    Plug();
    std::unique_ptr<JoystickDevice> device = OpenFirstSdlJoystick();
    ASSERT_NE(device, nullptr);
    // Not acquired yet: the poll fails and nothing can be read.
    EXPECT_FALSE(device->Poll());
    EXPECT_FALSE(device->ReadAxes().has_value());
    ASSERT_TRUE(device->Acquire());

    const struct {
        Sint16 x, y;
        int expectedX, expectedY;
    } rows[] = {{-32768, 32767, -1000, 1000}, {0, 0, 0, 0}, {32767, -16384, 1000, -500}};
    for (const auto& row : rows) {
        SetAxes(row.x, row.y);
        ASSERT_TRUE(device->Poll());
        const std::optional<JoystickAxes> axes = device->ReadAxes();
        ASSERT_TRUE(axes.has_value());
        EXPECT_EQ(axes->x, row.expectedX);
        EXPECT_EQ(axes->y, row.expectedY);
    }
    device->Unacquire();
    EXPECT_FALSE(device->Poll());
}

TEST_F(SdlJoystickTest, AnUnpluggedJoystickFailsUntilPluggedInAgain) {
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is attached to this computer";
    Plug();
    std::unique_ptr<JoystickDevice> device = OpenFirstSdlJoystick();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Acquire());
    Unplug();
    EXPECT_FALSE(device->Poll());
    EXPECT_FALSE(device->ReadAxes().has_value());
    EXPECT_FALSE(device->Acquire());
    // The same kind of controller plugged in again is taken up.
    Plug();
    ASSERT_TRUE(device->Acquire());
    SetAxes(32767, 0);
    ASSERT_TRUE(device->Poll());
    ASSERT_TRUE(device->ReadAxes().has_value());
    EXPECT_EQ(device->ReadAxes()->x, 1000);
}

}  // namespace
