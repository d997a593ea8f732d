// The program's windows on real Win32 windows, and the initialization-file
// table against the real functions. The platform side is the fake, except
// where a test says otherwise, so nothing lands beside this executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/common/profile_cases.h"
#include "tests/common/fullscreen_cases.h"
#include "tests/common/startup_cases.h"
#include "app/program.h"
#include "dialogs/form2.h"
#include "panel/form1.h"
#include "panel/slide.h"
#include "system/fake/system.h"
#include "tests/wine/test_backend.h"
#include "system/win32/system.h"

#include <windows.h>

namespace {

int TestDpi() {
    const char* env = std::getenv("TALVORA_TEST_DPI");
    return env && *env ? std::atoi(env) : 96;
}

HWND Hwnd(sys::Handle h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h)); }

// What a wait on a condition allows before it counts as a hang.
constexpr uint32_t kHangMs = 20000;

RECT WindowRect(sys::Handle h) {
    RECT r{};
    GetWindowRect(Hwnd(h), &r);
    return r;
}

struct RealWindows : ::testing::Test {
    sys::FakeSystem system;
    win32_test::TestBackend backend{system};
    tk::Runtime runtime{backend};
    Program program{runtime, system};

    void Start() {
        system.processes = {"talvo.exe"};
        runtime.Dispatch([this] { program.Start(); });
    }
    // Pumps messages until the condition holds; the limit only stops a
    // hang, and holds on a busy machine.
    bool PumpUntil(const std::function<bool()>& done) { return backend.PumpFor(kHangMs, done); }
};

}  // namespace

TEST_F(RealWindows, PanelGeometryFollowsTheDpi) {
    int dpi = TestDpi();
    ASSERT_EQ(GetDeviceCaps(GetDC(nullptr), LOGPIXELSX), dpi);
    Start();
    Form1& f = *program.form1.IfLoaded();
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    float tpp = 1440.0f / dpi;
    int32_t width = tk::TwipsToPixels(780, tpp), height = tk::TwipsToPixels(1665, tpp);
    RECT r = WindowRect(f.hWnd());
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
    EXPECT_EQ(r.left, sw);  // parked just beyond the right edge
    EXPECT_EQ(r.top, tk::TwipsToPixels(sh * tpp - height * tpp - 500, tpp));

    // Dock by hand, then the first slide-out step narrows it to 255 twips.
    system.cursor = {sw - 1, sh - 1};
    ASSERT_TRUE(PumpUntil([&] { return f.PanelLeftValue() <= sw * tpp - 300; }));
    r = WindowRect(f.hWnd());
    EXPECT_EQ(r.left, sw - tk::TwipsToPixels(300, tpp));
    EXPECT_TRUE(IsWindowVisible(Hwnd(f.hWnd())));
    system.cursor = {0, 0};
    ASSERT_TRUE(PumpUntil([&] { return f.PanelLeftValue() >= sw * tpp; }));
    r = WindowRect(f.hWnd());
    EXPECT_EQ(r.left, sw);
    EXPECT_EQ(r.right - r.left, tk::TwipsToPixels(255, tpp));

    // The buttons keep their designed places inside the panel.
    RECT a = WindowRect(f.Command1.hWnd());
    EXPECT_EQ(a.top - r.top, tk::TwipsToPixels(240, tpp));
    EXPECT_EQ(a.right - a.left, tk::TwipsToPixels(255, tpp));
    EXPECT_EQ(a.bottom - a.top, tk::TwipsToPixels(375, tpp));
}

