/*
 * Parses a mesh from memory into shared tables in two steps. Run walks the records in file order
 * and fills the part, map and material tables; Finish then gives each part its material and
 * texture, so a part may stand before the material it names. Damage does not undo what was read:
 * the first reason is kept, and Finish shows it once. The part table is emptied at the start of
 * each import, so the parts have to be taken out of it before the next one.
 */
#include "scene/mesh_file.h"

#include "platform/system/files.h"
#include "platform/system/messages.h"
#include "scene/globals.h"
#include "scene/mesh_mapping.h"

#include <cstring>
#include <optional>

namespace {

constexpr size_t kMaxMeshFileBytes = 256u << 20;
constexpr size_t kHeaderBytes = 24;
// The record sizes leave out the two type bytes, which Run takes first, so offsets in the Read
// methods count from the byte after the type. A map record, for one, is 65 name bytes and a
// two-byte index: 67.
constexpr size_t kPartHeaderBytes = 66;
constexpr size_t kPartNameBytes = 34;
constexpr size_t kMapRecordBytes = 67;
constexpr size_t kMapNameBytes = 65;
constexpr size_t kMaterialRecordBytes = 113;
constexpr size_t kIndexListCount = 32;

constexpr size_t kHeaderTextBytes = 22;
// What our own writer puts at the start of the header (tools/meshwriters/mesh3df_writer.cpp).
constexpr const char* kHeaderText = "Volantis mesh file";
// The least number of printable characters a header text starts with.
constexpr size_t kHeaderTextLeast = 4;

// The header's first 22 bytes hold a text: at least four printable characters first, then
// characters of a text (printable ones, tab, line ends, the end-of-text mark 26) up to a NUL
// byte or the end of the field; what follows the NUL is not read. Writers put their own
// name there, so no one text is required; most bytes that are no mesh file (random bytes,
// a picture, zeros) fail here.
bool StartsWithHeaderText(const uint8_t* header) {
    auto printable = [](uint8_t c) { return c >= 0x20 && c < 0x7F; };
    auto ofText = [&](uint8_t c) { return printable(c) || c == '\t' || c == '\n' || c == '\r' || c == 26; };
    for (size_t i = 0; i < kHeaderTextBytes; ++i) {
        // A NUL in the first four places fails, a later one ends the text: "Mesh" and a NUL
        // passes, "Mes" and a NUL does not.
        if (header[i] == 0) return i >= kHeaderTextLeast;
        if (i < kHeaderTextLeast ? !printable(header[i]) : !ofText(header[i])) return false;
    }
    // No NUL in the field: all 22 bytes were text characters, which is accepted too.
    return true;
}

// Put together byte by byte, low byte first, because a record's fields can lie at odd addresses
// and the result must not depend on the machine's byte order.
uint32_t GetU16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

float GetF32(const uint8_t* p) {
    uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

Vector3 GetVector(const uint8_t* p) { return {GetF32(p), GetF32(p + 4), GetF32(p + 8)}; }

// The text of a fixed field: up to its first NUL byte, or the whole field without one.
std::string GetName(const uint8_t* p, size_t width) {
    const void* end = std::memchr(p, 0, width);
    size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : width;
    return std::string(reinterpret_cast<const char*>(p), length);
}

// Reads forward through the bytes; a take that does not fit gives nullptr and moves nothing.
class Cursor {
public:
    // Only a view is kept: the bytes must outlive the cursor and every pointer that Take gave out.
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    const uint8_t* Take(uint64_t count) {
        // Compared with what is left rather than by adding to position_, which could overflow.
        // position_ never passes the size, so the subtraction cannot wrap. With 3 bytes left,
        // Take(4) gives nullptr and a following Take(2) still succeeds.
        if (count > bytes_.size() - position_) return nullptr;
        const uint8_t* p = bytes_.data() + position_;
        position_ += static_cast<size_t>(count);
        return p;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// One importer serves one import: Run once, then Finish. It keeps the path by reference and the
// owner by pointer, so both must live until Finish returns.
class Importer {
public:
    Importer(std::span<const uint8_t> bytes, const std::string& path, const SkipRenderLists* owner)
        : cursor_(bytes), path_(path), owner_(owner) {}

    void Run() {
        const uint8_t* header = cursor_.Take(kHeaderBytes);
        if (!header) {
            Damage("shorter than its header");
            return;
        }
        if (!StartsWithHeaderText(header)) {
            Damage("it does not start with a mesh file's header text (such as \"" + std::string(kHeaderText) +
                   "\"); nothing of it is read");
            return;
        }
        uint32_t records = GetU16(header + 22);
        for (uint32_t r = 0; r < records; ++r) {
            const uint8_t* type = cursor_.Take(2);
            if (!type) {
                Damage("ends after " + std::to_string(r) + " of its " + std::to_string(records) + " records");
                return;
            }
            // False means the record's body was cut short and the start of the next one is
            // unknown. A record that is merely dropped gives true, and the walk goes on.
            if (!ReadRecord(GetU16(type))) return;
        }
    }

    void Finish(const std::string& askedBy) {
        // Done even when Run stopped early, so the parts read before the damage still get their
        // colours and textures.
        for (int32_t i = 0; i < MeshPartTable.Count; ++i) ApplyMaterial(*MeshPartTable.Parts[static_cast<size_t>(i)]);
        if (!damage_.empty())
            ShowMessageBox("3D MeshFile " + path_ + " is damaged: " + damage_ + askedBy, "Model Definition Error");
    }

private:
    void Damage(std::string reason) {
        if (damage_.empty()) damage_ = std::move(reason);
    }

    // Always false, so that a reader can note the damage and end the walk in one return.
    bool CutShort(const char* what) {
        Damage(std::string("a ") + what + " record is cut short");
        return false;
    }

    // False when the reading has to end (the record is cut short).
    bool ReadRecord(uint32_t type) {
        switch (type) {
        case 0:
        case 1: return ReadPart(type);
        case 10:
        case 20: {
            const uint8_t* body = cursor_.Take(89);
            if (!body) return CutShort("skipped");
            // The lengths of the two lists are the last four of the 89 bytes. Counts of 3 and 5
            // skip 8 values, 16 more bytes.
            uint64_t values = static_cast<uint64_t>(GetU16(body + 85)) + GetU16(body + 87);
            return cursor_.Take(values * 2) ? true : CutShort("skipped");
        }
        case 30: return ReadMap();
        case 40: return ReadMaterial();
        case 50: return cursor_.Take(79) ? true : CutShort("skipped");
        case 60: return cursor_.Take(12) ? true : CutShort("skipped");
        case 80: return cursor_.Take(334) ? true : CutShort("skipped");
        case 100: return cursor_.Take(256) ? true : CutShort("skipped");
        default: return true;  // no body: the next two bytes are the next record's type
        }
    }

    // The whole body is taken before any check that can drop the part. The returns of true below
    // therefore leave the cursor at the next record; a check moved further up would break that.
    bool ReadPart(uint32_t type) {
        const uint8_t* header = cursor_.Take(kPartHeaderBytes);
        if (!header) return CutShort("part");
        std::string name = GetName(header, kPartNameBytes);
        uint32_t vertexCount = GetU16(header + 34), faceCount = GetU16(header + 36);
        // A type 0 vertex is a position and a normal (24 bytes) and its face three indices (6
        // bytes): 100 vertices and 50 faces take 2400 and 300 bytes. The type 1 data is only
        // stepped over.
        const uint8_t* vertices = cursor_.Take(static_cast<uint64_t>(vertexCount) * (type == 0 ? 24 : 12));
        if (!vertices) return CutShort("part");
        const uint8_t* faces = cursor_.Take(static_cast<uint64_t>(faceCount) * (type == 0 ? 6 : 18));
        if (!faces) return CutShort("part");
        // The 32 lists are not used, but each has its own length, so they must be walked to find
        // the end of the record.
        for (size_t list = 0; list < kIndexListCount; ++list) {
            const uint8_t* count = cursor_.Take(2);
            if (!count || !cursor_.Take(static_cast<uint64_t>(GetU16(count)) * 2)) return CutShort("part");
        }
        if (MeshPartTable.Count >= kMeshTableSize) {
            Damage("more than " + std::to_string(kMeshTableSize) + " parts");
            return true;
        }
        if (type == 0) {
            // Checked before the part is made, so a bad face leaves no half-filled entry in the
            // table. With 8 vertices, index 7 passes and 8 drops the part.
            for (uint32_t i = 0; i < faceCount * 3; ++i) {
                uint32_t index = GetU16(faces + 2 * i);
                if (index >= vertexCount) {
                    Damage("part " + name + " has a face index " + std::to_string(index) + " past its " +
                           std::to_string(vertexCount) + " vertices");
                    return true;
                }
            }
        }
        auto part = std::make_unique<Object3DMesh>();
        part->dataFilePath = path_;
        part->MaterialIndex = GetU16(header + 62);
        // The bounds stay in the file's axes, unlike the vertices below;
        // GenerateTextureCoordinates counts on this when it exchanges y and z of the centre.
        part->BoundsMin = GetVector(header + 38);
        part->BoundsMax = GetVector(header + 50);
        SetSkipFlags(*part, name);
        if (type == 0) {
            const Matrix& k = MeshAxisConversion();
            part->Vertices.resize(vertexCount);
            for (uint32_t i = 0; i < vertexCount; ++i) {
                const uint8_t* p = vertices + 24 * static_cast<size_t>(i);
                MeshVertex& v = part->Vertices[i];
                v.position = Vec3TransformCoord(GetVector(p), k);
                // Made unit length first; the conversion only mirrors and turns, so the length
                // stays 1.
                v.normal = Vec3TransformNormal(Vec3Normalize(GetVector(p + 12)), k);
            }
            part->Indices.resize(static_cast<size_t>(faceCount) * 3);
            for (uint32_t f = 0; f < faceCount; ++f) {
                const uint8_t* p = faces + 6 * static_cast<size_t>(f);
                // The second and third corners change places, as the mirror in the axis conversion
                // turns each face over: a file face 0, 1, 2 is stored as 0, 2, 1.
                part->Indices[3 * f] = static_cast<uint16_t>(GetU16(p));
                part->Indices[3 * f + 1] = static_cast<uint16_t>(GetU16(p + 4));
                part->Indices[3 * f + 2] = static_cast<uint16_t>(GetU16(p + 2));
            }
        }
        // Counted from what was stored, so a type 1 part gets 0 and 0 but still takes a place in
        // the table.
        part->VertexCount = static_cast<uint32_t>(part->Vertices.size());
        part->IndexCount = static_cast<uint32_t>(part->Indices.size());
        MeshPartTable.Parts[static_cast<size_t>(MeshPartTable.Count++)] = std::move(part);
        return true;
    }

    void SetSkipFlags(Object3DMesh& part, const std::string& name) const {
        if (!owner_) return;
        // The order must match that of SkipRenderLists::lists, since the two are paired by
        // position. Names are compared exactly, and parts that share a name are all flagged.
        uint8_t* flags[6] = {&part.SkipOnLowDetail, &part.SkipOnHighDetail, &part.SkipOnDistance,
                             &part.SkipOnShadow,    &part.SkipOnZoom,       &part.SkipOnLowFrames};
        for (size_t i = 0; i < 6; ++i) {
            const std::vector<std::string>* list = owner_->lists[i];
            if (!list) continue;
            for (const std::string& entry : *list)
                if (entry == name) *flags[i] = 1;
        }
    }

    bool ReadMap() {
        const uint8_t* body = cursor_.Take(kMapRecordBytes);
        if (!body) return CutShort("map");
        uint32_t index = GetU16(body + 65);
        if (index >= static_cast<uint32_t>(kMeshTableSize)) {
            Damage("map index " + std::to_string(index) + " is out of range");
            return true;
        }
        auto map = std::make_unique<ObjectMap>();
        map->TextureFileName = GetName(body, kMapNameBytes);
        // A later record with the same index replaces the earlier one.
        MapTable[index] = std::move(map);
        return true;
    }

    bool ReadMaterial() {
        const uint8_t* b = cursor_.Take(kMaterialRecordBytes);
        if (!b) return CutShort("material");
        uint32_t index = GetU16(b + 32);
        if (index >= static_cast<uint32_t>(kMeshTableSize)) {
            Damage("material index " + std::to_string(index) + " is out of range");
            return true;
        }
        auto m = std::make_unique<ObjectTexture>();
        // Colour bytes become 0 to 1: 51 gives 0.2.
        m->Red = static_cast<float>(b[34]) / 255.0f;
        m->Green = static_cast<float>(b[35]) / 255.0f;
        m->Blue = static_cast<float>(b[36]) / 255.0f;
        m->Unused37 = static_cast<float>(GetU16(b + 37)) / 255.0f;
        m->Unused39 = static_cast<float>(GetU16(b + 39)) / 255.0f;
        m->Shininess = GetF32(b + 41);
        m->Unused45 = GetF32(b + 45);
        m->Unused49 = GetF32(b + 49);
        m->Blend = GetF32(b + 53);
        m->Unused57 = GetF32(b + 57);
        m->Reflect = GetF32(b + 61);
        m->Unused65 = GetF32(b + 65);
        m->MappingType = static_cast<int32_t>(GetU16(b + 69));
        m->MapIndex = static_cast<int32_t>(GetU16(b + 71));
        m->RepeatU = static_cast<int32_t>(GetU16(b + 73));
        m->RepeatV = static_cast<int32_t>(GetU16(b + 75));
        // The repeats multiply the flat mapping's coordinates, so a 0 would pull the whole texture
        // to one line or point.
        if (m->RepeatU == 0) m->RepeatU = 1;
        if (m->RepeatV == 0) m->RepeatV = 1;
        for (size_t i = 0; i < 3; ++i) {
            m->Offsets[i] = GetF32(b + 77 + 4 * i);
            m->Sizes[i] = GetF32(b + 89 + 4 * i);
            // GenerateTextureCoordinates divides by the sizes.
            if (m->Sizes[i] == 0.0f) m->Sizes[i] = 1.0f;
            m->Angles[i] = GetF32(b + 101 + 4 * i);
        }
        MaterialTable[index] = std::move(m);
        return true;
    }

    static void ApplyMaterial(Object3DMesh& part) {
        // The index comes from the part's header unchecked, so its range is tested here before the
        // table is read.
        const ObjectTexture* m =
            part.MaterialIndex < static_cast<uint32_t>(kMeshTableSize) ? MaterialTable[part.MaterialIndex].get() : nullptr;
        if (!m) {
            // No such material: untextured white.
            part.Color = {1.0f, 1.0f, 1.0f};
            part.Shiny = part.ColorBlend = part.Reflective = part.HasTexture = 0;
            return;
        }
        part.Color = {m->Red, m->Green, m->Blue};
        part.Reflective = m->Reflect != 0.0f;
        // A shininess of exactly 1 counts as not shiny, unless the material reflects.
        part.Shiny = m->Shininess != 1.0f || part.Reflective;
        part.ColorBlend = m->Blend != 0.0f;
        part.HasTexture = 0;
        if (m->MappingType == 0) return;
        // Only the upper end needs a test: MapIndex was read from 16 unsigned bits and cannot be
        // negative.
        const ObjectMap* map = m->MapIndex < kMeshTableSize ? MapTable[static_cast<size_t>(m->MapIndex)].get() : nullptr;
        if (!map) return;  // names no map: untextured
        part.HasTexture = 1;
        part.TextureName = map->TextureFileName;
        part.MappingType = m->MappingType;
        part.RepeatU = m->RepeatU;
        part.RepeatV = m->RepeatV;
        part.MappingSizes = m->Sizes;
        part.MappingAngles = m->Angles;
        GenerateTextureCoordinates(part, *m);
    }

    Cursor cursor_;
    const std::string& path_;
    const SkipRenderLists* owner_;
    std::string damage_;
};

void StartImport() {
    for (auto& entry : MeshPartTable.Parts) entry.reset();
    MeshPartTable.Count = 0;
}

}  // namespace

int ImportMeshBytes(std::span<const uint8_t> bytes, const std::string& path, const SkipRenderLists* owner,
                    const std::string& askedBy) {
    // Repeats what ImportMeshFile has done, for callers that come here directly; emptying twice
    // does no harm.
    StartImport();
    Importer importer(bytes, path, owner);
    importer.Run();
    importer.Finish(askedBy);
    // Damage is told by the message alone; the result is 0 even when no part was read.
    return 0;
}

int ImportMeshFile(const std::string& path, const SkipRenderLists* owner, const std::string& askedBy,
                   const std::string& notFound) {
    // Emptied before the file is looked for, so a failed import does not leave the previous mesh's
    // parts behind.
    StartImport();
    std::optional<std::string> found = FindReadableFile(path);
    std::string contents;
    if (!found || !ReadWholeFile(*found, contents, kMaxMeshFileBytes)) {
        ShowMessageBox(notFound.empty() ? "3D MeshFile " + path + " not found" + askedBy : notFound,
                       "Model Definition Error");
        return 1;
    }
    // The span only views contents, which lives until the call returns; the parts hold copies of
    // their data.
    return ImportMeshBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()),
                           path, owner, askedBy);
}
