/*
 * Turns the bytes of an .x file into one merged mesh by recursive descent over a token stream.
 * ParseXFile checks the header, inflates a compressed body and runs Parser, whose ParseObject
 * picks the method for each object type. A mesh is built in its own coordinates, carried through
 * the matrix of each enclosing frame as the recursion returns, and joined to the others by Merge.
 * The parsing methods share one pushed-back token, the first error, the named materials and the
 * running totals. A false return stops the parse at once and leaves the caller's mesh empty.
 */
#include "platform/system/files.h"
#include "platform/xfile/x_file.h"
#include "platform/xfile/x_inflate.h"
#include "platform/xfile/x_tokens.h"

#include <cstring>
#include <map>
#include <optional>

namespace {

// Ends a vertex chain in ParseMesh. No vertex number reaches it: a mesh within the triangle limit
// has at most 3 * 2097152 corners.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One mesh of the file in the coordinates of the frame that holds it.
struct SourceMesh {
    std::vector<XVertex> vertices;
    // Three per triangle, counted from this mesh's own first vertex; Merge shifts them.
    std::vector<uint32_t> indices;
    // One per triangle after faces are cut up, not one per face of the file.
    std::vector<uint32_t> faceMaterials;
    std::vector<XMaterial> materials;
    bool hadNormals = false;
    bool hadTexCoords = false;
};

// Corner lists of the faces of a Mesh or MeshNormals object.
struct FaceList {
    std::vector<uint32_t> start;    // first corner of each face
    std::vector<uint32_t> corners;  // indices, face after face
    uint32_t FaceCount() const { return static_cast<uint32_t>(start.size()); }
    // A face ends where the next one starts, and the last ends with the list: start {0, 4} with 7
    // corners gives 4 and 3.
    uint32_t CornerCount(uint32_t face) const {
        uint32_t end = face + 1 < start.size() ? start[face + 1] : static_cast<uint32_t>(corners.size());
        return end - start[face];
    }
};

Material WhiteMaterial() {
    Material material;
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    return material;
}

// Normals take the inverse transpose, which keeps them perpendicular under uneven scaling. With x
// doubled, the surface direction (1, 1, 0) becomes (2, 1, 0) and its normal (1, -1, 0) becomes
// (0.5, -1, 0), still at a right angle; the plain matrix would give (2, -1, 0), which is not. A
// matrix without an inverse is used as it is.
void TransformSourceMesh(SourceMesh& mesh, const Matrix& m) {
    Matrix inverse;
    Matrix normalMatrix = MatrixInverse(m, inverse) ? MatrixTranspose(inverse) : m;
    for (XVertex& v : mesh.vertices) {
        v.position = Vec3TransformCoord(v.position, m);
        v.normal = Vec3Normalize(Vec3TransformNormal(v.normal, normalMatrix));
    }
}

// The methods that parse or skip one object start just after its type name and, on success, have
// consumed its closing brace. Callers rely on this to carry on with the next sibling.
class Parser {
public:
    explicit Parser(XTokenizer& tokens) : tokens_(tokens) {}

    // Separators left over between objects are passed over, but a loose number, string or brace
    // here is refused. A body without objects succeeds with no meshes, which ParseXFile then turns
    // into an error.
    bool ParseFile(std::vector<SourceMesh>& meshes) {
        for (;;) {
            XToken token = Next();
            switch (token.kind) {
            case XTokenKind::End: return true;
            case XTokenKind::Error: return false;
            case XTokenKind::Template:
                if (!SkipTemplate()) return false;
                break;
            case XTokenKind::Name:
                if (!ParseObject(token.text, meshes, 0)) return false;
                break;
            case XTokenKind::Comma:
            case XTokenKind::Semicolon: break;
            default: return Fail("unexpected token at the top level");
            }
        }
    }

    // Some paths return false on a tokenizer error without recording a reason, so an empty error_
    // means the tokenizer holds the text.
    const std::string& ErrorText() const { return error_.empty() ? tokens_.ErrorText() : error_; }

private:
    XToken Next() {
        if (pushedBack_) {
            pushedBack_ = false;
            return pending_;
        }
        return tokens_.Next();
    }
    // There is room for one token: a second push back before the next read would overwrite the
    // first.
    void PushBack(const XToken& token) {
        pending_ = token;
        pushedBack_ = true;
    }

