/*
 * Converts colours between packed and float form, measures vertex formats and primitive counts,
 * and writes device values as text for logs. DescribeFvf is the one place that turns format flags
 * into byte offsets, and FvfStride is built on it. The text half looks a value up in a local name
 * table through Named and falls back to the plain number when the table has no entry. Those tables
 * are indexed by enum value, so their order has to follow the enums in the header. Nothing here
 * keeps state between calls.
 */
#include "platform/render/device_types.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

bool operator==(const ColorValue& x, const ColorValue& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// Each byte is shifted down, masked and scaled by 1/255. For example 0x80FF0000 gives a = 128/255,
// about 0.502, with r about 1 and g = b = 0.
ColorValue ColorFromArgb(Argb argb) {
    constexpr float k = 1.0f / 255.0f;
    return {static_cast<float>((argb >> 16) & 0xFF) * k, static_cast<float>((argb >> 8) & 0xFF) * k,
            static_cast<float>(argb & 0xFF) * k, static_cast<float>((argb >> 24) & 0xFF) * k};
}

namespace {

// Scales to 0..255 and rounds to nearest by adding 0.5 before the cast truncates: 0.5 becomes
// 127.5 + 0.5 = 128. The two early returns keep the cast in range, because converting a negative,
// NaN or oversized float to an unsigned integer is undefined.
uint32_t ToByte(float v) {
    // The negated comparison is what catches NaN, since ordered comparisons with NaN are false;
    // writing v <= 0 would let NaN through to the cast.
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v >= 1.0f) return 255;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

}  // namespace

// MakeArgb takes alpha first while ColorValue stores it last. A colour unpacked by ColorFromArgb
// packs back to the same value, because the rounding absorbs the small float error.
Argb ArgbFromColor(const ColorValue& c) {
    return MakeArgb(ToByte(c.a), ToByte(c.r), ToByte(c.g), ToByte(c.b));
}

// Exact float comparison with no tolerance, so a material that contains a NaN is not equal even to
// itself.
bool operator==(const Material& x, const Material& y) {
    return x.Diffuse == y.Diffuse && x.Ambient == y.Ambient && x.Specular == y.Specular &&
           x.Emissive == y.Emissive && x.Power == y.Power;
}

// Compares field by field. A field added to LightDesc has to be added here too, or two lights that
// differ only in it would compare equal.
bool operator==(const LightDesc& x, const LightDesc& y) {
    return x.Type == y.Type && x.Diffuse == y.Diffuse && x.Specular == y.Specular &&
           x.Ambient == y.Ambient && x.Position == y.Position && x.Direction == y.Direction &&
           x.Range == y.Range && x.Falloff == y.Falloff && x.Attenuation0 == y.Attenuation0 &&
           x.Attenuation1 == y.Attenuation1 && x.Attenuation2 == y.Attenuation2 &&
           x.Theta == y.Theta && x.Phi == y.Phi;
}

// Walks the components in their stored order with a running byte offset. For example
// Xyz|Normal|Tex1 (0x105) puts the position at 0, the normal at 12 and the texture coordinates at
// 24, for a stride of 32. An early return leaves valid false and the stride 0, so check valid
// before using any offset.
FvfLayout DescribeFvf(uint32_t fvf) {
    FvfLayout layout;
    uint32_t position = fvf & Fvf::PositionMask;
    // An unknown flag could stand for a component of unknown size, which would make the offsets
    // after it meaningless, so the whole format is refused.
    if ((fvf & ~static_cast<uint32_t>(Fvf::KnownMask)) != 0) return layout;
    // Refuses both a missing position (0) and the two position flags together (3).
    if (position != Fvf::Xyz && position != Fvf::XyzRhw) return layout;
    // The count field is four bits wide and can hold up to 15, while texCoordOffset has 8 entries;
    // the check below keeps the loop inside the array.
    uint32_t texSets = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
    if (texSets > kMaxTexCoordSets) return layout;
    uint32_t offset = 0;
    layout.positionFloats = position == Fvf::Xyz ? 3 : 4;
    offset += layout.positionFloats * 4;
    if (fvf & Fvf::Normal) {
        layout.normalOffset = static_cast<int32_t>(offset);
        offset += 12;
    }
    if (fvf & Fvf::Diffuse) {
        layout.diffuseOffset = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (fvf & Fvf::Specular) {
        layout.specularOffset = static_cast<int32_t>(offset);
        offset += 4;
    }
    // The array starts out as zeros, which would read as a set lying on top of the position.
    // Filling it with -1 marks absent sets the same way as the other offsets.
    layout.texCoordOffset.fill(-1);
    for (uint32_t i = 0; i < texSets; ++i) {
        layout.texCoordOffset[i] = static_cast<int32_t>(offset);
        offset += 8;
    }
    layout.texCoordSets = texSets;
    layout.stride = offset;
    // Set last, so a layout is valid only when every field above has been filled in.
    layout.valid = true;
    return layout;
}

uint32_t FvfStride(uint32_t fvf) {
    FvfLayout layout = DescribeFvf(fvf);
    return layout.valid ? layout.stride : 0;
}

// Lists take a fixed number of vertices per primitive, while strips and fans share them: 4
// triangles take 12 vertices as a list and 6 as a strip. The 64-bit arithmetic keeps three times a
// 32-bit count from wrapping.
uint64_t VerticesForPrimitives(PrimitiveType type, uint64_t count) {
    // Without this, a strip or fan of no triangles would ask for 2 vertices and an empty line
    // strip for 1.
    if (count == 0) return 0;
    switch (type) {
        case PrimitiveType::PointList: return count;
        case PrimitiveType::LineList: return count * 2;
        case PrimitiveType::LineStrip: return count + 1;
        case PrimitiveType::TriangleList: return count * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return count + 2;
    }
    return 0;
}

uint32_t BytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::A8R8G8B8:
        case TextureFormat::X8R8G8B8: return 4;
        case TextureFormat::A4R4G4B4:
        case TextureFormat::R5G6B5:
        case TextureFormat::X1R5G5B5:
        case TextureFormat::A1R5G5B5: return 2;
        case TextureFormat::Unknown: return 0;
    }
    // Reached only by a value outside the enum, which gets the same 0 as Unknown.
    return 0;
}

