/*
 * Holds a picture as bottom-up rows of four-byte pixels and offers the operations that compose
 * such pictures. Pixels enter through Assign, which Load and CaptureScreen both end in, and leave
 * through ToImage; these two turn the rows over, since Image keeps its top row first. In between,
 * MakeShadow and MakeAlphaKey rewrite the alpha byte that BlendOnto later reads as each pixel's
 * weight, so they belong before a blend. CopyOnto ignores alpha and copies all four bytes.
 */
#include "platform/render/bmap.h"

#include "platform/render/packed_dib.h"
#include "platform/system/messages.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kShadowPasses = 10;
constexpr uint8_t kShadowLevel = 128;

int ColourSum(const uint8_t* pixel) { return pixel[0] + pixel[1] + pixel[2]; }

}  // namespace

bmap::bmap(bmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)), pixels_(std::move(other.pixels_)) {
    // With width, height and pixels all emptied, PixelAt on the moved-from image gives nullptr for
    // every position.
    other.pixels_.clear();
}

bmap& bmap::operator=(bmap&& other) noexcept {
    // Without this test a self-move would reach the clear() below and lose the image's own pixels.
    if (this == &other) return *this;
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    other.pixels_.clear();
    return *this;
}

void bmap::Load(std::string path) {
    std::optional<PackedDib> dib = LoadBmpFile(path);
    if (!dib) return;
    std::optional<Image> picture = ConvertDibTo32(*dib);
    if (!picture) {
        ShowMessageBox("Not a recognised BMP format file", path);
        return;
    }
    // The image changes only here, after reading and conversion have both succeeded, so the early
    // returns above keep the old size and pixels.
    Assign(*picture);
}

void bmap::CaptureScreen(const Image& screen) { Assign(screen); }

void bmap::Assign(const Image& picture) {
    width_ = static_cast<int>(picture.width);
    height_ = static_cast<int>(picture.height);
    const size_t rowBytes = static_cast<size_t>(width_) * 4;
    pixels_.assign(rowBytes * static_cast<size_t>(height_), 0);
    // Row 0 takes the picture's last row: with height 3, rows 0, 1, 2 come from picture rows 2, 1,
    // 0. The picture must hold width x height x 4 bytes.
    for (int row = 0; row < height_; ++row)
        std::memcpy(pixels_.data() + static_cast<size_t>(row) * rowBytes,
                    picture.bgra.data() + static_cast<size_t>(height_ - 1 - row) * rowBytes, rowBytes);
}

Image bmap::ToImage() const {
    Image picture;
    picture.width = static_cast<uint32_t>(width_);
    picture.height = static_cast<uint32_t>(height_);
    picture.hasAlpha = true;
    picture.bgra.resize(pixels_.size());
    const size_t rowBytes = static_cast<size_t>(width_) * 4;
    for (int row = 0; row < height_; ++row)
        std::memcpy(picture.bgra.data() + static_cast<size_t>(height_ - 1 - row) * rowBytes,
                    pixels_.data() + static_cast<size_t>(row) * rowBytes, rowBytes);
    return picture;
}

uint8_t* bmap::PixelAt(int column, int row) {
    if (column < 0 || row < 0 || column >= width_ || row >= height_) return nullptr;
    // The product is formed in size_t, so a large row times the width does not overflow int.
    return pixels_.data() + (static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(column)) * 4;
}

const uint8_t* bmap::PixelAt(int column, int row) const { return const_cast<bmap*>(this)->PixelAt(column, row); }