    // The first reason is kept, since it lies closest to the cause. Returning false lets callers
    // report and leave in one statement.
    bool Fail(std::string reason) {
        if (error_.empty()) error_ = std::move(reason);
        return false;
    }

    // The next token that is not a separator.
    XToken NextValue() {
        // How many separators stand between values does not matter: "1;2;;,3" reads as 1, 2, 3.
        // Braces, errors and the end of input are returned, so the loop cannot run past them.
        for (;;) {
            XToken token = Next();
            if (token.kind != XTokenKind::Comma && token.kind != XTokenKind::Semicolon) return token;
        }
    }

    bool ReadFloat(float& value) {
        XToken token = NextValue();
        // Integers are accepted too, so a coordinate may be written without a decimal point.
        if (token.kind != XTokenKind::Integer && token.kind != XTokenKind::Float)
            return Fail(token.kind == XTokenKind::Error ? tokens_.ErrorText() : "a number was expected");
        value = static_cast<float>(token.number);
        return true;
    }

    bool ReadVector(Vector3& v) { return ReadFloat(v.x) && ReadFloat(v.y) && ReadFloat(v.z); }

    // An integer in 0..limit.
    bool ReadCount(uint32_t& value, uint64_t limit, const char* what) {
        XToken token = NextValue();
        if (token.kind != XTokenKind::Integer)
            return Fail(token.kind == XTokenKind::Error ? tokens_.ErrorText() : std::string("an integer was expected for ") + what);
        // The limit itself is allowed, so callers that read an index compare it with their table
        // size afterwards. The range is checked before narrowing to 32 bits, so a number that is
        // too large is refused rather than wrapped.
        if (token.integer < 0 || static_cast<uint64_t>(token.integer) > limit)
            return Fail(std::string(what) + " out of range: " + std::to_string(token.integer));
        value = static_cast<uint32_t>(token.integer);
        return true;
    }

    // A count of items that take at least bytesPerItem bytes of input each.
    bool ReadItemCount(uint32_t& value, uint64_t limit, uint64_t bytesPerItem, const char* what) {
        // Refuses a count the input cannot satisfy before a loop starts to fill memory for it:
        // 1000 vertices of three numbers need at least 3000 more bytes. The product is taken in 64
        // bits so that it cannot wrap.
        if (!ReadCount(value, limit, what)) return false;
        if (static_cast<uint64_t>(value) * bytesPerItem > tokens_.Remaining())
            return Fail(std::string(what) + " larger than the rest of the file");
        return true;
    }

    // After the type name: an optional object name, "{" and an optional GUID.
    bool OpenObject(std::string_view& name) {
        XToken token = Next();
        name = {};
        if (token.kind == XTokenKind::Name) {
            name = token.text;
            token = Next();
        }
        if (token.kind != XTokenKind::OpenBrace)
            return Fail(token.kind == XTokenKind::Error ? tokens_.ErrorText() : "\"{\" expected after an object's type");
        // The GUID is optional, so one token must be read to find out. Anything else already
        // belongs to the body, perhaps its first number or the closing brace of an empty object,
        // and goes back for the next reader.
        token = Next();
        if (token.kind != XTokenKind::Guid) PushBack(token);
        return true;
    }

    // Skips tokens up to the "}" that closes the object being read.
    bool SkipToClose() {
        // Starts at 1 because the object's own opening brace is already consumed; "1; { A } }"
        // takes the depth to 2, 1 and 0. Counting in place of recursion lets skipped objects nest
        // deeper than kMaxXNesting.
        uint64_t depth = 1;
        for (;;) {
            XToken token = Next();
            switch (token.kind) {
            case XTokenKind::End: return Fail("the file ends inside an object");
            case XTokenKind::Error: return false;
            case XTokenKind::OpenBrace: ++depth; break;
            case XTokenKind::CloseBrace:
                if (--depth == 0) return true;
                break;
            default: break;
            }
        }
    }

    // Passes over the template's name up to its opening brace, then drops the whole declaration.
    bool SkipTemplate() {
        for (;;) {
            XToken token = Next();
            if (token.kind == XTokenKind::OpenBrace) return SkipToClose();
            if (token.kind == XTokenKind::End) return Fail("the file ends inside a template");
            if (token.kind == XTokenKind::Error) return false;
        }
    }

