#pragma once
// CMenuEditBox: the menu screens' edit box. It draws its background bitmap and its text itself, in
// colour two while enabled and colour one while disabled, takes only the characters of its accepted
// list (and backspace), and refuses a character that would make the text reach the client width less
// 10 pixels. Only a fixed list of messages reaches the base edit handling; every other is swallowed.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "base/strings/CStr.h"
#include "frontend/MenuBitmapControl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiFont.h"

class CMenuEditBox : public plat::ui::Edit {
public:
    static constexpr const char* kDefaultAccepted = "1234567890qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM";

    CMenuEditBox();
    ~CMenuEditBox() override;

    // What the menu script gives: the rectangle in the parent, the background, the font and colours
    // (red, green, blue bytes; one for disabled text, two for normal text).
    void SetRect(int x, int y, int width, int height);
    void SetBackground(CMenuBitmap bitmap) { background_ = std::move(bitmap); }
    void SetFontInfo(const char* face, std::int32_t height, std::int32_t weight);
    void SetColours(const std::uint8_t one[3], const std::uint8_t two[3]);

    // Makes the font (the height and weight, the face name) and moves the window to its rectangle.
    void CreateEditFont();
    void SetAcceptedChars(const char* characters);
    // Whether the character is in the accepted list (the NUL never is).
    bool IsAccepted(char character) const;

    plat::ui::UiFont* GetEditFont() const { return font_.get(); }
    // The caret: the pixel offset of the end of the text part that fits.
    int GetCaretX() const { return caretX_; }
    std::uint32_t TextColour() const;

    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

private:
    // Font and place on first use; the caret to the end of the text that fits.
    void Layout();
    void PaintBox(plat::ui::Canvas& dc);
    // Whether the base edit handling receives the message.
    static bool PassesThrough(std::uint32_t message);

    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    CMenuBitmap background_;
    bool backgroundDrawn_ = false;
    CStr face_;
    std::int32_t fontHeight_ = 0;
    std::int32_t fontWeight_ = 0;
    std::uint8_t colourOne_[3] = {0, 0, 0};
    std::uint8_t colourTwo_[3] = {0, 0, 0};
    CStr accepted_;
    std::unique_ptr<plat::ui::UiFont> font_;
    bool fontCreated_ = false;
    bool laidOut_ = false;
    int caretX_ = 0;
};
