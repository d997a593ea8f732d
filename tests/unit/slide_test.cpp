// The hot-corner slide controller, as trajectories on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/single_copy.h"
#include "panel/slide.h"
#include "program_fixture.h"
#include "tests/common/fullscreen_cases.h"

namespace {

struct Slide : ::testing::Test, ProgramFixture {
    // Starts 1 ms off the poll's beat, so that each Polls(1) takes in one
    // poll and the 1 ms step it arms.
    void Start() {
        ProgramFixture::Start();
        backend.Advance(1);
    }
    void Polls(int n) { backend.Advance(10u * static_cast<uint32_t>(n)); }
    float Left() { return form1().Left(); }
};

// Times the full-screen question was asked: which window is at the point.
int AskedAtThePoint(const sys::FakeSystem& system) {
    return static_cast<int>(std::count_if(system.questions.begin(), system.questions.end(), [](const std::string& q) {
        return q.rfind("WindowFromPoint(", 0) == 0;
    }));
}

}  // namespace

TEST_F(Slide, PlacementAtSeveralScreensAndDpis) {
    struct Case {
        int w, h, dpi;
        float left, top;
    } cases[] = {
        {1024, 768, 96, 15360, 11520 - 1665 - 500},
        {1920, 1080, 120, 23040, 12960 - 139 * 12 - 500},  // 1665 twips are 138.75 px: 139 px high
        {2560, 1440, 144, 25600, 14400 - 166 * 10 - 500},  // 166.5 px rounds to even
        {800, 600, 96, 12000, 9000 - 1665 - 500},
        // Taller than 16 bits of twips: placed all the same.
        {1080, 4000, 96, 16200, 60000 - 1665 - 500},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.backend.SetScreen(c.w, c.h, c.dpi);
        f.PointerAway();
        f.Start();
        EXPECT_EQ(*f.form1().PanelLeft, c.left) << c.w << "x" << c.h << "@" << c.dpi;
        EXPECT_EQ(f.form1().Left(), c.left);
        EXPECT_EQ(f.form1().Top(), f.SnapY(c.top)) << c.w << "x" << c.h << "@" << c.dpi;
    }
}

TEST_F(Slide, DocksAfterSixPollsAtScreenWidthMinus300) {
    for (int dpi : {96, 120, 144}) {
        ProgramFixture f;
        f.backend.SetScreen(1280, 1024, dpi);
        f.PointerInCorner();
        f.Start();
        f.backend.Advance(1);
        float w = f.ScreenW();
        std::vector<float> lefts;
        for (int i = 0; i < 8; ++i) {
            f.backend.Advance(10);
            lefts.push_back(f.form1().Left());
        }
        std::vector<float> want;
        for (float d : {50, 100, 150, 200, 250, 300, 300, 300}) want.push_back(f.SnapX(w - d));
        EXPECT_EQ(lefts, want) << dpi;
        EXPECT_TRUE(f.form1().Visible());
        EXPECT_EQ(f.form1().Width(), 780);  // slid in at full width
        f.backend.Advance(1000);
        EXPECT_EQ(f.form1().Left(), w - 300);
    }
}

TEST_F(Slide, SlidesOutAtOneStepPerTickAndNarrowsOnTheFirstStep) {
    PointerInCorner();
    Start();
    float w = ScreenW();
    Polls(6);
    ASSERT_EQ(Left(), w - 300);
    PointerAway();
    backend.Advance(9);  // the poll arms the slide-out
    std::vector<std::pair<float, float>> steps;
    for (int i = 0; i < 7; ++i) {
        backend.Advance(1);
        steps.emplace_back(Left(), form1().Width());
    }
    // Read back on whole pixels of 15 twips.
    EXPECT_EQ(steps, (std::vector<std::pair<float, float>>{{15105, 255},
                                                           {15165, 255},
                                                           {15210, 255},
                                                           {15255, 255},
                                                           {15315, 255},
                                                           {15360, 255},
                                                           {15360, 255}}));
    EXPECT_FALSE(form1().Timer3.Enabled());
    EXPECT_TRUE(form1().Visible());  // parked, never hidden
    // Docked again, the narrowed panel's right edge stands 45 twips in.
    PointerInCorner();
    Polls(6);
    EXPECT_EQ(Left(), w - 300);
    EXPECT_EQ(Left() + form1().Width(), w - 45);
}

TEST_F(Slide, CornerBoundsAreStrictAndNarrowWithThePanel) {
    // 1024 x 768 at 15 twips per pixel: x > 922 before the first slide-out,
    // x > 957 after it, y > 607 always.
    PointerAway();
    Start();
    struct Case {
        int x, y;
        bool in;
    } wide[] = {{922, 767, false}, {923, 767, true}, {1023, 607, false}, {1023, 608, true}, {923, 100, false}};
    for (const Case& c : wide) {
        slide::Corner screen = slide::FindCorner(runtime);
        EXPECT_EQ(slide::InCorner(c.x, c.y, screen, 15, 15, form1().Width(), form1().Height()),
                  c.in)
            << c.x << "," << c.y;
    }
    // Dock at full width, then slide out once.
    PointerAt(923, 608);
    Polls(6);
    ASSERT_EQ(Left(), ScreenW() - 300);
    PointerAway();
    Polls(2);
    ASSERT_EQ(form1().Width(), 255);
    PointerAt(957, 767);  // inside before, on the bound now
    Polls(3);
    EXPECT_EQ(Left(), ScreenW());
    PointerAt(958, 767);
    Polls(1);
    EXPECT_EQ(form1().PanelLeftValue(), ScreenW() - 50);
}

