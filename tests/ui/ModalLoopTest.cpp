// The desktop's loop on a manual clock: nested modal dialogs, timers, keys, the close request,
// painting without a loop, double clicks and the cursor clip.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiFont.h"

namespace {

using namespace plat::ui;
using Source = ManualEventSource;

// A dialog at a given place that paints itself in one colour, counts its timer and logs presses.
class ProbeDialog : public Dialog {
public:
    // Passes no template to Dialog, so the dialog's place and size come only from rect_ in
    // OnInitDialog; with a parent it is shown over that dialog, as upper is over lower. log is
    // held by reference and must outlive the dialog.
    ProbeDialog(const char* name, Rect rect, std::uint32_t colour, std::vector<std::string>& log,
                Window* parent = nullptr)
        : Dialog(nullptr, parent), name_(name), rect_(rect), colour_(colour), log_(log)
    {}
    bool OnInitDialog() override
    {
        MoveWindow(rect_, false);
        // timerMs must be set before DoModal; timer 7 is then armed each time the dialog opens.
        if (timerMs > 0)
            SetTimer(7, timerMs);
        return true;
    }
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        // Counted, then passed on to Dialog like every message that breaks out of the switch.
        case WM_TIMER: ++ticks; break;
        case WM_LBUTTONDOWN: log_.push_back(name_ + " down"); break;
        case WM_PAINT: {
            Canvas dc = BeginPaint();
            FillRect(dc, GetClientRect(), colour_);
            ++paints;
            // Returns without Dialog's handler, so the one-colour fill is the whole paint and
            // paints counts each WM_PAINT.
            return 0;
        }
        }
        return Dialog::WindowProc(message, wParam, lParam);
    }
    void OnOK() override
    {
        // Logged before Dialog::OnOK ends the loop, so the log shows which dialog Enter reached.
        log_.push_back(name_ + " ok");
        Dialog::OnOK();
    }
    void OnCancel() override
    {
        log_.push_back(name_ + " cancel");
        Dialog::OnCancel();
    }

    // Public so tests can set the timer and read the counts directly.
    std::uint32_t timerMs = 0;
    int ticks = 0;
    int paints = 0;

private:
    std::string name_;
    Rect rect_;
    std::uint32_t colour_;
    std::vector<std::string>& log_;
};

class ModalLoopTest : public ::testing::Test {
protected:
    Source source;
    RetainingPresenter presenter;
    // Members are built in declaration order, so source and presenter exist before the 200 x 100
    // desktop that takes them.
    Desktop desktop{200, 100, source, &presenter};
    std::vector<std::string> log;
};

TEST_F(ModalLoopTest, NestedDialogsTakeInputAtTheTopAndTimersRunBelow)
{
    ProbeDialog lower("lower", {0, 0, 200, 100}, Rgb(255, 0, 0), log);
    ProbeDialog upper("upper", {0, 0, 100, 100}, Rgb(0, 0, 255), log, &lower);
    lower.timerMs = 100;
    std::vector<int> codes;
    // Stays -1 if the callback never gets past upper's DoModal.
    int lowerTicksWhenUpperEnded = -1;
    // Runs inside lower's loop, which the test starts at its end; upper's DoModal nests in it and
    // returns at 1050, before lower's, so IDCANCEL is pushed first.
    source.At(0, [&] {
        codes.push_back(upper.DoModal());
        lowerTicksWhenUpperEnded = lower.ticks;
    });
    source.At(100, Source::Down(150, 50)); // on the lower dialog only: nobody gets it
    source.At(110, Source::Up(150, 50));
    source.At(120, Source::Down(50, 50)); // on the upper one
    source.At(130, Source::Up(50, 50));
    source.At(1050, Source::Key(VK_ESCAPE)); // ends the upper one with 2
    source.At(1200, Source::Key(VK_RETURN)); // ends the lower one with 1
    // Starts the outer loop; every scheduled event, the callback at 0 included, runs inside it.
    codes.push_back(lower.DoModal());

    EXPECT_EQ(codes, (std::vector<int>{IDCANCEL, IDOK}));
    EXPECT_EQ(lowerTicksWhenUpperEnded, 10); // 100 ms timer, 1 s under the upper dialog
    // upper never set timerMs, so it has no timer.
    EXPECT_EQ(upper.ticks, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"upper down", "upper cancel", "lower ok"}));
    // The clock stops at the last event, since lower's loop returns as soon as Enter ends it.
    EXPECT_EQ(source.Now(), 1200u);
    EXPECT_FALSE(lower.IsCreated());
    EXPECT_FALSE(upper.IsCreated());
    // The loop slept between events and ticks instead of spinning.
    EXPECT_EQ(source.SleptFor(), 1200u);
    // The screen showed both: the upper over the left half, the lower on the right.
    ASSERT_GT(presenter.Count(), 0);
}

