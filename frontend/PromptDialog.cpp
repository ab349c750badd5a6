#include "frontend/PromptDialog.h"

#include "base/errors/ErrorLog.h"
#include "frontend/MenuRunners.h"

using namespace plat::ui;

CPromptDialog::CPromptDialog(int centreX, int centreY, const char* frame, CScriptHost* host, int cursorId,
                             const MenuSounds& sounds)
    : CMenuScreen(Template(kTemplate), nullptr, host, nullptr, cursorId, sounds), centre_{centreX, centreY},
      frame_(frame)
{}

bool CPromptDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    LoadFrameBitmap(frame_.c_str(), 0);
    LoadFrameBitmap(frame_.c_str(), 1, &mask_);
    image_.GetSize(width_, height_);
    if (!frameBitmap_)
        width_ = height_ = 0;
    // The halves round toward zero: an odd size leaves the extra pixel right of (and below) the centre.
    topLeft_ = {centre_.x - width_ / 2, centre_.y - height_ / 2};
    InitScreen();
    AddControl(ok, kOk);
    AddControl(cancel, kCancel);
    CreateFrameButtons(frame_.c_str(), "BUTTON_OK", ok, topLeft_.x, topLeft_.y);
    CreateFrameButtons(frame_.c_str(), "BUTTON_CANCEL", cancel, topLeft_.x, topLeft_.y);
    // The prompt's buttons always sound.
    ok.SetSounds(sounds_.click, sounds_.click, nullptr);
    cancel.SetSounds(sounds_.click, sounds_.click, nullptr);
    // Above the screen that opened it (the layer draws windows strictly in their stacking order).
    PlaceFullScreen(true);
    return true;
}

bool CPromptDialog::OnCommand(int id, int code, Window*)
{
    if (code != BN_CLICKED)
        return false;
    if (id == kOk)
        EndDialog(1);
    else if (id == kCancel)
        EndDialog(2);
    else
        return false;
    return true;
}

void CPromptDialog::PaintScreen(Canvas& dc)
{
    // Only the prompt's shape is drawn; the screen below shows through around it.
    if (!frameBitmap_ || width_ <= 0 || height_ <= 0)
        return;
    work_.Resize(width_, height_);
    Canvas mem = Canvas::Of(work_);
    const Canvas under = GetDC();
    bool ok = Blit(mem, 0, 0, width_, height_, under, topLeft_.x, topLeft_.y, RasterOp::SrcCopy);
    if (mask_)
        ok = ok && Blit(mem, 0, 0, width_, height_, Canvas::Of(*mask_), 0, 0, RasterOp::SrcAnd);
    ok = ok && Blit(mem, 0, 0, width_, height_, Canvas::Of(*frameBitmap_), 0, 0, RasterOp::SrcPaint);
    ok = ok && Blit(dc, topLeft_.x, topLeft_.y, width_, height_, mem, 0, 0, RasterOp::SrcCopy);
    if (!ok)
        ErrorLog::Fatal("Menu bitblt error!");
}

int RunPromptDialog(int centreX, int centreY, const char* frame, CScriptHost* host, int cursorId, CAudioDevice* audio,
                    CSoundStream* music, CSound* click)
{
    CPromptDialog dialog(centreX, centreY, frame, host, cursorId, {audio, music, click});
    return dialog.DoModal();
}
