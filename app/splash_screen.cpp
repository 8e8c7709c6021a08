/*
 * Fades a picture and its shadow in over the screen and takes them away again. Start loads both
 * images and registers Draw with the user interface; from then on each drawn frame asks the
 * sequence how far the fade has come and draws both textures with that level as their alpha. Draw
 * lets the images go once the sequence closes, but the drawer stays registered until Join removes
 * it. ComposeSplash layers the same images on a bitmap, without the user interface.
 */
#include "app/splash_screen.h"

#include "expr/globals.h"
#include "platform/system/files.h"
#include "platform/ui/ui_shell.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLevelStep = 20;
constexpr int kFullLevel = 255;
constexpr int kFullPaints = 20;

bool KeyOrClick() {
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right)) return true;
    const ImGuiIO& io = ImGui::GetIO();
    for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key)
        if (ImGui::IsKeyPressed(key, false)) return true;
    return false;
}

void UploadPicture(UiPicture& texture, const bmap& image) {
    if (image.Empty()) return;
    Image picture = image.ToImage();
    texture.Upload(image.Width(), image.Height(), picture.bgra.data());
}

}  // namespace

bool SplashSequence::Paint() {
    ++paints_;
    level_ += kLevelStep;
    // The 13th paint would reach 260, which no longer fits the tint's alpha byte. Held at 255, the
    // level passes this test on every later paint too, so each of them is counted.
    if (level_ >= kFullLevel) {
        level_ = kFullLevel;
        if (++fullCount_ > kFullPaints) {
            open_ = false;
            return false;
        }
    }
    return true;
}

bool SplashSequence::Update(double now, bool keyOrClick) {
    if (!open_) return false;
    // A key or click counts even before the first paint, and a closed sequence never opens again.
    if (keyOrClick) {
        open_ = false;
        return false;
    }
    if (!started_) {
        started_ = true;
        start_ = now;
        return Paint();
    }
    // Paints due: the first, and one per whole tick since it (a clock that goes back
    // makes none).
    const double ticks = std::floor((now - start_) / kSplashTickSeconds + 1e-6);  // rounding of sums
    // Limited before the cast, so that a huge time span stays within a long. For example, 0.12 s
    // after the first paint gives 2 ticks, so 3 paints are due.
    const long due = 1 + (ticks > 0.0 ? static_cast<long>(std::min(ticks, 1e6)) : 0);  // NaN: none
    // A late frame makes up the paints it missed, which ties the fade to the clock and not to the
    // frame rate.
    while (paints_ < due)
        if (!Paint()) return false;
    return true;
}

SplashPlacement PlaceSplash(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight) {
    return {(screenWidth - pictureWidth) / 2, (screenHeight - pictureHeight) / 2};
}

void ComposeSplash(const bmap& background, const bmap& picture, const bmap& shadow, int level, bmap& canvas) {
    // Starting from the background each time keeps the blends of earlier paints from adding up.
    background.CopyOnto(canvas, 0, 0);
    const SplashPlacement at = PlaceSplash(background.Width(), background.Height(), picture.Width(), picture.Height());
    // Here y counts upward, so the offset is subtracted to move the shadow down.
    shadow.BlendOnto(canvas, at.x + kSplashShadowOffset, at.y - kSplashShadowOffset, level);
    picture.BlendOnto(canvas, at.x, at.y, level);
}

bool LoadSplashPictures(const std::string& path, bmap& picture, bmap& shadow) {
    if (!FileOpens(path)) return false;
    picture.Load(path);
    shadow.Load(path);
    picture.MakeAlphaKey();
    shadow.MakeShadow();
    return true;
}

SplashWindow::SplashWindow(UiShell& ui, std::string picturePath, std::function<double()> clock)
    : ui_(ui), path_(std::move(picturePath)), clock_(std::move(clock)) {}

SplashWindow::~SplashWindow() { Join(); }

void SplashWindow::Start() {
    // A second Start changes nothing while the drawer is registered.
    if (drawer_ >= 0 || !LoadSplashPictures(path_, picture_, shadow_)) return;
    if (ui_.IsAttached()) {
        UploadPicture(pictureTexture_, picture_);
        UploadPicture(shadowTexture_, shadow_);
    }
    drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
}

void SplashWindow::Join() {
    // The drawer holds this object's address, so it has to be gone before the object is; the
    // destructor relies on that.
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
    drawer_ = -1;
    ReleasePictures();
}

void SplashWindow::ReleasePictures() {
    if (ui_.IsAttached()) {
        pictureTexture_.Release();
        shadowTexture_.Release();
    }
    picture_ = bmap();
    shadow_ = bmap();
}

void SplashWindow::Draw() {
    if (!sequence_.Open()) return;
    if (!sequence_.Update(clock_(), KeyOrClick())) {
        // Over for good: its pictures are not shown again.
        ReleasePictures();
        return;
    }
    // The shadow's grey equals its alpha, so the blend pulls the scene toward grey.
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const SplashPlacement at = PlaceSplash(static_cast<int>(screen.x), static_cast<int>(screen.y), picture_.Width(),
                                           picture_.Height());
    const float left = static_cast<float>(at.x);
    // The placement counts y from the bottom, ImGui from the top: with a screen 481 high and a
    // picture 200 high, at.y is 140 and top is 141.
    const float top = screen.y - static_cast<float>(at.y + picture_.Height());
    const ImU32 tint = IM_COL32(255, 255, 255, sequence_.Level());
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const float offset = static_cast<float>(kSplashShadowOffset);
    // Drawn first, so that the picture covers it.
    if (shadowTexture_.Ready())
        list->AddImage(shadowTexture_.Id(), ImVec2(left + offset, top + offset),
                       ImVec2(left + offset + static_cast<float>(shadow_.Width()),
                              top + offset + static_cast<float>(shadow_.Height())),
                       ImVec2(0, 0), ImVec2(1, 1), tint);
    if (pictureTexture_.Ready())
        list->AddImage(pictureTexture_.Id(), ImVec2(left, top),
                       ImVec2(left + static_cast<float>(picture_.Width()), top + static_cast<float>(picture_.Height())),
                       ImVec2(0, 0), ImVec2(1, 1), tint);
}

std::unique_ptr<SplashScreen> MakeSplashWindow(UiShell& ui, std::function<double()> clock) {
    return std::make_unique<SplashWindow>(ui, ProgramFolder + "/sdata.sys", std::move(clock));
}
