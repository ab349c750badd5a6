// The shapes the HUD places and scales by its rules, as the game reads them from its archive: each has the
// extent its rule needs (the lasso's band, the team number's plate and the status bars two units across,
// since their scales turn the overlay's 8 x 6 field into the screen with the factors 4 and 3; the repair
// icon one unit across, half its unit's height, not a speck; the order and route lines a thread of at most
// 1 % of their length, since they are scaled uniformly by it; the map's marks flat on the ground, where its
// camera looks straight down) and the transparency its maker gave it. The status bars the indicator loads
// reach, held at a value as it holds them, from their left end as far as that value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshElement.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Scene.h"
#include "interface/HudAssets.h"
#include "tests/engine/fakes/RecordingRenderer.h"

// A namespace of its own, not an anonymous one: the suite's files may be compiled as one.
namespace generated_overlay_shapes {

const std::string kShapesArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

// What a shape's points span in the engine's frame (x right, y up, z forward) and the transparencies of
// its materials.
struct Measured {
    CVector3 lo{FLT_MAX, FLT_MAX, FLT_MAX};
    CVector3 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<float> transparencies;
    bool found = false;
};

// Its points as drawn (through the world matrix of the last frame) or as read (own = true).
void AddMesh(const mesh_c& mesh, Measured& m, bool own)
{
    const float* p = mesh.get_points();
    for (uint32_t i = 0; i < mesh.get_point_count(); ++i, p += 3) {
        const CVector3 q =
            own ? CVector3(p[0], p[1], p[2]) : mesh.world_matrix.TransformPoint(CVector3(p[0], p[1], p[2]));
        m.lo = CVector3(std::min(m.lo.x, q.x), std::min(m.lo.y, q.y), std::min(m.lo.z, q.z));
        m.hi = CVector3(std::max(m.hi.x, q.x), std::max(m.hi.y, q.y), std::max(m.hi.z, q.z));
        m.found = true;
    }
    for (const auto* list : {&mesh.opaque_elements(), &mesh.transparent_elements()})
        for (const mesh_c::element_c* e = list->head(); e != nullptr; e = e->next)
            m.transparencies.push_back(e->material.transparency);
}

// Adds the meshes of a model, through the scenes it holds (a scene file's objects may be scenes of their own).
void AddMeshes(geom_object_c* model, Measured& m, bool own)
{
    if (auto* mesh = dynamic_cast<mesh_c*>(model))
        AddMesh(*mesh, m, own);
    if (auto* group = dynamic_cast<scene_c*>(model))
        for (geom_object_c* o = group->objects().head(); o != nullptr; o = o->next)
            AddMeshes(o, m, own);
}

// The shape of an archive file, loaded as the HUD loads its models: as read, or (with a value from 0 to 1)
// drawn in its scene at `time` with its animation held at that value, as the indicator holds its bars.
Measured Measure(const char* file, float value = -1.0f, float time = 0.0f)
{
    brktest::RecordingRenderer renderer;
    renderer.set_screen_size(640, 480);
    std::unique_ptr<scene_c> scene(hud_assets::make_overlay_scene("Shapes", "Camera", &renderer));
    Measured m;
    geom_object_c* model = hud_assets::load_model(scene.get(), "Shape", file);
    if (model == nullptr)
        return m;
    const bool own = value < 0.0f;
    if (!own) {
        model->set_time_range(0.0f, value, value, false);
        model->set_time(value);
        scene->render(time);
    }
    AddMeshes(model, m, own);
    return m;
}

enum class Rule {
    TwoAcross,        // spans -1..1 across (x) and, for a plate, up (y)
    TwoAcrossBar,     // spans -1..1 across; its thickness is its own
    UnitAcross,       // spans -0.5..0.5 both ways (the repair icon, half as tall as a unit its scale makes 2 across)
    Thread,           // from 0 to 1 along the forward axis, at most 0.01 across either way
    FlatOnGround,     // all of it at height 0 (the map's camera looks straight down), something across
    UnitRingOnGround, // flat on the ground, reaching to radius 1 (scaled by a distance, it marks that distance)
};

struct ShapeCase {
    const char* file;
    Rule rule;
    std::vector<float> transparencies; // the distinct ones of its materials, as the content generator gives them
};

const ShapeCase kShapes[] = {
    {"interface\\band.ase", Rule::TwoAcross, {0.0f, 0.7f}}, // a solid edge round a see-through band
    {"interface\\team_plate.ase", Rule::TwoAcross, {0.0f}}, // opaque under the small digit
    {"interface\\energy.ase", Rule::TwoAcrossBar, {0.0f}},
    {"interface\\resource.ase", Rule::TwoAcrossBar, {0.0f}},
    {"interface\\charge.ase", Rule::TwoAcrossBar, {0.0f}},
    {"interface\\repair.ase", Rule::UnitAcross, {0.2f}},
    {"interface\\move_line.ase", Rule::Thread, {0.4f}},
    {"interface\\attack_line.ase", Rule::Thread, {0.4f}},
    {"interface\\harvest_line.ase", Rule::Thread, {0.4f}},
    {"interface\\dock_line.ase", Rule::Thread, {0.4f}},
    {"interface\\route_line.ase", Rule::Thread, {0.4f}},
    {"interface\\map_mark.ase", Rule::FlatOnGround, {0.0f}},
    {"interface\\alarm_mark.ase", Rule::FlatOnGround, {0.0f}},
    {"interface\\distance_ring.ase", Rule::UnitRingOnGround, {0.3f}},
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.file; }

// The game's archive, open while a suite runs.
class ShapesArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startup::register_all();
        archives_ = new CArchivePair(kShapesArchive.c_str(), nullptr);
    }
    static void TearDownTestSuite()
    {
        delete archives_;
        archives_ = nullptr;
    }
    static CArchivePair* archives_;
};

