// Finding ourselves: process entries, copies counted, and the settings path.
#include <gtest/gtest.h>

#include "app/locator.h"
#include "app/single_copy.h"
#include "system/text16.h"
#include "program_values.h"

namespace {

// The refusal box and the end of the program are recorded apart, so a test can check one without
// assuming the other.
struct Located {
    locator::Result result;
    bool refused = false;
    bool ended = false;
};

// Another copy's hold on the single-copy mutex, as the platform shows it.
struct Mutexes {
    // Names another process already holds. Creating one still works but reports that it existed,
    // which is how this copy learns that it came second.
    std::set<std::string> elsewhere;
    std::set<std::string> denied;
    // When false, the name with a session prefix cannot be used and the program falls back to the
    // unprefixed one.
    bool globalNamespace = true;
};

// Runs only the locating step of start-up, in the mode that counts and may refuse. The fixture
// goes away on return, so everything a test needs is copied into the result first.
Located LocateAtStartup(const std::vector<std::string>& entries, bool snapshotFails = false) {
    ProgramFixture f;
    f.system.processes = entries;
    f.system.snapshotFails = snapshotFails;
    Located out;
    f.backend.Run([&] { out.result = f.program.Locate(locator::Mode::CountAndRefuse); });
    for (const tk::MessageBoxCall& box : f.backend.MessageBoxes()) {
        // A box counts as the refusal only if its prompt, title and buttons all match; any other
        // box leaves the flag as it was.
        out.refused |= box.prompt == locator::kRefusalPrompt && box.title == locator::kRefusalTitle &&
                       box.buttons == tk::kMbOkOnly;
    }
    out.ended = f.backend.Ended();
    return out;
}

}  // namespace

TEST(Locator, CountsEachEntryThatNamesTheExecutable) {
    // 3 + 280 + 10 = 293 characters, more than a process record holds, so the file name at the end
    // is lost and the entry cannot match.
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
        // -1 is the program's true. It stands for at least one match and does not give the number
        // of them.
        EXPECT_EQ(l.result.ExeFound, c.matches ? -1 : 0) << c.what;
        EXPECT_FALSE(l.refused) << c.what;
    }
}

// Refusal needs two things at once: at least two matching entries, and a mutex that this copy
// could not take as the first. Either one alone lets the program run on, as the rows with one
// match and the row "started together" show.
TEST(Locator, ASecondCopyIsRefusedOnlyWhenAnotherTookTheMutexFirst) {
    const std::string session = single_copy::kSessionMutexName, unprefixed = single_copy::kUnprefixedMutexName;
    const std::vector<std::string> one = {"talvo.exe", "explorer.exe"};
    const std::vector<std::string> two = {"talvo.exe", "explorer.exe", "TALVO.EXE"};
    // Same folder as the default path but another file name, so this copy does not match the name
    // being counted while its settings path stays the same.
    const std::string renamed = "C:\\Program Files\\Talvora\\copia de talvo.exe";
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        Mutexes mutexes;
        bool refused;
        // A multiset, so a name taken twice without being let go would show up twice.
        std::multiset<std::string> held;  // by this copy afterwards
        // Rows that leave this out run under the ordinary name.
        std::string own = "C:\\Program Files\\Talvora\\TALVO.EXE";
    } cases[] = {
        {"started together, this copy first", two, {}, false, {session}},
        // let go of before the refusal's box
        {"a copy that came first", two, {{session}, {}, true}, true, {}},
        {"a copy under another name holds it", one, {{session}, {}, true}, false, {session}},
        {"another user's copy, closed to us", two, {{}, {session}, true}, true, {}},
        {"another user's copy, one match", one, {{}, {session}, true}, false, {}},
        {"no namespaces, first", two, {{}, {}, false}, false, {unprefixed}},
        {"no namespaces, a copy came first", two, {{unprefixed}, {}, false}, true, {}},
        {"no name can be taken: as without the mutex", two, {{}, {unprefixed}, false}, true, {}},
        {"no name can be taken, one match", one, {{}, {unprefixed}, false}, false, {}},
        // never counted itself: leaves the mutex to those that are
        {"this copy under another name, two others", two, {}, true, {}, renamed},
        {"this copy under another name, one other", one, {{session}, {}, true}, false, {}, renamed},
        {"no own path: taken as a copy that counts", two, {}, false, {session}, ""},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.processes = c.entries;
        f.system.ownPath = c.own;
        f.system.mutexesElsewhere = c.mutexes.elsewhere;
        f.system.mutexesDenied = c.mutexes.denied;
        f.system.globalNamespace = c.mutexes.globalNamespace;
        locator::Result r;
        f.backend.Run([&] { r = f.program.Locate(locator::Mode::CountAndRefuse); });
        EXPECT_EQ(f.backend.MessageBoxes().size(), c.refused ? 1u : 0u) << c.what;
        EXPECT_EQ(f.backend.Ended(), c.refused) << c.what;
        // A refusal ends the program inside Locate, so the result is compared only for copies that
        // run on.
        if (!c.refused) {
            // The entries tell which list was used: "two" names the executable twice whatever the
            // case of its letters, "one" once.
            EXPECT_EQ(r.MatchCount, static_cast<int16_t>(c.entries == two ? 2 : 1)) << c.what;
            EXPECT_EQ(sys::Utf8(r.SettingsPath), c.own.empty() ? "" : kPath) << c.what;
        }
        EXPECT_EQ(f.system.MutexesHeld(), c.held) << c.what;
        // The stored handle and the mutexes really held must agree both ways: zero exactly when
        // nothing is held, also after a refusal has closed it.
        EXPECT_EQ(f.system.MutexesHeld().empty(), f.program.singleCopyMutex == 0) << c.what;
    }
}

