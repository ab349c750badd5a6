// The LightWave object reader over small files written here: surfaces and flags of the first format,
// layers, tags, envelopes, UV maps and texture blocks of the second, normals and faults of both.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "base/filesystem/MemoryFile.h"
#include "import/lwo/LwoReader.h"
#include "tests/import/ImportTestSupport.h"

using brktest::ChunkWriter;

namespace {

// Wraps body in a big-endian FORM chunk whose data begins with the form type (LWOB or LWO2); end
// patches the FORM size once body has written its chunks.
std::string Form(const char* type, const std::function<void(ChunkWriter&)>& body)
{
    ChunkWriter w(true);
    w.begin_iff("FORM").id(type);
    body(w);
    w.end();
    return w.data();
}

void Points(ChunkWriter& w, const std::vector<float>& p)
{
    w.begin_iff("PNTS");
    for (float v : p)
        w.f32(v);
    w.end();
}

// First-format polygons: {point indices..., surface number}.
void Pols1(ChunkWriter& w, const std::vector<std::vector<int>>& polygons)
{
    // Each polygon is its point count (the vector minus the surface number), then the indices,
    // then the surface number, where surface 1 is the first SRFS name; the surface goes through
    // int16_t so a negative value keeps its bits in the u16.
    w.begin_iff("POLS");
    for (const auto& p : polygons) {
        w.u16(static_cast<uint16_t>(p.size() - 1));
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            w.u16(static_cast<uint16_t>(p[i]));
        w.u16(static_cast<uint16_t>(static_cast<int16_t>(p.back())));
    }
    w.end();
}

void Srfs(ChunkWriter& w, const std::vector<std::string>& names)
{
    // Each name is zero-terminated and padded to even length, and surfaces are numbered from 1 in
    // this order.
    w.begin_iff("SRFS");
    for (const auto& n : names)
        w.str(n, true);
    w.end();
}

// Second-format face polygons (point indices each) and their surface tags.
void Pols2(ChunkWriter& w, const std::vector<std::vector<int>>& polygons, const char* type = "FACE")
{
    // The POLS data begins with the polygon type, and only FACE is read as polygons, as the PTCH
    // test shows; each polygon is a u16 point count followed by u16 indices.
    w.begin_iff("POLS").id(type);
    for (const auto& p : polygons) {
        w.u16(static_cast<uint16_t>(p.size()));
        for (int i : p)
            w.u16(static_cast<uint16_t>(i));
    }
    w.end();
}

void Ptag(ChunkWriter& w, const std::vector<std::pair<int, int>>& tags)
{
    // Pairs of polygon number and tag number, both written as 2-byte indices, which the reader
    // accepts while the first byte is not 0xFF.
    w.begin_iff("PTAG").id("SURF");
    for (const auto& t : tags)
        w.u16(static_cast<uint16_t>(t.first)).u16(static_cast<uint16_t>(t.second));
    w.end();
}

// Four points: the origin and the ends of the three unit axes.
const std::vector<float> kPoints = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

class LwoTest : public ::testing::Test {
protected:
    // layer chooses which LAYR of a second-format file is read; the bytes are stored as t.lwo each
    // time.
    std::unique_ptr<mesh_c> Load(const std::string& bytes, int layer = 0)
    {
        files.Add("t.lwo", bytes);
        return brktest::ReadObject("t.lwo", layer);
    }
    brktest::ModelFiles files;
};

} // namespace

TEST_F(LwoTest, EachCheckAcceptsItsOwnFormType)
{
    files.Add("a.lwo", Form("LWOB", [](ChunkWriter&) {}));
    files.Add("b.lwo", Form("LWO2", [](ChunkWriter&) {}));
    files.Add("short.lwo", std::string("FORM\0\0\0", 7));
    const CMemoryFile a("a.lwo"), b("b.lwo"), s("short.lwo");
    // Each check accepts only its own form type, and seven bytes are too few for the FORM header
    // and type.
    EXPECT_TRUE(lwo_reader_c(a).check_lwob());
    EXPECT_FALSE(lwo_reader_c(a).check_lwo2());
    EXPECT_TRUE(lwo_reader_c(b).check_lwo2());
    EXPECT_FALSE(lwo_reader_c(b).check_lwob());
    EXPECT_FALSE(lwo_reader_c(s).check_lwob());
}

