// The toolkit's contract, on the headless backend.
#include <gtest/gtest.h>

#include "toolkit/headless/backend.h"
#include "toolkit/toolkit.h"

#include "tests/common/readback_cases.h"

namespace {

// A form with the kinds of control the tests need. It records its events in a vector that belongs
// to the fixture, so the record goes on when one form is unloaded and the slot makes another.
class TestForm : public tk::Form {
public:
    // The handlers have to be set here: the slot runs Load before it hands the form to whoever
    // made the first reference, so a test would come too late to set them.
    explicit TestForm(tk::Runtime& rt, std::vector<std::string>* events) : tk::Form(rt, "TestForm"), events_(events) {
        caption = "Prueba";
        // The client area in twips: at 15 twips per pixel, 4680 x 3195 is 312 x 213 pixels, the
        // numbers the outer size test starts from.
        design = {0, 0, 4680, 3195};
        onLoad = [this] {
            events_->push_back("Load");
            // Leaves a mark a test can read: a value of 1 shows that Load has already run.
            Box.SetValue(1);
        };
        onQueryUnload = [this](int& cancel, tk::UnloadMode mode) {
            events_->push_back("QueryUnload " + std::to_string(static_cast<int>(mode)));
            // A nonzero cancel keeps the form loaded.
            cancel = refuseUnload ? 1 : 0;
        };
        // The tab indexes differ from the order in which the controls are added, so a list in
        // creation order would fail the tab order test.
        Button.SetCaption("&Aceptar").SetTabIndex(1);
        Other.SetCaption("Co&ntinuar").SetTabIndex(0);
        Hidden.SetCaption("&Oculto").SetVisible(false);
        Text.SetText("Text1");
        Box.SetTabIndex(2);
        Text.SetTabIndex(4);
        List.SetTabIndex(3);
    }
    // The references are bound before the constructor's body runs, which is why the body can
    // already set captions and tab indexes through them.
    tk::CommandButton& Button = AddCommandButton("Button", {720, 2760, 1335, 375});
    tk::CommandButton& Other = AddCommandButton("Other", {2280, 2760, 1335, 375});
    tk::CommandButton& Hidden = AddCommandButton("Hidden", {0, 0, 100, 100});
    tk::CheckBox& Box = AddCheckBox("Box", {960, 1800, 255, 195}, 0);
    tk::TextBox& Text = AddTextBox("Text", {0, 0, 1000, 285});
    tk::Label& Caption = AddLabel("Caption", {0, 0, 510, 225});
    tk::ListBox& List = AddListBox("List", {0, 0, 1000, 1000}, 4);
    tk::PictureBox& Picture = AddPictureBox("Picture", {0, 0, 255, 375});
    tk::Timer& Tick = AddTimer("Tick", 10, false);
    bool refuseUnload = false;

private:
    std::vector<std::string>* events_;
};

// Members are destroyed in reverse order, so the slot and its form go first, while the events, the
// runtime and the backend they refer to still exist. Keep the slot declared last.
struct ToolkitFixture : ::testing::Test {
    tk::HeadlessBackend backend;
    tk::Runtime runtime{backend};
    std::vector<std::string> events;
    int made = 0;
    tk::FormSlot<TestForm> slot{[this] {
        // Counts constructions, which tells a form loaded again from one that merely stayed
        // loaded.
        ++made;
        return std::make_unique<TestForm>(runtime, &events);
    }};
};

}  // namespace

TEST_F(ToolkitFixture, FirstReferenceLoadsAndRunsLoadBeforeReturning) {
    EXPECT_FALSE(slot.Loaded());
    int value = slot->Box.Value();  // the reference itself loads
    EXPECT_EQ(value, 1);
    EXPECT_EQ(events, std::vector<std::string>{"Load"});
    slot->Button.Click();
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(slot->Visible());  // loaded hidden
}

TEST_F(ToolkitFixture, UnloadAsksFirstAndTheNextReferenceLoadsFromDesign) {
    slot->Text.SetText("changed");
    slot->refuseUnload = true;
    // The refused close must leave the same form in place, so the changed text survives it.
    backend.UserClose(*slot);
    EXPECT_TRUE(slot.Loaded());
    EXPECT_EQ(slot->Text.Text(), "changed");

    slot->refuseUnload = false;
    backend.UserClose(*slot);
    EXPECT_FALSE(slot.Loaded());
    // This reference loads a second form. It has the text set in the constructor, not "changed",
    // and it adds the second Load to the events.
    EXPECT_EQ(slot->Text.Text(), "Text1");
    EXPECT_EQ(made, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"Load", "QueryUnload 0", "QueryUnload 0", "Load"}));
}

