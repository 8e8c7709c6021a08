#pragma once
// A picture held in memory for the tool windows to compose: 32 bits per pixel stored
// blue, green, red, alpha, rows bottom-up (row 0 is the bottom row) with no gap between
// rows. The pixel operations work on the memory directly; the windows show the result
// through the user interface's textures.

#include "platform/render/image.h"

#include <cstdint>
#include <string>
#include <vector>

class bmap {
public:
    bmap() = default;
    virtual ~bmap() = default;
    // Moves hand the pixels over and leave an empty image: assigning an empty image lets go
    // of the memory.
    bmap(const bmap&) = default;
    bmap& operator=(const bmap&) = default;
    bmap(bmap&& other) noexcept;
    bmap& operator=(bmap&& other) noexcept;

    // Loads a bitmap file of 1 to 32 bits per pixel at 32 bits per pixel. After a failure
    // (reported in a message box) the image keeps what it had.
    void Load(std::string path);
    // Takes a picture of the screen (top row first, as the window system hands it over).
    void CaptureScreen(const Image& screen);
    // Takes a decoded picture (top row first).
    void Assign(const Image& picture);

    // The image's own blurred silhouette: non-black pixels become 128, then ten passes of
    // a 3 x 3 box average; every byte of a pixel (alpha too) holds the grey level.
    void MakeShadow();
    // Alpha 255 where blue + green + red is above 0, else 0; the colours stay.
    void MakeAlphaKey();
    // Blends this image onto destination with its bottom-left corner x pixels right of and
    // y pixels above the destination's bottom-left corner, with opacity 0-255 scaling each
    // pixel's alpha. The destination's alpha becomes 255; pixels outside it are skipped.
    void BlendOnto(bmap& destination, int x, int y, int opacity) const;
    // Copies this image into destination at (x, y) measured from the top-left corners;
    // what falls outside is cut off.
    void CopyOnto(bmap& destination, int x, int y) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return pixels_.empty(); }
    uint8_t* Pixels() { return pixels_.empty() ? nullptr : pixels_.data(); }
    const uint8_t* Pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    // The four bytes (blue, green, red, alpha) of the pixel in the given column and row
    // counted from the bottom; nullptr outside the image.
    uint8_t* PixelAt(int column, int row);
    const uint8_t* PixelAt(int column, int row) const;
    // The picture top row first (for textures and checks).
    Image ToImage() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};
