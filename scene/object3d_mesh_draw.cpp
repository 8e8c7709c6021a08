// Drawing meshes (.3df parts and .x subsets) and shapes at a finished world matrix: the
// pass and detail choices, materials and highlights, colour blending, the background
// reflection of reflective parts and the flat shadow.

#include "platform/render/material.h"
#include "scene/globals.h"
#include "scene/object3d.h"
#include "scene/object3d_draw_support.h"
#include "scene/scene.h"
#include "scene/view_culling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Where a part's vertices keep their normal and the texture-coordinate set that the
// reflection writes.
constexpr uint32_t kNormalOffset = 12;
// Position fills bytes 0 to 11, the normal 12 to 23 and the first set 24 to 31. The second set at
// 32 exists only in the 40-byte layout; written with a 32-byte stride it would land on the next
// vertex's position.
constexpr uint32_t kFirstTexCoordOffset = 24;
constexpr uint32_t kSecondTexCoordOffset = 32;

// True when the part is not to be drawn in this pass. The ColorBlend choice does not look at
// Transparency: with Transparency off, such a part still waits for the nonzero pass and is then
// drawn opaque by DrawPart. SkipOnShadow is not tested here; the shadow code tests it beside this
// call.
bool PartSkipped(const Object3DMesh& part, uint8_t pass) {
    if (part.SkipOnLowDetail && LowDetail) return true;
    if (part.SkipOnHighDetail && !LowDetail) return true;
    if (part.SkipOnZoom && ZoomWindowPass != 0.0) return true;
    if (part.ColorBlend) return pass == 0;
    return pass != 0;
}

// The reflection axes of a placement: the first two columns of W * View divided by the
// mean absolute scale, and the third column as it is.
void ReflectionAxes(const Matrix& world, const Vector3& scale, Vector3 (&axes)[3]) {
    const Matrix worldView = world * ViewMatrix;
    // A uniform scale of 2 makes the columns twice as long, and dividing by 2 brings the first two
    // back to unit length, which keeps the lookup within 0 to 1 for unit normals. Absolute values
    // stop mirrored axes from cancelling out. The third column is used just for the sign of a dot
    // product, so its length does not matter.
    const float s = (std::fabs(scale.x) + std::fabs(scale.y) + std::fabs(scale.z)) / 3.0f;
    for (int column = 0; column < 3; ++column)
        axes[column] = {worldView.m[0][column], worldView.m[1][column], worldView.m[2][column]};
    axes[0] = {axes[0].x / s, axes[0].y / s, axes[0].z / s};
    axes[1] = {axes[1].x / s, axes[1].y / s, axes[1].z / s};
}

// Rewrites one texture-coordinate set of the part's vertices from their normals: a vertex
// whose normal faces the viewer (n.c <= 0) looks up the background at ((n.a + 1) / 2,
// (1 - n.b) / 2); the others keep what they had. Only whole vertices within the buffer are
// touched.
void WriteReflectionCoordinates(Object3DMesh& part, uint32_t stride, uint32_t texCoordOffset,
                                const Vector3 (&axes)[3]) {
    if (!part.VertexBuffer) return;
    const uint32_t count = std::min(part.VertexCount, part.VertexBuffer->Length() / stride);
    uint8_t* data = part.VertexBuffer->Lock();
    if (!data) return;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* vertex = data + static_cast<size_t>(i) * stride;
        Vector3 normal;
        std::memcpy(&normal, vertex + kNormalOffset, sizeof normal);
        // Written as a negated comparison so that a NaN result skips the vertex too.
        if (!(Vec3Dot(normal, axes[2]) <= 0.0f)) continue;
        // A normal with n.a = 0 and n.b = 0 looks up the centre (0.5, 0.5); n.a = 1 moves u to 1,
        // and n.b = 1 moves v to 0.
        const float uv[2] = {(Vec3Dot(normal, axes[0]) + 1.0f) * 0.5f, (1.0f - Vec3Dot(normal, axes[1])) * 0.5f};
        std::memcpy(vertex + texCoordOffset, uv, sizeof uv);
    }
    part.VertexBuffer->Unlock();
}

