// The lobby's options screen: the cash text, the strength radios per game type, the default rules, a
// client's locked dialog that mirrors the host's options and closes when the lobby asks, and Apply.

#include "frontend/LobbyOptionsDialog.h"
#include "net/NetSession.h"
#include "tests/frontend/MenuScreenTestSupport.h"

namespace {

using namespace plat::ui;
using menutest::kMenuScript;

// Each test's script host is loaded with the shared menu script when the fixture is built and
// handed to ForgetScriptPath when it is destroyed.
class LobbyOptions : public menutest::MenuTest {
public:
    LobbyOptions() { LoadMenuScript(host, kMenuScript); }
    ~LobbyOptions() override { ForgetScriptPath(&host); }

    // Builds the dialog over the fixture's setup without its modal loop and runs one tick before
    // returning, so assertions see the controls after the first timer pass. A null session is used
    // where no network is needed, and gameTypeTwo decides whether the strength radios are shown.
    std::unique_ptr<CLobbyOptionsDialog> Open(CNetSession* session, bool gameTypeTwo)
    {
        auto d = std::make_unique<CLobbyOptionsDialog>(&setup, session, &host, gameTypeTwo, 902, nullptr, MenuSounds{});
        EXPECT_TRUE(d->CreateModeless());
        d->OnTimer();
        return d;
    }
    void Click(CLobbyOptionsDialog& d, int id) { d.OnCommand(id, BN_CLICKED, nullptr); }

    CScriptHost host;
};

// Worked cases: text below 50, including the empty string, reads as 50; above 50000 it reads as
// 50000. A thirty-digit number, too long for any integer, still saturates to 50000 rather than
// wrapping.
TEST(LobbyOptionsCash, ReadSaturatingAndClamped)
{
    const std::pair<const char*, float> cases[] = {
        {"100000", 50000.0f}, {"7", 50.0f},        {"", 50.0f},
        {"50", 50.0f},        {"51", 51.0f},       {"1234", 1234.0f},
        {"49999", 49999.0f},  {"50000", 50000.0f}, {"999999999999999999999999999999", 50000.0f},
    };
    for (const auto& [text, cash] : cases)
        EXPECT_EQ(CLobbyOptionsDialog::CashOf(text), cash) << text;
}

// Apply starts disabled because a freshly opened dialog has no change to apply.
TEST_F(LobbyOptions, StrengthRadiosOnlyAgainstTheComputer)
{
    for (bool two : {false, true}) {
        auto d = Open(nullptr, two);
        EXPECT_EQ(d->weak.IsWindowVisible(), two);
        EXPECT_EQ(d->hard.IsWindowVisible(), two);
        EXPECT_FALSE(d->apply.IsWindowEnabled());
        d->DestroyWindow();
    }
}

TEST_F(LobbyOptions, DefaultRulesAndApply)
{
    auto d = Open(nullptr, true);
    EXPECT_EQ(d->defaults.GetCheck(), 1);
    Click(*d, CLobbyOptionsDialog::kSell);
    EXPECT_EQ(d->sell.GetCheck(), 0);
    EXPECT_EQ(d->defaults.GetCheck(), 0);
    EXPECT_TRUE(d->apply.IsWindowEnabled());
    Click(*d, CLobbyOptionsDialog::kResearch);
    Click(*d, CLobbyOptionsDialog::kDefault);
    EXPECT_EQ(d->research.GetCheck(), 0);
    EXPECT_EQ(d->repair.GetCheck(), 1);
    EXPECT_EQ(d->sell.GetCheck(), 1);
    EXPECT_EQ(d->noHarvest.GetCheck(), 0);
    EXPECT_EQ(d->defaults.GetCheck(), 1);
    // Huge sets size 2 in both game_options and multiplayer_game, and Hard sets strength 2. The
    // 100000 typed as cash is clamped to 50000 by the same reading CashOf performs.
    Click(*d, CLobbyOptionsDialog::kHuge);
    Click(*d, CLobbyOptionsDialog::kHard);
    Click(*d, CLobbyOptionsDialog::kNoHarvest);
    d->cash.SetWindowText("100000");
    Click(*d, CLobbyOptionsDialog::kApply);
    EXPECT_EQ(d->Result(), 1);
    EXPECT_EQ(setup.game_options.size, 2);
    EXPECT_EQ(setup.multiplayer_game.map_size, 2);
    EXPECT_EQ(setup.game_options.computer_strength, 2);
    EXPECT_EQ(setup.game_options.no_harvest, 1);
    EXPECT_EQ(setup.game_options.start_cash, 50000.0f);
}

TEST_F(LobbyOptions, AClientIsLockedMirrorsTheHostAndClosesWhenAsked)
{
    // A default-built session has neither created nor joined a game, so the dialog treats it as a
    // client.
    CNetSession client; // not hosting
    setup.game_options.computer_strength = 0;
    auto d = Open(&client, true);
    for (Window* w : std::initializer_list<Window*>{&d->defaults, &d->huge, &d->noHarvest, &d->normal, &d->repair,
                                                    &d->research, &d->sell, &d->small, &d->apply, &d->cash})
        EXPECT_FALSE(w->IsWindowEnabled());
    EXPECT_TRUE(d->hard.IsWindowEnabled());
    // A strength the host did not choose is undone within one tick; the host's new options show.
    Click(*d, CLobbyOptionsDialog::kHard);
    EXPECT_EQ(d->hard.GetCheck(), 1);
    d->OnTimer();
    EXPECT_EQ(d->hard.GetCheck(), 0);
    EXPECT_EQ(d->weak.GetCheck(), 1);
    setup.game_options.start_cash = 777.0f;
    d->OnTimer();
    EXPECT_EQ(d->cash.GetWindowText(), "777");
    // The close is deferred: Result stays -1 until the following tick sets it to 0.
    d->RequestClose();
    EXPECT_EQ(d->Result(), -1);
    d->OnTimer();
    EXPECT_EQ(d->Result(), 0);
}

} // namespace
