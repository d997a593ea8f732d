// What outlives a process on the fake: a next start finds each piece of
// the machine as the last run left it, asked through the platform calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "system/fake/system.h"

namespace {

// The same file is spelled twice because the platform calls take this UTF-16 path, while the
// fake's own tables are filled by narrow keys; a folder's key ends in a backslash. Change all
// three together, or a seeded state no longer belongs to the file asked about. The path has 14
// characters, and the case with a path limit of 10 needs it longer than that.
const char16_t* const kFile = u"C:\\Datos\\a.ini";
const char* const kFileKey = "C:\\Datos\\a.ini";
const char* const kFolderKey = "C:\\Datos\\";

// "none" is handed in as the default, so a value that is not found can't be mistaken for the "v"
// that Writes stores.
std::string Read(sys::FakeSystem& fake, const char16_t* file) {
    char buffer[32] = {};
    uint32_t n = fake.ReadIniString("S", "K", "none", buffer, sizeof buffer, file);
    return std::string(buffer, n);
}

// The key can be chosen so that one case can show a refused key and an accepted one in the same
// file.
bool Writes(sys::FakeSystem& fake, const char* key = "K") { return fake.WriteIniString("S", key, "v", kFile); }

// False when either the key or the value can't be read, so a system without the key simply counts
// as not finding it.
bool RunValue(sys::FakeSystem& fake, std::u16string* data) {
    sys::Handle key = 0;
    if (fake.OpenRegKey(sys::kHkeyCurrentUser, "Software\\Otro", false, false, &key) != sys::kErrorSuccess)
        return false;
    sys::HeldRegKey held(fake, key);
    return fake.ReadRegString(key, "Valor", data) == sys::kErrorSuccess;
}

}  // namespace

