// Preferences that outlive an unwritable folder, a file another program
// holds for a moment and a save that fails: where the file is kept, what
// the boxes show at the next start, and what the user is told.
#include <gtest/gtest.h>

#include "dialogs/options.h"
#include "program_values.h"

// Each row runs the same path on a fresh fixture: a first start with the files and rights the row
// lays out, an accept of icon off and autostart on, then a second start on what that left. A row
// thus checks where the file goes, what is read from it and that a save there can be read back.
TEST(KeptPreferences, WhereTheFileIsKeptAndWhatTheNextStartShows) {
    // The root takes 3 characters and the p's 244, so the folder has 247; "\talvo.exe" adds 10 for
    // 257. "\Settings.kvr" adds 13, which puts the file beside at 260 characters, with no room for
    // the terminating null within Win32's MAX_PATH of 260.
    const std::string longFolder = "C:\\" + std::string(247 - 3, 'p');  // 257 with "\\talvo.exe"
    struct Case {
        const char* what;
        std::string ownPath;
        // The two flags are independent: a writable folder can hold a read-only file, and that row
        // too expects the preferences in the user's folder.
        bool folderWritable, fileWritable;
        // An empty optional means that no file is there at all, which is not the same as a file
        // without entries.
        std::optional<std::string> beside, own;  // files before the first start
        // expected
        std::string kept;                           // where the preferences go
        // Icon box first, then autostart. The pair 1, 0 is what the boxes show when no stored file
        // exists, so the rows with a stored file use other values.
        std::pair<int, int> firstBoxes;
    } cases[] = {
        {"a writable folder: beside, nothing in the user's folder", "", true, true, std::nullopt, std::nullopt,
         kPath, {1, 0}},
        {"a writable folder with a stored file", "", true, true, Stored(0, 1), std::nullopt, kPath, {0, 1}},
        {"an unwritable folder, first run: the user's folder", "", false, true, std::nullopt, std::nullopt, kOwn,
         {1, 0}},
        {"an unwritable folder: the file beside is copied once", "", false, true, Stored(0, 1), std::nullopt, kOwn,
         {0, 1}},
        {"a read-only file in a writable folder", "", true, false, Stored(0, 1), std::nullopt, kOwn, {0, 1}},
        {"the user's copy is read from then on", "", false, true, Stored(0, 0), Stored(1, 1), kOwn, {1, 1}},
        {"a writable folder again: portable stays portable", "", true, true, Stored(0, 0), Stored(1, 1), kPath,
         {0, 0}},
        {"a path of 257 characters is an unwritable folder", longFolder + "\\talvo.exe", true, true, std::nullopt,
         std::nullopt, kOwn, {1, 0}},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        std::string beside = kPath;
        if (!c.ownPath.empty()) {
            f.system.ownPath = c.ownPath;
            // The folder is lower-cased while the file name keeps its capital, the same spelling
            // as in kPath. The fake looks files up by their path string, so another spelling would
            // name another file.
            beside = tk::Lowercase(longFolder) + "\\Settings.kvr";
        }
        if (!c.folderWritable) f.system.readOnlyFolders.insert(kFolder);
        // This has to follow the change of beside above, or the long-path row would mark the wrong
        // file.
        if (!c.fileWritable) f.system.readOnlyFiles.insert(beside);
        if (c.beside) f.system.files[beside] = *c.beside;
        if (c.own) {
            f.system.files[kOwn] = *c.own;
            // The fake keeps folders apart from files, so a file put in the user's folder needs
            // its folder entered as well.
            f.system.folders.insert(kOwnFolder);
        }
        // In the table kPath stands for "beside the executable", wherever the row puts the
        // executable; here it becomes the real path.
        const std::string kept = c.kept == kPath ? beside : kOwn;
        // A stored autostart shows as checked when the Run value is there too, so the rows that
        // expect a second box of 1 depend on this.
        StartedByWindows(f.system);
        f.Start();
        EXPECT_EQ(f.form2().Check1[0]->Value(), c.firstBoxes.first) << c.what;
        EXPECT_EQ(f.form2().Check1[1]->Value(), c.firstBoxes.second) << c.what;
        // The start alone has put the file in place, even on a first run where there was none. The
        // check is fatal because the lookups with [] further down would otherwise create an empty
        // entry and hide the absence.
        ASSERT_EQ(f.system.files.count(kept), 1u) << c.what;
        if (kept == beside) {
            // When the file is kept beside, the start must not make the user's folder; it exists
            // then only if the row put it there.
            EXPECT_EQ(f.system.folders.count(kOwnFolder), c.own ? 1u : 0u) << c.what;
        }
        if (kept == kOwn && c.beside) {
            EXPECT_EQ(f.system.files[beside], *c.beside) << c.what << ": left as it was";
        }

        // One accept for all rows, with the opposite of the defaults, so a save that did not
        // happen cannot pass for one in the rows that begin with the defaults.
        Accept(f, 0, 1);
        EXPECT_TRUE(Prompts(f).empty()) << c.what;
        EXPECT_EQ(f.system.files[kept], Stored(0, 1)) << c.what;
        EXPECT_TRUE(f.system.icons.empty()) << c.what;
        EXPECT_EQ(f.system.registry.count(kMachine), 1u) << c.what;

        // Boxes, icon and Run value agree at the next start.
        ProgramFixture next;
        // The state has to be carried over before the start, since the start is what reads it.
        f.system.CarryTo(next.system);
        next.Start();
        EXPECT_EQ(next.form2().Check1[0]->Value(), 0) << c.what;
        EXPECT_EQ(next.form2().Check1[1]->Value(), 1) << c.what;
        EXPECT_TRUE(next.system.icons.empty()) << c.what;
    }
}

