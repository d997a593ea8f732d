// The Win32 backend with real windows, under Wine. TALVORA_TEST_DPI tells
// the DPI the prefix was set to (96 when absent).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "panel/slide.h"
#include "resources/resource_ids.h"
#include "system/fake/system.h"
#include "toolkit/backend.h"
#include "toolkit/toolkit.h"
#include "tests/wine/test_backend.h"

#include "tests/common/counting_backend.h"
#include "tests/common/readback_cases.h"

#include <windows.h>
#undef MessageBox

namespace {

int TestDpi() {
    const char* env = std::getenv("TALVORA_TEST_DPI");
    // An unset variable and an empty one both mean 96.
    return env && *env ? std::atoi(env) : 96;
}

// The using declarations make the form's Add functions public here, so that a test's design lambda
// can call them from outside the class.
class TestForm : public tk::Form {
public:
    using tk::Form::Form;
    using tk::Form::AddCheckBox;
    using tk::Form::AddCommandButton;
    using tk::Form::AddListBox;
    using tk::Form::AddPictureBox;
    using tk::Form::AddTextBox;
    using tk::Form::AddTimer;
};

HWND Hwnd(sys::Handle h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h)); }

// In screen pixels, for child windows too; all zero if the call fails.
RECT WindowRect(sys::Handle h) {
    RECT r{};
    GetWindowRect(Hwnd(h), &r);
    return r;
}

std::string TextOf(sys::Handle h) {
    char buffer[256] = {};
    GetWindowTextA(Hwnd(h), buffer, sizeof buffer);
    return buffer;
}

std::string ListItem(sys::Handle h, int index) {
    // LB_GETTEXT is not told the size of the buffer, so an item must be shorter than 256
    // characters. An index out of range leaves the text empty.
    char buffer[256] = {};
    SendMessageA(Hwnd(h), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

int ListCount(sys::Handle h) { return static_cast<int>(SendMessageA(Hwnd(h), LB_GETCOUNT, 0, 0)); }

class Win32BackendTest : public ::testing::Test {
protected:
    // The backend's own platform calls; the windows are real.
    sys::FakeSystem system;
    win32_test::TestBackend backend{system};
    tk::Runtime runtime{backend};
    const int dpi = TestDpi();
    // Twips per pixel, 1440 twips to the inch: 15 at 96 DPI, 12 at 120, 10 at 144.
    const float tpp = 1440.0f / static_cast<float>(TestDpi());

    // Builds a form as a window class's constructor would, then loads it.
    std::unique_ptr<TestForm> Load(const std::function<void(TestForm&)>& design) {
        auto form = std::make_unique<TestForm>(runtime, "TestForm");
        // The design runs before LoadForm, so the form is loaded with its border, size and
        // controls already set. The controls' pointers a test keeps from here last as long as the
        // form it gets back.
        design(*form);
        form->LoadForm(nullptr);
        return form;
    }

    // A shown borderless tool window with one button, as the panel is.
    std::unique_ptr<TestForm> ShownPanel() {
        auto form = Load([](TestForm& f) {
            f.border = tk::BorderStyle::None;
            f.showInTaskbar = false;
            f.design = {0, 0, 780, 1665};
            f.AddCommandButton("Command1", {0, 240, 255, 375}).SetCaption("&A");
        });
        form->SetVisible(true);
        return form;
    }

    // The limit only stops a hang, and holds on a busy machine.
    bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs = 20000) {
        // The tests read the result as whether the condition came true in time. Messages are
        // handled only while this runs, so what is posted, and the timers, need it; what is sent
        // with SendMessageA does not.
        return backend.PumpFor(timeoutMs, done);
    }
};

// Pixel sizes the panel must have; at 144 DPI 166.5, 120.5 and 25.5 pixels
// round half to even.
struct PanelPixels {
    int dpi;
    int width, height;  // client 780 x 1665 twips
    int narrowWidth;    // 255 twips
    int left, top;      // 1205, 300 twips
};
const PanelPixels kPanelPixels[] = {
    {96, 52, 111, 17, 80, 20},
    {120, 65, 139, 21, 100, 25},
    {144, 78, 166, 26, 120, 30},
};

TEST_F(Win32BackendTest, BorderlessFormIsItsClientSizeInPixelsAtTheScreenDpi) {
    const PanelPixels* expected = nullptr;
    for (const PanelPixels& p : kPanelPixels)
        if (p.dpi == dpi) expected = &p;
    ASSERT_NE(expected, nullptr) << "no expectations for DPI " << dpi;

    ASSERT_EQ(backend.DpiX(), dpi);
    EXPECT_FLOAT_EQ(runtime.TwipsPerPixelX(), 1440.0f / dpi);
    EXPECT_FLOAT_EQ(runtime.TwipsPerPixelY(), 1440.0f / dpi);
    EXPECT_FLOAT_EQ(slide::FindCorner(runtime).right, GetSystemMetrics(SM_CXSCREEN) * tpp);
    EXPECT_FLOAT_EQ(slide::FindCorner(runtime).bottom, GetSystemMetrics(SM_CYSCREEN) * tpp);

    auto form = Load([](TestForm& f) {
        f.caption = "Panel";
        f.border = tk::BorderStyle::None;
        f.showInTaskbar = false;
        f.design = {0, 0, 780, 1665};
    });
    HWND hwnd = Hwnd(form->hWnd());
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindowVisible(hwnd)) << "forms are created hidden";
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), WS_POPUP);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(TextOf(form->hWnd()), "Panel");

    RECT r = WindowRect(form->hWnd());
    EXPECT_EQ(r.right - r.left, expected->width);
    EXPECT_EQ(r.bottom - r.top, expected->height);

    form->Move(1205, 300, 255, 1665);
    r = WindowRect(form->hWnd());
    EXPECT_EQ(r.left, expected->left);
    EXPECT_EQ(r.top, expected->top);
    EXPECT_EQ(r.right - r.left, expected->narrowWidth);
    EXPECT_EQ(r.bottom - r.top, expected->height);
}