// Float states travel through the uint32_t render state array as raw bits, not as converted
// numbers: 1.0f is stored as 0x3F800000. FloatFromBits is the exact inverse.
uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

// --- names ------------------------------------------------------------------------------

const char* RenderStateName(RenderState state) {
    // Indexed by the enum's numeric value. The static_assert catches a missing or surplus entry
    // but not two swapped ones, so keep the order of RenderState when editing.
    static const char* const names[] = {
        "ZEnable",         "FillMode",          "ShadeMode",
        "ZWriteEnable",    "AlphaTestEnable",   "SrcBlend",
        "DestBlend",       "CullMode",          "ZFunc",
        "AlphaRef",        "AlphaFunc",         "DitherEnable",
        "AlphaBlendEnable", "FogEnable",        "SpecularEnable",
        "FogColor",        "FogTableMode",      "FogStart",
        "FogEnd",          "FogDensity",        "EdgeAntialias",
        "RangeFogEnable",  "StencilEnable",     "TextureFactor",
        "Wrap0",           "Wrap1",             "Clipping",
        "Lighting",        "Ambient",           "FogVertexMode",
        "ColorVertex",     "LocalViewer",       "NormalizeNormals",
        "DiffuseMaterialSource", "SpecularMaterialSource", "AmbientMaterialSource",
        "EmissiveMaterialSource", "VertexBlend", "ClipPlaneEnable",
        "MultisampleAntialias", "IndexedVertexBlendEnable", "PointSize",
    };
    static_assert(std::size(names) == kRenderStateCount);
    auto index = static_cast<uint32_t>(state);
    // Count and anything beyond it give "?" instead of reading past the table.
    return index < kRenderStateCount ? names[index] : "?";
}

const char* TextureStageStateName(TextureStageState state) {
    // The order must follow TextureStageState, in the same way as the table in RenderStateName.
    static const char* const names[] = {
        "ColorOp",   "ColorArg1", "ColorArg2",     "AlphaOp",  "AlphaArg1",
        "AlphaArg2", "TexCoordIndex", "AddressU",  "AddressV", "MagFilter",
        "MinFilter", "MipFilter", "TextureTransformFlags",
    };
    static_assert(std::size(names) == kTextureStageStateCount);
    auto index = static_cast<uint32_t>(state);
    return index < kTextureStageStateCount ? names[index] : "?";
}