TEST(KeptPreferences, NeitherPlaceWritableSaysSoOnAcceptOnlyAppliesTheIconAndLeavesTheRunValue) {
    ProgramFixture f;
    // The second entry is the parent of the user's folder, so the Talvora folder cannot be made
    // there either and no place is left for the file.
    f.system.readOnlyFolders = {kFolder, "C:\\Users\\usuario\\AppData\\Local\\"};
    f.Start();
    EXPECT_TRUE(Prompts(f).empty()) << "the first start stays quiet";
    EXPECT_TRUE(f.system.files.empty());
    // The two boxes part ways here: the icon is applied at once although nothing was saved, while
    // autostart depends on the file and is not registered.
    Accept(f, 0, 1);
    EXPECT_EQ(Prompts(f), std::vector<std::string>{options::kSaveMessage});
    EXPECT_EQ(f.backend.MessageBoxes()[0].buttons, tk::kMbOkOnly);
    EXPECT_EQ(f.backend.MessageBoxes()[0].title, "Talvora") << "the application's title";
    EXPECT_TRUE(f.system.icons.empty());
    EXPECT_EQ(f.system.registry.count(kMachine), 0u) << "the file never said on";
    EXPECT_EQ(f.form2().Check1[1]->Value(), 0) << "the box shows what Windows will do";
    EXPECT_EQ(f.system.sleptMs, 0u) << "an unwritable place is not waited for";
}

