/*
 * Builds the loading screen. Create starts a private script host, asks it for picture entries by
 * index until it stops, loads each bitmap and shows the window modeless; OnInitDialog then sizes
 * the window to the whole display and centres a 640 by 480 area within it. The loader calls
 * SetProgress again and again, and each call dispatches waiting input (so Esc reaches WindowProc
 * and sets the cancel flag) and repaints at once. Paint composes the first PicturesShown entries,
 * in list order, on an off-screen surface and copies the result to the window in one blit.
 */
#include "frontend/LoadingScreen.h"

#include <algorithm>
#include <cmath>

#include "frontend/MenuScreen.h"
#include "platform/ui/Desktop.h"
#include "script/ScriptHost.h"

using namespace plat::ui;

CLoadingScreen::CLoadingScreen() : Dialog(CMenuScreen::Template(kTemplate), nullptr) {}

CLoadingScreen::~CLoadingScreen()
{
    // The window goes first, while host_ still exists; ForgetScriptPath gets the host's pointer
    // before the unique_ptr frees it when the destructor ends.
    DestroyWindow();
    if (host_)
        ForgetScriptPath(host_.get());
}

bool CLoadingScreen::Create(const char* scriptPath, Window* parent)
{
    host_ = std::make_unique<CScriptHost>();
    LoadMenuScript(*host_, scriptPath);
    const CStr directory = host_->GetScriptDirectory();
    for (std::int32_t index = 0; index < kMaxPictures; ++index) {
        std::int32_t exists = 0;
        Picture picture;
        if (!MenuQuery(host_.get(), "getGfxInfo", &exists, &index, &picture.file, &picture.x, &picture.y) ||
            exists == 0)
            break;
        // An entry is kept whatever LoadMenuBitmap returns, so indexes stay in step with the
        // script; Paint skips an entry whose bitmap is empty.
        picture.bitmap = LoadMenuBitmap(image_, directory, picture.file);
        pictures_.push_back(std::move(picture));
    }
    (void)parent; // the layer's top-level windows have no owner; the screen covers the display
    // A failure here leaves the pictures loaded but no window, and the caller gets false.
    if (!CreateModeless())
        return false;
    ShowWindow(true);
    UpdateWindow();
    BringWindowToTop();
    SetFocus();
    return true;
}

bool CLoadingScreen::OnInitDialog()
{
    Dialog::OnInitDialog();
    Desktop* desktop = GetDesktop();
    if (desktop != nullptr) {
        desktop->SetCursor(0);
        screenWidth_ = static_cast<float>(desktop->GetScreenWidth());
        screenHeight_ = static_cast<float>(desktop->GetScreenHeight());
    }
    // Origin of the centred 640 by 480 picture area: on a 1024 by 768 display x0_ is 192 and y0_
    // is 144; without a desktop the defaults give 0, 0.
    x0_ = (screenWidth_ - 640.0f) * 0.5f;
    y0_ = (screenHeight_ - 480.0f) * 0.5f;
    MoveWindow(0, 0, static_cast<int>(screenWidth_), static_cast<int>(screenHeight_), true);
    SetTopmost(true);
    return true;
}

int CLoadingScreen::PicturesShown() const
{
    if (pictures_.empty())
        return 0;
    // Progress is spread over the picture indexes and truncated: with 5 pictures and progress 0.6,
    // last is int(0.6 * 4) = 2, so 3 are drawn; progress 0 draws one and progress 1 draws all 5.
    const int last = static_cast<int>(progress_ * static_cast<float>(pictures_.size() - 1));
    return std::clamp(last, 0, static_cast<int>(pictures_.size()) - 1) + 1;
}

bool CLoadingScreen::SetProgress(float fraction)
{
    // The NaN test is needed because std::clamp hands a NaN back unchanged.
    progress_ = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    if (Desktop* desktop = GetDesktop()) {
        // Waiting input is dispatched here because the load holds the loop; this is how Esc
        // reaches WindowProc and sets cancelled_ before the return below.
        InputEvent event;
        while (desktop->Events().Poll(event))
            desktop->DispatchInput(event);
    }
    // Before the window exists the progress is only stored.
    if (IsCreated()) {
        Invalidate(false);
        UpdateWindow();
    }
    return !cancelled_;
}

void CLoadingScreen::Paint(Canvas& dc)
{
    const int width = static_cast<int>(screenWidth_);
    const int height = static_cast<int>(screenHeight_);
    // The work surface follows the stored screen size on each paint; the window receives only the
    // finished frame.
    work_.Resize(width, height);
    Canvas mem = Canvas::Of(work_);
    FillRect(mem, {0, 0, width, height}, kBlack);
    const int shown = PicturesShown();
    for (int i = 0; i < shown; ++i) {
        const Picture& picture = pictures_[static_cast<std::size_t>(i)];
        if (!picture.bitmap)
            continue;
        const int x = static_cast<int>(x0_ + picture.x);
        const int y = static_cast<int>(y0_ + picture.y);
        MenuBlit(mem, x, y, picture.bitmap->Width(), picture.bitmap->Height(), Canvas::Of(*picture.bitmap), 0, 0,
                 RasterOp::SrcCopy);
    }
    MenuBlit(dc, 0, 0, width, height, mem, 0, 0, RasterOp::SrcCopy);
}

LRESULT CLoadingScreen::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        Paint(dc);
        return 0;
    }
    // Background erase is declined because Paint fills the whole window with black first.
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
        if (GetDesktop() != nullptr)
            GetDesktop()->SetCursor(0);
        // Returning 1 keeps the default handling from setting a cursor of its own.
        return 1;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            cancelled_ = true;
            return 0;
        }
        return DefWindowProc(message, wParam, lParam);
    default: return Dialog::WindowProc(message, wParam, lParam);
    }
}
