// The fake platform's file calls under the settings save, against the
// table the real ones also run.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/common/save_cases.h"
#include "settings/save.h"
#include "system/fake/system.h"
#include "system/text16.h"

namespace {

// File times count in steps of 100 ns, so this is 100 million seconds. It is large enough that
// taking an age in minutes from it does not run below zero for ages up to about 1.6 million
// minutes.
constexpr uint64_t kNow = 1000000000000000ull;

// Puts the fake platform behind the interface the shared save cases are written against, so the
// table needs no knowledge of which platform it runs on.
class FakeSaveWorld : public SaveWorld {
public:
    FakeSaveWorld() { fake.timeNow = kNow; }
    sys::System& System() override { return fake; }
    // Each call gives a new numbered folder, the first being C:\casos\1, so one case's files do
    // not meet another's. The folder is entered without the closing backslash but returned with
    // it, ready for a file name to be appended.
    std::string Folder() override {
        std::string folder = "C:\\casos\\" + std::to_string(++folders_);
        fake.folders.insert(folder);
        return folder + "\\";
    }
    void MakeFolder(const std::string& path) override { fake.folders.insert(path); }
    void Put(const std::string& path, const std::string& bytes, int ageMinutes) override {
        fake.files[path] = bytes;
        // A minute is 60 times 10000000 steps of 100 ns; an age of 10 puts the file 6000000000
        // steps before kNow.
        fake.fileTimes[path] = kNow - static_cast<uint64_t>(ageMinutes) * 60 * 10000000;
    }
    std::optional<std::string> Get(const std::string& path) override {
        // A lookup with [] would create an empty file in the fake, so find is used; a missing file
        // gives nullopt and an empty one an empty string.
        auto it = fake.files.find(path);
        if (it == fake.files.end()) return std::nullopt;
        return it->second;
    }
    void MarkReadOnly(const std::string& path) override { fake.readOnlyFiles.insert(path); }
    // The length is the largest the type can hold, so in practice the hold ends with Release and
    // not by waiting.
    void Hold(const std::string& path, uint32_t share) override { fake.holders[path] = {share, UINT32_MAX}; }
    void Release(const std::string& path) override { fake.holders.erase(path); }
    std::vector<std::string> Names(const std::string& folder) override {
        std::vector<std::string> names;
        auto add = [&](const std::string& path) {
            if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                path.find('\\', folder.size()) == std::string::npos)
                names.push_back(path.substr(folder.size()));
        };
        for (const auto& file : fake.files) add(file.first);
        for (const std::string& made : fake.folders) add(made);
        // Files and folders come from two containers, so the joined list is sorted to give one
        // order that can be compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    sys::FakeSystem fake;

private:
    int folders_ = 0;
};

}  // namespace

// One world serves the whole table; its cases are kept apart by the folders it hands out.
TEST(FakeSave, FollowsTheSharedTable) {
    FakeSaveWorld world;
    for (const SaveCaseOutcome& c : RunSaveCases(world)) EXPECT_EQ(c.got, c.expected) << c.what;
}

namespace {

const std::string kTarget = "C:\\casos\\Settings.kvr";
const std::string kOld = "[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\n";

struct SaveRun {
    bool saved;
    settings::FileTrouble trouble;
};

// The trouble goes in by value and comes back in the result, so a test can begin with a failure
// already noted and read what the save added, without changing its own copy.
SaveRun Save(sys::FakeSystem& fake, settings::FileTrouble trouble = {}) {
    bool saved = settings::SaveEntries(fake, sys::Utf16(kTarget), {{"PREFERENCIAS", "MOSTRARENBARRA", "1"}}, &trouble,
                                       7u);
    return {saved, trouble};
}

sys::FakeSystem Disk() {
    sys::FakeSystem fake;
    fake.folders.insert("C:\\casos");
    return fake;
}

// A disk that fills up once the scratch file is made, under profile
// functions that report a write that found no room as done, as Wine's do.
class FillingDisk : public sys::FakeSystem {
public:
    // The first refused rename is the signal: by then the scratch file has been written, and what
    // is written into the folder afterwards finds no room.
    bool MoveFileOver(const char16_t* from, const char16_t* to, uint32_t* error) override {
        bool moved = FakeSystem::MoveFileOver(from, to, error);
        if (!moved) fullFolders.insert("C:\\casos\\");
        return moved;
    }
    // The result of the real write is dropped, so the save cannot learn from this call that
    // nothing landed and has to find out in another way.
    bool WriteIniString(const char* section, const char* key, const char* value, const char16_t* file) override {
        FakeSystem::WriteIniString(section, key, value, file);
        return true;
    }
};

}  // namespace

