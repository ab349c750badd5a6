// The ASE reader over inline text: header, block walking, materials and sub-materials, meshes with
// their axes, winding and texture coordinates, cameras, lights, and the warnings each names.
#include <gtest/gtest.h>

#include <cmath>

#include "base/filesystem/MemoryFile.h"
#include "import/ase/AseReader.h"
#include "tests/import/ImportTestSupport.h"

namespace {

// Every scene text here starts with this header; the reader accepts it only with version 200, as
// the first test shows.
const char kHeader[] = "*3DSMAX_ASCIIEXPORT\t200\n";

// An eight-point cube-less mesh: points 0..7 on the file's axes, faces given as text.
std::string Geom(const std::string& faces, const std::string& extra = "", int points = 8)
{
    // The object is always named "Obj", and `extra` goes between the name and the MESH block,
    // which is where the face test puts its MATERIAL_REF; MESH_NUMVERTEX follows `points`.
    std::string s = "*GEOMOBJECT {\n *NODE_NAME \"Obj\"\n" + extra + " *MESH {\n  *MESH_NUMVERTEX " +
                    std::to_string(points) + "\n  *MESH_VERTEX_LIST {\n";
    // Each coordinate is one bit of i (x = i % 2, y = i / 2 % 2, z = i / 4), and point 1 gets 2
    // added to z, so it reads (1, 0, 2) and a swap of the file's Y and Z shows in its values.
    for (int i = 0; i < points; ++i)
        s += "   *MESH_VERTEX " + std::to_string(i) + " " + std::to_string(i % 2) + " " + std::to_string(i / 2 % 2) +
             " " + std::to_string(i / 4 + (i == 1 ? 2 : 0)) + "\n";
    // Faces go in as given; the three closing braces end the face list, the mesh and the object.
    s += "  }\n  *MESH_FACE_LIST {\n" + faces + "  }\n }\n}\n";
    return s;
}

// Each Load stores the text as t.ase in the fixture's file table, whose constructor registered the
// readers, and returns the scene from whichever reader accepts it, or null.
class AseTest : public ::testing::Test {
protected:
    std::unique_ptr<scene_c> Load(const std::string& text)
    {
        files.Add("t.ase", text);
        return brktest::ReadScene("t.ase");
    }
    brktest::ModelFiles files;
};

} // namespace

TEST_F(AseTest, HeaderNeedsVersion200)
{
    files.Add("good.ase", kHeader);
    files.Add("bad.ase", "*3DSMAX_ASCIIEXPORT 201\n");
    EXPECT_TRUE(ase_reader_c(CMemoryFile("good.ase")).check_header());
    EXPECT_FALSE(ase_reader_c(CMemoryFile("bad.ase")).check_header());
    // With no reader accepting the header, the whole load yields null rather than a fatal error.
    EXPECT_EQ(Load("*3DSMAX_ASCIIEXPORT 201\n"), nullptr);
}

TEST_F(AseTest, AxesWindingAndTextureV)
{
    // The COMMENT block, with nested braces and a quoted string, is skipped as a whole before the
    // object is read.
    auto scene = Load(std::string(kHeader) + "*COMMENT { nested { deeper } \"text\" }\n" +
                      Geom("   *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\n", "") + "");
    ASSERT_TRUE(scene);
    const mesh_c* mesh = brktest::FindMesh(*scene, "Obj");
    ASSERT_TRUE(mesh);
    // Point 1 is (1, 0, 2) in the file: (1, 2, 0) here.
    EXPECT_EQ(mesh->get_points()[3], 1.0f);
    EXPECT_EQ(mesh->get_points()[4], 2.0f);
    EXPECT_EQ(mesh->get_points()[5], 0.0f);
    // A face without a material goes to the element "Default".
    const auto* e = brktest::TriangleElement(*mesh, "Default");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->triangle_count, 1u);
    std::vector<long> c;
    for (const mesh_vertex_c* v : e->triangles[0].corners)
        c.push_back((v->point - mesh->get_points()) / 3);
    // Rotating the smallest index to the front makes the check independent of which corner the
    // reader lists first; the file's A, B, C of 0, 1, 2 comes back as 0, 2, 1, so the winding is
    // reversed.
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    EXPECT_EQ(c, (std::vector<long>{0, 2, 1}));
}