TEST_F(Slide, PointerBackDuringASlideOutStopsItAtTheFirstTickThatSeesTheSlideIn) {
    // Ticks come in the order the platform delivers them; here the handlers
    // run by hand, as a slow timer would deliver them.
    PointerInCorner();
    Start();
    float w = ScreenW();
    Polls(6);
    ASSERT_EQ(Left(), w - 300);
    Form1& f = form1();
    f.Timer1.SetEnabled(false);  // keep the clock's own poll out of the way
    f.Timer1.SetEnabled(true);
    backend.Run([&] {
        PointerAway();
        slide::Poll(f);
        slide::SlideOutStep(f);
        slide::SlideOutStep(f);
    });
    EXPECT_EQ(f.PanelLeftValue(), w - 200);
    backend.Run([&] {
        PointerInCorner();
        slide::Poll(f);  // arms the slide-in; the slide-out is still on
        EXPECT_TRUE(f.Timer2.Enabled());
        EXPECT_TRUE(f.Timer3.Enabled());
        slide::SlideOutStep(f);  // sees the slide-in: switches off, still steps out
        EXPECT_FALSE(f.Timer3.Enabled());
        EXPECT_EQ(f.PanelLeftValue(), w - 150);
        slide::SlideInStep(f);
        EXPECT_EQ(f.PanelLeftValue(), w - 200);
    });
    Polls(4);
    EXPECT_EQ(Left(), w - 300);
}

TEST_F(Slide, PollOutsideTheCornerWithAParkedPanelMovesNothing) {
    PointerAway();
    Start();
    uint64_t syncs = backend.PeerSyncs();
    backend.Advance(2000);
    EXPECT_EQ(Left(), ScreenW());
    EXPECT_EQ(form1().Width(), 780);  // keeps its width until it slid in and out
    EXPECT_FALSE(form1().Visible());
    EXPECT_EQ(backend.PeerSyncs(), syncs);  // idle: no window was touched
    EXPECT_EQ(backend.Ticks("Timer1"), 200u);
}

TEST_F(Slide, TicksBeforePlacementWhileTheRefusalBoxIsOpen) {
    system.processes = {"talvo.exe", "talvo.exe"};
    system.mutexesElsewhere = {single_copy::kSessionMutexName};
    struct Seen {
        float left;
        float width;
        bool visible;
    };
    std::vector<Seen> seen;
    backend.onMessageBox = [&](const tk::MessageBoxCall&) {
        Form1& f = form1();
        EXPECT_FALSE(f.PanelLeft.has_value());
        PointerInCorner();
        backend.Advance(50);
        seen.push_back({f.Left(), f.Width(), f.Visible()});
        PointerAway();
        backend.Advance(500);
        seen.push_back({f.Left(), f.Width(), f.Visible()});
        return tk::kIdOk;
    };
    Start();
    ASSERT_EQ(seen.size(), 2u);
    // In the corner: shown where it stands, the slide-in step moves nothing.
    EXPECT_EQ(seen[0].left, 0);
    EXPECT_EQ(seen[0].width, 780);
    EXPECT_TRUE(seen[0].visible);
    // Elsewhere: stepped right from 0 at the narrow width until no longer
    // left of the edge: 15360 twips is not a multiple of 50.
    EXPECT_EQ(seen[1].left, 15405);  // 15400 twips on whole pixels
    EXPECT_EQ(seen[1].width, 255);
    EXPECT_TRUE(backend.Ended());
}

TEST_F(Slide, ARefusedCopysPanelStaysAtItsDesignedTopWhileItsBoxIsOpen) {
    // The copy that runs has its panel docked at the bottom-right corner;
    // this one, never placed, must not come over it: the slide steps move
    // it from where it stands, and its top is only ever the placement's.
    system.processes = {"talvo.exe", "talvo.exe"};
    system.mutexesElsewhere = {single_copy::kSessionMutexName};
    std::vector<float> tops;
    float left = 0;
    backend.onMessageBox = [&](const tk::MessageBoxCall&) {
        Form1& f = form1();
        tops.push_back(f.Top());
        PointerAway();
        backend.Advance(1000);  // out to the edge
        tops.push_back(f.Top());
        PointerInCorner();
        backend.Advance(300);  // and in again, docked
        tops.push_back(f.Top());
        left = f.Left();
        return tk::kIdOk;
    };
    Start();
    EXPECT_EQ(tops, (std::vector<float>{0, 0, 0}));
    EXPECT_LE(left, ScreenW() - 255);  // docked at the top-right corner
    EXPECT_TRUE(backend.Ended());
}

