/*
 * Implements in-memory buffers and textures, the counting of their creation and release, and the
 * conversion of texels between Argb and the storage formats. Callers write through raw pointers
 * from Lock or LockRect, and the matching unlock marks the change: buffers raise counters,
 * textures set a dirty bit. Those marks tell holders of a copy or a cached answer that it is out
 * of date, so each write must be followed by its unlock.
 */
#include "platform/render/resources.h"

#include <algorithm>
#include <cstring>

uint32_t ResourceCounters::LiveTotal() const {
    uint32_t total = 0;
    for (uint32_t i = 0; i < kResourceKindCount; ++i) total += created[i] - released[i];
    return total;
}

DeviceResource::DeviceResource(ResourceCountersPtr counters, ResourceKind kind, uint32_t id)
    : counters_(std::move(counters)), kind_(kind), id_(id) {
    // Uses the member, because the parameter has been moved from. Null counters are allowed and
    // turn counting off for this resource.
    if (counters_) ++counters_->created[static_cast<uint32_t>(kind_)];
}

DeviceResource::~DeviceResource() {
    if (counters_) {
        ++counters_->released[static_cast<uint32_t>(kind_)];
        counters_->releasedIds.push_back(id_);
    }
}

namespace {

// A size of 0 asks for the rest of the buffer, and an offset equal to the length is then accepted,
// giving a pointer with no bytes behind it. The sum is made in 64 bits: offset 16 with size
// 0xFFFFFFF8 would wrap to 8 in 32 bits and pass.
uint8_t* LockRange(std::vector<uint8_t>& data, uint32_t offset, uint32_t size) {
    uint64_t length = data.size();
    if (offset > length) return nullptr;
    if (size != 0 && static_cast<uint64_t>(offset) + size > length) return nullptr;
    return data.data() + offset;
}

}  // namespace

VertexBuffer::VertexBuffer(ResourceCountersPtr counters, uint32_t id, uint32_t length, uint32_t fvf)
    : DeviceResource(std::move(counters), ResourceKind::VertexBuffer, id), data_(length), fvf_(fvf) {}

uint8_t* VertexBuffer::Lock(uint32_t offset, uint32_t size) {
    // Counted even when the range is refused, which at worst makes a current copy look out of
    // date.
    ++generation_;
    return LockRange(data_, offset, size);
}

void VertexBuffer::Unlock() {
    ++version_;
    // Counted again because the writes happen between Lock and Unlock: a copy taken while the
    // buffer was locked must not pass as current afterwards.
    ++generation_;
}

IndexBuffer::IndexBuffer(ResourceCountersPtr counters, uint32_t id, uint32_t length, IndexFormat format)
    : DeviceResource(std::move(counters), ResourceKind::IndexBuffer, id), data_(length), format_(format) {}

uint8_t* IndexBuffer::Lock(uint32_t offset, uint32_t size) {
    ++generation_;
    return LockRange(data_, offset, size);
}

void IndexBuffer::Unlock() {
    ++version_;
    ++generation_;
}

// Does no range check, so i must be below IndexCount(). memcpy reads the value from the byte array
// without alignment or aliasing trouble.
uint32_t IndexBuffer::Index(uint32_t i) const {
    if (format_ == IndexFormat::Index16) {
        uint16_t v;
        std::memcpy(&v, data_.data() + static_cast<size_t>(i) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, data_.data() + static_cast<size_t>(i) * 4, 4);
    return v;
}

uint32_t IndexBuffer::MaxIndex(uint32_t first, uint32_t count) const {
    const MaxIndexAnswer& last = lastMaxIndex_;
    // The generation is part of the key, so an answer worked out while the buffer is locked is
    // dropped at Unlock. An empty range gives 0, the same as a range holding only index 0.
    if (last.valid && last.generation == generation_ && last.first == first && last.count == count) return last.largest;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) largest = std::max(largest, Index(first + i));
    lastMaxIndex_ = {true, generation_, first, count, largest};
    return largest;
}

// --- textures ---------------------------------------------------------------------------

