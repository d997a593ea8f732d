// The program against a platform that fails or answers oddly: process walks
// that find nothing or too much, records without their NUL, no notification
// area, no drive, a registry that refuses, a pointer that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "app/locator.h"
#include "app/single_copy.h"
#include "dialogs/options.h"
#include "program_values.h"

namespace {

// Reads one setting from the fake's file at kPath the way a profile reader would, not by searching
// the raw text. The default "(none)" keeps a missing key apart from one stored as "0" or empty.
// Indexing files creates an empty entry when the file is absent, so call this only after any check
// on which files exist.
std::string Value(sys::FakeSystem& system, const char* section, const char* key) {
    char buffer[256];
    uint32_t n = sys::ProfileRead(system.files[kPath], section, key, "(none)", buffer, 255);
    return std::string(buffer, n);
}

// Names are numbered from 0 and so all differ, which lets a test tell which entries a full list
// has dropped. None ends in talvo.exe, so fillers never add to the match count.
std::vector<std::string> Fillers(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("C:\\Windows\\proceso" + std::to_string(i) + ".exe");
    return names;
}

// Serves process records byte for byte as given, NUL or not.
struct RawWalkSystem : sys::FakeSystem {
    std::vector<std::string> records;  // each up to 260 bytes, copied as is
    size_t next = 0;
    // No process behind the records to ask about: every one is listed.
    RawWalkSystem() { sessionsKnown = false; }

    // Rewinds before handing over to NextProcess, so a second walk starts again at the first
    // record and an empty set of records answers false at once.
    bool FirstProcess(sys::Handle snapshot, sys::ProcessEntry32* entry) override {
        next = 0;
        return NextProcess(snapshot, entry);
    }
    bool NextProcess(sys::Handle, sys::ProcessEntry32* entry) override {
        if (next >= records.size()) return false;
        const std::string& r = records[next++];
        std::memset(entry->szExeFile, 'Z', sizeof entry->szExeFile);  // leftovers past a NUL
        // The copy stops at the size of the field. A record of 260 bytes therefore fills it and
        // leaves no NUL, while a shorter one ends only where the record itself carries a '\0'.
        std::memcpy(entry->szExeFile, r.data(), std::min(r.size(), sizeof entry->szExeFile));
        return true;
    }
};

// A root where even opening the Run key is refused: it is missing there and
// the user may not make it.
struct RefusingSystem : sys::FakeSystem {
    std::set<sys::Handle> unopenable;

    long CreateRegKey(sys::Handle root, const char* subKey, sys::Handle* result) override {
        // Roots outside the set get the fake's ordinary answer, so a case can shut the machine
        // root and still let the user's root work.
        if (!unopenable.count(root)) return FakeSystem::CreateRegKey(root, subKey, result);
        log.push_back("RegCreateKey refused");
        *result = 0;
        return sys::kErrorAccessDenied;
    }
};

}  // namespace

// --- process walks --------------------------------------------------------

TEST(Faults, StartupGoesOnWhateverTheWalkFinds) {
    std::vector<std::string> unrelated = Fillers(5000);
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        bool snapshotFails;
    } cases[] = {
        {"the snapshot fails", {}, true},
        {"an empty walk", {}, false},
        {"thousands of other programs", unrelated, false},
        {"bare names only", {"System", "explorer.exe", "talvo.exe"}, false},
    };
    // Each case gets a fresh fixture, so no list entry, icon or file is carried over from the one
    // before. The process list and the failure flag must be set before Start, which does the walk.
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.processes = c.entries;
        f.system.snapshotFails = c.snapshotFails;
        f.Start();
        EXPECT_TRUE(f.backend.MessageBoxes().empty()) << c.what;
        EXPECT_FALSE(f.backend.Ended()) << c.what;
        // The settings land beside our own executable all the same.
        EXPECT_EQ(Value(f.system, "GENERAL", "EXISTEESTEARCHIVO"), "1") << c.what;
        EXPECT_EQ(f.system.icons.size(), 1u) << c.what;
        // A left edge equal to the screen width puts the panel just past the right side, which is
        // where it rests while the pointer is away from the corner.
        EXPECT_EQ(*f.form1().PanelLeft, f.ScreenW()) << c.what;
    }
}