TEST_F(LwoTest, FirstFormatSurfaceValuesAndPointCount)
{
    auto mesh = Load(Form("LWOB", [](ChunkWriter& w) {
        Srfs(w, {"Skin"});
        // Ten floats are 40 bytes: three whole points use 36, and the 4 left over are dropped, so
        // the count is 3.
        w.begin_iff("PNTS");
        for (int i = 0; i < 10; ++i)
            w.f32(static_cast<float>(i));
        w.end(); // 40 bytes: three points and a remainder
        Pols1(w, {{0, 1, 2, 1}});
        // The SURF name "skin" differs in case from the SRFS name "Skin", yet its values land on
        // the "Skin" element.
        w.begin_iff("SURF").str("skin", true);
        // COLR bytes 255 0 51 and a zero: blue is 51 / 255 = 0.2.
        w.begin_iff("COLR", 2).u8(255).u8(0).u8(51).u8(0).end();
        // FLAG 0x0104 sets both SMOOTHING and DOUBLE_SIDED.
        w.begin_iff("FLAG", 2).u16(0x0104).end();
        // DIFF 192 gives 192 / 256 = 0.75, and GLOS 64 gives a glossiness of 32.
        w.begin_iff("DIFF", 2).u16(192).end();
        w.begin_iff("GLOS", 2).u16(64).end();
        w.end();
    }));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->get_point_count(), 3u);
    const auto* e = brktest::TriangleElement(*mesh, "Skin");
    ASSERT_TRUE(e);
    const material_c& m = e->material;
    EXPECT_FLOAT_EQ(m.color[2], 0.2f);
    EXPECT_EQ(m.flags & (material_c::SMOOTHING | material_c::DOUBLE_SIDED),
              material_c::SMOOTHING | material_c::DOUBLE_SIDED);
    EXPECT_FLOAT_EQ(m.diffusion, 0.75f);
    EXPECT_FLOAT_EQ(m.glossiness, 32.0f);
}

TEST_F(LwoTest, FirstFormatFaults)
{
    struct Case {
        const char* what;
        std::function<void(ChunkWriter&)> body;
        const char* message;
    };
    // Each body breaks one rule: a four-point polygon, surface number 0, surface 3 of two names,
    // no PNTS, no POLS, point index 9 of four points, and a texture type the reader does not know.
    const Case cases[] = {
        {"quad",
         [](ChunkWriter& w) {
             Srfs(w, {"A"});
             Points(w, kPoints);
             Pols1(w, {{0, 1, 2, 3, 1}});
         },
         "Polygons not supported!"},
        {"detail",
         [](ChunkWriter& w) {
             Srfs(w, {"A"});
             Points(w, kPoints);
             Pols1(w, {{0, 1, 2, 0}});
         },
         "Detail polygons not supported!"},
        {"surface",
         [](ChunkWriter& w) {
             Srfs(w, {"A", "B"});
             Points(w, kPoints);
             Pols1(w, {{0, 1, 2, 3}});
         },
         "Material does not exist!"},
        {"no points",
         [](ChunkWriter& w) {
             Srfs(w, {"A"});
             Pols1(w, {{0, 1, 2, 1}});
         },
         "List of points not found!"},
        {"no polygons",
         [](ChunkWriter& w) {
             Srfs(w, {"A"});
             Points(w, kPoints);
         },
         "List of polygons not found!"},
        {"point",
         [](ChunkWriter& w) {
             Srfs(w, {"A"});
             Points(w, kPoints);
             Pols1(w, {{0, 1, 9, 1}});
         },
         "Point does not exist!"},
        {"map type",
         [](ChunkWriter& w) {
             Srfs(w, {"A"});
             Points(w, kPoints);
             Pols1(w, {{0, 1, 2, 1}});
             w.begin_iff("SURF").str("A", true).begin_iff("CTEX", 2).str("Fractal", true).end().end();
         },
         "Unsupported map type!"},
    };
    for (const Case& c : cases) {
        // CatchFatal runs the load and hands back the fatal error it raised, if any, so its
        // message and module can be checked.
        auto fatal = brktest::CatchFatal([&] { Load(Form("LWOB", c.body)); });
        ASSERT_TRUE(fatal) << c.what;
        EXPECT_STREQ(fatal->message(), c.message) << c.what;
        EXPECT_STREQ(fatal->module(), "Q5K");
    }
}

