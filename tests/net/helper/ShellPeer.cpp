// A player of the end-to-end lobby test: the game's shell in this process, headless (offscreen window,
// recording renderer and audio), with the front end's screens over the menu script and pictures of
// the staged game content (read into memory) and map 0's level of the tests' own under the first side's layout
// name. Synthetic input plays the part of the player, on the main thread between the dialog loop's
// polls: a pointer that moves and clicks on controls and keys that type a nickname.
//
//   shell_peer host|client DATA_FOLDER
//
// The host creates a game from the main menu's multiplayer screen and starts it once the client sits
// in its lobby with a new colour on the VAV side; the client finds the game in the list, joins, moves
// its colour one step right and takes the VAV side. Both then load the level and run frames until the
// game object lets the first one step. Each prints on its standard output:
//   setup KIND SIDE LEVEL LOCAL_ID TYPE MAP_NAME
//   seat ID COLOUR TEAM STATE SIDE NAME          (one per seat of the game-setup record)
//   gate passed | failed REASON
//   lobby ROW ID COLOUR TEAM STATE SIDE NAME     (one per row, when the time ran out in the lobby)
// and ends when the test sends "quit" (or closes its input).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/FrontEndScreens.h"
#include "app/GameRun.h"
#include "app/MainWindow.h"
#include "app/startup/Startup.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "frontend/LobbyDialog.h"
#include "frontend/MainMenu.h"
#include "frontend/SessionDialog.h"
#include "net/MultiplayerGame.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/EventSource.h"
#include "platform/window/WindowMessages.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"

namespace {

using namespace plat;
using plat::ui::InputEvent;

using clock_type = std::chrono::steady_clock;
constexpr auto kLimit = std::chrono::seconds(90);

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

renderer_c* MakeRenderer(WindowHandle) { return new brktest::RecordingRenderer; }
CAudioDevice* MakeAudio(WindowHandle) { return new brktest::RecordingAudioDevice; }

// The player: input in real time, decided on the main thread from what the screen in front shows.
class PlayerSource final : public plat::ui::EventSource {
public:
    explicit PlayerSource(bool host) : host_(host) {}

    bool Poll(InputEvent& event) override
    {
        if (queue_.empty())
            Decide();
        if (queue_.empty())
            return false;
        event = queue_.front();
        queue_.pop_front();
        return true;
    }
    void Wait(std::uint64_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds < 5 ? milliseconds : 5));
    }
    std::uint64_t Now() override
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start_).count());
    }
    bool TimedOut() const { return clock_type::now() - start_ > kLimit; }

private:
    static plat::ui::Dialog* Top()
    {
        plat::ui::Desktop* d = plat::ui::Desktop::Current();
        return d == nullptr || d->ModalStack().empty() ? nullptr : d->ModalStack().back();
    }
    void ClickAt(int x, int y)
    {
        InputEvent e;
        e.x = x;
        e.y = y;
        e.kind = InputEvent::Kind::MouseMove;
        queue_.push_back(e);
        e.kind = InputEvent::Kind::ButtonDown;
        queue_.push_back(e);
        e.kind = InputEvent::Kind::ButtonUp;
        queue_.push_back(e);
    }
    void Click(const plat::ui::Window& control)
    {
        const plat::ui::Rect r = control.GetWindowRect();
        ClickAt(r.left + r.Width() / 2, r.top + r.Height() / 2);
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            InputEvent e;
            e.kind = InputEvent::Kind::Char;
            e.code = static_cast<unsigned char>(c);
            queue_.push_back(e);
        }
    }
    // Acts once per screen and step: `done` remembers what was done on which screen.
    bool Once(const void* screen, int step)
    {
        const auto key = std::make_pair(screen, step);
        for (const auto& d : done_)
            if (d == key)
                return false;
        done_.push_back(key);
        return true;
    }

    void Decide()
    {
        if (TimedOut()) {
            // What the lobby held when the time ran out, for the test's report.
            if (auto* lobby = dynamic_cast<CLobbyDialog*>(Top()); lobby != nullptr && Once(lobby, 99)) {
                const CLobbyState& table = *lobby->GetLobbyState();
                for (int row = 0; row < CLobbyState::kSlots; ++row) {
                    const CLobbySlot& s = table.Slots()[static_cast<std::size_t>(row)];
                    Say("lobby " + std::to_string(row) + " " + std::to_string(s.GetId()) + " " +
                        std::to_string(s.colour) + " " + std::to_string(s.team) + " " + std::to_string(s.state) + " " +
                        std::to_string(s.side) + " " + s.GetName());
                }
            }
            InputEvent close;
            close.kind = InputEvent::Kind::Close;
            queue_.push_back(close);
            return;
        }
        plat::ui::Dialog* top = Top();
        if (auto* menu = dynamic_cast<CMainMenuDialog*>(top)) {
            if (Once(menu, 0))
                Click(menu->multiplayer);
        } else if (auto* session = dynamic_cast<CSessionDialog*>(top)) {
            if (Once(session, 0)) {
                Click(session->nickname);
                Type(host_ ? "red" : "blue");
            } else if (host_ && session->create.IsWindowEnabled() && Once(session, 1)) {
                Click(session->create);
            } else if (!host_ && session->list.GetItemCount() > 0 && session->list.GetCurSel() < 0) {
                const plat::ui::Rect r = session->list.GetWindowRect();
                ClickAt(r.left + 20, r.top + 6);
            } else if (!host_ && session->join.IsWindowEnabled() && session->list.GetCurSel() >= 0 &&
                       Once(session, 2)) {
                Click(session->join);
            }
        } else if (auto* lobby = dynamic_cast<CLobbyDialog*>(top)) {
            CLobbyState& table = *lobby->GetLobbyState();
            if (host_) {
                // The client seated with its new colour on the VAV side: start.
                const CLobbySlot& guest = table.Slot(1);
                if (guest.GetId() != 0 && guest.colour == 2 && guest.side == 1 && lobby->start.IsWindowEnabled() &&
                    Once(lobby, 0))
                    Click(lobby->start);
            } else {
                const int row = table.FindSlotOfPlayer(lobby->LocalId());
                if (row > 0 && table.Slot(row).GetId() == lobby->LocalId()) {
                    const auto k = static_cast<std::size_t>(row);
                    if (lobby->colourRight[k].IsWindowEnabled() && Once(lobby, 0))
                        Click(lobby->colourRight[k]);
                    else if (table.Slot(row).colour == 2 && lobby->vav[k].IsWindowEnabled() && Once(lobby, 1))
                        Click(lobby->vav[k]);
                }
            }
        }
    }

    bool host_;
    clock_type::time_point start_ = clock_type::now();
    std::deque<InputEvent> queue_;
    std::vector<std::pair<const void*, int>> done_;
};