TEST(Locator, TheMutexComesBeforeTheWalkAndTheRefusalInsideTheScan) {
    ProgramFixture f;
    // Three matches, so going on with the scan after the refusal at the second would put up
    // another box.
    f.system.processes = {"talvo.exe", "c:\\otra\\talvo.exe", "explorer.exe", "talvo.exe"};
    f.system.mutexesElsewhere = {single_copy::kSessionMutexName};
    std::vector<std::string> logAtTheBox;
    std::string scratchAtTheBox;
    std::multiset<std::string> heldAtTheBox;
    // State is captured while the box is up, because checks made after Start could not tell what
    // happened before the box from what happened behind it.
    f.backend.onMessageBox = [&](const tk::MessageBoxCall&) {
        logAtTheBox = f.system.log;
        scratchAtTheBox = f.form3().Text1.Text();
        heldAtTheBox = f.system.MutexesHeld();
        return tk::kIdOk;
    };
    f.Start();
    ASSERT_EQ(f.backend.MessageBoxes().size(), 1u) << "one box, at the second match";
    EXPECT_EQ(f.backend.MessageBoxes()[0].prompt, locator::kRefusalPrompt);
    EXPECT_EQ(f.backend.MessageBoxes()[0].title, locator::kRefusalTitle);
    EXPECT_TRUE(f.backend.Ended());
    // Guards the fixed positions read next.
    ASSERT_GE(logAtTheBox.size(), 3u);
    EXPECT_EQ(logAtTheBox[0], "RestrictLibrarySearch()");
    EXPECT_EQ(logAtTheBox[1].rfind("CreateMutex(Local\\Talvora talvo.exe) = ", 0), 0u) << logAtTheBox[1];
    // The handle in the middle of the line may vary, so only the start and the end are compared.
    // 183 is the platform's ERROR_ALREADY_EXISTS: the name was there before us.
    EXPECT_EQ(logAtTheBox[1].substr(logAtTheBox[1].size() - 5), ", 183");
    EXPECT_EQ(logAtTheBox[2], "CreateToolhelp32Snapshot(2, 0)");
    EXPECT_EQ(scratchAtTheBox, "Text1") << "no directory cut before the refusal";
    // Closed before the box: a start while the box waits, after the running
    // copy has ended, finds no claim.
    EXPECT_TRUE(heldAtTheBox.empty());
    EXPECT_EQ(logAtTheBox.back().rfind("CloseHandle(", 0), 0u) << logAtTheBox.back();
    EXPECT_EQ(f.program.singleCopyMutex, 0u);
    // Nothing after the box: no settings read.
    EXPECT_EQ(f.system.log.size(), logAtTheBox.size());
}