// The list is added to and not emptied between walks, so entries from start-up are still there
// when the walk of an accept fails. Both cases fail that second walk; they differ only in whether
// the first one left our name behind.
TEST(Faults, AnAcceptWhoseWalkFailsLooksAtTheEarlierWalks) {
    struct Case {
        const char* what;
        bool failsFromTheStart;
        bool registered;
        std::vector<std::string> prompts;
    } cases[] = {
        {"the start-up walk listed us", false, true, {}},
        {"no walk ever listed anything", true, false, {options::kNotFoundMessage}},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.snapshotFails = c.failsFromTheStart;
        f.Start();
        f.system.snapshotFails = true;
        // The first number is the icon option and the second the autostart option, both switched
        // on here.
        Accept(f, 1, 1);
        EXPECT_EQ(f.system.registry.count(kMachine), c.registered ? 1u : 0u) << c.what;
        EXPECT_EQ(Prompts(f), c.prompts) << c.what;
        EXPECT_EQ(Value(f.system, "PREFERENCIAS", "MOSTRARENBARRA"), "1") << c.what;
        // Autostart is stored as it turned out, not as it was asked for: the request is 1 in both
        // cases, but "0" is written when our executable was not found. The icon option does not
        // depend on the walk and is stored as "1" either way.
        EXPECT_EQ(Value(f.system, "PREFERENCIAS", "EJECUTARALINI"), c.registered ? "1" : "0") << c.what;
        EXPECT_FALSE(f.form2().Visible()) << c.what;
    }
}

TEST(Faults, ProcessRecordsAreReadNoFurtherThanTheirBuffer) {
    // The length is 3 + 246 + 1 = 250, so adding the 9 characters of talvo.exe gives 259 and the
    // NUL takes the last of the 260 bytes. One character less in the name gives 258, and the 10 of
    // xtalvo.exe fill the buffer with no NUL.
    const std::string dir = "C:\\" + std::string(246, 'd') + "\\";  // 250 characters
    struct Case {
        const char* what;
        std::string record;
        size_t length;  // of the list entry
        bool counts;
    } cases[] = {
        {"a path filling the buffer with its NUL", dir + "talvo.exe" + '\0', 259, true},
        {"the same path cut by the platform", dir + "talvo.ex" + '\0', 258, false},
        {"260 bytes and no NUL", dir + "xtalvo.exe", 260, false},
        {"260 bytes, no NUL, our name last", std::string(250, 'd') + "\\talvo.exe", 260, true},
        {"an empty record", std::string(1, '\0'), 0, false},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        RawWalkSystem raw;
        // Built by hand because the walk has to come from RawWalkSystem. The program is declared
        // after the runtime and the system it is given, so it is destroyed before them.
        Program program{p.runtime, raw};
        raw.records = {c.record};
        locator::Result r;
        p.backend.Run([&] { r = program.Locate(locator::Mode::CountAndRefuse); });
        const tk::ListBox& list = program.form3.IfLoaded()->lstApp4;
        // An empty record still makes a list entry, of length 0. This must hold before List(0) is
        // read below.
        ASSERT_EQ(list.ListCount(), 1) << c.what;
        EXPECT_EQ(list.List(0).size(), c.length) << c.what;
        // The records contain no capital Z, so one in the entry would come from the bytes behind
        // the NUL. Records of 260 bytes leave no such filler, and for those the length check above
        // does the work.
        EXPECT_EQ(list.List(0).find('Z'), std::string::npos) << c.what;
        EXPECT_EQ(r.MatchCount, c.counts ? 1 : 0) << c.what;
    }
}

// Bigger than the list can hold in one walk: the oldest entries make room,
// so the entries kept are the last ones the platform listed.
TEST(Faults, AWalkLargerThanTheListKeepsItsNewestEntries) {
    struct Case {
        const char* what;
        std::vector<std::string> tail;
        bool refused;
    } cases[] = {
        {"one copy listed last", {"talvo.exe"}, false},
        {"two copies listed last", {"talvo.exe", "C:\\Otra\\TALVO.EXE"}, true},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.processes = Fillers(40000);
        f.system.processes.insert(f.system.processes.end(), c.tail.begin(), c.tail.end());
        // The name is taken in both cases, so the outcome turns on the count alone: one match runs
        // on, two are refused.
        f.system.mutexesElsewhere = {single_copy::kSessionMutexName};  // the other copy came first
        f.Start();
        const tk::ListBox& list = f.form3().lstApp4;
        EXPECT_EQ(list.ListCount(), tk::ListBox::kMaxItems) << c.what;
        EXPECT_EQ(list.List(list.ListCount() - 1), c.tail.back()) << c.what;
        // The first entry kept is the one that stands kMaxItems places from the end of the walk.
        // With 40001 processes that is index 40001 - kMaxItems, and everything before it has made
        // room.
        EXPECT_EQ(list.List(0), f.system.processes[f.system.processes.size() - tk::ListBox::kMaxItems]) << c.what;
        EXPECT_EQ(f.backend.Ended(), c.refused) << c.what;
    }
}

