#pragma once
// A picture for the user interface to draw (a texture on the current GL context), made
// from 32-bit pixels stored blue, green, red, alpha with the top row first.

#include <cstdint>

struct ImDrawList;
struct ImVec2;

class UiPicture {
public:
    UiPicture() = default;
    ~UiPicture();
    UiPicture(const UiPicture&) = delete;
    UiPicture& operator=(const UiPicture&) = delete;

    // Replaces the texture's contents (makes it first). Needs a current GL context.
    void Upload(int width, int height, const uint8_t* bgraTopFirst);
    void Release();
    bool Ready() const { return texture_ != 0; }
    // The texture identifier ImGui's draw commands take.
    void* Id() const;
    // Adds the picture to a draw list as an opaque rectangle from a to b: drawn without
    // blending, which costs the software renderer less than a blended one.
    // Its own alpha is not looked at, so it is for pictures without transparency.
    void AddOpaque(ImDrawList& list, const ImVec2& a, const ImVec2& b) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    unsigned texture_ = 0;
    int width_ = 0;
    int height_ = 0;
};
