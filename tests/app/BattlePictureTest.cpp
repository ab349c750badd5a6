// What the game program draws of a battle, read from its own headless pictures (small windows, frames
// of a quarter second, so that each run costs a few seconds, and frames of a player's 0.05 s where the
// battle's look depends on them): no large near-white shape hangs in the battle of VAV 1 after a minute
// or a hundred seconds, the pointer resting on a unit, the radar's map shows VAV 1's buildings where
// they stand in their sides' colours, the two sides' marks apart, the radar marks each contact of a test level
// once on the map and, within its radius, once more as a triangle, the sky of every world, seen along
// eight headings round the circle, shows no hard vertical step of colour where two of its faces meet,
// every world's ground reads at its default view (the crater's by night too), and the portal's pad
// stands out from the ground of each world it stands in as a cyan of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "script/loader/ScriptParameters.h"
#include "tests/support/ContentText.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kBattleGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";
const std::string kBattleArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
// The program beside the trial levels of the tests (tests/fixtures/game).
const std::string kFixtureGame = std::string(BRK_FIXTURE_GAME) + "/brandelkorum";

using brktest::Picture;

// Runs the game program headless in `folder` and reads the picture it wrote there as shot.png.
bool Shoot(const std::string& folder, const std::string& arguments, Picture& picture, std::string& why,
           const std::string& program = kBattleGame)
{
    const brktest::GameProgramRun run = brktest::RunGameProgram(
        program, "--headless " + arguments + " --screenshot shot.png", "battle-picture", folder);
    if (run.exitCode != 0) {
        why = "exit " + std::to_string(run.exitCode) + ": " + run.err;
        return false;
    }
    if (!brktest::LoadPng(folder + "/shot.png", picture)) {
        why = "no picture";
        return false;
    }
    return true;
}

void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// ---- no white slab

// Near white: every channel bright and hardly any hue (the sky near the horizon is bright but blue).
bool NearWhite(const std::uint8_t* p)
{
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo >= 215 && hi - lo <= 30;
}

// The 4-connected regions of pixels that `in` accepts inside a rectangle of the picture: each pixel's
// region (1, 2, ... in the order found, 0 where `in` refuses it) and each region's size.
struct RegionMap {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<int> label;
    std::vector<int> sizes;
    // The region of the picture's pixel (x, y); 0 outside the rectangle.
    int At(int x, int y) const
    {
        x -= left, y -= top;
        return x >= 0 && x < width && y >= 0 && y < height ? label[static_cast<std::size_t>(y) * width + x] : 0;
    }
};

template <class In> RegionMap MapRegions(const Picture& picture, int left, int top, int right, int bottom, In in)
{
    RegionMap map{left, top, right - left, bottom - top, {}, {}};
    const int w = map.width, h = map.height;
    map.label.assign(static_cast<std::size_t>(w) * h, 0);
    std::vector<int> stack;
    auto inside = [&](int x, int y) { return in(picture.At(left + x, top + y)); };
    for (int start = 0; start < w * h; ++start) {
        if (map.label[start] != 0 || !inside(start % w, start / w))
            continue;
        const int region = static_cast<int>(map.sizes.size()) + 1;
        int size = 0;
        map.label[start] = region;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++size;
            const int x = i % w, y = i / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next)
                if (n[0] >= 0 && n[0] < w && n[1] >= 0 && n[1] < h && map.label[n[1] * w + n[0]] == 0 &&
                    inside(n[0], n[1])) {
                    map.label[n[1] * w + n[0]] = region;
                    stack.push_back(n[1] * w + n[0]);
                }
        }
        map.sizes.push_back(size);
    }
    return map;
}

// The sizes of the 4-connected regions of pixels that `in` accepts inside the rectangle.
template <class In> std::vector<int> Regions(const Picture& picture, int left, int top, int right, int bottom, In in)
{
    return MapRegions(picture, left, top, right, bottom, in).sizes;
}

// The pixel count of the largest 4-connected near-white region.
int LargestNearWhiteRegion(const Picture& picture)
{
    const std::vector<int> sizes = Regions(picture, 0, 0, picture.width, picture.height, NearWhite);
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
}

class BattleWithoutSlab : public ::testing::TestWithParam<int> {};