    // "{ Name [GUID] }" after its "{": the name.
    bool ReadReference(std::string_view& name) {
        XToken token = Next();
        if (token.kind != XTokenKind::Name) return Fail("a reference without a name");
        name = token.text;
        token = Next();
        if (token.kind == XTokenKind::Guid) token = Next();
        if (token.kind != XTokenKind::CloseBrace) return Fail("a reference without its \"}\"");
        return true;
    }

    // Reads the rest of an object: child objects go to onChild (type name, nesting), references
    // to onReference; loose values are skipped. Ends after the object's "}".
    template <class ChildHandler, class ReferenceHandler>
    bool ReadChildren(uint32_t depth, ChildHandler onChild, ReferenceHandler onReference) {
        // Each handler must consume its child up to the closing brace; otherwise that brace would
        // be taken here as the end of the parent.
        for (;;) {
            XToken token = Next();
            switch (token.kind) {
            case XTokenKind::CloseBrace: return true;
            case XTokenKind::End: return Fail("the file ends inside an object");
            case XTokenKind::Error: return false;
            case XTokenKind::Template: return Fail("a template inside an object");
            case XTokenKind::Name:
                // Bounds the recursion through the handlers. Top-level objects have depth 0, so
                // depths 0 to 63 are accepted and a child at depth 64 is refused.
                if (depth + 1 >= kMaxXNesting) return Fail("objects nested too deep");
                if (!onChild(token.text, depth + 1)) return false;
                break;
            case XTokenKind::OpenBrace: {
                std::string_view name;
                if (!ReadReference(name) || !onReference(name)) return false;
                break;
            }
            default: break;  // separators and loose values
            }
        }
    }

    bool SkipObject() {
        std::string_view name;
        return OpenObject(name) && SkipToClose();
    }

    bool ParseObject(std::string_view type, std::vector<SourceMesh>& meshes, uint32_t depth) {
        if (type == "Frame") return ParseFrame(meshes, depth);
        if (type == "Mesh") return ParseMesh(meshes, depth);
        // The material is dropped here, but parsing it records its name for later references from
        // material lists.
        if (type == "Material") {
            XMaterial material;
            return ParseMaterial(material, depth);
        }
        // A type not handled above is skipped with all it holds, so a mesh inside it is not found.
        return SkipObject();
    }

    bool ParseFrame(std::vector<SourceMesh>& into, uint32_t depth) {
        std::string_view name;
        if (!OpenObject(name)) return false;
        // Meshes below this frame are gathered apart from those already in the caller's list,
        // which must not receive this frame's matrix.
        std::vector<SourceMesh> meshes;
        Matrix transform = MatrixIdentity();
        auto onChild = [&](std::string_view type, uint32_t childDepth) {
            if (type == "FrameTransformMatrix") return ParseTransform(transform);
            return ParseObject(type, meshes, childDepth);
        };
        if (!ReadChildren(depth, onChild, [](std::string_view) { return true; })) return false;
        // Applied after all children are read, so the matrix may stand before or after the meshes.
        // Meshes of inner frames arrive already carried through their own matrix: with an inner
        // shift by 1 and an outer scale by 2, x = 0 becomes 1 and then 2.
        for (SourceMesh& mesh : meshes) {
            TransformSourceMesh(mesh, transform);
            into.push_back(std::move(mesh));
        }
        return true;
    }

    bool ParseTransform(Matrix& transform) {
        std::string_view name;
        if (!OpenObject(name)) return false;
        // The sixteen numbers fill the matrix storage in file order, with no transposition.
        for (int i = 0; i < 16; ++i)
            if (!ReadFloat(transform.Data()[i])) return false;
        return SkipToClose();
    }

    bool ParseMaterial(XMaterial& out, uint32_t depth) {
        std::string_view name;
        if (!OpenObject(name)) return false;
        out = {};
        Material& m = out.material;
        // Evaluation stops at the first failure and runs left to right, so the eleven numbers are
        // read in file order: four for diffuse, one for power, three each for specular and
        // emissive.
        if (!ReadFloat(m.Diffuse.r) || !ReadFloat(m.Diffuse.g) || !ReadFloat(m.Diffuse.b) || !ReadFloat(m.Diffuse.a) ||
            !ReadFloat(m.Power) || !ReadFloat(m.Specular.r) || !ReadFloat(m.Specular.g) || !ReadFloat(m.Specular.b) ||
            !ReadFloat(m.Emissive.r) || !ReadFloat(m.Emissive.g) || !ReadFloat(m.Emissive.b))
            return false;
        // The file gives these two colours without alpha.
        m.Specular.a = 1.0f;
        m.Emissive.a = 1.0f;
        auto onChild = [&](std::string_view type, uint32_t) {
            if (type == "TextureFilename") return ParseTextureFilename(out.textureFilename);
            return SkipObject();
        };
        if (!ReadChildren(depth, onChild, [](std::string_view) { return true; })) return false;
        // Recorded after the children so that references also get the texture name. A later
        // material with the same name replaces the earlier one, and a reference sees what has been
        // read before it.
        if (!name.empty()) namedMaterials_[std::string(name)] = out;
        return true;
    }

