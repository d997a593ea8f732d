// What the user accepted is saved whole: whatever other program has the
// file open, after a start that could not read it, at whatever moment the
// program is killed, whatever the clocks say; and autostart of a copy in the
// user's own profile belongs to that user.
#include <gtest/gtest.h>

#include "dialogs/options.h"
#include "program_values.h"

namespace {

// The boxes the next start shows.
std::pair<int, int> NextStart(const sys::FakeSystem& left) {
    // The start runs on a copy, so what it writes or changes does not reach the state handed in,
    // and the caller can go on using that.
    ProgramFixture next;
    left.CarryTo(next.system);
    next.Start();
    return Boxes(next);
}

}  // namespace

// Each row opens the file elsewhere with another sharing mode, then goes through a start, an
// accept of 1, 0 and an edit that is cancelled. Reading needs the holder to share reading; saving
// needs it to share writing as well.
TEST(SavedWhole, AFileOpenElsewhereIsReadAndSavedAsItsSharingAllows) {
    struct Case {
        const char* what;
        bool held;
        // The Win32 sharing bits: 1 for reading, 2 for writing, 4 for deleting. So 3 allows
        // reading and writing but no rename over the file, and 7 allows that too.
        uint32_t share;
        // expected
        std::pair<int, int> shown;   // the boxes at the start
        bool saved;                  // the accept stored the boxes
        std::pair<int, int> cancel;  // the boxes after a "&Cancelar"
    } cases[] = {
        {"no other program", false, 0, {0, 1}, true, {1, 0}},
        {"held, sharing nothing", true, 0, {1, 0}, false, {1, 0}},
        {"held, sharing reading", true, 1, {0, 1}, false, {0, 1}},
        {"held, sharing reading and writing", true, 3, {0, 1}, true, {1, 0}},
        {"held, sharing reading, writing and deleting", true, 7, {0, 1}, true, {1, 0}},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.files[kPath] = Stored(0, 1);
        if (c.held) f.system.holders[kPath] = {c.share, UINT32_MAX};
        StartedByWindows(f.system);
        f.Start();
        EXPECT_EQ(Boxes(f), c.shown) << c.what;
        ShowOptions(f);
        f.form2().Check1[0]->SetValue(1);
        f.form2().Check1[1]->SetValue(0);
        ASSERT_TRUE(f.backend.UserClick(f.form2().Command5)) << c.what;
        // Only a holder that shares nothing keeps the program from reading, and that alone changes
        // which message is given and whether the window closes.
        bool unread = c.held && c.share == 0;
        EXPECT_EQ(f.system.files[kPath], c.saved ? Stored(1, 0) : Stored(0, 1)) << c.what;
        std::vector<std::string> said;
        // Once when the window opens and once when the accept is refused.
        if (unread) said = {options::kReadMessage, options::kReadMessage};
        if (!c.saved && !unread) said = {options::kSaveMessage};
        EXPECT_EQ(Prompts(f), said) << c.what;
        EXPECT_EQ(f.form2().Visible(), unread) << c.what << ": an accept closes the window";
        // Edited again, then thrown away.
        if (!unread) ShowOptions(f);
        f.form2().Check1[0]->SetValue(0);
        f.form2().Check1[1]->SetValue(1);
        ASSERT_TRUE(f.backend.UserClick(f.form2().Command6)) << c.what;
        EXPECT_EQ(Boxes(f), c.cancel) << c.what;
        // The scratch file of a save has "~kvr" in its name, and none may remain whether the save
        // went through or not.
        for (const auto& file : f.system.files)
            EXPECT_EQ(file.first.find("~kvr"), std::string::npos) << c.what << ": " << file.first << " left";
    }
}

