// The scenedump tool over the model files of the shared test material: each prints the description
// of what the model readers built. Skipped when the tool or the material is absent.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

struct ToolRun {
    int exit_code = -1;
    std::string out;
};

// Runs scenedump on a file in its own folder (names resolve beside it).
ToolRun Scenedump(const std::string& relative)
{
    const std::filesystem::path file(brktest::TestDataPath(relative));
    const std::string tool = std::string(BRK_BINARY_DIR) + "/tools/scenedump";
    const std::string command =
        "cd '" + file.parent_path().string() + "' && '" + tool + "' '" + file.filename().string() + "' 2>/dev/null";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(ScenedumpModels, DescribesEachFormat)
{
    if (!std::filesystem::exists(std::string(BRK_BINARY_DIR) + "/tools/scenedump"))
        GTEST_SKIP() << "tools/scenedump is not built in " << BRK_BINARY_DIR;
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
        const ToolRun run = Scenedump(c.file);
        EXPECT_EQ(run.exit_code, 0) << c.file;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.file << "\n" << run.out.substr(0, 400);
    }
}
