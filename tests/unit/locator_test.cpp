// Finding ourselves: process entries, copies counted, and the settings path.
#include <gtest/gtest.h>

#include "app/locator.h"
#include "platform/text16.h"
#include "program_fixture.h"

namespace {

struct Located {
    locator::Result result;
    bool refused = false;
    bool ended = false;
};

Located LocateAtStartup(const std::vector<std::string>& entries, bool snapshotFails = false) {
    ProgramFixture f;
    f.system.processes = entries;
    f.system.snapshotFails = snapshotFails;
    Located out;
    f.backend.Run([&] { out.result = locator::LocateExecutable(f.program, locator::Mode::CountAndRefuse); });
    for (const tk::MessageBoxCall& box : f.backend.MessageBoxes()) {
        out.refused |= box.prompt == locator::kRefusalPrompt && box.title == locator::kRefusalTitle &&
                       box.buttons == tk::kMbOkOnly;
    }
    out.ended = f.backend.Ended();
    return out;
}

}  // namespace

TEST(Locator, CountsEachEntryThatNamesTheExecutable) {
    const std::string longName = "c:\\" + std::string(280, 'x') + "\\talvo.exe";  // cut by the platform
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        int matches;
    } cases[] = {
        {"a full path in capitals", {"C:\\APPS\\TALVO.EXE", "explorer.exe"}, 1},
        {"a bare file name", {"[System Process]", "talvo.exe"}, 1},
        {"mixed case", {"Talvo.Exe"}, 1},
        {"inside a folder named like it", {"c:\\talvo.exe\\talvo.exe"}, 1},
        {"beside a name that contains it", {"xtalvo.exe", "talvo.exe", "talvo.exe.bak"}, 1},
        {"a backslash only at the start", {"\\talvo.exe"}, 1},
        {"shorter than the target", {"talvo.ex", "alvo.exe", ""}, 0},
        {"longer than the platform's buffer", {longName}, 0},
        {"no processes", {}, 0},
    };
    for (const Case& c : cases) {
        Located l = LocateAtStartup(c.entries);
        EXPECT_EQ(l.result.MatchCount, c.matches) << c.what;
        EXPECT_EQ(l.result.ExeFound, c.matches ? -1 : 0) << c.what;
        EXPECT_FALSE(l.refused) << c.what;
    }
}

TEST(Locator, ASecondRunningCopyIsRefusedAndEnds) {
    Located l = LocateAtStartup({"talvo.exe", "explorer.exe", "TALVO.EXE"});
    EXPECT_TRUE(l.refused);
    EXPECT_TRUE(l.ended);
}

TEST(Locator, AFailedSnapshotAppendsNothing) {
    ProgramFixture f;
    f.system.snapshotFails = true;
    locator::Result r;
    f.backend.Run([&] { r = locator::LocateExecutable(f.program, locator::Mode::CountAndRefuse); });
    EXPECT_EQ(f.form3().lstApp4.ListCount(), 0);
    EXPECT_EQ(r.ExeFound, 0);
    EXPECT_TRUE(f.system.Calls("CloseHandle").empty());
    EXPECT_EQ(sys::Utf8(r.SettingsPath), "c:\\program files\\talvora\\Settings.kvr");  // our own path all the same
}

TEST(Locator, SettingsPathIsOurOwnDirectory) {
    const std::string deep = "C:\\" + std::string(300, 'd') + "\\Talvo.exe";
    struct Case {
        std::string own;
        std::string exePath;
        std::string settings;
    } cases[] = {
        {"C:\\APPS\\TALVO.EXE", "c:\\apps\\talvo.exe", "c:\\apps\\Settings.kvr"},
        {"Z:\\tmp\\Mis Cosas\\talvo.exe", "z:\\tmp\\mis cosas\\talvo.exe", "z:\\tmp\\mis cosas\\Settings.kvr"},
        // Whole, not cut at 255; a folder past the path limit cannot hold the
        // file, which goes to the user's own folder.
        {deep, tk::Lowercase(deep), "C:\\Users\\usuario\\AppData\\Local\\Talvora\\Settings.kvr"},
        {"\\talvo.exe", "\\talvo.exe", ""},
        {"talvo.exe", "talvo.exe", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.ownPath = c.own;
        locator::Result r;
        f.backend.Run([&] { r = locator::LocateExecutable(f.program, locator::Mode::Plain); });
        EXPECT_EQ(sys::Utf8(r.ExePath), c.exePath);
        EXPECT_EQ(sys::Utf8(r.SettingsPath), c.settings) << c.own;
    }
}

TEST(Locator, EveryRunAppendsASnapshotAndTheListKeepsTheNewestWhole) {
    ProgramFixture f;
    f.system.processes.clear();
    for (int i = 0; i < 9000; ++i) f.system.processes.push_back("proceso" + std::to_string(i) + ".exe");
    f.system.processes.push_back("talvo.exe");
    f.Start();
    tk::ListBox& list = f.form3().lstApp4;
    EXPECT_EQ(list.ListCount(), 9001);
    f.backend.Run([&] { locator::LocateExecutable(f.program, locator::Mode::Plain); });
    EXPECT_EQ(list.ListCount(), 18002);
    for (int run = 0; run < 5; ++run) {
        locator::Result r;
        f.backend.Run([&] { r = locator::LocateExecutable(f.program, locator::Mode::Plain); });
        EXPECT_EQ(r.ExeFound, -1);
    }
    ASSERT_EQ(list.ListCount(), tk::ListBox::kMaxItems);
    // The newest snapshot stands whole at the end, in the platform's order.
    for (size_t i = 0; i < f.system.processes.size(); ++i) {
        ASSERT_EQ(list.List(static_cast<int32_t>(list.ListCount() - f.system.processes.size() + i)),
                  f.system.processes[i]);
    }
}

TEST(Locator, EntriesKeepThePlatformsOrderAndCase) {
    ProgramFixture f;
    f.system.processes = {"System", "C:\\Windows\\Explorer.EXE", "talvo.exe"};
    f.Start();
    const auto& items = f.form3().lstApp4.Items();
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()), f.system.processes);
}