TEST_F(LwoTest, FirstFormatUnusedSurfaceIsSkippedAndDefaultIsGrey)
{
    auto mesh = Load(Form("LWOB", [](ChunkWriter& w) {
        // Surfaces 1 to 4: the triangles use "Default" and "default", the one-point polygon {0, 3}
        // uses "Dots", and "Unused" has no polygon.
        Srfs(w, {"Default", "default", "Dots", "Unused"});
        Points(w, kPoints);
        Pols1(w, {{0, 1, 2, 1}, {0, 2, 3, 2}, {0, 3}});
        // Malformed, but never looked at: no polygon uses it.
        w.begin_iff("SURF").str("Unused", true).begin_iff("DIFF", 2).u8(1).end().end();
    }));
    ASSERT_TRUE(mesh);
    const auto* grey = brktest::TriangleElement(*mesh, "Default");
    const auto* lower = brktest::TriangleElement(*mesh, "default");
    ASSERT_TRUE(grey && lower);
    // "Default", which has no SURF chunk, gets grey 200 / 255 and full diffusion, while "default"
    // stays black, so the name match is case-sensitive.
    EXPECT_FLOAT_EQ(grey->material.color[0], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(grey->material.diffusion, 1.0f);
    EXPECT_EQ(lower->material.color[0], 0.0f);
    // The one-point polygon of "Dots".
    bool point_element = false;
    for (const auto* e : brktest::Elements(*mesh))
        if (auto* p = dynamic_cast<const mesh_c::point_mesh_c*>(e)) {
            point_element = true;
            EXPECT_STREQ(p->get_name(), "Dots");
            // The one-point polygon's element gets DOUBLE_SIDED and ANTIALIASING, although no SURF
            // chunk sets them.
            EXPECT_TRUE(p->material.flags & material_c::DOUBLE_SIDED);
            EXPECT_TRUE(p->material.flags & material_c::ANTIALIASING);
        }
    EXPECT_TRUE(point_element);
}

TEST_F(LwoTest, LinesGetDoubleSidedMaterialsWithoutMaps)
{
    auto mesh = Load(Form("LWOB", [](ChunkWriter& w) {
        Srfs(w, {"Wire"});
        Points(w, {0, 0, 0, 2, 0, 0});
        // Indices 0 and 1 with surface 1 make a two-point polygon, read as a line; its material is
        // made double-sided and has no color map.
        Pols1(w, {{0, 1, 1}});
    }));
    const auto elements = brktest::Elements(*mesh);
    ASSERT_EQ(elements.size(), 1u);
    const auto* line = dynamic_cast<const mesh_c::line_mesh_c*>(elements[0]);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->material.flags & material_c::DOUBLE_SIDED);
    EXPECT_EQ(line->material.get_color_map(), nullptr);
    ASSERT_EQ(line->line_count, 1u);
    EXPECT_NEAR(line->lines[0].normal[0], 1.0f, 1e-3f); // the midpoint's direction
}

TEST_F(LwoTest, SmoothingAngleDecidesWhichNormalsAreShared)
{
    // Two triangles on the edge (0, 1) whose normals are 100 degrees apart: (0, 0, 1) and
    // (0, -sin a, -cos a) with a = 80 degrees.
    const float a = 80.0f * 3.14159265f / 180.0f;
    // Point 3 is (0, cos a, -sin a), so triangles (0, 1, 2) and (1, 0, 3) have normals whose dot
    // product is cos 100 degrees, about -0.17.
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, std::cos(a), -std::sin(a)};
    // Angle 0 writes no SMAN, so the normals across the edge stay apart; 1.8 radians is about 103
    // degrees, above the 100 between the faces, so point 0 gets one shared normal.
    for (float angle : {0.0f, 1.8f}) {
        auto mesh = Load(Form("LWOB", [&](ChunkWriter& w) {
            Srfs(w, {"S"});
            Points(w, points);
            Pols1(w, {{0, 1, 2, 1}, {1, 0, 3, 1}});
            // FLAG 4 is written, and SMAN, when present, sits inside the same SURF chunk, which is
            // closed after it.
            w.begin_iff("SURF").str("S", true).begin_iff("FLAG", 2).u16(4).end();
            if (angle > 0)
                w.begin_iff("SMAN", 2).f32(angle).end();
            w.end();
        }));
        const auto* e = brktest::TriangleElement(*mesh, "S");
        ASSERT_TRUE(e);
        const float* n[2] = {};
        for (uint32_t t = 0; t < 2; ++t)
            for (const mesh_vertex_c* v : e->triangles[t].corners)
                if (v->point == mesh->get_points())
                    n[t] = v->normal;
        ASSERT_TRUE(n[0] && n[1]);
        const float dot = n[0][0] * n[1][0] + n[0][1] * n[1][1] + n[0][2] * n[1][2];
        if (angle > 0)
            EXPECT_NEAR(dot, 1.0f, 1e-3f);
        else
            EXPECT_LT(dot, 0.5f);
    }
}