CArchivePair* ShapesArchive::archives_ = nullptr;

class GeneratedOverlayShapes : public ShapesArchive, public ::testing::WithParamInterface<ShapeCase> {};

constexpr float kEps = 1e-4f;

TEST_P(GeneratedOverlayShapes, HaveTheExtentTheirRuleNeedsAndTheTransparencyTheyWereGiven)
{
    const ShapeCase& c = GetParam();
    const Measured m = Measure(c.file);
    ASSERT_TRUE(m.found) << c.file << ": no shape in the archive";
    SCOPED_TRACE(std::string(c.file) + " spans (" + std::to_string(m.lo.x) + ", " + std::to_string(m.lo.y) + ", " +
                 std::to_string(m.lo.z) + ") .. (" + std::to_string(m.hi.x) + ", " + std::to_string(m.hi.y) + ", " +
                 std::to_string(m.hi.z) + ")");
    switch (c.rule) {
    case Rule::TwoAcross:
        EXPECT_NEAR(m.lo.y, -1.0f, kEps);
        EXPECT_NEAR(m.hi.y, 1.0f, kEps);
        [[fallthrough]];
    case Rule::TwoAcrossBar:
        EXPECT_NEAR(m.lo.x, -1.0f, kEps);
        EXPECT_NEAR(m.hi.x, 1.0f, kEps);
        EXPECT_NEAR(m.lo.z, 0.0f, kEps) << "not flat in the overlay's plane";
        EXPECT_NEAR(m.hi.z, 0.0f, kEps) << "not flat in the overlay's plane";
        break;
    case Rule::UnitAcross:
        EXPECT_NEAR(m.lo.x, -0.5f, kEps);
        EXPECT_NEAR(m.hi.x, 0.5f, kEps);
        EXPECT_NEAR(m.lo.y, -0.5f, kEps);
        EXPECT_NEAR(m.hi.y, 0.5f, kEps);
        break;
    case Rule::Thread:
        EXPECT_NEAR(m.lo.z, 0.0f, kEps);
        EXPECT_NEAR(m.hi.z, 1.0f, kEps);
        EXPECT_LE(m.hi.x - m.lo.x, 0.01f + kEps) << "wider than 1 % of its length";
        EXPECT_LE(m.hi.y - m.lo.y, 0.01f + kEps) << "thicker than 1 % of its length";
        break;
    case Rule::FlatOnGround:
        EXPECT_NEAR(m.lo.y, 0.0f, kEps) << "not on the ground";
        EXPECT_NEAR(m.hi.y, 0.0f, kEps) << "not on the ground";
        EXPECT_GT(m.hi.x - m.lo.x, 0.5f);
        EXPECT_GT(m.hi.z - m.lo.z, 0.5f);
        break;
    case Rule::UnitRingOnGround:
        EXPECT_NEAR(m.lo.y, 0.0f, kEps) << "not on the ground";
        EXPECT_NEAR(m.hi.y, 0.0f, kEps) << "not on the ground";
        EXPECT_NEAR(m.hi.x, 1.0f, 0.01f);
        EXPECT_NEAR(m.lo.x, -1.0f, 0.01f);
        EXPECT_NEAR(m.hi.z, 1.0f, 0.01f);
        EXPECT_NEAR(m.lo.z, -1.0f, 0.01f);
        break;
    }
    // The game sorts a shape's parts into opaque and see-through ones; compared as sets of values.
    std::vector<float> read = m.transparencies, meant = c.transparencies;
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end(), [](float a, float b) { return std::fabs(a - b) < kEps; }),
               read.end());
    std::sort(meant.begin(), meant.end());
    ASSERT_EQ(read.size(), meant.size()) << "the transparencies the game reads differ from those given";
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_NEAR(read[i], meant[i], kEps) << "the transparency the game reads";
}

