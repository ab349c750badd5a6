// The 3D Studio reader over small files written here: axes and winding, versions, smoothing groups,
// the default material, texture coordinates, materials with maps, lights and cameras, and its faults.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/objects/ObjectReaders.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "import/max3ds/Max3dsReader.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/import/ImportTestSupport.h"

using brktest::ChunkWriter;

namespace {

// One face as the file stores it: three point indices and a flags word, written as four u16 values
// in that order.
struct Face {
    uint16_t a, b, c, flags;
};

// A whole file: the version chunks, then the editor chunk filled by `editor`.
std::string File3ds(const std::function<void(ChunkWriter&)>& editor, int version = 3)
{
    // A version of 0 leaves out the version chunk entirely; the reader accepts files without one.
    // Each begin3ds must be matched by an end, and the final end().end() closes the editor chunk
    // and then the outer chunk.
    ChunkWriter w(false);
    w.begin3ds(0x4D4D);
    if (version)
        w.begin3ds(0x0002).u16(static_cast<uint16_t>(version)).u16(0).end();
    w.begin3ds(0x3D3D);
    editor(w);
    w.end().end();
    return w.data();
}

void Material(ChunkWriter& w, const std::string& name, const std::function<void(ChunkWriter&)>& more = {})
{
    // A named material chunk carrying one byte-colour sub-chunk of 255, 0, 0. The optional
    // callback appends further sub-chunks before the material chunk closes.
    w.begin3ds(0xAFFF);
    w.begin3ds(0xA000).str(name).end();
    w.begin3ds(0xA020).begin3ds(0x0011).u8(255).u8(0).u8(0).end().end();
    if (more)
        more(w);
    w.end();
}

// A triangle object; `material` names the material of every face when not empty.
void Object(ChunkWriter& w, const std::string& name, const std::vector<float>& points, const std::vector<Face>& faces,
            const std::string& material = "", const std::vector<uint32_t>& smoothing = {},
            const std::vector<float>& uvs = {})
{
    // Layout: a named object chunk, then a mesh chunk holding the point count and xyz floats. If
    // there are faces, the face chunk follows with its count and four words per face, and the
    // material and smoothing lists sit inside it. Texture coordinates come after the face chunk.
    // With no faces, no face chunk is written at all.
    w.begin3ds(0x4000).str(name);
    w.begin3ds(0x4100);
    w.begin3ds(0x4110).u16(static_cast<uint16_t>(points.size() / 3));
    for (float v : points)
        w.f32(v);
    w.end();
    if (!faces.empty()) {
        w.begin3ds(0x4120).u16(static_cast<uint16_t>(faces.size()));
        for (const Face& f : faces)
            w.u16(f.a).u16(f.b).u16(f.c).u16(f.flags);
        if (!material.empty()) {
            // The material list assigns every face, indices 0 to n-1, to the named material.
            w.begin3ds(0x4130).str(material).u16(static_cast<uint16_t>(faces.size()));
            for (uint16_t i = 0; i < faces.size(); ++i)
                w.u16(i);
            w.end();
        }
        if (!smoothing.empty()) {
            // One u32 smoothing word per face, in face order, with no count in front.
            w.begin3ds(0x4150);
            for (uint32_t s : smoothing)
                w.u32(s);
            w.end();
        }
        w.end();
    }
    if (!uvs.empty()) {
        w.begin3ds(0x4140).u16(static_cast<uint16_t>(uvs.size() / 2));
        for (float v : uvs)
            w.f32(v);
        w.end();
    }
    // Closes the mesh chunk, then the object chunk.
    w.end().end();
}

class Max3dsTest : public ::testing::Test {
protected:
    // The renderer is optional and is passed only by tests that need texture maps to be created.
    std::unique_ptr<scene_c> Load(const std::string& bytes, renderer_c* renderer = nullptr)
    {
        files.Add("t.3ds", bytes);
        return brktest::ReadScene("t.3ds", renderer);
    }
    brktest::ModelFiles files;
};

const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// The corners of a triangle as point indices, started at the lowest index so that a rotation of the
// corners (which the mesh may make) compares equal.
std::vector<uint32_t> Corners(const mesh_c& mesh, const mesh_triangle_c& t)
{
    std::vector<uint32_t> c;
    for (const mesh_vertex_c* v : t.corners)
        c.push_back(static_cast<uint32_t>((v->point - mesh.get_points()) / 3));
    // Puts the smallest index first, so {2, 0, 1} and {1, 2, 0} both become {0, 1, 2}.
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    return c;
}

} // namespace

