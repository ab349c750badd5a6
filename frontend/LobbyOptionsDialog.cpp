/*
 * Edits the game options of the game-setup record through a modal dialog that the lobby opens.
 * OnInitDialog builds the controls from the frame layout and starts a 100 ms timer. The first tick
 * copies the record into the controls with ShowOptions, shows the computer-strength radios only
 * when gameTypeTwo is set and, on a client, disables the rule, size, cash and Apply controls.
 * Clicks toggle or select controls and enable Apply, and Apply writes the controls back with
 * StoreOptions and ends with 1. On a client each later tick either ends with 0 after RequestClose
 * or re-shows the record when the controls differ from it.
 */
#include "frontend/LobbyOptionsDialog.h"

#include <cstdio>

#include "net/NetSession.h"

using namespace plat::ui;

namespace {
constexpr const char* kLobbyOptionsFrame = "MULTIPLAYER3_FRAME";
} // namespace

CLobbyOptionsDialog::CLobbyOptionsDialog(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host,
                                         bool gameTypeTwo, int cursorId, Window* parent, const MenuSounds& sounds)
    : CMenuScreen(Template(kTemplate), parent, host, setup, cursorId, sounds), session_(session),
      gameTypeTwo_(gameTypeTwo)
{}

bool CLobbyOptionsDialog::IsClient() const { return session_ != nullptr && !session_->IsHost(); }

bool CLobbyOptionsDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    // Cleared so that the next timer tick runs the one-time setup in OnTimer and no close request
    // is pending.
    closeRequest_ = 0;
    firstTick_ = 0;
    LoadFrameBitmap(kLobbyOptionsFrame, gameTypeTwo_ ? 0 : 1);
    InitScreen();
    BuildButton(kLobbyOptionsFrame, "BUTTON_BACK", back, kBack);
    BuildButton(kLobbyOptionsFrame, "BUTTON_APPLY", apply, kApply);
    // Each radio's frame name paired with its control and the command id it reports, so all eleven
    // are built in one loop.
    const std::pair<const char*, std::pair<CMenuToggleButton*, int>> toggles[] = {
        {"RADIO_RESEARCH", {&research, kResearch}},
        {"RADIO_REPAIR", {&repair, kRepair}},
        {"RADIO_SELL", {&sell, kSell}},
        {"RADIO_NOHARVEST", {&noHarvest, kNoHarvest}},
        {"RADIO_DEFAULT", {&defaults, kDefault}},
        {"RADIO_SMALL", {&small, kSmall}},
        {"RADIO_NORMAL", {&normal, kNormal}},
        {"RADIO_HUGE", {&huge, kHuge}},
        {"RADIO_CWEAK", {&weak, kWeak}},
        {"RADIO_CNORMAL", {&computerNormal, kComputerNormal}},
        {"RADIO_CHARD", {&hard, kHard}},
    };
    for (const auto& [name, control] : toggles)
        BuildButton(kLobbyOptionsFrame, name, *control.first, control.second);
    AddControl(cash, kCash);
    CreateFrameEditBox(kLobbyOptionsFrame, "EDITBOX_CASH", cash, x0_, y0_);
    cash.CreateEditFont();
    // CashOf reads only the leading digits of the text in any case.
    cash.SetAcceptedChars("1234567890");
    // Apply starts disabled; the first edit or click enables it through EnableApply.
    apply.EnableWindow(false);
    PlaceFullScreen();
    // WindowProc turns this timer into OnTimer calls; the controls only get the record's values at
    // its first tick.
    SetTimer(kTimer, 100);
    return true;
}

float CLobbyOptionsDialog::CashOf(const std::string& text)
{
    // Saturating: a long string of digits stays at the top instead of wrapping round.
    double value = 0.0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10.0 + (c - '0');
        // Checked after every digit, so "99999" returns 50000 at its fifth digit and the double
        // never grows large.
        if (value >= kMaxCash)
            return kMaxCash;
    }
    // An empty or non-numeric text gives 0 and so the minimum; "12" gives 50 and "1234x" gives
    // 1234.
    if (value <= kMinCash)
        return kMinCash;
    return static_cast<float>(static_cast<long long>(value));
}

void CLobbyOptionsDialog::ShowOptions()
{
    // Without a record the controls keep whatever they show.
    if (setup_ == nullptr)
        return;
    const CGameOptions& o = setup_->game_options;
    char text[32];
    // The cash is shown as a whole number; any fraction is truncated.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(o.start_cash));
    cashText_ = text;
    cash.SetWindowText(text);
    weak.SetCheck(o.computer_strength == 0);
    computerNormal.SetCheck(o.computer_strength == 1);
    hard.SetCheck(o.computer_strength == 2);
    noHarvest.SetCheck(o.no_harvest != 0);
    repair.SetCheck(o.repair != 0);
    research.SetCheck(o.research != 0);
    sell.SetCheck(o.sell != 0);
    small.SetCheck(o.size == 0);
    normal.SetCheck(o.size == 1);
    huge.SetCheck(o.size == 2);
    // Default is derived, not stored: it is checked only when the four rules match the default set
    // (repair and sell on, research and no-harvest off).
    defaults.SetCheck(IsDefaultRules(o));
}

void CLobbyOptionsDialog::StoreOptions(CSavegameCatalogue& record)
{
    cashText_ = cash.GetWindowText();
    CGameOptions& o = record.game_options;
    o.start_cash = CashOf(cashText_);
    // Each radio group is read by priority: hard before normal, otherwise weak (0); the size
    // likewise huge, then normal, otherwise small.
    o.computer_strength = hard.GetCheck() ? 2 : computerNormal.GetCheck() ? 1 : 0;
    o.no_harvest = noHarvest.GetCheck() ? 1 : 0;
    o.repair = repair.GetCheck() ? 1 : 0;
    o.research = research.GetCheck() ? 1 : 0;
    o.sell = sell.GetCheck() ? 1 : 0;
    o.size = huge.GetCheck() ? 2 : normal.GetCheck() ? 1 : 0;
    // The map size is written to the multiplayer game part of the record too, so both fields
    // agree.
    record.multiplayer_game.map_size = o.size;
}