namespace {

// The fake, but with the real raise: Z-order is the platform's.
class RealRaiseSystem : public sys::FakeSystem {
public:
    bool BringWindowToTop(sys::Handle window) override {
        sys::FakeSystem::BringWindowToTop(window);
        return ::BringWindowToTop(Hwnd(window)) != FALSE;
    }
};

// Whether `upper` stands above `lower` among the top-level windows.
bool Above(HWND upper, HWND lower) {
    for (HWND h = GetWindow(upper, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h == lower) return true;
    return false;
}

}  // namespace

class RealZOrder : public ::testing::Test {
protected:
    // Docks the panel and makes it active, as after a click on it.
    void DockActive() {
        system.processes = {"talvo.exe"};
        runtime.Dispatch([&] { program.Start(); });
        Form1& f = *program.form1.IfLoaded();
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        float tpp = 1440.0f / TestDpi();
        system.cursor = {sw - 1, sh - 1};
        ASSERT_TRUE(backend.PumpFor(kHangMs, [&] { return f.PanelLeftValue() <= sw * tpp - 300; }));
        panel = Hwnd(f.hWnd());
        SetActiveWindow(panel);
        ASSERT_TRUE(backend.PumpFor(kHangMs, [&] { return f.Active(); }));
    }
    // A notification shown over the panel without taking the activation.
    HWND ShowNote(DWORD exStyle) {
        RECT r = WindowRect(program.form1.IfLoaded()->hWnd());
        HWND note = CreateWindowExA(WS_EX_TOOLWINDOW | exStyle, "STATIC", "note", WS_POPUP, r.left - 20, r.top,
                                    r.right - r.left + 40, r.bottom - r.top, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        SetWindowPos(note, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return note;
    }

    RealRaiseSystem system;
    win32_test::TestBackend backend{system};
    tk::Runtime runtime{backend};
    Program program{runtime, system};
    HWND panel = nullptr;
};

TEST_F(RealZOrder, AWindowShownAboveTheDockedPanelWithoutActivationIsCoveredAgain) {
    DockActive();
    HWND note = ShowNote(0);
    ASSERT_TRUE(note);
    ASSERT_TRUE(Above(note, panel));
    ASSERT_EQ(GetActiveWindow(), panel);

    // Nothing tells the panel of the note, and the poll may rest on an
    // answer it took up to kKeptMs before: the first poll after that puts
    // the panel above it again. Counted in polls, not in time.
    Form1& f = *program.form1.IfLoaded();
    const double shown = tk::NowMs();
    int polls = 0;
    auto poll = f.Timer1.onTimer;
    f.Timer1.onTimer = [&] {
        if (tk::NowMs() - shown >= tk::kKeptMs) ++polls;
        poll();
    };
    EXPECT_TRUE(backend.PumpFor(kHangMs, [&] { return Above(panel, note); }));
    EXPECT_LE(polls, 1);
    EXPECT_EQ(GetActiveWindow(), panel);
    DestroyWindow(note);
}

TEST_F(RealZOrder, ATopmostWindowOverTheActivePanelIsNoReasonToRaiseIt) {
    // No raise puts the panel above a topmost window: polls that tried
    // would only cost the platform a call each.
    DockActive();
    HWND note = ShowNote(WS_EX_TOPMOST);
    ASSERT_TRUE(note);
    ASSERT_EQ(GetActiveWindow(), panel);
    system.ClearLog();
    int polls = 0;
    Form1& f = *program.form1.IfLoaded();
    auto poll = f.Timer1.onTimer;
    f.Timer1.onTimer = [&] {
        ++polls;
        poll();
    };
    backend.PumpFor(kHangMs, [&] { return polls >= 5; });
    EXPECT_GE(polls, 5);
    EXPECT_TRUE(system.Calls("BringWindowToTop").empty());
    EXPECT_TRUE(Above(note, panel));
    EXPECT_EQ(GetActiveWindow(), panel);
    DestroyWindow(note);
}

namespace {

// Marks each poll ("poll"), and each slide step that moved the panel
// ("in", "out"), in the fake's log, beside the platform calls.
void TraceSlide(Form1& f, sys::FakeSystem& system) {
    auto wrap = [&f, &system](tk::Timer& timer, const char* mark, bool always) {
        auto tick = timer.onTimer;
        timer.onTimer = [&f, &system, tick, mark, always] {
            float before = f.PanelLeftValue();
            tick();
            if (always || f.PanelLeftValue() != before) system.log.push_back(mark);
        };
    };
    wrap(f.Timer1, "poll", true);
    wrap(f.Timer2, "in", false);
    wrap(f.Timer3, "out", false);
}

std::vector<std::string> Marks(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line == "poll" || line == "in" || line == "out") out.push_back(line);
    return out;
}

}  // namespace

TEST_F(RealWindows, SlideStepsKeepPaceWithThePoll) {
    // The order the program sets, never the time the platform takes:
    // each slide-in step follows the poll that armed it, one step a poll;
    // a slide-out runs all its steps on its own timer from the one poll
    // that saw the pointer leave. On a busy machine a poll may land before
    // a step the scheduler was late with; how fast a slide goes is
    // bench/slide's to measure.
    Start();
    Form1& f = *program.form1.IfLoaded();
    TraceSlide(f, system);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    float tpp = 1440.0f / TestDpi();
    system.cursor = {sw - 1, sh - 1};
    ASSERT_TRUE(PumpUntil([&] { return f.PanelLeftValue() <= sw * tpp - 300; }));
    std::vector<std::string> in = Marks(system.log);
    EXPECT_EQ(std::count(in.begin(), in.end(), "in"), 6);
    EXPECT_EQ(std::count(in.begin(), in.end(), "out"), 0);
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.front(), "poll");
    for (size_t i = 1; i < in.size(); ++i)
        EXPECT_FALSE(in[i] == "in" && in[i - 1] == "in") << "two steps in with no poll between, at " << i;