TEST_F(ToolkitFixture, OuterSizeAddsTheFrameToTheDesignedClientArea) {
    TestForm& f = slot.Get();
    tk::FrameSize frame = backend.Frame(f);
    // The frame is in pixels, so it is added to 312 and 213 before the sum is turned into twips.
    EXPECT_EQ(f.Width(), (312 + frame.left + frame.right) * 15.0f);
    EXPECT_EQ(f.Height(), (213 + frame.top + frame.bottom) * 15.0f);
}

TEST_F(ToolkitFixture, ScreenInTwipsFollowsTheDpi) {
    struct Case {
        int w, h, dpi;
        float tpp;
    } cases[] = {{1024, 768, 96, 15}, {1920, 1080, 120, 12}, {2560, 1440, 144, 10}};
    for (const Case& c : cases) {
        backend.SetScreen(c.w, c.h, c.dpi);
        EXPECT_EQ(runtime.TwipsPerPixelX(), c.tpp);
        EXPECT_EQ(runtime.TwipsPerPixelY(), c.tpp);
        sys::PixelEdges screen = runtime.Screen().monitors.at(0).bounds;
        EXPECT_EQ(tk::PixelsToTwips(screen.right, runtime.TwipsPerPixelX()), c.w * c.tpp);
        EXPECT_EQ(tk::PixelsToTwips(screen.bottom, runtime.TwipsPerPixelY()), c.h * c.tpp);
    }
}