TEST_F(AseTest, MaterialNumbersMustComeInOrder)
{
    brktest::ErrorCapture capture;
    ase_reader_c* seen = nullptr;
    // Material numbers must match the count read so far: "Early" as number 1 before any 0 is
    // ignored with a warning, and sub-material 2 after 0 is ignored, after which 1 is still taken.
    files.Add("m.ase", std::string(kHeader) + R"(*MATERIAL_LIST {
 *MATERIAL_COUNT 2
 *MATERIAL 1 { *MATERIAL_NAME "Early" }
 *MATERIAL 0 {
  *MATERIAL_NAME "Base"
  *MATERIAL_DIFFUSE 0.5 0.25 1.0
  *MATERIAL_SPECULAR 1 1 1
  *MATERIAL_SHINE 0.3
  *MATERIAL_SHINESTRENGTH 0.5
  *MATERIAL_SHADING Phong
  *NUMSUBMTLS 2
  *SUBMATERIAL 0 { *MATERIAL_NAME "Red" *MATERIAL_DIFFUSE 1 0 0 *MATERIAL_SHADING Constant }
  *SUBMATERIAL 2 { *MATERIAL_NAME "Skipped" }
  *SUBMATERIAL 1 { *MATERIAL_NAME "Blue" *MATERIAL_DIFFUSE 0 0 1 }
 }
}
)");
    const CMemoryFile file("m.ase");
    // The reader is used directly rather than through Load, so that its material list can be
    // inspected after read_scene.
    ase_reader_c reader(file);
    ASSERT_TRUE(reader.check_header());
    scene_c scene("s", nullptr);
    reader.read_scene(scene, nullptr);
    seen = &reader;
    ASSERT_EQ(seen->materials().size(), 1u);
    const auto& base = *seen->materials()[0];
    EXPECT_EQ(base.name, "Base");
    EXPECT_FLOAT_EQ(base.material.color[1], 0.25f);
    // MATERIAL_SHINE 0.3 becomes glossiness 30, a factor of 100, while SHINESTRENGTH 0.5 is kept
    // as the specularity.
    EXPECT_FLOAT_EQ(base.material.glossiness, 30.0f);
    EXPECT_FLOAT_EQ(base.material.specularity, 0.5f);
    // Phong shading on "Base" sets SMOOTHING, while Constant shading on sub-material 0 ("Red")
    // leaves it clear.
    EXPECT_TRUE(base.material.flags & material_c::SMOOTHING);
    ASSERT_EQ(base.sub_materials.size(), 2u);
    EXPECT_EQ(base.sub_materials[1]->name, "Blue");
    EXPECT_FALSE(base.sub_materials[0]->material.flags & material_c::SMOOTHING);
    const std::string log = capture.Text();
    EXPECT_NE(log.find("Invalid material number - material definition ignored!"), std::string::npos);
    EXPECT_NE(log.find("Invalid sub-material number - sub-material definition ignored!"), std::string::npos);
}