// When the start could not read the file, the boxes show defaults the user did not choose. An
// accept may therefore store only the boxes that were moved away from the defaults and must take
// the others from the file once it can be read.
TEST(SavedWhole, AnAcceptAfterAnUnreadStartKeepsWhatTheUserChanged) {
    struct Case {
        const char* what;
        std::pair<int, int> set;     // the boxes as the user leaves them
        std::pair<int, int> stored;  // what is saved
    } cases[] = {
        {"the icon box cleared: the stored autostart kept", {0, 0}, {0, 1}},
        {"the autostart box checked: the stored icon kept", {1, 1}, {0, 1}},
        {"both changed", {0, 1}, {0, 1}},
        {"nothing changed: what is stored", {1, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.files[kPath] = Stored(0, 1);
        f.system.registry[kMachine] = "\"c:\\program files\\talvora\\talvo.exe\"";
        // Long enough to outlast the patience of the start, of opening the window and of the first
        // accept.
        f.system.heldUntil[kPath] = 60000;
        f.Start();
        ShowOptions(f);
        ASSERT_EQ(Prompts(f), std::vector<std::string>{options::kReadMessage}) << c.what;
        f.form2().Check1[0]->SetValue(c.set.first);
        f.form2().Check1[1]->SetValue(c.set.second);
        // Still held: said, nothing saved, the user's boxes stay.
        ASSERT_TRUE(f.backend.UserClick(f.form2().Command5)) << c.what;
        EXPECT_EQ(Prompts(f).size(), 2u) << c.what;
        EXPECT_EQ(Boxes(f), c.set) << c.what;
        EXPECT_TRUE(f.form2().Visible()) << c.what;
        EXPECT_EQ(f.system.files[kPath], Stored(0, 1)) << c.what;
        // Let go: saved, the window closes, nothing more said.
        f.system.heldUntil.clear();
        ASSERT_TRUE(f.backend.UserClick(f.form2().Command5)) << c.what;
        EXPECT_FALSE(f.form2().Visible()) << c.what;
        EXPECT_EQ(Prompts(f).size(), 2u) << c.what;
        // The defaults are 1 and 0, so a box that differs from its default was changed by the user
        // and wins; otherwise the stored value does. For boxes 0, 0 over a stored 0, 1 the first
        // is the user's 0 and the second the stored 1, which gives 0, 1.
        std::pair<int, int> want = {c.set.first != 1 ? c.set.first : c.stored.first,
                                    c.set.second != 0 ? c.set.second : c.stored.second};
        EXPECT_EQ(f.system.files[kPath], Stored(want.first, want.second)) << c.what;
        EXPECT_EQ(Boxes(f), want) << c.what;
        // The Run value must agree with the merged autostart, so the count equals that box: 1 when
        // on, 0 when off.
        EXPECT_EQ(f.system.registry.count(kMachine), static_cast<size_t>(want.second)) << c.what;
        EXPECT_EQ(NextStart(f.system), want) << c.what;
    }
}

namespace {

// The fake platform, which keeps what the disk and the registry hold after
// each change it makes: what a kill just after that change leaves.
class Snapshots : public sys::FakeSystem {
public:
    // A full copy of the files and the registry, not a difference, so each entry can be started
    // from by itself.
    struct Left {
        std::string change;
        std::map<std::string, std::string> files;
        std::map<std::string, std::string> registry;
    };
    std::vector<Left> left;
    // Off until the accept, so that what the start and the opening of the window change is not
    // recorded.
    bool recording = false;

    // The base call is an argument and so runs before Keep's body; the copy taken there already
    // includes the change.
    bool WriteIniString(const char* s, const char* k, const char* v, const char16_t* file) override {
        return Keep("write", FakeSystem::WriteIniString(s, k, v, file));
    }
    sys::Handle CreateNewFile(const char16_t* path, uint32_t* error) override {
        sys::Handle h = FakeSystem::CreateNewFile(path, error);
        // Recorded with a plain true because the call returns a handle; the snapshot is taken even
        // if no file could be made.
        Keep("create", true);
        return h;
    }
    bool WriteToFile(sys::Handle file, const std::string& bytes) override {
        return Keep("write", FakeSystem::WriteToFile(file, bytes));
    }
    bool MoveFileOver(const char16_t* from, const char16_t* to, uint32_t* error) override {
        return Keep("rename", FakeSystem::MoveFileOver(from, to, error));
    }
    bool RemoveFile(const char16_t* path) override { return Keep("delete", FakeSystem::RemoveFile(path)); }
    long SetRegValue(sys::Handle key, const char* name, uint32_t type, const char16_t* data, uint32_t bytes) override {
        long rc = FakeSystem::SetRegValue(key, name, type, data, bytes);
        Keep("run value set", true);
        return rc;
    }
    long DeleteRegValue(sys::Handle key, const char* name) override {
        long rc = FakeSystem::DeleteRegValue(key, name);
        Keep("run value deleted", true);
        return rc;
    }

private:
    template <class T>
    T Keep(const char* change, T result) {
        // The result does not decide whether a copy is taken. A failed call adds a snapshot as
        // well, which at worst repeats the state before it.
        if (recording) left.push_back({change, files, registry});
        return result;
    }
};

}  // namespace

// Records the state after each change an accept makes, then treats every one of them as the moment
// the program was killed and starts anew from it.
TEST(SavedWhole, AKillAtAnyChangeOfAnAcceptLeavesTheOldOptionsOrTheNewWithTheirRunValue) {
    struct Case {
        const char* what;
        std::pair<int, int> before, after;
    } cases[] = {
        {"autostart on, icon off", {1, 0}, {0, 1}},
        {"autostart off, icon on", {0, 1}, {1, 0}},
    };
    for (const Case& c : cases) {
        // The program is assembled by hand because ProgramFixture brings its own platform, and
        // this test needs the recording one.
        Snapshots system;
        system.processes = {"[System Process]", "explorer.exe", "talvo.exe"};
        system.files[kPath] = Stored(c.before.first, c.before.second);
        if (c.before.second) system.registry[kMachine] = "\"c:\\program files\\talvora\\talvo.exe\"";
        {
            // The block ends the program before the snapshots are examined, while system lives on
            // outside it.
            tk::HeadlessBackend backend;
            tk::Runtime runtime{backend};
            Program program(runtime, system);
            backend.Run([&] { program.Start(); });
            backend.Run([&] { program.form1.Get().onOptions(); });
            program.form2->Check1[0]->SetValue(c.after.first);
            program.form2->Check1[1]->SetValue(c.after.second);
            system.recording = true;
            ASSERT_TRUE(backend.UserClick(program.form2->Command5)) << c.what;
            system.recording = false;
        }
        ASSERT_FALSE(system.left.empty());
        int changesOfTheFile = 0;
        for (size_t i = 0; i < system.left.size(); ++i) {
            const Snapshots::Left& l = system.left[i];
            std::string at = std::string(c.what) + ", killed after change " + std::to_string(i + 1) + " (" + l.change + ")";
            auto file = l.files.find(kPath);
            // The file has to exist in every snapshot, so a save that deleted the old file before
            // putting the new one in place would fail here.
            ASSERT_NE(file, l.files.end()) << at;
            bool old = file->second == Stored(c.before.first, c.before.second);
            bool now = file->second == Stored(c.after.first, c.after.second);
            EXPECT_TRUE(old || now) << at << ": " << file->second;
            // Neighbouring snapshots are compared from the second one on; steps that touch the
            // scratch file or the registry leave the stored file equal and do not count.
            if (i > 0 && file->second != system.left[i - 1].files.at(kPath)) ++changesOfTheFile;
            // Windows never starts a copy whose options say it does not.
            bool runValue = l.registry.count(kMachine) > 0;
            int runStored = old ? c.before.second : c.after.second;
            if (runValue) {
                // This fixes the order of the two changes. Turning autostart on, the file must say
                // so before the Run value is set; turning it off, the Run value must be gone
                // before the file says so.
                EXPECT_EQ(runStored, 1) << at;
            }
            // The next start shows one accept's options or the other's, the
            // autostart box on only where Windows starts the copy too.
            sys::FakeSystem next;
            // Just the files and the registry are taken over, so the new start knows nothing the
            // killed program had in memory.
            next.files = l.files;
            next.registry = l.registry;
            std::pair<int, int> stored = old ? c.before : c.after;
            // Killed between the file and the Run value, a stored 0, 1 has no Run value yet, and
            // the next start is expected to show 0, 0.
            EXPECT_EQ(NextStart(next), std::make_pair(stored.first, stored.second && runValue ? 1 : 0)) << at;
        }
        EXPECT_LE(changesOfTheFile, 1) << c.what << ": one accept, one change of the file";
        EXPECT_EQ(system.files[kPath], Stored(c.after.first, c.after.second)) << c.what;
    }
}

TEST(SavedWhole, TheFileWrittenLastWinsWhateverTheClocksSay) {
    // In steps of 100 ns: no difference, 3 hours and 400 days. Dividing by 36000000000, the steps
    // in an hour, names them 0, 3 and 9600 h.
    for (uint64_t ahead : {0ull, 3ull * 3600 * 10000000, 400ull * 24 * 3600 * 10000000}) {
        std::string what = "the file beside dated " + std::to_string(ahead / 36000000000ull) + " h ahead";
        ProgramFixture f;
        f.system.files[kPath] = Stored(1, 0);
        // The file beside carries a date up to 400 days after the fake's present, so a plain
        // comparison of dates would prefer it to the user's file written below.
        f.system.fileTimes[kPath] = f.system.writeClock + ahead;
        f.system.readOnlyFolders.insert(kFolder);
        f.Start();
        Accept(f, 0, 1);
        EXPECT_EQ(f.system.files[kOwn], Stored(0, 1)) << what;
        EXPECT_EQ(f.system.files[kPath], Stored(1, 0)) << what << ": the file beside as it was";
        EXPECT_EQ(NextStart(f.system), std::make_pair(0, 1)) << what;
        // The folder can be written again: still the user's file, and the
        // file beside still the design's.
        sys::FakeSystem later;
        f.system.CarryTo(later);
        // The folder's rights are no reason to change files: the file beside is as it was at the
        // last save, so the user's stays in use.
        later.readOnlyFolders.clear();
        EXPECT_EQ(NextStart(later), std::make_pair(0, 1)) << what;
        // Another program writes the file beside: that one is the latest.
        later.files[kPath] = Stored(1, 1);
        // A date of 1 is far older than that of the user's file, yet this file has to win. What
        // counts is that it differs from what it was at the save, not which date is later.
        later.fileTimes[kPath] = 1;
        EXPECT_EQ(NextStart(later), std::make_pair(1, 1)) << what << ": changed since";
    }
}

// The executable's place decides between the machine-wide Run key and the user's. The rows cover a
// profile path in another letter case, which still belongs to the user, and a folder whose name
// merely begins like the profile's, which does not.
TEST(SavedWhole, AutostartOfACopyInTheUsersProfileIsThatUsers) {
    struct Case {
        const char* what;
        std::string exe;
        bool machineWritable;
        bool machine, user;
    } cases[] = {
        {"in the profile's local application data", "C:\\Users\\usuario\\AppData\\Local\\Programs\\Talvora\\talvo.exe",
         true, false, true},
        {"in the profile, another letter case", "c:\\USERS\\Usuario\\Escritorio\\talvo.exe", true, false, true},
        {"in Program Files", "C:\\Program Files\\Talvora\\talvo.exe", true, true, false},
        {"in Program Files, the machine's key closed", "C:\\Program Files\\Talvora\\talvo.exe", false, false, true},
        {"in a folder named like the profile", "C:\\Users\\usuario2\\talvo.exe", true, true, false},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.ownPath = c.exe;
        // With the machine's key closed the value must go to the user's key, and without a
        // message, since autostart still works for that user.
        if (!c.machineWritable) f.system.readOnlyRoots.insert(sys::kHkeyLocalMachine);
        f.Start();
        Accept(f, 1, 1);
        EXPECT_EQ(f.system.registry.count(kMachine), c.machine ? 1u : 0u) << c.what;
        EXPECT_EQ(f.system.registry.count(kUser), c.user ? 1u : 0u) << c.what;
        EXPECT_TRUE(Prompts(f).empty()) << c.what;
        // The uninstall's and the box's way out find it in either place.
        Accept(f, 1, 0);
        // Adding both counts checks that turning autostart off clears the value from whichever key
        // the first accept chose.
        EXPECT_EQ(f.system.registry.count(kMachine) + f.system.registry.count(kUser), 0u) << c.what;
    }
}