TEST_F(Slide, AWiderScreenPutsAParkedPanelAtTheNewEdgeAtOnceAndASlidingOneSlidesOn) {
    // Parked: at the new park at the next poll, never in view on the way.
    PointerAway();
    Start();
    Polls(3);
    backend.SetScreen(1280, 768, 96);
    Polls(1);
    EXPECT_EQ(form1().PanelLeftValue(), 19200);
    EXPECT_EQ(form1().Left(), 19200);
    EXPECT_EQ(form1().Width(), 780) << "never slid";
    EXPECT_FALSE(form1().Timer3.Enabled());
    EXPECT_EQ(form1().Top(), SnapY(11520 - 1665 - 500));  // the height stays as placed
    Polls(20);
    EXPECT_EQ(form1().Left(), 19200);

    // Sliding out when the screen grows: it goes on from where it is, to
    // the new edge.
    ProgramFixture f;
    f.PointerInCorner();
    f.Start();
    f.backend.Advance(300);
    ASSERT_EQ(f.form1().Left(), 15360 - 300);
    f.PointerAway();
    f.backend.Advance(13);
    ASSERT_TRUE(f.form1().Timer3.Enabled());
    f.backend.SetScreen(1280, 768, 96);
    float before = f.form1().PanelLeftValue();
    for (int ms = 0; ms < 200; ++ms) {
        f.backend.Advance(1);
        float now = f.form1().PanelLeftValue();
        ASSERT_LE(now - before, slide::kStep) << "stepped on, not put at the edge, at " << ms << " ms";
        before = now;
    }
    f.backend.Advance(2000);
    EXPECT_EQ(f.form1().PanelLeftValue(), 15360 + 77 * 50);  // the first step not left of 19200
}

TEST_F(Slide, RaisesThePanelAtEveryPollUnlessActiveWithNothingOverIt) {
    PointerInCorner();
    Start();
    Polls(6);
    size_t raises = system.Calls("BringWindowToTop").size();
    EXPECT_EQ(raises, 6u);  // not active here: raised at every poll
    form1().SetActiveFromPlatform(true);  // what the platform reports after a raise
    Polls(10);
    EXPECT_EQ(system.Calls("BringWindowToTop").size(), raises);
    // A window shown over it without taking the activation: it stays
    // active, and is raised at every poll while the other stands over it.
    backend.SetCovered(true);
    Polls(3);
    EXPECT_EQ(system.Calls("BringWindowToTop").size(), raises + 3);
    backend.SetCovered(false);
    Polls(3);
    EXPECT_EQ(system.Calls("BringWindowToTop").size(), raises + 3);
    form1().SetActiveFromPlatform(false);  // the user went to another window
    Polls(1);
    EXPECT_EQ(system.Calls("BringWindowToTop").size(), raises + 4);
}

TEST_F(Slide, TheNarrowedCornerIsAsWideAsTheWindowAt120Dpi) {
    // 255 twips at 12 twips a pixel make a 21-pixel window: the corner is
    // x > 1280 - 21 - 50, so x 1209 is outside it.
    backend.SetScreen(1280, 1024, 120);
    PointerInCorner();
    Start();
    Polls(6);
    PointerAway();
    Polls(2);
    ASSERT_EQ(form1().Width(), 252);
    float parked = form1().PanelLeftValue();
    PointerAt(1209, 1023);
    Polls(3);
    EXPECT_EQ(form1().PanelLeftValue(), parked);
    PointerAt(1210, 1023);
    Polls(1);
    EXPECT_EQ(form1().PanelLeftValue(), parked - 50);
}

// What the two arming skips of the poll guard, on clocks that deliver the
// ticks of one moment in a chosen order.

TEST_F(Slide, InTheRefusalBoxTheCornerStopsTheSlideOutFromZero) {
    // Before placement the panel stands at 0, left of the slide-in bound:
    // a poll in the corner must still arm the slide-in while a slide-out
    // runs, so that the slide-out's next tick sees it and stops.
    for (auto order : {std::vector<std::string>{"Timer1", "Timer3", "Timer2"},
                       std::vector<std::string>{"Timer1", "Timer2", "Timer3"}}) {
        ProgramFixture f;
        f.backend.SetTickOrder(order);
        f.system.processes = {"talvo.exe", "talvo.exe"};
        f.system.mutexesElsewhere = {single_copy::kSessionMutexName};  // the other copy came first
        std::vector<float> lefts;
        bool stopped = false, shown = false;
        f.backend.onMessageBox = [&](const tk::MessageBoxCall&) {
            Form1& p = f.form1();
            f.PointerAway();
            f.backend.Advance(100);  // 90 steps of the 308 out to the edge
            lefts.push_back(p.PanelLeftValue());
            f.PointerInCorner();
            f.backend.Advance(10);  // the poll
            lefts.push_back(p.PanelLeftValue());
            f.backend.Advance(100);
            lefts.push_back(p.PanelLeftValue());
            stopped = !p.Timer3.Enabled();
            shown = p.Visible();
            f.PointerAway();
            f.backend.Advance(400);
            lefts.push_back(p.PanelLeftValue());
            return tk::kIdOk;
        };
        f.Start();
        std::string o = order[1] + " before " + order[2];
        EXPECT_EQ(lefts, (std::vector<float>{4500, 5000, 5000, 15400})) << o;
        EXPECT_TRUE(stopped) << o;
        EXPECT_TRUE(shown) << o;
        EXPECT_TRUE(f.backend.Ended());
    }
}

TEST_F(Slide, OnACoarseClockAPendingSlideInStepIsFollowedBySlideOut) {
    // Slide ticks stretched to the poll's 10 ms and delivered after it: the
    // poll that finds the pointer gone sees the slide-in step still
    // pending at the park, and must arm the slide-out all the same.
    backend.SetTimerResolution(10);
    backend.SetTickOrder({"Timer1", "Timer2", "Timer3"});
    PointerAway();
    Start();
    float w = ScreenW();
    backend.Advance(10);
    PointerInCorner();
    backend.Advance(10);
    ASSERT_TRUE(form1().Timer2.Enabled());
    PointerAway();
    backend.Advance(10);  // the poll, then the pending slide-in step
    EXPECT_EQ(form1().PanelLeftValue(), w - 50);
    backend.Advance(10);
    EXPECT_EQ(form1().PanelLeftValue(), w) << "parked again at the next tick";
    backend.Advance(100);
    EXPECT_EQ(form1().PanelLeftValue(), w);
    EXPECT_FALSE(form1().Timer3.Enabled());
}