void DrawPartGeometry(Device& device, const Object3DMesh& part, uint32_t fvf, uint32_t stride) {
    // Fewer than three indices make no triangle. The division below drops an incomplete last one:
    // 7 indices draw 2 triangles.
    if (!part.VertexBuffer || !part.IndexBuffer || part.IndexCount < 3) return;
    device.SetVertexFormat(fvf);
    device.SetStreamSource(part.VertexBuffer, stride);
    device.SetIndices(part.IndexBuffer, 0);
    device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, part.VertexCount, 0, part.IndexCount / 3);
}

Material WhiteMaterial() {
    Material material;
    MakeMaterial(material, 1.0f, 1.0f, 1.0f, 1.0f);
    return material;
}

}  // namespace

void Object3D::DrawMesh(Device& device, const Matrix& world, uint8_t shadow, uint8_t pass) {
    // Meshes kept in the batch are drawn before an .x mesh. This has to precede the SetTransform
    // below, because drawing kept placements sets world transforms of its own.
    if (IsXFile) DrawKeptMeshes(device);
    device.SetTransform(TransformState::World, world);
    if (OutsideView(device, DrawBox, world, shadow && Shadows)) return;
    Vector3 axes[3];
    ReflectionAxes(world, LastScale, axes);

    if (IsXFile) {
        if (!XMesh) return;
        device.SetRenderState(RenderState::SpecularEnable, HighLights ? 1u : 0u);
        device.SetRenderState(RenderState::AlphaBlendEnable, pass != 0 && Transparency ? 1u : 0u);
        // The smaller of the two counts keeps XMaterials[i] in range. XTextures may be shorter
        // still and is checked on its own; a subset beyond its end is drawn untextured.
        const uint32_t subsets = std::min<uint32_t>(XMaterialCount, static_cast<uint32_t>(XMaterials.size()));
        for (uint32_t i = 0; i < subsets; ++i) {
            const float alpha = XMaterials[i].Diffuse.a;
            // Opaque subsets in pass 0, the others in pass 1; alpha above 1 in both.
            const bool drawn = pass == 0 ? alpha >= 1.0f : alpha != 1.0f;
            if (!drawn) continue;
            device.SetMaterial(XMaterials[i]);
            device.SetTexture(0, i < XTextures.size() ? XTextures[i] : nullptr);
            XMesh->DrawSubset(device, i);
        }
        device.SetRenderState(RenderState::AlphaBlendEnable, 0);
        if (shadow && Shadows)
            DrawFlatShadow(device, world, [&] {
                // All subsets cast the shadow, whatever their alpha or the pass. No material or
                // texture is set in this loop, since that would replace the black, untextured
                // state BeginFlatShadow has set up.
                for (uint32_t i = 0; i < subsets; ++i) XMesh->DrawSubset(device, i);
            });
        return;
    }

    for (Object3DMesh& part : Parts) {
        if (PartSkipped(part, pass)) continue;
        DrawPart(device, part, axes, LightingValue);
    }
    if (shadow && Shadows) DrawPartShadows(device, world, pass);
}

// Tries to put this placement into the scene's open batch instead of drawing it now. True means
// the caller has nothing left to draw, either because the placement was kept or because it is out
// of view; false means the caller must draw it itself. Just pass 0 of meshes made of parts
// qualifies, which is why DrawPlacements works with pass 0.
bool Object3D::KeepInOpenBatch(Device& device, const Matrix& world, uint8_t pass, uint8_t fogOff) {
    if (pass != 0 || IsXFile || !CurrentScene || !CurrentScene->meshBatch.IsOpen()) return false;
    PlacedMesh placed;
    placed.shadow = ShadowOn && Shadows ? 1 : 0;
    if (OutsideView(device, DrawBox, world, placed.shadow != 0)) return true;
    placed.object = this;
    placed.world = world;
    // Axes, lighting and fog are stored with the placement because LastScale and LightingValue
    // belong to the object and may hold another placement's values by the time the batch is drawn.
    ReflectionAxes(world, LastScale, placed.reflectionAxes);
    placed.lighting = LightingValue;
    placed.fogOff = fogOff;
    CurrentScene->meshBatch.Add(placed);
    return true;
}

void Object3D::DrawKeptMeshes(Device& device) {
    if (CurrentScene) CurrentScene->meshBatch.Flush(device);
}

