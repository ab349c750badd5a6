// The imgdump tool end to end: its PAM output, its report line and its failure. Skipped when the tool
// has not been built beside the tests.

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/image/Md5.h"
#include "tests/support/TestSupport.h"

namespace {

using brktest::ToolRun;

// Passes the file and, only when a format number is given, that number as the tool's second
// argument.
ToolRun Imgdump(const std::string& file, const char* format = nullptr)
{
    std::vector<std::string> args{file};
    if (format != nullptr)
        args.push_back(format);
    return brktest::RunTool("imgdump", args);
}

// Skips the test when the imgdump tool has not been built beside the tests.
#define REQUIRE_IMGDUMP() BRK_REQUIRE_TOOL("imgdump")

TEST(Imgdump, WritesTheReferenceJpegAsPam)
{
    REQUIRE_IMGDUMP();
    BRK_REQUIRE_TESTDATA("jpeg/testorig.jpg");
    const ToolRun run = Imgdump(brktest::TestDataPath("jpeg/testorig.jpg"), "2");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "width 227 height 149 format 2\n");
    const std::string header = "P7\nWIDTH 227\nHEIGHT 149\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
    // Format 2 gives a PAM header of depth 3 with the RGB tuple type, compared byte for byte
    // before the pixel data that follows it.
    ASSERT_EQ(run.out.substr(0, header.size()), header);
    const std::string pixels = run.out.substr(header.size());
    ASSERT_EQ(pixels.size(), 227u * 149u * 3u);
    // The digest is taken over the same pixels behind a binary PPM (P6) header, so it can match a
    // digest of that picture stored as PPM.
    EXPECT_EQ(brktest::Md5Hex("P6\n227 149\n255\n" + pixels), "dea1d7bbc37e39adf628342c86096641");
}

TEST(Imgdump, BlueFirstPicturesComeOutRedFirst)
{
    REQUIRE_IMGDUMP();
    BRK_REQUIRE_TESTDATA("png/primary/basn6a08.png");
    const std::string file = brktest::TestDataPath("png/primary/basn6a08.png");
    const ToolRun rgba = Imgdump(file, "4");
    const ToolRun bgra = Imgdump(file, "5");
    ASSERT_EQ(rgba.exitCode, 0);
    ASSERT_EQ(bgra.exitCode, 0);
    EXPECT_EQ(bgra.err, "width 32 height 32 format 5\n");
    EXPECT_NE(rgba.out.find("TUPLTYPE RGB_ALPHA\n"), std::string::npos);
    // Both requests give identical output, so the tool writes red first whatever layout it loaded.
    EXPECT_EQ(rgba.out, bgra.out);
    // With no format argument, a grey source comes out as a one-channel greyscale PAM.
    const ToolRun grey = Imgdump(brktest::TestDataPath("png/primary/basn0g08.png"));
    EXPECT_NE(grey.out.find("DEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n"), std::string::npos);
}

TEST(Imgdump, FailuresEndWithTheLoadersMessage)
{
    REQUIRE_IMGDUMP();
    BRK_REQUIRE_TESTDATA("png/corrupt/xd0n2c08.png");
    const ToolRun run = Imgdump(brktest::TestDataPath("png/corrupt/xd0n2c08.png"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("IMAGE"), std::string::npos);
    EXPECT_NE(run.err.find("Invalid IHDR data"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
    // An unknown format number ends with exit code 2, which is separate from the nonzero code of a
    // load failure.
    EXPECT_EQ(Imgdump(brktest::TestDataPath("jpeg/testorig.jpg"), "9").exitCode, 2);
}

} // namespace
