/*
 * Draws with the fixed-function pipeline of OpenGL what the device state describes in Direct3D 8
 * terms. OnDraw first brings the context in line with the state, where each Apply method skips
 * work whose inputs match what it last sent, then points the vertex arrays at a buffer object or
 * at memory and issues the draw. The device and its resources share one GlContextLife, which holds
 * the buffer functions, the known bindings and the counters. These caches hold only while no other
 * code changes the context, so OnBeginScene and InvalidateGlState discard them. The context must
 * be current for all of it.
 */
#include "platform/render/gl_device.h"

#include "platform/render/texcoord_wrap.h"

#include <SDL2/SDL_video.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

// Shared by the device and by each texture and buffer it makes, so it lives until the last of them
// is gone. A resource destroyed after its device finds alive false and makes no OpenGL call.
struct GlContextLife {
    bool alive = true;
    // Buffer objects (OpenGL 1.5); all null when the context has none.
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;

    GlDeviceCounts counts;
    // The buffer objects bound to the array and element targets, as far as the device
    // knows (kUnknown after other code may have used the context).
    static constexpr GLuint kUnknown = ~0u;
    // Both bindings start as unknown, so the first Bind reaches OpenGL whatever the name is, zero
    // included.
    GLuint boundArray = kUnknown;
    GLuint boundElements = kUnknown;
    uint32_t deletions = 0;  // buffer objects deleted so far

    // It takes all four functions; if the loader misses one, buffer objects are not used at all
    // and draws read from memory.
    bool HasBuffers() const { return genBuffers && deleteBuffers && bindBuffer && bufferData; }
    // Binds name to target unless it is bound there already.
    void Bind(GLenum target, GLuint name) {
        // Call this only when HasBuffers is true, since the function pointer is null otherwise.
        // Any target other than GL_ARRAY_BUFFER is recorded as the element binding.
        GLuint& bound = target == GL_ARRAY_BUFFER ? boundArray : boundElements;
        if (bound == name) return;
        bindBuffer(target, name);
        bound = name;
    }
    // A deleted buffer object is unbound from every target it was bound to.
    void Deleted(GLuint name) {
        // OpenGL resets the binding of a deleted buffer to 0 and may hand the same name out again.
        // If the record kept the old name, Bind would skip the call for the new buffer and the
        // upload would go to no buffer.
        if (boundArray == name) boundArray = 0;
        if (boundElements == name) boundElements = 0;
    }
};

namespace {

// A texture that keeps an OpenGL texture object alongside its contents in memory.
class GlTexture final : public Texture {
public:
    GlTexture(ResourceCountersPtr counters, uint32_t id, uint32_t width, uint32_t height, uint32_t levels,
              TextureFormat format, std::shared_ptr<GlContextLife> life)
        : Texture(std::move(counters), id, width, height, levels, format), life_(std::move(life)) {}
    // A name of 0 means the texture was never bound, so OpenGL holds nothing to delete.
    ~GlTexture() override {
        if (name_ != 0 && life_->alive) glDeleteTextures(1, &name_);
    }

    // Binds the texture to the active unit, uploading the levels that changed.
    void Bind() {
        // The OpenGL object is created at the first bind, so a texture that is never drawn with
        // costs no driver memory.
        if (name_ == 0) {
            glGenTextures(1, &name_);
            glBindTexture(GL_TEXTURE_2D, name_);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            // OpenGL by default expects levels all the way down to 1x1 and treats a texture
            // without them as incomplete when a mipmap filter is used. Limiting the range to the
            // levels that exist avoids that.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(LevelCount()) - 1);
        } else {
            glBindTexture(GL_TEXTURE_2D, name_);
        }
        uint32_t dirty = DirtyLevels();
        if (dirty == 0) return;
        // Other code may have left its own unpack settings. The levels are read as tightly packed
        // rows: a 16-bit level 3 pixels wide has 6-byte rows, which the default alignment of 4
        // would read as 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        // GL_BGRA with unsigned bytes matches the memory order blue, green, red, alpha. The 16-bit
        // formats with the _REV types put the first component, blue, in the lowest bits and alpha
        // in the highest. The X formats pick an internal format without alpha, so they sample as
        // opaque whatever their unused bits hold.
        GLint internal = GL_RGBA8;
        GLenum format = GL_BGRA, type = GL_UNSIGNED_BYTE;
        switch (Format()) {
            case TextureFormat::A8R8G8B8: break;
            case TextureFormat::X8R8G8B8: internal = GL_RGB8; break;
            case TextureFormat::A4R4G4B4:
                internal = GL_RGBA4;
                type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
                break;
            case TextureFormat::R5G6B5:
                internal = GL_RGB;
                format = GL_RGB;
                type = GL_UNSIGNED_SHORT_5_6_5;
                break;
            case TextureFormat::X1R5G5B5:
                internal = GL_RGB5;
                type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
                break;
            case TextureFormat::A1R5G5B5:
                internal = GL_RGB5_A1;
                type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
                break;
            case TextureFormat::Unknown: return;
        }
        for (uint32_t level = 0; level < LevelCount(); ++level) {
            // Levels from 31 up share the last bit of the mask, which also keeps the shift below
            // the 32-bit width.
            if (!(dirty & (1u << std::min(level, 31u)))) continue;
            const Level& l = GetLevel(level);
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internal, static_cast<GLsizei>(l.width),
                         static_cast<GLsizei>(l.height), 0, format, type, l.bits.data());
            ++life_->counts.textureUploads;
            life_->counts.textureUploadBytes += l.bits.size();
        }
        MarkUploaded();
    }

private:
    std::shared_ptr<GlContextLife> life_;
    GLuint name_ = 0;
};

// The OpenGL buffer object that holds a copy of a vertex or index buffer. The copy is made
// at the first draw and made again only when the buffer was locked since: a buffer filled
// once is uploaded once and then drawn from the driver's memory; a buffer written between
// draws (such as a reflective part's coordinates) gets new storage each time, so draws
// still in flight keep reading the old contents.
class GlBufferObject {
public:
    explicit GlBufferObject(std::shared_ptr<GlContextLife> life) : life_(std::move(life)) {}
    // Besides deleting the object this clears its recorded bindings and counts the deletion.
    // OnDraw watches that count to drop array pointers that may refer to the deleted name.
    ~GlBufferObject() {
        if (name_ == 0 || !life_->alive) return;
        life_->deleteBuffers(1, &name_);
        life_->Deleted(name_);
        ++life_->deletions;
    }
    // A copy would hold the same OpenGL name, and the second destructor would delete it again.
    GlBufferObject(const GlBufferObject&) = delete;
    GlBufferObject& operator=(const GlBufferObject&) = delete;