// Every file below `folder/sub` as "sub\name" in the memory files.
void AddFolder(CMemoryFileProvider& files, const std::filesystem::path& folder, const std::string& sub)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / sub)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = std::filesystem::relative(entry.path(), folder).string();
        for (char& c : name)
            if (c == '/')
                c = '\\';
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.Add(name, bytes.str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: shell_peer host|client DATA_FOLDER\n");
        return 2;
    }
    const bool host = std::string(argv[1]) == "host";
    // A user folder of this process's own.
    std::string home = (std::filesystem::temp_directory_path() / "brk-peer-XXXXXX").string();
    if (mkdtemp(home.data()) != nullptr)
        setenv("BRANDELKORUM_HOME", home.c_str(), 1);
    ErrorLog::SetFatalThrows(true);

    int code = 0;
    try {
        startup::register_all();
        CMemoryFileProvider files;
        AddFolder(files, argv[2], "menu");
        AddFolder(files, argv[2], "loader");
        files.Add("vav_mp_01.layout", "LAYOUT\n; Map 0 of the lobby test: a level without environments.\n");

        RegisterFrontEndScreens();
        MainWindowDevices devices;
        devices.makeRenderer = MakeRenderer;
        devices.makeAudio = MakeAudio;
        SetMainWindowDevices(devices);
        GameCommandLine options;
        options.dt = 0.05;
        ProgramRun().Configure(options);
        SetLevelEndsRun(false);

        WindowHandle window = CreateMessageWindow("main", 800, 600, false, MainWindowProc);
        ShowMessageWindow(window);
        PlayerSource player(host);
        auto desktop = std::make_unique<plat::ui::Desktop>(800, 600, player);
        const LRESULT started = SendMessage(window, WM_START_LEVEL, 1, 0);
        desktop.reset();
        if (started != 0 || MainWindowLevel() == nullptr || MainWindowGame() == nullptr) {
            Say("failed no multiplayer level started");
        } else {
            const CSavegameCatalogue& s = *MainWindowSetup();
            Say("setup " + std::to_string(s.kind) + " " + std::to_string(s.side) + " " + std::to_string(s.level) + " " +
                std::to_string(s.local_player_id) + " " + std::to_string(s.game_options.game_type) + " " +
                s.multiplayer_game.name.c_str());
            for (const auto& seat : s.multiplayer_game.seats)
                Say("seat " + std::to_string(seat.player_id) + " " + std::to_string(seat.colour) + " " +
                    std::to_string(seat.team) + " " + std::to_string(seat.state) + " " + std::to_string(seat.side) +
                    " " + seat.name.c_str());
            const auto deadline = clock_type::now() + kLimit;
            while (!MainWindowGame()->GetStartState().started && clock_type::now() < deadline) {
                SendMessage(window, WM_FRAME, 0, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // One more frame: the first one past the gate steps the level.
            SendMessage(window, WM_FRAME, 0, 0);
            Say(MainWindowGame()->GetStartState().started ? "gate passed" : "failed the gate stayed closed");
            // The session stays open until the test has heard both players (its threads go on sending).
            for (std::string line; std::getline(std::cin, line) && line != "quit";) {
            }
        }
        if (IsMessageWindow(window))
            DestroyMessageWindow(window);
        WindowMessage message;
        while (PeekMessage(message))
            if (message.message == WM_QUIT)
                break;
    } catch (const std::exception& e) {
        Say(std::string("failed ") + e.what());
        code = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return code;
}
