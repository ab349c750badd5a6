// scenedump --png: the headless preview of scene, model and effect files through the OpenGL renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image/Image.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Showcase() { return brktest::FixturePath("engine/showcase"); }

// The preview of the showcase scene: its own camera and lights, the size asked for, and a picture
// that is not one colour.
TEST(ScenedumpPng, RendersASceneFileAtTheTimeAndSize)
{
    BRK_REQUIRE_TOOL("scenedump");
    const std::string out = brktest::MakeTempDir("preview") + "/scene.png";
    const brktest::ToolRun run = brktest::RunTool(
        "scenedump", {"showcase.scene", "--png", out, "--time", "1.5", "--size", "160x90"}, Showcase());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("160x90 at 1.5 s"), std::string::npos) << run.out;
    const image_c picture(out.c_str(), IMAGE_FORMAT_RGB);
    ASSERT_TRUE(picture.is_valid());
    EXPECT_EQ(picture.width, 160);
    EXPECT_EQ(picture.height, 90);
    int different = 0;
    for (std::size_t i = 3; i < picture.buffer_size(); i += 3)
        different += picture.pixels[i] != picture.pixels[0] ? 1 : 0;
    EXPECT_GT(different, 160 * 90 / 4);
}

// A model or effect file alone is shown lit and framed by a default camera: the gem fills the middle
// of the picture with its lit green faces, over the preview's dark background.
TEST(ScenedumpPng, FramesAModelFileWithADefaultCameraAndLight)
{
    BRK_REQUIRE_TOOL("scenedump");
    const std::string folder = brktest::MakeTempDir("preview");
    struct Case {
        const char* file;
        int min_green_share; // percent of the pixels
    } cases[] = {{"gem.ase", 8}, {"sun.flare", 0}};
    for (const Case& c : cases) {
        const std::string out = folder + "/" + c.file + ".png";
        const brktest::ToolRun run = brktest::RunTool("scenedump", {c.file, "--png", out}, Showcase());
        ASSERT_EQ(run.exitCode, 0) << c.file << ": " << run.err;
        const image_c picture(out.c_str(), IMAGE_FORMAT_RGB);
        ASSERT_TRUE(picture.is_valid()) << c.file;
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        const uint8_t* middle = picture.row(240) + 320 * 3;
        EXPECT_GT(middle[0] + middle[1] + middle[2], 150) << c.file << ": the middle is lit";
        const uint8_t* corner = picture.row(2) + 2 * 3;
        EXPECT_LT(corner[0] + corner[1] + corner[2], 150) << c.file << ": the corner is background";
        int green = 0;
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x) {
                const uint8_t* p = picture.row(y) + x * 3;
                green += p[1] > p[0] + 40 && p[1] > p[2] + 20 ? 1 : 0;
            }
        EXPECT_GE(green * 100, c.min_green_share * picture.width * picture.height) << c.file;
    }
}

TEST(ScenedumpPng, RefusesBadArguments)
{
    BRK_REQUIRE_TOOL("scenedump");
    const std::string out = brktest::MakeTempDir("preview") + "/bad.png";
    const std::vector<std::vector<std::string>> bad = {
        {"showcase.scene", "--png", out, "--size", "0x90"},
        {"showcase.scene", "--png", out, "--size", "160"},
        {"showcase.scene", "--png", out, "--size", "160x90x2"},
        {"showcase.scene", "--png", out, "--time", "-1"},
        {"showcase.scene", "--png", out, "--time", "soon"},
        {"showcase.scene", "--time", "1"}, // a time belongs to a picture
        {"showcase.scene", "--png"},
    };
    for (const auto& args : bad) {
        const brktest::ToolRun run = brktest::RunTool("scenedump", args, Showcase());
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