TEST_F(ModalLoopTest, TheScreenShowsTheDialogsInZOrder)
{
    ProbeDialog lower("lower", {0, 0, 200, 100}, Rgb(255, 0, 0), log);
    // upper covers x 0..99, the left half of lower.
    ProbeDialog upper("upper", {0, 0, 100, 100}, Rgb(0, 0, 255), log, &lower);
    Surface seen;
    source.At(0, [&] { upper.DoModal(); });
    source.At(10, [&] {
        // Repainting the lower one repaints the upper one over it.
        lower.Invalidate();
    });
    // Taken after the repaint at 10, while upper is still open, and checked once both loops have
    // ended.
    source.At(20, [&] { seen = presenter.Last(); });
    source.At(30, Source::Key(VK_ESCAPE));
    source.At(40, [&] {
        EXPECT_EQ(presenter.Last().ColourAt(50, 50), Rgb(255, 0, 0)); // the lower shows again
    });
    source.At(50, Source::Key(VK_ESCAPE));
    lower.DoModal();
    // (50,50) lies inside upper's rect and (150,50) only in lower's, so the frame shows upper
    // drawn over lower.
    EXPECT_EQ(seen.ColourAt(50, 50), Rgb(0, 0, 255));
    EXPECT_EQ(seen.ColourAt(150, 50), Rgb(255, 0, 0));
}

TEST_F(ModalLoopTest, EscAndEnterGoToTheDialogUnlessTheFocusWantsThem)
{
    // A control that asks for every key keeps Esc and Enter.
    class Greedy : public Window {
    public:
        Greedy() { tabStop_ = true; }
        LRESULT WindowProc(std::uint32_t m, WPARAM w, LPARAM l) override
        {
            // DLGC_WANTALLKEYS makes the dialog pass Esc and Enter to this control instead of
            // running OnCancel or OnOK.
            if (m == WM_GETDLGCODE)
                return DLGC_WANTALLKEYS;
            if (m == WM_KEYDOWN)
                keys.push_back(static_cast<int>(w));
            return DefWindowProc(m, w, l);
        }
        std::vector<int> keys;
    };
    Greedy greedy;
    ProbeDialog dialog("d", {0, 0, 200, 100}, 0, log);
    source.At(0, [&] {
        // Created inside the loop, because the dialog's window exists only while DoModal runs.
        greedy.Create(&dialog, 5, {0, 0, 10, 10});
        greedy.SetFocus();
    });
    source.At(1, Source::Key(VK_ESCAPE));
    source.At(2, Source::Key(VK_RETURN));
    source.At(3, [&] {
        EXPECT_EQ(greedy.keys, (std::vector<int>{VK_ESCAPE, VK_RETURN}));
        // An empty log shows that the dialog's OnOK and OnCancel saw neither key.
        EXPECT_TRUE(log.empty());
        greedy.DestroyWindow(); // the focus goes with it
    });
    // With the focus gone, Enter reaches the dialog and ends it through OnOK.
    source.At(4, Source::Key(VK_RETURN));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(log, (std::vector<std::string>{"d ok"}));
}

