/*
 * Builds a solid mesh from a line of text: FreeType supplies each glyph's outline, the callbacks
 * flatten it into contours of straight pieces, and the GLU tessellator fills these with triangles.
 * AddGlyph then lays the triangles down twice, as front and back, and joins them with side quads.
 * One ShapeBuilder collects the glyphs while the pen moves right, and the mesh is built only after
 * the last one. Positions are in em units throughout, so the size does not depend on the font's
 * own grid.
 */
#include "platform/render/text_mesh.h"

#include "platform/render/font_locator.h"
#include "platform/render/shape_builder.h"
#include "platform/system/text_encoding.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

// Tested after each glyph is added; passing it gives up the whole text rather than cutting it
// short.
constexpr uint32_t kMaxTextVertices = 2000000;
constexpr int kMaxCurvePieces = 32;

struct Point2d {
    double x, y;
};

using Contour = std::vector<Point2d>;

// Collects the contours of one glyph outline, flattened, in em units.
struct OutlineSink {
    std::vector<Contour> contours;
    // The last point added, which FreeType does not pass to the curve callbacks although each
    // curve starts there.
    Point2d current{0, 0};
    double scale = 1.0;    // em units per font unit
    double offsetX = 0.0;  // pen position, em units
    double deviation = 0.01;

    Point2d Map(const FT_Vector* v) const { return {offsetX + v->x * scale, v->y * scale}; }
    void LineTo(Point2d p) {
        if (contours.empty()) contours.emplace_back();
        contours.back().push_back(p);
        current = p;
    }
};

// The gap between a curve and its chords shrinks with the square of the number of pieces, hence
// the root. A bend of 0.3 with factor 1/8 and deviation 0.01 gives the root of 3.75, about 1.94,
// so 2 pieces. A straight curve has bend 0 and gets 1, as does a result that is not finite.
int Pieces(double bend, double deviation, double factor) {
    double n = std::ceil(std::sqrt(bend * factor / deviation));
    if (!std::isfinite(n) || n < 1) return 1;
    return static_cast<int>(std::min<double>(n, kMaxCurvePieces));
}

// Each contour begins with a move, so this opens a new one. Like the other callbacks it returns 0,
// which tells FreeType to carry on.
int OnMoveTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->contours.emplace_back();
    sink->LineTo(sink->Map(to));
    return 0;
}

int OnLineTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->LineTo(sink->Map(to));
    return 0;
}

int OnConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    Point2d p0 = sink->current, p1 = sink->Map(control), p2 = sink->Map(to);
    double bend = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
    int n = Pieces(bend, sink->deviation, 1.0 / 8.0);
    // Starts at 1 because the curve's first point is already in the contour. At i = n the weights
    // are exactly 0, 0 and 1, so the curve ends on the mapped point without rounding, and the
    // closing-point test in CreateTextMesh can compare with ==.
    for (int i = 1; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        sink->LineTo({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    return 0;
}

int OnCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    Point2d p0 = sink->current, p1 = sink->Map(c1), p2 = sink->Map(c2), p3 = sink->Map(to);
    double bend = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                           std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    // The second derivative of a cubic is at most 6 times the larger bend, and a chord's error at
    // most an eighth of that times the squared step, which makes 3/4.
    int n = Pieces(bend, sink->deviation, 3.0 / 4.0);
    for (int i = 1; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        sink->LineTo({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    return 0;
}

// Tessellator state for one glyph: its vertices (stable addresses) and the triangles.
struct TessVertex {
    GLdouble xyz[3];
    uint32_t id;
};

struct TessState {
    // The tessellator holds pointers to these while OnTessCombine appends more. A deque leaves its
    // elements in place when it grows at the end; a vector could move them.
    std::deque<TessVertex> vertices;
    std::vector<uint32_t> corners;
    bool failed = false;
};

void OnTessBegin(GLenum, void*) {}
void OnTessEdgeFlag(GLboolean, void*) {}  // present so that only separate triangles come out
void OnTessVertex(void* vertex, void* user) {
    static_cast<TessState*>(user)->corners.push_back(static_cast<TessVertex*>(vertex)->id);
}
// Called where contours cross or points merge, to make a vertex that the outline lacks. Its id is
// its place in the deque, as for the outline points, and AddGlyph relies on this when it turns ids
// into builder indices.
void OnTessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
    auto* state = static_cast<TessState*>(user);
    uint32_t id = static_cast<uint32_t>(state->vertices.size());
    state->vertices.push_back({{coords[0], coords[1], 0.0}, id});
    *out = &state->vertices.back();
}
// The callback cannot stop the tessellation, so it leaves a mark that AddGlyph reads once the
// polygon has ended.
void OnTessError(GLenum, void* user) { static_cast<TessState*>(user)->failed = true; }

// Adds the front and back faces and the sides of one glyph.
bool AddGlyph(ShapeBuilder& builder, const std::vector<Contour>& contours, bool fillRight, float extrusion) {
    TessState state;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return false;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(OnTessBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(OnTessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OnTessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(OnTessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(OnTessError));
    // Overlapping contours that run the same way merge into one filled area, while a hole, which
    // runs the other way, stays open.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The outline is flat in the xy plane; giving its normal saves the tessellator from working
    // one out from the points.
    gluTessNormal(tess, 0, 0, 1);
    for (const Contour& contour : contours)
        for (const Point2d& p : contour)
            state.vertices.push_back({{p.x, p.y, 0.0}, static_cast<uint32_t>(state.vertices.size())});
    gluTessBeginPolygon(tess, &state);
    size_t next = 0;
    for (const Contour& contour : contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < contour.size(); ++i) {
            // Walks the deque in the order in which it was filled above. Vertices added by
            // OnTessCombine go behind the outline points, so they do not disturb this count.
            TessVertex& v = state.vertices[next++];
            gluTessVertex(tess, v.xyz, &v);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    // Deleted before the failure test so that both ways out release it.
    gluDeleteTess(tess);
    if (state.failed) return false;

    // Front (z = 0, facing +z) and back (z = -extrusion, facing -z) faces.
    for (int side = 0; side < 2; ++side) {
        float z = side == 0 ? 0.0f : -extrusion;
        Vector3 n{0, 0, side == 0 ? 1.0f : -1.0f};
        uint32_t first = builder.VertexCount();
        for (const TessVertex& v : state.vertices)
            builder.Add({static_cast<float>(v.xyz[0]), static_cast<float>(v.xyz[1]), z}, n);
        // Both sides use the same corner order; Triangle reverses it for the face whose normals
        // point the other way.
        for (size_t i = 0; i + 2 < state.corners.size(); i += 3)
            builder.Triangle(first + state.corners[i], first + state.corners[i + 1], first + state.corners[i + 2]);
    }
    // Sides: one flat quad per outline piece, facing away from the filled side.
    if (extrusion > 0.0f) {
        for (const Contour& contour : contours) {
            for (size_t i = 0; i < contour.size(); ++i) {
                Point2d p = contour[i], q = contour[(i + 1) % contour.size()];
                double dx = q.x - p.x, dy = q.y - p.y, length = std::hypot(dx, dy);
                // Repeated points give a piece without direction, and the normal would divide by
                // zero.
                if (length <= 0.0) continue;
                // Going along (1,0) with the fill on the right, the normal is (0,1), to the left;
                // with the fill on the left it is (0,-1). Holes need no special case, since they
                // run the other way round.
                Vector3 n = fillRight ? Vector3{static_cast<float>(-dy / length), static_cast<float>(dx / length), 0}
                                      : Vector3{static_cast<float>(dy / length), static_cast<float>(-dx / length), 0};
                Vector3 a{static_cast<float>(p.x), static_cast<float>(p.y), 0}, b{static_cast<float>(q.x), static_cast<float>(q.y), 0};
                Vector3 depth{0, 0, -extrusion};
                // The compiler may run the four Add calls in any order. That is harmless, as each
                // index still reaches its own parameter.
                builder.Quad(builder.Add(a, n), builder.Add(b, n), builder.Add(b + depth, n), builder.Add(a + depth, n));
            }
        }
    }
    return builder.VertexCount() <= kMaxTextVertices;
}

}  // namespace

MeshPtr CreateTextMesh(Device& device, std::string_view fontFamily, std::string_view text, float deviation,
                       float extrusion) {
    if (!std::isfinite(extrusion) || extrusion < 0.0f) return nullptr;
    FontFile font = FindFontFile(fontFamily);
    if (font.path.empty()) return nullptr;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    MeshPtr mesh;
    // Fonts that are not scalable can have no em size, and the scale below divides by it.
    if (FT_New_Face(library, font.path.c_str(), font.faceIndex, &face) == 0 && face->units_per_EM > 0) {
        // One longer than the text and filled with zeros, so the loop below has a zero to stop at.
        std::u16string wide(text.size() + 1, u'\0');
        AnsiToWide(wide.data(), std::string(text).c_str(), static_cast<int>(wide.size()));
        ShapeBuilder builder;
        double pen = 0.0;
        double scale = 1.0 / face->units_per_EM;
        FT_UInt previous = 0;
        bool ok = true;
        for (char16_t c : wide) {
            if (c == 0) break;
            // Control characters such as line breaks draw nothing and do not move the pen; the
            // text stays on one line.
            if (c < 32) continue;
            FT_UInt glyph = FT_Get_Char_Index(face, c);
            // Glyph 0 means that the font lacks the character, so no kerning is looked up on
            // either side of it.
            if (previous && glyph && FT_HAS_KERNING(face)) {
                FT_Vector kerning;
                if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kerning) == 0) pen += kerning.x * scale;
            }
            previous = glyph;
            // Without scaling, the outline and the advance come in font units, which the one scale
            // factor turns into em units. A glyph that fails to load is left out and takes no
            // width.
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
            FT_GlyphSlot slot = face->glyph;
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0) {
                OutlineSink sink;
                sink.scale = scale;
                sink.offsetX = pen;
                sink.deviation = std::isfinite(deviation) && deviation > 0.0f ? deviation : 0.01;
                FT_Outline_Funcs funcs{};
                funcs.move_to = OnMoveTo;
                funcs.line_to = OnLineTo;
                funcs.conic_to = OnConicTo;
                funcs.cubic_to = OnCubicTo;
                if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) == 0) {
                    for (Contour& contour : sink.contours)  // the closing point repeats the first
                        if (contour.size() > 1 && contour.front().x == contour.back().x && contour.front().y == contour.back().y)
                            contour.pop_back();
                    // Fewer than three points enclose no area.
                    std::erase_if(sink.contours, [](const Contour& c) { return c.size() < 3; });
                    bool fillRight = FT_Outline_Get_Orientation(&slot->outline) != FT_ORIENTATION_POSTSCRIPT;
                    if (!sink.contours.empty() && !AddGlyph(builder, sink.contours, fillRight, extrusion)) {
                        ok = false;
                        break;
                    }
                }
            }
            // Outside the outline test, so a space, which has no contours, still moves the pen.
            pen += slot->advance.x * scale;
        }
        // Wide indices are allowed because a longer text easily passes 65535 vertices. Text that
        // draws nothing leaves the builder empty, and the result is nullptr.
        if (ok) mesh = builder.Build(device, true);
    }
    // The face belongs to the library and has to go first, as FT_Done_FreeType destroys what is
    // left in it.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return mesh;
}
