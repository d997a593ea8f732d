// The panel on desks of several monitors and with a taskbar at the right
// edge: where it parks, where the pointer is in the corner, where it docks,
// and monitors and taskbars that change during a run. 96 DPI throughout:
// 15 twips a pixel, the panel 52 x 111 pixels until its first slide-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

using Scripted = tk::HeadlessBackend::ScriptedMonitor;

constexpr sys::PixelEdges kPrimary{0, 0, 1280, 1024};

Scripted Whole(sys::PixelEdges r) { return Scripted{r, r}; }

struct Point {
    int32_t x, y;
};

struct Layout {
    std::string name;
    std::vector<Scripted> monitors;
    int32_t right, bottom;  // the corner monitor's edges, pixels
    float dockLeft;         // twips: where the panel docks
    std::vector<Point> in, out;
};

// A taskbar of 62 pixels at the right edge of a monitor.
Scripted TaskbarRight(sys::PixelEdges r) {
    sys::PixelEdges work = r;
    work.right -= 62;
    return Scripted{r, work};
}

const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        // The design's own numbers: x > 1280 - 102, y > 1024 - 161.
        {"one monitor", {Whole(kPrimary)}, 1280, 1024, 1280 * 15 - 300,
         {{1279, 1023}, {1179, 864}},
         {{1178, 1023}, {1279, 863}, {1179, 100}}},
        {"second on the right, same height", {Whole(kPrimary), Whole({1280, 0, 2560, 1024})}, 2560, 1024, 2560 * 15 - 300,
         {{2559, 1023}, {2459, 864}},
         // the primary's corner, the right monitor's far left, its bounds
         {{1279, 1023}, {1280, 1023}, {2458, 1023}, {2559, 863}}},
        {"second on the right, shorter, at the top", {Whole(kPrimary), Whole({1280, 0, 2304, 768})}, 2304, 768, 2304 * 15 - 300,
         {{2303, 767}, {2203, 608}},
         {{1279, 1023}, {2202, 767}, {2303, 607}}},
        {"second on the right, shorter, at the bottom", {Whole(kPrimary), Whole({1280, 256, 2304, 1024})}, 2304, 1024,
         2304 * 15 - 300,
         {{2303, 1023}},
         {{1279, 1023}, {2202, 1023}}},
        {"second on the right, lower", {Whole(kPrimary), Whole({1280, 512, 2560, 1536})}, 2560, 1536, 2560 * 15 - 300,
         {{2559, 1535}, {2459, 1376}},
         {{1279, 1023}, {2559, 1375}}},
        {"second on the left", {Whole(kPrimary), Whole({-1280, 0, 0, 1024})}, 1280, 1024, 1280 * 15 - 300,
         {{1279, 1023}},
         {{-1, 1023}, {1178, 1023}}},
        {"second below", {Whole(kPrimary), Whole({0, 1024, 1280, 2048})}, 1280, 2048, 1280 * 15 - 300,
         {{1279, 2047}},
         {{1279, 1023}, {1279, 1887}}},
        {"three: two on the right, one over the other",
         {Whole(kPrimary), Whole({1280, 0, 2560, 1024}), Whole({1280, 1024, 2560, 2048})}, 2560, 2048, 2560 * 15 - 300,
         {{2559, 2047}},
         {{2559, 1023}, {1279, 1023}}},
        // A wide monitor below reaches under the corner monitor, short of
        // its right edge: inside the corner's bounds, but on another monitor.
        {"three: one below reaching under the corner",
         {Whole(kPrimary), Whole({1280, 0, 2560, 1024}), Whole({0, 1024, 2540, 2048})}, 2560, 1024, 2560 * 15 - 300,
         {{2559, 1023}},
         {{2539, 1100}, {2539, 2047}}},
        // The taskbar from x 1218 (18270 twips): the panel slides in while
        // left of 18270 - 255, 50 twips a step from the park at 19200, so
        // it docks at 18000; the corner reaches from 1218 - 102 to the
        // monitor's edge, the taskbar in it.
        {"work area ending on the right", {TaskbarRight(kPrimary)}, 1280, 1024, 18000,
         {{1279, 1023}, {1240, 1023}, {1117, 864}},
         {{1116, 1023}, {1279, 863}}},
        {"second on the right, its work area ending on the right",
         {Whole(kPrimary), TaskbarRight({1280, 0, 2560, 1024})}, 2560, 1024, 37200,
         {{2559, 1023}, {2397, 1023}},
         {{2396, 1023}, {1279, 1023}}},
        {"work area ending at the bottom", {Scripted{kPrimary, {0, 0, 1280, 994}}}, 1280, 1024, 1280 * 15 - 300,
         {{1279, 1023}, {1179, 1000}},
         {{1178, 1023}}},
        {"work area ending on the left and at the top", {Scripted{kPrimary, {62, 30, 1280, 1024}}}, 1280, 1024, 1280 * 15 - 300,
         {{1279, 1023}},
         {{1178, 1023}}},
        // A taskbar on the primary's right edge, which the desk's corner
        // monitor does not have: nothing to step around.
        {"taskbar on the right of a primary with a monitor on its right",
         {TaskbarRight(kPrimary), Whole({1280, 0, 2560, 1024})}, 2560, 1024, 2560 * 15 - 300,
         {{2559, 1023}},
         {{1279, 1023}, {1240, 1023}}},
    };
    return layouts;
}

