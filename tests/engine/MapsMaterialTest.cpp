// Maps (still and sequent), the pixel map's tiling and grid, and materials with their owned maps.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/maps/Map.h"
#include "engine/maps/PixelMap.h"
#include "engine/material/Material.h"
#include "engine/texture/Texture.h"
#include "engine/texture/TextureDesc.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

// Four distinct spot textures, numbered by the order of their requests.
struct sequence_c {
    brktest::RecordingRenderer r;
    std::vector<texture_desc_c> requests;
    sequence_c()
    {
        // Each request gets a different first value (0.1 to 0.4), so the renderer makes four
        // textures instead of sharing one, as equal requests do below.
        for (int i = 0; i < 4; ++i)
            requests.emplace_back(0.1f * static_cast<float>(i + 1), 8);
    }
    // Walks the renderer's texture list from get_first() along next and returns the texture's
    // place in it, or −1 when the pointer is not in the list.
    int index_of(const texture_c* t) const
    {
        int i = 0;
        for (const texture_c* p = r.get_first(); p; p = p->next, ++i)
            if (p == t)
                return i;
        return -1;
    }
};

} // namespace

TEST(Maps, SequentMapFrameSelection)
{
    struct row {
        bool looping, ping_pong;
        float t;
        int expected;
    } rows[] = {
        {false, false, 0.35f, 3}, {false, false, 0.45f, 3}, {true, false, 0.45f, 0}, {true, true, 0.45f, 3},
        {true, true, 0.55f, 2},   {true, true, 0.85f, 0},   {true, true, 0.95f, 1},  {false, false, -5.0f, 0},
        {true, true, -0.05f, 0},  {true, false, 1.25f, 0},  {false, false, 0.0f, 0}, {true, true, 1e30f, -1},
    };
    // Four frames at rate 10: frame = floor(t × 10). Without looping the frame is clamped to 0..3,
    // so 0.45 (frame 4) stays on 3. Looping takes it mod 4, giving 0. Ping-pong runs 0 1 2 3 3 2 1
    // 0 over eight frames, so frame 4 is 3, 5 is 2, 8 is 0 and 9 is 1. Negative times give 0, and
    // 1.25 looping is frame 12, index 0.
    for (const row& x : rows) {
        sequence_c s;
        sequent_map_c map(&s.r, s.requests.data(), 4, 0, 10.0f, x.looping, x.ping_pong);
        // Before any time is set, the map shows its first texture.
        EXPECT_EQ(s.index_of(map.get_texture()), 0);
        map.set_time(x.t);
        if (x.expected >= 0)
            EXPECT_EQ(s.index_of(map.get_current_texture()), x.expected)
                << "t " << x.t << " looping " << x.looping << " ping-pong " << x.ping_pong;
        else
            EXPECT_NE(map.get_current_texture(), nullptr); // far out of range: still one of the four
    }
}

TEST(Maps, FirstFrameShiftsTheSequence)
{
    sequence_c s;
    // Frames are counted from 5 here: frame n shows index n − 5, and earlier frames show index 0.
    sequent_map_c map(&s.r, s.requests.data(), 4, 5, 10.0f, false, false);
    map.set_time(0.45f); // frame 4, before the first frame
    EXPECT_EQ(s.index_of(map.get_texture()), 0);
    map.set_time(0.75f); // frame 7: index 2
    EXPECT_EQ(s.index_of(map.get_texture()), 2);
}

TEST(Maps, ReferencesAreTakenAndGivenBack)
{
    sequence_c s;
    {
        still_map_c still(&s.r, s.requests[0]);
        // Building the still map takes one reference on its texture, and its clone takes a second
        // on the same texture.
        EXPECT_EQ(still.get_texture()->get_hits(), 1);
        std::unique_ptr<map_c> copy(still.clone());
        EXPECT_EQ(copy->get_texture(), still.get_texture());
        EXPECT_EQ(still.get_texture()->get_hits(), 2);
        EXPECT_EQ(copy->get_texture_count(), 1u);

        sequent_map_c seq(&s.r, s.requests.data(), 4, 0, 1.0f, true, false);
        std::unique_ptr<map_c> seq_copy(seq.clone());
        EXPECT_EQ(seq_copy->get_texture_count(), 4u);
        // The still map, its clone, the sequent map and its clone all reference texture 0, so it
        // holds 4; texture 3 is held only by the sequent map and its clone, so 2.
        EXPECT_EQ(seq.texture_at(0)->get_hits(), 4);
        EXPECT_EQ(seq.texture_at(3)->get_hits(), 2);
    }
    // Leaving the scope destroys all four maps, and every reference they took is given back.
    for (const texture_c* t = s.r.get_first(); t; t = t->next)
        EXPECT_EQ(t->get_hits(), 0);
}

