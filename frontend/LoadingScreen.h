#pragma once
// CLoadingScreen: the modeless full-screen picture shown while a level loads. Its loader script names
// a sequence of pictures ("getGfxInfo" by index); as the load progresses more of them are drawn, one
// over the other, so the picture builds up. It runs its own script host.
//
// The picture list ends at the first index the script answers 0 for, at a call that fails, or after
// 255 pictures (a script that always answers nonzero would otherwise load for ever).
//
// Main thread only.

#include <memory>
#include <vector>

#include "base/strings/CStr.h"
#include "frontend/Dib.h"
#include "frontend/MenuBitmapControl.h"
#include "platform/ui/Dialog.h"

class CScriptHost;

class CLoadingScreen : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 217;
    static constexpr int kMaxPictures = 255;

    struct Picture {
        CStr file;
        float x = 0.0f;
        float y = 0.0f;
        CMenuBitmap bitmap;
    };

    CLoadingScreen();
    ~CLoadingScreen() override;

    // Runs the loader script, loads its pictures and shows the screen. False when there is no desktop.
    virtual bool Create(const char* scriptPath, plat::ui::Window* parent);
    // Clamps the fraction to [0, 1], stores it and repaints at once (after taking the keys that wait, as
    // nothing else runs the loop during a load). False once Esc was pressed on the screen.
    virtual bool SetProgress(float fraction);

    float GetProgress() const { return progress_; }
    int PictureCount() const { return static_cast<int>(pictures_.size()); }
    const Picture& GetPicture(int index) const { return pictures_[static_cast<std::size_t>(index)]; }
    bool IsCancelled() const { return cancelled_; }
    // How many pictures a paint at the current progress draws.
    int PicturesShown() const;

    bool OnInitDialog() override;
    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

private:
    void Paint(plat::ui::Canvas& dc);

    std::vector<Picture> pictures_;
    bool cancelled_ = false;
    std::unique_ptr<CScriptHost> host_;
    CDib image_;
    float screenWidth_ = 640.0f;
    float screenHeight_ = 480.0f;
    float x0_ = 0.0f;
    float y0_ = 0.0f;
    float progress_ = 0.0f;
    plat::ui::Surface work_;
};