struct Desk : ProgramFixture {
    explicit Desk(const std::vector<Scripted>& monitors) {
        backend.SetMonitors(monitors);
        PointerAway();
        Start();
        backend.Advance(1);  // off the poll's beat: each Polls(1) takes in one poll
    }
    void PointerAway() { PointerAt(640, 300); }
    void Polls(int n) { backend.Advance(10u * static_cast<uint32_t>(n)); }
};

struct Monitors : ::testing::Test {};

}  // namespace

TEST_F(Monitors, EachLayoutParksDocksAndHasItsCornerOnTheDesksBottomRightMonitor) {
    for (const Layout& l : Layouts()) {
        SCOPED_TRACE(l.name);
        {
            Desk d(l.monitors);
            Form1& f = d.form1();
            // Parked beyond the corner monitor's right edge, 500 twips
            // above its bottom: on no monitor.
            EXPECT_EQ(f.Left(), l.right * 15.0f);
            EXPECT_EQ(f.Top(), d.SnapY(l.bottom * 15.0f - 1665 - 500));
            d.Polls(20);
            EXPECT_EQ(f.PanelLeftValue(), l.right * 15.0f) << "stays parked with the pointer away";
        }
        for (Point p : l.in) {
            Desk d(l.monitors);
            d.PointerAt(p.x, p.y);
            d.Polls(1);
            EXPECT_TRUE(d.form1().Visible()) << p.x << "," << p.y << " is in the corner";
            EXPECT_EQ(d.form1().PanelLeftValue(), l.right * 15.0f - 50) << p.x << "," << p.y;
        }
        for (Point p : l.out) {
            Desk d(l.monitors);
            d.PointerAt(p.x, p.y);
            d.Polls(3);
            EXPECT_FALSE(d.form1().Visible()) << p.x << "," << p.y << " is outside the corner";
            EXPECT_EQ(d.form1().PanelLeftValue(), l.right * 15.0f) << p.x << "," << p.y;
        }
        {
            // Docked at the full width and after the first slide-out at the
            // narrow one, the pointer in the monitor's very corner.
            Desk d(l.monitors);
            Form1& f = d.form1();
            float dock = l.dockLeft;
            float steps = (l.right * 15.0f - dock) / 50;
            d.PointerAt(l.right - 1, l.bottom - 1);
            d.Polls(static_cast<int>(steps) + 5);
            EXPECT_EQ(f.Left(), d.SnapX(dock));
            d.PointerAway();
            d.Polls(5);
            EXPECT_EQ(f.Left(), l.right * 15.0f) << "parked again";
            EXPECT_EQ(f.Width(), 255);
            d.PointerAt(l.right - 1, l.bottom - 1);
            d.Polls(static_cast<int>(steps) + 5);
            EXPECT_EQ(f.Left(), d.SnapX(dock));
            // Over the docked panel's "&C" the pointer keeps it there.
            d.PointerAt(tk::TwipsToPixels(dock, 15) + 8, l.bottom - 60);
            d.Polls(10);
            EXPECT_EQ(f.Left(), d.SnapX(dock)) << "the pointer over the docked panel";
            EXPECT_EQ(f.Top(), d.SnapY(l.bottom * 15.0f - 1665 - 500));
        }
    }
}

TEST_F(Monitors, AMonitorAddedOnTheRightAndRemovedAgainMovesTheCornerAtTheNextPolls) {
    Desk d({Whole(kPrimary)});
    Form1& f = d.form1();
    d.backend.SetMonitors({Whole(kPrimary), Whole({1280, 0, 2560, 1024})});
    // A wider desk: the parked panel waits at the new edge at once.
    d.Polls(1);
    EXPECT_EQ(f.PanelLeftValue(), 38400);
    d.PointerAt(1279, 1023);  // the primary's corner is no corner now
    d.Polls(5);
    EXPECT_EQ(f.PanelLeftValue(), 38400);
    d.PointerAt(2559, 1023);
    d.Polls(6);
    EXPECT_EQ(f.Left(), 38400 - 300);
    d.PointerAway();
    d.Polls(2);
    ASSERT_EQ(f.PanelLeftValue(), 38400);
    // Removed: the panel would stand 1280 pixels beyond the new edge, 384
    // slide-in steps away; it waits at the edge at once.
    d.backend.SetMonitors({Whole(kPrimary)});
    d.Polls(1);
    EXPECT_EQ(f.Left(), 19200);
    d.PointerAt(1279, 1023);
    d.Polls(6);
    EXPECT_EQ(f.Left(), 19200 - 300);
    EXPECT_EQ(f.Top(), d.SnapY(1024 * 15 - 1665 - 500));
}