    // Binds the copy to target, uploading the contents when they changed. False without
    // buffer objects, or for a device other than the one that made the buffer (the caller
    // draws from memory).
    bool Bind(const GlContextLife* device, GLenum target, const uint8_t* data, uint32_t length, uint32_t generation) {
        if (device != life_.get() || !life_->alive || !life_->HasBuffers()) return false;
        if (name_ == 0) {
            life_->genBuffers(1, &name_);
            // The name stays 0, so this draw falls back to memory and the next one tries again.
            if (name_ == 0) return false;
        }
        life_->Bind(target, name_);
        // Compares generations for inequality rather than order, so a counter that wraps round
        // still triggers an upload.
        if (!uploaded_ || generation != generation_) {
            // The first upload is hinted as static. A second one shows that the contents do
            // change, so from then on the hint is stream.
            life_->bufferData(target, static_cast<GLsizeiptr>(length), data, uploads_ == 0 ? GL_STATIC_DRAW : GL_STREAM_DRAW);
            ++uploads_;
            ++life_->counts.bufferUploads;
            life_->counts.bufferUploadBytes += length;
            uploaded_ = true;
            generation_ = generation;
        }
        return true;
    }

private:
    std::shared_ptr<GlContextLife> life_;
    GLuint name_ = 0;
    bool uploaded_ = false;
    uint32_t generation_ = 0;
    uint32_t uploads_ = 0;
};

class GlVertexBuffer final : public VertexBuffer {
public:
    GlVertexBuffer(ResourceCountersPtr counters, uint32_t id, uint32_t length, uint32_t fvf,
                   std::shared_ptr<GlContextLife> life)
        : VertexBuffer(std::move(counters), id, length, fvf), object_(std::move(life)) {}
    bool Bind(const GlContextLife* device) const {
        return object_.Bind(device, GL_ARRAY_BUFFER, Data(), Length(), Generation());
    }

private:
    // Draws see the buffer as const. The OpenGL copy is only a cache of its contents, so making or
    // refreshing it is allowed from a const Bind.
    mutable GlBufferObject object_;
};

class GlIndexBuffer final : public IndexBuffer {
public:
    GlIndexBuffer(ResourceCountersPtr counters, uint32_t id, uint32_t length, IndexFormat format,
                  std::shared_ptr<GlContextLife> life)
        : IndexBuffer(std::move(counters), id, length, format), object_(std::move(life)) {}
    bool Bind(const GlContextLife* device) const {
        return object_.Bind(device, GL_ELEMENT_ARRAY_BUFFER, Data(), Length(), Generation());
    }

private:
    mutable GlBufferObject object_;
};

// No transpose is needed. The matrices here multiply row vectors and keep the translation in
// m[3][0..2], which are elements 12 to 14, just where glLoadMatrixf looks for it.
void LoadMatrix(const Matrix& m) { glLoadMatrixf(m.Data()); }

// Compares bits, not numbers. A matrix with a NaN still matches itself and is not sent again at
// each draw, while 0 and -0 count as different and cost only one extra load.
bool SameMatrix(const Matrix& a, const Matrix& b) { return std::memcmp(a.Data(), b.Data(), 16 * sizeof(float)) == 0; }

void SetColor(GLenum light, GLenum name, const ColorValue& c) {
    GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glLightfv(light, name, v);
}

void SetMaterialColor(GLenum name, const ColorValue& c) {
    GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(GL_FRONT_AND_BACK, name, v);
}