    system.ClearLog();
    system.cursor = {0, 0};
    ASSERT_TRUE(PumpUntil([&] { return f.PanelLeftValue() >= sw * tpp; }));
    std::vector<std::string> out = Marks(system.log);
    EXPECT_EQ(std::count(out.begin(), out.end(), "out"), 6);
    EXPECT_EQ(std::count(out.begin(), out.end(), "in"), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "poll") << "the poll arms the slide-out";
    // At rest again: the slide timers are off.
    ASSERT_TRUE(PumpUntil([&] { return !f.Timer3.Enabled(); }));
    EXPECT_FALSE(f.Timer2.Enabled());
}

TEST_F(RealWindows, TheFineTimerResolutionIsHeldOnlyWhileASlideStepIsArmed) {
    // On Windows a 1 ms wait lasts a whole 15.6 ms clock tick unless the
    // timer resolution is raised; Wine's waits are fine without it, so the
    // calls are watched in the fake's log. Held before the first step of
    // each slide, given back after its last, never held at rest.
    Start();
    Form1& f = *program.form1.IfLoaded();
    TraceSlide(f, system);
    std::vector<int> heldAtSteps;
    for (tk::Timer* t : {&f.Timer2, &f.Timer3}) {
        auto tick = t->onTimer;
        t->onTimer = [this, tick, &heldAtSteps] {
            heldAtSteps.push_back(system.timerPeriods.count(1) ? system.timerPeriods.at(1) : 0);
            tick();
        };
    }
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    float tpp = 1440.0f / TestDpi();
    EXPECT_TRUE(system.Calls("timeBeginPeriod").empty()) << "at rest after start-up";
    for (int round = 0; round < 2; ++round) {
        system.ClearLog();
        heldAtSteps.clear();
        system.cursor = {sw - 1, sh - 1};
        ASSERT_TRUE(PumpUntil([&] { return f.PanelLeftValue() <= sw * tpp - 300 && !f.Timer2.Enabled(); }));
        system.cursor = {0, 0};
        ASSERT_TRUE(PumpUntil([&] { return f.PanelLeftValue() >= sw * tpp && !f.Timer3.Enabled(); }));
        const std::vector<std::string>& log = system.log;
        auto first = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
        auto last = [&](const std::string& line) {
            auto it = std::find(log.rbegin(), log.rend(), line);
            return it == log.rend() ? -1 : static_cast<long>(log.rend() - it) - 1;
        };
        EXPECT_LT(first("timeBeginPeriod(1)"), first("in")) << round;
        EXPECT_GT(last("timeEndPeriod(1)"), last("out")) << round;
        EXPECT_EQ(system.Calls("timeBeginPeriod").size(), system.Calls("timeEndPeriod").size()) << round;
        EXPECT_TRUE(system.timerPeriods.empty()) << "given back at rest, " << round;
        ASSERT_FALSE(heldAtSteps.empty());
        for (int held : heldAtSteps) EXPECT_EQ(held, 1) << "held once at every step, " << round;
    }
}

TEST_F(RealWindows, OptionsWindowHasItsClientSizeAndEllipse) {
    Start();
    Form2& f = *program.form2.IfLoaded();
    // Loaded at the start, its window made only when first needed.
    EXPECT_EQ(f.Peer(), nullptr);
    EXPECT_TRUE(system.Calls("CreateEllipticRgn").empty());
    float tpp = 1440.0f / TestDpi();
    RECT client{};
    GetClientRect(Hwnd(f.hWnd()), &client);
    EXPECT_EQ(client.right, tk::TwipsToPixels(4680, tpp));
    EXPECT_EQ(client.bottom, tk::TwipsToPixels(3195, tpp));
    RECT outer = WindowRect(f.hWnd());
    EXPECT_EQ(tk::TwipsToPixels(f.Width(), tpp), outer.right - outer.left);
    EXPECT_EQ(tk::TwipsToPixels(f.Height(), tpp), outer.bottom - outer.top);
    // The region is made through the fake here: its corners are the outer size.
    std::string expected = "CreateEllipticRgn(0, 0, " + std::to_string(outer.right - outer.left) + ", " +
                           std::to_string(outer.bottom - outer.top) + ")";
    EXPECT_EQ(system.Calls(expected).size(), 1u);
}

namespace {

std::string TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string dir = std::string(base) + "talvora-ini-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::optional<std::string>& content) {
    DeleteFileA(path.c_str());
    if (!content) return;
    std::ofstream out(path, std::ios::binary);
    out << *content;
}

}  // namespace

