#pragma once
// The vocabulary of the drawing device: state names and their values, vertex formats,
// colours, materials, lights and result codes. The device works like a Direct3D 8 device
// (fixed function, states that persist between draws); the names here are our own.

#include "platform/math/math3d.h"
#include "platform/system/status.h"

#include <array>
#include <cstdint>
#include <string>

// --- results ----------------------------------------------------------------------------

namespace DeviceResult {
enum : int {
    Ok = 0,
    Fail = -1,
    InvalidCall = -2,  // bad argument or call in the wrong state
    NotFound = -3,     // a file that cannot be opened
    InvalidData = -4,  // a file that cannot be decoded
    OutOfMemory = -5,
};
}  // namespace DeviceResult

// Succeeded and Failed tell a result code.

// --- colours ----------------------------------------------------------------------------

// A packed colour 0xAARRGGBB (in memory: blue, green, red, alpha).
using Argb = uint32_t;

constexpr Argb MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

struct ColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

bool operator==(const ColorValue& x, const ColorValue& y);
ColorValue ColorFromArgb(Argb argb);
// Each component clamped to 0..1 and rounded to 8 bits.
Argb ArgbFromColor(const ColorValue& color);

// --- states -----------------------------------------------------------------------------

enum class RenderState : uint32_t {
    ZEnable,           // 0 off, 1 on (the default with a depth buffer)
    FillMode,          // FillMode::
    ShadeMode,         // ShadeMode::
    ZWriteEnable,      // bool
    AlphaTestEnable,   // bool
    SrcBlend,          // Blend::
    DestBlend,         // Blend::
    CullMode,          // Cull::
    ZFunc,             // Cmp::
    AlphaRef,          // 0..255
    AlphaFunc,         // Cmp::
    DitherEnable,      // bool
    AlphaBlendEnable,  // bool
    FogEnable,         // bool
    SpecularEnable,    // bool
    FogColor,          // Argb
    FogTableMode,      // FogMode:: (per-pixel fog)
    FogStart,          // float bits
    FogEnd,            // float bits
    FogDensity,        // float bits
    EdgeAntialias,     // bool, recorded only
    RangeFogEnable,    // bool
    StencilEnable,     // bool, recorded only (no stencil buffer)
    TextureFactor,     // Argb
    Wrap0,             // Wrap:: flags for texture-coordinate set 0
    Wrap1,             // Wrap:: flags for texture-coordinate set 1
    Clipping,          // bool, recorded only
    Lighting,          // bool
    Ambient,           // Argb, the global ambient light
    FogVertexMode,     // FogMode:: (per-vertex fog)
    ColorVertex,       // bool: vertex colours feed the material sources below
    LocalViewer,       // bool
    NormalizeNormals,  // bool
    DiffuseMaterialSource,   // MaterialSource::
    SpecularMaterialSource,  // MaterialSource::
    AmbientMaterialSource,   // MaterialSource::
    EmissiveMaterialSource,  // MaterialSource::
    VertexBlend,             // recorded only
    ClipPlaneEnable,         // recorded only
    MultisampleAntialias,    // bool, recorded only
    IndexedVertexBlendEnable,  // bool, recorded only
    PointSize,                 // float bits
    Count
};
constexpr uint32_t kRenderStateCount = static_cast<uint32_t>(RenderState::Count);

namespace FillMode {
enum : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
}
namespace ShadeMode {
enum : uint32_t { Flat = 1, Gouraud = 2 };
}
namespace Blend {
enum : uint32_t {
    Zero = 1,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
    SrcAlphaSat,
    BothSrcAlpha,     // source SrcAlpha and destination InvSrcAlpha at once
    BothInvSrcAlpha,  // source InvSrcAlpha and destination SrcAlpha at once
};
}
// Which winding is culled, as seen on the screen. Front faces are clockwise by default.
namespace Cull {
enum : uint32_t { None = 1, CW = 2, CCW = 3 };
}
namespace Cmp {
enum : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
}
namespace FogMode {
enum : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
}
namespace MaterialSource {
enum : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };  // Color1 diffuse, Color2 specular
}
namespace Wrap {
enum : uint32_t { U = 1, V = 2 };
}

enum class TextureStageState : uint32_t {
    ColorOp,
    ColorArg1,
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    TexCoordIndex,  // which texture-coordinate set of the vertex this stage reads
    AddressU,       // TextureAddress::
    AddressV,
    MagFilter,      // TextureFilter::
    MinFilter,
    MipFilter,
    TextureTransformFlags,  // recorded only
    Count
};
constexpr uint32_t kTextureStageStateCount = static_cast<uint32_t>(TextureStageState::Count);

namespace TextureOp {
enum : uint32_t {
    Disable = 1,
    SelectArg1,
    SelectArg2,
    Modulate,
    Modulate2x,
    Modulate4x,
    Add,
    AddSigned,
    AddSigned2x,
    Subtract,
    AddSmooth,
    BlendDiffuseAlpha,
    BlendTextureAlpha,
    BlendFactorAlpha,
    BlendCurrentAlpha,
};
}
namespace TextureArg {
enum : uint32_t {
    Diffuse = 0,
    Current = 1,
    Texture = 2,
    TFactor = 3,
    Specular = 4,
    SelectMask = 0x0F,
    Complement = 0x10,      // 1 - value
    AlphaReplicate = 0x20,  // the alpha in every channel
};
}
namespace TextureFilter {
enum : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };
}
namespace TextureAddress {
enum : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };
}

