#include "platform/render/bmap.h"

#include "platform/render/packed_dib.h"
#include "platform/system/messages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kShadowPasses = 10;
constexpr uint8_t kShadowLevel = 128;

int ColourSum(const uint8_t* pixel) { return pixel[0] + pixel[1] + pixel[2]; }

}  // namespace

void bmap::Load(std::string path) {
    std::optional<PackedDib> dib = LoadBmpFile(path);
    if (!dib) return;
    std::optional<Image> picture = ConvertDibTo32(*dib);
    if (!picture) {
        ShowMessageBox("Not a recognised BMP format file", path);
        return;
    }
    Assign(*picture);
}

void bmap::CaptureScreen(const Image& screen) { Assign(screen); }

void bmap::Assign(const Image& picture) {
    width_ = static_cast<int>(picture.width);
    height_ = static_cast<int>(picture.height);
    const size_t rowBytes = static_cast<size_t>(width_) * 4;
    pixels_.assign(rowBytes * static_cast<size_t>(height_), 0);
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
    return pixels_.data() + (static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(column)) * 4;
}

const uint8_t* bmap::PixelAt(int column, int row) const { return const_cast<bmap*>(this)->PixelAt(column, row); }

void bmap::MakeShadow() {
    for (size_t i = 0; i < pixels_.size(); i += 4)
        std::memset(&pixels_[i], ColourSum(&pixels_[i]) > 0 ? kShadowLevel : 0, 4);
    std::vector<uint8_t> copy;
    for (int pass = 0; pass < kShadowPasses; ++pass) {
        copy = pixels_;
        for (int row = 0; row < height_; ++row) {
            for (int column = 0; column < width_; ++column) {
                int sum = 0, count = 0;
                for (int r = std::max(row - 1, 0); r <= std::min(row + 1, height_ - 1); ++r)
                    for (int c = std::max(column - 1, 0); c <= std::min(column + 1, width_ - 1); ++c) {
                        sum += copy[(static_cast<size_t>(r) * static_cast<size_t>(width_) + static_cast<size_t>(c)) * 4];
                        ++count;
                    }
                std::memset(PixelAt(column, row), sum / count, 4);
            }
        }
    }
}

void bmap::MakeAlphaKey() {
    for (size_t i = 0; i < pixels_.size(); i += 4) pixels_[i + 3] = ColourSum(&pixels_[i]) > 0 ? 255 : 0;
}

void bmap::BlendOnto(bmap& destination, int x, int y, int opacity) const {
    opacity = std::clamp(opacity, 0, 255);
    for (int row = 0; row < height_; ++row) {
        for (int column = 0; column < width_; ++column) {
            uint8_t* d = destination.PixelAt(x + column, y + row);
            if (!d) continue;
            const uint8_t* s = PixelAt(column, row);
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
        const int firstColumn = std::max(0, -x);
        const int lastColumn = std::min(width_, destination.width_ - x);
        if (firstColumn >= lastColumn) continue;
        const uint8_t* s = PixelAt(firstColumn, height_ - 1 - top);
        uint8_t* d = destination.PixelAt(x + firstColumn, destination.height_ - 1 - destinationTop);
        std::memcpy(d, s, static_cast<size_t>(lastColumn - firstColumn) * 4);
    }
}