// Time in this test is the fake's own: sleptMs grows as the program sleeps, so a hold of 60000 ms
// costs the test no real minute. One hold ends within the program's patience, the other far beyond
// it.
TEST(KeptPreferences, AFileHeldForAMomentIsWaitedFor) {
    struct Case {
        const char* what;
        uint32_t heldMs;  // from the moment the handler starts
        bool accept;      // else a start, or a cancel when `cancel`
        bool cancel;
        // expected
        std::pair<int, int> boxes;
        bool saved;
        bool message;
    } cases[] = {
        {"a start waits and reads the file", 300, false, false, {0, 1}, false, false},
        {"a start that waits in vain keeps the defaults and writes nothing", 60000, false, false, {1, 0}, false,
         false},
        {"a cancel waits and reads the file", 300, false, true, {0, 1}, false, false},
        {"a cancel that waits in vain puts back the values last read", 60000, false, true, {0, 1}, false, false},
        {"an accept waits and saves", 300, true, false, {1, 0}, true, false},
        // The file still says on, so Windows goes on starting the copy.
        {"an accept that waits in vain says so once", 60000, true, false, {1, 1}, false, true},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        // The file holds 0, 1 and the user's edit below is 1, 0, so the boxes and the file tell
        // whether the stored or the edited values won.
        f.system.files[kPath] = Stored(0, 1);
        StartedByWindows(f.system);
        // For an accept or a cancel the start comes before the hold, so it reads the file freely
        // and the wait measured below belongs to the click alone.
        if (c.accept || c.cancel) {
            f.Start();
            f.backend.Run([&] { f.form2().SetVisible(true); });
            f.form2().Check1[0]->SetValue(1);  // the user's change, to be accepted or thrown away
            f.form2().Check1[1]->SetValue(0);
        }
        // heldUntil is a point on the fake's sleep clock, not a length, so the hold is added to
        // the time already slept.
        f.system.heldUntil[kPath] = f.system.sleptMs + c.heldMs;
        uint32_t before = f.system.sleptMs;
        f.system.ClearLog();
        if (c.accept) {
            ASSERT_TRUE(f.backend.UserClick(f.form2().Command5));
        } else if (c.cancel) {
            ASSERT_TRUE(f.backend.UserClick(f.form2().Command6));
        } else {
            f.Start();
        }
        uint32_t waited = f.system.sleptMs - before;
        EXPECT_EQ(f.form2().Check1[0]->Value(), c.boxes.first) << c.what;
        EXPECT_EQ(f.form2().Check1[1]->Value(), c.boxes.second) << c.what;
        EXPECT_EQ(f.system.files[kPath], c.saved ? Stored(1, 0) : Stored(0, 1)) << c.what;
        EXPECT_EQ(Prompts(f), c.message ? std::vector<std::string>{options::kSaveMessage} : std::vector<std::string>{})
            << c.what;
        if (c.heldMs < 1000) {
            // A hold of 300 ms must give a wait of at least 300 and under 400: the program tries
            // again at short intervals and stops waiting soon after the file is free.
            EXPECT_GE(waited, c.heldMs) << c.what;
            EXPECT_LT(waited, c.heldMs + 100) << c.what;
        } else {
            // About a second in all, not a second for each access.
            EXPECT_GE(waited, 1000u) << c.what;
            EXPECT_LE(waited, 1100u) << c.what;
        }
        if (c.accept) {
            // The accepted icon box is on, and the icon appears whether or not the save succeeded.
            EXPECT_EQ(f.system.icons.size(), 1u) << c.what;
            EXPECT_EQ(f.system.registry.count(kMachine), c.saved ? 0u : 1u) << c.what << ": as the file says";
        }
        if (!c.accept && !c.cancel) {
            // At a start the icon follows the boxes shown: the file read says off and gives none,
            // the defaults say on and give one.
            EXPECT_EQ(f.system.icons.size(), c.boxes.first ? 1u : 0u) << c.what;
        }
    }
}

// A file marked read-only does not become free by waiting, unlike a held one, so the refusal has
// to be reported without any sleep.
TEST(KeptPreferences, AReadOnlyFileSaysSoOnceAndIsNotWaitedFor) {
    ProgramFixture f;
    f.system.files[kPath] = Stored(1, 0);
    f.Start();
    // The rights are taken away after the start, which has already read the file beside. With the
    // user's folder closed as well, the way out that a read-only file has in the first test is
    // shut.
    f.system.readOnlyFiles.insert(kPath);
    f.system.readOnlyFolders.insert("C:\\Users\\usuario\\AppData\\Local\\");
    Accept(f, 1, 1);
    EXPECT_EQ(Prompts(f), std::vector<std::string>{options::kSaveMessage});
    EXPECT_EQ(f.system.files[kPath], Stored(1, 0));
    EXPECT_EQ(f.system.registry.count(kMachine), 0u) << "the Run value only once the file says so";
    EXPECT_EQ(f.system.sleptMs, 0u);
    Accept(f, 1, 1);
    EXPECT_EQ(Prompts(f).size(), 2u) << "once for each accept";
}

// Three starts in a row, with an accept after the first and the second. The first accept stores 0,
// 1, which neither the file beside (1, 0) nor the older user's file (1, 1) holds, so the boxes of
// the second start show which file it read.
TEST(KeptPreferences, TheFileWrittenLastIsTheOneTheNextStartReads) {
    struct Case {
        const char* what;
        bool besideWritableFirst, besideWritableNext;
        std::optional<std::string> ownBefore;  // older than anything written
    } cases[] = {
        {"saved in the user's folder, then the folder beside can be written again", false, true, std::nullopt},
        {"saved beside, then the folder cannot be written again", true, false, Stored(1, 1)},
        {"saved beside over an older user's file, the folder still writable", true, true, Stored(1, 1)},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.files[kPath] = Stored(1, 0);
        if (c.ownBefore) {
            f.system.files[kOwn] = *c.ownBefore;
            f.system.folders.insert(kOwnFolder);
        }
        if (!c.besideWritableFirst) f.system.readOnlyFolders.insert(kFolder);
        f.Start();
        Accept(f, 0, 1);
        ASSERT_TRUE(Prompts(f).empty()) << c.what;

        ProgramFixture next;
        f.system.CarryTo(next.system);
        // The folder rights come along with the carried state, so they are cleared before the
        // row's own setting for the second start is applied.
        next.system.readOnlyFolders.clear();
        if (!c.besideWritableNext) next.system.readOnlyFolders.insert(kFolder);
        next.Start();
        EXPECT_EQ(Boxes(next), std::make_pair(0, 1)) << c.what;
        EXPECT_TRUE(next.system.icons.empty()) << c.what;
        // And what is accepted then is what the start after reads.
        Accept(next, 1, 0);
        EXPECT_TRUE(Prompts(next).empty()) << c.what;
        ProgramFixture third;
        next.system.CarryTo(third.system);
        // The third start runs with the rights the second one had, and must find the 1, 0 accepted
        // there.
        third.Start();
        EXPECT_EQ(Boxes(third), std::make_pair(1, 0)) << c.what;
    }
}