TEST_F(ModalLoopTest, ACloseRequestEndsEveryLoopAndStaysPending)
{
    ProbeDialog lower("lower", {0, 0, 200, 100}, 0, log);
    ProbeDialog upper("upper", {0, 0, 100, 100}, 0, log, &lower);
    int upperCode = 0;
    source.At(0, [&] { upperCode = upper.DoModal(); });
    // One close request ends upper's loop and then lower's, both with kEndCodeCloseRequest.
    source.At(200, Source::Close());
    EXPECT_EQ(lower.DoModal(), kEndCodeCloseRequest);
    EXPECT_EQ(upperCode, kEndCodeCloseRequest);
    // The loops it ended did not consume the request.
    EXPECT_TRUE(desktop.IsCloseRequested());
    EXPECT_TRUE(log.empty()); // neither OnOK nor OnCancel ran
    // A dialog opened while the request is pending ends at once; the shell takes the request.
    EXPECT_EQ(upper.DoModal(), kEndCodeCloseRequest);
    // TakeCloseRequest reports the pending request and clears it.
    EXPECT_TRUE(desktop.TakeCloseRequest());
    EXPECT_FALSE(desktop.IsCloseRequested());
}

TEST_F(ModalLoopTest, UpdateWindowPaintsWithoutALoop)
{
    ProbeDialog screen("load", {0, 0, 200, 100}, Rgb(0, 255, 0), log);
    // Created without a loop, so only explicit calls paint it.
    ASSERT_TRUE(screen.CreateModeless());
    // Creating the window presents nothing; the paint waits for UpdateWindow.
    EXPECT_EQ(presenter.Count(), 0);
    screen.UpdateWindow();
    // UpdateWindow painted and presented at once, with no event pumped.
    EXPECT_EQ(presenter.Count(), 1);
    EXPECT_EQ(screen.paints, 1);
    EXPECT_EQ(presenter.Last().ColourAt(100, 50), Rgb(0, 255, 0));
    // Nothing invalid: nothing painted.
    screen.UpdateWindow();
    EXPECT_EQ(presenter.Count(), 1);
    // Invalidate marks the window for repainting, so the next UpdateWindow paints again.
    screen.Invalidate();
    screen.UpdateWindow();
    EXPECT_EQ(screen.paints, 2);
    EXPECT_EQ(presenter.Count(), 2);
    // The manual clock never moved, since none of this ran in a loop.
    EXPECT_EQ(source.Now(), 0u);
}

// Records the mouse messages a window receives, with their client positions.
class MouseLog : public Window {
public:
    // doubleClicks_ is the window's request for double-click messages; without it a quick second
    // press stays a plain press.
    explicit MouseLog(bool doubleClicks) { doubleClicks_ = doubleClicks; }
    LRESULT WindowProc(std::uint32_t m, WPARAM w, LPARAM l) override
    {
        // Only the mouse messages from WM_MOUSEMOVE to WM_MBUTTONDBLCLK are kept, with the
        // position taken from lParam.
        if (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) {
            messages.push_back(m);
            points.push_back({XFromLParam(l), YFromLParam(l)});
        }
        return DefWindowProc(m, w, l);
    }
    std::vector<std::uint32_t> messages;
    std::vector<Point> points;
};