TEST(PixelMap, TileCounting)
{
    struct row {
        int side, length;
        std::vector<int> tiles;
    } rows[] = {
        {512, 800, {512, 256, 32}},
        {512, 600, {512, 64, 16, 8}},
        {256, 1024, {256, 256, 256, 256}},
        {256, 768, {256, 256, 256}},
        {8, 13, {8, 4, 1}},
        {0, 3, {1, 1, 1}}, // a side below one pixel still advances
        {64, 0, {}},
    };
    // count_tiles fills sizes with tile lengths and returns how many. As many full-side tiles as
    // fit come first, and the rest is split into falling powers of two. For 800 over 512 that is
    // 512, then 288 = 256 + 32; for 600 it is 512, then 88 = 64 + 16 + 8. A length of 0 gives no
    // tiles.
    for (const row& x : rows) {
        std::vector<int32_t> sizes(64);
        const uint32_t n = pixel_map_c::count_tiles(x.side, x.length, sizes.data());
        sizes.resize(n);
        EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.end()), x.tiles) << x.side << " over " << x.length;
    }
}

namespace {

// Loads a shared PNG from the test data into the provider as "pic.png"; ok stays false when the
// file cannot be read, and the test is then skipped.
struct pixel_map_fixture_c {
    brktest::RecordingRenderer r;
    CMemoryFileProvider files;
    bool ok = false;
    pixel_map_fixture_c()
    {
        const std::string path = brktest::TestDataPath("png/primary/basn2c08.png");
        if (auto bytes = brktest::ReadWholeFile(path)) {
            files.Add("pic.png", *bytes);
            ok = true;
        }
    }
};

} // namespace