TEST_F(LwoTest, SecondFormatReadsTheChosenLayer)
{
    const std::string file = Form("LWO2", [](ChunkWriter& w) {
        w.begin_iff("TAGS").str("Skin", true).end();
        // LAYR holds the layer number, a flags word and the pivot; the chunks after it belong to
        // that layer until the next LAYR.
        w.begin_iff("LAYR").u16(0).u16(0).vec(1, 2, 3).end();
        Points(w, kPoints);
        Pols2(w, {{0, 1, 2}});
        Ptag(w, {{0, 0}});
        w.begin_iff("LAYR").u16(1).u16(0).vec(4, 5, 6).end();
        Points(w, {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0, 5, 5, 5});
        Pols2(w, {{0, 1, 2}, {1, 3, 2}});
        Ptag(w, {{0, 0}, {1, 0}});
    });
    // Layer 1 gives its five points, two triangles and pivot (4, 5, 6), while layer 0 of the same
    // bytes gives four points and one triangle.
    auto mesh = Load(file, 1);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->get_point_count(), 5u);
    EXPECT_EQ(brktest::TriangleElement(*mesh, "Skin")->triangle_count, 2u);
    EXPECT_EQ(mesh->pivot_position, CVector3(4, 5, 6));
    auto first = Load(file, 0);
    EXPECT_EQ(first->get_point_count(), 4u);
    EXPECT_EQ(brktest::TriangleElement(*first, "Skin")->triangle_count, 1u);
}

TEST_F(LwoTest, SecondFormatPassesQuadsOverAndKeepsPolygonNumbers)
{
    brktest::ErrorCapture capture;
    auto mesh = Load(Form("LWO2", [](ChunkWriter& w) {
        w.begin_iff("TAGS").str("A", true).str("B", true).end();
        Points(w, kPoints);
        // Polygon 0 is a quad and is passed over, but the others keep the numbers 1 and 2, so tag
        // {1, 1} lands on triangle {0, 1, 2}; polygon 7 does not exist and draws "Polygon not
        // found!".
        Pols2(w, {{0, 1, 2, 3}, {0, 1, 2}, {0, 2, 3}});
        Ptag(w, {{1, 1}, {7, 0}}); // polygon 2 stays untagged
    }));
    const std::string log = capture.Text();
    EXPECT_NE(log.find("All polygons passed over!"), std::string::npos);
    EXPECT_NE(log.find("Polygon not found!"), std::string::npos);
    EXPECT_NE(log.find("Polygon without surface ignored!"), std::string::npos);
    ASSERT_TRUE(mesh);
    // No polygon is left with tag 0, so "A" has no element.
    EXPECT_EQ(brktest::TriangleElement(*mesh, "A"), nullptr);
    ASSERT_TRUE(brktest::TriangleElement(*mesh, "B"));
    EXPECT_EQ(brktest::TriangleElement(*mesh, "B")->triangle_count, 1u);
}

TEST_F(LwoTest, SecondFormatWithoutFacesHasNoPolygons)
{
    EXPECT_FATAL(Load(Form("LWO2",
                           [](ChunkWriter& w) {
                               w.begin_iff("TAGS").str("A", true).end();
                               Points(w, kPoints);
                               // A POLS of type PTCH is not read as faces, so there is no polygon
                               // list at all.
                               Pols2(w, {{0, 1, 2}}, "PTCH");
                           })),
                 "Q5K", "List of polygons not found!");
    // A POLS before any PNTS chunk fails on the missing points.
    EXPECT_FATAL(Load(Form("LWO2", [](ChunkWriter& w) { Pols2(w, {{0, 1, 2}}); })), "Q5K", "List of points not found!");
}