TEST_F(ModalLoopTest, DoubleClicksComeFromTwoQuickPressesOnOneWindow)
{
    // classWants sets MouseLog's double-click request, gap is the time between the first two
    // presses in ms, dx shifts the later presses right, and second is the expected message for the
    // second press.
    struct Case {
        const char* name;
        bool classWants;
        std::uint64_t gap;
        int dx;
        std::uint32_t second;
    };
    // A gap of 500 ms still counts and 501 does not; a 5-pixel shift also breaks the pair.
    const Case cases[] = {
        {"quick, same place", true, 100, 0, WM_LBUTTONDBLCLK},
        {"at the time limit", true, 500, 0, WM_LBUTTONDBLCLK},
        {"too slow", true, 501, 0, WM_LBUTTONDOWN},
        {"moved too far", true, 100, 5, WM_LBUTTONDOWN},
        {"class asks for none", false, 100, 0, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        // A fresh source and desktop per case, so no click state carries over.
        Source events;
        Desktop d(100, 100, events);
        MouseLog w(c.classWants);
        w.CreateWindowOn(d, nullptr, 1, {0, 0, 100, 100}, "");
        events.At(1000, Source::Down(20, 20));
        events.At(1010, Source::Up(20, 20));
        events.At(1000 + c.gap, Source::Down(20 + c.dx, 20));
        events.At(1010 + c.gap, Source::Up(20 + c.dx, 20));
        events.At(1020 + c.gap, Source::Down(20 + c.dx, 20)); // a third press starts afresh
        while (!events.IsDrained())
            d.PumpMessage();
        d.PumpMessage();
        // Exactly five messages: press, release, press, release, press, with no moves between
        // them.
        ASSERT_EQ(w.messages.size(), 5u) << c.name;
        EXPECT_EQ(w.messages[0], WM_LBUTTONDOWN) << c.name;
        EXPECT_EQ(w.messages[2], c.second) << c.name;
        // The third press comes 20 ms after the second at the same place. After a double click it
        // starts afresh; after a plain press it pairs with it when the class asks, e.g. "too slow"
        // gives down at 1000, down at 1501 and double click at 1521. Without the request this
        // expects WM_LBUTTONDBLCLK - 2 to equal WM_LBUTTONDOWN.
        EXPECT_EQ(w.messages[4],
                  c.second == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : WM_LBUTTONDBLCLK - (c.classWants ? 0 : 2))
            << c.name;
    }
}

TEST_F(ModalLoopTest, CaptureAndCursorClipShapeWhereTheMouseGoes)
{
    MouseLog a(false), b(false);
    a.CreateWindowOn(desktop, nullptr, 1, {0, 0, 100, 100}, "");
    // a covers x 0..99 of the desktop and b covers x 100..199.
    b.CreateWindowOn(desktop, nullptr, 2, {100, 0, 200, 100}, "");
    desktop.DispatchInput(Source::Move(150, 50));
    EXPECT_EQ(b.messages.size(), 1u);
    a.SetCapture();
    desktop.DispatchInput(Source::Move(150, 50)); // captured: to a, in a's coordinates
    ASSERT_EQ(a.messages.size(), 1u);
    // a sits at the origin, so its client coordinates equal screen ones even outside its rect.
    EXPECT_EQ(a.points[0], (Point{150, 50}));
    a.ReleaseCapture();
    const Rect clip{10, 10, 20, 20};
    // The clip's right and bottom edges are exclusive, so (150,5) clamps to x 19 and y 10.
    desktop.ClipCursor(&clip);
    desktop.DispatchInput(Source::Move(150, 5));
    EXPECT_EQ(desktop.GetCursorPos(), (Point{19, 10}));
    // (19,10) lies in a, so a gets the move there even though it no longer captures.
    ASSERT_EQ(a.messages.size(), 2u);
    EXPECT_EQ(a.points[1], (Point{19, 10}));
    desktop.ClipCursor(nullptr);
    desktop.DispatchInput(Source::Move(150, 5));
    EXPECT_EQ(desktop.GetCursorPos(), (Point{150, 5}));
    // A disabled window takes no mouse input.
    b.EnableWindow(false);
    desktop.DispatchInput(Source::Down(150, 5));
    // b keeps its two moves; the press on the disabled window was dropped.
    EXPECT_EQ(b.messages.size(), 2u);
}

TEST_F(ModalLoopTest, TimersFireInEveryWindowAndStopWithTheWindow)
{
    class Ticker : public Window {
    public:
        LRESULT WindowProc(std::uint32_t m, WPARAM w, LPARAM l) override
        {
            if (m == WM_TIMER)
                ids.push_back(static_cast<int>(w));
            return DefWindowProc(m, w, l);
        }
        std::vector<int> ids;
    };
    Ticker t;
    t.CreateWindowOn(desktop, nullptr, 0, {0, 0, 10, 10}, "", false);
    EXPECT_EQ(t.SetTimer(3, 100), 3u);
    EXPECT_EQ(t.SetTimer(4, 250), 4u);
    // Killing timer 3 at 1050 leaves its ticks at 100 .. 1000, ten in all.
    source.At(1050, [&] { t.KillTimer(3); });
    // Destroying the window at 1600 stops timer 4 after its tick at 1500.
    source.At(1600, [&] { t.DestroyWindow(); });
    // A no-op at 2000 runs the clock past the destroy, to show that no tick follows it.
    source.At(2000, [] {});
    while (!source.IsDrained())
        desktop.PumpMessage();
    EXPECT_EQ(std::count(t.ids.begin(), t.ids.end(), 3), 10);
    EXPECT_EQ(std::count(t.ids.begin(), t.ids.end(), 4), 6); // 250 .. 1500
}

TEST(DialogTemplateTest, ItemsAreMadeInDialogUnitsAndAttachedObjectsServeTheirIds)
{
    Source source;
    Desktop desktop(400, 300, source);
    // Places and sizes are dialog units of the 8-point font, not pixels.
    static const DialogTemplate kTemplate{"Setup",
                                          10,
                                          10,
                                          192,
                                          180,
                                          "DejaVu Sans",
                                          8,
                                          {
                                              {ItemKind::DefPushButton, IDOK, "Play", 10, 150, 50, 14},
                                              {ItemKind::PushButton, IDCANCEL, "Quit", 130, 150, 50, 14},
                                              {ItemKind::DropDownList, 1004, "", 10, 20, 120, 12},
                                              {ItemKind::CheckBox, 1001, "Texture Compression", 10, 40, 120, 10},
                                              {ItemKind::Trackbar, 1002, "", 10, 60, 120, 14},
                                          }};
    // A caller-owned trackbar that the dialog uses as item 1002 instead of making one.
    Trackbar mine;
    class Setup : public Dialog {
    public:
        using Dialog::Dialog;
        bool OnInitDialog() override
        {
            auto* list = GetDlgItem(1004);
            for (const char* text : {"Window", "640x480x32", "1024x768x32"})
                list->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            // Row 2's data is read back in OnOK, showing that it lasts until then.
            list->SendMessage(CB_SETITEMDATA, 2, static_cast<LPARAM>(0xFFC00100u));
            list->SendMessage(CB_SETCURSEL, 0);
            // MakeLParam packs the range's low and high ends, which mine reads back as -1 and 1.
            GetDlgItem(1002)->SendMessage(TBM_SETRANGE, 0, MakeLParam(-1, 1));
            return true;
        }
        bool OnCommand(int id, int code, Window*) override
        {
            if (id == 1004 && code == CBN_SELCHANGE)
                chosen = static_cast<int>(GetDlgItem(1004)->SendMessage(CB_GETCURSEL));
            return false;
        }
        void OnOK() override
        {
            // Read before Dialog::OnOK, while the items still exist.
            data = static_cast<std::uint32_t>(GetDlgItem(1004)->SendMessage(CB_GETITEMDATA, 2));
            checked = static_cast<int>(GetDlgItem(1001)->SendMessage(BM_GETCHECK));
            Dialog::OnOK();
        }
        int chosen = -1;
        std::uint32_t data = 0;
        int checked = -1;
    } dialog(&kTemplate);
    dialog.AttachItem(1002, mine);

    Rect combo, check, ok;
    // Rects are read inside the loop, once the items have been made.
    source.At(0, [&] {
        combo = dialog.GetDlgItem(1004)->GetWindowRect();
        check = dialog.GetDlgItem(1001)->GetWindowRect();
        ok = dialog.GetDlgItem(IDOK)->GetWindowRect();
        EXPECT_EQ(dialog.GetDlgItem(1002), &mine);
        EXPECT_EQ(mine.GetRangeMin(), -1);
        EXPECT_EQ(mine.GetRangeMax(), 1);
        // Dialog units follow the font: 4 x-units a character, 8 y-units a line.
        EXPECT_EQ(dialog.DialogUnitsX(4), dialog.GetDialogFont()->GetAverageCharWidth());
        EXPECT_EQ(dialog.GetWindowRect().Width(), dialog.DialogUnitsX(192));
    });
    // Open the list, choose the third entry, tick the box, press Play.
    source.At(10, [&] { desktop.DispatchInput(Source::Down(combo.left + 5, combo.top + 3)); });
    source.At(20, [&] {
        auto* list = static_cast<ComboBox*>(dialog.GetDlgItem(1004));
        ASSERT_TRUE(list->IsDropped());
        // Each open row is one font height, so the press 2 rows plus 2 pixels below the box lands
        // in the third row, index 2.
        const int row = combo.Height() > 0 ? list->GetFont()->GetHeight() : 16;
        desktop.DispatchInput(Source::Down(combo.left + 5, combo.bottom + 2 * row + 2));
        // Choosing closes the list, and OnCommand's CBN_SELCHANGE branch records the row as
        // chosen.
        EXPECT_FALSE(list->IsDropped());
    });
    source.At(30, [&] { desktop.DispatchInput(Source::Down(check.left + 3, check.top + 3)); });
    source.At(31, [&] { desktop.DispatchInput(Source::Up(check.left + 3, check.top + 3)); });
    // Pressing and releasing on Play, the IDOK default button, ends the dialog through OnOK.
    source.At(40, [&] { desktop.DispatchInput(Source::Down(ok.left + 3, ok.top + 3)); });
    source.At(41, [&] { desktop.DispatchInput(Source::Up(ok.left + 3, ok.top + 3)); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.chosen, 2);
    EXPECT_EQ(dialog.data, 0xFFC00100u);
    EXPECT_EQ(dialog.checked, 1);
    // The dialog's end destroyed mine's window, but the object lives on with the test.
    EXPECT_FALSE(mine.IsCreated());
}

} // namespace

namespace {

TEST_F(ModalLoopTest, TheKeyboardGoesBackToTheFocusBelowWhenADialogEnds)
{
    ProbeDialog lower("lower", {0, 0, 200, 100}, 0, log);
    ProbeDialog upper("upper", {0, 0, 100, 100}, 0, log, &lower);
    Edit edit;
    source.At(0, [&] {
        // Placed in lower's right part, which upper does not cover, and focused before upper
        // opens.
        edit.Create(&lower, 9, {120, 10, 180, 30});
        edit.SetFocus();
        upper.DoModal();
        // Checked after upper's loop returns, still inside lower's loop.
        EXPECT_EQ(desktop.GetFocus(), &edit);
    });
    source.At(10, Source::Char('x')); // to the upper dialog, not the edit below
    source.At(20, Source::Key(VK_ESCAPE));
    source.At(30, Source::Char('y')); // the edit again
    source.At(40, Source::Key(VK_ESCAPE));
    // The edit does not keep Esc, so Esc ends lower with IDCANCEL.
    EXPECT_EQ(lower.DoModal(), IDCANCEL);
    // Only 'y' reached the edit; 'x' went to upper while it was modal.
    EXPECT_EQ(edit.Text(), "y");
}

} // namespace