const char* TransformStateName(TransformState state) {
    switch (state) {
        case TransformState::World: return "World";
        case TransformState::View: return "View";
        case TransformState::Projection: return "Projection";
        case TransformState::Texture0: return "Texture0";
        case TransformState::Texture1: return "Texture1";
        case TransformState::Count: break;
    }
    return "?";
}

const char* PrimitiveTypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return "PointList";
        case PrimitiveType::LineList: return "LineList";
        case PrimitiveType::LineStrip: return "LineStrip";
        case PrimitiveType::TriangleList: return "TriangleList";
        case PrimitiveType::TriangleStrip: return "TriangleStrip";
        case PrimitiveType::TriangleFan: return "TriangleFan";
    }
    return "?";
}

const char* TextureFormatName(TextureFormat format) {
    switch (format) {
        case TextureFormat::Unknown: return "Unknown";
        case TextureFormat::A8R8G8B8: return "A8R8G8B8";
        case TextureFormat::X8R8G8B8: return "X8R8G8B8";
        case TextureFormat::A4R4G4B4: return "A4R4G4B4";
        case TextureFormat::R5G6B5: return "R5G6B5";
        case TextureFormat::X1R5G5B5: return "X1R5G5B5";
        case TextureFormat::A1R5G5B5: return "A1R5G5B5";
    }
    return "?";
}

namespace {

std::string Decimal(uint32_t value) { return std::to_string(value); }

// Pads to eight digits, so 0xFF prints as 0x000000FF. The text is always ten characters and fits
// the buffer with its terminator.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string FloatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// first is the numeric value that names[0] stands for. Testing value >= first before subtracting
// keeps the unsigned difference from wrapping. With first = 1 and three names, 2 gives names[1],
// while 0 and 9 come out as decimal numbers.
template <size_t N>
std::string Named(const char* const (&names)[N], uint32_t first, uint32_t value) {
    if (value >= first && value - first < N) return names[value - first];
    return Decimal(value);
}

std::string BlendText(uint32_t v) {
    static const char* const names[] = {"Zero",         "One",          "SrcColor",    "InvSrcColor",
                                        "SrcAlpha",     "InvSrcAlpha",  "DestAlpha",   "InvDestAlpha",
                                        "DestColor",    "InvDestColor", "SrcAlphaSat", "BothSrcAlpha",
                                        "BothInvSrcAlpha"};
    // Blend values start at 1, so SrcAlpha, which is 5, is names[4].
    return Named(names, 1, v);
}

std::string CmpText(uint32_t v) {
    static const char* const names[] = {"Never",   "Less",     "Equal",        "LessEqual",
                                        "Greater", "NotEqual", "GreaterEqual", "Always"};
    return Named(names, 1, v);
}

// The low four bits pick the source and the higher flags are appended, so 0x12 reads
// "Texture|Complement". A selector without a name, such as 7, prints as its number.
std::string ArgText(uint32_t v) {
    static const char* const names[] = {"Diffuse", "Current", "Texture", "TFactor", "Specular"};
    std::string text = Named(names, 0, v & TextureArg::SelectMask);
    if (v & TextureArg::Complement) text += "|Complement";
    if (v & TextureArg::AlphaReplicate) text += "|AlphaReplicate";
    return text;
}

}  // namespace

