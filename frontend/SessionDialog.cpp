/*
 * Runs the screen where the player picks a multiplayer session. A timer rebuilds the list of
 * enumerated sessions every kRefreshMs. The nickname and the list selection decide whether Create
 * and Join are enabled, and either button opens the lobby through a replaceable runner. Refresh
 * rebuilds the list box and instances_ in step, so item i and instances_[i] always name the same
 * session. OnJoin relies on this to find its game by instance GUID. RunLobby mutes the screen's
 * own sounds while the lobby runs. AfterLobby then either ends the screen with 1 or closes the
 * session so the screen stays.
 */
#include "frontend/SessionDialog.h"

#include "frontend/LobbyDialog.h"
#include "frontend/MainMenu.h"
#include "net/NetSession.h"
#include "world/hooks/GameSetup.h"

using namespace plat::ui;

namespace {

constexpr const char* kSessionFrame = "MULTIPLAYER1_FRAME";

// A function-local static is set on first use, so the default runner does not depend on the order
// in which files initialise their globals.
LobbyRunner& Runner()
{
    static LobbyRunner runner = &RunLobbyDialog;
    return runner;
}

// Hands every offered session to the network object's own handling, which fills its session list.
bool ForwardEnumeration(const DPSESSIONDESC2* desc, std::uint32_t* timeoutMs, std::uint32_t flags, void* context)
{
    return CNetworkLayer::DefaultEnumSessionsCallback(desc, timeoutMs, flags, context);
}

} // namespace

// A null runner restores RunLobbyDialog. The previous runner is returned so the caller can put it
// back.
LobbyRunner SetLobbyRunner(LobbyRunner runner)
{
    const LobbyRunner previous = Runner();
    Runner() = runner != nullptr ? runner : &RunLobbyDialog;
    return previous;
}

CSessionDialog::CSessionDialog(CSavegameCatalogue* setup, CNetSession* network, CScriptHost* host, int cursorId,
                               Window* parent, const MenuSounds& sounds)
    : CMenuScreen(Template(kTemplate), parent, host, setup, cursorId, sounds), network_(network)
{}

CSessionDialog::~CSessionDialog() = default;

bool CSessionDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    LoadFrameBitmap(kSessionFrame, 0);
    InitScreen();
    // The network object itself is passed as the callback's context. Without a network object, no
    // callback is set, and Refresh returns at once.
    if (network_ != nullptr)
        network_->SetEnumSessionsCallback(&ForwardEnumeration, network_);
    BuildButton(kSessionFrame, "BUTTON_BACK", back, kBack);
    BuildButton(kSessionFrame, "BUTTON_JOIN", join, kJoin);
    BuildButton(kSessionFrame, "BUTTON_CREATEGAME", create, kCreate);
    BuildButton(kSessionFrame, "BUTTON_UP", up, kUp);
    BuildButton(kSessionFrame, "BUTTON_DOWN", down, kDown);
    BuildButton(kSessionFrame, "BUTTON_SEARCH", search, kSearch);
    AddControl(list, kList);
    AddControl(thumb, kThumb);
    CreateFrameListBox(kSessionFrame, "LISTBOX_AVAILABLEGAMES", list, thumb, false, x0_, y0_);
    list.SetThumb(&thumb);
    AddControl(nickname, kNickname);
    CreateFrameEditBox(kSessionFrame, "EDITBOX_NICKNAME", nickname, x0_, y0_);
    AddControl(address, kAddress);
    CreateFrameEditBox(kSessionFrame, "EDITBOX_IP", address, x0_, y0_);
    nickname.CreateEditFont();
    address.CreateEditFont();
    address.SetAcceptedChars("1234567890.");
    // Both buttons start disabled. UpdateButtons enables them after an edit, a selection change or
    // a refresh.
    join.EnableWindow(false);
    create.EnableWindow(false);
    PlaceFullScreen();
    // The timer's id is the template number. The first refresh comes after 2000 ms, not at once.
    SetTimer(kTimer, kRefreshMs);
    return true;
}

void CSessionDialog::UpdateButtons()
{
    // Creating a game needs only a nickname. Joining also needs a selected row.
    const bool named = !nickname.GetWindowText().empty();
    create.EnableWindow(named);
    join.EnableWindow(named && list.GetCurSel() >= 0);
}

void CSessionDialog::Refresh()
{
    if (network_ == nullptr)
        return;
    // The selected row's text, including any refusal suffix, is remembered so the same row can be
    // chosen again after the list is rebuilt.
    const int selected = list.GetCurSel();
    const CStr before = selected >= 0 ? list.GetItemText(selected) : CStr("");
    network_->EnumSessions(nullptr, 0);
    // The enumeration fills the list on this thread, inside EnumSessions.
    list.ResetContent();
    instances_.clear();
    int reselect = -1;
    CList<CSessionInfo>* sessions = network_->GetSessionList();
    // The session list is walked from its head node up to the sentinel. Null elements get neither
    // a row nor a GUID, which keeps the list box and instances_ aligned.
    for (TListNode<CSessionInfo>* node = sessions->GetHeadNode(); node != sessions->GetSentinel(); node = node->next) {
        if (node->element == nullptr)
            continue;
        std::string row = node->element->GetName();
        // Each recorded refusal for this instance appends its own " - text", so a game refused
        // twice shows two suffixes.
        for (const auto& [instance, text] : refusals_)
            if (instance == node->element->GetDesc().guidInstance)
                row += " - " + text;
        list.AddString(row.c_str());
        instances_.push_back(node->element->GetDesc().guidInstance);
        // Only the first row whose text matches is chosen again. If two games share a name, the
        // earlier one in the list wins.
        if (selected >= 0 && reselect < 0 && before == CStr(row.c_str()))
            reselect = static_cast<int>(instances_.size()) - 1;
    }
    // If no row matches, nothing stays selected, and UpdateButtons disables Join.
    if (reselect >= 0)
        list.SetCurSel(reselect);
    UpdateButtons();
}

