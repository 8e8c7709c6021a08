#pragma once
// A map keyed by text that is looked up by a string_view without building a string.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct StringViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <typename T>
using StringMap = std::unordered_map<std::string, T, StringViewHash, std::equal_to<>>;
