// The panel window as designed, and what its four buttons do.
#include <gtest/gtest.h>

#include "program_values.h"

namespace {
// Starts the whole program on the headless backend and the fake platform, then checks the panel's
// design and works its buttons as a user would. Pointer position and stored settings are put in
// place before Start(), backend.Advance() lets the timers run, and effects are read from the
// fake's call log and tray icons. Where calls are counted, ClearLog() comes after start-up, so
// that only the action under test is in the log. A new Panel is made for every TEST_F, so no state
// passes between tests.
struct Panel : ::testing::Test, ProgramFixture {};
}  // namespace

TEST_F(Panel, IsDesignedAsABorderlessColumnOfButtons) {
    Start();
    Form1& f = form1();
    EXPECT_EQ(f.Caption(), "Talvora");
    EXPECT_EQ(f.border, tk::BorderStyle::None);
    EXPECT_FALSE(f.showInTaskbar);
    EXPECT_EQ(f.Width(), 780);
    EXPECT_EQ(f.Height(), 1665);
    // The design's table of the panel's buttons: place, size, caption and
    // background as the design words them.
    struct Row {
        tk::CommandButton* button;
        float left, top, width, height;
        std::string caption;
        std::string background;
    } rows[] = {
        {&f.Command5, 0, 0, 135, 135, "Command5", "(0, 255, 255)"},      // cyan square: options
        {&f.Command3, 120, 0, 135, 135, "Command3", "system colour 13"},  // highlight square: quit
        {&f.Command1, 0, 240, 255, 375, "&A", "(0, 255, 0)"},             // green
        {&f.Command2, 0, 720, 255, 375, "&C", "(255, 0, 0)"},             // red
    };
    for (const Row& e : rows) {
        // Floats are compared exactly. The design's numbers are multiples of 15, so at 15 twips to
        // the pixel none of them is rounded: 135 is 9 pixels, 375 is 25.
        EXPECT_EQ(e.button->Left(), e.left) << e.caption;
        EXPECT_EQ(e.button->Top(), e.top) << e.caption;
        EXPECT_EQ(e.button->Width(), e.width) << e.caption;
        EXPECT_EQ(e.button->Height(), e.height) << e.caption;
        EXPECT_EQ(e.button->Caption(), e.caption);
        EXPECT_TRUE(e.button->Graphical());
        // A COLORREF keeps red in its lowest byte, so the value 0x0000FF reads as "(255, 0, 0)"; a
        // button with no colour set would read as "default".
        EXPECT_EQ(InDesignWords(e.button->BackColor()), e.background) << e.caption;
    }
    // The focus order is "&A", "&C", quit, options.
    std::vector<tk::Control*> order = f.TabOrder();
    EXPECT_EQ(order, (std::vector<tk::Control*>{&f.Command1, &f.Command2, &f.Command3, &f.Command5}));
    EXPECT_FALSE(f.Pichook.Visible());
    EXPECT_EQ(f.Pichook.Top(), 720);
    EXPECT_FALSE(f.mnuFile.visible);
    EXPECT_EQ(f.mnuFile.caption, "&File");
    EXPECT_EQ((std::vector<uint32_t>{f.Timer1.Interval(), f.Timer2.Interval(), f.Timer3.Interval()}),
              (std::vector<uint32_t>{10, 1, 1}));
    EXPECT_TRUE(f.Timer1.Enabled());
}

TEST_F(Panel, DoorButtonsSendTheirExactCommands) {
    system.files[kPath] =
        "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\n";
    system.mciResult = 266;  // no drive: nothing shows
    PointerInCorner();
    Start();
    backend.Advance(100);
    Form1& f = form1();
    system.ClearLog();
    ASSERT_TRUE(backend.UserClick(f.Command1));
    ASSERT_TRUE(backend.UserClick(f.Command2));
    // One key is lower case and the other upper, since an access key must answer to either.
    ASSERT_TRUE(backend.UserAltKey(f, 'a'));
    ASSERT_TRUE(backend.UserAltKey(f, 'C'));
    EXPECT_EQ(system.Calls("mciSendString"),
              (std::vector<std::string>{"mciSendString(set CDAudio door open, 127, 0x0)",
                                        "mciSendString(set CDAudio door closed, 127, 0x0)",
                                        "mciSendString(set CDAudio door open, 127, 0x0)",
                                        "mciSendString(set CDAudio door closed, 127, 0x0)"}));
    EXPECT_TRUE(backend.MessageBoxes().empty());
    EXPECT_FALSE(backend.Ended());
}

TEST_F(Panel, CyanSquareShowsTheOptionsWindowAndThePanelStays) {
    PointerInCorner();
    Start();
    backend.Advance(100);
    float left = form1().Left();
    ASSERT_TRUE(backend.UserClick(form1().Command5));
    // The second click finds the options window already open; it must neither hide it nor move the
    // panel.
    ASSERT_TRUE(backend.UserClick(form1().Command5));
    EXPECT_TRUE(form2().Visible());
    EXPECT_TRUE(form1().Visible());
    EXPECT_EQ(form1().Left(), left);
}

TEST_F(Panel, QuitRemovesTheIconOnceAndEndsAtOnce) {
    PointerInCorner();
    Start();
    backend.Advance(100);
    ASSERT_EQ(system.icons.size(), 1u);
    system.ClearLog();
    ASSERT_TRUE(backend.UserClick(form1().Command3));
    EXPECT_TRUE(backend.Ended());
    EXPECT_EQ(system.Calls("Shell_NotifyIcon").size(), 1u);
    // One icon call in all and one NIM_DELETE together mean that the removal is the only icon call
    // made.
    EXPECT_EQ(system.Calls("Shell_NotifyIcon(NIM_DELETE").size(), 1u);
    EXPECT_TRUE(system.icons.empty());
    // The count is taken after the end, so a single further poll during the next Advance() would
    // show.
    uint64_t polls = backend.Ticks("Timer1");
    backend.Advance(100);
    EXPECT_EQ(backend.Ticks("Timer1"), polls);  // nothing runs after the end
}

TEST_F(Panel, SystemCloseEndsLikeTheQuitSquare) {
    Start();
    // An icon has to be there first, or the empty list after the close would prove nothing.
    ASSERT_EQ(system.icons.size(), 1u);
    backend.UserClose(form1());
    EXPECT_TRUE(backend.Ended());
    EXPECT_TRUE(system.icons.empty());
}