void CLobbyOptionsDialog::OnTimer()
{
    if (firstTick_ == 0) {
        firstTick_ = 1;
        ShowOptions();
        apply.EnableWindow(false);
        // The computer-strength radios are visible and usable only when gameTypeTwo_ is set.
        for (CMenuToggleButton* b : {&weak, &computerNormal, &hard}) {
            b->ShowWindow(gameTypeTwo_);
            b->EnableWindow(gameTypeTwo_);
        }
        if (IsClient()) {
            for (Window* w : std::initializer_list<Window*>{&defaults, &huge, &noHarvest, &normal, &repair, &research,
                                                            &sell, &small, &apply, &cash})
                w->EnableWindow(false);
        }
    }
    // After the first tick the host's dialog has nothing more to do on the timer.
    if (!IsClient())
        return;
    // A close request from the lobby ends the dialog with 0, the same code as Back.
    if (closeRequest_ != 0) {
        closeRequest_ = 0;
        End(0);
        return;
    }
    // A client mirrors the host's options: what the controls show is put back when it differs.
    if (setup_ == nullptr)
        return;
    // The controls are read into a scratch record and compared with the real options; ShowOptions
    // runs only when they differ, so a client's controls follow the host's options as they arrive.
    CSavegameCatalogue shown;
    StoreOptions(shown);
    if (!(shown.game_options == setup_->game_options))
        ShowOptions();
}

void CLobbyOptionsDialog::EnableApply()
{
    if (!apply.IsWindowEnabled())
        apply.EnableWindow(true);
}

void CLobbyOptionsDialog::UpdateDefault()
{
    // Only the four rule fields are filled, which are all IsDefaultRules reads.
    CGameOptions o;
    o.research = research.GetCheck() ? 1 : 0;
    o.repair = repair.GetCheck() ? 1 : 0;
    o.sell = sell.GetCheck() ? 1 : 0;
    o.no_harvest = noHarvest.GetCheck() ? 1 : 0;
    defaults.SetCheck(IsDefaultRules(o));
}

void CLobbyOptionsDialog::CheckOne(CMenuToggleButton& on, std::initializer_list<CMenuToggleButton*> group)
{
    // Clicking the radio that is already checked changes nothing and leaves Apply as it is.
    if (on.GetCheck())
        return;
    for (CMenuToggleButton* b : group)
        b->SetCheck(b == &on);
    EnableApply();
}

void CLobbyOptionsDialog::End(int code)
{
    KillTimer(kTimer);
    result_ = code;
    EndDialog(code);
}

bool CLobbyOptionsDialog::OnCommand(int id, int code, Window*)
{
    // Every text change in the cash box enables Apply; other notifications from the box are not
    // handled here.
    if (id == kCash) {
        if (code != EN_CHANGE)
            return false;
        EnableApply();
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case kResearch:
    case kRepair:
    case kSell:
    case kNoHarvest: {
        CMenuToggleButton& b = id == kResearch ? research : id == kRepair ? repair : id == kSell ? sell : noHarvest;
        b.SetCheck(b.GetCheck() ? 0 : 1);
        UpdateDefault();
        EnableApply();
        return true;
    }
    case kDefault:
        // Default acts only while unchecked, setting the default rules; clicking it when checked
        // does nothing, so it clears only through UpdateDefault after a rule toggle.
        if (!defaults.GetCheck()) {
            research.SetCheck(0);
            repair.SetCheck(1);
            sell.SetCheck(1);
            noHarvest.SetCheck(0);
            defaults.SetCheck(1);
            EnableApply();
        }
        return true;
    case kSmall:
    case kNormal:
    case kHuge: CheckOne(id == kSmall ? small : id == kNormal ? normal : huge, {&small, &normal, &huge}); return true;
    case kWeak:
    case kComputerNormal:
    case kHard:
        CheckOne(id == kWeak ? weak : id == kComputerNormal ? computerNormal : hard, {&weak, &computerNormal, &hard});
        return true;
    case kApply:
        // Without a record nothing is stored, but the dialog still ends with 1.
        if (setup_ != nullptr)
            StoreOptions(*setup_);
        End(1);
        return true;
    case kBack: End(0); return true;
    default: return false;
    }
}

LRESULT CLobbyOptionsDialog::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // WM_DESTROY also kills the timer, so it stops even when the dialog closes without End.
    if (message == WM_TIMER && wParam == kTimer) {
        OnTimer();
        return 0;
    }
    if (message == WM_DESTROY)
        KillTimer(kTimer);
    return CMenuScreen::WindowProc(message, wParam, lParam);
}

int RunLobbyOptionsDialog(CSavegameCatalogue* setup, CNetSession* session, CScriptHost* host, bool gameTypeTwo,
                          int cursorId, Window* parent, CLobbyOptionsDialog** open, const MenuSounds& sounds)
{
    CLobbyOptionsDialog dialog(setup, session, host, gameTypeTwo, cursorId, parent, sounds);
    // The caller's pointer holds the dialog only while DoModal runs, so the lobby can call
    // RequestClose on it; it is cleared before the local dialog is destroyed.
    if (open != nullptr)
        *open = &dialog;
    const int code = dialog.DoModal();
    if (open != nullptr)
        *open = nullptr;
    return code;
}