TEST(Faults, AcceptsAtTheListsCapKeepTheNewestWalkWholeAndStillFindUs) {
    ProgramFixture f;
    f.Start();
    // Ten visits of 4001 entries each add 40010 to the list, enough to pass the cap, so the later
    // visits search a list that is dropping its oldest entries.
    for (int visit = 0; visit < 10; ++visit) {
        // Each walk differs, so the one kept whole is known to be the last.
        f.system.processes = Fillers(4000);
        f.system.processes[0] = "C:\\Windows\\visita" + std::to_string(visit) + ".exe";
        f.system.processes.push_back("talvo.exe");
        // Cleared so that the value counted below must have been written by this visit and not
        // left by an earlier one.
        f.system.registry.clear();
        Accept(f, visit % 2, 1);
        EXPECT_EQ(f.system.registry.count(kMachine), 1u) << "visit " << visit;
    }
    const tk::ListBox& list = f.form3().lstApp4;
    ASSERT_EQ(list.ListCount(), tk::ListBox::kMaxItems);
    size_t walk = f.system.processes.size();
    for (size_t i = 0; i < walk; ++i) {
        // The last 4001 places are compared with the last walk. At i = 0 this is visita9.exe, the
        // one entry that tells this walk from the nine before it.
        ASSERT_EQ(list.List(static_cast<int32_t>(list.ListCount() - walk + i)), f.system.processes[i]) << i;
    }
    EXPECT_TRUE(f.backend.MessageBoxes().empty());
}

// --- the notification area, the drive, the registry, the pointer ----------------

TEST(Faults, WithoutANotificationAreaTheOptionsStillApplyAndTheIconComesWithIt) {
    ProgramFixture f;
    // Set before Start, so the icon already fails at start-up and the accept that follows fails to
    // add it as well.
    f.system.trayAvailable = false;
    f.Start();
    Accept(f, 1, 0);
    EXPECT_TRUE(f.system.icons.empty());
    EXPECT_FALSE(f.form2().Visible());
    // The wish is stored although no icon could be shown; the later add relies on the program
    // still wanting one.
    EXPECT_EQ(Value(f.system, "PREFERENCIAS", "MOSTRARENBARRA"), "1");
    // The notification area comes up and says so: the icon wanted is added.
    f.system.trayAvailable = true;
    // Windows broadcasts TaskbarCreated when the taskbar appears; the test calls the program's
    // handler for it directly.
    f.backend.Run([&] { f.runtime.onTaskbarCreated(); });
    EXPECT_EQ(f.system.icons.size(), 1u);
    Accept(f, 0, 0);
    EXPECT_TRUE(f.system.icons.empty());
    f.system.trayAvailable = false;
    Accept(f, 0, 0);  // a remove with nothing to remove
    EXPECT_EQ(Value(f.system, "PREFERENCIAS", "MOSTRARENBARRA"), "0");
    EXPECT_TRUE(f.backend.MessageBoxes().empty());
    EXPECT_FALSE(f.backend.Ended());
}

TEST(Faults, DoorCommandsThatFailChangeNothingElse) {
    for (uint32_t error : {266u, 263u, 0xFFFFFFFFu}) {  // no drive, no device, anything
        ProgramFixture f;
        f.system.mciResult = error;
        // The pointer in the corner brings the panel out, so its two buttons can be clicked after
        // the poll has had time to run.
        f.PointerInCorner();
        f.Start();
        f.backend.Advance(100);
        // A copy by value, so any write to a file during the clicks shows up as a difference
        // afterwards.
        std::map<std::string, std::string> files = f.system.files;
        float left = f.form1().Left();
        // Drops the calls made by start-up, leaving only what the clicks and the timers between
        // them cause. Three rounds of two buttons must give exactly six door commands, so a failed
        // one is neither repeated nor skipped.
        f.system.ClearLog();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(f.backend.UserClick(f.form1().Command1));
            ASSERT_TRUE(f.backend.UserClick(f.form1().Command2));
            f.backend.Advance(20);
        }
        EXPECT_EQ(f.system.Calls("mciSendString").size(), 6u) << error;
        for (const std::string& line : f.system.log) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for a prefix.
            EXPECT_TRUE(line.rfind("mciSendString", 0) == 0 || line.rfind("BringWindowToTop", 0) == 0)
                << error << ": " << line;
        }
        EXPECT_EQ(f.system.files, files) << error;
        EXPECT_EQ(f.system.icons.size(), 1u) << error;
        EXPECT_EQ(f.form1().Left(), left) << error;
        EXPECT_TRUE(f.form1().Visible()) << error;
        EXPECT_TRUE(f.backend.MessageBoxes().empty()) << error;
        EXPECT_FALSE(f.backend.Ended()) << error;
    }
}