TEST_P(BattleWithoutSlab, NoLargeNearWhiteShapeHangsInTheBattleOfVav1)
{
    // A minute and a hundred seconds into VAV 1 (seed 1, frames of 0.05 s, as a player's), the pointer
    // at rest in the middle of the screen over the Stone side's turret by the headquarters: the lines
    // that join the objects at the pointer's depth to the point it rests on show, with the units,
    // shots, explosions and wrecks of the battle. At 1280 x 1024 a region above 2,000 pixels (0.15 % of
    // the screen) is a slab, not a highlight; the same share of this 320 x 256 window is 125 pixels.
    const int ticks = GetParam();
    const std::string folder = brktest::MakeTempDir("battle-picture");
    Picture picture;
    std::string why;
    ASSERT_TRUE(Shoot(folder, "--level vav_01 --size 320x256 --dt 0.05 --ticks " + std::to_string(ticks) + " --seed 1",
                      picture, why))
        << why;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 256);
    EXPECT_LE(LargestNearWhiteRegion(picture), 125)
        << "a near-white slab at tick " << ticks << " in " << folder << "/shot.png";
}

INSTANTIATE_TEST_SUITE_P(Seconds, BattleWithoutSlab, ::testing::Values(1200, 2000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param / 20) + "s";
                         });

// ---- the radar's map

// The sides' colours of VAV 1 (their side files' Color), as the map's points show them.
bool VavBlue(const std::uint8_t* p) { return p[2] > 200 && p[2] - p[0] > 100 && p[1] < 190; }
bool StoneOrange(const std::uint8_t* p) { return p[0] > 200 && p[0] - p[2] > 120 && p[1] > 90 && p[1] < 190; }

// The highland's radar as its world file sets it up (the "AddWindow Radar" line of
// worlds\highland\highland.env in the game's archive): the radar's viewport, within it the map's, which
// stops above the radar's buttons, and MAP_SCALE; and the view range R, half the far clip of the world's
// scene. The map looks straight down on the world's origin from R / MAP_SCALE: a world point (x, z) lies
// x * MAP_SCALE / R half-widths right of the map's centre and z * MAP_SCALE / R half-heights above it.
struct HighlandRadar {
    double radarX = 0, radarY = 0, radarWidth = 0, radarHeight = 0;
    double mapX = 0, mapY = 0, mapWidth = 0, mapHeight = 0, mapScale = 0, range = 0;
};