TEST(KeptPreferences, AUserFileHeldAtStartIsStillTheFileInUse) {
    ProgramFixture f;
    f.system.files[kPath] = Stored(1, 0);  // older, beside a writable folder
    // The dates are set by hand, 10 for the file beside and 20 for the user's, so the user's file
    // counts as the later one although the folder beside is writable.
    f.system.fileTimes[kPath] = 10;
    f.system.files[kOwn] = Stored(0, 1);
    f.system.fileTimes[kOwn] = 20;
    f.system.folders.insert(kOwnFolder);
    // The sleep clock starts at zero, so this outlasts the start's patience and the user's file
    // stays unread.
    f.system.heldUntil[kOwn] = 60000;
    StartedByWindows(f.system);
    f.Start();
    for (const std::string& line : f.system.Calls("GetPrivateProfileString"))
        EXPECT_EQ(line.find(kPath), std::string::npos) << "the older file is not read: " << line;
    // The loop above would also pass with no calls at all; this proves that the start did try to
    // read.
    EXPECT_FALSE(f.system.Calls("GetPrivateProfileString").empty());
    f.system.heldUntil.clear();
    // Opening the window makes another attempt to read, now that the file is free.
    ShowOptions(f);
    EXPECT_EQ(Boxes(f), std::make_pair(0, 1)) << "the user's file, once it can be read";
    EXPECT_TRUE(Prompts(f).empty());
    ASSERT_TRUE(f.backend.UserClick(f.form2().Command5));
    EXPECT_EQ(f.system.files[kPath], Stored(0, 1)) << "the folder beside can be written: the settings go back there";
    ProgramFixture next;
    f.system.CarryTo(next.system);
    next.Start();
    EXPECT_EQ(Boxes(next), std::make_pair(0, 1));
    // The filter keeps the reads of the preferences section and leaves reads of other sections, in
    // whichever file, out of the check.
    for (const std::string& line : next.system.Calls("GetPrivateProfileString(PREFERENCIAS"))
        EXPECT_NE(line.find(kPath), std::string::npos) << "the file beside is read: " << line;
}

TEST(KeptPreferences, AFolderOnlyATrialFindsUnwritableIsFoundOutBySavingNotByStarting) {
    // As a file system's own flag (Wine under chattr +i) hides a folder's
    // state from its rights: the start reads the file beside, makes
    // nothing, and the first save finds out and keeps the preferences in
    // the user's folder.
    ProgramFixture f;
    f.system.files[kPath] = Stored(1, 0);
    // Writes here are refused although the folder's rights do not show it, so a check of rights
    // alone would take the folder for writable.
    f.system.immutableFolders.insert(kFolder);
    f.Start();
    EXPECT_EQ(Boxes(f), std::make_pair(1, 0));
    EXPECT_EQ(f.system.files.count(kOwn), 0u);
    EXPECT_TRUE(f.system.folders.empty()) << "no folder made by a start";
    // The save meets the refusal, turns to the user's folder and stores there without a message,
    // since nothing was lost.
    Accept(f, 0, 1);
    EXPECT_TRUE(Prompts(f).empty());
    EXPECT_EQ(f.system.files[kOwn], Stored(0, 1));
    EXPECT_EQ(f.system.files[kPath], Stored(1, 0));
    ProgramFixture next;
    f.system.CarryTo(next.system);
    // Both files exist now with different contents, and the start has to choose the user's, which
    // was written last.
    next.Start();
    EXPECT_EQ(Boxes(next), std::make_pair(0, 1));
}