TEST(Locator, ACopyStartedWhileARefusedOneWaitsAtItsBoxRunsOnceTheFirstHasEnded) {
    // The first copy has ended; the refused one still stands in the walk,
    // at its box. The new start is the only one that holds the name.
    ProgramFixture f;
    // Two matches but no mutex held elsewhere. Counting alone would refuse this copy; being first
    // to the name lets it run.
    f.system.processes = {"talvo.exe", "talvo.exe"};
    f.Start();
    EXPECT_TRUE(f.backend.MessageBoxes().empty());
    EXPECT_FALSE(f.backend.Ended());
    EXPECT_EQ(f.system.MutexesHeld(), std::multiset<std::string>{single_copy::kSessionMutexName});
}

TEST(Locator, OneCopyPerUserSession) {
    // Denied to us in the first two rows, and the start must still succeed holding only the
    // session name, so the machine-wide name has no say.
    const std::string global = "Global\\Talvora talvo.exe";  // as an older copy takes it
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        // Matched to the entries by position. With {2, 1} only the second entry is ours, giving
        // one match, while {2, 1, 1} gives two and, with the name already taken, a refusal.
        std::vector<uint32_t> sessions;  // of the entries; this copy runs in session 1
        std::set<std::string> elsewhere, denied;
        bool sessionsKnown;
        bool refused;
    } cases[] = {
        {"another user's copy in another session", {"talvo.exe", "talvo.exe"}, {2, 1}, {}, {global}, true, false},
        {"and its machine-wide name closed to us, any order", {"talvo.exe", "talvo.exe"}, {1, 2}, {}, {global},
         true, false},
        {"copies in two other sessions", {"talvo.exe", "talvo.exe", "talvo.exe"}, {3, 1, 2}, {}, {}, true, false},
        {"a copy of this session came first", {"talvo.exe", "talvo.exe", "talvo.exe"}, {2, 1, 1},
         {single_copy::kSessionMutexName}, {}, true, true},
        {"a process of a session we may not ask about is not ours", {"talvo.exe", "talvo.exe"}, {1, 0xFFFFFFFF},
         {single_copy::kSessionMutexName}, {}, true, false},
        {"no sessions to tell: every copy counts", {"talvo.exe", "talvo.exe"}, {2, 1}, {single_copy::kSessionMutexName}, {},
         false, true},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.processes = c.entries;
        f.system.sessions = c.sessions;
        f.system.mutexesElsewhere = c.elsewhere;
        f.system.mutexesDenied = c.denied;
        f.system.sessionsKnown = c.sessionsKnown;
        // The full start-up and not just Locate, so the icon checked below shows that a copy that
        // was let through went on to finish starting.
        f.Start();
        EXPECT_EQ(f.backend.Ended(), c.refused) << c.what;
        EXPECT_EQ(f.backend.MessageBoxes().size(), c.refused ? 1u : 0u) << c.what;
        if (!c.refused) {
            EXPECT_EQ(f.system.MutexesHeld(), std::multiset<std::string>{single_copy::kSessionMutexName}) << c.what;
            EXPECT_EQ(f.system.icons.size(), 1u) << c.what;
        }
    }
}

TEST(Locator, OnlyTheStartUpTakesTheMutexAndKeepsItForTheRun) {
    ProgramFixture f;
    f.Start();
    sys::Handle mutex = f.program.singleCopyMutex;
    ASSERT_NE(mutex, 0u);
    // as "&Aceptar" and "&Cancelar" run it
    for (int run = 0; run < 2; ++run) {
        // Plain mode still walks and searches, but leaves the mutex alone.
        f.backend.Run([&] { f.program.Locate(locator::Mode::Plain); });
    }
    EXPECT_EQ(f.system.Calls("CreateMutex").size(), 1u);
    // The same handle as after start-up: a closed or replaced one would open a gap in which
    // another copy could come first.
    EXPECT_EQ(f.program.singleCopyMutex, mutex);
    EXPECT_EQ(f.system.MutexesHeld(), std::multiset<std::string>{single_copy::kSessionMutexName});
}