// The lines of a text file of the game's archive.
std::vector<std::string> ArchiveLines(const char* file)
{
    std::istringstream text(brktest::ArchiveText(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

const HighlandRadar& Highland()
{
    static const HighlandRadar radar = [] {
        HighlandRadar r;
        const CArchivePair archives(kBattleArchive.c_str(), nullptr);
        for (const std::string& line : ArchiveLines("worlds\\highland\\highland.env")) {
            if (line.rfind("AddWindow Radar ", 0) != 0)
                continue;
            CScriptParameters p;
            p.ParseCommand(line.c_str());
            r.radarX = p.GetNamedParameterFloat("RADAR_POSITION_X");
            r.radarY = p.GetNamedParameterFloat("RADAR_POSITION_Y");
            r.radarWidth = p.GetNamedParameterFloat("RADAR_WIDTH");
            r.radarHeight = p.GetNamedParameterFloat("RADAR_HEIGHT");
            r.mapX = p.GetNamedParameterFloat("MAP_POSITION_X");
            r.mapY = p.GetNamedParameterFloat("MAP_POSITION_Y");
            r.mapWidth = p.GetNamedParameterFloat("MAP_WIDTH");
            r.mapHeight = p.GetNamedParameterFloat("MAP_HEIGHT");
            r.mapScale = p.GetNamedParameterFloat("MAP_SCALE");
        }
        for (const std::string& line : ArchiveLines("worlds\\highland\\highland.scene"))
            if (line.rfind("FarClipPlane ", 0) == 0)
                r.range = 0.5 * std::atof(line.c_str() + 13);
        return r;
    }();
    return radar;
}

// The highland's radar panel in a picture.
struct RadarPanel {
    const HighlandRadar& radar;
    double left, top, mapX, mapY, halfWidth, halfHeight;
    explicit RadarPanel(const Picture& p)
        : radar(Highland()), left(radar.radarX * p.width), top(radar.radarY * p.height), mapX(radar.mapX * p.width),
          mapY(radar.mapY * p.height), halfWidth(0.5 * radar.mapWidth * p.width),
          halfHeight(0.5 * radar.mapHeight * p.height)
    {}
    bool Valid() const { return radar.mapScale > 0 && radar.range > 0 && radar.mapWidth > 0 && radar.radarWidth > 0; }
    int MapX(double x) const
    {
        return static_cast<int>(mapX + halfWidth + x * (radar.mapScale / radar.range) * halfWidth + 0.5);
    }
    int MapY(double z) const
    {
        return static_cast<int>(mapY + halfHeight - z * (radar.mapScale / radar.range) * halfHeight + 0.5);
    }
    // The panel's rectangle: the radar's viewport.
    int Left() const { return static_cast<int>(left); }
    int Top() const { return static_cast<int>(top); }
    int Right(const Picture& p) const { return static_cast<int>((radar.radarX + radar.radarWidth) * p.width); }
    int Bottom(const Picture& p) const { return static_cast<int>((radar.radarY + radar.radarHeight) * p.height); }
};

// Whether a pixel the colour test accepts lies within two pixels of the map point of (x, z).
bool MapMarkAt(const Picture& picture, const RadarPanel& panel, double x, double z, bool (*colour)(const std::uint8_t*))
{
    const int px = panel.MapX(x), py = panel.MapY(z);
    for (int y = py - 2; y <= py + 2; ++y)
        for (int x2 = px - 2; x2 <= px + 2; ++x2)
            if (colour(picture.At(x2, y)))
                return true;
    return false;
}

// The region of `regions` that holds the mark on the map point of (x, z): that of the first pixel within
// two pixels of the point that `colour` accepts; 0 when no such pixel lies there.
int MarkAt(const Picture& picture, const RadarPanel& panel, const RegionMap& regions, double x, double z,
           bool (*colour)(const std::uint8_t*))
{
    const int px = panel.MapX(x), py = panel.MapY(z);
    for (int y = py - 2; y <= py + 2; ++y)
        for (int x2 = px - 2; x2 <= px + 2; ++x2)
            if (colour(picture.At(x2, y)))
                return regions.At(x2, y);
    return 0;
}

TEST(BattlePicture, TheRadarsMapShowsVav1sBuildingsWhereTheyStandAndEachSidesMarksApart)
{
    // Seven seconds into VAV 1: nothing has moved far yet.
    constexpr int kWidth = 640, kHeight = 512;
    const std::string folder = brktest::MakeTempDir("battle-picture");
    Picture picture;
    std::string why;
    ASSERT_TRUE(Shoot(folder, "--level vav_01 --size 640x512 --dt 0.25 --ticks 140 --seed 1", picture, why)) << why;
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const RadarPanel panel(picture);
    ASSERT_TRUE(panel.Valid()) << "no radar in the highland's world file";
    struct Building {
        const char* name;
        double x, z;
        bool (*colour)(const std::uint8_t*);
    };
    const Building buildings[] = {
        {"VAV HQ", -12, 0, VavBlue},
        {"VAV Power", 14, -4, VavBlue},
        {"VAV Turret 1", -8, 22, VavBlue},
        {"VAV Turret 2", 10, 22, VavBlue},
        {"Stone HQ", 12, 112, StoneOrange},
        {"Stone Power", -14, 116, StoneOrange},
        {"Stone Turret 1", 0, 92, StoneOrange},
    };
    for (const Building& b : buildings)
        EXPECT_TRUE(MapMarkAt(picture, panel, b.x, b.z, b.colour))
            << b.name << ": no mark of its side's colour at (" << panel.MapX(b.x) << ", " << panel.MapY(b.z) << ") in "
            << folder << "/shot.png";
    // The map shows the whole playing area, where a formation of a few units' spacing is a point's width
    // across, so that each side's force reads as a mark or two: the two sides' bases are marks apart
    // (all the contacts drawn on one point would join them), and neither side's colour floods the panel.
    const int l = panel.Left(), t = panel.Top(), r = panel.Right(picture), b = panel.Bottom(picture);
    const int area = (r - l) * (b - t);
    for (const auto& side : {std::make_pair("VAV", VavBlue), std::make_pair("Stone", StoneOrange)}) {
        const std::vector<int> regions = Regions(picture, l, t, r, b, side.second);
        int covered = 0, largest = 0;
        for (int size : regions) {
            covered += size;
            largest = std::max(largest, size);
        }
        EXPECT_LT(largest * 100, area) << side.first << ": a mark above 1 % of the panel";
        EXPECT_LT(covered * 20, area) << side.first << ": its colour covers above 5 % of the panel";
    }
    const RegionMap either =
        MapRegions(picture, l, t, r, b, [](const std::uint8_t* p) { return VavBlue(p) || StoneOrange(p); });
    const int vav = MarkAt(picture, panel, either, -12, 0, VavBlue);
    const int stone = MarkAt(picture, panel, either, 12, 112, StoneOrange);
    ASSERT_NE(vav, 0);
    ASSERT_NE(stone, 0);
    EXPECT_NE(vav, stone) << "the two sides' headquarters are one mark in " << folder << "/shot.png";
}

// The Red side of the radar's test level (its side file's Color {0.95 0.2 0.15}).
bool TestRed(const std::uint8_t* p) { return p[0] > 200 && p[1] < 110 && p[2] < 100; }
bool VavOrTestRed(const std::uint8_t* p) { return VavBlue(p) || TestRed(p); }

struct RadarView {
    const char* name;
    const char* recording; // camera lines replayed from the start, or none
    std::size_t vavMarks, redMarks;
};

void PrintTo(const RadarView& v, std::ostream* out) { *out << v.name; }

class RadarContacts : public ::testing::TestWithParam<RadarView> {};

TEST_P(RadarContacts, EachContactIsItsOwnSmallMarkInItsSidesColour)
{
    // The radar's test level: on the highland, beacons of Vav at (-60, 40) and of the Red side at
    // (60, 40) and (0, 120), a second in (twenty ticks). From the camera's starting place (0, 55, -95)
    // all three lie within the radar's starting radius (360, halfway between its least radius 20 and the
    // view range 700): each is a point on the map and a triangle on the radar. From 600 units behind the
    // middle (the camera line of the recording, replayed at one second) they lie beyond it: points on the
    // map only.
    const RadarView& view = GetParam();
    const std::string folder = brktest::MakeTempDir("battle-picture");
    std::string arguments = "--level radar --size 640x512 --dt 0.25 --ticks 20 --seed 1";
    if (view.recording != nullptr) {
        WriteText(folder + "/view.rec", view.recording);
        arguments += " --replay view.rec";
    }
    Picture picture;
    std::string why;
    ASSERT_TRUE(Shoot(folder, arguments, picture, why, kFixtureGame)) << why;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 512);
    const RadarPanel panel(picture);
    ASSERT_TRUE(panel.Valid()) << "no radar in the highland's world file";
    const struct {
        const char* name;
        double x, z;
        bool (*colour)(const std::uint8_t*);
    } beacons[] = {{"West", -60, 40, VavBlue}, {"East", 60, 40, TestRed}, {"Ahead", 0, 120, TestRed}};
    for (const auto& b : beacons)
        EXPECT_TRUE(MapMarkAt(picture, panel, b.x, b.z, b.colour))
            << view.name << ": " << b.name << " has no mark at (" << panel.MapX(b.x) << ", " << panel.MapY(b.z)
            << ") in " << folder << "/shot.png";
    const int l = panel.Left(), t = panel.Top(), r = panel.Right(picture), b = panel.Bottom(picture);
    const int area = (r - l) * (b - t);
    const std::vector<int> vav = Regions(picture, l, t, r, b, VavBlue);
    const std::vector<int> red = Regions(picture, l, t, r, b, TestRed);
    EXPECT_EQ(vav.size(), view.vavMarks) << view.name << ": Vav's marks in " << folder << "/shot.png";
    EXPECT_EQ(red.size(), view.redMarks) << view.name << ": the Red side's marks in " << folder << "/shot.png";
    // No two marks touch: taken together, the two colours make as many regions as apart.
    EXPECT_EQ(Regions(picture, l, t, r, b, VavOrTestRed).size(), vav.size() + red.size())
        << view.name << ": marks of the two sides touch in " << folder << "/shot.png";
    for (const std::vector<int>* side : {&vav, &red}) {
        int covered = 0;
        for (int size : *side) {
            EXPECT_LT(size * 100, area) << view.name << ": a mark above 1 % of the panel";
            covered += size;
        }
        EXPECT_LT(covered * 20, area) << view.name << ": a side's colour covers above 5 % of the panel";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, RadarContacts,
    ::testing::Values(RadarView{"AllWithinTheRadius", nullptr, 2, 4},
                      RadarView{"AllBeyondTheRadius",
                                "UI_REGISTER\n\nCamera 1.0000 POSITION={0 55 -600} ROTATION={0 20 0}\n", 1, 2}),
    [](const ::testing::TestParamInfo<RadarView>& info) { return std::string(info.param.name); });

// ---- the sky

struct World {
    const char* name;
    const char* level; // a level whose first environment is of this world
};

// A world seen along one heading (degrees of turn about the vertical).
struct SkyView {
    World world;
    int heading;
};

void PrintTo(const SkyView& v, std::ostream* out) { *out << v.world.name << " " << v.heading; }

class SkyPicture : public ::testing::TestWithParam<SkyView> {};

// The summed channel difference of two pixels.
int Step(const std::uint8_t* a, const std::uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST_P(SkyPicture, TheSkysFacesMeetWithoutAVerticalStepOfColourWhereverTheCameraTurns)
{
    // From the middle of the plain, turned to the heading and looking 15 degrees up, eighteen seconds in
    // (the first objective's plate, up for thirteen seconds once the opening is over, has gone): the sky
    // fills the view down to the hills. Its dome of 24 faces shows about six of them across the picture,
    // and eight headings 45 degrees apart see every place where two meet at least twice; where two meet,
    // a row of the sky must go on without a step. A shot or unit crossing the sky may break a few rows, a
    // seam breaks a run of them.
    const SkyView& view = GetParam();
    const World& world = view.world;
    const std::string folder = brktest::MakeTempDir("battle-picture");
    WriteText(folder + "/sky.rec", "UI_REGISTER\n\nCamera 4.0000 POSITION={0 30 55} ROTATION={" +
                                       std::to_string(view.heading) + " -15 0}\n");
    Picture picture;
    std::string why;
    ASSERT_TRUE(
        Shoot(folder,
              std::string("--level ") + world.level + " --size 320x256 --dt 0.25 --ticks 360 --seed 1 --replay sky.rec",
              picture, why))
        << why;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 256);
    // The sky band: below two message lines, above the hills, right of the build menu and left of the
    // radar.
    const int top = 80, bottom = 175, left = 75, right = 250;
    int stepped = 0, firstRow = -1, firstColumn = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x + 1 < right; ++x)
            if (Step(picture.At(x, y), picture.At(x + 1, y)) >= 12) {
                if (firstRow < 0) {
                    firstRow = y;
                    firstColumn = x;
                }
                ++stepped;
                break;
            }
    EXPECT_LE(stepped * 10, bottom - top)
        << world.name << " at " << view.heading << " degrees: " << stepped << " of " << (bottom - top)
        << " sky rows step, first at (" << firstColumn << ", " << firstRow << ") in " << folder << "/shot.png";
    // A sky, not a wall of white: the top of the band keeps its colour (a sky lit past white shows no seam
    // and no sky either).
    EXPECT_FALSE(NearWhite(picture.At((left + right) / 2, top))) << world.name << ": the sky is blank white";
    // From one row to the next the bands toward the top change the colour a little at a time.
    int rowStep = 0;
    for (int y = top; y + 1 < bottom; ++y)
        rowStep = std::max(rowStep, Step(picture.At(left + 10, y), picture.At(left + 10, y + 1)));
    EXPECT_LE(rowStep, 36) << world.name << ": a band of the sky ends in a hard step (" << folder << "/shot.png)";
}

// Every world, each with a level that starts in it.
const World kWorlds[] = {{"highland", "vav_02"}, {"dunes", "vav_03"}, {"glacier", "vav_mp_01"}, {"crater", "stone_09"}};

std::vector<SkyView> SkyViews()
{
    std::vector<SkyView> views;
    for (const World& w : kWorlds)
        for (int heading = 0; heading < 360; heading += 45)
            views.push_back({w, heading});
    return views;
}

INSTANTIATE_TEST_SUITE_P(Worlds, SkyPicture, ::testing::ValuesIn(SkyViews()),
                         [](const ::testing::TestParamInfo<SkyView>& info) {
                             return std::string(info.param.world.name) + "_" + std::to_string(info.param.heading);
                         });

// ---- the ground and the portals

// The median of each channel over a rectangle given in fractions of the picture: a unit, a shot or a
// lamp crossing it moves it little.
struct Colour {
    int r, g, b;
    int Luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

Colour MedianColour(const Picture& picture, double left, double top, double right, double bottom)
{
    std::vector<int> channels[3];
    for (int y = static_cast<int>(top * picture.height); y < static_cast<int>(bottom * picture.height); ++y)
        for (int x = static_cast<int>(left * picture.width); x < static_cast<int>(right * picture.width); ++x)
            for (int k = 0; k < 3; ++k)
                channels[k].push_back(picture.At(x, y)[k]);
    int median[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        if (!channels[k].empty()) {
            std::nth_element(channels[k].begin(), channels[k].begin() + channels[k].size() / 2, channels[k].end());
            median[k] = channels[k][channels[k].size() / 2];
        }
    return {median[0], median[1], median[2]};
}

void PrintTo(const World& w, std::ostream* out) { *out << w.name << " (" << w.level << ")"; }

class GroundPicture : public ::testing::TestWithParam<World> {};

TEST_P(GroundPicture, TheGroundReadsAtTheDefaultView)
{
    // Eighteen seconds into a level that starts in the world, from the world's own camera: the band of
    // ground right of the build menu, left of the radar, between the message lines and the base. The
    // worlds by day show it above 120, the crater by night about 75; the crater whose moon shone upward,
    // away from the field, left it to the ambient light alone, near black at 24.
    const World& world = GetParam();
    const std::string folder = brktest::MakeTempDir("battle-picture");
    Picture picture;
    std::string why;
    ASSERT_TRUE(Shoot(folder, std::string("--level ") + world.level + " --size 320x256 --dt 0.25 --ticks 360 --seed 1",
                      picture, why))
        << why;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 256);
    const Colour ground = MedianColour(picture, 0.25, 0.34, 0.78, 0.47);
    EXPECT_GE(ground.Luma(), 50) << world.name << ": the ground is near black (" << ground.r << " " << ground.g << " "
                                 << ground.b << ") in " << folder << "/shot.png";
}

INSTANTIATE_TEST_SUITE_P(Worlds, GroundPicture, ::testing::ValuesIn(kWorlds),
                         [](const ::testing::TestParamInfo<World>& info) { return std::string(info.param.name); });

// A portal of a level, in a world the level starts in, with the camera that looks down on it from the
// south at the middle of the picture.
struct PortalView {
    World world;
    const char* camera; // the recording's Camera line
};

void PrintTo(const PortalView& v, std::ostream* out) { *out << v.world.name; }

class PortalPicture : public ::testing::TestWithParam<PortalView> {};

TEST_P(PortalPicture, ThePortalStandsOutFromTheGroundAsItsOwnCyan)
{
    // Eighteen seconds in, the portal's pad fills the middle of the picture; the ground lies in front of
    // it to the right. The pad must differ plainly from the ground (a summed channel difference of 120:
    // the crater's grey pad at night was 16 from its ground, a dark disc with a thin rim) and glow a cyan
    // of its own, its blue well above its red, wherever it stands, on sand, grass or the crater's floor.
    const PortalView& view = GetParam();
    const std::string folder = brktest::MakeTempDir("battle-picture");
    WriteText(folder + "/portal.rec", std::string("UI_REGISTER\n\n") + view.camera + "\n");
    Picture picture;
    std::string why;
    ASSERT_TRUE(Shoot(folder,
                      std::string("--level ") + view.world.level +
                          " --size 320x256 --dt 0.25 --ticks 360 --seed 1 --replay portal.rec",
                      picture, why))
        << why;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 256);
    const Colour pad = MedianColour(picture, 0.46, 0.40, 0.54, 0.45);
    const Colour ground = MedianColour(picture, 0.60, 0.50, 0.75, 0.65);
    const int difference = std::abs(pad.r - ground.r) + std::abs(pad.g - ground.g) + std::abs(pad.b - ground.b);
    EXPECT_GE(difference, 120) << view.world.name << ": the portal (" << pad.r << " " << pad.g << " " << pad.b
                               << ") hides in the ground (" << ground.r << " " << ground.g << " " << ground.b << ") in "
                               << folder << "/shot.png";
    EXPECT_GE(pad.b - pad.r, 80) << view.world.name << ": the portal (" << pad.r << " " << pad.g << " " << pad.b
                                 << ") does not glow cyan in " << folder << "/shot.png";
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, PortalPicture,
    ::testing::Values(PortalView{{"crater", "stone_09"}, "Camera 4.0000 POSITION={40 30 -110} ROTATION={0 25 0}"},
                      PortalView{{"dunes", "stone_04"}, "Camera 4.0000 POSITION={0 30 70} ROTATION={0 25 0}"},
                      PortalView{{"highland", "stone_06"}, "Camera 4.0000 POSITION={0 30 70} ROTATION={0 25 0}"}),
    [](const ::testing::TestParamInfo<PortalView>& info) { return std::string(info.param.world.name); });

} // namespace