TEST_F(Win32BackendTest, CaptionedFormOuterSizeIsClientPlusFrame) {
    auto form = Load([](TestForm& f) {
        f.caption = "Captioned";
        f.border = tk::BorderStyle::Sizable;
        f.design = {600, 450, 4500, 3000};
    });
    // The frame is asked from the backend, as its thickness depends on the system's settings; the
    // expected sizes are built from it.
    tk::FrameSize frame = backend.Frame(*form);
    EXPECT_GT(frame.left, 0);
    EXPECT_GT(frame.top, frame.bottom) << "the caption is part of the top border";

    const int clientW = tk::TwipsToPixels(4500, tpp);
    const int clientH = tk::TwipsToPixels(3000, tpp);
    // The design gives the client area, while Width and Height tell the outer size. At 96 DPI 4500
    // twips are 300 pixels, and the width is those 300 plus both side borders, turned back into
    // twips.
    EXPECT_FLOAT_EQ(form->Width(), tk::PixelsToTwips(clientW + frame.left + frame.right, tpp));
    EXPECT_FLOAT_EQ(form->Height(), tk::PixelsToTwips(clientH + frame.top + frame.bottom, tpp));

    form->SetVisible(true);
    HWND hwnd = Hwnd(form->hWnd());
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }));
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, clientW);
    EXPECT_EQ(client.bottom, clientH);
    RECT outer = WindowRect(form->hWnd());
    // The design's left is that of the outer window, not of the client area: 600 twips are pixel
    // 40 at 96 DPI.
    EXPECT_EQ(outer.left, tk::TwipsToPixels(600, tpp));
    EXPECT_EQ(outer.right - outer.left, clientW + frame.left + frame.right);
    EXPECT_EQ(outer.bottom - outer.top, clientH + frame.top + frame.bottom);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    // Leaving the task list changes the style of a window already on screen, which must stay
    // visible.
    runtime.SetTaskVisible(false);
    EXPECT_FALSE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW) << "hidden from the task list";
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

// A hidden window shows no icon and a tool window never does: each icon
// given is a round trip to the window manager's side, paid only for a
// window the user sees.
TEST_F(Win32BackendTest, IconsNeedNoWindowAndReachOnlyAShownCaptionedWindow) {
    auto captioned = Load([](TestForm& f) {
        f.iconId = IDI_OPTIONS;
        f.design = {0, 0, 3000, 2000};
    });
    auto tool = Load([](TestForm& f) {
        f.border = tk::BorderStyle::None;
        f.showInTaskbar = false;
        f.iconId = IDI_PANEL;
        f.design = {0, 0, 780, 1665};
    });
    sys::Handle small = captioned->IconHandle(tk::IconSize::Small);
    sys::Handle large = captioned->IconHandle(tk::IconSize::Large);
    EXPECT_NE(small, 0u);
    EXPECT_NE(large, 0u);
    EXPECT_NE(small, large);
    EXPECT_EQ(captioned->IconHandle(tk::IconSize::Small), small);
    EXPECT_EQ(captioned->Peer(), nullptr) << "an icon needs no window";

    auto given = [](sys::Handle window, WPARAM which) {
        return static_cast<sys::Handle>(SendMessageA(Hwnd(window), WM_GETICON, which, 0));
    };
    sys::Handle window = captioned->hWnd();
    EXPECT_EQ(given(window, ICON_SMALL), 0u);
    EXPECT_EQ(given(window, ICON_BIG), 0u);
    captioned->SetVisible(true);
    EXPECT_EQ(given(window, ICON_SMALL), small);
    EXPECT_EQ(given(window, ICON_BIG), large);

    tool->SetVisible(true);
    EXPECT_EQ(given(tool->hWnd(), ICON_SMALL), 0u);
    EXPECT_EQ(given(tool->hWnd(), ICON_BIG), 0u);
}