TEST(Locator, AFailedSnapshotAppendsNothing) {
    ProgramFixture f;
    f.system.snapshotFails = true;
    locator::Result r;
    f.backend.Run([&] { r = f.program.Locate(locator::Mode::CountAndRefuse); });
    EXPECT_EQ(f.form3().lstApp4.ListCount(), 0);
    EXPECT_EQ(r.ExeFound, 0);
    // A failed snapshot gives no handle to close, and the mutex taken before it stays open.
    EXPECT_TRUE(f.system.Calls("CloseHandle").empty());
    EXPECT_EQ(sys::Utf8(r.SettingsPath), kPath);  // our own path all the same
}

TEST(Locator, SettingsPathIsOurOwnDirectory) {
    // 3 + 300 + 10 = 313 characters. The executable's path must come back whole and in lower case,
    // although the folder is too long to hold the settings.
    const std::string deep = "C:\\" + std::string(300, 'd') + "\\Talvo.exe";
    struct Case {
        // The path is put in lower case and cut after its last backslash, then the file name is
        // added: C:\APPS\TALVO.EXE gives c:\apps\Settings.kvr. With no backslash, or one only at
        // the very start, there is no folder to name and the settings path stays empty.
        std::string own;
        std::string exePath;
        std::string settings;
    } cases[] = {
        {"C:\\APPS\\TALVO.EXE", "c:\\apps\\talvo.exe", "c:\\apps\\Settings.kvr"},
        {"Z:\\tmp\\Mis Cosas\\talvo.exe", "z:\\tmp\\mis cosas\\talvo.exe", "z:\\tmp\\mis cosas\\Settings.kvr"},
        // Whole, not cut at 255; a folder past the path limit cannot hold the
        // file, which goes to the user's own folder.
        {deep, tk::Lowercase(deep), kOwn},
        {"\\talvo.exe", "\\talvo.exe", ""},
        {"talvo.exe", "talvo.exe", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.ownPath = c.own;
        locator::Result r;
        f.backend.Run([&] { r = f.program.Locate(locator::Mode::Plain); });
        EXPECT_EQ(sys::Utf8(r.ExePath), c.exePath);
        EXPECT_EQ(sys::Utf8(r.SettingsPath), c.settings) << c.own;
    }
}

TEST(Locator, EveryRunAppendsASnapshotAndTheListKeepsTheNewestWhole) {
    ProgramFixture f;
    f.system.processes.clear();
    // With our own name added a walk has 9001 entries. Start-up and one more run give 18002, and
    // the five after that would make 63007, which is past the cap.
    for (int i = 0; i < 9000; ++i) f.system.processes.push_back("proceso" + std::to_string(i) + ".exe");
    f.system.processes.push_back("talvo.exe");
    f.Start();
    tk::ListBox& list = f.form3().lstApp4;
    EXPECT_EQ(list.ListCount(), 9001);
    f.backend.Run([&] { f.program.Locate(locator::Mode::Plain); });
    EXPECT_EQ(list.ListCount(), 18002);
    for (int run = 0; run < 5; ++run) {
        locator::Result r;
        f.backend.Run([&] { r = f.program.Locate(locator::Mode::Plain); });
        // Our entry comes last in each walk, so it must still be found while older entries are
        // being dropped to make room.
        EXPECT_EQ(r.ExeFound, -1);
    }
    ASSERT_EQ(list.ListCount(), tk::ListBox::kMaxItems);
    // The newest snapshot stands whole at the end, in the platform's order.
    for (size_t i = 0; i < f.system.processes.size(); ++i) {
        // The index counts back from the end by one whole walk, so i = 0 is the first entry of the
        // newest snapshot.
        ASSERT_EQ(list.List(static_cast<int32_t>(list.ListCount() - f.system.processes.size() + i)),
                  f.system.processes[i]);
    }
}

TEST(Locator, EntriesKeepThePlatformsOrderAndCase) {
    ProgramFixture f;
    f.system.processes = {"System", "C:\\Windows\\Explorer.EXE", "talvo.exe"};
    f.Start();
    const auto& items = f.form3().lstApp4.Items();
    // Names are matched without regard to case, yet the list must keep them as the platform gave
    // them: Explorer.EXE stays in mixed case and nothing is sorted.
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()), f.system.processes);
}
