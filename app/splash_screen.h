#pragma once
// The splash screen: the splash picture fades in over the main window with a soft shadow
// and goes by itself about one and a half seconds later, or at once on a key press or a
// mouse click. It is drawn with the frames of the main loop: Start (before the 3D set-up)
// only prepares it, so it shows from the first frame after the 3D set-up and the scene
// load, and its timing starts with that frame; nothing is drawn while they run.
//
// Every tick of 50 ms is one paint: the opacity rises by 20 a paint (20, 40, ... 240),
// is 255 from the 13th paint on, and the 33rd paint (the 21st at full opacity) ends the
// splash instead of drawing. The picture is a bitmap file whose black pixels are
// transparent; its shadow lies 30 pixels right of and below it, and the picture is
// centred on the screen.

#include "app/services.h"
#include "platform/render/bmap.h"
#include "platform/ui/ui_picture.h"

#include <functional>
#include <memory>
#include <string>

class UiShell;

constexpr double kSplashTickSeconds = 0.05;
constexpr int kSplashShadowOffset = 30;

// The paint sequence, driven by a clock read in seconds.
class SplashSequence {
public:
    // The first call makes the first paint; later calls make one paint for each whole
    // tick since then. A key or click ends the splash. True while it is shown.
    bool Update(double now, bool keyOrClick);
    bool Open() const { return open_; }
    int Level() const { return level_; }
    int FullCount() const { return fullCount_; }
    long Paints() const { return paints_; }

private:
    bool Paint();

    bool started_ = false;
    bool open_ = true;
    double start_ = 0.0;
    long paints_ = 0;
    int level_ = 0;
    int fullCount_ = 0;
};

// Where the picture's bottom-left corner lies, counted from the screen's bottom-left
// corner: centred, truncated toward zero (negative when the picture is the larger).
struct SplashPlacement {
    int x = 0;
    int y = 0;
};
SplashPlacement PlaceSplash(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

// One paint onto a canvas: the clean background, the shadow, then the picture, each
// blended with the opacity level.
void ComposeSplash(const bmap& background, const bmap& picture, const bmap& shadow, int level, bmap& canvas);

// The splash picture and its shadow made from a bitmap file. False (nothing to show)
// when the file does not open; a file that opens but does not load gives its messages
// (once per image) and empty images.
bool LoadSplashPictures(const std::string& path, bmap& picture, bmap& shadow);

// The splash drawn over the main window by the user interface. Its pictures and textures
// are let go as soon as it is over.
class SplashWindow final : public SplashScreen {
public:
    SplashWindow(UiShell& ui, std::string picturePath, std::function<double()> clock);
    ~SplashWindow() override;

    void Start() override;
    void Join() override;
    bool Showing() const { return drawer_ >= 0 && sequence_.Open(); }
    const SplashSequence& Sequence() const { return sequence_; }
    const bmap& Picture() const { return picture_; }
    const bmap& Shadow() const { return shadow_; }

private:
    void Draw();
    // The pictures and their textures (once the splash is over, or at Join).
    void ReleasePictures();

    UiShell& ui_;
    std::string path_;
    std::function<double()> clock_;
    bmap picture_;
    bmap shadow_;
    UiPicture pictureTexture_;
    UiPicture shadowTexture_;
    SplashSequence sequence_;
    int drawer_ = -1;
};

// The picture "sdata.sys" from the program folder, timed by the given clock.
std::unique_ptr<SplashScreen> MakeSplashWindow(UiShell& ui, std::function<double()> clock);
