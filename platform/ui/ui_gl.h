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