    bool ParseTextureFilename(std::string& filename) {
        std::string_view name;
        if (!OpenObject(name)) return false;
        XToken token = NextValue();
        if (token.kind != XTokenKind::String)
            return Fail(token.kind == XTokenKind::Error ? tokens_.ErrorText() : "TextureFilename without a string");
        filename.assign(token.text);
        return SkipToClose();
    }

    bool ReadFaces(FaceList& faces, uint32_t indexBound, uint64_t& triangles, const char* what) {
        uint32_t count = 0;
        // A face takes at least four numbers: its corner count and three indices.
        if (!ReadItemCount(count, kMaxXFaces, 4, what)) return false;
        for (uint32_t f = 0; f < count; ++f) {
            uint32_t corners = 0;
            if (!ReadCount(corners, kMaxXVertices, "face corner count")) return false;
            if (corners < 3) return Fail("a face with fewer than three corners");
            if (corners > tokens_.Remaining() + 3) return Fail("face corner count larger than the rest of the file");
            // A fan over n corners gives n - 2 triangles, so a quad adds 2. The sum is checked
            // before the corners are stored, which also bounds the corner list.
            triangles += corners - 2;
            if (triangles > kMaxXFaces) return Fail("too many faces");
            // Must come before the corners are appended: the current length is the position of
            // this face's first corner.
            faces.start.push_back(static_cast<uint32_t>(faces.corners.size()));
            for (uint32_t c = 0; c < corners; ++c) {
                uint32_t index = 0;
                if (!ReadCount(index, 0xFFFFFFFFu, "face index")) return false;
                // ParseMesh later uses these indices unchecked to look up positions and normals,
                // so a bad one has to stop here.
                if (index >= indexBound) return Fail(std::string(what) + ": index " + std::to_string(index) + " past " + std::to_string(indexBound));
                faces.corners.push_back(index);
            }
        }
        return true;
    }

    bool ParseNormals(std::vector<Vector3>& normals, FaceList& faceNormals) {
        std::string_view name;
        if (!OpenObject(name)) return false;
        uint32_t count = 0;
        if (!ReadItemCount(count, kMaxXVertices, 3, "normal count")) return false;
        // A second normals object in the same mesh replaces the first, faces included.
        normals.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Vector3 n;
            if (!ReadVector(n)) return false;
            normals.push_back(Vec3Normalize(n));
        }
        // Counted apart from the mesh's own triangles, since normal faces describe the same faces
        // and must not use up the file's limit twice.
        uint64_t triangles = 0;
        faceNormals = {};
        if (!ReadFaces(faceNormals, count, triangles, "normal face")) return false;
        return SkipToClose();
    }