// Draws many placements of this one object, part by part: with 3 parts and 5 placements, the first
// part is drawn 5 times before the second begins. Shadows follow once all parts of all placements
// are done.
void Object3D::DrawPlacements(Device& device, const std::vector<PlacedMesh>& placements) {
    for (Object3DMesh& part : Parts) {
        if (PartSkipped(part, 0)) continue;
        for (const PlacedMesh& placed : placements) {
            SetFogForObject(device, placed.fogOff);
            // DrawPart sets neither fog nor the world transform, so both are set before each call.
            // A reflective part's coordinates are also rewritten there from this placement's axes,
            // just before its draw.
            device.SetTransform(TransformState::World, placed.world);
            DrawPart(device, part, placed.reflectionAxes, placed.lighting);
        }
    }
    for (const PlacedMesh& placed : placements) {
        if (!placed.shadow) continue;
        SetFogForObject(device, placed.fogOff);
        DrawPartShadows(device, placed.world, 0);  // places the shadow itself
    }
}

const JoinedShadow& Object3D::JoinedShadowFor(Device& device, uint8_t pass) {
    // The key packs everything outside the part that PartSkipped depends on, so equal keys mean
    // the same choice of parts. A nonzero pass in low detail without zoom gives 1 | 2 = 3. A found
    // entry is returned without comparing it to Parts, so code that changes the parts must also
    // drop JoinedShadows.
    const uint8_t key = static_cast<uint8_t>((pass != 0 ? 1 : 0) | (LowDetail ? 2 : 0) | (ZoomWindowPass != 0.0 ? 4 : 0));
    for (const JoinedShadow& joined : JoinedShadows)
        if (joined.key == key) return joined;
    std::vector<bool> chosen(Parts.size());
    for (size_t i = 0; i < Parts.size(); ++i) chosen[i] = !PartSkipped(Parts[i], pass) && !Parts[i].SkipOnShadow;
    JoinedShadows.push_back(JoinShadowParts(device, Parts, chosen, key));
    return JoinedShadows.back();
}

void Object3D::DrawPartShadows(Device& device, const Matrix& world, uint8_t pass) {
    // The shadows follow all the parts of the pass: each is the same black on the ground
    // whichever part came before it, so they are drawn together, in one draw where the
    // parts could be joined.
    const JoinedShadow& joined = JoinedShadowFor(device, pass);
    if (joined.usable) {
        // Usable but empty means that no part casts a shadow; returning here leaves the device
        // state untouched.
        if (joined.indexCount == 0) return;
        BeginFlatShadow(device, world);
        device.SetVertexFormat(kMeshVertexFvf);
        device.SetStreamSource(joined.vertices, sizeof(MeshVertex));
        device.SetIndices(joined.indices, 0);
        device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, joined.vertexCount, 0, joined.indexCount / 3);
        EndFlatShadow(device, world);
        return;
    }
    // The shadow state is begun at the first part that needs it and ended only if it was begun, so
    // an object whose parts are all skipped changes nothing.
    bool begun = false;
    for (const Object3DMesh& part : Parts) {
        if (PartSkipped(part, pass) || part.SkipOnShadow) continue;
        if (!begun) BeginFlatShadow(device, world);
        begun = true;
        // Format and stride must match the layout CreateDeviceObjects chose from the same two
        // flags, or vertices would be read from the wrong bytes.
        if (part.Reflective && part.HasTexture)
            DrawPartGeometry(device, part, kReflectiveVertexFvf, kReflectiveVertexStride);
        else
            DrawPartGeometry(device, part, kMeshVertexFvf, sizeof(MeshVertex));
    }
    if (begun) EndFlatShadow(device, world);
}