TEST(PixelMap, GridOfTilesOnTheScreen)
{
    pixel_map_fixture_c f;
    if (!f.ok)
        GTEST_SKIP() << "shared test material not found: png/primary/basn2c08.png";
    // With 256-pixel textures, a 1024 × 768 screen splits into 4 × 3 full tiles, one texture each.
    f.r.max_texture_size = 256;
    f.r.set_screen_size(1024, 768);
    // The 0.25 and true come back in the description as the transparency and "Additive".
    pixel_map_c map("overlay", "pic.png", 0.25f, true, &f.r);
    EXPECT_EQ(map.get_columns(), 0u); // no grid before the first apply
    f.r.log.clear();
    // The first apply, passed no camera, builds the grid and creates the twelve tile textures.
    map.apply(nullptr, 0.0f);
    ASSERT_EQ(map.get_columns(), 4u);
    ASSERT_EQ(map.get_rows(), 3u);
    EXPECT_EQ(map.get_primitive_count(0), 12);
    EXPECT_EQ(map.get_primitive_count(4), 12);
    EXPECT_EQ(map.get_primitive_count(3), 0);

    const auto created = f.r.log.lines("create_texture");
    ASSERT_EQ(created.size(), 12u);
    // Each tile texture is keyed by the image path plus its number in brackets, 1 to 12, which
    // keeps the tiles separate textures.
    EXPECT_EQ(created[0], "create_texture(\"Image=\"\\pic.png (1)\" Mip=0 Filt=0 HQ=1 Fix=1\", 256x256/2, 0, 0, 1, 1)");
    EXPECT_NE(created[11].find("\\pic.png (12)"), std::string::npos);
    EXPECT_EQ(f.r.log.names().back(), "draw_pixel_map");

    // 5 x 4 vertices from (-1, 1) at the top left to (1, -1); cells share their corners.
    const pixel_map_vertex_c* v = map.get_vertices();
    EXPECT_FLOAT_EQ(v[0].x, -1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 1.0f);
    EXPECT_FLOAT_EQ(v[19].x, 1.0f);
    EXPECT_FLOAT_EQ(v[19].y, -1.0f);
    // v[6] is column 1, row 1: x = −1 + 2 × 1/4 = −0.5 and y = 1 − 2 × 1/3 = 1/3.
    EXPECT_FLOAT_EQ(v[6].x, -0.5f);
    EXPECT_NEAR(v[6].y, 1.0f / 3.0f, 1e-6f);
    const pixel_map_cell_c& cell = map.get_cells()[5]; // row 1, column 1
    // With rows of 5 vertices, the corners run top-left, top-right, bottom-right, bottom-left: 6,
    // 7, 12, 11.
    EXPECT_EQ(cell.corners[0], &v[6]);
    EXPECT_EQ(cell.corners[1], &v[7]);
    EXPECT_EQ(cell.corners[2], &v[12]);
    EXPECT_EQ(cell.corners[3], &v[11]);
    ASSERT_NE(cell.map, nullptr);
    EXPECT_EQ(cell.map->get_texture()->get_width(), 256);

    // The same screen: no rebuild. A new size rebuilds.
    f.r.log.clear();
    map.apply(nullptr, 1.0f);
    // Only the draw is logged, and no texture is created again.
    EXPECT_EQ(f.r.log.names(), (std::vector<std::string>{"draw_pixel_map"}));
    f.r.max_texture_size = 1024;
    f.r.set_screen_size(800, 600);
    // With 1024-pixel textures the 800 × 600 screen is tiled as 512 + 256 + 32 across and 512 + 64
    // + 16 + 8 down, which gives 3 × 4 cells and 12 maps, as in the tile counting cases.
    map.apply(nullptr, 2.0f);
    EXPECT_EQ(map.get_columns(), 3u);
    EXPECT_EQ(map.get_rows(), 4u);

    std::ostringstream os;
    map.describe(os);
    EXPECT_EQ(os.str(), "PIXEL MAP \"overlay\"\nImage \"\\pic.png\"\nGrid: 3x4\nMaps: 12\nScreen Size: 800x600\n"
                        "Additive\nTransparency: 0.25\n");

    // A clone starts without a grid; a zero-sized screen draws nothing and builds nothing.
    std::unique_ptr<process_c> copy(map.clone());
    EXPECT_EQ(static_cast<pixel_map_c*>(copy.get())->get_columns(), 0u);
    f.r.set_screen_size(0, 0);
    f.r.log.clear();
    map.apply(nullptr, 3.0f);
    // The grid is dropped and not rebuilt while the screen has no size.
    EXPECT_EQ(map.get_columns(), 0u);
    EXPECT_EQ(f.r.log.count("draw_pixel_map"), 0);
}

TEST(Material, DefaultsAndOpacity)
{
    material_c m;
    EXPECT_TRUE(m.is_opaque());
    EXPECT_FLOAT_EQ(m.point_size, 1.0f);
    EXPECT_EQ(m.get_color_map(), nullptr);
    for (float c : m.color)
        EXPECT_EQ(c, 0.0f);

    struct row {
        uint32_t flags;
        float transparency;
        bool opaque;
    } rows[] = {
        {0, 0.0f, true},
        {material_c::ADDITIVE, 0.0f, false},
        {material_c::ANTIALIASING, 0.0f, false},
        {0, 0.1f, false},
        {material_c::DOUBLE_SIDED | material_c::SMOOTHING, 0.0f, true},
    };
    // Additive or antialiased drawing, or a transparency of 0.1, makes the material non-opaque;
    // the double-sided and smoothing flags leave it opaque.
    for (const row& x : rows) {
        material_c t;
        t.flags = x.flags;
        t.transparency = x.transparency;
        EXPECT_EQ(t.is_opaque(), x.opaque);
    }
}