TEST_F(LwoTest, SecondFormatSurfaceEnvelopesAndUvMap)
{
    brktest::ErrorCapture capture;
    auto mesh = Load(Form("LWO2", [](ChunkWriter& w) {
        w.begin_iff("TAGS").str("Skin", true).end();
        // Three envelopes numbered 4 to 6, each with keys at times 0 and 1 (values 0.5 and 1), a
        // linear span and POST 9, which is not a known behaviour and falls back to constant with a
        // warning.
        for (uint16_t index : {4, 5, 6}) {
            w.begin_iff("ENVL").u16(index);
            w.begin_iff("KEY ", 2).f32(0).f32(0.5f).end();
            w.begin_iff("KEY ", 2).f32(1).f32(1.0f).end();
            w.begin_iff("SPAN", 2).id("LINE").end();
            w.begin_iff("POST", 2).u16(9).end();
            w.end();
        }
        Points(w, kPoints);
        Pols2(w, {{0, 1, 2}});
        Ptag(w, {{0, 0}});
        // A TXUV map of dimension 2 named "Tex", with entries for points 0 and 1 and one for point
        // 9, which does not exist.
        w.begin_iff("VMAP").id("TXUV").u16(2).str("Tex", true);
        w.u16(0).f32(0.1f).f32(0.25f).u16(1).f32(0.2f).f32(0.5f).u16(9).f32(0).f32(0);
        w.end();
        // The surface name, followed by an empty source name.
        w.begin_iff("SURF").str("Skin", true).str("", true);
        // The u16 after the colour is envelope index 4; the material ends up with three envelopes,
        // the first aimed at color[0].
        w.begin_iff("COLR", 2).vec(0.1f, 0.2f, 0.3f).u16(4).end();
        // GLOS 0.5 with no envelope gives a glossiness of 64.
        w.begin_iff("GLOS", 2).f32(0.5f).u16(0).end();
        // SIDE 1 leaves the surface one-sided.
        w.begin_iff("SIDE", 2).u16(1).end();
        w.begin_iff("BLOK", 2);
        w.begin_iff("IMAP", 2).str("\x80", true).begin_iff("CHAN", 2).id("COLR").end().end();
        w.begin_iff("PROJ", 2).u16(5).end();
        w.begin_iff("IMAG", 2).u16(1).end();
        // The block's VMAP names the "Tex" map written above, which supplies the corners' u and v.
        w.begin_iff("VMAP", 2).str("Tex", true).end();
        w.end();
        w.end();
    }));
    ASSERT_TRUE(mesh);
    const auto* e = brktest::TriangleElement(*mesh, "Skin");
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->material.glossiness, 64.0f);
    EXPECT_FALSE(e->material.flags & material_c::DOUBLE_SIDED);
    ASSERT_EQ(e->material.envelopes().count(), 3);
    const envelope_c* env = e->material.envelopes().head();
    EXPECT_EQ(env->target(), &e->material.color[0]);
    EXPECT_EQ(env->key(1).shape, envelope_c::SHAPE_LINEAR);
    EXPECT_EQ(env->post_behaviour, envelope_c::BEHAVIOUR_CONSTANT);
    EXPECT_NE(capture.Text().find("Unsupported behavior!"), std::string::npos);
    EXPECT_NE(capture.Text().find("Point not found!"), std::string::npos); // the entry for point 9
    for (const mesh_vertex_c* v : e->triangles[0].corners) {
        const auto index = (v->point - mesh->get_points()) / 3;
        // Point 0's entry (0.1, 0.25) comes back with v = 1 - 0.25 = 0.75.
        if (index == 0) {
            EXPECT_FLOAT_EQ(v->u, 0.1f);
            EXPECT_FLOAT_EQ(v->v, 0.75f);
        } else if (index == 2) {
            EXPECT_EQ(v->u, 0.0f); // no entry
        }
    }
}