// Draws one part under the world transform and fog already set. The part's colour times the
// lighting value, such as 0.5 * 0.8 = 0.4, counts only for untextured parts; textured ones swap
// this material for a white one below.
void Object3D::DrawPart(Device& device, Object3DMesh& part, const Vector3 (&axes)[3], double lightingValue) {
    const float lighting = static_cast<float>(lightingValue);
    Material material;
    MakeMaterial(material, part.Color[0] * lighting, part.Color[1] * lighting, part.Color[2] * lighting, 1.0f);
    material.Ambient.r = material.Ambient.g = material.Ambient.b = 0.0f;
    ApplyHighlight(device, material, part.Shiny && HighLights);

    if (part.ColorBlend && Transparency) {
        // The result is s * s + d * (1 - s): a source of 0.5 over 0.2 gives 0.25 + 0.1 = 0.35, and
        // a black source leaves the background as it was.
        device.SetRenderState(RenderState::SrcBlend, Blend::SrcColor);
        device.SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    } else {
        device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    }

    bool drawn = false;
    if (!part.HasTexture) {
        if (!part.Reflective || !Reflections) {
            device.SetTexture(0, nullptr);
        } else {
            WriteReflectionCoordinates(part, sizeof(MeshVertex), kFirstTexCoordOffset, axes);
            device.SetTexture(0, BackgroundTexture);
        }
    } else {
        // Cylindrical and spherical mappings have a seam where u runs from 1 back to 0. With
        // wrapping, a triangle from u = 0.9 to 0.1 takes the short way across the seam instead of
        // running backwards over most of the texture.
        device.SetRenderState(RenderState::Wrap0, part.MappingType > 1 ? Wrap::U : 0u);
        if (!part.Reflective) {
            device.SetTexture(0, part.Texture);
            material = WhiteMaterial();
            // The fresh white material has lost the highlight settings made above, so they are
            // applied again.
            ApplyHighlight(device, material, part.Shiny && HighLights);
        } else {
            if (Reflections) {
                WriteReflectionCoordinates(part, kReflectiveVertexStride, kSecondTexCoordOffset, axes);
                // Stage 0 passes on the part's own texture, read through the first set, without
                // the lighting colour. Stage 1 multiplies it by the background, read through the
                // set just written: 0.8 times 0.5 gives 0.4.
                device.SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
                device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
                device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
                device.SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);
                device.SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
                device.SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Current);
                device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate);
                device.SetTexture(0, part.Texture);
                device.SetTexture(1, BackgroundTexture);
            } else {
                // Without reflections the part shows its own texture through the first
                // coordinate set, lit like any textured part.
                device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
                device.SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
                device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
                device.SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Current);
                device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
                device.SetTexture(0, part.Texture);
            }
            material = WhiteMaterial();
            device.SetMaterial(material);
            // The buffer has 40-byte vertices whether or not Reflections is on, so both branches
            // draw with the reflective format. Setting drawn keeps the common draw at the end from
            // reading this buffer again with a 32-byte stride.
            DrawPartGeometry(device, part, kReflectiveVertexFvf, kReflectiveVertexStride);
            device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
            // Stage 0 goes back to texture times lighting, so the parts drawn after this one
            // are lit and coloured again.
            device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
            device.SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Current);
            device.SetTexture(0, nullptr);
            device.SetTexture(1, nullptr);
            drawn = true;
        }
    }

    device.SetMaterial(material);
    if (!drawn) DrawPartGeometry(device, part, kMeshVertexFvf, sizeof(MeshVertex));
}

// Draws a shape as a single subset, then its shadow from the same subset. The colour comes from
// the remote record if there is one, otherwise from the colour keys, evaluated anew at each draw;
// missing keys give white. Unlike the parts of a mesh, a shape does not apply LightingValue here.
void Object3D::DrawShape(Device& device, const Matrix& world, uint8_t shadow, uint8_t, const PartState* remote) {
    device.SetTransform(TransformState::World, world);
    if (OutsideView(device, DrawBox, world, shadow && Shadows)) return;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    if (remote) {
        red = remote->colour[0];
        green = remote->colour[1];
        blue = remote->colour[2];
    } else {
        blue = NarrowToFloat(EvaluateKey(ColorB, 1.0));
        green = NarrowToFloat(EvaluateKey(ColorG, 1.0));
        red = NarrowToFloat(EvaluateKey(ColorR, 1.0));
    }
    Material material;
    MakeMaterial(material, red, green, blue, 1.0f);
    material.Ambient.r = material.Ambient.g = material.Ambient.b = 0.0f;
    ApplyHighlight(device, material, HighLights != 0);
    device.SetTexture(0, nullptr);
    device.SetMaterial(material);
    if (!ShapeMesh) return;
    ShapeMesh->DrawSubset(device, 0);
    if (shadow && Shadows) DrawFlatShadow(device, world, [&] { ShapeMesh->DrawSubset(device, 0); });
}