TEST_F(Win32BackendTest, VisibleShowsAndHidesFormsAndControls) {
    tk::CommandButton* button = nullptr;
    auto form = Load([&](TestForm& f) {
        f.border = tk::BorderStyle::None;
        f.design = {0, 0, 1500, 1500};
        button = &f.AddCommandButton("Command1", {0, 0, 600, 300});
        button->SetCaption("&A");
    });
    HWND hwnd = Hwnd(form->hWnd());
    HWND child = Hwnd(button->hWnd());
    ASSERT_TRUE(IsChild(hwnd, child));

    form->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // IsWindowVisible also asks the parents, so a child counts as visible only once its form is
    // shown.
    EXPECT_TRUE(IsWindowVisible(child));
    button->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(child));
    button->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(child));
    form->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(Win32BackendTest, TimerFiresWhileEnabledOnly) {
    int ticks = 0;
    tk::Timer* timer = nullptr;
    auto form = Load([&](TestForm& f) {
        timer = &f.AddTimer("Timer1", 10, true);
        timer->onTimer = [&] { ++ticks; };
    });
    // The handler runs only while messages are pumped, so five ticks show that the timer repeats,
    // not just that it fires once.
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }));

    timer->SetEnabled(false);
    const int stopped = ticks;
    // A condition that is never true makes the pump run its full 200 ms, time for some twenty
    // ticks of 10 ms. The count was taken after the timer was disabled, so a late tick would show.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(ticks, stopped);

    timer->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks > stopped; }));
}

TEST_F(Win32BackendTest, HiddenPictureBoxRaisesMouseMoveOnlyForMessage512) {
    struct Move {
        int16_t button, shift;
        float x, y;
    };
    std::vector<Move> moves;
    tk::PictureBox* pic = nullptr;
    auto form = Load([&](TestForm& f) {
        f.border = tk::BorderStyle::None;
        f.design = {0, 0, 780, 1665};
        pic = &f.AddPictureBox("Pichook", {0, 720, 255, 375});
        // The box stays hidden but still has a window, and that is enough to receive messages.
        pic->SetVisible(false);
        pic->onMouseMove = [&](int16_t button, int16_t shift, float x, float y) {
            moves.push_back({button, shift, x, y});
        };
    });
    HWND hwnd = Hwnd(pic->hWnd());
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindowVisible(hwnd));

    // The notification icon's callbacks: message 512, the mouse message
    // number in lParam. The peer decodes the message: buttons and shift
    // keys from wParam, X and Y from lParam's 16-bit halves, unsigned.
    struct Case {
        WPARAM wParam;
        LPARAM lParam;
        int16_t button, shift;
        float x, y;
    };
    // Message 512 is WM_MOUSEMOVE. In the first case the low half of lParam, 0x205 or 517, becomes
    // X: 7755 twips at 96 DPI. The third has 3 in the high half, so Y is 45 twips. The fourth and
    // fifth have the top bit of the low half set: read as signed, 0xFFFF would be -1 and not
    // 65535. The right button gives 2, Shift 1 and Control 2.
    const Case cases[] = {
        {1, 0x205, 1, 0, 0x205 * tpp, 0},
        {1, 0x203, 1, 0, 0x203 * tpp, 0},
        {0, (3 << 16) | 0x200, 0, 0, 0x200 * tpp, 3 * tpp},
        {MK_RBUTTON | MK_SHIFT, 0x1FFFF, 2, 1, 0xFFFF * tpp, 1 * tpp},
        {MK_LBUTTON | MK_CONTROL, 0x8000, 1, 2, 0x8000 * tpp, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the size tells that one message raised exactly one event.
        moves.clear();
        SendMessageA(hwnd, 512, c.wParam, c.lParam);
        ASSERT_EQ(moves.size(), 1u) << "lParam " << c.lParam;
        EXPECT_EQ(moves[0].button, c.button) << "wParam " << c.wParam;
        EXPECT_EQ(moves[0].shift, c.shift) << "wParam " << c.wParam;
        EXPECT_FLOAT_EQ(moves[0].x, c.x);
        EXPECT_FLOAT_EQ(moves[0].y, c.y);
    }
    // Other mouse messages must not be taken for moves, though they carry a position in the same
    // form.
    moves.clear();
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0x00050005);
    SendMessageA(hwnd, WM_RBUTTONUP, 0, 0x00050005);
    EXPECT_TRUE(moves.empty());
}