TEST_F(Max3dsTest, MagicNeedsSixBytesAndTheMainChunk)
{
    const unsigned char good[6] = {0x4D, 0x4D, 6, 0, 0, 0};
    const unsigned char other[6] = {0x4D, 0x4C, 6, 0, 0, 0};
    EXPECT_TRUE(max3ds_reader_c::check_magic(good, 6));
    // At least six bytes are required; five are refused even though the first bytes match.
    EXPECT_FALSE(max3ds_reader_c::check_magic(good, 5));
    EXPECT_FALSE(max3ds_reader_c::check_magic(other, 6));
}

TEST_F(Max3dsTest, PointsSwapYAndZAndFacesTurnAround)
{
    // The point (1, 2, 3) is expected as (1, 3, 2), with y and z swapped. The face 0, 1, 2 is
    // expected as 0, 2, 1, in reversed winding. With no material named, the face goes to
    // "Default".
    auto scene = Load(File3ds([](ChunkWriter& w) { Object(w, "Tri", {1, 2, 3, 4, 5, 6, 7, 8, 10}, {{0, 1, 2, 0}}); }));
    ASSERT_TRUE(scene);
    const mesh_c* mesh = brktest::FindMesh(*scene, "Tri");
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->get_point_count(), 3u);
    EXPECT_EQ(mesh->get_points()[0], 1.0f);
    EXPECT_EQ(mesh->get_points()[1], 3.0f);
    EXPECT_EQ(mesh->get_points()[2], 2.0f);
    const auto* element = brktest::TriangleElement(*mesh, "Default");
    ASSERT_TRUE(element);
    ASSERT_EQ(element->triangle_count, 1u);
    EXPECT_EQ(Corners(*mesh, element->triangles[0]), (std::vector<uint32_t>{0, 2, 1}));
}

TEST_F(Max3dsTest, VersionsOtherThanThreeAreRefusedAndMissingOnesAccepted)
{
    // A version of 2 is refused, and so is a 0x3D3E chunk holding 4. A file with no version chunk
    // at all loads.
    EXPECT_FATAL(Load(File3ds([](ChunkWriter&) {}, 2)), "Q5K", "Invalid file version!");
    EXPECT_FATAL(Load(File3ds([](ChunkWriter& w) { w.begin3ds(0x3D3E).u16(4).u16(0).end(); })), "Q5K",
                 "Invalid file version!");
    auto scene = Load(File3ds([](ChunkWriter& w) { Object(w, "Tri", kTriangle, {{0, 1, 2, 0}}); }, 0));
    ASSERT_TRUE(scene);
    EXPECT_TRUE(brktest::FindMesh(*scene, "Tri"));
}

TEST_F(Max3dsTest, ObjectWithoutFacesAddsNothing)
{
    auto scene = Load(File3ds([](ChunkWriter& w) { Object(w, "Points", kTriangle, {}); }));
    ASSERT_TRUE(scene);
    // An object that has points but no face chunk adds no object to the scene.
    EXPECT_EQ(scene->objects().count(), 0);
}

TEST_F(Max3dsTest, SmoothingWordsMustBeEqualToShareNormals)
{
    // Two faces folded along the edge (0, 1); the default material smooths.
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Both faces contain point 0. A second word of 1 equals the first, and the normals there are
    // expected to be shared. A second word of 3 shares bit 1 with the first, yet the normals are
    // expected to differ: only equal words share.
    for (uint32_t second : {1u, 3u}) {
        auto scene = Load(File3ds([&](ChunkWriter& w) {
            Object(w, "Fold", points, {{0, 1, 2, 0}, {1, 0, 3, 0}}, "", {1, second});
        }));
        const mesh_c* mesh = brktest::FindMesh(*scene, "Fold");
        const auto* element = brktest::TriangleElement(*mesh, "Default");
        ASSERT_TRUE(element);
        const float* n[2] = {nullptr, nullptr};
        for (uint32_t t = 0; t < 2; ++t)
            for (const mesh_vertex_c* v : element->triangles[t].corners)
                if (v->point == mesh->get_points())
                    n[t] = v->normal;
        ASSERT_TRUE(n[0] && n[1]);
        const bool shared = n[0][0] == n[1][0] && n[0][1] == n[1][1] && n[0][2] == n[1][2];
        EXPECT_EQ(shared, second == 1) << "second word " << second;
        EXPECT_NEAR(n[0][0] * n[0][0] + n[0][1] * n[0][1] + n[0][2] * n[0][2], 1.0f, 1e-3f); // approximate rsqrt
    }
}

