/*
 * Implements an edit box that paints itself and filters what is typed. Setters store the
 * rectangle, background, font description and two colours that the menu script supplies;
 * CreateEditFont builds the font, and Layout applies the font and rectangle to the window once,
 * then recomputes the caret on every call. WindowProc handles WM_CHAR itself: it edits the window
 * text, runs Layout and repaints. WM_PAINT, background erase and reflected colour requests all go
 * to PaintBox, which draws the background, the centred text and the caret at the caretX_ offset
 * that Layout last wrote. Only messages that PassesThrough accepts reach the base edit handling.
 */
#include "frontend/MenuEditBox.h"

#include <cstring>

using namespace plat::ui;

namespace {

// The longest text the box reads back.
constexpr int kMaxText = 255;
// The room kept free at the right of the text, in pixels.
constexpr int kRightMargin = 10;
// The reflected colour request of the framework.
constexpr std::uint32_t kReflectedCtlColor = WM_REFLECT_BASE + WM_CTLCOLOR;

} // namespace

CMenuEditBox::CMenuEditBox() : accepted_(kDefaultAccepted) {}

CMenuEditBox::~CMenuEditBox() = default;

void CMenuEditBox::SetRect(int x, int y, int width, int height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

void CMenuEditBox::SetFontInfo(const char* face, std::int32_t height, std::int32_t weight)
{
    face_ = face;
    fontHeight_ = height;
    fontWeight_ = weight;
}

void CMenuEditBox::SetColours(const std::uint8_t one[3], const std::uint8_t two[3])
{
    std::memcpy(colourOne_, one, 3);
    std::memcpy(colourTwo_, two, 3);
}

void CMenuEditBox::CreateEditFont()
{
    font_ = UiFont::Create(face_.c_str(), fontHeight_, fontWeight_);
    // fontCreated_ records whether the face, height and weight produced a font; the window is
    // moved only if it already exists.
    fontCreated_ = font_ != nullptr;
    if (IsCreated())
        MoveWindow(x_, y_, width_, height_, true);
}

void CMenuEditBox::SetAcceptedChars(const char* characters) { accepted_ = characters; }

bool CMenuEditBox::IsAccepted(char character) const
{
    // The NUL test matters because strchr finds the terminating NUL of any string, so without it a
    // zero character would count as accepted.
    return character != 0 && std::strchr(accepted_.c_str(), character) != nullptr;
}

std::uint32_t CMenuEditBox::TextColour() const
{
    const std::uint8_t* c = IsWindowEnabled() ? colourTwo_ : colourOne_;
    return Rgb(c[0], c[1], c[2]);
}

void CMenuEditBox::Layout()
{
    // laidOut_ makes the font and rectangle be applied only on the first call after the window
    // exists; the caret is recomputed on every call.
    if (!laidOut_ && IsCreated()) {
        laidOut_ = true;
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), 0);
        MoveWindow(x_, y_, width_, height_, true);
    }
    caretX_ = 0;
    if (font_ == nullptr)
        return;
    // The end of the part of the text that fits in the box.
    const std::string text = Text();
    const int room = GetClientRect().Width();
    int fits = 0;
    // The loop finds the widest prefix that fits: with a room of 20 and prefix widths 8, 16 and
    // 24, it stops at 24 and the caret lands at 16.
    for (int n = 1; n <= static_cast<int>(text.size()); ++n) {
        const int w = font_->GetTextExtent(text.c_str(), n).cx;
        if (w > room)
            break;
        fits = w;
    }
    caretX_ = fits;
    SetCaret(static_cast<int>(text.size()));
}

void CMenuEditBox::PaintBox(Canvas& dc)
{
    if (background_ && !background_->IsEmpty()) {
        MenuBlit(dc, 0, 0, background_->Width(), background_->Height(), Canvas::Of(*background_), 0, 0,
                 RasterOp::SrcCopy);
        backgroundDrawn_ = true;
    }
    Layout();
    if (font_ == nullptr)
        return;
    // Centres the text line vertically: a client height of 24 and a font height of 14 give a top
    // of 5.
    const int top = (GetClientRect().Height() - font_->GetHeight()) / 2;
    font_->DrawText(dc, 0, top, Text().c_str(), TextColour());
    // The caret is a one-pixel bar in the text colour, drawn only while the box has focus and is
    // enabled.
    if (HasFocus() && IsWindowEnabled())
        FillRect(dc, {caretX_, top, caretX_ + 1, top + font_->GetHeight()}, TextColour());
}

bool CMenuEditBox::PassesThrough(std::uint32_t message)
{
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_MOUSEACTIVATE:
    case WM_CHILDACTIVATE:
    case WM_SETFONT:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_NCCALCSIZE:
    case WM_NCHITTEST:
    case WM_NCPAINT:
    case WM_KEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_EDIT_PRIVATE_501: return true;
    default: return false;
    }
}

LRESULT CMenuEditBox::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR: {
        char buffer[kMaxText + 1];
        SendMessage(WM_GETTEXT, sizeof(buffer), reinterpret_cast<LPARAM>(buffer));
        std::string text = buffer;
        const auto c = static_cast<char>(wParam);
        // Character 8 is backspace and drops the last character; on empty text nothing changes and
        // nothing is repainted.
        if (wParam == 8) {
            if (text.empty())
                return 0;
            text.pop_back();
        } else if (wParam < 256 && IsAccepted(c)) {
            const std::string longer = text + c;
            const int width = font_ ? font_->GetTextExtent(longer.c_str()).cx : 0;
            // Refuses the character when the longer text would reach the client width less the
            // margin: in a 100-pixel box, a text measuring 90 or more is refused.
            if (width >= GetClientRect().Width() - kRightMargin)
                return 0;
            text = longer;
        } else {
            return 0;
        }
        SetWindowText(text.c_str());
        Layout();
        Invalidate(true);
        return 0;
    }
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        PaintBox(dc);
        return 0;
    }
    case WM_ERASEBKGND:
        // wParam carries the canvas to paint on; returning 1 reports the background as handled,
        // since PaintBox draws it itself.
        if (wParam != 0)
            PaintBox(*reinterpret_cast<Canvas*>(wParam));
        return 1;
    case kReflectedCtlColor:
        if (wParam != 0)
            PaintBox(*reinterpret_cast<Canvas*>(wParam));
        return 0; // no brush
    case WM_GETDLGCODE: return DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: Layout(); return Edit::WindowProc(message, wParam, lParam);
    case WM_SETFOCUS: Layout(); return Edit::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    // These mouse and key messages are swallowed, so the base edit never acts on mouse moves,
    // button releases, double clicks or key releases.
    case WM_KEYUP: return 0;
    default:
        if (PassesThrough(message))
            return Edit::WindowProc(message, wParam, lParam);
        return 0;
    }
}