    bool ParseTexCoords(std::vector<Vector2>& uvs, uint32_t vertexCount) {
        std::string_view name;
        if (!OpenObject(name)) return false;
        uint32_t count = 0;
        if (!ReadItemCount(count, kMaxXVertices, 2, "texture coordinate count")) return false;
        // Coordinates belong to positions, not to face corners. Equal counts let ParseMesh look up
        // uvs with a position index.
        if (count != vertexCount) return Fail("texture coordinates do not match the vertices");
        uvs.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Vector2 uv;
            if (!ReadFloat(uv.x) || !ReadFloat(uv.y)) return false;
            uvs.push_back(uv);
        }
        return SkipToClose();
    }

    bool ParseMaterialList(std::vector<uint32_t>& faceMaterials, std::vector<XMaterial>& materials, uint32_t faceCount,
                           uint32_t depth) {
        std::string_view name;
        if (!OpenObject(name)) return false;
        uint32_t materialCount = 0, indexCount = 0;
        if (!ReadCount(materialCount, kMaxXMaterials, "material count")) return false;
        // At most one entry per face, so the resize at the end can lengthen the list but never cut
        // it.
        if (!ReadItemCount(indexCount, faceCount, 1, "material index count")) return false;
        faceMaterials.clear();
        for (uint32_t i = 0; i < indexCount; ++i) {
            uint32_t index = 0;
            if (!ReadCount(index, 0xFFFFFFFFu, "material index")) return false;
            if (index >= materialCount) return Fail("material index " + std::to_string(index) + " past " + std::to_string(materialCount));
            faceMaterials.push_back(index);
        }
        materials.clear();
        auto onChild = [&](std::string_view type, uint32_t childDepth) {
            if (type != "Material") return SkipObject();
            XMaterial material;
            if (!ParseMaterial(material, childDepth)) return false;
            // Materials beyond the stated count are still parsed, and recorded if named, but do
            // not join the list.
            if (materials.size() < materialCount) materials.push_back(std::move(material));
            return true;
        };
        auto onReference = [&](std::string_view reference) {
            // Looks in the materials read so far in the whole file, not just in this mesh. The
            // list receives a copy, so several meshes can refer to one material.
            auto found = namedMaterials_.find(reference);
            if (found == namedMaterials_.end()) return Fail("reference to an unknown material");
            if (materials.size() < materialCount) materials.push_back(found->second);
            return true;
        };
        if (!ReadChildren(depth, onChild, onReference)) return false;
        if (materials.size() < materialCount) return Fail("a material list holds fewer materials than it names");
        // Faces the list leaves out take its last entry.
        if (materialCount > 0) {
            // With 6 faces and the single index 2, all six get material 2; with no index at all
            // they get material 0. A list that states no materials skips this, and ParseMesh then
            // falls back to the white one.
            uint32_t last = faceMaterials.empty() ? 0 : faceMaterials.back();
            faceMaterials.resize(faceCount, last);
        }
        return true;
    }

    // Reads positions and faces, then the optional children, and builds the output last, because
    // normals, texture coordinates and materials may come in any order.
    bool ParseMesh(std::vector<SourceMesh>& into, uint32_t depth) {
        std::string_view name;
        if (!OpenObject(name)) return false;
        uint32_t vertexCount = 0;
        if (!ReadItemCount(vertexCount, kMaxXVertices, 3, "vertex count")) return false;
        std::vector<Vector3> positions;
        for (uint32_t i = 0; i < vertexCount; ++i) {
            Vector3 p;
            if (!ReadVector(p)) return false;
            positions.push_back(p);
        }
        FaceList faces;
        uint64_t triangles = 0;
        if (!ReadFaces(faces, vertexCount, triangles, "face")) return false;

        std::vector<Vector3> normals;
        FaceList faceNormals;
        bool hasNormals = false;
        std::vector<Vector2> uvs;
        std::vector<uint32_t> faceMaterials;
        std::vector<XMaterial> materials;
        auto onChild = [&](std::string_view type, uint32_t childDepth) {
            if (type == "MeshNormals") {
                if (!ParseNormals(normals, faceNormals)) return false;
                hasNormals = true;
                return true;
            }
            if (type == "MeshTextureCoords") return ParseTexCoords(uvs, vertexCount);
            if (type == "MeshMaterialList") return ParseMaterialList(faceMaterials, materials, faces.FaceCount(), childDepth);
            if (type == "Material") {
                XMaterial material;
                return ParseMaterial(material, childDepth);
            }
            return SkipObject();
        };
        if (!ReadChildren(depth, onChild, [](std::string_view) { return true; })) return false;

        if (hasNormals) {
            // Matching face counts and corner counts make the two corner lists run in parallel, so
            // one index k below addresses the position and the normal of the same corner.
            if (faceNormals.FaceCount() != faces.FaceCount()) return Fail("normal faces do not match the faces");
            for (uint32_t f = 0; f < faces.FaceCount(); ++f)
                if (faceNormals.CornerCount(f) != faces.CornerCount(f)) return Fail("a normal face does not match its face");
        }
        totalFaces_ += triangles;
        // The total over all meshes is checked before the output arrays of this one are built.
        if (totalFaces_ > kMaxXFaces) return Fail("too many faces");

        SourceMesh mesh;
        mesh.hadNormals = hasNormals;
        mesh.hadTexCoords = !uvs.empty();
        // Output vertices: one per position, or one per distinct (position, normal) pair.
        std::vector<uint32_t> cornerVertex(faces.corners.size());
        if (hasNormals) {
            // Vertices made from the same position form a chain, newest first, and a corner
            // searches it for its normal. For position 5 with normals 2, 7, 2, the first corner
            // makes vertex 0, the second makes vertex 1 linked to 0, and the third walks from 1 to
            // 0 and reuses it. Normals are compared by index, so equal vectors stored twice still
            // give two vertices.
            std::vector<uint32_t> firstOfPosition(vertexCount, kNone);
            std::vector<uint32_t> nextOfPosition;
            std::vector<uint32_t> normalOfVertex;
            for (size_t k = 0; k < faces.corners.size(); ++k) {
                uint32_t p = faces.corners[k], n = faceNormals.corners[k];
                uint32_t v = firstOfPosition[p];
                while (v != kNone && normalOfVertex[v] != n) v = nextOfPosition[v];
                if (v == kNone) {
                    v = static_cast<uint32_t>(mesh.vertices.size());
                    XVertex vertex;
                    vertex.position = positions[p];
                    vertex.normal = normals[n];
                    if (!uvs.empty()) vertex.uv = uvs[p];
                    mesh.vertices.push_back(vertex);
                    normalOfVertex.push_back(n);
                    // The old head must be linked before it is overwritten, or the earlier
                    // vertices of this position would be lost.
                    nextOfPosition.push_back(firstOfPosition[p]);
                    firstOfPosition[p] = v;
                }
                cornerVertex[k] = v;
            }
        } else {
            // Without normals the positions keep their numbers, and those no face uses stay in the
            // mesh; the branch above leaves them out.
            mesh.vertices.resize(vertexCount);
            for (uint32_t i = 0; i < vertexCount; ++i) {
                mesh.vertices[i].position = positions[i];
                if (!uvs.empty()) mesh.vertices[i].uv = uvs[i];
            }
            for (size_t k = 0; k < faces.corners.size(); ++k) cornerVertex[k] = faces.corners[k];
        }
        // Known only now, because splitting by normal can exceed the stated vertex count: a cube
        // with 8 positions and flat sides gives 24 vertices.
        totalVertices_ += mesh.vertices.size();
        if (totalVertices_ > kMaxXVertices) return Fail("too many vertices");

        bool hasMaterials = !materials.empty();
        for (uint32_t f = 0; f < faces.FaceCount(); ++f) {
            uint32_t first = faces.start[f], corners = faces.CornerCount(f);
            // A material list that holds materials has filled one entry per face, so the lookup
            // stays in range. Index 0 otherwise means the white material added below.
            uint32_t material = hasMaterials ? faceMaterials[f] : 0;
            // Corners A, B, C, D give the triangles A B C and A C D. Each triangle repeats the
            // face's material, which keeps indices and faceMaterials in step.
            for (uint32_t c = 1; c + 1 < corners; ++c) {
                mesh.indices.push_back(cornerVertex[first]);
                mesh.indices.push_back(cornerVertex[first + c]);
                mesh.indices.push_back(cornerVertex[first + c + 1]);
                mesh.faceMaterials.push_back(material);
            }
        }
        if (hasMaterials) {
            mesh.materials = std::move(materials);
        } else {
            mesh.materials.push_back({WhiteMaterial(), {}});
        }
        totalMaterials_ += mesh.materials.size();
        if (totalMaterials_ > kMaxXMaterials) return Fail("too many materials");
        if (!hasNormals) {
            std::vector<Vector3> sums(mesh.vertices.size());
            for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
                Vector3 pa = mesh.vertices[a].position;
                // The cross product is left at its full length, twice the triangle's area, so
                // larger faces weigh more in the sum: legs of 3 and 4 at a right angle give length
                // 12 for area 6.
                Vector3 n = Vec3Cross(mesh.vertices[b].position - pa, mesh.vertices[c].position - pa);
                sums[a] += n;
                sums[b] += n;
                sums[c] += n;
            }
            // Computed in the mesh's own coordinates; enclosing frames transform these normals
            // like those read from a file.
            for (size_t v = 0; v < sums.size(); ++v) mesh.vertices[v].normal = Vec3Normalize(sums[v]);
        }
        into.push_back(std::move(mesh));
        return true;
    }

    XTokenizer& tokens_;
    // Meaningful while pushedBack_ is set.
    XToken pending_;
    bool pushedBack_ = false;
    std::string error_;
    // The transparent comparison lets a reference be looked up by its view, without building a
    // string.
    std::map<std::string, XMaterial, std::less<>> namedMaterials_;
    // These totals run over all meshes of the file. They are 64 bits wide so that adding a mesh
    // cannot wrap before the limit is checked.
    uint64_t totalVertices_ = 0;
    uint64_t totalFaces_ = 0;
    uint64_t totalMaterials_ = 0;
};

