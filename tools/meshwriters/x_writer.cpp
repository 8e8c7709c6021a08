/*
 * Walks plain mesh descriptions and writes them as .x files in text or binary, compressed or not.
 * WriteXFile picks the form, and the Write functions follow the nesting of frames, meshes and
 * materials while an Emitter collects the body in one string. These functions do not depend on the
 * form, so both forms hold the same objects in the same order. Each Open needs its matching Close,
 * and values are identified by position alone. The header goes in front at the end, and
 * CompressXFile packs the body into blocks when asked.
 */
#include "tools/meshwriters/x_writer.h"

#include "tools/meshwriters/mesh3df_writer.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace {

// One emitter for both forms: the text form writes values with separators, the binary
// form writes tokens.
class Emitter {
public:
    Emitter(bool binary, bool doubles) : binary_(binary), doubles_(doubles) {}

    void Open(const std::string& type, const std::string& name) {
        if (binary_) {
            Name(type);
            if (!name.empty()) Name(name);
            // Token 10 is the opening brace and 11 the closing one; names go out as token 1, a
            // length and the characters.
            AppendU16(out_, 10);
        } else {
            Indent();
            out_ += type;
            if (!name.empty()) out_ += " " + name;
            out_ += " {\n";
            ++depth_;
        }
    }
    void Close() {
        if (binary_) {
            AppendU16(out_, 11);
        } else {
            --depth_;
            Indent();
            out_ += "}\n";
        }
    }
    void Reference(const std::string& name) {
        if (binary_) {
            AppendU16(out_, 10);
            Name(name);
            AppendU16(out_, 11);
        } else {
            Indent();
            out_ += "{ " + name + " }\n";
        }
    }
    void Integers(const std::vector<uint32_t>& values) {
        // An empty list writes nothing in either form. Callers write the count as a list of its
        // own first, so a reader still sees the 0.
        if (values.empty()) return;
        if (binary_) {
            // One token and a count cover the whole list: {3, 0, 1, 2} takes 2 + 4 + 16 = 22
            // bytes, where the text form is "3,0,1,2;".
            AppendU16(out_, 6);
            AppendU32(out_, static_cast<uint32_t>(values.size()));
            for (uint32_t v : values) AppendU32(out_, v);
        } else {
            Indent();
            for (size_t i = 0; i < values.size(); ++i) {
                out_ += std::to_string(values[i]);
                out_ += i + 1 < values.size() ? "," : ";";
            }
            out_ += "\n";
        }
    }
    void Floats(const std::vector<float>& values) {
        if (values.empty()) return;
        if (binary_) {
            AppendU16(out_, 7);
            AppendU32(out_, static_cast<uint32_t>(values.size()));
            // The token is 7 for both widths, so a reader learns the width from the file header;
            // doubles_ must agree with the 0032 or 0064 written there. Widening a float adds no
            // precision.
            for (float v : values) doubles_ ? AppendF64(out_, v) : AppendF32(out_, v);
        } else {
            Indent();
            for (size_t i = 0; i < values.size(); ++i) {
                char buffer[64];
                // to_chars ignores the locale, so the decimal point is a full stop everywhere. The
                // longest float needs 47 characters with sign and decimals, which fits the buffer.
                auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::fixed, 6);
                if (ec != std::errc()) end = std::to_chars(buffer, buffer + sizeof buffer, values[i]).ptr;
                out_.append(buffer, end);
                // Each number ends in a semicolon and the last gets a second one to close the
                // group: {1, 0} becomes "1.000000;0.000000;;".
                out_ += i + 1 < values.size() ? ";" : ";;";
            }
            out_ += "\n";
        }
    }
    void String(const std::string& text) {
        if (binary_) {
            AppendU16(out_, 2);
            AppendU32(out_, static_cast<uint32_t>(text.size()));
            out_ += text;
            // Token 20 is the semicolon that the text form puts after the closing quote.
            AppendU16(out_, 20);
        } else {
            Indent();
            out_ += "\"" + text + "\";\n";
        }
    }
    void Raw(const std::string& text) { out_ += text; }
    bool Binary() const { return binary_; }
    std::string& Out() { return out_; }