// The fake logs how writability was asked, and "by trial" marks the question that touches the
// folder. Start, opening and cancel must not ask it, with or without a stored file; the accept
// must.
TEST(KeptPreferences, OnlyASaveTriesWhetherAFolderCanBeWritten) {
    for (bool stored : {false, true}) {
        ProgramFixture f;
        if (stored) f.system.files[kPath] = Stored(1, 0);
        f.Start();
        ShowOptions(f);
        ASSERT_TRUE(f.backend.UserClick(f.form2().Command6));
        for (const std::string& line : f.system.Calls("ReplaceRefusal"))
            EXPECT_EQ(line.find("by trial"), std::string::npos) << stored << ": " << line;
        Accept(f, 1, 0);
        EXPECT_FALSE(f.system.Calls("ReplaceRefusal(" + kPath + ", by trial)").empty()) << stored;
    }
}

// The stored pair 0, 1 is the reverse of the defaults 1, 0, so saving boxes that were never filled
// from the file would show at once as a changed file.
TEST(KeptPreferences, PreferencesNeverReadAreReadBeforeTheyAreShownAndNeverSavedUnread) {
    struct Case {
        const char* what;
        bool freeAtShow;
    } cases[] = {
        {"the file is free when the window is shown", true},
        {"the file is still held when the window is shown", false},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.files[kPath] = Stored(0, 1);
        // Without this the autostart box would show 0 even after the file was read.
        f.system.registry[kMachine] = "\"c:\\program files\\talvora\\talvo.exe\"";
        f.system.heldUntil[kPath] = 60000;
        f.Start();
        EXPECT_EQ(Boxes(f), std::make_pair(1, 0)) << c.what << ": the design's defaults meanwhile";
        if (c.freeAtShow) f.system.heldUntil.clear();
        ShowOptions(f);
        EXPECT_TRUE(f.form2().Visible()) << c.what;
        if (c.freeAtShow) {
            EXPECT_EQ(Boxes(f), std::make_pair(0, 1)) << c.what;
            EXPECT_TRUE(Prompts(f).empty()) << c.what;
        } else {
            EXPECT_EQ(Prompts(f), std::vector<std::string>{options::kReadMessage}) << c.what;
            // An unchanged accept saves nothing and says so again.
            ASSERT_TRUE(f.backend.UserClick(f.form2().Command5));
            // One message came from opening the window and one from the accept.
            EXPECT_EQ(Prompts(f).size(), 2u) << c.what;
            EXPECT_EQ(Prompts(f).back(), options::kReadMessage) << c.what;
            EXPECT_TRUE(f.form2().Visible()) << c.what;
            // Freed: the next accept takes what is stored for the boxes the
            // user left, saves and closes as any accept does.
            f.system.heldUntil.clear();
            ASSERT_TRUE(f.backend.UserClick(f.form2().Command5));
            EXPECT_EQ(Boxes(f), std::make_pair(0, 1)) << c.what;
            EXPECT_FALSE(f.form2().Visible()) << c.what;
            EXPECT_EQ(Prompts(f).size(), 2u) << c.what;
            // The accept has closed the window, so it is opened again and both rows reach the
            // accept below with it showing.
            ShowOptions(f);
        }
        EXPECT_EQ(f.system.files[kPath], Stored(0, 1)) << c.what;
        ASSERT_TRUE(f.backend.UserClick(f.form2().Command5));
        EXPECT_FALSE(f.form2().Visible()) << c.what;
        EXPECT_EQ(f.system.files[kPath], Stored(0, 1)) << c.what;
        EXPECT_EQ(f.system.registry.count(kMachine), 1u) << c.what << ": the Run value stays";
        EXPECT_TRUE(f.system.icons.empty()) << c.what << ": the stored preference applied";
    }
}

// The pair saved last, 1, 0, differs both from what the start read and from the later edit, so a
// cancel that went back to the start's values would be caught. The file is held during the cancel,
// so the values have to come from what the program remembers.
TEST(KeptPreferences, ACancelWhileTheFileIsHeldPutsBackWhatWasLastSaved) {
    ProgramFixture f;
    f.system.files[kPath] = Stored(0, 1);
    f.Start();
    Accept(f, 1, 0);
    ASSERT_EQ(f.system.files[kPath], Stored(1, 0));
    ShowOptions(f);
    f.form2().Check1[0]->SetValue(0);
    f.form2().Check1[1]->SetValue(1);
    f.system.heldUntil[kPath] = f.system.sleptMs + 60000;
    ASSERT_TRUE(f.backend.UserClick(f.form2().Command6));
    EXPECT_EQ(Boxes(f), std::make_pair(1, 0));
    EXPECT_FALSE(f.form2().Visible());
}
