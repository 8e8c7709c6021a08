/*
 * Finds live textures again by a key made of content hash, byte count and requested format. The
 * map holds weak pointers, so an entry can outlive its texture; Find then gives nullptr, and the
 * next Keep removes it.
 */
#include "platform/render/texture_shelf.h"

#include <functional>
#include <string_view>

TextureShelf::Key TextureShelf::KeyOf(std::span<const uint8_t> contents, TextureFormat format) {
    const std::string_view bytes(reinterpret_cast<const char*>(contents.data()), contents.size());
    // std::hash promises equal results only within one run of the program, so keys must not be
    // stored.
    return Key{static_cast<uint64_t>(std::hash<std::string_view>{}(bytes)), contents.size(), format};
}

TexturePtr TextureShelf::Find(const Key& key) const {
    const auto found = textures_.find(key);
    return found == textures_.end() ? nullptr : found->second.lock();
}

void TextureShelf::Keep(const Key& key, const TexturePtr& texture) {
    if (!texture) return;
    // Entries whose textures are gone are dropped first, so the shelf stays as long as the
    // textures held.
    std::erase_if(textures_, [](const auto& entry) { return entry.second.expired(); });
    textures_[key] = texture;
}

size_t TextureShelf::HeldCount() const {
    size_t held = 0;
    for (const auto& entry : textures_)
        if (!entry.second.expired()) ++held;
    return held;
}