void ArgbToFloats(Argb argb, GLfloat out[4]) {
    ColorValue c = ColorFromArgb(argb);
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// The default covers Cmp::Always as well as values outside the range, which therefore let every
// fragment pass.
GLenum CompareFunction(uint32_t cmp) {
    switch (cmp) {
        case Cmp::Never: return GL_NEVER;
        case Cmp::Less: return GL_LESS;
        case Cmp::Equal: return GL_EQUAL;
        case Cmp::LessEqual: return GL_LEQUAL;
        case Cmp::Greater: return GL_GREATER;
        case Cmp::NotEqual: return GL_NOTEQUAL;
        case Cmp::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// BothSrcAlpha and BothInvSrcAlpha fix both factors at once, so ApplyRenderStates handles them as
// source values before it gets here.
GLenum BlendFactor(uint32_t blend) {
    switch (blend) {
        case Blend::Zero: return GL_ZERO;
        case Blend::One: return GL_ONE;
        case Blend::SrcColor: return GL_SRC_COLOR;
        case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha: return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha: return GL_DST_ALPHA;
        case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor: return GL_DST_COLOR;
        case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

GLenum PrimitiveMode(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleList: return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

bool IsTriangleType(PrimitiveType type) {
    return type == PrimitiveType::TriangleList || type == PrimitiveType::TriangleStrip ||
           type == PrimitiveType::TriangleFan;
}

// Looks only at the selector bits; the Complement and AlphaReplicate flags become the operand in
// ArgOperand.
GLenum ArgSource(uint32_t arg) {
    switch (arg & TextureArg::SelectMask) {
        case TextureArg::Diffuse: return GL_PRIMARY_COLOR;
        case TextureArg::Current: return GL_PREVIOUS;
        case TextureArg::Texture: return GL_TEXTURE;
        case TextureArg::TFactor: return GL_CONSTANT;
        default: return GL_PRIMARY_COLOR;  // specular: the nearest the combiners offer
    }
}

// The alpha combiner can read only alpha operands, so alpha forces them; AlphaReplicate asks for
// the same in the colour half. For example Texture|Complement gives GL_ONE_MINUS_SRC_COLOR for
// colour and GL_ONE_MINUS_SRC_ALPHA for alpha.
GLenum ArgOperand(uint32_t arg, bool alpha) {
    bool complement = (arg & TextureArg::Complement) != 0;
    if (alpha || (arg & TextureArg::AlphaReplicate))
        return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One texture combiner (the colour or the alpha half of a stage).
void SetCombiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2) {
    // Acts on the active texture unit and takes effect only while that unit's environment mode is
    // GL_COMBINE; ApplyStage arranges both beforehand. The switch reduces the operation to a mode,
    // a scale and its arguments, and the calls at the end send them. Modulate2x, for instance,
    // becomes GL_MODULATE with a scale of 2.
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum sources[3] = {static_cast<GLenum>(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                               static_cast<GLenum>(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                               static_cast<GLenum>(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum operands[3] = {static_cast<GLenum>(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                static_cast<GLenum>(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                static_cast<GLenum>(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    const GLenum scaleName = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    GLenum mode = GL_MODULATE;
    GLfloat scale = 1.0f;
    uint32_t a0 = arg1, a1 = arg2;
    GLenum interpolateSource = 0;
    switch (op) {
        case TextureOp::SelectArg1: mode = GL_REPLACE; break;
        case TextureOp::SelectArg2:
            mode = GL_REPLACE;
            a0 = arg2;
            break;
        case TextureOp::Modulate: break;
        case TextureOp::Modulate2x: scale = 2.0f; break;
        case TextureOp::Modulate4x: scale = 4.0f; break;
        case TextureOp::Add:
        case TextureOp::AddSmooth: mode = GL_ADD; break;
        case TextureOp::AddSigned: mode = GL_ADD_SIGNED; break;
        case TextureOp::AddSigned2x:
            mode = GL_ADD_SIGNED;
            scale = 2.0f;
            break;
        case TextureOp::Subtract: mode = GL_SUBTRACT; break;
        case TextureOp::BlendDiffuseAlpha: interpolateSource = GL_PRIMARY_COLOR; break;
        case TextureOp::BlendTextureAlpha: interpolateSource = GL_TEXTURE; break;
        case TextureOp::BlendFactorAlpha: interpolateSource = GL_CONSTANT; break;
        case TextureOp::BlendCurrentAlpha: interpolateSource = GL_PREVIOUS; break;
        default:  // Disable (alpha half of an active stage) and unknown: pass the current value on
            mode = GL_REPLACE;
            a0 = TextureArg::Current;
            break;
    }
    // GL_INTERPOLATE computes arg1 * k + arg2 * (1 - k), with k the alpha of the third source.
    // With BlendTextureAlpha and a texture alpha of 0.25, the result is a quarter of arg1 and
    // three quarters of arg2.
    if (interpolateSource != 0) mode = GL_INTERPOLATE;
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    glTexEnvi(GL_TEXTURE_ENV, sources[0], static_cast<GLint>(ArgSource(a0)));
    glTexEnvi(GL_TEXTURE_ENV, operands[0], static_cast<GLint>(ArgOperand(a0, alpha)));
    glTexEnvi(GL_TEXTURE_ENV, sources[1], static_cast<GLint>(ArgSource(a1)));
    glTexEnvi(GL_TEXTURE_ENV, operands[1], static_cast<GLint>(ArgOperand(a1, alpha)));
    if (interpolateSource != 0) {
        glTexEnvi(GL_TEXTURE_ENV, sources[2], static_cast<GLint>(interpolateSource));
        glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
    }
    // Sent even when it is 1, because a scale of 2 or 4 from an earlier operation would otherwise
    // stay on the unit.
    glTexEnvf(GL_TEXTURE_ENV, scaleName, scale);
}

// OpenGL folds the minifying and mipmap filters into one value: Linear with a Point mip filter
// gives GL_LINEAR_MIPMAP_NEAREST. Without a mip filter only the base level is sampled, so the
// smaller levels need not exist.
GLint MinFilter(uint32_t min, uint32_t mip) {
    bool linear = min == TextureFilter::Linear || min == TextureFilter::Anisotropic;
    switch (mip) {
        case TextureFilter::Point: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case TextureFilter::Linear:
        case TextureFilter::Anisotropic: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        default: return linear ? GL_LINEAR : GL_NEAREST;
    }
}

GLint AddressMode(uint32_t address) {
    switch (address) {
        case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// FogMode::None never gets this far, since ApplyRenderStates turns fog off for it; the default
// stands for Linear.
GLenum FogModeOf(uint32_t mode) {
    switch (mode) {
        case FogMode::Exp: return GL_EXP;
        case FogMode::Exp2: return GL_EXP2;
        default: return GL_LINEAR;
    }
}

bool HasExtension(std::string_view name) {
    // The extension string is one list separated by spaces. A hit counts only when it is bounded
    // by spaces or by the ends of the string, so GL_EXT_texture does not match inside
    // GL_EXT_texture3D. The string is null without a current context or in a core profile, and
    // then nothing is reported.
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!text) return false;
    std::string_view all(text);
    size_t at = 0;
    while ((at = all.find(name, at)) != std::string_view::npos) {
        size_t end = at + name.size();
        if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
        at = end;
    }
    return false;
}

// Packs the version into one number, so "2.1 ..." gives 21 and "4.6.0 ..." gives 46. A string that
// does not start with a number gives 0, which fails all version checks and leaves the decision to
// the extension names.
int GlVersion() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!text) return 0;
    int major = 0, minor = 0;
    if (std::sscanf(text, "%d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

void* SdlLoader(const char* name) { return SDL_GL_GetProcAddress(name); }

DeviceCaps QueryCaps() {
    DeviceCaps caps;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // When the query yields nothing, the defaults of DeviceCaps stay in place.
    if (maxSize > 0) {
        caps.MaxTextureWidth = std::min<uint32_t>(static_cast<uint32_t>(maxSize), 16384);
        caps.MaxTextureHeight = caps.MaxTextureWidth;
    }
    return caps;
}

}  // namespace

// The context must already be current, because QueryCaps runs while the base class is being
// initialised. An entry point is looked up only after the version or an extension promises it,
// since a loader may return a non-null address for a function the driver lacks. What is not found
// stays null and the drawing code takes another route.
GlDevice::GlDevice(uint32_t backBufferWidth, uint32_t backBufferHeight, GlProcLoader loader)
    : DeviceBase(backBufferWidth, backBufferHeight, QueryCaps()), life_(std::make_shared<GlContextLife>()) {
    if (!loader) loader = SdlLoader;
    int version = GlVersion();
    // With clip control OpenGL accepts Direct3D's depth range of 0..1 directly. Without it the
    // projection matrices are remapped before they are loaded.
    if (version >= 45 || HasExtension("GL_ARB_clip_control"))
        clipControl_ = reinterpret_cast<ClipControlFn>(loader("glClipControl"));
    if (version >= 32 || HasExtension("GL_ARB_provoking_vertex") || HasExtension("GL_EXT_provoking_vertex")) {
        provokingVertex_ = reinterpret_cast<ProvokingVertexFn>(loader("glProvokingVertex"));
        if (!provokingVertex_) provokingVertex_ = reinterpret_cast<ProvokingVertexFn>(loader("glProvokingVertexEXT"));
    }
    // Tells whether glColorPointer can read colours stored as blue, green, red, alpha. If not,
    // OnDraw swaps red and blue in a gathered copy.
    bgraColors_ = version >= 32 || HasExtension("GL_ARB_vertex_array_bgra") || HasExtension("GL_EXT_vertex_array_bgra");
    if (version >= 15) {
        life_->genBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(loader("glGenBuffers"));
        life_->deleteBuffers = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(loader("glDeleteBuffers"));
        life_->bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(loader("glBindBuffer"));
        life_->bufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(loader("glBufferData"));
    }
    SetUpContext();
}

GlDevice::~GlDevice() {
    // Textures and buffers may outlive the device, and this keeps their destructors from calling
    // into a context that may be gone.
    life_->alive = false;
    // Puts back the default clip convention for any other code that uses the context, so the
    // context still has to be current here.
    if (clipControl_) clipControl_(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
}

TexturePtr GlDevice::MakeTexture(const ResourceCountersPtr& counters, uint32_t id, uint32_t width, uint32_t height,
                                 uint32_t levels, TextureFormat format) {
    return std::make_shared<GlTexture>(counters, id, width, height, levels, format, life_);
}

VertexBufferPtr GlDevice::MakeVertexBuffer(const ResourceCountersPtr& counters, uint32_t id, uint32_t length,
                                           uint32_t fvf) {
    return std::make_shared<GlVertexBuffer>(counters, id, length, fvf, life_);
}

IndexBufferPtr GlDevice::MakeIndexBuffer(const ResourceCountersPtr& counters, uint32_t id, uint32_t length,
                                         IndexFormat format) {
    return std::make_shared<GlIndexBuffer>(counters, id, length, format, life_);
}

bool GlDevice::UsesBufferObjects() const { return life_->HasBuffers(); }

const GlDeviceCounts& GlDevice::Counts() const { return life_->counts; }

void GlDevice::ClearCounts() { life_->counts = {}; }

void GlDevice::UnbindBufferObjects() {
    // While a buffer is bound, OpenGL reads array and index pointers as offsets into it. Code
    // outside the device that draws from plain memory needs both bindings at 0.
    if (!life_->HasBuffers()) return;
    life_->Bind(GL_ARRAY_BUFFER, 0);
    life_->Bind(GL_ELEMENT_ARRAY_BUFFER, 0);
}

int GlDevice::EndScene() {
    // Done at the end of each scene because other code may draw with the context before the next
    // one begins.
    UnbindBufferObjects();
    return DeviceBase::EndScene();
}

// Marks the array switches, current values, pointers and bindings as unknown rather than off, so
// the next draw sends each one it needs whatever the context holds.
void GlDevice::ForgetClientState() {
    clientArraysKnown_ = 0;
    currentValuesSet_ = 0;
    arrayPointers_ = {};
    life_->boundArray = GlContextLife::kUnknown;
    life_->boundElements = GlContextLife::kUnknown;
}

// Sets the fixed switches that no later method restores, then discards every cache so that the
// next draw sends the full state. It runs at construction, at the start of each scene and whenever
// other code may have touched the context.
void GlDevice::SetUpContext() {
    if (clipControl_) clipControl_(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Direct3D takes the colour of a flat-shaded triangle from its first vertex, OpenGL by default
    // from its last.
    if (provokingVertex_) provokingVertex_(GL_FIRST_VERTEX_CONVENTION);
    // Clockwise faces are the front ones here, and the culling choice in ApplyRenderStates depends
    // on it.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Adds the specular highlight after texturing, as Direct3D does, so a dark texture does not
    // dim it.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glHint(GL_FOG_HINT, GL_NICEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    dirty_ = 0xFFFFFFFFu;
    viewAndLightsApplied_ = false;
    materialApplied_ = false;
    renderStatesApplied_ = false;
    stagesApplied_ = false;
    ForgetClientState();
}

// The viewport and the pre-transformed projection are worked out from the back buffer height, so
// what was applied for the old size no longer fits and everything is sent again.
void GlDevice::ResizeBackBuffer(uint32_t width, uint32_t height) {
    Reset(width, height);
    dirty_ = 0xFFFFFFFFu;
    viewAndLightsApplied_ = false;
    materialApplied_ = false;
    renderStatesApplied_ = false;
    stagesApplied_ = false;
    ForgetClientState();
}

void GlDevice::InvalidateGlState() {
    SetUpContext();
}

void GlDevice::OnBeginScene() { SetUpContext(); }

// OpenGL returns the bottom row first and the image wants the top row first, so row y is copied
// from row height - 1 - y: with 480 rows, row 0 comes from row 479. Call it before the buffers are
// swapped, since the back buffer is undefined afterwards.
Image GlDevice::ReadBackBuffer() const {
    Image image = MakeImage(BackBufferWidth(), BackBufferHeight());
    if (image.bgra.empty()) return image;
    std::vector<uint8_t> rows(image.bgra.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), GL_BGRA,
                 GL_UNSIGNED_BYTE, rows.data());
    size_t rowBytes = static_cast<size_t>(image.width) * 4;
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(image.bgra.data() + y * rowBytes, rows.data() + (image.height - 1 - y) * rowBytes, rowBytes);
    return image;
}

// --- state --------------------------------------------------------------------------

void GlDevice::ApplyViewport(bool pretransformed) {
    const Viewport& v = State().viewport;
    // OpenGL measures the viewport from the bottom edge. With a back buffer 480 high, a viewport
    // at Y = 0 and 100 high starts at 380.
    GLint bottom = static_cast<GLint>(BackBufferHeight()) - static_cast<GLint>(v.Y + v.Height);
    glViewport(static_cast<GLint>(v.X), bottom, static_cast<GLsizei>(v.Width), static_cast<GLsizei>(v.Height));
    // Pre-transformed vertices carry their final depth already, so MinZ and MaxZ must not scale it
    // a second time.
    if (pretransformed) glDepthRange(0.0, 1.0);
    else glDepthRange(v.MinZ, v.MaxZ);
}

// The settings of a disabled light are ignored, so editing one forces no update. When it is
// enabled later, the differing flag makes ApplyTransformsAndLights send all lights again.
bool GlDevice::SameLights(const DeviceState& s) const {
    for (uint32_t i = 0; i < kMaxLights; ++i) {
        if (s.lightEnabled[i] != appliedLightEnabled_[i]) return false;
        if (s.lightEnabled[i] && std::memcmp(&s.lights[i], &appliedLights_[i], sizeof(LightDesc)) != 0) return false;
    }
    return true;
}

void GlDevice::ApplyTransformsAndLights() {
    const DeviceState& s = State();
    const Matrix& view = s.Transform(TransformState::View);
    // The usual case between draws is that only the world matrix moved. OpenGL keeps light
    // positions in eye space, fixed by the view at the time they were set, so they stay right and
    // loading a new modelview is enough.
    if (viewAndLightsApplied_ && SameMatrix(view, appliedView_) &&
        SameMatrix(s.Transform(TransformState::Projection), appliedProjection_) && SameLights(s)) {
        glMatrixMode(GL_MODELVIEW);
        LoadMatrix(s.Transform(TransformState::World) * view);
        return;
    }
    appliedView_ = view;
    appliedProjection_ = s.Transform(TransformState::Projection);
    appliedLights_ = s.lights;
    appliedLightEnabled_ = s.lightEnabled;
    viewAndLightsApplied_ = true;
    ++life_->counts.lightSets;
    Matrix projection = s.Transform(TransformState::Projection);
    if (!clipControl_) {
        // Depth 0..1 of the projection to OpenGL's -1..1: z' = 2 z - w.
        Matrix depth = MatrixIdentity();
        // In row-vector terms z' = z * 2 + w * -1, so the near plane z = 0 goes to -w and the far
        // plane z = w goes to w.
        depth.m[2][2] = 2.0f;
        depth.m[3][2] = -1.0f;
        projection = projection * depth;
    }
    glMatrixMode(GL_PROJECTION);
    LoadMatrix(projection);
    glMatrixMode(GL_MODELVIEW);
    LoadMatrix(s.Transform(TransformState::View));
    // Lights are given in world space: set them while the modelview holds the view alone.
    for (uint32_t i = 0; i < kMaxLights; ++i) {
        GLenum light = GL_LIGHT0 + i;
        if (!s.lightEnabled[i]) {
            glDisable(light);
            continue;
        }
        const LightDesc& l = s.lights[i];
        glEnable(light);
        SetColor(light, GL_DIFFUSE, l.Diffuse);
        SetColor(light, GL_SPECULAR, l.Specular);
        SetColor(light, GL_AMBIENT, l.Ambient);
        if (l.Type == LightType::Directional) {
            // Direction is the way the light travels, while OpenGL wants the direction towards the
            // light, marked by a fourth component of 0. The default (0, 0, 1) therefore becomes
            // (0, 0, -1, 0).
            Vector3 d = Vec3Normalize(l.Direction);
            GLfloat position[4] = {-d.x, -d.y, -d.z, 0.0f};
            glLightfv(light, GL_POSITION, position);
            // The same OpenGL light may have been a spot or a fading point light before, so the
            // cone and the attenuation are reset explicitly.
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        GLfloat position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        glLightfv(light, GL_POSITION, position);
        float a0 = l.Attenuation0, a1 = l.Attenuation1, a2 = l.Attenuation2;
        // OpenGL divides by a0 + a1 d + a2 d², which would be 0 if all three were 0. A constant
        // term of 1 gives a light that does not fade with distance.
        if (!(a0 > 0.0f) && !(a1 > 0.0f) && !(a2 > 0.0f)) a0 = 1.0f;
        // OpenGL refuses negative attenuation with an error and keeps the old value, hence the
        // lower limit of 0.
        glLightf(light, GL_CONSTANT_ATTENUATION, std::max(a0, 0.0f));
        glLightf(light, GL_LINEAR_ATTENUATION, std::max(a1, 0.0f));
        glLightf(light, GL_QUADRATIC_ATTENUATION, std::max(a2, 0.0f));
        if (l.Type == LightType::Spot) {
            Vector3 d = Vec3Normalize(l.Direction);
            GLfloat direction[3] = {d.x, d.y, d.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
            // Phi is the full cone in radians, whereas OpenGL wants half of it in degrees: 1.5708
            // becomes 45. Apart from the special value 180, only 0..90 is accepted.
            float cutoff = std::clamp(std::isfinite(l.Phi) ? l.Phi * 0.5f * 57.29578f : 0.0f, 0.0f, 90.0f);
            glLightf(light, GL_SPOT_CUTOFF, cutoff);
            glLightf(light, GL_SPOT_EXPONENT, std::clamp(std::isfinite(l.Falloff) ? l.Falloff : 0.0f, 0.0f, 128.0f));
        } else {
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
    }
    // Loaded last, after the lights were placed under the view alone. With row vectors the world
    // matrix comes first in the product.
    LoadMatrix(s.Transform(TransformState::World) * s.Transform(TransformState::View));
}

void GlDevice::SetClientArray(uint32_t array, bool enabled) {
    // A switch is skipped only when its state is both known and already right. For a
    // texture-coordinate array the caller must select the client texture unit first, because the
    // call acts on whichever unit is selected.
    if ((clientArraysKnown_ & array) != 0 && ((clientArrays_ & array) != 0) == enabled) return;
    clientArraysKnown_ |= array;
    GLenum name = GL_TEXTURE_COORD_ARRAY;
    if (array == kVertexArray) name = GL_VERTEX_ARRAY;
    else if (array == kNormalArray) name = GL_NORMAL_ARRAY;
    else if (array == kColorArray) name = GL_COLOR_ARRAY;
    if (enabled) {
        glEnableClientState(name);
        clientArrays_ |= array;
    } else {
        glDisableClientState(name);
        clientArrays_ &= ~array;
    }
}

void GlDevice::ApplyPretransformedProjection() {
    // Screen pixels (pixel centres at whole numbers, y down) to the current viewport.
    const Viewport& v = State().viewport;
    float height = static_cast<float>(BackBufferHeight());
    float left = static_cast<float>(v.X), bottom = height - static_cast<float>(v.Y + v.Height);
    float w = static_cast<float>(v.Width), h = static_cast<float>(v.Height);
    // x_gl = x + 0.5, y_gl = H - y - 0.5; ndc = 2 (gl - origin) / size - 1.
    Matrix m;
    m.m[0][0] = 2.0f / w;
    m.m[1][1] = -2.0f / h;
    // Depth passes through unchanged with clip control and otherwise becomes 2z - 1, for OpenGL's
    // range of -1..1.
    m.m[2][2] = clipControl_ ? 1.0f : 2.0f;
    // With a full 640x480 viewport, x = 0 maps to 1/640 - 1 = -0.9984 and y = 0 to 959/480 - 1 =
    // 0.9979, the centre of the top left pixel.
    m.m[3][0] = 2.0f * (0.5f - left) / w - 1.0f;
    m.m[3][1] = 2.0f * (height - 0.5f - bottom) / h - 1.0f;
    m.m[3][2] = clipControl_ ? 0.0f : -1.0f;
    m.m[3][3] = 1.0f;
    glMatrixMode(GL_PROJECTION);
    LoadMatrix(m);
    glMatrixMode(GL_MODELVIEW);
    // The positions are already on the screen, so world and view must not act on them. OnDraw then
    // marks the transforms as not applied, to have them loaded again for the next ordinary draw.
    glLoadIdentity();
}

void GlDevice::ApplyRenderStates() {
    const DeviceState& s = State();
    // The whole array is compared at once, so one changed state sends all of them again. Code that
    // alters one of these switches directly must clear renderStatesApplied_, or this test would
    // wrongly find nothing to do.
    if (renderStatesApplied_ && s.renderStates == appliedRenderStates_) return;
    appliedRenderStates_ = s.renderStates;
    renderStatesApplied_ = true;
    ++life_->counts.renderStateSets;
    auto rs = [&s](RenderState state) { return s.RenderStateValue(state); };
    if (rs(RenderState::ZEnable) != 0) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs(RenderState::ZFunc)));
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    if (rs(RenderState::AlphaTestEnable)) glEnable(GL_ALPHA_TEST);
    else glDisable(GL_ALPHA_TEST);
    // The reference is a byte in the state and a fraction in OpenGL, so 128 becomes about 0.502;
    // bits above the low eight are dropped.
    glAlphaFunc(CompareFunction(rs(RenderState::AlphaFunc)), static_cast<GLfloat>(rs(RenderState::AlphaRef) & 0xFF) / 255.0f);
    if (rs(RenderState::AlphaBlendEnable)) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    uint32_t src = rs(RenderState::SrcBlend), dst = rs(RenderState::DestBlend);
    // The two combined modes determine the destination factor as well, so DestBlend is ignored for
    // them.
    if (src == Blend::BothSrcAlpha) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (src == Blend::BothInvSrcAlpha) glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    else glBlendFunc(BlendFactor(src), BlendFactor(dst));
    switch (rs(RenderState::CullMode)) {
        case Cull::None: glDisable(GL_CULL_FACE); break;
        // Clockwise faces are the front ones, so culling them means culling GL_FRONT. CCW and
        // unknown values cull the back instead.
        case Cull::CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
    }
    switch (rs(RenderState::FillMode)) {
        case FillMode::Point: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
        case FillMode::Wireframe: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    glShadeModel(rs(RenderState::ShadeMode) == ShadeMode::Flat ? GL_FLAT : GL_SMOOTH);
    // Multisampling shows only on a multisampled back buffer; elsewhere the switch is inert.
    if (rs(RenderState::MultisampleAntialias)) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
    if (rs(RenderState::DitherEnable)) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
    if (rs(RenderState::Lighting)) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);
    GLfloat ambient[4];
    ArgbToFloats(rs(RenderState::Ambient), ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs(RenderState::LocalViewer) ? GL_TRUE : GL_FALSE);
    if (rs(RenderState::NormalizeNormals)) glEnable(GL_NORMALIZE);
    else glDisable(GL_NORMALIZE);
    // OpenGL has a single fog mode, so the per-pixel mode wins when set and the per-vertex mode is
    // used otherwise.
    uint32_t fogMode = rs(RenderState::FogTableMode) != FogMode::None ? rs(RenderState::FogTableMode)
                                                                       : rs(RenderState::FogVertexMode);
    if (rs(RenderState::FogEnable) && fogMode != FogMode::None) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, static_cast<GLint>(FogModeOf(fogMode)));
        glFogf(GL_FOG_START, s.RenderStateFloat(RenderState::FogStart));
        glFogf(GL_FOG_END, s.RenderStateFloat(RenderState::FogEnd));
        glFogf(GL_FOG_DENSITY, s.RenderStateFloat(RenderState::FogDensity));
        GLfloat color[4];
        ArgbToFloats(rs(RenderState::FogColor), color);
        glFogfv(GL_FOG_COLOR, color);
    } else {
        glDisable(GL_FOG);
    }
    float pointSize = s.RenderStateFloat(RenderState::PointSize);
    // Keeps a non-finite or non-positive size away from glPointSize, which accepts only sizes
    // above 0.
    glPointSize(std::isfinite(pointSize) ? std::clamp(pointSize, 1.0f, 64.0f) : 1.0f);
}

void GlDevice::ApplyMaterial(uint32_t fvf) {
    const DeviceState& s = State();
    const Material& m = s.material;
    bool specular = s.RenderStateValue(RenderState::SpecularEnable) != 0;
    // The specular switch is a render state and not part of the material, so it is remembered and
    // compared separately; otherwise toggling it alone would change nothing.
    if (materialApplied_ && specular == appliedSpecular_ &&
        std::memcmp(&m, &appliedMaterial_, sizeof(Material)) == 0)
        return;
    materialApplied_ = true;
    appliedMaterial_ = m;
    appliedSpecular_ = specular;
    ++life_->counts.materialSets;
    // While colour tracking is on, the tracked material colours follow the current vertex colour
    // and would override the values set below. OnDraw turns tracking on after this call when it
    // needs it.
    glDisable(GL_COLOR_MATERIAL);
    SetMaterialColor(GL_AMBIENT, m.Ambient);
    SetMaterialColor(GL_DIFFUSE, m.Diffuse);
    // A black specular colour removes the highlight when specular lighting is switched off.
    SetMaterialColor(GL_SPECULAR, specular ? m.Specular : ColorValue{0, 0, 0, 0});
    SetMaterialColor(GL_EMISSION, m.Emissive);
    // OpenGL accepts shininess only from 0 to 128.
    float power = std::isfinite(m.Power) ? std::clamp(m.Power, 0.0f, 128.0f) : 0.0f;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power);
    (void)fvf;
}

void GlDevice::ApplyStage(uint32_t stage, bool previousActive, bool& active) {
    const DeviceState& s = State();
    // Everything below, from binding to combiners, acts on the unit selected here.
    glActiveTexture(GL_TEXTURE0 + stage);
    uint32_t colorOp = s.StageStateValue(stage, TextureStageState::ColorOp);
    // The first disabled stage ends the chain: the stages after it stay off whatever their own
    // operation says.
    active = previousActive && colorOp != TextureOp::Disable;
    // The state holds only weak references, so a texture that has been released counts as no
    // texture.
    TexturePtr texture = active ? s.textures[stage].lock() : nullptr;
    if (!texture) {
        // No texture: the stage passes the current colour on.
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    // The cast is unchecked, so a stage must only ever hold textures made by MakeTexture of this
    // class.
    static_cast<GlTexture*>(texture.get())->Bind();
    // Filters and addressing belong to the stage in Direct3D but to the texture object in OpenGL.
    // They are set after each bind, since the same texture may last have been used with other
    // settings. A texture with one level gets no mip filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    MinFilter(s.StageStateValue(stage, TextureStageState::MinFilter),
                              texture->LevelCount() > 1 ? s.StageStateValue(stage, TextureStageState::MipFilter)
                                                        : TextureFilter::None));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    s.StageStateValue(stage, TextureStageState::MagFilter) == TextureFilter::Point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, AddressMode(s.StageStateValue(stage, TextureStageState::AddressU)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, AddressMode(s.StageStateValue(stage, TextureStageState::AddressV)));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    SetCombiner(false, colorOp, s.StageStateValue(stage, TextureStageState::ColorArg1),
                s.StageStateValue(stage, TextureStageState::ColorArg2));
    SetCombiner(true, s.StageStateValue(stage, TextureStageState::AlphaOp), s.StageStateValue(stage, TextureStageState::AlphaArg1),
                s.StageStateValue(stage, TextureStageState::AlphaArg2));
    // The constant colour is kept per texture unit, so the factor is sent for each textured stage.
    GLfloat factor[4];
    ArgbToFloats(s.RenderStateValue(RenderState::TextureFactor), factor);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
}

void GlDevice::ApplyStages() {
    const DeviceState& s = State();
    // Textures are remembered by id, with 0 for none, so no reference is kept and a released
    // texture shows up as a change.
    std::array<uint32_t, kMaxTextureStages> textureIds{};
    bool uploads = false;
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        const TexturePtr texture = s.textures[stage].lock();
        textureIds[stage] = texture ? texture->Id() : 0;
        // Uploads happen in GlTexture::Bind, so changed contents must defeat the early return even
        // if no setting changed.
        if (texture && texture->DirtyLevels() != 0) uploads = true;
    }
    const uint32_t factor = s.RenderStateValue(RenderState::TextureFactor);
    if (stagesApplied_ && !uploads && textureIds == appliedTextureIds_ && factor == appliedTextureFactor_ &&
        s.stageStates == appliedStageStates_)
        return;
    stagesApplied_ = true;
    appliedTextureIds_ = textureIds;
    appliedTextureFactor_ = factor;
    appliedStageStates_ = s.stageStates;
    ++life_->counts.stageSets;
    bool previous = true;
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        bool active = false;
        ApplyStage(stage, previous, active);
        // A stage without a texture passes the colour on but does not end the chain.
        stageActive_[stage] = active && State().textures[stage].lock() != nullptr;
        // Passes on whether the stage is enabled, not whether it has a texture: with stage 0
        // enabled but untextured, stage 1 still runs although stageActive_[0] is false.
        previous = active;
    }
    glActiveTexture(GL_TEXTURE0);
}

// --- clear and draw -----------------------------------------------------------------

int GlDevice::OnClear(uint32_t flags, Argb color, float z, uint32_t stencil) {
    const Viewport& v = State().viewport;
    GLint bottom = static_cast<GLint>(BackBufferHeight()) - static_cast<GLint>(v.Y + v.Height);
    // glClear ignores the viewport but obeys the scissor rectangle, so the scissor confines the
    // clear to the viewport.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(v.X), bottom, static_cast<GLsizei>(v.Width), static_cast<GLsizei>(v.Height));
    GLbitfield mask = 0;
    if (flags & ClearFlags::Target) {
        GLfloat c[4];
        ArgbToFloats(color, c);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c[0], c[1], c[2], c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearFlags::ZBuffer) {
        // glClear obeys the depth mask as well; with ZWriteEnable off the depth buffer would
        // otherwise not be cleared.
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearFlags::Stencil) {
        glClearStencil(static_cast<GLint>(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    dirty_ |= kRenderStates;  // the depth mask
    // The dirty bit alone is not enough, because ApplyRenderStates would find the states equal to
    // the last ones and leave the changed mask in place.
    renderStatesApplied_ = false;
    return DeviceResult::Ok;
}

int GlDevice::OnDraw(const DrawRequest& r) {
    // Works in a fixed order: state first, then the vertex source, the arrays, the draw call and
    // the clean-up. ApplyStages has to come before the texture-coordinate work because it fills
    // stageActive_, which decides the sets to wrap and the arrays to enable.
    const DeviceState& s = State();
    bool pretransformed = r.layout.positionFloats == 4;
    bool lighting = !pretransformed && s.RenderStateValue(RenderState::Lighting) != 0;
    bool hasDiffuse = r.layout.diffuseOffset >= 0;

    if (pretransformed) {
        ApplyViewport(true);
        ApplyPretransformedProjection();
        // Must come before the two disables below, since it may switch lighting and fog on.
        ApplyRenderStates();
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        // This path has overwritten the viewport, projection, lighting and fog. Clearing the
        // applied flags along with the dirty bits makes the next ordinary draw restore them even
        // if the device state itself has not changed.
        dirty_ |= kViewport | kTransforms | kLights | kRenderStates;
        viewAndLightsApplied_ = false;
        renderStatesApplied_ = false;
    } else {
        if (dirty_ & kViewport) ApplyViewport(false);
        if (dirty_ & (kTransforms | kLights)) ApplyTransformsAndLights();
        if (dirty_ & kRenderStates) ApplyRenderStates();
        dirty_ &= ~(kViewport | kTransforms | kLights | kRenderStates);
    }
    ApplyMaterial(r.fvf);
    ApplyStages();

    // Which texture-coordinate sets the draw needs wrapped.
    std::array<uint32_t, kMaxTexCoordSets> wrap{};
    bool wrapping = false;
    if (IsTriangleType(r.type)) {
        uint32_t wrap0 = s.RenderStateValue(RenderState::Wrap0) & 3u, wrap1 = s.RenderStateValue(RenderState::Wrap1) & 3u;
        for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
            if (!stageActive_[stage]) continue;
            uint32_t set = s.StageStateValue(stage, TextureStageState::TexCoordIndex);
            // The vertices lack the set this stage asks for, so there is nothing to wrap. As a
            // layout has at most 8 sets, the test also keeps the index into wrap in range.
            if (set >= r.layout.texCoordSets) continue;
            uint32_t flags = set == 0 ? wrap0 : set == 1 ? wrap1 : 0;
            if (flags) {
                wrap[set] = flags;
                wrapping = true;
            }
        }
    }

    // Vertex data: straight from the buffer, or gathered into scratch memory when it must
    // change (pre-transformed positions, wrapped coordinates, colours OpenGL cannot read).
    const uint8_t* base = r.vertices->Data();
    uint32_t stride = r.stride;
    bool gather = pretransformed || wrapping || (hasDiffuse && !bgraColors_);
    GLenum mode = PrimitiveMode(r.type);
    GLsizei drawCount = static_cast<GLsizei>(r.elementCount);
    if (gather) {
        // Resolves indices to absolute vertex numbers: with a first vertex of 10, indices 0, 2, 1
        // become 10, 12, 11. The gathered copy is then drawn without indices.
        std::vector<uint32_t> order(r.elementCount);
        for (uint32_t i = 0; i < r.elementCount; ++i)
            order[i] = r.indices ? r.firstVertex + r.indices->Index(r.startIndex + i) : r.firstVertex + i;
        if (wrapping) {
            // Wrapping can give a vertex different coordinates in two neighbouring triangles, so
            // shared vertices are split into separate corners first; the mode and the count change
            // to match.
            order = TriangleCorners(r.type, order);
            mode = GL_TRIANGLES;
            drawCount = static_cast<GLsizei>(order.size());
        }
        scratch_ = GatherVertices(base, r.stride, r.layout, order);
        if (wrapping) WrapTriangleTexCoords(scratch_, r.layout, wrap);
        // Gathered vertices are packed to the size of the layout, which can be smaller than the
        // stride of the source buffer.
        stride = r.layout.stride;
        for (size_t v = 0; v < order.size(); ++v) {
            uint8_t* vertex = scratch_.data() + v * stride;
            if (pretransformed) {
                float p[4];
                std::memcpy(p, vertex, 16);
                // The fourth value is 1/w. Multiplying the position by w lets OpenGL's divide
                // return the same screen point while textures still interpolate in perspective: x
                // = 100 with 0.5 gives w = 2 and 200, which divides back to 100. A zero or
                // non-finite value counts as w = 1.
                float w = (std::isfinite(p[3]) && p[3] != 0.0f) ? 1.0f / p[3] : 1.0f;
                // The reciprocal of a very tiny number can overflow to infinity, which is treated
                // the same way.
                if (!std::isfinite(w)) w = 1.0f;
                float out[4] = {p[0] * w, p[1] * w, p[2] * w, w};
                std::memcpy(vertex, out, 16);
            }
            // Turns blue, green, red, alpha into the red, green, blue, alpha order that
            // glColorPointer reads without the BGRA extension.
            if (hasDiffuse && !bgraColors_) std::swap(vertex[r.layout.diffuseOffset], vertex[r.layout.diffuseOffset + 2]);
        }
        base = scratch_.data();
    }
    // Plain draws start at the first vertex; indices count from the base vertex. From a
    // buffer object the array pointers are offsets into it.
    const size_t firstByte = gather ? 0 : static_cast<size_t>(r.firstVertex) * r.stride;
    // A buffer made by another device (or another kind of device) is drawn from memory.
    const auto* vertexObject = gather ? nullptr : dynamic_cast<const GlVertexBuffer*>(r.vertices);
    const bool buffered = vertexObject && vertexObject->Bind(life_.get());
    // With a buffer still bound, the memory addresses passed below would be taken as offsets into
    // it.
    if (!buffered && life_->HasBuffers()) life_->Bind(GL_ARRAY_BUFFER, 0);
    // A new buffer may receive a deleted one's name, and its pointers could then look unchanged
    // although the arrays no longer refer to valid storage.
    if (seenDeletions_ != life_->deletions) {
        // A deleted buffer object is gone from the arrays that pointed into it.
        arrayPointers_ = {};
        seenDeletions_ = life_->deletions;
    }
    const GLuint arrayBuffer = buffered ? life_->boundArray : 0;
    ++life_->counts.draws;
    life_->counts.vertices += static_cast<uint64_t>(drawCount);
    if (!buffered) ++life_->counts.drawsFromMemory;
    auto at = [&](size_t offset) -> const void* {
        // Builds an offset disguised as a pointer: first vertex 10, stride 32 and a normal at 12
        // give 332.
        if (buffered) return reinterpret_cast<const void*>(static_cast<uintptr_t>(firstByte + offset));
        return base + firstByte + offset;
    };
    // True when the array's pointer must be given to OpenGL (it differs from the last one).
    auto newPointer = [&](uint32_t slot, const void* pointer, GLint size) {
        // A true result also records the new pointer, so the caller must then pass it to OpenGL.
        // Refilled scratch memory at the same address needs no new call, because arrays in memory
        // are read at draw time.
        ArrayPointer& last = arrayPointers_[slot];
        const ArrayPointer now{true, arrayBuffer, pointer, static_cast<int>(stride), size};
        if (last.known && last.buffer == now.buffer && last.pointer == now.pointer && last.stride == now.stride &&
            last.size == now.size)
            return false;
        last = now;
        return true;
    };

    SetClientArray(kVertexArray, true);
    const GLint positionSize = static_cast<GLint>(r.layout.positionFloats);
    if (newPointer(kVertexSlot, at(0), positionSize))
        glVertexPointer(positionSize, GL_FLOAT, static_cast<GLsizei>(stride), at(0));
    if (lighting && r.layout.normalOffset >= 0) {
        SetClientArray(kNormalArray, true);
        const void* normals = at(static_cast<size_t>(r.layout.normalOffset));
        if (newPointer(kNormalSlot, normals, 3)) glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), normals);
        currentValuesSet_ &= ~kNormalArray;  // drawing from an array leaves the current value undefined
    } else {
        SetClientArray(kNormalArray, false);
        if (!(currentValuesSet_ & kNormalArray)) {
            glNormal3f(0.0f, 0.0f, 0.0f);  // no normal: lit by ambient and emissive light only
            currentValuesSet_ |= kNormalArray;
        }
    }

    // Vertex colours: unlit vertices take them as they are (white without); lit vertices
    // feed them to the material sources that name them.
    GLenum track = 0;
    if (lighting && hasDiffuse && s.RenderStateValue(RenderState::ColorVertex)) {
        bool diffuse = s.RenderStateValue(RenderState::DiffuseMaterialSource) == MaterialSource::Color1;
        bool ambient = s.RenderStateValue(RenderState::AmbientMaterialSource) == MaterialSource::Color1;
        bool emissive = s.RenderStateValue(RenderState::EmissiveMaterialSource) == MaterialSource::Color1;
        // glColorMaterial follows one setting at a time. Diffuse and ambient together have a
        // combined value; otherwise the first of diffuse, ambient and emissive that names Color1
        // is tracked.
        track = diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                : diffuse          ? GL_DIFFUSE
                : ambient          ? GL_AMBIENT
                : emissive         ? GL_EMISSION
                                   : 0;
    }
    // Lit vertices whose colours feed no material source leave the array off, as lighting would
    // ignore it.
    bool colorArray = hasDiffuse && (!lighting || track != 0);
    if (colorArray) {
        SetClientArray(kColorArray, true);
        const void* colors = at(static_cast<size_t>(r.layout.diffuseOffset));
        const GLint colorSize = bgraColors_ ? GL_BGRA : 4;
        if (newPointer(kColorSlot, colors, colorSize))
            glColorPointer(colorSize, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), colors);
        currentValuesSet_ &= ~kColorArray;
    } else {
        SetClientArray(kColorArray, false);
        if (!(currentValuesSet_ & kColorArray)) {
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            currentValuesSet_ |= kColorArray;
        }
    }
    if (track != 0) {
        // The mode is chosen before tracking is enabled, because enabling at once copies the
        // current colour into whatever the previous mode named.
        glColorMaterial(GL_FRONT_AND_BACK, track);
        glEnable(GL_COLOR_MATERIAL);
    }

    bool clientActiveChanged = false;
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        uint32_t set = s.StageStateValue(stage, TextureStageState::TexCoordIndex);
        const bool used = stageActive_[stage] && set < r.layout.texCoordSets;
        const uint32_t array = kTexCoordArray0 << stage;
        const bool arrayKnown = (clientArraysKnown_ & array) != 0, arrayOn = (clientArrays_ & array) != 0;
        if (used) {
            const void* coordinates = at(static_cast<size_t>(r.layout.texCoordOffset[set]));
            // Evaluated once and kept, because newPointer updates its record and a second call
            // would report no change.
            const bool pointer = newPointer(kFirstTexCoordSlot + stage, coordinates, 2);
            if (pointer || !arrayKnown || !arrayOn) {
                glClientActiveTexture(GL_TEXTURE0 + stage);
                clientActiveChanged |= stage != 0;
                SetClientArray(array, true);
                if (pointer) glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride), coordinates);
            }
            // Drawing from the array leaves the current coordinate undefined, so a later draw
            // without the array has to set it again.
            currentValuesSet_ &= ~array;
            continue;
        }
        if (!arrayKnown || arrayOn) {
            glClientActiveTexture(GL_TEXTURE0 + stage);
            clientActiveChanged |= stage != 0;
            SetClientArray(array, false);
        }
        if (!(currentValuesSet_ & array)) {
            glMultiTexCoord2f(GL_TEXTURE0 + stage, 0.0f, 0.0f);
            currentValuesSet_ |= array;
        }
    }
    // SetClientArray and other code may assume that unit 0 is selected, so it is put back if the
    // loop moved it.
    if (clientActiveChanged) glClientActiveTexture(GL_TEXTURE0);

    if (gather || !r.indices) {
        // Starts at 0 because the first vertex is already included in the array pointers or in the
        // gathered order.
        glDrawArrays(mode, 0, drawCount);
    } else {
        // The start is counted in indices and OpenGL wants bytes: index 6 of a 16-bit buffer is at
        // byte 12.
        const size_t firstIndexByte = static_cast<size_t>(r.startIndex) * r.indices->IndexSize();
        const auto* indexObject = dynamic_cast<const GlIndexBuffer*>(r.indices);
        const bool indicesBuffered = indexObject && indexObject->Bind(life_.get());
        // As with vertices, an index address in memory would be read as an offset if an element
        // buffer stayed bound.
        if (!indicesBuffered && life_->HasBuffers()) life_->Bind(GL_ELEMENT_ARRAY_BUFFER, 0);
        const void* indices = indicesBuffered ? reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndexByte))
                                              : r.indices->Data() + firstIndexByte;
        glDrawElements(mode, drawCount, r.indices->Format() == IndexFormat::Index16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       indices);
    }

    if (track != 0) {
        glDisable(GL_COLOR_MATERIAL);
        dirty_ |= kMaterial;
        // The remembered material still equals the state, so without this ApplyMaterial would skip
        // the reload and the next draw would keep the leftover vertex colour.
        materialApplied_ = false;  // the vertex colours replaced material colours
    }
    return DeviceResult::Ok;
}
