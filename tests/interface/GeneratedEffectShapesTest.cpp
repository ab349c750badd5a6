// The generated shapes of the world overlays, read from the game's archive as the game reads them (the
// engine's object and scene readers): each has the extent the overlay's scaling needs (a range a ring of
// lines round the sphere of unit radius; a collision box of half extents 1; a gun's cone along the forward
// axis from its apex at the gun, a line round its far end; the highlight's ring a narrow band about its
// unit's radius; the selection's ring just round its box's corners, edged with a line), every generated
// material is drawn with the transparency its file gives, and the gun cone's far rim reads apart from
// the range rings and from every world's ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshElement.h"
#include "engine/objects/ObjectReaders.h"
#include "engine/scene/Scene.h"
#include "tests/support/ContentText.h"

namespace {

const std::string kShapesArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

using Point = std::array<float, 3>; // the engine's axes: x right, y up, z forward

float Horizontal(const Point& p) { return std::hypot(p[0], p[2]); }
float Across(const Point& p) { return std::hypot(p[0], p[1]); } // off the forward axis

// What a shape file holds as the game reads it: its points, its distinct triangles (a face given in both
// windings once), its lines, and each element's material name with the transparency it is drawn with and
// its colour.
struct ReadShape {
    bool read = false;
    std::vector<Point> points;
    std::vector<std::array<Point, 3>> triangles;
    std::vector<std::array<Point, 2>> lines;
    std::vector<std::pair<std::string, float>> materials;
    std::map<std::string, Point> colours;