// A rename over a held file is tried again until the patience runs out; then the entries are
// written straight into the file, if its holder shares writing.
TEST(FakeSaveFaults, AHeldFileIsWaitedForWithEitherErrorARenameGives) {
    struct Case {
        const char* what;
        uint32_t refusal;
        uint32_t holdMs;
        bool full;
        // expected
        bool saved, inPlace;
    } cases[] = {
        {"access denied, let go within the patience", sys::kErrorAccessDenied, 300, false, true, false},
        {"sharing violation, let go within the patience", sys::kErrorSharingViolation, 300, false, true, false},
        {"sharing violation, held past it: written into", sys::kErrorSharingViolation, 60000, false, true, true},
        {"held past it on a full disk: nothing lands", sys::kErrorAccessDenied, 60000, true, false, true},
    };
    for (const Case& c : cases) {
        FillingDisk filling;
        sys::FakeSystem plain;
        // The reference picks the disk for the row; the overrides still apply through it because
        // the calls are virtual.
        sys::FakeSystem& fake = c.full ? filling : plain;
        fake.folders.insert("C:\\casos");
        fake.files[kTarget] = kOld;
        fake.renameRefusal = c.refusal;
        // Deleting is not shared, which is what stops the rename, while a write into the same file
        // remains possible.
        fake.holders[kTarget] = {1 | 2, c.holdMs};  // shares reading and writing
        SaveRun run = Save(fake);
        EXPECT_EQ(run.saved, c.saved) << c.what;
        EXPECT_EQ(run.trouble.writeFailed, !c.saved) << c.what;
        EXPECT_EQ(fake.files[kTarget], c.saved ? "[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\n" : kOld) << c.what;
        // The profile writes name their file in the log. Those for the scratch file carry another
        // path, so the target's path shows that the file itself was written into.
        bool wroteInPlace = false;
        for (const std::string& line : fake.Calls("WritePrivateProfileString"))
            wroteInPlace = wroteInPlace || line.find(kTarget) != std::string::npos;
        EXPECT_EQ(wroteInPlace, c.inPlace) << c.what;
        if (c.holdMs < settings::kPatienceMs) {
            EXPECT_GE(fake.sleptMs, c.holdMs) << c.what;
        }
        // The bound covers the whole save, retries and the write in place together.
        EXPECT_LE(fake.sleptMs, settings::kPatienceMs) << c.what;
    }
}

TEST(FakeSaveFaults, TheFirstSavesScratchFileHeldByAScannerIsWaitedFor) {
    for (uint32_t refusal : {sys::kErrorAccessDenied, sys::kErrorSharingViolation}) {
        sys::FakeSystem fake = Disk();
        fake.renameRefusal = refusal;
        // Here the new scratch file is held and not the target, so the rename fails at its source
        // until 200 ms have passed.
        fake.newFilesHeldMs = 200;
        SaveRun run = Save(fake);
        EXPECT_TRUE(run.saved) << refusal;
        EXPECT_EQ(fake.files[kTarget], "[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\n");
        EXPECT_GE(fake.sleptMs, 200u);
        EXPECT_EQ(fake.files.size(), 1u) << "no scratch file left";
    }
    // One that is never let go fails within the patience, and leaves nothing.
    sys::FakeSystem fake = Disk();
    fake.newFilesHeldMs = 600000;
    fake.holders.clear();
    SaveRun run = Save(fake);
    EXPECT_FALSE(run.saved);
    EXPECT_EQ(fake.files.count(kTarget), 0u) << "never written in place where there was no file";
    EXPECT_LE(fake.sleptMs, settings::kPatienceMs);
}

TEST(FakeSaveFaults, TheScratchFileIsFlushedBeforeTheRenameAndASaveThatFailedWaitsNoMore) {
    sys::FakeSystem fake = Disk();
    fake.files[kTarget] = kOld;
    ASSERT_TRUE(Save(fake).saved);
    std::vector<std::string> order;
    for (const std::string& line : fake.log) {
        // Both names are cut to 10 characters, which leaves "MoveFileEx" whole and shortens the
        // other to "FlushFileB". The comparison then asks for exactly one flush followed by one
        // rename; renaming first could leave the new name on data that had not reached the disk.
        if (line.rfind("FlushFileBuffers", 0) == 0 || line.rfind("MoveFileEx", 0) == 0) order.push_back(line.substr(0, 10));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"FlushFileB", "MoveFileEx"}));

    sys::FakeSystem held = Disk();
    held.files[kTarget] = kOld;
    held.heldUntil[kTarget] = 60000;
    settings::FileTrouble failed;
    // A failure noted beforehand means the patience was already spent, so this save gives up on
    // the held file without sleeping at all.
    failed.writeFailed = true;
    EXPECT_FALSE(Save(held, failed).saved);
    EXPECT_EQ(held.sleptMs, 0u);
}