TEST_F(Slide, OnACoarseClockTheOrderOfTheTicksDecidesTheWayBack) {
    // Docked, the pointer leaves for one poll and comes back; the slide
    // timers tick with the poll. Which tick of a moment comes first
    // decides the path, and either way the panel docks again.
    struct Case {
        std::vector<std::string> order;
        std::vector<float> path;  // PanelLeft - W after each poll
    } cases[] = {
        {{"Timer1", "Timer2", "Timer3"}, {-250, -300, -300, -300, -300}},
        {{"Timer3", "Timer2", "Timer1"}, {-250, -250, -300, -300, -300}},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.backend.SetTimerResolution(10);
        f.backend.SetTickOrder(c.order);
        f.PointerInCorner();
        f.Start();
        float w = f.ScreenW();
        f.backend.Advance(200);
        ASSERT_EQ(f.form1().PanelLeftValue(), w - 300);
        f.PointerAway();
        f.backend.Advance(10);  // the poll arms the slide-out
        f.PointerInCorner();
        std::vector<float> path;
        for (int i = 0; i < 5; ++i) {
            f.backend.Advance(10);
            path.push_back(f.form1().PanelLeftValue() - w);
        }
        EXPECT_EQ(path, c.path) << c.order[0] << " first";
        EXPECT_FALSE(f.form1().Timer3.Enabled());
    }
}

TEST_F(Slide, AScreenOfAnotherHeightPlacesThePanelsTopAgainAtTheNextPoll) {
    struct Case {
        int w, h;
    } cases[] = {{1280, 1200}, {1280, 600}, {1600, 1024}};
    for (const Case& c : cases) {
        ProgramFixture f;
        f.backend.SetScreen(1280, 1024, 96);
        f.PointerAway();
        f.Start();
        f.backend.Advance(20);
        f.backend.SetScreen(c.w, c.h, 96);
        f.backend.Advance(10);
        float h = f.ScreenH();
        EXPECT_EQ(f.form1().Top(), f.SnapY(h - 1665 - 500)) << c.w << "x" << c.h;
        EXPECT_EQ(f.form1().PanelBaseTop, h - 1665);
        // And the panel docks in the new corner, once parked at its edge.
        f.backend.Advance(300);
        f.PointerInCorner();
        f.backend.Advance(200);
        EXPECT_EQ(f.form1().PanelLeftValue(), f.ScreenW() - 300) << c.w << "x" << c.h;
        EXPECT_EQ(f.form1().Top(), f.SnapY(h - 1665 - 500));
    }
}

TEST_F(Slide, ParkedAfterAClickThePanelHandsTheActivationBack) {
    // On Windows a window moved beyond the screen's edge stays mapped and,
    // if it was active, stays active and takes the keys (Enter would send
    // "&A" again). Wine cannot show this: it unmaps such a window and makes
    // the desktop the foreground. The headless backend keeps the
    // activation as Windows does.
    const sys::Handle editor = 0x7001, browser = 0x7002, taskbar = 0x7003;
    struct Case {
        const char* what;
        std::vector<sys::Handle> below;  // other programs' shown windows, top first
        sys::Handle heir;
        std::set<sys::Handle> tools = {};  // those of them that are tool windows
    } cases[] = {
        {"back to the window the user was in", {browser, editor}, editor},
        {"that one closed meanwhile: the next one below", {browser}, browser},
        {"no window left: the desktop", {}, 0},
        // The keys never go to a window where the user does not type.
        {"a tool window just below (the taskbar, a palette): the next one", {taskbar, browser}, browser, {taskbar}},
        {"only a tool window left: the desktop", {taskbar}, 0, {taskbar}},
        {"the window active before was a palette: the next one", {editor, browser}, browser, {editor}},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.PointerInCorner();
        f.Start();
        f.backend.ActivateOutside(editor);
        f.backend.Advance(100);
        ASSERT_EQ(f.form1().Left(), f.ScreenW() - 300) << c.what;
        f.backend.Activate(f.form1());  // the click on "&A" activates the panel
        ASSERT_TRUE(f.backend.UserClick(f.form1().Command1));
        f.backend.windowsBelow = c.below;
        f.backend.toolWindows = c.tools;
        f.backend.Advance(100);  // docked, it keeps the activation and the keys
        EXPECT_TRUE(f.form1().Active()) << c.what;
        f.PointerAway();
        f.backend.Advance(100);
        ASSERT_GE(f.form1().Left(), f.ScreenW()) << c.what;
        EXPECT_FALSE(f.form1().Active()) << c.what;
        EXPECT_EQ(f.backend.Foreground(), c.heir) << c.what;
        EXPECT_EQ(f.system.Calls("mciSendString").size(), 1u) << c.what;
    }
}

