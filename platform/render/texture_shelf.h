#pragma once
// The textures of one device that were made from file contents, found again by those
// contents: a picture that many objects name (the same tree on every tree of a tree line,
// the same paint on several parts of a model) is decoded once and drawn as one texture,
// which also lets draws of those objects one after another keep one drawing state.
//
// The shelf holds no texture itself: once the last owner lets go of one, the next load of
// its file decodes the file again. Textures found here are shared, so their contents must
// not be changed through a lock.

#include "platform/render/device_types.h"
#include "platform/render/resources.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <span>

class TextureShelf {
public:
    struct Key {
        uint64_t hash = 0;  // of the file's bytes
        uint64_t size = 0;  // the number of bytes
        TextureFormat format = TextureFormat::Unknown;  // the format asked for
        auto operator<=>(const Key&) const = default;
    };
    static Key KeyOf(std::span<const uint8_t> contents, TextureFormat format);

    // The texture made from the key's contents while some owner still holds it, else nullptr.
    TexturePtr Find(const Key& key) const;
    void Keep(const Key& key, const TexturePtr& texture);
    // Textures on the shelf that some owner still holds.
    size_t HeldCount() const;

private:
    std::map<Key, std::weak_ptr<Texture>> textures_;
};