void bmap::MakeShadow() {
    // Every pass replaces each level by the mean of its 3 x 3 neighbourhood (cut at the
    // edges): the sum of three column sums over the count of pixels in the window.
    const size_t width = static_cast<size_t>(std::max(width_, 0)), height = static_cast<size_t>(std::max(height_, 0));
    // Leaves an empty image alone; the window limits below use width - 1 and height - 1, which
    // would wrap around at 0.
    if (width == 0 || height == 0 || pixels_.size() < width * height * 4) return;
    std::vector<int> level(width * height), columnSums(width * height);
    for (size_t i = 0; i < level.size(); ++i) level[i] = ColourSum(&pixels_[i * 4]) > 0 ? kShadowLevel : 0;
    for (int pass = 0; pass < kShadowPasses; ++pass) {
        // The column sums for the whole picture are finished before any level is overwritten, so
        // one pass never mixes old and new levels.
        for (size_t row = 0; row < height; ++row) {
            const size_t top = row > 0 ? row - 1 : 0, bottom = std::min(row + 1, height - 1);
            for (size_t column = 0; column < width; ++column) {
                int sum = 0;
                for (size_t r = top; r <= bottom; ++r) sum += level[r * width + column];
                columnSums[row * width + column] = sum;
            }
        }
        for (size_t row = 0; row < height; ++row) {
            // Number of rows in the window: 3 inside the picture, 2 at the top or bottom edge, 1
            // when the picture is one row high.
            const int rows = static_cast<int>(std::min(row + 1, height - 1) - (row > 0 ? row - 1 : 0) + 1);
            const int* sums = &columnSums[row * width];
            for (size_t column = 0; column < width; ++column) {
                const size_t left = column > 0 ? column - 1 : 0, right = std::min(column + 1, width - 1);
                int sum = 0;
                for (size_t c = left; c <= right; ++c) sum += sums[c];
                // Integer division rounds down. A lone 128 inside a larger picture gives 128 / 9 =
                // 14 around it after one pass; a mean never exceeds 128, so the level still fits a
                // byte at the end.
                level[row * width + column] = sum / (rows * static_cast<int>(right - left + 1));
            }
        }
    }
    for (size_t i = 0; i < level.size(); ++i) std::memset(&pixels_[i * 4], level[i], 4);
}

void bmap::MakeAlphaKey() {
    // Black pixels get alpha 0, which makes BlendOnto leave the destination's colour as it was.
    for (size_t i = 0; i < pixels_.size(); i += 4) pixels_[i + 3] = ColourSum(&pixels_[i]) > 0 ? 255 : 0;
}

void bmap::BlendOnto(bmap& destination, int x, int y, int opacity) const {
    opacity = std::clamp(opacity, 0, 255);
    for (int row = 0; row < height_; ++row) {
        for (int column = 0; column < width_; ++column) {
            uint8_t* d = destination.PixelAt(x + column, y + row);
            if (!d) continue;
            const uint8_t* s = PixelAt(column, row);
            // Effective weight of the source, 0 to 255. With opacity 128 and alpha 255, e is 128
            // and f 127, so a source channel of 200 over 100 gives (12700 + 25600) / 255 = 150.
            const int e = opacity * s[3] / 255;
            const int f = 255 - e;
            for (int channel = 0; channel < 3; ++channel)
                d[channel] = static_cast<uint8_t>((d[channel] * f + e * s[channel]) / 255);
            d[3] = 255;
        }
    }
}

void bmap::CopyOnto(bmap& destination, int x, int y) const {
    // Top-left coordinates: source row i from the top lands on destination row y + i from
    // the top.
    for (int top = 0; top < height_; ++top) {
        const int destinationTop = y + top;
        if (destinationTop < 0 || destinationTop >= destination.height_) continue;
        // The column range is cut on both sides before copying. For x = -3, width 10 and a
        // destination 5 wide, columns 3 to 7 are copied to destination columns 0 to 4.
        const int firstColumn = std::max(0, -x);
        const int lastColumn = std::min(width_, destination.width_ - x);
        if (firstColumn >= lastColumn) continue;
        // Both rows are converted from top-down to the bottom-up order that PixelAt expects. The
        // checks above guarantee that neither pointer is null.
        const uint8_t* s = PixelAt(firstColumn, height_ - 1 - top);
        uint8_t* d = destination.PixelAt(x + firstColumn, destination.height_ - 1 - destinationTop);
        std::memcpy(d, s, static_cast<size_t>(lastColumn - firstColumn) * 4);
    }
}