TEST_F(Slide, ThePanelHandsOnTheActivationOnlyWhileItIsTheForegroundWindow) {
    // The user clicks another program while the panel slides out; Windows
    // moves the foreground at once and tells the panel's thread at its next
    // message, while the loop may already run the slide-out's tick: the
    // panel still reads as active, and must take the foreground from no one.
    const sys::Handle editor = 0x7001, browser = 0x7002;
    PointerInCorner();
    Start();
    backend.ActivateOutside(editor);
    backend.Advance(100);
    backend.Activate(form1());
    backend.windowsBelow = {browser, editor};
    PointerAway();
    backend.Advance(12);  // sliding out
    ASSERT_LT(form1().Left(), ScreenW());
    backend.ForegroundMovesUntold(browser);
    backend.Advance(200);
    ASSERT_GE(form1().Left(), ScreenW());
    EXPECT_EQ(backend.Foreground(), browser) << "neither back to the editor nor to the desktop";
}

TEST_F(Slide, ThePanelParkedWhileAnotherWindowIsActiveActivatesNothing) {
    const sys::Handle editor = 0x7001, browser = 0x7002;
    PointerInCorner();
    Start();
    backend.ActivateOutside(editor);
    backend.Advance(100);
    backend.windowsBelow = {browser, editor};
    backend.ActivateOutside(browser);  // the user clicked elsewhere
    PointerAway();
    backend.Advance(200);
    ASSERT_GE(form1().Left(), ScreenW());
    EXPECT_EQ(backend.Foreground(), browser);
}

TEST_F(Slide, OverAFullScreenProgramTheCornerDoesNothing) {
    // The foreground window as the platform describes it, on a 1024 x 768
    // monitor; what the shell says of the user's state (absent: XP).
    const sys::Handle front = 0x7100;
    const uint32_t popup = 0x80000000u | 0x10000000u;                // WS_POPUP | WS_VISIBLE
    const uint32_t maximized = 0x00CF0000u | 0x10000000u | 0x01000000u;  // overlapped, visible, maximized
    struct Case {
        const char* what;
        sys::PixelEdges rect;
        uint32_t style;
        std::string className;
        std::optional<uint32_t> state;
        bool desktop;  // the foreground window is the desktop's own
        bool works;
    } cases[] = {
        {"a captionless window over the whole monitor", {0, 0, 1024, 768}, popup, "Game", 5, false, false},
        {"the same beyond each edge", {-8, -8, 1032, 776}, popup, "Video", std::nullopt, false, false},
        {"a maximized window keeps its caption", {-4, -4, 1028, 772}, maximized, "Editor", 5, false, true},
        {"a captionless window short of the bottom", {0, 0, 1024, 767}, popup, "Palette", 5, false, true},
        {"the desktop clicked", {0, 0, 1024, 768}, popup, "Progman", 5, true, true},
        {"the desktop's wallpaper window", {0, 0, 1024, 768}, popup, "WorkerW", 5, false, true},
        {"the shell's busy alone is not full screen", {10, 10, 500, 400}, maximized, "Editor", 2, false, true},
        {"Direct3D full screen", {10, 10, 500, 400}, maximized, "Editor", 3, false, false},
        {"presentation settings", {10, 10, 500, 400}, maximized, "Editor", 4, false, false},
        {"quiet time is not full screen", {10, 10, 500, 400}, maximized, "Editor", 6, false, true},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.windows[front] = {c.rect, c.style, c.className};
        f.system.foreground = front;
        if (c.desktop) f.system.shellWindow = front;
        f.system.notificationState = c.state;
        f.PointerInCorner();
        f.Start();
        f.backend.Advance(200);
        float w = f.ScreenW();
        if (c.works) {
            EXPECT_EQ(f.form1().Left(), w - 300) << c.what;
            EXPECT_TRUE(f.form1().Visible()) << c.what;
            continue;
        }
        EXPECT_GE(f.form1().PanelLeftValue(), w) << c.what;
        EXPECT_FALSE(f.form1().Visible()) << "nothing shown over it: " << c.what;
        EXPECT_TRUE(f.system.Calls("BringWindowToTop").empty()) << "nothing raised over it: " << c.what;

        // Docked before the program went full screen: it slides out.
        ProgramFixture d;
        d.PointerInCorner();
        d.Start();
        d.backend.Advance(200);
        ASSERT_EQ(d.form1().Left(), w - 300) << c.what;
        d.system.windows[front] = {c.rect, c.style, c.className};
        d.system.foreground = front;
        d.system.notificationState = c.state;
        d.system.ClearLog();
        d.backend.Advance(200);
        EXPECT_GE(d.form1().Left(), w) << c.what;
        EXPECT_TRUE(d.system.Calls("BringWindowToTop").empty()) << c.what;
        // Back to a window with a caption: it comes in again.
        d.system.windows[front] = {{-4, -4, 1028, 772}, maximized, "Editor"};
        d.system.notificationState = 5;
        d.backend.Advance(200);
        EXPECT_EQ(d.form1().Left(), w - 300) << c.what;
    }
}