private:
    void Name(const std::string& name) {
        AppendU16(out_, 1);
        AppendU32(out_, static_cast<uint32_t>(name.size()));
        out_ += name;
    }
    void Indent() { out_.append(static_cast<size_t>(depth_) * 1, ' '); }

    bool binary_;
    bool doubles_;
    // Nesting level for the indentation; only the text form changes it.
    int depth_ = 0;
    std::string out_;
};

void WriteMaterial(Emitter& e, const XWriteMaterial& m) {
    e.Open("Material", m.name);
    // No member names are written, so colour, power, specular and emissive must keep this order,
    // with the texture child last.
    e.Floats({m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]});
    e.Floats({m.power});
    e.Floats({m.specular[0], m.specular[1], m.specular[2]});
    e.Floats({m.emissive[0], m.emissive[1], m.emissive[2]});
    if (!m.textureFilename.empty()) {
        e.Open("TextureFilename", "");
        e.String(m.textureFilename);
        e.Close();
    }
    e.Close();
}

void WriteFaces(Emitter& e, const std::vector<std::vector<uint32_t>>& faces) {
    e.Integers({static_cast<uint32_t>(faces.size())});
    for (const auto& face : faces) {
        // Each face starts with its own corner count, so triangles and larger polygons can mix:
        // face {4, 5, 6} is written as 3, 4, 5, 6.
        std::vector<uint32_t> values{static_cast<uint32_t>(face.size())};
        values.insert(values.end(), face.begin(), face.end());
        e.Integers(values);
    }
}

void WriteVectors(Emitter& e, const std::vector<Vector3>& vectors) {
    e.Integers({static_cast<uint32_t>(vectors.size())});
    for (const Vector3& v : vectors) e.Floats({v.x, v.y, v.z});
}

void WriteMesh(Emitter& e, const XWriteMesh& mesh) {
    e.Open("Mesh", mesh.name);
    // Positions and faces are the mesh's own members and must come before the child objects that
    // follow.
    WriteVectors(e, mesh.positions);
    WriteFaces(e, mesh.faces);
    if (!mesh.normals.empty()) {
        e.Open("MeshNormals", "");
        WriteVectors(e, mesh.normals);
        // Normals have their own index lists, so a corner can use a different index for its normal
        // than for its position.
        WriteFaces(e, mesh.faceNormals);
        e.Close();
    }
    if (!mesh.texCoords.empty()) {
        e.Open("MeshTextureCoords", "");
        e.Integers({static_cast<uint32_t>(mesh.texCoords.size())});
        for (const Vector2& uv : mesh.texCoords) e.Floats({uv.x, uv.y});
        e.Close();
    }
    if (!mesh.materials.empty() || !mesh.materialReferences.empty()) {
        e.Open("MeshMaterialList", "");
        // An override changes only the stated count; the materials and references below are still
        // all written.
        uint32_t count = mesh.materialCountOverride >= 0
                             ? static_cast<uint32_t>(mesh.materialCountOverride)
                             : static_cast<uint32_t>(mesh.materials.size() + mesh.materialReferences.size());
        e.Integers({count});
        e.Integers({static_cast<uint32_t>(mesh.faceMaterials.size())});
        e.Integers(mesh.faceMaterials);
        // Material indices follow the writing order, inline ones first: with two inline materials
        // and one reference, index 2 means the reference.
        for (const XWriteMaterial& m : mesh.materials) WriteMaterial(e, m);
        for (const std::string& reference : mesh.materialReferences) e.Reference(reference);
        e.Close();
    }
    e.Close();
}

void WriteFrame(Emitter& e, const XWriteFrame& frame) {
    e.Open("Frame", frame.name);
    if (frame.transform) {
        e.Open("FrameTransformMatrix", "");
        // All 16 values go out as one list, so the text form closes the matrix with a single
        // double semicolon.
        e.Floats(std::vector<float>(frame.transform->Data(), frame.transform->Data() + 16));
        e.Close();
    }
    for (const XWriteMesh& mesh : frame.meshes) WriteMesh(e, mesh);
    // Children are written before the parent closes, so the nesting in the file mirrors the
    // nesting of the data.
    for (const XWriteFrame& child : frame.frames) WriteFrame(e, child);
    e.Close();
}

