#pragma once
// CPromptDialog: a small OK/Cancel question drawn over the screen that opened it, centred on a given
// point. Its picture is the frame's variant 0 and its shape mask variant 1 (black where the prompt is
// solid, white around it; the picture is black outside its shape).

#include "frontend/MenuScreen.h"

class CPromptDialog : public CMenuScreen {
public:
    static constexpr int kTemplate = 213;
    static constexpr int kOk = 1171;
    static constexpr int kCancel = 1132;

    CPromptDialog(int centreX, int centreY, const char* frame, CScriptHost* host, int cursorId,
                  const MenuSounds& sounds);
    // The window goes before the controls it shows.
    ~CPromptDialog() override { DestroyWindow(); }

    // The prompt's top-left corner on the display and its size.
    plat::ui::Point TopLeft() const { return topLeft_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;

    CMenuButton ok;
    CMenuButton cancel;

protected:
    void PaintScreen(plat::ui::Canvas& dc) override;

private:
    plat::ui::Point centre_;
    CStr frame_;
    CMenuBitmap mask_;
    plat::ui::Point topLeft_;
    int width_ = 0;
    int height_ = 0;
    plat::ui::Surface work_;
};