TEST_F(Slide, ADragIntoTheCornerLeavesAParkedPanelParkedUntilTheButtonGoes) {
    for (int32_t button : {sys::kVkLButton, sys::kVkRButton, sys::kVkMButton}) {
        ProgramFixture f;
        f.PointerAway();
        f.Start();
        f.backend.Advance(100);
        float w = f.ScreenW();
        f.system.keysDown.insert(button);  // pressed on another program's window
        f.PointerInCorner();               // and dragged into the corner
        f.backend.Advance(200);
        EXPECT_GE(f.form1().PanelLeftValue(), w) << button;
        EXPECT_FALSE(f.form1().Visible()) << button;
        EXPECT_TRUE(f.system.Calls("BringWindowToTop").empty()) << button;
        f.system.keysDown.clear();  // let go in the corner
        f.backend.Advance(200);
        EXPECT_EQ(f.form1().Left(), w - 300) << button;
    }

    // In view, the panel stays while a button is held there: "&A" pressed.
    PointerInCorner();
    Start();
    Polls(3);
    float w = ScreenW();
    ASSERT_LT(Left(), w);
    system.keysDown.insert(sys::kVkLButton);
    Polls(10);
    EXPECT_EQ(Left(), w - 300) << "coming in, it goes on in";
    Polls(10);
    EXPECT_EQ(Left(), w - 300) << "docked, it stays";
    // Sliding out with the button held, back in the corner: out it goes.
    PointerAway();
    backend.Advance(12);
    ASSERT_GT(Left(), w - 300);
    PointerInCorner();
    backend.Advance(200);
    EXPECT_GE(form1().PanelLeftValue(), w);
}

TEST_F(Slide, APanelSlidingOutIsOutOfViewForADragThatComesBackIntoTheCorner) {
    // Timers at the platform's 10 ms, as on Windows: the slide-out's steps
    // come at the poll's pace, so a poll finds the panel on its way out.
    backend.SetTimerResolution(10);
    PointerInCorner();
    Start();
    backend.Advance(300);
    float w = ScreenW();
    ASSERT_EQ(Left(), w - 300);
    PointerAway();
    for (int i = 0; i < 100 && !(form1().Timer3.Enabled() && Left() > w - 300); ++i) backend.Advance(1);
    ASSERT_TRUE(form1().Timer3.Enabled());
    ASSERT_LT(Left(), w);
    system.keysDown.insert(sys::kVkLButton);  // a drag back into the corner
    PointerInCorner();
    system.ClearLog();
    float before = Left();
    for (int i = 0; i < 300; ++i) {
        backend.Advance(1);
        ASSERT_GE(Left(), before) << "never back in while the button is held, at " << i << " ms";
        before = Left();
    }
    EXPECT_GE(form1().PanelLeftValue(), w);
    EXPECT_TRUE(system.Calls("BringWindowToTop").empty());
}

TEST_F(Slide, AtRestThePollAsksNothingOfOtherWindowsNorOfTheButtons) {
    PointerAway();
    Start();
    backend.Advance(1000);
    EXPECT_TRUE(system.questions.empty()) << system.questions.front();
    // Docked with the pointer in the corner: no more than the window at the
    // pointer, its own styles each poll, where it has a caption, and the
    // shell's state.
    system.windows[0x7100] = {{-4, -4, 1028, 772}, 0x10CF0000u, "Editor"};
    system.foreground = 0x7100;
    PointerInCorner();
    Polls(20);
    ASSERT_EQ(Left(), ScreenW() - 300);
    system.questions.clear();
    Polls(10);
    sys::Point at = system.cursor;
    std::vector<std::string> perPoll = {"SHQueryUserNotificationState()",
                                        "WindowFromPoint(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")",
                                        "GetAncestor(0x7100, GA_ROOT)", "GetWindowLong(0x7100, GWL_STYLE)",
                                        "GetWindowLong(0x7100, GWL_EXSTYLE)"};
    std::vector<std::string> want;
    for (int i = 0; i < 10; ++i) want.insert(want.end(), perPoll.begin(), perPoll.end());
    EXPECT_EQ(system.questions, want);
}

TEST_F(Slide, DockedInTheCornerTheFullScreenQuestionIsAskedOncePerKeptAnswer) {
    // Over many polls with the pointer in the corner the foreground is
    // asked at most once per tenth of a second of the virtual clock where
    // the poll changes nothing (the panel docked and active: under Wine the
    // raise activates it, on Windows a click does), or where the answer
    // holds the panel back; and still that often, as the answer goes
    // stale. A panel that is raised at every poll asks at every poll.
    const sys::Handle front = 0x7100;
    struct Case {
        const char* what;
        sys::FakeSystem::Window window;
        bool desktop;  // the desktop's own window is the foreground (Wine, often)
        bool active;   // the panel is the active window
        bool docked;
        bool everyPoll;
    } cases[] = {
        {"a maximized window with its caption", {{-4, -4, 1028, 772}, 0x11CF0000u, "Editor"}, false, true, true,
         false},
        {"the desktop", {{0, 0, 1024, 768}, 0x96000000u, "#32769"}, true, true, true, false},
        {"a full-screen program", {{0, 0, 1024, 768}, 0x90000000u, "Game"}, false, false, false, false},
        {"a panel raised at every poll", {{-4, -4, 1028, 772}, 0x11CF0000u, "Editor"}, false, false, true, true},
    };
    const int polls = 300;
    const int most = static_cast<int>(polls * 10 / tk::kKeptMs);
    for (const Case& c : cases) {
        ProgramFixture f;
        sys::Handle h = c.desktop ? f.system.desktopWindow : front;
        f.system.windows[h] = c.window;
        f.system.foreground = h;
        f.PointerInCorner();
        f.Start();
        if (c.active) f.backend.Activate(f.form1());
        f.backend.Advance(300);
        ASSERT_EQ(f.form1().PanelLeftValue() < f.ScreenW(), c.docked) << c.what;
        f.system.questions.clear();
        f.system.ClearLog();
        f.backend.Advance(10u * polls);
        int asked = AskedAtThePoint(f.system);
        if (c.everyPoll) {
            EXPECT_EQ(asked, polls) << c.what;
            EXPECT_EQ(f.system.Calls("BringWindowToTop").size(), static_cast<size_t>(polls)) << c.what;
        } else {
            EXPECT_LE(asked, most) << c.what;
            EXPECT_GE(asked, most - 1) << c.what;
        }
        EXPECT_EQ(f.form1().PanelLeftValue() < f.ScreenW(), c.docked) << c.what;
        if (!c.docked) {
            EXPECT_TRUE(f.system.Calls("BringWindowToTop").empty()) << c.what;
        }
    }
}

