/*
 * Keeps one GL texture and its size for ImGui to draw. Upload makes the texture or refills it
 * under the same name, Id hands that name to draw commands, and Release gives it up. ImGui uses
 * the name only when the frame is rendered, so a picture must not be released between being added
 * and being rendered.
 */
#include "platform/ui/ui_picture.h"

#include "platform/ui/ui_gl.h"

#define GL_GLEXT_PROTOTYPES
#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>

#include <cstdint>

// Without a current context the texture went with its context.
UiPicture::~UiPicture() {
    if (SDL_GL_GetCurrentContext()) Release();
}

void UiPicture::Upload(int width, int height, const uint8_t* bgraTopFirst) {
    // Unusable input leaves the earlier picture and size in place.
    if (width <= 0 || height <= 0 || !bgraTopFirst) return;
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    GLuint name = texture_;
    if (!name) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The top row goes in first, so vertical coordinate 0 is the top and AddImage's default
    // coordinates draw it upright.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgraTopFirst);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPopClientAttrib();
    glPopAttrib();
    texture_ = name;
    width_ = width;
    height_ = height;
}

void UiPicture::Release() {
    DeleteUiTexture(texture_);
    texture_ = 0;
    width_ = height_ = 0;
}

void* UiPicture::Id() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(texture_)); }

void UiPicture::AddOpaque(ImDrawList& list, const ImVec2& a, const ImVec2& b) const {
    // Runs when the list is rendered, not now, so it takes effect just before the image.
    list.AddCallback([](const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }, nullptr);
    list.AddImage(Id(), a, b);
    // The back end sets its states again, blending on.
    list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}