const char kTextTemplates[] =
    "template Vector {\n <3d82ab5e-62da-11cf-ab39-0020af71e433>\n FLOAT x;\n FLOAT y;\n FLOAT z;\n}\n"
    "template MeshFace {\n <3d82ab5f-62da-11cf-ab39-0020af71e433>\n DWORD nFaceVertexIndices;\n"
    " array DWORD faceVertexIndices[nFaceVertexIndices];\n}\n";

void WriteBinaryTemplate(std::string& out) {
    // template Vector { <GUID> FLOAT x; }
    AppendU16(out, 31);
    // The Emitter's token numbers apply here too: 1 with a length starts a name, so 6 and 1 must
    // match the lengths of "Vector" and "x".
    AppendU16(out, 1);
    AppendU32(out, 6);
    out += "Vector";
    AppendU16(out, 10);
    AppendU16(out, 5);
    // The 16 bytes of the identifier follow token 5 directly, without a length.
    out.append(16, '\x11');
    AppendU16(out, 42);
    AppendU16(out, 1);
    AppendU32(out, 1);
    out += "x";
    AppendU16(out, 20);
    AppendU16(out, 11);
}

}  // namespace

std::string WriteXFile(const XWriteFile& file, XWriteForm form, bool doubleFloats) {
    bool binary = form == XWriteForm::Binary || form == XWriteForm::BinaryCompressed;
    bool compressed = form == XWriteForm::TextCompressed || form == XWriteForm::BinaryCompressed;
    Emitter e(binary, doubleFloats);
    if (file.templates) {
        if (binary)
            WriteBinaryTemplate(e.Out());
        else
            e.Raw(kTextTemplates);
    }
    // Top-level materials come first, so that a reference inside a mesh names an object already
    // written.
    for (const XWriteMaterial& m : file.materials) WriteMaterial(e, m);
    for (const XWriteMesh& mesh : file.meshes) WriteMesh(e, mesh);
    for (const XWriteFrame& frame : file.frames) WriteFrame(e, frame);
    // The format names are padded to four characters, which keeps the header at 8 + 4 + 4 = 16
    // bytes.
    std::string format = compressed ? (binary ? "bzip" : "tzip") : (binary ? "bin " : "txt ");
    std::string header = "xof 0303" + format + (doubleFloats ? "0064" : "0032");
    if (compressed) return CompressXFile(header, e.Out());
    return header + (binary ? "" : "\n") + e.Out();
}

std::string CompressXFile(const std::string& header, const std::string& body, size_t blockBytes) {
    // A block size of 0 would keep the loop from advancing. The upper limit is the deflate window
    // and also fits the 16-bit length field.
    blockBytes = std::clamp<size_t>(blockBytes, 1, 32768);
    std::string out = header;
    // The inflated size includes the header, although that stays uncompressed: 16 + 100 = 116 for
    // a body of 100 bytes.
    AppendU32(out, static_cast<uint32_t>(header.size() + body.size()));
    for (size_t start = 0; start < body.size(); start += blockBytes) {
        size_t length = std::min(blockBytes, body.size() - start);
        z_stream stream{};
        // Negative window bits give raw deflate data without the zlib header and checksum. Each
        // block gets a new stream that ends on its own.
        if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflate cannot start");
        // A new stream knows nothing of earlier blocks, so up to 32768 preceding bytes are loaded
        // as its dictionary before deflating. With blocks of 1000 bytes, the third has 2000 bytes
        // of history. A reader must keep the same history to inflate it.
        if (start > 0) {
            size_t history = std::min<size_t>(start, 32768);
            deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(body.data() + start - history),
                                 static_cast<uInt>(history));
        }
        // The buffer is sized for the worst case, so one deflate call with Z_FINISH can complete
        // the block.
        std::string packed(deflateBound(&stream, static_cast<uLong>(length)) + 16, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + start));
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = static_cast<uInt>(packed.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
        packed.resize(stream.total_out);
        deflateEnd(&stream);
        AppendU16(out, static_cast<uint32_t>(length));
        // The packed size counts the "CK" mark but not the two length fields: 500 deflated bytes
        // are recorded as 502.
        AppendU16(out, static_cast<uint32_t>(packed.size() + 2));
        out += "CK";
        out += packed;
    }
    return out;
}