TEST_F(Slide, TheKeptFullScreenAnswerIsForgottenWhenThePanelOrItsMonitorChanges) {
    // A desk of two monitors, the corner on the right one, the pointer in
    // it. Each case starts just after a poll that took the answer afresh.
    const sys::Handle editor = 0x7100, game = 0x7200;
    const sys::PixelEdges left{0, 0, 1024, 768}, right{1024, 0, 2048, 768};
    const sys::PixelEdges smaller{1248, 168, 2048, 768};  // 800 x 600, its bottom-right corner kept
    const sys::PixelEdges overRight{1024, 0, 2048, 768}, overSmaller{1248, 168, 2048, 768};
    using Change = std::function<void(ProgramFixture&)>;
    const Change none;
    const Change hide = [](ProgramFixture& f) { f.backend.Run([&f] { f.form1().Hide(); }); };
    const Change move = [](ProgramFixture& f) { f.backend.Run([&f] { f.form1().SetTop(f.form1().Top() - 15); }); };
    const Change click = [](ProgramFixture& f) { f.backend.Activate(f.form1()); };
    // The game sets the screen back as it was: its window no longer
    // covers the corner's monitor.
    const Change restore = [=](ProgramFixture& f) { f.backend.SetMonitors({{left, left}, {right, right}}); };
    struct Case {
        const char* what;
        bool kept;         // the kept answer is "full screen" (else the corner works)
        bool panelActive;  // the user clicked the panel first
        sys::PixelEdges monitor;
        sys::PixelEdges gameRect;
        Change change;
        bool stays;       // held back, the program stays in front (else it goes)
        bool atNextPoll;  // else within the kept answer's tenth of a second
    } cases[] = {
        // Docked, a full-screen program comes to the front: nothing is
        // raised over it, whatever the answer kept a poll ago said.
        {"a raise never rests on a kept answer", false, false, right, overRight, none, false, true},
        {"it takes the activation from the panel", false, true, right, overRight, none, false, true},
        // Held back by a full-screen program, which then goes: the panel
        // comes in at once on each change of its own, else within the time.
        {"the panel activated", true, false, right, overRight, click, false, true},
        {"the panel hidden", true, false, right, overRight, hide, false, true},
        {"the panel moved", true, false, right, overRight, move, false, true},
        {"the corner's monitor changed", true, false, smaller, overSmaller, restore, true, true},
        {"nothing but the time", true, false, right, overRight, none, false, false},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.backend.SetMonitors({{left, left}, {c.monitor, c.monitor}});
        f.system.windows[editor] = {{1020, -4, 2052, 772}, 0x11CF0000u, "Editor"};
        f.system.windows[game] = {c.gameRect, 0x90000000u, "Game"};
        f.system.foreground = editor;
        f.PointerInCorner();
        f.Start();
        if (c.panelActive) f.backend.Activate(f.form1());
        f.backend.Advance(300);
        float w = f.ScreenW();
        ASSERT_EQ(f.form1().Left(), w - 300) << c.what;
        ASSERT_EQ(f.form1().Active(), c.panelActive) << c.what;
        if (c.kept) {
            f.system.foreground = game;
            f.backend.ActivateOutside(game);
            f.backend.Advance(300);
            ASSERT_GE(f.form1().PanelLeftValue(), w) << c.what;
        }
        f.system.questions.clear();
        for (int i = 0; i < 200; ++i) {
            f.backend.Advance(1);
            if (AskedAtThePoint(f.system)) break;
        }
        ASSERT_FALSE(f.system.questions.empty()) << c.what;
        f.system.ClearLog();
        // The program comes to the front, or (held back) it goes, but for
        // the one that sets the screen back as it ends.
        if (!c.kept || !c.stays) {
            sys::Handle now = c.kept ? editor : game;
            f.system.foreground = now;
            f.backend.ActivateOutside(now);
        }
        if (c.change) c.change(f);
        f.backend.Advance(10);
        tk::Timer& coming = c.kept ? f.form1().Timer2 : f.form1().Timer3;
        if (c.atNextPoll) {
            EXPECT_TRUE(coming.Enabled()) << "at the next poll: " << c.what;
        } else {
            EXPECT_FALSE(coming.Enabled()) << "kept: " << c.what;
            f.backend.Advance(static_cast<uint32_t>(tk::kKeptMs) - 10);
            EXPECT_TRUE(coming.Enabled()) << "within the kept answer's time: " << c.what;
        }
        if (!c.kept) {
            EXPECT_TRUE(f.system.Calls("BringWindowToTop").empty()) << "raised over it: " << c.what;
        }
        f.backend.Advance(300);
        if (c.kept) {
            EXPECT_EQ(f.form1().Left(), w - 300) << c.what;
        } else {
            EXPECT_GE(f.form1().PanelLeftValue(), w) << c.what;
        }
    }
}