// A file's name without its folder and extension.
std::string Stem(const char* file)
{
    std::string name = file;
    name = name.substr(name.find('\\') + 1);
    return name.substr(0, name.find('.'));
}

std::string CaseName(const ::testing::TestParamInfo<ShapeCase>& info) { return Stem(info.param.file); }

INSTANTIATE_TEST_SUITE_P(Archive, GeneratedOverlayShapes, ::testing::ValuesIn(kShapes), CaseName);

// The unit status bars as the indicator loads them: it holds each bar's animation at the single time point
// of its value (0 to 1) and draws its scene at the game's time; the bar then reaches from its left end (-1,
// where the tactics icon sits) to -1 + 2 x the value, as thick as its shape.
struct StatusBarCase {
    const char* file;
    float value;
};

void PrintTo(const StatusBarCase& c, std::ostream* os) { *os << c.file << " at " << c.value; }

class GeneratedStatusBars : public ShapesArchive, public ::testing::WithParamInterface<StatusBarCase> {};

TEST_P(GeneratedStatusBars, ReachFromTheLeftEndAsFarAsTheirValue)
{
    const StatusBarCase& c = GetParam();
    // The game's time is not the bar's: drawn at any time, the bar keeps its value.
    for (const float time : {0.0f, 0.3f, 5.0f}) {
        const Measured m = Measure(c.file, c.value, time);
        ASSERT_TRUE(m.found) << c.file << ": no shape in the archive";
        EXPECT_NEAR(m.lo.x, -1.0f, kEps) << "at time " << time;
        EXPECT_NEAR(m.hi.x, -1.0f + 2.0f * c.value, kEps) << "at time " << time;
        EXPECT_NEAR(m.lo.y, -0.05f, kEps) << "at time " << time;
        EXPECT_NEAR(m.hi.y, 0.05f, kEps) << "at time " << time;
    }
}

const StatusBarCase kStatusBars[] = {
    {"interface\\energy_bar.lws", 0.0f},    {"interface\\energy_bar.lws", 0.5f},
    {"interface\\energy_bar.lws", 1.0f},    {"interface\\resource_bar.lws", 0.0f},
    {"interface\\resource_bar.lws", 0.25f}, {"interface\\resource_bar.lws", 1.0f},
    {"interface\\charge_bar.lws", 0.0f},    {"interface\\charge_bar.lws", 0.75f},
    {"interface\\charge_bar.lws", 1.0f},
};

std::string StatusBarName(const ::testing::TestParamInfo<StatusBarCase>& info)
{
    return Stem(info.param.file) + "_at_" + std::to_string(static_cast<int>(std::lround(info.param.value * 100)));
}

INSTANTIATE_TEST_SUITE_P(Archive, GeneratedStatusBars, ::testing::ValuesIn(kStatusBars), StatusBarName);

} // namespace generated_overlay_shapes
