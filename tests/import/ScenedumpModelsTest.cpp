// The scenedump tool over the model files of the shared test material: each prints the description
// of what the model readers built. Skipped when the tool or the material is absent.

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

// Runs scenedump on a file in its own folder (names resolve beside it).
brktest::ToolRun Scenedump(const std::string& relative)
{
    const std::filesystem::path file(brktest::TestDataPath(relative));
    return brktest::RunTool("scenedump", {file.filename().string()}, file.parent_path().string());
}

} // namespace

TEST(ScenedumpModels, DescribesEachFormat)
{
    BRK_REQUIRE_TOOL("scenedump");
    BRK_REQUIRE_TESTDATA("models/lws/move_x_oldformat_6.lws");
    struct Case {
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {"models/3ds/CameraRollAnim.3ds", "MESH \"Box01\""},
        {"models/ase/ThreeCubesGreen.ASE", "MESH \"Quader03\""},
        {"models/lws/move_x_oldformat_6.lws", "MESH \"simple_cube\""},
        {"models/lwo2/boxuv.lwo", "MESH \"boxuv.lwo\""},
    };
    for (const Case& c : cases) {
        const brktest::ToolRun run = Scenedump(c.file);
        EXPECT_EQ(run.exitCode, 0) << c.file;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.file << "\n" << run.out.substr(0, 400);
    }
}