TEST_F(Win32BackendTest, AltLetterAndClicksReachTheButtons) {
    int clicksA = 0, clicksC = 0;
    tk::CommandButton *a = nullptr, *c = nullptr;
    auto form = Load([&](TestForm& f) {
        f.border = tk::BorderStyle::None;
        f.design = {0, 0, 780, 1665};
        a = &f.AddCommandButton("Command1", {0, 240, 255, 375});
        a->SetCaption("&A").SetGraphical(true).SetBackColor(tk::Color::Rgb(0, 255, 0)).SetTabIndex(0);
        c = &f.AddCommandButton("Command2", {0, 720, 255, 375});
        c->SetCaption("&C").SetGraphical(true).SetBackColor(tk::Color::Rgb(255, 0, 0)).SetTabIndex(1);
        a->onClick = [&] { ++clicksA; };
        c->onClick = [&] { ++clicksC; };
    });
    form->SetVisible(true);
    HWND target = Hwnd(a->hWnd());

    struct Case {
        char key;
        int a, c;  // clicks so far
    };
    // The counts add up over the cases. Both cases of the letter must work, and as the key goes to
    // the first button each time, C also shows that the letter is looked for beyond the window
    // that got it.
    const Case cases[] = {{'a', 1, 0}, {'C', 1, 1}, {'c', 1, 2}};
    for (const Case& k : cases) {
        // In lParam bit 29 says that Alt is down, and the low half is a repeat count of 1. The key
        // is posted, not sent, so that it passes through the message loop.
        PostMessageA(target, WM_SYSCHAR, static_cast<WPARAM>(k.key), 0x20000001);
        EXPECT_TRUE(PumpUntil([&] { return clicksA == k.a && clicksC == k.c; })) << "Alt+" << k.key;
    }

    // A letter no caption marks does nothing; the next key shows it was
    // processed.
    PostMessageA(target, WM_SYSCHAR, 'x', 0x20000001);
    // Posted messages keep their order, so once this click is counted the 'x' before it has been
    // handled; the count for the other button must still be 2.
    PostMessageA(target, WM_SYSCHAR, 'a', 0x20000001);
    EXPECT_TRUE(PumpUntil([&] { return clicksA == 2; }));
    EXPECT_EQ(clicksC, 2);

    HWND cHwnd = Hwnd(c->hWnd());
    // Sent messages are handled before SendMessageA returns, so the counts from here on are read
    // without pumping.
    SendMessageA(cHwnd, BM_CLICK, 0, 0);
    EXPECT_EQ(clicksC, 3);
    // Both presses of a double click are clicks.
    SendMessageA(cHwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0x00050005);
    SendMessageA(cHwnd, WM_LBUTTONUP, 0, 0x00050005);
    // The system sends this in place of the second button-down message. The two presses take the
    // count from 3 to 5; a button that ignored this message would stop at 4.
    SendMessageA(cHwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, 0x00050005);
    SendMessageA(cHwnd, WM_LBUTTONUP, 0, 0x00050005);
    EXPECT_EQ(clicksC, 5);
    EXPECT_EQ(clicksA, 2);
}

// A handler's exception stops where the platform called in: the sender
// of the message gets its answer, and the next events run as before.
TEST_F(Win32BackendTest, AnExceptionFromAHandlerStopsAtTheWindowProcedure) {
    int clicks = 0;
    tk::CommandButton* button = nullptr;
    auto form = Load([&](TestForm& f) {
        f.design = {0, 0, 3000, 2000};
        button = &f.AddCommandButton("Command1", {0, 0, 1200, 400});
        button->SetCaption("&B");
        button->onClick = [&] {
            // Counted before the throw, so the test can tell a handler that ran and failed from
            // one that never ran.
            ++clicks;
            throw std::runtime_error("a handler failed");
        };
    });
    form->SetVisible(true);
    HWND hwnd = Hwnd(button->hWnd());
    // If the exception got out of the window procedure, the test would not reach the next line in
    // good order.
    SendMessageA(hwnd, BM_CLICK, 0, 0);  // straight into the window procedures
    EXPECT_EQ(clicks, 1);
    // The second round shows that the loop goes on after a handler has failed inside it.
    for (int expected : {2, 3}) {  // through the message loop's DispatchMessageA
        PostMessageA(hwnd, BM_CLICK, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return clicks == expected; })) << expected;
    }
}

