#include "app/ProgramEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "ai/ComputerOpponent.h"
#include "app/CommandLine.h"
#include "app/FrontEndScreens.h"
#include "app/film/IntroFilm.h"
#include "app/setup/SetupDialog.h"
#include "app/GameRun.h"
#include "app/LevelTables.h"
#include "app/MainWindow.h"
#include "app/MessageLoop.h"
#include "app/startup/Startup.h"
#include "audio/dsound/DirectSoundAudio.h"
#include "base/archive/ArchivePair.h"
#include "base/filesystem/DiskFileProvider.h"
#include "base/filesystem/FileShell.h"
#include "base/errors/ErrorLog.h"
#include "engine/render/Renderer.h"
#include "platform/process/StopSignal.h"
#include "platform/window/Window.h"
#include "world/level/LevelSeed.h"

using namespace plat;

namespace {

constexpr const char* kProgramName = "Brandelkorum";
constexpr const char* kMakerName = "Tarn Hollows";
constexpr const char* kSetupStrings = "text\\setup.txt";
constexpr const char* kMainArchive = "brandelkorum.zrk";
constexpr const char* kPatchArchive = "patch.zrk";
constexpr int kStartFailedExitCode = 1;

// Error boxes open over the desktop until the main window exists; the desktop has no window of ours,
// so a handle of its own stands for it.
char g_desktop = 0;

// The folder of the running executable (the archives lie beside it), with a trailing slash.
std::string ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "";
    return self.parent_path().string() + "/";
}

int BadArguments(const std::string& reason)
{
    CommandLineParse parse;
    parse.error = reason;
    std::fputs(BadArgumentsText(parse).c_str(), stderr);
    return kBadArgumentsExitCode;
}

// A level's name outside the tables names a layout file at the archive's top: letters, digits and "_".
bool IsPlainLevelName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool IsReadableFile(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// Whether the file can be made or replaced, found without leaving a file behind: an existing one must
// be writable, a new one is made and removed again.
bool CanWriteFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) == 0;
    const int probe = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (probe < 0)
        return false;
    ::close(probe);
    ::unlink(path.c_str());
    return true;
}

// The intro film in the main window: its frames through the renderer's buffer swap, its sound on the
// window's audio device (none without an output).
void PlayIntroFilm(WindowHandle window, const std::string& file)
{
    GlIntroFilmScreen screen(window, [] {
        if (renderer_c* renderer = MainWindowRenderer())
            renderer->swap_buffers();
    });
    IntroFilmServices services;
    services.window = window;
    services.screen = &screen;
    if (auto* audio = dynamic_cast<CDirectSoundAudio*>(MainWindowAudio()))
        services.sound = audio->GetDirectSound();
    IntroVideoPlayer(nullptr, kProgramName, file.c_str(), services);
}

} // namespace