uint32_t Texture::FullChainLength(uint32_t width, uint32_t height) {
    // Halves both sides, rounding down but never below 1, until both are 1: 8 x 2, 4 x 1, 2 x 1, 1
    // x 1 gives 4 levels.
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

Texture::Texture(ResourceCountersPtr counters, uint32_t id, uint32_t width, uint32_t height,
                 uint32_t levels, TextureFormat format)
    : DeviceResource(std::move(counters), ResourceKind::Texture, id), format_(format) {
    uint32_t full = FullChainLength(width, height);
    // Asking for more levels than the chain has gives the full chain, so no 1 x 1 level is
    // repeated.
    if (levels == 0 || levels > full) levels = full;
    uint32_t bpp = BytesPerPixel(format);
    for (uint32_t i = 0; i < levels; ++i) {
        Level level;
        level.width = width;
        level.height = height;
        level.pitch = width * bpp;
        level.bits.assign(static_cast<size_t>(level.pitch) * height, 0);
        levels_.push_back(std::move(level));
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    // Every level starts dirty, so the first upload takes them all: 3 levels give binary 111.
    // Shifting a 32-bit value by 32 is undefined, hence the separate case.
    dirtyLevels_ = levels >= 32 ? 0xFFFFFFFFu : (1u << levels) - 1u;
}

uint32_t Texture::Width(uint32_t level) const { return level < LevelCount() ? levels_[level].width : 0; }

uint32_t Texture::Height(uint32_t level) const { return level < LevelCount() ? levels_[level].height : 0; }

LockedRect Texture::LockRect(uint32_t level) {
    if (level >= LevelCount()) return {};
    return {levels_[level].bits.data(), levels_[level].pitch};
}

void Texture::UnlockRect(uint32_t level) {
    if (level >= LevelCount()) return;
    // Levels from 31 up share the last bit, which keeps the shift within 32 bits.
    dirtyLevels_ |= 1u << std::min(level, 31u);
}

Argb Texture::TexelArgb(uint32_t level, uint32_t x, uint32_t y) const {
    if (level >= LevelCount()) return 0;
    const Level& l = levels_[level];
    if (x >= l.width || y >= l.height) return 0;
    return LoadTexel(format_, l.bits.data() + static_cast<size_t>(y) * l.pitch + x * BytesPerPixel(format_));
}

// Writes 4 bytes, or 2 for the 16-bit formats, low byte first; Unknown writes nothing. Narrow
// channels keep their top bits: 0x80FF4020 as A4R4G4B4 becomes 0x8F42, stored as 0x42, 0x8F.
void StoreTexel(TextureFormat format, Argb argb, uint8_t* d) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint16_t v16 = 0;
    switch (format) {
        case TextureFormat::A8R8G8B8:
        case TextureFormat::X8R8G8B8:
            d[0] = static_cast<uint8_t>(b);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(r);
            d[3] = static_cast<uint8_t>(format == TextureFormat::X8R8G8B8 ? 0xFF : a);
            return;
        case TextureFormat::A4R4G4B4:
            v16 = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
            break;
        case TextureFormat::R5G6B5:
            v16 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            break;
        case TextureFormat::X1R5G5B5:
        case TextureFormat::A1R5G5B5: {
            // One bit of alpha is set from 128 up. The unused bit of X1R5G5B5 is stored as 1, so
            // it reads as opaque.
            uint32_t top = format == TextureFormat::X1R5G5B5 ? 1 : (a >= 128 ? 1 : 0);
            v16 = static_cast<uint16_t>((top << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
            break;
        }
        case TextureFormat::Unknown: return;
    }
    d[0] = static_cast<uint8_t>(v16 & 0xFF);
    d[1] = static_cast<uint8_t>(v16 >> 8);
}

namespace {

uint32_t Expand(uint32_t value, uint32_t bits) {
    // Replicates the top bits, so that the largest value becomes 255.
    uint32_t max = (1u << bits) - 1u;
    // Scales to 0..255 and rounds to the nearest by adding half the divisor: 5-bit 16 gives (4080
    // + 15) / 31 = 132, and 31 gives 255.
    return (value * 255u + max / 2) / max;
}

}  // namespace

// The first switch settles the 32-bit formats and Unknown, so only the others read two bytes into
// v. Low bits dropped by StoreTexel do not come back: an alpha of 200 stored as A1R5G5B5 reads as
// 255.
Argb LoadTexel(TextureFormat format, const uint8_t* s) {
    uint16_t v = 0;
    switch (format) {
        case TextureFormat::A8R8G8B8: return MakeArgb(s[3], s[2], s[1], s[0]);
        case TextureFormat::X8R8G8B8: return MakeArgb(0xFF, s[2], s[1], s[0]);
        case TextureFormat::Unknown: return 0;
        default: v = static_cast<uint16_t>(s[0] | (s[1] << 8)); break;
    }
    switch (format) {
        case TextureFormat::A4R4G4B4:
            return MakeArgb(Expand(v >> 12, 4), Expand((v >> 8) & 0xF, 4), Expand((v >> 4) & 0xF, 4),
                            Expand(v & 0xF, 4));
        case TextureFormat::R5G6B5:
            return MakeArgb(0xFF, Expand(v >> 11, 5), Expand((v >> 5) & 0x3F, 6), Expand(v & 0x1F, 5));
        case TextureFormat::X1R5G5B5:
        case TextureFormat::A1R5G5B5: {
            // Formats without alpha read as opaque whatever the top bit holds; otherwise that bit
            // chooses between 0 and 255.
            uint32_t a = format == TextureFormat::X1R5G5B5 || (v & 0x8000) ? 0xFF : 0;
            return MakeArgb(a, Expand((v >> 10) & 0x1F, 5), Expand((v >> 5) & 0x1F, 5), Expand(v & 0x1F, 5));
        }
        default: return 0;
    }
}
