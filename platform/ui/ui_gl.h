#pragma once
// GL work of the user interface around the drawing device's state: drawing ImGui's frame
// with every state the device may have changed set aside, and copies of the back buffer.

// Draws the current ImGui draw data; the GL state is as it was afterwards.
void RenderUiDrawData();
// Copies the back buffer (width x height) into a texture, making or resizing it first.
void CopyBackBufferToTexture(unsigned& texture, int& textureWidth, int& textureHeight, int width, int height);
// The same from the last presented frame: the front buffer, or the only buffer of a
// surface without a front one.
void CopyPresentedFrameToTexture(unsigned& texture, int& textureWidth, int& textureHeight, int width, int height);
void DeleteUiTexture(unsigned texture);
// Once the back end has made the font texture: the texture is replaced by an alpha-only one
// with the same texels and the atlas's memory copies (its pixels and the font file's data,
// needed only to build it) are let go. The back end's texture is RGBA, white throughout with
// the glyphs in alpha; it modulates the vertex colours, so alpha alone draws the same at a
// quarter of the size. False (nothing changed) before the texture exists, after it was done,
// or for an atlas that holds colours. Outside an ImGui frame only.
bool SlimUiFontAtlas();