bool SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

void Merge(std::vector<SourceMesh>& meshes, XMeshData& out) {
    out = {};
    out.hadNormals = true;
    for (SourceMesh& mesh : meshes) {
        // Both bases must be taken before this mesh is appended. After a mesh with 8 vertices and
        // 2 materials, index 3 of the next becomes 11 and its material 0 becomes 2.
        uint32_t vertexBase = static_cast<uint32_t>(out.vertices.size());
        uint32_t materialBase = static_cast<uint32_t>(out.materials.size());
        out.vertices.insert(out.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        for (uint32_t index : mesh.indices) out.indices.push_back(vertexBase + index);
        for (uint32_t material : mesh.faceMaterials) out.faceMaterials.push_back(materialBase + material);
        for (XMaterial& material : mesh.materials) out.materials.push_back(std::move(material));
        // One mesh without normals clears this for the whole file, while one with texture
        // coordinates sets the flag below. Vertices of meshes without coordinates then keep their
        // default uv.
        out.hadNormals = out.hadNormals && mesh.hadNormals;
        out.hadTexCoords = out.hadTexCoords || mesh.hadTexCoords;
    }
}

}  // namespace

bool ParseXFile(std::span<const uint8_t> bytes, XMeshData& out, std::string* error) {
    out = {};
    if (bytes.size() < 16) return SetError(error, "not an .x file: shorter than its header");
    if (std::memcmp(bytes.data(), "xof ", 4) != 0) return SetError(error, "not an .x file: no \"xof \" mark");
    // The header holds the mark in bytes 0 to 3, the format in 8 to 11 and the float size in 12 to
    // 15. Bytes 4 to 7 are not examined.
    std::string_view format(reinterpret_cast<const char*>(bytes.data()) + 8, 4);
    std::string_view floatSize(reinterpret_cast<const char*>(bytes.data()) + 12, 4);
    bool doubles = floatSize == "0064";
    if (!doubles && floatSize != "0032") return SetError(error, "unknown float size");
    std::span<const uint8_t> body = bytes.subspan(16);
    // Declared outside the branches because body may point into it, and the bytes must last until
    // parsing ends.
    std::vector<uint8_t> inflated;
    XTokenizer::Form form;
    if (format == "txt " || format == "bin ") {
        form = format == "txt " ? XTokenizer::Form::Text : XTokenizer::Form::Binary;
    } else if (format == "tzip" || format == "bzip") {
        form = format == "tzip" ? XTokenizer::Form::Text : XTokenizer::Form::Binary;
        std::string reason;
        if (!InflateXBody(body, inflated, kMaxXFileBytes, &reason)) return SetError(error, reason);
        body = inflated;
    } else {
        return SetError(error, "unknown .x format");
    }
    XTokenizer tokens(body, form, doubles);
    Parser parser(tokens);
    std::vector<SourceMesh> meshes;
    if (!parser.ParseFile(meshes)) return SetError(error, parser.ErrorText());
    Merge(meshes, out);
    // Meshes without faces parse without error, so this is checked after merging. Success
    // therefore means at least one triangle.
    if (out.indices.empty()) {
        out = {};
        return SetError(error, "the file holds no faces");
    }
    return true;
}

bool ReadXFile(const std::string& path, XMeshData& out, std::string* error) {
    out = {};
    std::optional<std::string> found = FindReadableFile(path);
    std::string contents;
    // A path that is not found and a file that cannot be read whole within the size limit give the
    // same reason.
    if (!found || !ReadWholeFile(*found, contents, kMaxXFileBytes)) return SetError(error, "cannot be read");
    // The span borrows the bytes of contents, which lives until the parse has returned.
    return ParseXFile(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()), out,
                      error);
}