TEST(RealProfile, AgreesWithTheFakeAndTheTable) {
    sys::Win32System real;
    std::string path = TempFolder() + "\\Settings.kvr";
    for (const ProfileCase& c : ProfileCases()) {
        ProfileOutcome actual = RunProfileCase(
            real, c, path, [&](const std::optional<std::string>& initial) { WriteFile(path, initial); },
            [&] { return ReadFile(path); });

        ProfileOutcome imitated = RunProfileCaseOnFake(c, path);

        EXPECT_EQ(actual.reads, c.expectedReads) << c.name;
        EXPECT_EQ(actual.reads, imitated.reads) << c.name;
        EXPECT_EQ(actual.counts, imitated.counts) << c.name;
        EXPECT_EQ(actual.file, imitated.file) << c.name;
        if (c.expectedFile) {
            EXPECT_EQ(actual.file, c.expectedFile) << c.name;
        }
    }
    DeleteFileA(path.c_str());
}

TEST(RealProfile, StartupMatrixOnRealFiles) {
    sys::Win32System real;
    std::string folder = TempFolder();
    for (const StartupCase& c : StartupCases()) {
        StartupOutcome out = RunStartupCase(
            c, &real, folder, [](const std::string& path, const std::optional<std::string>& file) { WriteFile(path, file); },
            [](const std::string& path) { return ReadFile(path); });
        EXPECT_EQ(out.showIcon, c.showIcon) << c.what;
        EXPECT_EQ(out.runAtStart, c.runAtStart) << c.what;
        EXPECT_EQ(out.iconAdded, c.iconAdded) << c.what;
        EXPECT_EQ(out.welcome, c.welcome) << c.what;
        EXPECT_EQ(out.writes, c.writes) << c.what;
        // Exactly the three keys in their order after a first run; else untouched.
        EXPECT_EQ(out.fileAfter, c.fileAfter ? c.fileAfter : c.file) << c.what;
    }
}