enum class TransformState : uint32_t { World, View, Projection, Texture0, Texture1, Count };
constexpr uint32_t kTransformStateCount = static_cast<uint32_t>(TransformState::Count);

constexpr uint32_t kMaxTextureStages = 2;
constexpr uint32_t kMaxLights = 8;

// --- vertex formats ---------------------------------------------------------------------

// A vertex format is a set of these flags plus a texture-coordinate set count. The
// components are stored in this order: position (Xyz: 3 floats, or XyzRhw: screen x, y,
// depth z and reciprocal w, 4 floats), Normal (3 floats), Diffuse (Argb), Specular (Argb),
// then each texture-coordinate set (2 floats).
namespace Fvf {
enum : uint32_t {
    Xyz = 0x001,
    XyzRhw = 0x002,  // pre-transformed: not transformed, lit or fogged
    Normal = 0x004,
    Diffuse = 0x008,
    Specular = 0x010,
    PositionMask = 0x003,
    TexCountShift = 8,
    TexCountMask = 0xF00,
    Tex0 = 0x000,
    Tex1 = 0x100,
    Tex2 = 0x200,
    KnownMask = 0xF1F,
};
}
constexpr uint32_t kMaxTexCoordSets = 8;

struct FvfLayout {
    bool valid = false;
    uint32_t stride = 0;
    uint32_t positionFloats = 0;  // 3 or 4
    int32_t normalOffset = -1;
    int32_t diffuseOffset = -1;
    int32_t specularOffset = -1;
    uint32_t texCoordSets = 0;
    std::array<int32_t, kMaxTexCoordSets> texCoordOffset{};
};

// Valid: exactly one position kind, known flags only, at most 8 texture-coordinate sets.
FvfLayout DescribeFvf(uint32_t fvf);
uint32_t FvfStride(uint32_t fvf);  // 0 when invalid

// --- primitives -------------------------------------------------------------------------

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
    TriangleFan
};

// Vertices (or indices) that primitiveCount primitives of the type take; 0 for none.
uint64_t VerticesForPrimitives(PrimitiveType type, uint64_t primitiveCount);

enum class IndexFormat : uint32_t { Index16, Index32 };

enum class TextureFormat : uint32_t {
    Unknown = 0,  // when loading: the file's own (A8R8G8B8 with alpha, else X8R8G8B8)
    A8R8G8B8,     // 32 bits; memory order blue, green, red, alpha
    X8R8G8B8,     // 32 bits, alpha ignored (reads as opaque)
    A4R4G4B4,     // 16 bits, alpha in the top nibble
    R5G6B5,       // 16 bits
    X1R5G5B5,     // 16 bits, top bit ignored
    A1R5G5B5,     // 16 bits, alpha in the top bit
};
uint32_t BytesPerPixel(TextureFormat format);  // 0 for Unknown

namespace ClearFlags {
enum : uint32_t { Target = 1, ZBuffer = 2, Stencil = 4 };
}

// --- materials and lights ---------------------------------------------------------------

struct Material {
    ColorValue Diffuse;
    ColorValue Ambient;
    ColorValue Specular;
    ColorValue Emissive;
    float Power = 0.0f;
};
bool operator==(const Material& x, const Material& y);

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

struct LightDesc {
    LightType Type = LightType::Directional;
    ColorValue Diffuse{1.0f, 1.0f, 1.0f, 0.0f};
    ColorValue Specular;
    ColorValue Ambient;
    Vector3 Position;
    Vector3 Direction{0.0f, 0.0f, 1.0f};  // the way the light travels
    float Range = 0.0f;
    float Falloff = 0.0f;
    float Attenuation0 = 0.0f;
    float Attenuation1 = 0.0f;
    float Attenuation2 = 0.0f;
    float Theta = 0.0f;  // spot: inner cone angle, radians
    float Phi = 0.0f;    // spot: outer cone angle, radians
};
bool operator==(const LightDesc& x, const LightDesc& y);

struct DeviceCaps {
    uint32_t MaxTextureWidth = 4096;
    uint32_t MaxTextureHeight = 4096;
    uint32_t MaxActiveLights = kMaxLights;
    uint32_t MaxTextureStages = kMaxTextureStages;
};

// --- float states -----------------------------------------------------------------------

uint32_t FloatBits(float value);
float FloatFromBits(uint32_t bits);

// --- names for logs and messages --------------------------------------------------------

const char* RenderStateName(RenderState state);
const char* TextureStageStateName(TextureStageState state);
const char* TransformStateName(TransformState state);
const char* PrimitiveTypeName(PrimitiveType type);
const char* TextureFormatName(TextureFormat format);
// The value of a render state as text: names for enumerated states, %g for float states,
// 0xAARRGGBB for colours, decimal otherwise.
std::string RenderStateValueText(RenderState state, uint32_t value);
std::string TextureStageValueText(TextureStageState state, uint32_t value);
std::string FvfText(uint32_t fvf);  // e.g. "Xyz|Normal|Tex1"
std::string ColorText(const ColorValue& color);
