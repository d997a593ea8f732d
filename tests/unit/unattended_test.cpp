// The poll while nobody can use the session: locked, disconnected, or its
// display off. Wine sends none of these notices (one session, no lock, no
// display power), so the headless backend sends them here as Windows does
// (WM_WTSSESSION_CHANGE, WM_POWERBROADCAST); the Win32 backend's decoding
// of the real messages is tested under Wine by sending them to its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

using N = tk::SessionNotice;

struct Unattended : ::testing::Test, ProgramFixture {
    void Polls(int n) { backend.Advance(10u * static_cast<uint32_t>(n)); }
};

}  // namespace

TEST_F(Unattended, NoPollWhileNobodyCanUseTheSessionAndOneAtOnceWhenBack) {
    struct Case {
        std::string what;
        std::vector<N> away;  // the notices that take the user away, in order
        std::vector<N> back;  // and those that bring the user back; the last one does
    } cases[] = {
        {"locked", {N::Locked}, {N::Unlocked}},
        {"disconnected", {N::Disconnected}, {N::Connected}},
        {"display off", {N::DisplayOff}, {N::DisplayOn}},
        // Locked, then the display goes off: on again is not enough, the
        // session is still locked.
        {"locked, display off", {N::Locked, N::DisplayOff}, {N::DisplayOn, N::Unlocked}},
        // Fast user switching: locked and disconnected; another user's
        // session, then back through the logon screen.
        {"switched away", {N::Locked, N::Disconnected}, {N::Connected, N::Unlocked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        f.PointerAt(0, 0);
        f.Start();
        f.backend.Advance(101);
        Form1& p = f.form1();
        for (N n : c.away) f.backend.Notice(n);
        uint64_t polls = f.backend.Ticks("Timer1");
        // Meanwhile the pointer reached the corner (moved before the lock).
        f.PointerInCorner();
        f.backend.Advance(5000);
        EXPECT_EQ(f.backend.Ticks("Timer1"), polls) << "no poll while away";
        EXPECT_TRUE(p.Timer1.Enabled()) << "Enabled stays, as the slide steps read it";
        EXPECT_FALSE(p.Visible());
        for (size_t i = 0; i + 1 < c.back.size(); ++i) f.backend.Notice(c.back[i]);
        f.backend.Advance(1000);
        EXPECT_EQ(f.backend.Ticks("Timer1"), polls) << "still away";
        f.backend.Notice(c.back.back());
        // Back: a poll at once, before any time passes, and on from there.
        EXPECT_EQ(f.backend.Ticks("Timer1"), polls + 1);
        EXPECT_TRUE(p.Visible()) << "the panel comes at the first poll";
        f.backend.Advance(100);
        EXPECT_EQ(f.backend.Ticks("Timer1"), polls + 11);
        EXPECT_EQ(p.PanelLeftValue(), f.ScreenW() - 300) << "docked at one step per poll";
    }
}

TEST_F(Unattended, ASlideUnderWayWaitsAndGoesOnWhenTheSessionIsBack) {
    PointerInCorner();
    Start();
    backend.Advance(101);
    Form1& p = form1();
    ASSERT_EQ(p.PanelLeftValue(), ScreenW() - 300);
    PointerAway();
    backend.Advance(13);  // the poll armed the slide-out; two steps taken
    float left = p.PanelLeftValue();
    ASSERT_GT(left, ScreenW() - 300);
    ASSERT_LT(left, ScreenW());
    backend.Notice(N::Locked);
    backend.Advance(1000);
    EXPECT_EQ(p.PanelLeftValue(), left) << "no step while locked";
    EXPECT_TRUE(p.Timer3.Enabled());
    backend.Notice(N::Unlocked);
    backend.Advance(100);
    EXPECT_EQ(p.PanelLeftValue(), ScreenW()) << "parked";
    EXPECT_FALSE(p.Timer3.Enabled());
}

TEST_F(Unattended, NoticesThatChangeNothingLeaveThePollAlone) {
    PointerAway();
    Start();
    backend.Advance(101);
    uint64_t polls = backend.Ticks("Timer1");
    // Unlocked, connected, display on: nothing was away; no extra poll.
    for (N n : {N::Unlocked, N::Connected, N::DisplayOn}) backend.Notice(n);
    EXPECT_EQ(backend.Ticks("Timer1"), polls);
    backend.Advance(100);
    EXPECT_EQ(backend.Ticks("Timer1"), polls + 10);
}