TEST_F(ToolkitFixture, ValueTrueClicksBeforeReturningAndAccessKeysClickVisibleControls) {
    TestForm& f = slot.Get();
    int clicks = 0, others = 0, hidden = 0;
    f.Button.onClick = [&] { ++clicks; };
    f.Other.onClick = [&] { ++others; };
    f.Hidden.onClick = [&] { ++hidden; };
    // Setting the value runs onClick within the call, so the count is already 1 on the next line.
    // Alt+A then brings it to 2.
    f.Button.SetValue(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(backend.UserAltKey(f, 'A'));
    EXPECT_TRUE(backend.UserAltKey(f, 'n'));
    EXPECT_FALSE(backend.UserAltKey(f, 'o'));  // its control is hidden
    EXPECT_FALSE(backend.UserAltKey(f, 'z'));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(hidden, 0);
    // A doubled ampersand stands for a literal one and marks no key, so the first caption gives 0.
    // In the second the pair is passed over and the C after the single ampersand is returned in
    // lower case.
    EXPECT_EQ(tk::AccessKeyOf("Tom && Jerry"), 0);
    EXPECT_EQ(tk::AccessKeyOf("&&x &Cerrar"), 'c');
}

TEST_F(ToolkitFixture, TabOrderSkipsHiddenLabelsAndPictures) {
    std::vector<std::string> names;
    for (tk::Control* c : slot->TabOrder()) names.push_back(c->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Other", "Button", "Box", "List", "Text"}));
}

TEST_F(ToolkitFixture, TextSelectionClipsToTheText) {
    tk::TextBox& t = slot->Text;
    // The explicit length takes the NUL and the text behind it into the string; a plain literal
    // would end at abc and prove nothing.
    t.SetText(std::string("abc\0def", 7));
    EXPECT_EQ(t.Text(), "abc");  // kept up to its first NUL
    struct Case {
        int start, length;
        std::string sel;
        int clippedStart, clippedLength;
    } cases[] = {{0, 2, "ab", 0, 2}, {1, 99, "bc", 1, 2}, {3, 1, "", 3, 0}, {7, 1, "", 3, 0}, {-4, 1, "a", 0, 1},
                 {2, -1, "", 2, 0}};
    for (const Case& c : cases) {
        // The start goes first because it decides how much length is left. In abc, start 1 leaves
        // two characters, so 99 becomes 2; start 7 becomes 3, the end, where only length 0 fits.
        t.SetSelStart(c.start);
        t.SetSelLength(c.length);
        EXPECT_EQ(t.SelText(), c.sel) << c.start << "," << c.length;
        EXPECT_EQ(t.SelStart(), c.clippedStart);
        EXPECT_EQ(t.SelLength(), c.clippedLength);
    }
    t.SetText("c:\\apps\\talvo.exe");
    // The folder part, with its last backslash, is 8 characters long, so the selection covers just
    // the file name and the length of 100 is cut to 9.
    t.SetSelStart(8);
    t.SetSelLength(100);
    t.SetSelText("");
    EXPECT_EQ(t.Text(), "c:\\apps\\");
    t.SetSelStart(0);
    // With nothing selected the text is inserted at the start, and the selection then begins
    // behind it, at 2.
    t.SetSelText("z:");
    EXPECT_EQ(t.Text(), "z:c:\\apps\\");
    EXPECT_EQ(t.SelStart(), 2);
}

TEST_F(ToolkitFixture, ListAppendsUpToNulAndCountsIn16Bits) {
    tk::ListBox& l = slot->List;
    EXPECT_EQ(l.Index(), 4);
    EXPECT_TRUE(l.AddItem(std::string("talvo.exe\0junk", 14)));
    EXPECT_EQ(l.List(0), "talvo.exe");
    // Counts from 1 since talvo.exe is already item 0. The loop fills the list to 32767, the
    // largest signed 16-bit number, and the next item is refused.
    for (int i = 1; i < tk::ListBox::kMaxItems; ++i) l.AddItem("x" + std::to_string(i));
    EXPECT_EQ(l.ListCount(), 32767);
    EXPECT_FALSE(l.AddItem("one too many"));
    // Takes out talvo.exe and x1, so x2 moves up to index 0.
    l.RemoveFirst(2);
    EXPECT_EQ(l.ListCount(), 32765);
    EXPECT_EQ(l.List(0), "x2");
}

TEST_F(ToolkitFixture, LabelsShowUpToNulAndAutoSizeToTheShownText) {
    tk::Label& label = slot->Caption;
    label.SetAutoSize(true);
    label.SetCaption(std::string("Buenas\0resto", 12));
    EXPECT_EQ(label.ShownCaption(), "Buenas");
    // Measured on the six shown letters only: a label sized to the whole string would come out
    // wider.
    tk::PixelSize px = backend.MeasureText(label.GetFont(), "Buenas");
    EXPECT_EQ(label.Width(), px.width * 15.0f);
    EXPECT_EQ(label.Height(), px.height * 15.0f);
}

TEST_F(ToolkitFixture, PictureMouseMoveGetsPixelsTimesTheFactor) {
    // Set before the first reference, so the form is loaded at 144 DPI, where a pixel is 10 twips.
    backend.SetScreen(1024, 768, 144);
    float x = -1, y = -1;
    slot->Picture.onMouseMove = [&](int16_t, int16_t, float mx, float my) {
        x = mx;
        y = my;
    };
    // 0x205 is 517 pixels, expected as 5170 twips; the 3 becomes 30.
    slot->Picture.RaiseMouseMove(1, 0, 0x205, 3);
    EXPECT_EQ(x, 0x205 * 10.0f);
    EXPECT_EQ(y, 3 * 10.0f);
}

TEST_F(ToolkitFixture, TimersFireAtMostOncePerIntervalWhileEnabled) {
    int ticks = 0;
    slot->Tick.onTimer = [&] { ++ticks; };
    // The timer is added disabled with an interval of 10 ms, so this time must pass without a
    // tick.
    backend.Advance(50);
    EXPECT_EQ(ticks, 0);
    slot->Tick.SetEnabled(true);
    // Ticks fall at 10, 20 and 30 ms, and 5 ms of the next interval are already used up.
    backend.Advance(35);
    EXPECT_EQ(ticks, 3);
    slot->Tick.SetEnabled(true);  // already on: the count is not restarted
    // These 5 ms complete the interval begun before. Had the second SetEnabled restarted the
    // count, no tick would be due yet.
    backend.Advance(5);
    EXPECT_EQ(ticks, 4);
    // A new interval starts a new count: nothing after 99 ms, a tick at 100.
    slot->Tick.SetInterval(100);
    backend.Advance(99);
    EXPECT_EQ(ticks, 4);
    backend.Advance(1);
    EXPECT_EQ(ticks, 5);
    slot->Tick.SetEnabled(false);
    backend.Advance(500);
    EXPECT_EQ(ticks, 5);
}

TEST_F(ToolkitFixture, MessageBoxesAreModalTitledTalvoraAndLetEventsRun) {
    int ticks = 0;
    slot->Tick.onTimer = [&] { ++ticks; };
    slot->Tick.SetEnabled(true);
    backend.onMessageBox = [&](const tk::MessageBoxCall&) {
        // Each box stays open for 30 ms, three ticks of the 10 ms timer, so the two boxes make the
        // six expected below.
        backend.Advance(30);  // the user takes a while
        return tk::kIdOk;
    };
    int answer = 0;
    // No title is passed here, so the box must get the default one; the second call gives its own.
    backend.Run([&] { answer = runtime.MsgBox("Hola"); });
    backend.Run([&] { runtime.MsgBox("Adios", tk::kMbOkOnly, std::string("Otro")); });
    EXPECT_EQ(answer, tk::kIdOk);
    EXPECT_EQ(ticks, 6);
    ASSERT_EQ(backend.MessageBoxes().size(), 2u);
    EXPECT_EQ(backend.MessageBoxes()[0].title, "Talvora");
    EXPECT_EQ(backend.MessageBoxes()[1].title, "Otro");
}

TEST_F(ToolkitFixture, PopupMenuRunsTheChosenItemBeforeReturning) {
    std::vector<std::string> order;
    tk::Menu menu{"mnuFile", "&File", false, {{"a", "&Uno", [&] { order.push_back("uno"); }}, {"s", "-", nullptr}}};
    // The answer is the index of the chosen item, or -1 for none. Checking the caption also shows
    // that it arrives with its ampersand.
    backend.onPopup = [](const tk::PopupCall& call) { return call.captions[0] == "&Uno" ? 0 : -1; };
    backend.Run([&] {
        slot->PopupMenu(menu);
        order.push_back("returned");
    });
    // The separator has no handler, so choosing it must neither call a null function nor add to
    // the order.
    backend.onPopup = [](const tk::PopupCall&) { return 1; };  // the separator does nothing
    backend.Run([&] { slot->PopupMenu(menu); });
    EXPECT_EQ(order, (std::vector<std::string>{"uno", "returned"}));
}

TEST_F(ToolkitFixture, EndingStopsEverythingAtOnce) {
    int ticks = 0;
    bool after = false;
    slot->Tick.onTimer = [&] {
        // Ends at the second tick, 20 ms into the 100. The other 80 ms would bring eight more
        // ticks if the clock went on delivering them.
        if (++ticks == 2) runtime.End();
    };
    slot->Tick.SetEnabled(true);
    backend.Advance(100);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(backend.Ended());
    // Once ended, the backend drops the function it is given and does not run it.
    backend.Run([&] { after = true; });
    EXPECT_FALSE(after);
}

TEST_F(ToolkitFixture, EndingInsideNestedHandlersUnwindsThemAll) {
    bool outerGoesOn = false;
    // The box handler still has an answer to return after End, yet the code behind MsgBox must not
    // go on.
    backend.onMessageBox = [&](const tk::MessageBoxCall&) {
        runtime.End();
        return tk::kIdOk;
    };
    backend.Run([&] {
        runtime.MsgBox("fin");
        outerGoesOn = true;
    });
    EXPECT_FALSE(outerGoesOn);
    EXPECT_TRUE(backend.Ended());
}

TEST_F(ToolkitFixture, TaskListSwitch) {
    // What the user sees: the application is in the task list until the
    // switch takes it out, and its window stays on the screen.
    backend.Run([&] { slot->SetVisible(true); });
    EXPECT_TRUE(runtime.TaskVisible());
    EXPECT_TRUE(backend.TaskVisible());
    backend.Run([&] { runtime.SetTaskVisible(false); });
    EXPECT_FALSE(backend.TaskVisible());
    EXPECT_TRUE(slot->Visible());
}

TEST(ToolkitColors, SystemColoursByIndex) {
    // The system colours the windows are designed with, by their Win32
    // name and index: the platform is asked for the colour of that index.
    struct Named {
        int constant;
        int win32;
        const char* name;
    } systemColours[] = {
        {tk::kColorActiveCaption, 2, "COLOR_ACTIVECAPTION"},
        {tk::kColorCaptionText, 9, "COLOR_CAPTIONTEXT"},
        {tk::kColorHighlight, 13, "COLOR_HIGHLIGHT"},
        {tk::kColorHighlightText, 14, "COLOR_HIGHLIGHTTEXT"},
    };
    // Checks the constant against the Win32 index first, then that a colour made from the index is
    // marked as a system colour and gives the same index back.
    for (const Named& n : systemColours) {
        EXPECT_EQ(n.constant, n.win32) << n.name;
        EXPECT_TRUE(tk::Color::System(n.win32).IsSystem()) << n.name;
        EXPECT_EQ(tk::Color::System(n.win32).SystemIndex(), n.win32) << n.name;
    }
    // The other colours, as red, green, blue, reach the platform as the
    // COLORREF Windows' RGB() makes of them.
    struct Rgb {
        // COLORREF keeps red in the lowest byte, then green, then blue. Pale yellow, 255, 255,
        // 192, is therefore 0x00C0FFFF, with the blue C0 in front.
        uint8_t r, g, b;
        uint32_t colorref;
        const char* name;
    } rgbColours[] = {
        {255, 0, 0, 0x000000FF, "red"},           {0, 255, 0, 0x0000FF00, "green"},
        {0, 255, 255, 0x00FFFF00, "cyan"},        {255, 255, 192, 0x00C0FFFF, "pale yellow"},
        {192, 192, 255, 0x00FFC0C0, "pale blue"}, {128, 255, 255, 0x00FFFF80, "pale cyan"},
        {255, 255, 255, 0x00FFFFFF, "white"},
    };
    for (const Rgb& c : rgbColours) {
        EXPECT_FALSE(tk::Color::Rgb(c.r, c.g, c.b).IsSystem()) << c.name;
        EXPECT_EQ(tk::Color::Rgb(c.r, c.g, c.b).value, c.colorref) << c.name;
    }
}

TEST(FormReadback, LeftTopWidthHeightReadBackWholePixels) {
    for (const ReadbackCase& c : ReadbackCases()) {
        tk::HeadlessBackend backend;
        backend.SetScreen(1280, 1024, c.dpi);
        tk::Runtime runtime(backend);
        tk::Place read = RunReadbackCase(runtime, c);
        EXPECT_EQ(read.left, c.read.left) << c.dpi << " DPI, asked left " << c.asked.left;
        EXPECT_EQ(read.top, c.read.top) << c.dpi << " DPI, asked top " << c.asked.top;
        EXPECT_EQ(read.width, c.read.width) << c.dpi << " DPI, asked width " << c.asked.width;
        EXPECT_EQ(read.height, c.read.height) << c.dpi << " DPI, asked height " << c.asked.height;
    }
}

TEST_F(ToolkitFixture, EveryMoveShowHideAndChangeOfActivationMovesTheFormsCountOfChanges) {
    // What the kept answers about a form (whether a window covers it, what
    // is at the panel's corner) are forgotten by: a change that does not
    // reach the count would leave one of them stale.
    TestForm& form = slot.Get();
    using Change = std::function<void()>;
    struct Case {
        const char* what;
        Change change;
        bool moves;
    } cases[] = {
        {"shown", [&] { form.SetVisible(true); }, true},
        {"shown again", [&] { form.SetVisible(true); }, false},
        {"moved", [&] { form.Move(form.Left() + 15, form.Top(), form.Width(), form.Height()); }, true},
        {"moved to where it is", [&] { form.Move(form.Left(), form.Top(), form.Width(), form.Height()); }, true},
        {"its left set", [&] { form.SetLeft(form.Left() + 15); }, true},
        {"its top set", [&] { form.SetTop(form.Top() + 15); }, true},
        {"activated", [&] { backend.Activate(form); }, true},
        {"another window activated", [&] { backend.ActivateOutside(0x7100); }, true},
        {"another again: no change to this one", [&] { backend.ActivateOutside(0x7200); }, false},
        {"raised or moved by the platform", [&] { form.NoteChange(); }, true},
        {"hidden", [&] { form.Hide(); }, true},
        {"hidden again", [&] { form.Hide(); }, false},
    };
    for (const Case& c : cases) {
        uint64_t before = form.Changes();
        backend.Run(c.change);
        EXPECT_EQ(form.Changes() != before, c.moves) << c.what;
    }
}

TEST(Kept, AnAnswerIsAskedAgainWhenOldWhenTheClockGoesBackAndWhenItsCountMoves) {
    int asked = 0;
    auto ask = [&asked] { return ++asked; };
    tk::Kept<int> kept(100);
    struct Step {
        double now;
        uint64_t changes;
        int want;
        const char* what;
    } steps[] = {
        {1000, 0, 1, "first"},          {1099, 0, 1, "kept"},
        {1100, 0, 2, "a limit old"},    {1150, 0, 2, "kept"},
        {1050, 0, 3, "the clock back"}, {1060, 0, 3, "kept from there"},
        {1070, 1, 4, "a change"},       {1080, 1, 4, "kept"},
    };
    for (const Step& s : steps) EXPECT_EQ(kept.Get(s.now, s.changes, ask), s.want) << s.what;
    kept.Drop();
    EXPECT_EQ(kept.Get(1090, ask), 5) << "dropped";
}
