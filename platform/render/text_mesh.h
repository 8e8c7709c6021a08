#pragma once
// Extruded text meshes from a font's glyph outlines (FreeType) with the faces of each
// glyph filled by the GLU tessellator. One unit is the font's em height; the text starts
// at x = 0 on the baseline y = 0 and runs along +x with y up; it is extruded from z = 0
// towards -z by `extrusion`, so that it reads from the -z side. Curves are cut into
// straight pieces that stray at most `deviation` (in em units; 0 or less: 0.01) from the
// outline. Position and normal per vertex, one subset, clockwise front faces.
//
// The text is the program's 8-bit text (Windows-1252); control characters are skipped.
// The font is found through fontconfig (fontFamily, falling back to Liberation Sans and
// DejaVu Sans). nullptr when no font can be loaded or the text has no visible glyph.

#include "platform/render/mesh.h"

#include <string_view>

MeshPtr CreateTextMesh(Device& device, std::string_view fontFamily, std::string_view text, float deviation,
                       float extrusion);