    float Area() const
    {
        float area = 0;
        for (const auto& t : triangles) {
            const float a[3] = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
            const float b[3] = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
            area += 0.5f * std::hypot(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
        }
        return area;
    }
    float Min(int axis) const
    {
        float m = 1e30f;
        for (const Point& p : points)
            m = std::min(m, p[axis]);
        return m;
    }
    float Max(int axis) const
    {
        float m = -1e30f;
        for (const Point& p : points)
            m = std::max(m, p[axis]);
        return m;
    }
    // The least and the most distance of its points from the up axis.
    float HorizontalMin() const
    {
        float m = 1e30f;
        for (const Point& p : points)
            m = std::min(m, Horizontal(p));
        return m;
    }
    float HorizontalMax() const
    {
        float m = 0;
        for (const Point& p : points)
            m = std::max(m, Horizontal(p));
        return m;
    }
};

ReadShape Read(const std::string& name)
{
    ReadShape shape;
    const CMemoryFile file(name.c_str());
    // A scene (an ASE file) or a single mesh (a LightWave object).
    std::unique_ptr<scene_c> scene(scene_c::create_from_buffer(name.c_str(), file, nullptr));
    std::unique_ptr<geom_object_c> single;
    std::vector<const mesh_c*> meshes;
    if (scene) {
        for (const geom_object_c* o = scene->objects().head(); o; o = o->next)
            if (const auto* mesh = dynamic_cast<const mesh_c*>(o))
                meshes.push_back(mesh);
    } else {
        single.reset(mesh_c::load(name.c_str(), file, 0, false, false, 0, nullptr));
        if (const auto* mesh = dynamic_cast<const mesh_c*>(single.get()))
            meshes.push_back(mesh);
    }
    if (meshes.empty())
        return shape;
    shape.read = true;
    std::vector<std::array<const float*, 3>> seen;
    for (const mesh_c* mesh : meshes) {
        for (uint32_t i = 0; i < mesh->get_point_count(); ++i) {
            const float* p = mesh->get_points() + 3 * i;
            shape.points.push_back({p[0], p[1], p[2]});
        }
        for (const auto* list : {&mesh->opaque_elements(), &mesh->transparent_elements()})
            for (const mesh_c::element_c* e = list->head(); e; e = e->next) {
                shape.materials.emplace_back(e->get_name(), e->material.transparency);
                shape.colours[e->get_name()] = {e->material.color[0], e->material.color[1], e->material.color[2]};
                if (const auto* l = dynamic_cast<const mesh_c::line_mesh_c*>(e))
                    for (uint32_t k = 0; k < l->line_count; ++k) {
                        const float* a = l->lines[k].ends[0]->point;
                        const float* b = l->lines[k].ends[1]->point;
                        shape.lines.push_back({Point{a[0], a[1], a[2]}, Point{b[0], b[1], b[2]}});
                    }
                const auto* t = dynamic_cast<const mesh_c::triangle_mesh_c*>(e);
                for (uint32_t k = 0; t != nullptr && k < t->triangle_count; ++k) {
                    std::array<const float*, 3> corners{};
                    for (int c = 0; c < 3; ++c)
                        corners[static_cast<std::size_t>(c)] = t->triangles[k].corners[c]->point;
                    std::sort(corners.begin(), corners.end());
                    if (std::find(seen.begin(), seen.end(), corners) != seen.end())
                        continue;
                    seen.push_back(corners);
                    std::array<Point, 3> triangle{};
                    for (std::size_t c = 0; c < 3; ++c)
                        triangle[c] = {corners[c][0], corners[c][1], corners[c][2]};
                    shape.triangles.push_back(triangle);
                }
            }
    }
    return shape;
}

// Whether the lines close into loops: every end point is the end of exactly two lines.
bool ClosedLoops(const std::vector<std::array<Point, 2>>& lines)
{
    std::map<Point, int> ends;
    for (const auto& l : lines)
        for (const Point& p : l)
            ++ends[p];
    return !lines.empty() && std::all_of(ends.begin(), ends.end(), [](const auto& e) { return e.second == 2; });
}

// Each material's transparency as its file gives it, by the material's name.
std::multimap<std::string, float> FileTransparencies(const std::string& text)
{
    std::multimap<std::string, float> out;
    std::size_t at = 0;
    while ((at = text.find("*MATERIAL_NAME \"", at)) != std::string::npos) {
        at += 16;
        const std::string name = text.substr(at, text.find('"', at) - at);
        const std::size_t value = text.find("*MATERIAL_TRANSPARENCY", at);
        float transparency = 0;
        if (value != std::string::npos && value < text.find("*MATERIAL_NAME", at))
            std::istringstream(text.substr(value + 22, 16)) >> transparency;
        out.emplace(name, transparency);
    }
    return out;
}

enum class Rule {
    RangeRing,     // a range: a ring of lines round the sphere of unit radius at its equator
    Box,           // a collision box: the box of half extents 1
    ForwardCone,   // a gun's cone: apex at the origin, along +z, radius 1 one unit ahead, a line round its rim
    Ring,          // the highlight's ring: flat, about the unit's radius
    SelectionRing, // the selection's ring: round its box's corners at the box's floor, edged with a line
};

struct EffectShape {
    const char* file;
    Rule rule;
    float transparencyMin, transparencyMax; // what the overlay is drawn with
    const char* solid = nullptr; // a material drawn opaque beside them (the cone's rim, the ring's edge)
};

void PrintTo(const EffectShape& s, std::ostream* out) { *out << s.file; }

class GeneratedEffectShapes : public ::testing::TestWithParam<EffectShape> {
protected:
    static void SetUpTestSuite() { startup::register_all(); }
    CArchivePair archives_{kShapesArchive.c_str(), nullptr};
};

TEST_P(GeneratedEffectShapes, HaveTheExtentTheirOverlayScalesAndTheirTransparency)
{
    const EffectShape& row = GetParam();
    const ReadShape shape = Read(std::string("interface\\") + row.file);
    ASSERT_TRUE(shape.read) << row.file;
    ASSERT_FALSE(shape.points.empty());
    ASSERT_FALSE(shape.materials.empty());
    bool solid = false;
    for (const auto& [name, transparency] : shape.materials) {
        if (row.solid != nullptr && name == row.solid) {
            EXPECT_EQ(transparency, 0.0f) << name;
            solid = true;
            continue;
        }
        EXPECT_GE(transparency, row.transparencyMin) << name;
        EXPECT_LE(transparency, row.transparencyMax) << name;
    }
    EXPECT_EQ(solid, row.solid != nullptr) << "the opaque part " << (row.solid != nullptr ? row.solid : "");
    constexpr float kSlack = 1e-3f;
    switch (row.rule) {
    case Rule::RangeRing: {
        // Lines only, a pixel wide at any distance (no band that swells in front of the camera or breaks
        // into dots far off), closed round the equator of the sphere of unit radius: the camera inside
        // the range sees through it everywhere else.
        EXPECT_TRUE(shape.triangles.empty()) << "a range draws lines only";
        EXPECT_GE(shape.lines.size(), 48u) << "too few lines for a round ring";
        EXPECT_TRUE(ClosedLoops(shape.lines)) << "the ring is open";
        for (const Point& p : shape.points) {
            EXPECT_NEAR(Horizontal(p), 1.0f, 2e-3f) << p[0] << " " << p[1] << " " << p[2];
            EXPECT_NEAR(p[1], 0.0f, 2e-3f) << "off the equator";
        }
        break;
    }
    case Rule::Box:
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(shape.Min(axis), -1.0f, kSlack) << "axis " << axis;
            EXPECT_NEAR(shape.Max(axis), 1.0f, kSlack) << "axis " << axis;
        }
        // Every point a corner, and the six faces closed: 2 triangles a side of 2 x 2.
        for (const Point& p : shape.points)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(std::fabs(p[static_cast<std::size_t>(axis)]), 1.0f, kSlack);
        EXPECT_NEAR(shape.Area(), 24.0f, 0.01f);
        break;
    case Rule::ForwardCone: {
        EXPECT_NEAR(shape.Min(2), 0.0f, kSlack) << "the cone reaches behind its gun";
        EXPECT_NEAR(shape.Max(2), 1.0f, kSlack);
        const bool apex = std::any_of(shape.points.begin(), shape.points.end(), [](const Point& p) {
            return std::fabs(p[0]) < 1e-3f && std::fabs(p[1]) < 1e-3f && std::fabs(p[2]) < 1e-3f;
        });
        EXPECT_TRUE(apex) << "no apex at the gun";
        float rim = 0;
        for (const Point& p : shape.points) {
            EXPECT_LE(Across(p), p[2] + kSlack) << "outside the cone: " << p[0] << " " << p[1] << " " << p[2];
            rim = std::max(rim, Across(p));
        }
        EXPECT_NEAR(rim, 1.0f, kSlack) << "the field's half width at one unit";
        // The rim: a closed line round the far end, at the field's half width.
        EXPECT_TRUE(ClosedLoops(shape.lines)) << "the rim is open";
        for (const auto& l : shape.lines)
            for (const Point& p : l) {
                EXPECT_NEAR(p[2], 1.0f, kSlack) << "the rim off the far end";
                EXPECT_NEAR(Across(p), 1.0f, kSlack) << "the rim off the field's edge";
            }
        break;
    }
    case Rule::SelectionRing: {
        // Scaled by half the object's box: just round the box's corners (at 1.41), from the box's floor
        // to a tenth of its half height over it, not a band through its middle; a narrow band (what a
        // near camera sees) edged outside by a closed line (what keeps it whole far off).
        const float inner = shape.HorizontalMin(), outer = shape.HorizontalMax();
        EXPECT_GE(shape.Min(1), -1.0f);
        EXPECT_LE(shape.Max(1), -0.9f);
        EXPECT_GE(inner, 1.35f);
        EXPECT_LE(outer, 1.6f);
        EXPECT_FALSE(shape.triangles.empty()) << "no band";
        EXPECT_TRUE(ClosedLoops(shape.lines)) << "the edge is open";
        for (const auto& l : shape.lines)
            for (const Point& p : l)
                EXPECT_NEAR(Horizontal(p), outer, kSlack) << "the edge off the ring's outside";
        break;
    }
    case Rule::Ring: {
        const float inner = shape.HorizontalMin(), outer = shape.HorizontalMax();
        // About the unit's own radius and a narrow band: a ring of the unit's middle, not a disc or a wall.
        EXPECT_GE(outer, 0.9f);
        EXPECT_LE(outer, 1.05f);
        EXPECT_GE(inner, 0.8f * outer);
        EXPECT_LE(inner, 0.92f * outer) << "too thin to stay a whole ring where the unit is small";
        EXPECT_LE(shape.Max(1) - shape.Min(1), 0.15f * outer);
        EXPECT_LE(shape.Max(1), 0.1f * outer);
        EXPECT_GE(shape.Min(1), -0.1f * outer);
        break;
    }
    }
}

const EffectShape kEffectShapes[] = {
    {"sensor_sphere.lwo", Rule::RangeRing, 0.0f, 0.0f},
    {"radioactivity_sphere.lwo", Rule::RangeRing, 0.0f, 0.0f},
    {"shock_wave_sphere.lwo", Rule::RangeRing, 0.0f, 0.0f},
    {"gun_sphere.lwo", Rule::RangeRing, 0.0f, 0.0f},
    {"clash_box.ase", Rule::Box, 0.5f, 0.9f},
    {"gun_cone.lwo", Rule::ForwardCone, 0.9f, 0.97f, "Rim"},
    {"highlight.ase", Rule::Ring, 0.0f, 0.5f},
    {"selection.lwo", Rule::SelectionRing, 0.2f, 0.7f},
};

INSTANTIATE_TEST_SUITE_P(Overlays, GeneratedEffectShapes, ::testing::ValuesIn(kEffectShapes),
                         [](const ::testing::TestParamInfo<EffectShape>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// The gun cone's rim lies on the gun sphere's surface: it reads apart from the sphere's ring, from the
// other ranges' rings and from the ground of every world only in a colour of its own, far from each of
// theirs in some channel.
TEST(GeneratedEffectShapeColours, TheGunConesRimReadsApartFromTheRangesAndEveryGround)
{
    startup::register_all();
    CArchivePair archives(kShapesArchive.c_str(), nullptr);
    const ReadShape cone = Read("interface\\gun_cone.lwo");
    ASSERT_TRUE(cone.read);
    ASSERT_EQ(cone.colours.count("Rim"), 1u);
    const Point rim = cone.colours.at("Rim");
    auto apart = [&](const Point& c) {
        return std::max({std::fabs(rim[0] - c[0]), std::fabs(rim[1] - c[1]), std::fabs(rim[2] - c[2])});
    };
    int compared = 0;
    for (const char* sphere : {"sensor_sphere.lwo", "radioactivity_sphere.lwo", "shock_wave_sphere.lwo", "gun_sphere.lwo"}) {
        const ReadShape ring = Read(std::string("interface\\") + sphere);
        ASSERT_TRUE(ring.read) << sphere;
        for (const auto& [material, colour] : ring.colours) {
            ++compared;
            EXPECT_GE(apart(colour), 0.5f) << "the rim's colour is close to " << sphere << "'s " << material;
        }
    }
    for (const char* world : {"highland", "dunes", "glacier", "crater"}) {
        const ReadShape ground = Read(std::string("worlds\\") + world + "\\ground.ase");
        ASSERT_TRUE(ground.read) << world;
        for (const auto& [material, colour] : ground.colours) {
            ++compared;
            EXPECT_GE(apart(colour), 0.4f) << "the rim's colour is close to the " << world << " ground's " << material;
        }
    }
    EXPECT_GE(compared, 10);
}

// Every material of every shape the generator writes (the HUD's, the effects', the sides' models, the
// worlds') is drawn with the transparency its file gives: the reader takes a transparency only from a
// material marked as a filter.
TEST(GeneratedShapes, EveryMaterialIsDrawnWithItsFilesTransparency)
{
    startup::register_all();
    CArchivePair archives(kShapesArchive.c_str(), nullptr);
    int files = 0, seeThrough = 0;
    for (const std::string& name : brktest::ArchiveFiles(archives.GetMain(), "", ".ase")) {
        const bool generated = name.rfind("interface\\", 0) == 0 || name.rfind("effects\\", 0) == 0 ||
                               name.rfind("models\\", 0) == 0 || name.rfind("worlds\\", 0) == 0;
        if (!generated)
            continue;
        ++files;
        const std::multimap<std::string, float> meant = FileTransparencies(brktest::ArchiveText(name));
        const ReadShape shape = Read(name);
        ASSERT_TRUE(shape.read) << name;
        for (const auto& [material, transparency] : shape.materials) {
            const auto [from, to] = meant.equal_range(material);
            ASSERT_NE(from, to) << name << ": material " << material << " not in its file";
            const bool same =
                std::any_of(from, to, [&](const auto& m) { return std::fabs(m.second - transparency) < 1e-4f; });
            EXPECT_TRUE(same) << name << ": " << material << " drawn with transparency " << transparency
                              << ", its file gives " << from->second;
            seeThrough += transparency > 0.0f ? 1 : 0;
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_GT(seeThrough, 10);
}

} // namespace