// An accept that wants autostart falls back to the user's key when the machine's cannot be opened.
// It reports a failure only if the final state differs from the wish: refused removals do no harm
// when there was nothing to remove.
TEST(Faults, RegistryRefusals) {
    const char* const noMessage = nullptr;
    struct Case {
        const char* what;
        int run;
        std::set<sys::Handle> readOnly, unopenable;
        std::vector<std::string> before;
        // The opposite of run in each case, so the accept has a real change to make and a stored
        // value that did not move is a result, not a coincidence.
        const char* stored;  // "EJECUTARALINI" before
        // expected
        std::vector<std::string> after;
        const char* runAtStart;
        const char* message;
    } cases[] = {
        {"off, no rights, nothing to remove", 0, {sys::kHkeyLocalMachine, sys::kHkeyCurrentUser}, {}, {}, "1", {},
         "0", noMessage},
        {"off, no rights, the user's value stays", 0, {sys::kHkeyLocalMachine, sys::kHkeyCurrentUser}, {}, {kUser},
         "1", {kUser}, "1", options::kAutostartMessage},
        {"on, the machine key cannot be opened", 1, {}, {sys::kHkeyLocalMachine}, {}, "0", {kUser}, "1", noMessage},
        {"on, neither key can be opened", 1, {}, {sys::kHkeyLocalMachine, sys::kHkeyCurrentUser}, {}, "0", {}, "0",
         options::kAutostartMessage},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        RefusingSystem system;
        Program program{p.runtime, system};
        // Our own name must be in the walk, or the "on" cases would stop at the not-found message
        // before any key is tried.
        system.processes = {"talvo.exe"};
        system.readOnlyRoots = c.readOnly;
        system.unopenable = c.unopenable;
        for (const std::string& v : c.before) system.registry[v] = "old";
        system.files[kPath] = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\nEJECUTARALINI=" +
                              std::string(c.stored) + "\r\n";
        p.backend.Run([&] { program.Start(); });
        Form2& form = *program.form2.IfLoaded();
        p.backend.Run([&] { form.SetVisible(true); });
        form.Check1[1]->SetValue(c.run);
        ASSERT_TRUE(p.backend.UserClick(form.Command5)) << c.what;

        std::vector<std::string> after;
        // Only the names are compared, since the registry map is keyed by them; the contents, such
        // as "old", are not looked at.
        for (const auto& entry : system.registry) after.push_back(entry.first);
        EXPECT_EQ(after, c.after) << c.what;
        // The file follows what the registry ended up holding. With the user's value impossible to
        // remove it stays "1" although 0 was asked for, and with no key to write to it stays "0".
        EXPECT_EQ(Value(system, "PREFERENCIAS", "EJECUTARALINI"), c.runAtStart) << c.what;
        std::vector<std::string> prompts;
        for (const tk::MessageBoxCall& box : p.backend.MessageBoxes()) prompts.push_back(box.prompt);
        EXPECT_EQ(prompts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.what;
        // The options close even after a failure has been reported.
        EXPECT_FALSE(form.Visible()) << c.what;
    }
}

TEST(Faults, APointerThatCannotBeReadLeavesThePollWhereItWas) {
    ProgramFixture f;
    f.PointerInCorner();
    f.Start();
    f.backend.Advance(100);
    float w = f.ScreenW();
    // The panel must be out before the failure begins, or staying put would prove nothing. Out
    // means 300 in from the right edge.
    ASSERT_EQ(f.form1().Left(), w - 300);

    f.system.cursorFails = true;
    // The pointer really leaves while it cannot be read, so a poll that took a failed read for a
    // new position would move the panel.
    f.PointerAway();
    f.backend.Advance(500);
    EXPECT_EQ(f.form1().Left(), w - 300);  // still the corner it last saw
    EXPECT_TRUE(f.form1().Visible());

    f.system.cursorFails = false;
    f.backend.Advance(100);
    EXPECT_EQ(f.form1().Left(), w);

    // Never read at all: the poll works on where the pointer was taken to be.
    ProgramFixture never;
    // Set before Start, so no read has ever succeeded. The pointer is in the corner, but the
    // program still holds x = 0, which does not count as the corner, and the panel stays away.
    never.system.cursorFails = true;
    never.PointerInCorner();
    never.Start();
    never.backend.Advance(500);
    EXPECT_EQ(never.form1().Left(), never.ScreenW());
    EXPECT_EQ(never.form1().CursorPos.x, 0);
    EXPECT_FALSE(never.backend.Ended());
}