TEST(Material, MapsAreOwnedCopiedAndReplaced)
{
    brktest::RecordingRenderer r;
    const texture_desc_c a(0.5f, 8), b(0.25f, 8);
    texture_c* ta;
    {
        material_c m;
        // set_color_map takes ownership of the new map, whose texture then has one reference.
        m.set_color_map(new still_map_c(&r, a));
        ta = m.get_color_map()->get_texture();
        EXPECT_EQ(ta->get_hits(), 1);
        {
            // Copying the material copies its map as a new object that references the same
            // texture.
            material_c copy(m);
            EXPECT_NE(copy.get_color_map(), m.get_color_map());
            EXPECT_EQ(ta->get_hits(), 2);
        }
        EXPECT_EQ(ta->get_hits(), 1); // the copy's map went with it; the original's stays
        m.set_color_map(new still_map_c(&r, b));
        EXPECT_EQ(ta->get_hits(), 0); // the replaced map was deleted

        material_c assigned;
        assigned.set_specular_map(new still_map_c(&r, a));
        // Assignment replaces every map with the source's: the specular map, which m lacks, is
        // removed, and the colour map is copied.
        assigned = m;
        EXPECT_EQ(assigned.get_specular_map(), nullptr);
        EXPECT_NE(assigned.get_color_map(), nullptr);
    }
    for (const texture_c* t = r.get_first(); t; t = t->next)
        EXPECT_EQ(t->get_hits(), 0);
}

TEST(Material, EnvelopesAnimateTheCopyItself)
{
    material_c m;
    auto* e = new envelope_c(1, 2);
    for (float t : {0.0f, 1.0f}) {
        envelope_c::key_c* k = e->add_key();
        k->time = t;
        k->shape = envelope_c::SHAPE_LINEAR;
        k->values[0] = t;
    }
    // The envelope is bound to m's transparency, but the copy's envelope drives the copy's own
    // field. Its linear keys 0 → 0 and 1 → 1 give 0.5 at time 0.5, and m stays at 0.
    m.add_envelope(e, &m.transparency);
    material_c copy(m);
    copy.set_time(0.5f);
    EXPECT_FLOAT_EQ(copy.transparency, 0.5f);
    EXPECT_FLOAT_EQ(m.transparency, 0.0f);
    EXPECT_FALSE(copy.is_opaque());
}

TEST(Material, Describe)
{
    material_c m;
    m.color[0] = 1.0f;
    m.color[1] = 0.5f;
    m.diffusion = 0.8f;
    std::ostringstream plain;
    m.describe(plain);
    // Colour 1, 0.5, 0 is written as 0xFF7F00. Luminosity, glossiness, reflectivity, transparency
    // and the maps are left out here, while diffusion, specularity and point size are written even
    // at their plain values.
    EXPECT_EQ(plain.str(), "Color: 0xFF7F00\nDiffusion: 0.8\nSpecularity: 0\nPoint/Line Size: 1\n");

    brktest::RecordingRenderer r;
    material_c full;
    full.flags = material_c::DOUBLE_SIDED | material_c::ADDITIVE | material_c::COLOR_HIGHLIGHTS;
    full.set_color_map(new still_map_c(&r, texture_desc_c(0.5f, 8)));
    full.set_specular_map(new still_map_c(&r, texture_desc_c(0.7f, 8)));
    full.luminosity = 0.5f;
    full.specularity = 0.25f;
    full.glossiness = 0.75f;
    full.reflectivity = 0.1f;
    full.transparency = 0.3f;
    std::ostringstream os;
    full.describe(os);
    // Flags come first, then the colour and its map; the specular map follows glossiness.
    EXPECT_EQ(os.str(), "Double Sided\nAdditive\nColor Highlights\nColor: 0x000000\nColor Map\nLuminosity: 0.5\n"
                        "Diffusion: 0\nSpecularity: 0.25\nGlossiness: 0.75\nSpecular Map\nReflectivity: 0.1\n"
                        "Transparency: 0.3\nPoint/Line Size: 1\n");

    // With specularity 0 neither the glossiness nor the specular map is written.
    full.specularity = 0.0f;
    std::ostringstream off;
    full.describe(off);
    EXPECT_EQ(off.str().find("Glossiness"), std::string::npos);
    EXPECT_EQ(off.str().find("Specular Map"), std::string::npos);
}