TEST_F(RealWindows, TheNotificationIconIsTheOptionsWindowsSmallImage) {
    // The shell shows SM_CXSMICON pixels and would shrink the 32-pixel
    // image; the icon carries one drawn for the small size.
    Start();
    ASSERT_FALSE(system.iconCalls.empty());
    HICON icon = reinterpret_cast<HICON>(static_cast<uintptr_t>(system.iconCalls.back().hIcon));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bits{};
    ASSERT_NE(GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bits, &bits), 0);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    EXPECT_EQ(bits.bmWidth, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(system.iconCalls.back().hIcon, program.form2->IconHandle(tk::IconSize::Small));
}

TEST(RealFullScreen, TheWindowAtTheCornerAsThePlatformDescribesIt) {
    // The rows of the table that Wine can show; all of them run on the fake
    // (slide_test). The windows are this process's, which the check looks
    // at as any other program's.
    sys::Win32System system;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TalvoToolFront";
    RegisterClassA(&wc);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const sys::PixelEdges monitor{0, 0, sw, sh};
    const sys::Point corner{sw - 20, sh - 20};
    auto make = [&](DWORD ex, DWORD style, RECT r) {
        HWND h = CreateWindowExA(ex, wc.lpszClassName, "front", style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
        if (h && (ex & WS_EX_LAYERED)) SetLayeredWindowAttributes(h, 0, 255, LWA_ALPHA);
        return h;
    };
    auto settle = [](HWND foreground) {
        for (int i = 0; i < 200 && foreground && GetForegroundWindow() != foreground; ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            Sleep(10);
        }
    };
    for (const FullScreenCase& c : FullScreenCases()) {
        if (!c.onWine) continue;
        std::vector<HWND> made;
        SetForegroundWindow(GetDesktopWindow());
        if (c.fullScreenBelow) {
            HWND below = make(0, WS_POPUP, {0, 0, sw, sh});
            ASSERT_NE(below, nullptr) << c.what;
            made.push_back(below);
            ShowWindow(below, SW_SHOW);
            SetForegroundWindow(below);
            settle(below);
        }
        HWND foreground = nullptr;
        if (c.window) {
            const CornerWindow& f = c.front;
            RECT r{0, 0, sw, sh};
            if (f.otherMonitor) r = {-sw, 0, 0, sh};
            ShortenOn(f.shortOn, r);
            HWND front = make(f.exStyle, f.caption ? WS_OVERLAPPEDWINDOW : WS_POPUP, r);
            ASSERT_NE(front, nullptr) << c.what;
            made.push_back(front);
            bool activates = (f.exStyle & WS_EX_NOACTIVATE) == 0;
            ShowWindow(front, f.maximized ? SW_SHOWMAXIMIZED : activates ? SW_SHOW : SW_SHOWNOACTIVATE);
            if (activates) {
                SetForegroundWindow(front);
                foreground = front;
            }
        }
        if (c.typingElsewhere) {
            HWND typing = make(0, WS_OVERLAPPEDWINDOW, {10, 10, 300, 200});
            made.push_back(typing);
            ShowWindow(typing, SW_SHOW);
            SetForegroundWindow(typing);
            foreground = typing;
        }
        settle(foreground);
        if (foreground) {
            ASSERT_EQ(GetForegroundWindow(), foreground) << c.what;
        }
        EXPECT_EQ(slide::FullScreenAt(system, 0, monitor, corner), c.fullScreen) << c.what;
        for (auto it = made.rbegin(); it != made.rend(); ++it) DestroyWindow(*it);
    }
}
