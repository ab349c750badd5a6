#pragma once
// The window messages, notifications and key codes of the dialog layer. They keep the numbers and
// meanings of the desktop system the menus were written for, so that a message number read in a
// handler means what it says there. wParam and lParam carry what that system puts into them; mouse
// positions are packed as two signed 16-bit client coordinates (x low, y high).

#include <cstdint>

#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowMessages.h"

namespace plat::ui {

// The parameter types, the message numbers, mouse key bits, virtual keys and parameter packing that
// the game's own windows use too are theirs (platform/window); named here as well, so that the dialog
// layer's code and its users can spell them plat::ui::.
using plat::LPARAM;
using plat::LRESULT;
using plat::WPARAM;

using plat::WM_CHAR;
using plat::WM_CLOSE;
using plat::WM_CREATE;
using plat::WM_DESTROY;
using plat::WM_KEYDOWN;
using plat::WM_KEYUP;
using plat::WM_LBUTTONDOWN;
using plat::WM_LBUTTONUP;
using plat::WM_MBUTTONDOWN;
using plat::WM_MBUTTONUP;
using plat::WM_MOUSEMOVE;
using plat::WM_MOUSEWHEEL;
using plat::WM_RBUTTONDOWN;
using plat::WM_RBUTTONUP;
using plat::WM_SETCURSOR;
using plat::WM_SIZE;
using plat::WM_USER;

using plat::MK_LBUTTON;
using plat::MK_MBUTTON;
using plat::MK_RBUTTON;

using plat::VK_BACK;
using plat::VK_ESCAPE;
using plat::VK_RETURN;
using plat::VK_TAB;

using plat::HighWord;
using plat::LowWord;
using plat::MakeLParam;
using plat::SignedHighWord;

// Window messages only the dialog layer knows.
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_ENABLE = 0x000A;
constexpr std::uint32_t WM_SETTEXT = 0x000C;
constexpr std::uint32_t WM_GETTEXT = 0x000D;
constexpr std::uint32_t WM_GETTEXTLENGTH = 0x000E;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
constexpr std::uint32_t WM_CTLCOLOR = 0x0019;
constexpr std::uint32_t WM_MOUSEACTIVATE = 0x0021;
constexpr std::uint32_t WM_CHILDACTIVATE = 0x0022;
constexpr std::uint32_t WM_DRAWITEM = 0x002B;
constexpr std::uint32_t WM_SETFONT = 0x0030;
constexpr std::uint32_t WM_GETFONT = 0x0031;
constexpr std::uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr std::uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr std::uint32_t WM_NCCALCSIZE = 0x0083;
constexpr std::uint32_t WM_NCHITTEST = 0x0084;
constexpr std::uint32_t WM_NCPAINT = 0x0085;
constexpr std::uint32_t WM_GETDLGCODE = 0x0087;
constexpr std::uint32_t WM_INITDIALOG = 0x0110;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_HSCROLL = 0x0114;
constexpr std::uint32_t WM_VSCROLL = 0x0115;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
// An edit control's private message that the menu edit box hands on to the edit handling.
constexpr std::uint32_t WM_EDIT_PRIVATE_501 = 0x0501;
// A message reflected by the dialog framework back to the control that caused it.
constexpr std::uint32_t WM_REFLECT_BASE = 0xBC00;

// Button messages and styles.
constexpr std::uint32_t BM_GETCHECK = 0x00F0;
constexpr std::uint32_t BM_SETCHECK = 0x00F1;
constexpr std::uint32_t BN_CLICKED = 0;
constexpr std::uint32_t BST_UNCHECKED = 0;
constexpr std::uint32_t BST_CHECKED = 1;

// Edit notifications.
constexpr std::uint32_t EN_CHANGE = 0x0300;

// List box messages and notifications.
constexpr std::uint32_t LB_ADDSTRING = 0x0180;
constexpr std::uint32_t LB_RESETCONTENT = 0x0184;
constexpr std::uint32_t LB_SETCURSEL = 0x0186;
constexpr std::uint32_t LB_GETCURSEL = 0x0188;
constexpr std::uint32_t LB_GETTEXT = 0x0189;
constexpr std::uint32_t LB_GETTEXTLEN = 0x018A;
constexpr std::uint32_t LB_GETCOUNT = 0x018B;
constexpr std::uint32_t LBN_SELCHANGE = 1;
constexpr LRESULT LB_ERR = -1;

// Drop-down list (combo box) messages.
constexpr std::uint32_t CB_ADDSTRING = 0x0143;
constexpr std::uint32_t CB_GETCOUNT = 0x0146;
constexpr std::uint32_t CB_GETCURSEL = 0x0147;
constexpr std::uint32_t CB_RESETCONTENT = 0x014B;
constexpr std::uint32_t CB_SETCURSEL = 0x014E;
constexpr std::uint32_t CB_GETITEMDATA = 0x0150;
constexpr std::uint32_t CB_SETITEMDATA = 0x0151;
constexpr std::uint32_t CBN_SELCHANGE = 1;
constexpr LRESULT CB_ERR = -1;

// Trackbar messages.
constexpr std::uint32_t TBM_GETPOS = WM_USER;
constexpr std::uint32_t TBM_GETRANGEMIN = WM_USER + 1;
constexpr std::uint32_t TBM_GETRANGEMAX = WM_USER + 2;
constexpr std::uint32_t TBM_SETPOS = WM_USER + 5;
constexpr std::uint32_t TBM_SETRANGE = WM_USER + 6; // lParam: minimum and maximum as 16-bit halves
constexpr std::uint32_t TBM_SETRANGEMIN = WM_USER + 7;
constexpr std::uint32_t TBM_SETRANGEMAX = WM_USER + 8;

// Scroll codes.
constexpr std::uint32_t SB_LINEUP = 0;
constexpr std::uint32_t SB_LINEDOWN = 1;
constexpr std::uint32_t SB_THUMBPOSITION = 4;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Dialog end codes and command ids of the standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Packing of message parameters.
constexpr WPARAM MakeWParam(int low, int high)
{
    return static_cast<WPARAM>(static_cast<std::uint32_t>(MakeLParam(low, high)));
}
// Signed coordinates of a mouse message's lParam.
constexpr int XFromLParam(LPARAM l) { return static_cast<std::int16_t>(LowWord(static_cast<std::uintptr_t>(l))); }
constexpr int YFromLParam(LPARAM l) { return SignedHighWord(static_cast<std::uintptr_t>(l)); }

} // namespace plat::ui