int GameMain(int argc, const char* const* argv)
{
    const CommandLineParse parse = ParseCommandLine(argc, argv);
    if (!parse.ok) {
        std::fputs(BadArgumentsText(parse).c_str(), stderr);
        return kBadArgumentsExitCode;
    }
    const GameCommandLine& options = parse.options;
    if (options.help) {
        std::printf("%s\n\nlevels (--level NAME, or --level KIND SIDE N):\n%s", kCommandLineUsage,
                    LevelListText().c_str());
        return 0;
    }
    // SIGTERM and SIGINT end the run (before SDL starts: it keeps a handler it finds).
    plat::InstallStopSignals();
    set_world_seed(WorldSeed(options));
    // The menus, the end-of-mission screen and the loading screen.
    RegisterFrontEndScreens();

    // The level of the command line, checked before anything starts.
    LevelSession start;
    std::string startLayout; // a level outside the tables, checked once the archives are open
    bool directLevel = options.levelBy != GameCommandLine::LevelBy::None || !HasMainMenu();
    if (options.levelBy == GameCommandLine::LevelBy::Name) {
        const std::optional<LevelChoice> choice = FindLevelByLayoutName(options.layoutName);
        if (choice)
            start = {choice->gameKind, choice->side, choice->level};
        else if (IsPlainLevelName(options.layoutName))
            startLayout = options.layoutName;
        else
            return BadArguments("no level " + options.layoutName);
    } else if (options.levelBy == GameCommandLine::LevelBy::Table) {
        // Refused in the error's own line: the tables' warning would only say it twice.
        if (!IsLevelAvailable(options.gameKind, options.side, options.level)) {
            const std::string range = LevelRangeText(options.gameKind, options.side);
            return BadArguments("no such level in the tables" + (range.empty() ? "" : ": " + range));
        }
        start = {options.gameKind, options.side, options.level};
    }

    // The recording is written while the level runs, the screenshot when it ends: a file that cannot be
    // made ends the run now, in one line, rather than after a level that was played for nothing.
    if (!options.record.empty()) {
        std::FILE* probe = std::fopen(options.record.c_str(), "ab");
        if (probe == nullptr) {
            std::fprintf(stderr, "brandelkorum: the recording %s cannot be written\n", options.record.c_str());
            return kStartFailedExitCode;
        }
        std::fclose(probe);
    }
    if (!options.screenshot.empty() && !CanWriteFile(options.screenshot)) {
        std::fprintf(stderr, "brandelkorum: the screenshot %s cannot be written\n", options.screenshot.c_str());
        return kStartFailedExitCode;
    }

    if (options.headless) {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("ALSOFT_DRIVERS", "null", 1);
    }
    ProgramRun().Configure(options);

    // 1, 2. Errors: boxes over the desktop; the program's error source reports failed allocations.
    ErrorLog::SetErrorSinks(&g_desktop);
    CErrorSource errorSource(kProgramName, true);
    ErrorLog::SetFatalWindowTeardown(FatalWindowTeardown);
    startup::register_all();

    // 3. The archives beside the executable, the patch searched first.
    const std::string folder = ExecutableFolder();
    const std::string mainArchive = folder + kMainArchive;
    const std::string patchArchive = folder + kPatchArchive;
    for (const std::string& path : {mainArchive, patchArchive}) {
        if (!IsReadableFile(path)) {
            std::fprintf(stderr, "brandelkorum: the data archive %s cannot be read\n", path.c_str());
            return kStartFailedExitCode;
        }
    }
    CArchivePair archives(mainArchive.c_str(), patchArchive.c_str());
    if (!startLayout.empty() && !archives.Exists((startLayout + ".layout").c_str()))
        return BadArguments("no level " + startLayout);
    // The recording to replay comes from the archives, else from the disk, as the level's player reads
    // it: one that is in neither ends the run now, before a level is loaded for it.
    if (!options.replay.empty() && !FileShell::FileExists(options.replay.c_str()) &&
        !CDiskFileProvider::Instance().Exists(options.replay.c_str())) {
        std::fprintf(stderr, "brandelkorum: the recording %s cannot be read\n", options.replay.c_str());
        return kStartFailedExitCode;
    }

    // 4. The setup dialog: the player plays or leaves; without it the stored settings count as "Play".
    // A stop signal closes it too, and the run then ends as a stop does everywhere else.
    if (!options.skipSetup && !SetupDialog(nullptr, kMakerName, kProgramName, kSetupStrings))
        return plat::StopRequested() ? plat::StopExitCode() : 0;

    // 6. The main window: full screen at the desktop's size, or a window of the size asked for.
    int width = options.width;
    int height = options.height;
    bool fullscreen = false;
    if (!options.headless && !options.sizeGiven) {
        if (!SdlVideoSystem().GetDesktopSize(width, height) || width < 2 || height < 2) {
            width = options.width;
            height = options.height;
        } else {
            fullscreen = true;
        }
    }
    MainWindowDevices devices;
    devices.windowedRenderer = options.headless || options.sizeGiven;
    SetMainWindowDevices(devices);
    WindowHandle window = CreateMessageWindow(kProgramName, width, height, fullscreen, MainWindowProc);
    if (window == nullptr) {
        std::fprintf(stderr, "brandelkorum: the main window cannot be made: %s\n", LastVideoError().c_str());
        return kStartFailedExitCode;
    }
    if (MainWindowRenderer() == nullptr) {
        std::fprintf(stderr, "brandelkorum: OpenGL cannot be set up\n");
        DestroyMessageWindow(window);
        return kStartFailedExitCode;
    }
    // A player who started the game from a desktop reads a fatal error in a box as well as on standard
    // error; where no person can answer a box (headless, no display), the line alone.
    if (ErrorBoxWanted(CurrentErrorBoxPlace(options.headless, true)))
        SetMessageBoxHandler(DesktopMessageBox);

    // 7. Topmost and shown, the window is active.
    SetWindowTopmost(window, true);
    ShowMessageWindow(window);

    // 8. The intro film, from beside the archives, with the window not topmost meanwhile.
    if (!options.skipIntro) {
        SetWindowTopmost(window, false);
        PlayIntroFilm(window, folder + kIntroFilmFile);
        SetWindowTopmost(window, true);
    }

    // 9. The first game: through the menu, or the level of the command line directly.
    int code = 0;
    bool loop = true;
    if (directLevel) {
        SetStartLevel(start);
        SetStartLayout(startLayout.c_str());
        SetLevelEndsRun(true);
        loop = SendMessage(window, WM_START_LEVEL, 0, 0) == 0;
    } else {
        loop = SendMessage(window, WM_START_LEVEL, 1, 0) == 0;
    }

    // 10. The message loop, until the quit.
    if (loop)
        code = RunMessageLoop(window);
    ProgramRun().ReportFrameTimes();
    if (plat::StopRequested())
        return plat::StopExitCode();
    if (!ProgramRun().WriteScreenshot() && code == 0)
        code = kStartFailedExitCode;
    return code;
}