TEST_F(AseTest, FacesGoToTheirSubMaterialsAndBadFacesAreDropped)
{
    brktest::ErrorCapture capture;
    const std::string materials = R"(*MATERIAL_LIST {
 *MATERIAL_COUNT 1
 *MATERIAL 0 {
  *MATERIAL_NAME "Multi"
  *NUMSUBMTLS 2
  *SUBMATERIAL 0 { *MATERIAL_NAME "First" }
  *SUBMATERIAL 1 { *MATERIAL_NAME "Second" }
 }
}
)";
    // Face 0 picks sub-material 1 ("Second"); face 1 names point 8 of eight points (0 to 7) and is
    // dropped with a warning; face 2 asks for id 5 with only two sub-materials.
    const std::string faces = "   *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_SMOOTHING 1 *MESH_MTLID 1\n"
                              "   *MESH_FACE 1: A: 0 B: 8 C: 2 *MESH_SMOOTHING 2 *MESH_MTLID 0\n"
                              "   *MESH_FACE 2: A: 4 B: 5 C: 6 *MESH_MTLID 5\n";
    auto scene = Load(std::string(kHeader) + materials + Geom(faces, " *MATERIAL_REF 0\n"));
    ASSERT_TRUE(scene);
    const mesh_c* mesh = brktest::FindMesh(*scene, "Obj");
    ASSERT_TRUE(mesh);
    EXPECT_NE(capture.Text().find("Vertex number out of range - face ignored!"), std::string::npos);
    // The dropped face's material id 0 did not reach face 0, which stays with "Second".
    EXPECT_EQ(brktest::TriangleElement(*mesh, "First"), nullptr);
    ASSERT_TRUE(brktest::TriangleElement(*mesh, "Second"));
    EXPECT_EQ(brktest::TriangleElement(*mesh, "Second")->triangle_count, 1u);
    ASSERT_TRUE(brktest::TriangleElement(*mesh, "Multi")); // id 5 of two sub-materials
    EXPECT_EQ(brktest::TriangleElement(*mesh, "Multi")->triangle_count, 1u);
}

TEST_F(AseTest, TextureVerticesAndFaces)
{
    brktest::ErrorCapture capture;
    // MESH_NUMTVERTEX is 3, so TVERT 3 is out of range and ignored; NUMTVFACES says 2 but the mesh
    // has one face, which gives one warning for the count and one for TFACE 1.
    const std::string mesh_text = R"(*GEOMOBJECT {
 *NODE_NAME "Tex"
 *MESH {
  *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 }
  *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 }
  *MESH_NUMTVERTEX 3
  *MESH_TVERTLIST { *MESH_TVERT 0 0.25 0.75 0 *MESH_TVERT 1 1 1 0 *MESH_TVERT 3 0 0 0 *MESH_TVERT 2 0 0 0 }
  *MESH_NUMTVFACES 2
  *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 *MESH_TFACE 1 0 1 2 }
 }
}
)";
    auto scene = Load(std::string(kHeader) + mesh_text);
    const mesh_c* mesh = brktest::FindMesh(*scene, "Tex");
    ASSERT_TRUE(mesh);
    const std::string log = capture.Text();
    EXPECT_NE(log.find("Invalid texture vertex number - texture vertex ignored!"), std::string::npos);
    EXPECT_NE(log.find("Invalid number of texture faces!"), std::string::npos);
    EXPECT_NE(log.find("Invalid texture face number - texture face ignored!"), std::string::npos);
    const auto* e = brktest::TriangleElement(*mesh, "Default");
    ASSERT_TRUE(e);
    // The corner on point 0 uses TVERT 0 (0.25, 0.75); V comes out as 1 - 0.75 = 0.25, so the
    // texture V is flipped.
    for (const mesh_vertex_c* v : e->triangles[0].corners)
        if (v->point == mesh->get_points()) {
            EXPECT_FLOAT_EQ(v->u, 0.25f);
            EXPECT_FLOAT_EQ(v->v, 0.25f);
        }
}