// The second argument of Named follows the enum behind each state: fill, shade, blend, cull and
// compare values start at 1, fog modes and material sources at 0. An unlisted value prints in
// decimal, so a bad setting stays visible in a log.
std::string RenderStateValueText(RenderState state, uint32_t value) {
    switch (state) {
        case RenderState::FillMode: {
            static const char* const names[] = {"Point", "Wireframe", "Solid"};
            return Named(names, 1, value);
        }
        case RenderState::ShadeMode: {
            static const char* const names[] = {"Flat", "Gouraud"};
            return Named(names, 1, value);
        }
        case RenderState::SrcBlend:
        case RenderState::DestBlend: return BlendText(value);
        case RenderState::CullMode: {
            static const char* const names[] = {"None", "CW", "CCW"};
            return Named(names, 1, value);
        }
        case RenderState::ZFunc:
        case RenderState::AlphaFunc: return CmpText(value);
        case RenderState::FogTableMode:
        case RenderState::FogVertexMode: {
            static const char* const names[] = {"None", "Exp", "Exp2", "Linear"};
            return Named(names, 0, value);
        }
        case RenderState::DiffuseMaterialSource:
        case RenderState::SpecularMaterialSource:
        case RenderState::AmbientMaterialSource:
        case RenderState::EmissiveMaterialSource: {
            static const char* const names[] = {"Material", "Color1", "Color2"};
            return Named(names, 0, value);
        }
        // These states hold the bits of a float; printed as an integer, 1.0 would appear as
        // 1065353216.
        case RenderState::FogStart:
        case RenderState::FogEnd:
        case RenderState::FogDensity:
        case RenderState::PointSize: return FloatText(FloatFromBits(value));
        case RenderState::FogColor:
        case RenderState::TextureFactor:
        case RenderState::Ambient: return Hex(value);
        default: return Decimal(value);
    }
}

// Operations and address modes count from 1 and filters from 0, so 2 is "SelectArg1" as an
// operation, "Mirror" as an address mode and "Linear" as a filter.
std::string TextureStageValueText(TextureStageState state, uint32_t value) {
    switch (state) {
        case TextureStageState::ColorOp:
        case TextureStageState::AlphaOp: {
            static const char* const names[] = {
                "Disable",     "SelectArg1",        "SelectArg2",        "Modulate",
                "Modulate2x",  "Modulate4x",        "Add",               "AddSigned",
                "AddSigned2x", "Subtract",          "AddSmooth",         "BlendDiffuseAlpha",
                "BlendTextureAlpha", "BlendFactorAlpha", "BlendCurrentAlpha"};
            return Named(names, 1, value);
        }
        case TextureStageState::ColorArg1:
        case TextureStageState::ColorArg2:
        case TextureStageState::AlphaArg1:
        case TextureStageState::AlphaArg2: return ArgText(value);
        case TextureStageState::AddressU:
        case TextureStageState::AddressV: {
            static const char* const names[] = {"Wrap", "Mirror", "Clamp", "Border"};
            return Named(names, 1, value);
        }
        case TextureStageState::MagFilter:
        case TextureStageState::MinFilter:
        case TextureStageState::MipFilter: {
            static const char* const names[] = {"None", "Point", "Linear", "Anisotropic"};
            return Named(names, 0, value);
        }
        default: return Decimal(value);
    }
}

// Describes the flags without validating them, so a format that DescribeFvf refuses can still be
// logged. For example 0x1105 gives "Xyz|Normal|Tex1|0x00001000", with the unknown bits last.
std::string FvfText(uint32_t fvf) {
    std::string text;
    auto add = [&](const char* part) {
        if (!text.empty()) text += '|';
        text += part;
    };
    if ((fvf & Fvf::PositionMask) == Fvf::Xyz) add("Xyz");
    if ((fvf & Fvf::PositionMask) == Fvf::XyzRhw) add("XyzRhw");
    if ((fvf & Fvf::PositionMask) == Fvf::PositionMask) add("Xyz|XyzRhw");
    if (fvf & Fvf::Normal) add("Normal");
    if (fvf & Fvf::Diffuse) add("Diffuse");
    if (fvf & Fvf::Specular) add("Specular");
    uint32_t sets = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
    // The temporary string lives until the end of the full expression, so its c_str() stays valid
    // while add copies it.
    if (sets > 0) add(("Tex" + std::to_string(sets)).c_str());
    uint32_t unknown = fvf & ~static_cast<uint32_t>(Fvf::KnownMask);
    if (unknown) add(Hex(unknown).c_str());
    return text.empty() ? "0" : text;
}

std::string ColorText(const ColorValue& c) {
    return "(" + FloatText(c.r) + "," + FloatText(c.g) + "," + FloatText(c.b) + "," +
           FloatText(c.a) + ")";
}