TEST_F(Monitors, ANewBottomOrPrimaryPlacesTheParkedPanelAgainAtTheNextPoll) {
    struct Case {
        std::string name;
        std::vector<Scripted> after;
        float left, bottom;  // twips
    } cases[] = {
        {"a lower monitor on the right", {Whole(kPrimary), Whole({1280, 512, 2560, 1536})}, 38400, 1536 * 15},
        {"a monitor below", {Whole(kPrimary), Whole({0, 1024, 1280, 2048})}, 19200, 2048 * 15},
        // The right one became the primary: the old one now lies left of 0.
        {"the primary changed", {Whole({-1280, 0, 0, 1024}), Whole(kPrimary)}, 19200, 1024 * 15},
    };
    for (const Case& c : cases) {
        Desk d({Whole(kPrimary), Whole({1280, 0, 2560, 1024})});
        d.backend.SetMonitors(c.after);
        d.Polls(400);
        EXPECT_EQ(d.form1().PanelLeftValue(), c.left) << c.name;
        EXPECT_EQ(d.form1().Top(), d.SnapY(c.bottom - 1665 - 500)) << c.name;
    }
}

TEST_F(Monitors, ATaskbarMovedToTheRightEdgeWhileDockedIsSteppedAround) {
    Desk d({Scripted{kPrimary, {0, 0, 1280, 994}}});
    Form1& f = d.form1();
    d.PointerAt(1279, 1023);
    d.Polls(6);
    ASSERT_EQ(f.Left(), 18900);
    // Docked, the polls ask the platform nothing more about the work area.
    uint64_t reads = d.backend.WorkAreaReads();
    d.Polls(100);
    EXPECT_EQ(d.backend.WorkAreaReads(), reads);
    // The taskbar goes to the right edge, over the docked panel; the
    // platform tells of the new work area, and the panel slides on.
    d.backend.SetMonitors({TaskbarRight(kPrimary)});
    d.Polls(30);
    EXPECT_EQ(f.Left(), 18000);
    EXPECT_EQ(d.backend.WorkAreaReads(), reads + 1);
    // Back at the bottom: the corner is the design's again.
    d.backend.SetMonitors({Scripted{kPrimary, {0, 0, 1280, 994}}});
    d.PointerAt(1150, 1023);
    d.Polls(30);
    EXPECT_EQ(f.Left(), 19200);
    d.PointerAt(1279, 1023);
    d.Polls(6);
    EXPECT_EQ(f.Left(), 18900);
}

TEST_F(Monitors, AMonitorThatChangedWithoutANoticeHasItsWorkAreaAskedAgain) {
    // Under Wine a resize sends no notice; the monitor's own rectangle
    // tells that its work area must be asked again.
    Desk d({Whole(kPrimary)});
    Form1& f = d.form1();
    d.backend.SetMonitors({TaskbarRight({0, 0, 1600, 1024})}, false);
    d.Polls(100);
    ASSERT_EQ(f.PanelLeftValue(), 24000);
    d.PointerAt(1599, 1023);
    d.Polls(30);
    EXPECT_EQ(f.Left(), 22800);  // 50-twip steps from 24000 to left of 1538 * 15 - 255
}

TEST_F(Monitors, TheSystemsFactorsMeasureEveryMonitor) {
    // At 120 DPI, 12 twips a pixel on both monitors: the right one's edge
    // at 2560 pixels is 30720 twips.
    ProgramFixture f;
    f.backend.SetScreen(1280, 1024, 120);
    f.backend.SetMonitors({Whole(kPrimary), Whole({1280, 0, 2560, 1024})});
    f.PointerAt(640, 300);
    f.Start();
    EXPECT_EQ(f.form1().Left(), 30720);
    EXPECT_EQ(f.form1().Top(), f.SnapY(1024 * 12 - 139 * 12 - 500));  // 1665 twips make 139 pixels
    f.PointerAt(2559, 1023);
    f.backend.Advance(100);
    EXPECT_EQ(f.form1().Left(), f.SnapX(30720 - 300));
}

TEST_F(Monitors, AChangeThePlatformTellsOfIsFollowedAtTheNextPollOneItDoesNotWithinATenthOfASecond) {
    // The monitors are kept between events, until the platform tells of a
    // change, or for 100 ms: under Wine a resize tells nothing.
    for (bool tell : {true, false}) {
        SCOPED_TRACE(tell ? "told" : "not told");
        Desk d({Whole(kPrimary)});
        Form1& f = d.form1();
        d.Polls(20);
        d.backend.SetMonitors({Whole(kPrimary), Whole({1280, 0, 2560, 1024})}, tell);
        d.Polls(1);
        if (tell) {
            EXPECT_EQ(f.PanelLeftValue(), 38400) << "at the new edge at the next poll";
        }
        d.Polls(10);
        EXPECT_EQ(f.PanelLeftValue(), 38400) << "followed within 100 ms";
        d.PointerAt(2559, 1023);
        d.Polls(6);
        EXPECT_EQ(f.Left(), 38400 - 300);
    }
}