TEST_F(AseTest, CamerasAndLights)
{
    brktest::ErrorCapture capture;
    // The second NODE_TM, named "Cam.Target", is the target's and leaves the camera at the first
    // one's position; the Fisheye camera is warned about yet still added, giving two cameras.
    const std::string text = std::string(kHeader) + R"(*CAMERAOBJECT {
 *NODE_NAME "Cam"
 *CAMERA_TYPE Target
 *NODE_TM { *NODE_NAME "Cam" *TM_POS 1 2 3 }
 *NODE_TM { *NODE_NAME "Cam.Target" *TM_POS 9 9 9 }
}
*CAMERAOBJECT { *NODE_NAME "Odd" *CAMERA_TYPE Fisheye *CAMERA_SETTINGS { *CAMERA_FOV 1.0 } }
*LIGHTOBJECT {
 *NODE_NAME "Lamp"
 *LIGHT_TYPE Omni
 *NODE_TM { *NODE_NAME "Lamp" *TM_POS 4 5 6 }
 *LIGHT_SHADOWS Raytraced
 *LIGHT_USELIGHT 0
 *LIGHT_SETTINGS { *LIGHT_COLOR 1 0.5 0 *LIGHT_INTENS 2 *LIGHT_HOTSPOT 30 *LIGHT_FALLOFF 40 }
}
*LIGHTOBJECT { *NODE_NAME "Sun" *LIGHT_TYPE Directional }
)";
    auto scene = Load(text);
    ASSERT_EQ(scene->cameras().count(), 2);
    const camera_c* cam = scene->cameras().head();
    // TM_POS 1 2 3 arrives with Y and Z swapped.
    EXPECT_EQ(cam->position, CVector3(1, 3, 2));
    // With no CAMERA_SETTINGS, the first camera's zoom comes from a field of view of 0.7854, while
    // the second uses its CAMERA_FOV of 1.0; either way zoom = 1 / tan(fov * 0.75 / 2).
    EXPECT_NEAR(cam->zoom, 1.0f / std::tan(0.7854f * 0.75f / 2), 1e-4f);
    EXPECT_NEAR(cam->next->zoom, 1.0f / std::tan(0.75f / 2), 1e-4f);
    EXPECT_NE(capture.Text().find("Unsupported camera type!"), std::string::npos);
    ASSERT_EQ(scene->lights().count(), 2);
    const light_c* lamp = scene->lights().head();
    EXPECT_EQ(lamp->position, CVector3(4, 6, 5));
    EXPECT_TRUE(lamp->is_point());
    EXPECT_TRUE(lamp->kind & light_c::SHADOWS);
    // LIGHT_USELIGHT 0 switches the light off, so the intensity is 0 despite LIGHT_INTENS 2.
    EXPECT_EQ(lamp->intensity, 0.0f);
    EXPECT_FLOAT_EQ(lamp->color[1], 0.5f);
    // cone_angle is the falloff of 40 degrees in radians, and spot_edge is the gap between falloff
    // and hotspot, 40 - 30 = 10 degrees.
    EXPECT_NEAR(lamp->cone_angle, 40 * 3.14159265f / 180, 1e-5f);
    EXPECT_NEAR(lamp->spot_edge, 10 * 3.14159265f / 180, 1e-5f);
    EXPECT_TRUE(lamp->next->is_distant());
    // The Sun has no settings block and keeps an intensity of 1.
    EXPECT_FLOAT_EQ(lamp->next->intensity, 1.0f);
}

TEST_F(AseTest, MissingTokensAtTheEndAreFatal)
{
    // Running out of text inside an open block, or inside a quoted name, is a fatal error rather
    // than a warning.
    EXPECT_FATAL(Load(std::string(kHeader) + "*GEOMOBJECT { *NODE_NAME \"A\" *MESH { *MESH_VERTEX_LIST {"), "Q5K",
                 "Unexpected end of file!");
    EXPECT_FATAL(Load(std::string(kHeader) + "*GEOMOBJECT { *NODE_NAME \"unterminated"), "Q5K",
                 "Unexpected end of file!");
}

TEST_F(AseTest, DeeplyNestedSubMaterialsAreCut)
{
    brktest::ErrorCapture capture;
    // One hundred nested sub-materials: the load still succeeds, and the levels past the reader's
    // limit are dropped with a warning.
    std::string text = std::string(kHeader) + "*MATERIAL_LIST { *MATERIAL_COUNT 1 *MATERIAL 0 ";
    for (int i = 0; i < 100; ++i)
        text += "{ *MATERIAL_NAME \"M\" *NUMSUBMTLS 1 *SUBMATERIAL 0 ";
    for (int i = 0; i < 100; ++i)
        text += "} ";
    text += "}\n";
    EXPECT_TRUE(Load(text));
    EXPECT_NE(capture.Text().find("Sub-materials nested too deep - sub-material definition ignored!"),
              std::string::npos);
}