TEST(FullScreen, TheWindowAtTheCornerAsTheFakeDescribesIt) {
    // The rows Wine can show run on real windows too (program_win32_test).
    const int32_t w = 1024, h = 768;
    const sys::PixelEdges monitor{0, 0, w, h};
    const sys::Point corner{w - 20, h - 20};
    const sys::Handle own = 0x10010, front = 0x7100, below = 0x7200, typing = 0x7300;
    for (const FullScreenCase& c : FullScreenCases()) {
        sys::FakeSystem system;
        system.notificationState = c.busy ? 2u : 5u;
        system.windows[system.desktopWindow] = {{0, 0, w, h}, 0x96000000u, "#32769"};
        system.foreground = system.desktopWindow;
        if (c.window) {
            const CornerWindow& f = c.front;
            sys::PixelEdges r{0, 0, w, h};
            if (f.maximized && f.caption) r = {-4, -4, w + 4, h + 4};  // the frame reaches beyond each edge
            if (f.otherMonitor) r = {-w, 0, 0, h};
            ShortenOn(f.shortOn, r);
            uint32_t style = (f.caption ? 0x10CF0000u : 0x90000000u) | (f.maximized ? 0x01000000u : 0u);
            system.windows[front] = {r, style, "TalvoToolFront", f.exStyle, f.cloaked};
            system.foreground = front;
        }
        system.zOrder = {own, front, below};
        if (c.fullScreenBelow) system.windows[below] = {{0, 0, w, h}, 0x90000000u, "TalvoToolBelow"};
        if (c.panelInFront) system.windows[own] = {{w - 60, h - 150, w, h - 10}, 0x94000000u, "TalvoraForm"};
        if (c.typingElsewhere) {
            system.windows[typing] = {{10, 10, 300, 200}, 0x10CF0000u, "Editor"};
            system.foreground = typing;
        }
        if (c.panelInFront) system.foreground = own;
        EXPECT_EQ(slide::FullScreenAt(system, own, monitor, corner), c.fullScreen) << c.what;
    }
}

TEST(FullScreen, TheCheapestQuestionsComeFirstAndTheClassNameLast) {
    // Under Wine each read of another program's window is a round trip to
    // its server, the desktop's handle none: the desktop (often the one at
    // the corner there) costs only the question of which window is there,
    // and the class name and the cloaking are read only when all else says
    // full screen.
    const sys::PixelEdges monitor{0, 0, 1024, 768};
    const sys::Point corner{1004, 748};
    const sys::Handle own = 0x10010, front = 0x7100;
    const std::string shq = "SHQueryUserNotificationState()", at = "WindowFromPoint(1004, 748)",
                      root = "GetAncestor(0x7100, GA_ROOT)", style = "GetWindowLong(0x7100, GWL_STYLE)",
                      ex = "GetWindowLong(0x7100, GWL_EXSTYLE)", rect = "GetWindowRect(0x7100)",
                      shell = "GetShellWindow()", cls = "GetClassName(0x7100)",
                      cloaked = "DwmGetWindowAttribute(0x7100, DWMWA_CLOAKED)";
    struct Case {
        const char* what;
        bool shellWindow;  // the window is the shell's own desktop window
        std::optional<sys::FakeSystem::Window> window;
        std::optional<uint32_t> state;
        std::vector<std::string> asked;
        bool fullScreen;
    } cases[] = {
        {"the desktop", false, std::nullopt, 5, {shq, at}, false},
        {"a window with its caption", false, sys::FakeSystem::Window{{-4, -4, 1028, 772}, 0x11CF0000u, "Editor"}, 5,
         {shq, at, root, style, ex}, false},
        {"busy, with a window with its caption", false,
         sys::FakeSystem::Window{{-4, -4, 1028, 772}, 0x11CF0000u, "Editor"}, 2, {shq, at, root, style, ex}, false},
        {"a captionless window short of the bottom", false,
         sys::FakeSystem::Window{{0, 0, 1024, 767}, 0x90000000u, "Palette"}, 5, {shq, at, root, style, ex, rect},
         false},
        {"the shell's desktop window", true, sys::FakeSystem::Window{{0, 0, 1024, 768}, 0x96000000u, "Progman"}, 5,
         {shq, at, root, style, ex, rect, shell}, false},
        {"the wallpaper's window", false, sys::FakeSystem::Window{{0, 0, 1024, 768}, 0x96000000u, "WorkerW"}, 5,
         {shq, at, root, style, ex, rect, shell, cls}, false},
        {"a full-screen program", false, sys::FakeSystem::Window{{0, 0, 1024, 768}, 0x90000000u, "Game"},
         std::nullopt, {shq, at, root, style, ex, rect, shell, cls, cloaked}, true},
        {"the shell says a Direct3D program runs full screen", false,
         sys::FakeSystem::Window{{-4, -4, 1028, 772}, 0x11CF0000u, "Editor"}, 3, {shq}, true},
        {"the shell says presentation mode", false, std::nullopt, 4, {shq}, true},
    };
    for (const Case& c : cases) {
        sys::FakeSystem system;
        system.notificationState = c.state;
        if (c.window) {
            system.windows[front] = *c.window;
            system.foreground = front;
        }
        if (c.shellWindow) system.shellWindow = front;
        EXPECT_EQ(slide::FullScreenAt(system, own, monitor, corner), c.fullScreen) << c.what;
        EXPECT_EQ(system.questions, c.asked) << c.what;
    }
}
