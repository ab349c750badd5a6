// Animated sprites: the "ANIMSPRITE" reader, the frame and blend from the time, and the cross-fade
// drawn as two passes.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/animsprite/AnimSprite.h"
#include "engine/maps/Map.h"
#include "tests/engine/SpriteTestImages.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

// Fixture shared by the tests: four solid 2x2 images that differ in colour, held in an in-memory
// file provider, and a renderer that logs every call it receives.
struct anim_files_c {
    CMemoryFileProvider files;
    brktest::RecordingRenderer r;
    anim_files_c()
    {
        files.Add("f0.png", brktest::MakeSolidPng(2, 2, 10, 0, 0));
        files.Add("f1.png", brktest::MakeSolidPng(2, 2, 20, 0, 0));
        files.Add("f2.png", brktest::MakeSolidPng(2, 2, 30, 0, 0));
        files.Add("a.png", brktest::MakeSolidPng(2, 2, 99, 99, 99));
    }
    // Stores the text as fire.anim and reads it under the name "fire"; the tests call this more
    // than once on one fixture with different text. A sprite that reads is labelled "fire" in the
    // log, so its draw calls print that name, while a rejected file returns null with no label
    // set.
    std::unique_ptr<anim_sprite_c> read(const std::string& text)
    {
        files.Add("fire.anim", text);
        auto s = std::unique_ptr<anim_sprite_c>(anim_sprite_c::read("fire", CMemoryFile("fire.anim"), &r));
        if (s)
            r.log.set_label(s.get(), "fire");
        return s;
    }
};

// The header must be upper case, but "map" is accepted in lower case, and the second frame carries
// an XP= image that is loaded along with it.
const char* kThreeFrames = "ANIMSPRITE\nMap f0.png\nMap f1.png XP=a.png\nmap f2.png\nFramesPerSecond 30\n";

} // namespace

TEST(AnimSprite, ReaderBuildsOneFramePerMap)
{
    anim_files_c f;
    // A header in the wrong case gives null rather than a fatal error.
    EXPECT_EQ(f.read("AnimSprite\n"), nullptr);
    auto s = f.read(kThreeFrames);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_frame_count(), 3u);
    // Filtering is on when the file does not mention it.
    EXPECT_TRUE(s->flags & anim_sprite_c::kFiltering);
    const auto made = f.r.log.lines("create_texture");
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NE(made[1].find("a.png"), std::string::npos);

    // A file with no Map lines still reads, with no map at all, and "Filtering 0" clears the flag.
    auto empty = f.read("ANIMSPRITE\nFiltering 0\nFramesPerSecond 12\n");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_map(), nullptr);
    EXPECT_FALSE(empty->flags & anim_sprite_c::kFiltering);
    std::ostringstream os;
    empty->describe(os);
    EXPECT_NE(os.str().find("FPS: 12\nFrames: 0\n"), std::string::npos) << os.str();
    // describe prints a Filtering line only while the flag is set.
    EXPECT_EQ(os.str().find("Filtering"), std::string::npos);

    // Unlike a bad header, an unknown command is fatal.
    EXPECT_FATAL(f.read("ANIMSPRITE\nSpeed 3\n"), "Q5K", "Unknown command!");
}

TEST(AnimSprite, CrossFadeDrawsTwoPasses)
{
    anim_files_c f;
    auto s = f.read(kThreeFrames);
    ASSERT_NE(s, nullptr);
    auto* map = static_cast<sequent_map_c*>(s->get_map());

    // 0.05 s at 30 frames per second is 1.5 frames; with filtering the whole part goes to frame
    // and the fraction to blend, so two passes are drawn at blend 0.5.
    s->set_time(0.05f); // 1.5 frames
    EXPECT_FLOAT_EQ(s->frame, 1.0f);
    EXPECT_FLOAT_EQ(s->blend, 0.5f);
    f.r.log.clear();
    s->draw_transparent();
    EXPECT_EQ(f.r.log.lines("draw_sprite"),
              (std::vector<std::string>{"draw_sprite(fire, 0.5, 0)", "draw_sprite(fire, 0.5, 1)"}));
    EXPECT_EQ(map->get_texture(), map->texture_at(2)); // the next frame was drawn last

    // On a frame exactly: one pass.
    f.r.log.clear();
    s->set_time(0.0f);
    s->draw_opaque();
    EXPECT_EQ(f.r.log.lines("draw_sprite"), std::vector<std::string>{"draw_sprite(fire, 0, 0)"});
    EXPECT_EQ(map->get_texture(), map->texture_at(0));

    // Without filtering the fractional frame goes to the map in one pass.
    s->flags &= ~anim_sprite_c::kFiltering;
    // Without filtering, frame keeps the 1.5 and blend stays 0; the map shows texture 1, the whole
    // part of the frame.
    s->set_time(0.05f);
    EXPECT_FLOAT_EQ(s->frame, 1.5f);
    EXPECT_EQ(s->blend, 0.0f);
    f.r.log.clear();
    s->draw_transparent();
    EXPECT_EQ(f.r.log.lines("draw_sprite"), std::vector<std::string>{"draw_sprite(fire, 0, 0)"});
    EXPECT_EQ(map->get_texture(), map->texture_at(1));
}

TEST(AnimSprite, LoopingAndBidirectionalComeFromTheFile)
{
    anim_files_c f;
    auto once = f.read(std::string(kThreeFrames) + "Looping 0\nFiltering 0\n");
    auto* map = static_cast<sequent_map_c*>(once->get_map());
    // With Looping 0, 10 s at 30 fps is frame 300, which is held at index 2, the last of the three
    // frames.
    once->set_time(10.0f); // frame 300: held at the last
    once->draw_opaque();
    EXPECT_EQ(map->get_texture(), map->texture_at(2));
    auto looped = f.read(std::string(kThreeFrames) + "Filtering 0\n");
    auto* loop_map = static_cast<sequent_map_c*>(looped->get_map());
    // With looping, frame 4 of three frames wraps to 4 - 3 = 1; the small extra time keeps 4/30 x
    // 30 from rounding to just under 4, which would give frame 3 and wrap to 0.
    looped->set_time(4.0f / 30.0f + 1e-4f); // frame 4 wraps to 1
    looped->draw_opaque();
    EXPECT_EQ(loop_map->get_texture(), loop_map->texture_at(1));
}
