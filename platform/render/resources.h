#pragma once
// Device resources: vertex buffers, index buffers and textures. Each keeps its contents
// in memory (like the managed pool of Direct3D 8), so it survives a device reset and can
// be read back. Owners hold them through shared pointers; the device itself keeps only
// weak references to what is bound, so a resource is released when its owner lets go,
// and a binding to a released resource reads as none.

#include "platform/render/device_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

enum class ResourceKind : uint32_t { VertexBuffer, IndexBuffer, Texture, Count };
constexpr uint32_t kResourceKindCount = static_cast<uint32_t>(ResourceKind::Count);

// Counts of made and released resources of one device. Shared by the device and its
// resources, so it outlives both.
struct ResourceCounters {
    std::array<uint32_t, kResourceKindCount> created{};
    std::array<uint32_t, kResourceKindCount> released{};
    std::vector<uint32_t> releasedIds;  // ids of released resources, in release order

    uint32_t Created(ResourceKind kind) const { return created[static_cast<uint32_t>(kind)]; }
    uint32_t Released(ResourceKind kind) const { return released[static_cast<uint32_t>(kind)]; }
    uint32_t Live(ResourceKind kind) const { return Created(kind) - Released(kind); }
    uint32_t LiveTotal() const;
};
using ResourceCountersPtr = std::shared_ptr<ResourceCounters>;

class DeviceResource {
public:
    DeviceResource(ResourceCountersPtr counters, ResourceKind kind, uint32_t id);
    virtual ~DeviceResource();
    DeviceResource(const DeviceResource&) = delete;
    DeviceResource& operator=(const DeviceResource&) = delete;

    uint32_t Id() const { return id_; }  // unique per device, from 1
    ResourceKind Kind() const { return kind_; }

private:
    ResourceCountersPtr counters_;
    ResourceKind kind_;
    uint32_t id_;
};

class VertexBuffer : public DeviceResource {
public:
    // fvf describes the contents; 0 for a buffer without a declared format.
    VertexBuffer(ResourceCountersPtr counters, uint32_t id, uint32_t length, uint32_t fvf);

    uint32_t Length() const { return static_cast<uint32_t>(data_.size()); }
    uint32_t Fvf() const { return fvf_; }
    // The whole buffer, or the range [offset, offset + size) (size 0: to the end);
    // nullptr for a range outside the buffer.
    uint8_t* Lock(uint32_t offset = 0, uint32_t size = 0);
    void Unlock();
    const uint8_t* Data() const { return data_.data(); }
    uint32_t Version() const { return version_; }  // counts unlocks
    // Counts locks and unlocks: a copy of the contents (such as the OpenGL device's buffer
    // object) taken at one count is current while the count stays.
    uint32_t Generation() const { return generation_; }

private:
    std::vector<uint8_t> data_;
    uint32_t fvf_;
    uint32_t version_ = 0;
    uint32_t generation_ = 0;
};

class IndexBuffer : public DeviceResource {
public:
    IndexBuffer(ResourceCountersPtr counters, uint32_t id, uint32_t length, IndexFormat format);

    uint32_t Length() const { return static_cast<uint32_t>(data_.size()); }
    IndexFormat Format() const { return format_; }
    uint32_t IndexSize() const { return format_ == IndexFormat::Index16 ? 2 : 4; }
    uint32_t IndexCount() const { return Length() / IndexSize(); }
    uint8_t* Lock(uint32_t offset = 0, uint32_t size = 0);
    void Unlock();
    const uint8_t* Data() const { return data_.data(); }
    uint32_t Version() const { return version_; }  // counts unlocks
    uint32_t Generation() const { return generation_; }  // locks and unlocks (see VertexBuffer)
    uint32_t Index(uint32_t i) const;  // i < IndexCount()
    // The largest index in [first, first + count) (both within the buffer). The last answer
    // is kept until the range or the contents change, so drawing the same range again does
    // not read every index again.
    uint32_t MaxIndex(uint32_t first, uint32_t count) const;

private:
    struct MaxIndexAnswer {
        bool valid = false;
        uint32_t generation = 0;
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t largest = 0;
    };

    std::vector<uint8_t> data_;
    IndexFormat format_;
    uint32_t version_ = 0;
    uint32_t generation_ = 0;
    mutable MaxIndexAnswer lastMaxIndex_;
};

struct LockedRect {
    uint8_t* bits = nullptr;  // row 0 is the top row of the image
    uint32_t pitch = 0;       // bytes per row
};

class Texture : public DeviceResource {
public:
    struct Level {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t pitch = 0;
        std::vector<uint8_t> bits;  // top row first
    };

    // levels 0 gives the full chain down to 1 x 1.
    Texture(ResourceCountersPtr counters, uint32_t id, uint32_t width, uint32_t height,
            uint32_t levels, TextureFormat format);

    TextureFormat Format() const { return format_; }
    uint32_t LevelCount() const { return static_cast<uint32_t>(levels_.size()); }
    uint32_t Width(uint32_t level = 0) const;
    uint32_t Height(uint32_t level = 0) const;
    const Level& GetLevel(uint32_t level) const { return levels_.at(level); }
    // bits nullptr for a level that does not exist.
    LockedRect LockRect(uint32_t level);
    void UnlockRect(uint32_t level);
    // The texel of a level as Argb (converted from the storage format).
    Argb TexelArgb(uint32_t level, uint32_t x, uint32_t y) const;

    // Levels changed since the last MarkUploaded (used by the OpenGL device).
    uint32_t DirtyLevels() const { return dirtyLevels_; }
    void MarkUploaded() { dirtyLevels_ = 0; }

    static uint32_t FullChainLength(uint32_t width, uint32_t height);

private:
    std::vector<Level> levels_;
    TextureFormat format_;
    uint32_t dirtyLevels_ = 0;  // bit per level (levels beyond 31 share bit 31)
};

using VertexBufferPtr = std::shared_ptr<VertexBuffer>;
using IndexBufferPtr = std::shared_ptr<IndexBuffer>;
using TexturePtr = std::shared_ptr<Texture>;

// Conversions between 32-bit Argb texels and the storage formats.
void StoreTexel(TextureFormat format, Argb argb, uint8_t* destination);
Argb LoadTexel(TextureFormat format, const uint8_t* source);
