/*
 * Finds test material, fixtures and tools from environment overrides or build-time defaults, makes
 * fresh folders under the process's private home, and runs programs through the shell. Each run
 * sends its output to files and reads them back into a result. ErrorCapture points the error log
 * at its own buffer while it lives and puts stderr back when it ends.
 */
#include "tests/support/TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#ifndef BRK_TESTDATA_DIR
#define BRK_TESTDATA_DIR "../shared/testdata"
#endif
#ifndef BRK_BINARY_DIR
#define BRK_BINARY_DIR "build"
#endif
#ifndef BRK_SOURCE_DIR
#define BRK_SOURCE_DIR "."
#endif

namespace brktest {

std::string TestDataPath(const std::string& relative)
{
    const char* override = std::getenv("BRK_TESTDATA_DIR");
    // The environment variable wins only when it is set and not empty; an empty `relative` gives
    // the base folder itself.
    std::string base = override && *override ? override : BRK_TESTDATA_DIR;
    return relative.empty() ? base : base + "/" + relative;
}

bool HasTestData(const std::string& relative) { return std::filesystem::exists(TestDataPath(relative)); }

std::string FixturePath(const std::string& relative)
{
    return std::string(BRK_SOURCE_DIR) + "/tests/fixtures/" + relative;
}

std::string TempHome()
{
    const char* home = std::getenv("BRANDELKORUM_HOME");
    // Falls back to the system's temporary folder when BRANDELKORUM_HOME is unset, as it is when
    // the test main could not make its folder.
    return home ? home : std::filesystem::temp_directory_path().string();
}

std::string MakeTempDir(const std::string& prefix)
{
    // Shared by all calls in the process, so prefix "t" gives t0, t1 and so on, even across
    // threads.
    static std::atomic<int> serial{0};
    std::filesystem::path dir = std::filesystem::path(TempHome()) / (prefix + std::to_string(serial++));
    // A folder of the same name left from earlier is emptied first, so the result always starts
    // empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

GameProgramRun RunGameProgram(const std::string& program, const std::string& arguments, const std::string& tag,
                              const std::string& folder)
{
    const std::string where = folder.empty() ? MakeTempDir(tag) : folder;
    const std::string command =
        "cd '" + where + "' && LSAN_OPTIONS=detect_leaks=0 '" + program + "' " + arguments + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    GameProgramRun run;
    // A program ended by a signal has no exit status and reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // An output file that cannot be read counts as empty output.
    run.out = ReadWholeFile(where + "/out.txt").value_or("");
    run.err = ReadWholeFile(where + "/err.txt").value_or("");
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        run.lines.push_back(line);
    return run;
}

std::string ToolPath(const std::string& name) { return std::string(BRK_BINARY_DIR) + "/tools/" + name; }

ToolRun RunTool(const std::string& name, const std::vector<std::string>& args, const std::string& folder)
{
    // Output files go to a folder of their own, so they never land in `folder`.
    const std::string outputs = MakeTempDir("run");
    std::string command;
    if (!folder.empty())
        command = "cd '" + folder + "' && ";
    command += "'" + ToolPath(name) + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    command += " >'" + outputs + "/out' 2>'" + outputs + "/err'";
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(outputs + "/out").value_or("");
    run.err = ReadWholeFile(outputs + "/err").value_or("");
    return run;
}

ErrorCapture::ErrorCapture()
{
    buffer_[0] = '\0';
    ErrorLog::SetTextSink(buffer_, sizeof buffer_);
    // A null stream silences the log while the buffer collects its text.
    ErrorLog::SetLogStream(nullptr);
}

ErrorCapture::~ErrorCapture()
{
    ErrorLog::SetTextSink(nullptr, 0);
    ErrorLog::SetLogStream(stderr);
}

void ErrorCapture::Clear()
{
    buffer_[0] = '\0';
    ErrorLog::SetTextSink(buffer_, sizeof buffer_);
}

} // namespace brktest
