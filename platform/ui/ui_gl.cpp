/*
 * Draws ImGui's frame with the fixed pipeline on a context shared with the drawing device, and
 * handles the textures the user interface needs. The functions expect that context to be current
 * and put back the bindings and modes they change. In a frame, UiShell slims the font atlas before
 * ImGui's frame begins, copies the scene before the interface covers it, and then renders.
 */
#include "platform/ui/ui_gl.h"

#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <cstdint>
#include <initializer_list>

#ifndef GL_CLIP_ORIGIN
#define GL_CLIP_ORIGIN 0x935C
#define GL_CLIP_DEPTH_MODE 0x935D
#define GL_LOWER_LEFT 0x8CA1
#define GL_NEGATIVE_ONE_TO_ONE 0x935E
#endif

// Everything the drawing device may have left set that would spoil the user interface's
// drawing is set aside around it and restored afterwards.
void RenderUiDrawData() {
    // Read by hand because the current program is in no attribute group; the bindings and the
    // client unit are put back the same way at the end.
    GLint arrayBuffer = 0, elementBuffer = 0, program = 0, clientTexture = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // The back end passes its vertices from client memory; with a buffer bound, those pointers
    // would be read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    // Unit 0 comes last so that it stays active: the back end binds its texture there without
    // choosing a unit.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glDisable(GL_FOG);
    // An alpha test left on could drop the faint edge pixels of the glyphs.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_MULTISAMPLE);
    glDisableClientState(GL_NORMAL_ARRAY);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawBuffer(GL_BACK);
    // The texture matrix would shift or scale the glyph coordinates. glPushAttrib saves the matrix
    // mode but not the matrices, hence the separate push.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // A device that maps depth 0..1 or flips the origin through clip control.
    GLint clipOrigin = GL_LOWER_LEFT, clipDepth = GL_NEGATIVE_ONE_TO_ONE;
    glGetIntegerv(GL_CLIP_ORIGIN, &clipOrigin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &clipDepth);
    glGetError();  // contexts without clip control
    // A failed query leaves its variable alone, so a context without clip control keeps the GL
    // defaults set above and glClipControl is not called.
    bool clipChanged = clipOrigin != GL_LOWER_LEFT || clipDepth != GL_NEGATIVE_ONE_TO_ONE;
    if (clipChanged) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);

    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());

    if (clipChanged) glClipControl(static_cast<GLenum>(clipOrigin), static_cast<GLenum>(clipDepth));
    // Popped before glPopAttrib, while unit 0 is still active; afterwards the pop could hit the
    // matrix stack of another unit.
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glClientActiveTexture(static_cast<GLenum>(clientTexture));
    glUseProgram(static_cast<GLuint>(program));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

namespace {

// The caller keeps the texture's name and size between calls, and both are updated here. Storage
// is made anew only for name 0 or a changed size, such as 800x600 becoming 1024x768; otherwise the
// copy goes into what is there. The pushed groups cover the texture binding, the active unit and
// the read buffer.
void CopyBufferToTexture(GLenum buffer, unsigned& texture, int& textureWidth, int& textureHeight, int width,
                         int height) {
    glPushAttrib(GL_TEXTURE_BIT | GL_PIXEL_MODE_BIT);
    glActiveTexture(GL_TEXTURE0);
    GLuint name = texture;
    if (!name || width != textureWidth || height != textureHeight) {
        if (!name) glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter wants mipmaps, and this texture has one level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        texture = name;
        textureWidth = width;
        textureHeight = height;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    // Clears older errors so that the check below sees only the one from glReadBuffer. The limit
    // ends the loop on a context that keeps reporting errors.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glReadBuffer(buffer);
    // A surface with one buffer (such as an offscreen one) has no front buffer: its only
    // buffer still holds the presented frame.
    if (buffer != GL_BACK && glGetError() != GL_NO_ERROR) glReadBuffer(GL_BACK);
    // Row 0 of the texture is the bottom of the picture, so RenderFrame draws it with the vertical
    // coordinates swapped.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glPopAttrib();
}

}  // namespace

void CopyBackBufferToTexture(unsigned& texture, int& textureWidth, int& textureHeight, int width, int height) {
    CopyBufferToTexture(GL_BACK, texture, textureWidth, textureHeight, width, height);
}

void CopyPresentedFrameToTexture(unsigned& texture, int& textureWidth, int& textureHeight, int width, int height) {
    CopyBufferToTexture(GL_FRONT, texture, textureWidth, textureHeight, width, height);
}

// The name comes by value, so the caller must set its own copy to 0; a name of 0 is skipped.
void DeleteUiTexture(unsigned texture) {
    GLuint name = texture;
    if (name) glDeleteTextures(1, &name);
}

// May be called every frame: after a success the pixels are gone, so the check below ends later
// calls. The texture keeps its name, and the atlas's TexID stays valid. A 512x256 atlas goes from
// 524288 bytes to 131072.
bool SlimUiFontAtlas() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const GLuint texture = static_cast<GLuint>(reinterpret_cast<intptr_t>(atlas.TexID));
    if (!texture || !atlas.TexPixelsAlpha8 || atlas.TexPixelsUseColors || atlas.TexWidth <= 0 || atlas.TexHeight <= 0)
        return false;
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The alpha rows are packed, one byte a texel, so a wider alignment would misread widths that
    // are not a multiple of it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlas.TexWidth, atlas.TexHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 atlas.TexPixelsAlpha8);
    glPopClientAttrib();
    glPopAttrib();
    // Only after the upload, which reads these pixels.
    atlas.ClearTexData();
    atlas.ClearInputData();
    return true;
}
