#pragma once
// The user interface's font: DejaVu Sans (or another sans face) found through fontconfig,
// with every character of the program's code page; ImGui's own font when none is found.

struct ImFontAtlas;

void LoadUiFont(ImFontAtlas& atlas, float pixelSize);
