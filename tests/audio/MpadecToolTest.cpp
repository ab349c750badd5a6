// The MPEG audio decoding tool, run as a program: a stream of silent frames decodes, and an input that
// cannot be read ends with a message that says what is wrong with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// `count` MPEG-1 Layer III frames (128 kbit/s, 44100 Hz, joint stereo) whose side information and main
// data are all zero: valid frames of silence, 417 bytes each.
std::string SilentFrames(int count)
{
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x64';
    std::string stream;
    for (int i = 0; i < count; ++i)
        stream += frame;
    return stream;
}

class MpadecTool : public testing::Test {
protected:
    void SetUp() override { BRK_REQUIRE_TOOL("mpadec"); }
};

TEST_F(MpadecTool, DecodesFramesOfSilence)
{
    const fs::path folder = brktest::MakeTempDir("mpadec");
    {
        std::ofstream out(folder / "quiet.mp3", std::ios::binary);
        out << SilentFrames(8);
    }
    const brktest::ToolRun run =
        brktest::RunTool("mpadec", {(folder / "quiet.mp3").string(), (folder / "quiet.pcm").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("44100 Hz, 2 channel(s)"), std::string::npos) << run.err;
    const auto pcm = brktest::ReadWholeFile((folder / "quiet.pcm").string());
    ASSERT_TRUE(pcm);
    EXPECT_GT(pcm->size(), 0u);
    EXPECT_EQ(pcm->find_first_not_of('\0'), std::string::npos); // silence
}

TEST_F(MpadecTool, AnUnreadableInputSaysWhatIsWrong)
{
    const fs::path folder = brktest::MakeTempDir("mpadec");
    fs::create_directories(folder / "afolder");
    const struct {
        fs::path input;
        const char* message;
    } cases[] = {
        {folder / "missing.mp3", "File does not exist!"},
        {folder / "afolder", "Not a file!"},
    };
    for (const auto& c : cases) {
        const brktest::ToolRun run = brktest::RunTool("mpadec", {c.input.string(), (folder / "out.pcm").string()});
        EXPECT_NE(run.exitCode, 0) << c.input;
        EXPECT_NE(run.exitCode, -1) << "crashed: " << c.input;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.input << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(folder / "out.pcm"));
}

} // namespace