int CSessionDialog::RunLobby()
{
    // The screen's sounds are off while the lobby runs. Afterwards the screen is repainted, since
    // the lobby was drawn over it.
    soundsEnabled_ = 0;
    const int code = Runner()(setup_, network_, host_, cursorId_, this, sounds_.audio, sounds_.music, sounds_.click);
    soundsEnabled_ = 1;
    Invalidate();
    UpdateWindow();
    return code;
}

// Any code but 1 closes the session and leaves the screen open. A DirectPlay exception from
// closing is swallowed. network_ is not checked here because both callers return earlier when it
// is null.
void CSessionDialog::AfterLobby(int code)
{
    if (code == 1) {
        result_ = 1;
        KillTimer(kTimer);
        EndDialog(1);
        return;
    }
    try {
        network_->CloseSession();
    } catch (const CDirectPlayException&) {
    }
}

void CSessionDialog::OnCreate()
{
    const std::string name = nickname.GetWindowText();
    if (network_ == nullptr || name.empty())
        return;
    CSessionInfo info;
    // The session allows up to 8 players and is tagged with the application's GUID.
    info.SetMaxPlayers(8);
    info.SetGuid(*network_->GetApplicationGuidAddress());
    info.SetName(name.c_str());
    info.SetFlags(0x40);
    // If creating the session throws, the lobby is not opened and the screen stays.
    try {
        network_->CreateSession(&info, name.c_str());
    } catch (const CDirectPlayException&) {
        return;
    }
    AfterLobby(RunLobby());
}

void CSessionDialog::OnJoin()
{
    const int selected = list.GetCurSel();
    const std::string name = nickname.GetWindowText();
    // A stale selection, such as one left from a list that has since shrunk, disables Join instead
    // of joining.
    if (selected < 0 || selected >= static_cast<int>(instances_.size()) || network_ == nullptr || name.empty()) {
        join.EnableWindow(false);
        return;
    }
    // The game of the selected item's instance, from the latest enumeration; one no longer listed is not
    // joined.
    const GUID wanted = instances_[static_cast<std::size_t>(selected)];
    const CSessionInfo* found = nullptr;
    CList<CSessionInfo>* sessions = network_->GetSessionList();
    // If several nodes carry the wanted GUID, the last one found is joined.
    for (TListNode<CSessionInfo>* node = sessions->GetHeadNode(); node != sessions->GetSentinel(); node = node->next)
        if (node->element != nullptr && node->element->GetDesc().guidInstance == wanted)
            found = node->element;
    if (found == nullptr) {
        join.EnableWindow(false);
        return;
    }
    try {
        network_->JoinSession(found, name.c_str());
    } catch (const CDirectPlayException& failed) {
        // A host of another version says so: the game's row shows "host version X, yours Y" from now on.
        if (failed.GetCode() == plat::net::kErrWrongVersion) {
            // The exception's text is kept with the game's GUID, and the list is refreshed at once
            // so the row shows it. Other join errors just return.
            refusals_.emplace_back(wanted, failed.what());
            Refresh();
        }
        return;
    }
    const int code = RunLobby();
    // The local id is read before AfterLobby, because AfterLobby closes the session on any code
    // but 1.
    if (network_->IsInSession() && setup_ != nullptr)
        setup_->local_player_id = static_cast<std::int32_t>(network_->GetLocalId());
    AfterLobby(code);
}

bool CSessionDialog::OnCommand(int id, int code, Window*)
{
    // Edit and selection notifications carry their own codes, so they are handled before the test
    // for button clicks.
    if (id == kNickname && code == EN_CHANGE) {
        UpdateButtons();
        return true;
    }
    if (id == kList && code == LBN_SELCHANGE) {
        UpdateButtons();
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case kCreate: OnCreate(); return true;
    case kJoin: OnJoin(); return true;
    case kBack:
        // result_ becomes 0 here, while a started game sets it to 1 in AfterLobby. Until either
        // happens it keeps -1.
        result_ = 0;
        KillTimer(kTimer);
        EndDialog(0);
        return true;
    // "Up" moves toward the top of the list.
    case kUp: thumb.StepDown(); return true;
    // Down steps the thumb up, mirroring Up.
    case kDown: thumb.StepUp(); return true;
    default: return false;
    }
}

// Only this screen's own timer id triggers a refresh. On WM_DESTROY the timer is killed, and the
// message still goes on to the base class.
LRESULT CSessionDialog::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimer) {
        Refresh();
        return 0;
    }
    if (message == WM_DESTROY)
        KillTimer(kTimer);
    return CMenuScreen::WindowProc(message, wParam, lParam);
}

int RunSessionDialog(CSavegameCatalogue* setup, CNetSession* network, CScriptHost* host, int cursorId, Window* parent,
                     CAudioDevice* audio, CSoundStream* music, CSound* click)
{
    CSessionDialog dialog(setup, network, host, cursorId, parent, {audio, music, click});
    return dialog.DoModal();
}

int RunSessionScreen(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent, CAudioDevice* audio,
                     CSoundStream* music, CSound* click, CMenuNetwork* network)
{
    // If there is no menu network or no session, the result is 0 without the screen being shown,
    // the same answer as Back.
    CNetSession* session = network != nullptr ? network->Session() : nullptr;
    if (session == nullptr)
        return 0;
    return RunSessionDialog(setup, session, host, cursorId, parent, audio, music, click);
}

// Until this runs, the main menu has no session screen installed by this file.
void RegisterSessionScreen() { SetSessionScreen(&RunSessionScreen); }