TEST_F(Max3dsTest, DefaultMaterialIsMadeOnceAndShared)
{
    auto scene = Load(File3ds([](ChunkWriter& w) {
        Object(w, "A", kTriangle, {{0, 1, 2, 0}});
        Object(w, "B", kTriangle, {{0, 1, 2, 0}});
    }));
    for (const char* name : {"A", "B"}) {
        const auto* element = brktest::TriangleElement(*brktest::FindMesh(*scene, name), "Default");
        ASSERT_TRUE(element) << name;
        const material_c& m = element->material;
        // The values checked are those of the material given to faces that name none; both objects
        // get the same values.
        EXPECT_FLOAT_EQ(m.color[0], 0.698f);
        EXPECT_FLOAT_EQ(m.specularity, 0.71f);
        EXPECT_FLOAT_EQ(m.glossiness, 50.0f);
        EXPECT_TRUE(m.flags & material_c::SMOOTHING);
    }
}

TEST_F(Max3dsTest, TextureCoordinatesWrapAndScale)
{
    // U wrap: 0.95, 0.05, 0.9 on the file's corners c, b, a (stored order); tiling 1.
    auto scene = Load(File3ds([](ChunkWriter& w) {
        Object(w, "Wrap", kTriangle, {{2, 1, 0, 0x0008}}, "", {}, {0.95f, 0.5f, 0.05f, 0.5f, 0.9f, 0.5f});
    }));
    const mesh_c* mesh = brktest::FindMesh(*scene, "Wrap");
    const auto* e = brktest::TriangleElement(*mesh, "Default");
    ASSERT_TRUE(e);
    // The face runs 2, 1, 0 with flags 0x0008. Point 1 is expected at u = 1.05, which is its
    // stored 0.05 plus 1, so the triangle spans 0.9 to 1.05 instead of 0.05 to 0.95.
    for (const mesh_vertex_c* v : e->triangles[0].corners) {
        const auto index = (v->point - mesh->get_points()) / 3;
        const float expected[3] = {0.95f, 1.05f, 0.9f};
        EXPECT_NEAR(v->u, expected[index], 1e-5f) << "point " << index;
        EXPECT_NEAR(v->v, 0.5f, 1e-6f);
    }

    // U scale 2: U 1.0 becomes 0.75; V 0 becomes 1.0.
    auto scaled = Load(File3ds([](ChunkWriter& w) {
        // The 0xA354 sub-chunk inside the 0xA200 map chunk carries the 2.0 that the comment above
        // calls the U scale.
        Material(w, "Tiled", [](ChunkWriter& m) { m.begin3ds(0xA200).begin3ds(0xA354).f32(2.0f).end().end(); });
        Object(w, "Scaled", kTriangle, {{0, 1, 2, 0}}, "Tiled", {}, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f});
    }));
    const auto* s = brktest::TriangleElement(*brktest::FindMesh(*scaled, "Scaled"), "Tiled");
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->triangles[0].corners[0]->u, 0.75f);
    EXPECT_FLOAT_EQ(s->triangles[0].corners[0]->v, 1.0f);
}

TEST_F(Max3dsTest, TexturedMaterialWithColouredHighlights)
{
    brktest::RecordingRendererT<zbuffer_renderer_c> renderer;
    // A 4x4 PNG is registered under the name the map chunk uses, and a renderer is passed, so the
    // colour map can be built.
    files.Add("tex.png", brktest::MakePng(4, 4));
    auto scene = Load(File3ds([](ChunkWriter& w) {
                          Material(w, "Shiny", [](ChunkWriter& m) {
                              m.begin3ds(0xA030).begin3ds(0x0010).vec(1, 0, 0).end().end();
                              // A u16 of 40 is expected to become a specularity of 0.4.
                              m.begin3ds(0xA041).begin3ds(0x0030).u16(40).end().end();
                              m.begin3ds(0xA200).begin3ds(0xA300).str("tex.png").end().end();
                          });
                          Object(w, "Box", kTriangle, {{0, 1, 2, 0}}, "Shiny");
                      }),
                      &renderer);
    const auto* e = brktest::TriangleElement(*brktest::FindMesh(*scene, "Box"), "Shiny");
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->material.color[0], 1.0f);
    EXPECT_FLOAT_EQ(e->material.color[1], 0.0f);
    EXPECT_FLOAT_EQ(e->material.specularity, 0.4f);
    EXPECT_TRUE(e->material.flags & material_c::COLOR_HIGHLIGHTS);
    EXPECT_NE(e->material.get_color_map(), nullptr);
    // The scene is released while the renderer it used still exists.
    scene.reset();
}