TEST_F(Win32BackendTest, UserInputReachesTheObjectsAndTheirChangesReachTheWindows) {
    tk::CheckBox* box = nullptr;
    tk::TextBox *text = nullptr, *locked = nullptr;
    auto form = Load([&](TestForm& f) {
        f.design = {0, 0, 4500, 3000};
        box = &f.AddCheckBox("Check1", {120, 120, 1500, 255});
        text = &f.AddTextBox("Text1", {120, 600, 2000, 285});
        locked = &f.AddTextBox("Text2", {120, 1200, 2000, 900});
        locked->SetMultiLine(true).SetLocked(true);
    });
    form->SetVisible(true);
    HWND boxHwnd = Hwnd(box->hWnd());

    // BM_CLICK acts as a user's click would: the window changes first and the object must follow.
    // SetValue below goes the other way, from the object to the window.
    SendMessageA(boxHwnd, BM_CLICK, 0, 0);
    EXPECT_EQ(box->Value(), 1);
    SendMessageA(boxHwnd, BM_CLICK, 0, 0);
    EXPECT_EQ(box->Value(), 0);
    EXPECT_EQ(SendMessageA(boxHwnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    box->SetValue(1);
    EXPECT_EQ(SendMessageA(boxHwnd, BM_GETCHECK, 0, 0), BST_CHECKED);

    text->SetText("abc");
    EXPECT_EQ(TextOf(text->hWnd()), "abc");
    EXPECT_EQ(text->Text(), "abc") << "our own SetWindowText is no user edit";
    // The caret goes behind the third character, so the typed x is added at the end; at the start
    // the result would be xabc.
    text->SetSelStart(3);
    SendMessageA(Hwnd(text->hWnd()), WM_CHAR, 'x', 1);
    EXPECT_EQ(text->Text(), "abcx");

    // The lock holds for typing only: the program's own SetText must get through, and the x sent
    // after it must change neither the object nor the window.
    locked->SetText("keep");
    SendMessageA(Hwnd(locked->hWnd()), WM_CHAR, 'x', 1);
    EXPECT_EQ(locked->Text(), "keep");
    EXPECT_EQ(TextOf(locked->hWnd()), "keep");
}

TEST_F(Win32BackendTest, HiddenBoxesCatchUpWhenShownAndShownListsFollowEachChange) {
    tk::TextBox* text = nullptr;
    tk::ListBox *hiddenList = nullptr, *shownList = nullptr;
    auto form = Load([&](TestForm& f) {
        f.design = {0, 0, 6000, 4000};
        text = &f.AddTextBox("Text1", {120, 120, 2000, 285});
        text->SetVisible(false);
        hiddenList = &f.AddListBox("lstApp", {120, 600, 2000, 1400}, 4);
        hiddenList->SetVisible(false);
        shownList = &f.AddListBox("lstShown", {3000, 600, 2000, 1400});
    });

    // All these changes are made while the boxes are hidden; their windows are looked at only
    // after SetVisible(true), when they must hold the latest state.
    text->SetText("Text1");
    text->SetSelStart(1);
    text->SetSelLength(3);
    for (const char* item : {"uno", "dos", "tres"}) hiddenList->AddItem(item);

    text->SetVisible(true);
    EXPECT_EQ(TextOf(text->hWnd()), "Text1");
    DWORD start = 0, end = 0;
    SendMessageA(Hwnd(text->hWnd()), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The object keeps a start and a length, the window a start and an end just past the
    // selection: start 1 and length 3 read back as 1 and 4, the letters ext.
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 4u);

    hiddenList->SetVisible(true);
    ASSERT_EQ(ListCount(hiddenList->hWnd()), 3);
    EXPECT_EQ(ListItem(hiddenList->hWnd(), 2), "tres");

    for (const char* item : {"a", "b", "c"}) shownList->AddItem(item);
    EXPECT_EQ(ListCount(shownList->hWnd()), 3);
    EXPECT_EQ(ListItem(shownList->hWnd(), 0), "a") << "not sorted";
    // Two of a, b, c go from the front, so c moves to index 0, and d, added next, lands at 1. The
    // window must follow each step with no pumping in between.
    shownList->RemoveFirst(2);
    ASSERT_EQ(ListCount(shownList->hWnd()), 1);
    EXPECT_EQ(ListItem(shownList->hWnd(), 0), "c");
    shownList->AddItem("d");
    ASSERT_EQ(ListCount(shownList->hWnd()), 2);
    EXPECT_EQ(ListItem(shownList->hWnd(), 1), "d");
}

}  // namespace

TEST_F(Win32BackendTest, LeftTopWidthHeightReadBackWhatTheWindowIs) {
    int run = 0;
    for (const ReadbackCase& c : ReadbackCases()) {
        if (c.dpi != dpi) continue;
        ++run;
        RECT r{};
        tk::Place read = RunReadbackCase(
            runtime, c, [](sys::Handle h, void* out) { *static_cast<RECT*>(out) = WindowRect(h); }, &r);
        EXPECT_EQ(read.left, c.read.left) << "asked left " << c.asked.left;
        EXPECT_EQ(read.top, c.read.top) << "asked top " << c.asked.top;
        EXPECT_EQ(read.width, c.read.width) << "asked width " << c.asked.width;
        EXPECT_EQ(read.height, c.read.height) << "asked height " << c.asked.height;
        // And the window stands exactly there.
        EXPECT_EQ(r.left * tpp, read.left);
        EXPECT_EQ(r.top * tpp, read.top);
        EXPECT_EQ((r.right - r.left) * tpp, read.width);
        EXPECT_EQ((r.bottom - r.top) * tpp, read.height);
    }
    EXPECT_GT(run, 0) << "no cases for DPI " << dpi;
}

TEST_F(Win32BackendTest, TheScreenIsTheListedMonitorAndItsWorkAreaIsKeptUntilThePlatformTellsOfAChange) {
    // A runtime of its own on the same backend, which counts the work
    // areas it asks; the platform's notices reach it from here on.
    CountingBackend counting{backend};
    tk::Runtime probe{counting};
    // One X screen here: the corner monitor is the primary, the desktop
    // window's rectangle.
    tk::ScreenMetrics m = backend.Screen();
    ASSERT_EQ(m.monitors.size(), static_cast<size_t>(GetSystemMetrics(SM_CMONITORS)));
    sys::PixelEdges want{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_EQ(slide::FindCorner(probe).monitor, want);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_FLOAT_EQ(slide::FindCorner(probe).workRight, work.right * tpp);
    const tk::Monitor corner = slide::CornerMonitor(m.monitors);
    EXPECT_TRUE(WorkAreaKnown(probe, counting, corner));

    // What Windows sends every top-level window when a taskbar moves, and
    // when the monitors change: the work area is asked again.
    HWND app = FindWindowExA(nullptr, nullptr, "TalvoraApp", nullptr);
    ASSERT_NE(app, nullptr);
    SendMessageA(app, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
    EXPECT_TRUE(WorkAreaKnown(probe, counting, corner)) << "another setting tells nothing of the work area";
    SendMessageA(app, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_FALSE(WorkAreaKnown(probe, counting, corner));
    slide::FindCorner(probe);
    ASSERT_TRUE(WorkAreaKnown(probe, counting, corner));
    SendMessageA(app, WM_DISPLAYCHANGE, 32, MAKELPARAM(want.right, want.bottom));
    EXPECT_FALSE(WorkAreaKnown(probe, counting, corner));
}

TEST_F(Win32BackendTest, AFormActivatedWhileHiddenFocusesItsFirstControlOnceShown) {
    // The poll raises, and so activates, the panel before it shows it. On
    // Windows the hidden window may then keep the focus itself; Wine hands
    // it over by itself once the window is mapped. So the focus is put on
    // the window itself, as Windows leaves it, and looked at as the show
    // returns, before Wine has had a message to act on.
    tk::CommandButton *a = nullptr, *c = nullptr;
    auto form = Load([&](TestForm& f) {
        f.border = tk::BorderStyle::None;
        f.showInTaskbar = false;
        f.design = {0, 0, 780, 1665};
        a = &f.AddCommandButton("Command1", {0, 240, 255, 375});
        a->SetCaption("&A").SetTabIndex(0);
        c = &f.AddCommandButton("Command2", {0, 720, 255, 375});
        c->SetCaption("&C").SetTabIndex(1);
    });
    // The window has to exist before it is shown, as it is to be activated while still hidden.
    form->Realize(false);
    HWND window = Hwnd(form->hWnd());
    ASSERT_FALSE(IsWindowVisible(window));
    SetActiveWindow(window);
    ASSERT_TRUE(PumpUntil([&] { return form->Active(); }));
    SetFocus(window);
    // This makes sure of the starting point: were the focus already on the button, the last check
    // would pass without the show doing anything.
    ASSERT_EQ(GetFocus(), window);
    form->SetVisible(true);
    // Nothing is pumped between the show and this check, so the focus must have moved within
    // SetVisible itself.
    EXPECT_EQ(GetFocus(), Hwnd(a->hWnd())) << "the focus on the first control in tab order";
}

TEST_F(Win32BackendTest, YieldingTheActivationGoesBackToTheWindowActiveBefore) {
    // Windows the user works in, in the Z-order: `earlier` was active
    // before the form took the activation, `below` stands right under it.
    auto plain = [](const char* title) {
        HWND h = CreateWindowExA(0, "STATIC", title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ShowWindow(h, SW_SHOW);
        return h;
    };
    HWND earlier = plain("earlier");
    HWND below = plain("below");
    ASSERT_TRUE(SetForegroundWindow(earlier));
    auto form = ShownPanel();
    HWND window = Hwnd(form->hWnd());
    SetWindowPos(below, window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    struct Case {
        const char* what;
        bool closeEarlier;
        HWND heir;
    } cases[] = {{"the window active before", false, earlier}, {"that one gone: the next one below", true, below}};
    for (const Case& k : cases) {
        if (k.closeEarlier) {
            SetForegroundWindow(earlier);
            DestroyWindow(earlier);
        }
        ASSERT_TRUE(SetForegroundWindow(window)) << k.what;
        ASSERT_TRUE(PumpUntil([&] { return form->Active(); })) << k.what;
        form->YieldActivation();
        EXPECT_TRUE(PumpUntil([&] { return !form->Active(); })) << k.what;
        EXPECT_EQ(GetForegroundWindow(), k.heir) << k.what;
        EXPECT_TRUE(IsWindowVisible(window)) << "it stays where it is, " << k.what;
    }
    // Not the active window: nothing moves.
    SetForegroundWindow(below);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == below; }));
    form->YieldActivation();
    EXPECT_EQ(GetForegroundWindow(), below);
    DestroyWindow(below);
}

TEST_F(Win32BackendTest, YieldingTheActivationMovesNothingOnceTheFormIsNoLongerTheForeground) {
    // The form activated from a live window, which it would hand the
    // activation back to; then the user goes to another window: a yield
    // must leave the foreground where the user put it.
    auto plain = [](const char* title, int x) {
        HWND h = CreateWindowExA(0, "STATIC", title, WS_OVERLAPPEDWINDOW, x, 10, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ShowWindow(h, SW_SHOW);
        return h;
    };
    HWND earlier = plain("earlier", 10);
    HWND other = plain("other", 300);
    ASSERT_TRUE(SetForegroundWindow(earlier));
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == earlier; }));
    auto form = ShownPanel();
    HWND window = Hwnd(form->hWnd());
    ASSERT_TRUE(SetForegroundWindow(window));
    ASSERT_TRUE(PumpUntil([&] { return form->Active(); }));
    ASSERT_TRUE(SetForegroundWindow(other));
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other && !form->Active(); }));
    form->YieldActivation();
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(GetForegroundWindow(), other) << "not back to the window the form was activated from";
    DestroyWindow(other);
    DestroyWindow(earlier);
}

