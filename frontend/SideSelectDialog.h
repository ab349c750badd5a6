#pragma once
// The side choice that starts a new campaign game, and the credits picture of the options screen.

#include "frontend/MenuScreen.h"

class CSideSelectDialog : public CMenuScreen {
public:
    static constexpr int kTemplate = 210;
    static constexpr int kEarth = 1024;
    static constexpr int kDeamons = 1025;
    static constexpr int kBack = 1026;

    CSideSelectDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                      const MenuSounds& sounds);
    // The window goes before the controls it shows.
    ~CSideSelectDialog() override { DestroyWindow(); }

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    // Enter has no meaning here; Esc goes back as "BUTTON_BACK" does.
    void OnOK() override {}
    void OnCancel() override { EndDialog(0); }

    CMenuButton earth;
    CMenuButton deamons;
    CMenuButton back;

private:
    // Side, a new campaign game at level 0, no savegame.
    void ChooseSide(std::uint32_t side);
};

class CCreditsDialog : public CMenuScreen {
public:
    static constexpr int kTemplate = 218;
    static constexpr int kBack = 1026;

    CCreditsDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                   const MenuSounds& sounds);
    ~CCreditsDialog() override { DestroyWindow(); }

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    void OnOK() override {}
    void OnCancel() override { EndDialog(0); }

    CMenuButton back;
};