// The per-surface counts are those of the polygons the file ends up holding: a later polygon list
// replaces an earlier one, and a polygon tagged again belongs to its last surface only.
TEST_F(LwoTest, EachSurfaceCountsThePolygonsItEndsUpWith)
{
    // elements is sorted by name, since the counts are gathered in a std::map, and faces is the
    // total that describe reports.
    struct Case {
        const char* what;
        const char* type;
        std::function<void(ChunkWriter&)> body;
        const char* elements; // name:points/lines/triangles per element, in order
        int faces;
    };
    const Case cases[] = {
        {"first format, a second polygon list", "LWOB",
         [](ChunkWriter& w) {
             Srfs(w, {"A", "B"});
             Points(w, kPoints);
             // The first list's third entry, {0, 1, 2}, is a two-point polygon on surface 2; the
             // whole list is replaced by the single triangle on surface 2 ("B").
             Pols1(w, {{0, 1, 2, 1}, {0, 2, 3, 1}, {0, 1, 2}});
             Pols1(w, {{0, 1, 2, 2}});
         },
         "B:0/0/1", 1},
        {"second format, a second polygon list", "LWO2",
         [](ChunkWriter& w) {
             w.begin_iff("TAGS").str("A", true).str("B", true).end();
             Points(w, kPoints);
             Pols2(w, {{0, 1, 2}, {0, 2, 3}, {1, 3}});
             Ptag(w, {{0, 0}, {1, 0}, {2, 1}});
             // The second POLS and its PTAG replace the first pair, leaving one triangle on "A".
             Pols2(w, {{0, 1, 2}});
             Ptag(w, {{0, 0}});
         },
         "A:0/0/1", 1},
        {"second format, a triangle and a line tagged twice", "LWO2",
         [](ChunkWriter& w) {
             w.begin_iff("TAGS").str("A", true).str("B", true).end();
             Points(w, kPoints);
             Pols2(w, {{0, 1, 2}, {1, 3}, {2}});
             // Polygon 0 is tagged "A" twice and counted once; the second PTAG moves the line to
             // "B", while the one-point polygon stays on "A".
             Ptag(w, {{0, 0}, {1, 0}, {2, 0}, {0, 0}});
             Ptag(w, {{1, 1}});
         },
         "A:1/0/1 B:0/1/0", 3},
        {"second format, tagged twice before a new list", "LWO2",
         [](ChunkWriter& w) {
             w.begin_iff("TAGS").str("A", true).end();
             Points(w, kPoints);
             Pols2(w, {{0, 1, 2}});
             // Both tags of the first list go with it; in the new list only polygon 1 is tagged,
             // and polygon 0 is dropped with a warning.
             Ptag(w, {{0, 0}, {0, 0}});
             Pols2(w, {{0, 1, 2}, {1, 2, 3}});
             Ptag(w, {{1, 0}});
         },
         "A:0/0/1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brktest::ErrorCapture capture; // the untagged polygons' warnings
        auto mesh = Load(Form(c.type, c.body));
        ASSERT_TRUE(mesh);
        std::map<std::string, std::array<uint32_t, 3>> counts;
        for (const mesh_c::element_c* e : brktest::Elements(*mesh)) {
            // Elements of the same name share one entry, with each kind filling its own slot.
            std::array<uint32_t, 3>& n = counts[e->get_name()];
            if (auto* p = dynamic_cast<const mesh_c::point_mesh_c*>(e))
                n[0] = p->point_count;
            if (auto* l = dynamic_cast<const mesh_c::line_mesh_c*>(e))
                n[1] = l->line_count;
            if (auto* t = dynamic_cast<const mesh_c::triangle_mesh_c*>(e)) {
                n[2] = t->triangle_count;
                for (uint32_t i = 0; i < t->triangle_count; ++i)
                    for (const mesh_vertex_c* v : t->triangles[i].corners)
                        EXPECT_NE(v, nullptr) << "an empty triangle";
            }
        }
        std::string text;
        for (const auto& [name, n] : counts)
            text += (text.empty() ? "" : " ") + name + ":" + std::to_string(n[0]) + "/" + std::to_string(n[1]) + "/" +
                    std::to_string(n[2]);
        EXPECT_EQ(text, c.elements);
        std::ostringstream description;
        mesh->describe(description);
        // describe must report the total face count as "Faces: N (" at the start of a line.
        EXPECT_NE(description.str().find("\nFaces: " + std::to_string(c.faces) + " ("), std::string::npos)
            << description.str();
    }
}