TEST_F(Win32BackendTest, YieldingTheActivationPassesOverToolWindowsAndNeverKeepsIt) {
    auto make = [](DWORD ex, DWORD style, const char* title) {
        HWND h = CreateWindowExA(ex, "STATIC", title, style, 20, 20, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ShowWindow(h, SW_SHOWNOACTIVATE);
        return h;
    };
    HWND plain = make(0, WS_OVERLAPPEDWINDOW, "plain");
    HWND palette = make(WS_EX_TOOLWINDOW, WS_POPUP, "palette");
    auto form = ShownPanel();
    HWND window = Hwnd(form->hWnd());

    // Active before the form and just below it: a floating palette, where
    // the user does not type. The keys go to the plain window under it.
    ASSERT_TRUE(SetForegroundWindow(palette));
    ASSERT_TRUE(SetForegroundWindow(window));
    ASSERT_TRUE(PumpUntil([&] { return form->Active(); }));
    ASSERT_EQ(GetWindow(window, GW_HWNDNEXT), palette);
    form->YieldActivation();
    EXPECT_TRUE(PumpUntil([&] { return !form->Active(); }));
    EXPECT_EQ(GetForegroundWindow(), plain);

    // No window left to take it: the form does not stay the foreground one.
    DestroyWindow(plain);
    DestroyWindow(palette);
    ASSERT_TRUE(SetForegroundWindow(window));
    ASSERT_TRUE(PumpUntil([&] { return form->Active(); }));
    form->YieldActivation();
    EXPECT_TRUE(PumpUntil([&] { return !form->Active(); }));
    EXPECT_NE(GetForegroundWindow(), window);
}

namespace {

// Milliseconds on the steady clock the backend keeps its answers by.
double Ms() {
    LARGE_INTEGER f{}, now{};
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

HWND AppWindow() { return FindWindowExA(nullptr, nullptr, "TalvoraApp", nullptr); }

// Asks `done` every few milliseconds, pumping messages between, until it
// holds; false after 20 s, which only stops a hang.
bool Polled(const std::function<bool()>& done) {
    for (double start = Ms(); Ms() - start < 20000;) {
        if (done()) return true;
        MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    return false;
}

// What kept answers are measured against: a question asked again within
// this time of the first one must find the kept answer, on a machine busy
// enough to stretch it too the case is tried again.
constexpr double kWellWithin = 50;

}  // namespace

TEST_F(Win32BackendTest, TheMonitorsAreKeptUntilAMessageThatMayChangeThemAndForATenthOfASecondAtMost) {
    HWND app = AppWindow();
    ASSERT_NE(app, nullptr);
    // Windows sends these to every top-level window when monitors,
    // resolutions or the desk's settings change: the next question lists
    // the monitors again.
    struct Case {
        const char* what;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    } cases[] = {
        {"a new resolution", WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768)},
        {"a new work area", WM_SETTINGCHANGE, SPI_SETWORKAREA, 0},
        {"another setting", WM_SETTINGCHANGE, 0, 0},
        {"a device plugged in", WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0},
    };
    for (const Case& c : cases) {
        backend.Screen();
        uint64_t listed = backend.ScreenListings();
        SendMessageA(app, c.msg, c.wp, c.lp);
        backend.Screen();
        EXPECT_EQ(backend.ScreenListings(), listed + 1) << c.what;
    }
    // Between them one listing answers every question.
    bool kept = false;
    for (int attempt = 0; attempt < 20 && !kept; ++attempt) {
        backend.Screen();
        double asked = Ms();
        uint64_t listed = backend.ScreenListings();
        backend.Screen();
        runtime.Screen();
        runtime.Screen();
        if (Ms() - asked >= kWellWithin) continue;
        EXPECT_EQ(backend.ScreenListings(), listed);
        kept = true;
    }
    EXPECT_TRUE(kept);
    // Under Wine a new X screen size tells nothing: the time limit
    // follows it.
    uint64_t listed = backend.ScreenListings();
    EXPECT_TRUE(Polled([&] {
        backend.Screen();
        return backend.ScreenListings() > listed;
    }));
}

TEST_F(Win32BackendTest, TheCoverCheckIsKeptATenthOfASecondAndForgottenWhenTheFormItselfChanges) {
    auto form = Load([](TestForm& f) {
        f.border = tk::BorderStyle::None;
        f.showInTaskbar = false;
        f.design = {1500, 1500, 780, 1665};
    });
    form->SetVisible(true);
    HWND window = Hwnd(form->hWnd());
    RECT r = WindowRect(form->hWnd());
    // Another window over the form, as another program's notification
    // comes: shown at the top without taking the activation, which tells
    // the form nothing.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP, r.left - 20, r.top - 20, 300, 300, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    auto cover = [&] { SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW); };
    auto uncover = [&] { ShowWindow(other, SW_HIDE); };
    auto ask = [&] {
        form->Move(form->Left(), form->Top(), form->Width(), form->Height());  // forgets the answer
        return form->Covered();
    };

    // Seen within a tenth of a second, though nothing tells of it.
    uncover();
    ASSERT_FALSE(ask());
    cover();
    EXPECT_TRUE(Polled([&] { return form->Covered(); }));

    // Whether `other` stands above the form in the Z-order now.
    auto above = [&] {
        for (HWND h = GetWindow(window, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV))
            if (h == other) return IsWindowVisible(other) != FALSE;
        return false;
    };
    struct Case {
        const char* what;
        bool before;                   // the answer kept
        std::function<void()> change;  // the world changes, and the form with it
    } cases[] = {
        {"moved", false, [&] { cover(); form->Move(form->Left() + 3 * tpp, form->Top(), form->Width(), form->Height()); }},
        {"hidden and shown", true, [&] { form->SetVisible(false); uncover(); form->SetVisible(true); }},
        // Active already, so the raise alone tells the form.
        {"raised", true, [&] { BringWindowToTop(window); }},
        {"the activation changed", false, [&] {
             cover();
             SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(other));
         }},
    };
    for (const Case& c : cases) {
        bool seen = false;
        for (int attempt = 0; attempt < 20 && !seen; ++attempt) {
            SetForegroundWindow(window);
            ASSERT_TRUE(PumpUntil([&] { return form->Active(); })) << c.what;
            if (c.before) {
                cover();
            } else {
                uncover();
            }
            ASSERT_EQ(ask(), c.before) << c.what;
            double asked = Ms();
            c.change();
            bool now = form->Covered();
            if (Ms() - asked >= kWellWithin) continue;
            ASSERT_NE(above(), c.before) << "the case changes what stands over the form, " << c.what;
            EXPECT_EQ(now, !c.before) << c.what;
            seen = true;
        }
        EXPECT_TRUE(seen) << c.what;
    }
    DestroyWindow(other);
}

TEST_F(Win32BackendTest, NoTimerRunsWhileNobodyCanUseTheSessionAndEachTicksAtOnceWhenItIsBack) {
    // Wine never sends these (one session that never locks, no display
    // power); they are sent here as Windows sends them.
    HWND app = AppWindow();
    ASSERT_NE(app, nullptr);
    int ticks = 0;
    tk::Timer* timer = nullptr;
    auto form = Load([&](TestForm& f) {
        timer = &f.AddTimer("Timer1", 10, true);
        timer->onTimer = [&] { ++ticks; };
    });
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }));

    // The power settings as the platform's headers name them.
    auto session = [&](WPARAM code) { SendMessageA(app, 0x02B1 /* WM_WTSSESSION_CHANGE */, code, 1); };
    auto display = [&](const GUID& setting, DWORD state) {
        struct {
            GUID setting;
            DWORD length;
            DWORD state;
        } p{setting, sizeof(DWORD), state};
        SendMessageA(app, WM_POWERBROADCAST, 0x8013 /* PBT_POWERSETTINGCHANGE */, reinterpret_cast<LPARAM>(&p));
    };
    struct Case {
        const char* what;
        std::function<void()> away, back;
    } cases[] = {
        {"locked", [&] { session(7); }, [&] { session(8); }},
        {"console disconnected", [&] { session(2); }, [&] { session(1); }},
        {"remote disconnected", [&] { session(4); }, [&] { session(3); }},
        {"the session's display off (Windows 8 on)", [&] { display(GUID_SESSION_DISPLAY_STATUS, 0); },
         [&] { display(GUID_SESSION_DISPLAY_STATUS, 1); }},
        {"the monitor off (Vista, 7)", [&] { display(GUID_MONITOR_POWER_ON, 0); },
         [&] { display(GUID_MONITOR_POWER_ON, 1); }},
    };
    for (const Case& c : cases) {
        c.away();
        const int stopped = ticks;
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(ticks, stopped) << c.what;
        EXPECT_TRUE(timer->Enabled()) << c.what;
        c.back();
        EXPECT_EQ(ticks, stopped + 1) << "a tick at once, " << c.what;
        EXPECT_TRUE(PumpUntil([&] { return ticks >= stopped + 3; })) << c.what;
    }
    // A dimmed display is still seen; a logon, another power setting, a
    // display turned on and the physical console's display (off while the
    // session is remote, its host's screen dark) tell nothing of being away.
    display(GUID_SESSION_DISPLAY_STATUS, 2);
    session(5);  // WTS_SESSION_LOGON
    display(GUID_LIDSWITCH_STATE_CHANGE, 0);
    display(GUID_SESSION_DISPLAY_STATUS, 1);
    display(GUID_CONSOLE_DISPLAY_STATE, 0);
    const int running = ticks;
    EXPECT_TRUE(PumpUntil([&] { return ticks >= running + 3; }));
}