TEST_F(Max3dsTest, CameraLensAndLightKinds)
{
    auto scene = Load(File3ds([](ChunkWriter& w) {
        // Each camera chunk holds a position, a target and two floats. A last float of 50 is
        // expected to give a zoom of 1/tan(24 degrees); 0 leaves the default zoom.
        w.begin3ds(0x4000).str("Cam").begin3ds(0x4700).vec(0, 0, 0).vec(0, 10, 0).f32(0).f32(50).end().end();
        w.begin3ds(0x4000).str("NoLens").begin3ds(0x4700).vec(0, 0, 0).vec(0, 10, 0).f32(0).f32(0).end().end();
        // The light chunk holds a position. Its first sub-chunk holds the target and the angles 30
        // and 40, and an empty second sub-chunk follows. The test expects a cone of 40 degrees, an
        // edge of 40 - 30 = 10 degrees, and an intensity of 0.
        w.begin3ds(0x4000).str("Spot").begin3ds(0x4600).vec(1, 2, 3);
        w.begin3ds(0x4610).vec(1, 2, 13).f32(30).f32(40).end();
        w.begin3ds(0x4620).end();
        w.end().end();
    }));
    ASSERT_EQ(scene->cameras().count(), 2);
    const camera_c* cam = scene->cameras().head();
    EXPECT_NEAR(cam->zoom, 1.0f / std::tan(24.0f * 3.14159265f / 180.0f), 1e-4f); // 48 degrees
    EXPECT_NEAR(cam->rotation.x, 0.0f, 1e-6f);      // looking along the file's +Y, the engine's +Z
    EXPECT_EQ(cam->next->zoom, camera_c("x").zoom); // a lens of 0 keeps the default
    const light_c* spot = scene->lights().head();
    ASSERT_TRUE(spot);
    EXPECT_TRUE(spot->is_spot());
    // The file position (1, 2, 3) is expected with y and z swapped.
    EXPECT_EQ(spot->position, CVector3(1, 3, 2));
    EXPECT_NEAR(spot->cone_angle, 40.0f * 3.14159265f / 180.0f, 1e-5f);
    EXPECT_NEAR(spot->spot_edge, 10.0f * 3.14159265f / 180.0f, 1e-5f);
    EXPECT_EQ(spot->intensity, 0.0f);
    // The target lies 10 units above the light along the file's z, and the test expects a y
    // rotation of -pi/2.
    EXPECT_NEAR(spot->rotation.y, -3.14159265f / 2, 1e-5f); // pointing down the file's Z
}

TEST_F(Max3dsTest, FaultsAreFatal)
{
    struct Case {
        const char* what;
        std::function<void(ChunkWriter&)> editor;
        const char* message;
        const char* location;
    };
    // The cases are: a face list naming a material that does not exist, reported at "Nope"; a
    // material list naming face 1 when only one face exists; a corner index of 3 among three
    // points; a count of five points with one written; and a camera cut off after its position.
    const Case cases[] = {
        {"unknown material",
         [](ChunkWriter& w) {
             Object(w, "T", kTriangle, {{0, 1, 2, 0}}, "Nope");
         },
         "Material does not exist!", "Nope"},
        {"face index",
         [](ChunkWriter& w) {
             Material(w, "M");
             w.begin3ds(0x4000).str("T").begin3ds(0x4100);
             w.begin3ds(0x4110).u16(3).vec(0, 0, 0).vec(1, 0, 0).vec(0, 1, 0).end();
             // The face chunk is opened by hand so that its material sub-chunk can name face 1,
             // which does not exist.
             w.begin3ds(0x4120).u16(1).u16(0).u16(1).u16(2).u16(0);
             w.begin3ds(0x4130).str("M").u16(1).u16(1).end();
             w.end().end().end();
         },
         "Face does not exist!", "\\t.3ds"},
        {"corner index",
         [](ChunkWriter& w) {
             Object(w, "T", kTriangle, {{0, 1, 3, 0}});
         },
         "Point does not exist!", "\\t.3ds"},
        {"short points",
         [](ChunkWriter& w) {
             w.begin3ds(0x4000).str("T").begin3ds(0x4100).begin3ds(0x4110).u16(5).vec(0, 0, 0).end().end().end();
         },
         "Unexpected end of file!", "\\t.3ds"},
        {"short camera", [](ChunkWriter& w) { w.begin3ds(0x4000).str("C").begin3ds(0x4700).vec(0, 0, 0).end().end(); },
         "Unexpected end of file!", "\\t.3ds"},
    };
    for (const Case& c : cases) {
        auto fatal = brktest::CatchFatal([&] { Load(File3ds(c.editor)); });
        ASSERT_TRUE(fatal) << c.what;
        EXPECT_STREQ(fatal->message(), c.message) << c.what;
        EXPECT_STREQ(fatal->location(), c.location) << c.what;
    }
    // A chunk longer than its parent.
    std::string cut = File3ds([](ChunkWriter& w) { Object(w, "T", kTriangle, {{0, 1, 2, 0}}); });
    // Dropping the last four bytes leaves the chunk lengths in the header longer than the data
    // that remains.
    cut.resize(cut.size() - 4);
    EXPECT_FATAL(Load(cut), "Q5K", "Unexpected end of file!");
}