// Each case changes one system through leave, carries it to a second and asks that one through
// finds. Most of the state is seeded straight into the fake's fields, but finds asks through
// platform calls, so a field that is copied but has no effect there would still fail.
TEST(FakeMachine, ANextStartFindsWhatTheLastRunLeft) {
    struct Case {
        const char* what;
        // The first run, or what other programs and the machine hold.
        std::function<void(sys::FakeSystem&)> leave;
        // What the next start finds; a machine of its own never does.
        std::function<bool(sys::FakeSystem&)> finds;
    } cases[] = {
        {"a file written", [](sys::FakeSystem& f) { Writes(f); },
         [](sys::FakeSystem& f) { return Read(f, kFile) == "v"; }},
        {"a folder made", [](sys::FakeSystem& f) { f.MakeDirectory(u"C:\\Datos"); },
         [](sys::FakeSystem& f) { return f.FileAttributes(u"C:\\Datos") == sys::kAttributeDirectory; }},
        {"a registry value",
         [](sys::FakeSystem& f) {
             sys::Handle key = 0;
             f.CreateRegKey(sys::kHkeyCurrentUser, "Software\\Otro", &key);
             // The 4 is a size in bytes: "x" and its closing NUL, two bytes each. RunValue is
             // expected to give back "x" alone.
             f.SetRegValue(key, "Valor", sys::kRegSz, u"x", 4);
             f.CloseRegKey(key);
         },
         [](sys::FakeSystem& f) {
             std::u16string data;
             return RunValue(f, &data) && data == u"x";
         }},
        {"a file's write time",
         [](sys::FakeSystem& f) {
             // Set before the write, so that the file's stamp comes from the moved clock and is at
             // least 5000.
             f.writeClock = 5000;
             Writes(f);
         },
         [](sys::FakeSystem& f) {
             uint64_t time = 0;
             return f.FileWriteTime(kFile, &time) && time >= 5000;
         }},
        {"the write clock, so that a later write is later",
         [](sys::FakeSystem& f) {
             f.files[kFileKey] = "";
             // The old stamp of 1 is far below the clock's 5000. The next start writes the file
             // again, and only a carried clock can give that write a time of 5000 or more.
             f.fileTimes[kFileKey] = 1;
             f.writeClock = 5000;
         },
         [](sys::FakeSystem& f) {
             Writes(f);
             uint64_t time = 0;
             return f.FileWriteTime(kFile, &time) && time >= 5000;
         }},
        {"another program's unshared hold",
         [](sys::FakeSystem& f) {
             f.files[kFileKey] = "[S]\r\nK=v\r\n";
             f.heldUntil[kFileKey] = 60000;
         },
         [](sys::FakeSystem& f) {
             // The error is compared as well as the handle, so that an open failing for another
             // reason, such as a file that isn't there, does not count as the hold.
             uint32_t error = 0;
             return f.OpenFileShared(kFile, &error) == sys::kInvalidHandle && error == sys::kErrorSharingViolation;
         }},
        {"another program's hold that shares reading",
         [](sys::FakeSystem& f) {
             f.files[kFileKey] = "[S]\r\nK=v\r\n";
             f.holders[kFileKey] = {1, UINT32_MAX};
         },
         [](sys::FakeSystem& f) { return Read(f, kFile) == "v" && !Writes(f); }},
        {"a scanner that holds each new file",
         [](sys::FakeSystem& f) { f.newFilesHeldMs = 60000; },
         [](sys::FakeSystem& f) {
             uint32_t error = 0;
             // Our own handle is closed at once, so what refuses the move that follows is the
             // scanner's hold on the new file.
             f.CloseFile(f.CreateNewFile(u"C:\\Datos\\b.tmp", &error));
             return !f.MoveFileOver(u"C:\\Datos\\b.tmp", kFile, &error) && error == f.renameRefusal;
         }},
        {"a refusal of renames over an open file, as Windows gives it",
         [](sys::FakeSystem& f) { f.renameRefusal = sys::kErrorSharingViolation; },
         [](sys::FakeSystem& f) {
             uint32_t error = 0;
             // The held target is set up here and not in leave, so the error code of the refusal
             // is the only thing that has to be carried. A fresh system is put through the same
             // steps and must not answer with a sharing violation.
             f.files[kFileKey] = "";
             f.holders[kFileKey] = {7, UINT32_MAX};
             f.CloseFile(f.CreateNewFile(u"C:\\Datos\\b.tmp", &error));
             return !f.MoveFileOver(u"C:\\Datos\\b.tmp", kFile, &error) && error == sys::kErrorSharingViolation;
         }},
        {"a read-only file",
         [](sys::FakeSystem& f) {
             f.files[kFileKey] = "";
             f.readOnlyFiles.insert(kFileKey);
         },
         [](sys::FakeSystem& f) { return !Writes(f) && (f.FileAttributes(kFile) & sys::kAttributeReadOnly); }},
        {"a read-only folder", [](sys::FakeSystem& f) { f.readOnlyFolders.insert(kFolderKey); },
         [](sys::FakeSystem& f) { return f.ReplaceRefusal(kFile, false) == sys::kErrorAccessDenied; }},
        {"a folder only a trial finds unwritable", [](sys::FakeSystem& f) { f.immutableFolders.insert(kFolderKey); },
         [](sys::FakeSystem& f) {
             // Both answers are needed: without a trial the folder passes, as it does on any
             // ordinary system, and only the trial is refused. A read-only folder, in the case
             // before, is refused without one.
             return f.ReplaceRefusal(kFile, false) == sys::kErrorSuccess &&
                    f.ReplaceRefusal(kFile, true) == sys::kErrorAccessDenied;
         }},
        {"a full folder", [](sys::FakeSystem& f) { f.fullFolders.insert(kFolderKey); },
         [](sys::FakeSystem& f) { return !Writes(f); }},
        {"keys a full disk refuses", [](sys::FakeSystem& f) { f.keysThatFail.insert("K"); },
         [](sys::FakeSystem& f) { return !Writes(f, "K") && Writes(f, "L"); }},
        {"a shorter path limit", [](sys::FakeSystem& f) { f.maxPath = 10; },
         [](sys::FakeSystem& f) { return f.ReplaceRefusal(kFile, false) == sys::kErrorFilenameTooLong; }},
        {"a registry root that cannot be written",
         [](sys::FakeSystem& f) { f.readOnlyRoots.insert(sys::kHkeyCurrentUser); },
         [](sys::FakeSystem& f) {
             sys::Handle key = 0;
             f.CreateRegKey(sys::kHkeyCurrentUser, "Software\\Otro", &key);
             // The result of creating the key is not looked at; the case rests on the write to it
             // being denied.
             sys::HeldRegKey held(f, key);
             return f.SetRegValue(key, "Valor", sys::kRegSz, u"x", 4) == sys::kErrorAccessDenied;
         }},
        {"64-bit Windows", [](sys::FakeSystem& f) { f.wow64 = true; }, [](sys::FakeSystem& f) { return f.OnWow64(); }},
        {"the executable's place", [](sys::FakeSystem& f) { f.ownPath = "D:\\Otra\\talvo.exe"; },
         [](sys::FakeSystem& f) { return f.OwnExecutablePath() == u"D:\\Otra\\talvo.exe"; }},
        {"the user's folders",
         [](sys::FakeSystem& f) {
             f.localAppData = "D:\\Local";
             f.userProfile = "D:\\Perfil";
         },
         [](sys::FakeSystem& f) {
             return f.LocalAppDataFolder() == u"D:\\Local" && f.UserProfileFolder() == u"D:\\Perfil";
         }},
        {"the names",
         [](sys::FakeSystem& f) {
             f.userName = "otra";
             f.computerName = "CASA";
         },
         [](sys::FakeSystem& f) {
             char user[16] = {}, computer[16] = {};
             // The sizes are passed by pointer, so each call gets a variable of its own, holding
             // the full 16 bytes on entry.
             uint32_t userSize = sizeof user, computerSize = sizeof computer;
             return f.UserName(user, &userSize) && f.ComputerName(computer, &computerSize) &&
                    std::string(user) == "otra" && std::string(computer) == "CASA";
         }},
        {"another process's mutex", [](sys::FakeSystem& f) { f.mutexesElsewhere.insert("Local\\M"); },
         [](sys::FakeSystem& f) {
             // Nothing in this system has made the mutex yet, so "already exists" can only come
             // from the carried entry. A denied mutex, in the next case, must also give no handle.
             uint32_t error = 0;
             f.CreateNamedMutex("Local\\M", &error);
             return error == static_cast<uint32_t>(sys::kErrorAlreadyExists);
         }},
        {"another user's mutex", [](sys::FakeSystem& f) { f.mutexesDenied.insert("Local\\M"); },
         [](sys::FakeSystem& f) {
             uint32_t error = 0;
             return f.CreateNamedMutex("Local\\M", &error) == 0 &&
                    error == static_cast<uint32_t>(sys::kErrorAccessDenied);
         }},
        {"no namespaces", [](sys::FakeSystem& f) { f.globalNamespace = false; },
         [](sys::FakeSystem& f) {
             // The name has to keep its "Local\" prefix: that is the namespace this system is
             // without.
             uint32_t error = 0;
             return f.CreateNamedMutex("Local\\M", &error) == 0 &&
                    error == static_cast<uint32_t>(sys::kErrorPathNotFound);
         }},
    };
    for (const Case& c : cases) {
        sys::FakeSystem fresh;
        // The control: a finds that is true on an untouched system would prove nothing about
        // carrying. It gets a system of its own because several finds write files or create keys
        // and mutexes.
        EXPECT_FALSE(c.finds(fresh)) << c.what << ": found without the last run";
        sys::FakeSystem last;
        c.leave(last);
        sys::FakeSystem next;
        last.CarryTo(next);
        EXPECT_TRUE(c.finds(next)) << c.what;
    }
}

TEST(FakeMachine, WhatDiesWithTheProcessIsNotCarried) {
    sys::FakeSystem last;
    uint32_t error = 0;
    // The handle is left open on purpose, as is the mutex below, so that both are still held when
    // the state is carried.
    sys::Handle file = last.CreateNewFile(kFile, &error);
    ASSERT_NE(file, sys::kInvalidHandle);
    last.CreateNamedMutex("Local\\M", &error);
    // Moves the first system's clock off 0; without this the last check would hold even if the
    // clock were carried.
    last.Sleep(500);
    sys::FakeSystem next;
    last.CarryTo(next);
    // The file is there, no longer open: its own handle went with the
    // process, and so did the mutex it held.
    EXPECT_TRUE(next.RemoveIfUnused(kFile));
    // The same name as before: a carried mutex would report that it already exists, as in the
    // table above, instead of 0.
    next.CreateNamedMutex("Local\\M", &error);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(next.sleptMs, 0u) << "the clock of its own";
}
