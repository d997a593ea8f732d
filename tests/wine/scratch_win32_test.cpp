// The scratch files a settings write goes through, on the real functions:
// each one its own and made new, so that no file of the user's is touched;
// those of killed saves removed once they are old; and the check of a
// folder for a start that makes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/save.h"
#include "system/win32/system.h"
#include "tests/wine/real_files.h"

namespace {

// Checks on real files what a settings save leaves behind in its folder. Each test makes a Folder,
// fills it with Put, saves through Write or asks ReplaceRefusal, then compares Names and Get with
// what should be there. The folder is new for each object and is emptied and removed by the
// destructor, so a handle a test opens itself must be closed before the test ends. File ages are
// set by moving the last write time back, so no test has to wait.
class Folder {
public:
    Folder() {
        // The process id keeps runs apart and the counter keeps the folders of one run apart:
        // "-0", then "-1".
        path_ = Wide(TempFolder("scratch")) + L"-" + std::to_wstring(counter_++);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~Folder() {
        for (const std::wstring& name : Names()) {
            std::wstring p = Path(name);
            // A folder among the names fails DeleteFileW and is taken by RemoveDirectoryW,
            // provided it is empty.
            if (!DeleteFileW(p.c_str())) RemoveDirectoryW(p.c_str());
        }
        RemoveDirectoryW(path_.c_str());
    }
    std::wstring Path(const std::wstring& name) const { return path_ + L"\\" + name; }
    std::u16string Path16(const std::wstring& name) const {
        std::wstring p = Path(name);
        return std::u16string(p.begin(), p.end());
    }
    void Put(const std::wstring& name, const std::string& bytes, int ageMinutes = 0) const {
        HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        DWORD put = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        // Comes after the write, which would otherwise set the time to now again, and uses the
        // same handle, whose GENERIC_WRITE includes the right to change times.
        if (ageMinutes) Age(h, ageMinutes);
        CloseHandle(h);
    }
    std::string Get(const std::wstring& name) const {
        // Shares reading only, so a file somebody still has open for writing also comes back as
        // "(none)".
        HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "(none)";
        // One read of at most 4096 bytes: a longer file would come back cut.
        std::string data(4096, '\0');
        DWORD got = 0;
        ReadFile(h, &data[0], static_cast<DWORD>(data.size()), &got, nullptr);
        CloseHandle(h);
        data.resize(got);
        return data;
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            std::wstring n = found.cFileName;
            if (n != L"." && n != L"..") names.push_back(n);
        } while (FindNextFileW(find, &found));
        FindClose(find);
        // Sorted by character code, which the expected lists follow: "S" (0x53) comes before "~"
        // (0x7E), and "." before "~".
        std::sort(names.begin(), names.end());
        return names;
    }
    static void Age(HANDLE h, int minutes) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t;
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        // In units of 100 ns: 60 minutes are 36,000,000,000 of them, a product that needs the
        // 64-bit cast.
        t.QuadPart -= static_cast<ULONGLONG>(minutes) * 60 * 10000000;
        FILETIME old{t.LowPart, t.HighPart};
        // The null pointers leave the creation and last access times alone; only the last write
        // time goes back.
        SetFileTime(h, nullptr, nullptr, &old);
    }

private:
    std::wstring path_;
    static int counter_;
};
int Folder::counter_ = 0;

// A save of one value, as the program makes it.
bool Write(sys::System& system, const Folder& folder, const char* value) {
    return settings::SaveEntries(system, folder.Path16(L"Settings.kvr"), {{"GENERAL", "EXISTEESTEARCHIVO", value}});
}

}  // namespace

TEST(ScratchFiles, AWriteTouchesNoFileButTheSettingsFile) {
    sys::Win32System real;
    Folder folder;
    // The user's own files, named as a fixed scratch name would have been.
    folder.Put(L"Settings.tmp", "mis notas");
    folder.Put(L"Settings.kvr~", "otra cosa");
    // A folder by this name would make a save fail if it tried to create its scratch file there.
    CreateDirectoryW(folder.Path(L"Settings.kvr.tmp").c_str(), nullptr);
    // The first save finds no settings file and the next two find one. The values alternate, so
    // each save has a change to write, and the last leaves "1".
    for (const char* value : {"1", "0", "1"}) ASSERT_TRUE(Write(real, folder, value)) << value;
    EXPECT_EQ(folder.Get(L"Settings.kvr"), "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n");
    EXPECT_EQ(folder.Get(L"Settings.tmp"), "mis notas");
    EXPECT_EQ(folder.Get(L"Settings.kvr~"), "otra cosa");
    EXPECT_EQ(folder.Names(),
              (std::vector<std::wstring>{L"Settings.kvr", L"Settings.kvr.tmp", L"Settings.kvr~", L"Settings.tmp"}))
        << "no scratch file left";
}

// The names that go are "~kvr", four hexadecimal digits of either case and ".tmp". Of the seven
// put here only 1A2B and 00ff are such files, old and free to delete. The others each miss one
// condition: 3C4D is new, "nota" is not hexadecimal, 12345 has five digits, 5E6F is a folder and
// 7A8B is open.
TEST(ScratchFiles, ThoseOfKilledSavesGoOnceOldAndNothingElseDoes) {
    sys::Win32System real;
    Folder folder;
    folder.Put(L"~kvr1A2B.tmp", "[GENERAL]\r\n", 60);  // a save killed an hour ago
    folder.Put(L"~kvr00ff.tmp", "", 24 * 60);
    folder.Put(L"~kvr3C4D.tmp", "[GENERAL]\r\n");  // a save under way elsewhere
    folder.Put(L"~kvrnota.tmp", "mis notas", 60);  // not a name of ours
    folder.Put(L"~kvr12345.tmp", "mis notas", 60);
    CreateDirectoryW(folder.Path(L"~kvr5E6F.tmp").c_str(), nullptr);
    folder.Put(L"~kvr7A8B.tmp", "[GENERAL]\r\n", 60);  // old, and still open where a save works on it
    // Without FILE_SHARE_DELETE in the sharing, Windows refuses to delete the file while this
    // handle is open.
    HANDLE open = CreateFileW(folder.Path(L"~kvr7A8B.tmp").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(real, folder, "1"));
    // Closed only after the save, so that the file was in use during it, and before the folder's
    // destructor has to delete it.
    CloseHandle(open);
    EXPECT_EQ(folder.Names(), (std::vector<std::wstring>{L"Settings.kvr", L"~kvr12345.tmp", L"~kvr3C4D.tmp",
                                                         L"~kvr5E6F.tmp", L"~kvr7A8B.tmp", L"~kvrnota.tmp"}));
}

TEST(ScratchFiles, AStartsCheckOfAFolderMakesNothingThere) {
    sys::Win32System real;
    Folder folder;
    folder.Put(L"Settings.kvr", "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n", 60);
    folder.Put(L"Settings.tmp", "mis notas", 60);
    // Making or removing a file changes the folder's last write time, so comparing stamps also
    // shows a scratch file made and deleted in between, which a list of names would miss. The
    // file's own times show whether it was written to.
    auto stamp = [&] {
        WIN32_FILE_ATTRIBUTE_DATA dir{}, file{};
        std::wstring d = folder.Path(L"");
        // Path of an empty name ends in a backslash, taken off to name the folder itself.
        d.pop_back();
        GetFileAttributesExW(d.c_str(), GetFileExInfoStandard, &dir);
        GetFileAttributesExW(folder.Path(L"Settings.kvr").c_str(), GetFileExInfoStandard, &file);
        return std::vector<DWORD>{dir.ftLastWriteTime.dwLowDateTime, dir.ftLastWriteTime.dwHighDateTime,
                                  file.ftLastWriteTime.dwLowDateTime, file.ftLastAccessTime.dwLowDateTime};
    };
    std::vector<DWORD> before = stamp();
    // One file that exists and one that does not: neither check may create anything, and both must
    // answer 0, no refusal.
    for (const wchar_t* name : {L"Settings.kvr", L"Nuevo.kvr"}) {
        std::u16string path = folder.Path16(name);
        EXPECT_EQ(real.ReplaceRefusal(path.c_str(), false), 0u);
    }
    EXPECT_EQ(stamp(), before) << "the folder and the file as they were";
    EXPECT_EQ(folder.Names(), (std::vector<std::wstring>{L"Settings.kvr", L"Settings.tmp"}));
    // A save's trial makes a scratch file of its own and removes it.
    std::u16string path = folder.Path16(L"Settings.kvr");
    // With true the check may write, so only the names are compared afterwards, not the stamps.
    EXPECT_EQ(real.ReplaceRefusal(path.c_str(), true), 0u);
    EXPECT_EQ(folder.Names(), (std::vector<std::wstring>{L"Settings.kvr", L"Settings.tmp"}));
    EXPECT_EQ(folder.Get(L"Settings.tmp"), "mis notas");
}

TEST(ScratchFiles, AFileInUtf16IsCheckedAsTheProfileFunctionsWriteIt) {
    sys::Win32System real;
    Folder folder;
    // The byte order mark comes first and marks the text as UTF-16. The hexadecimal escape ends at
    // "[", which is no hexadecimal digit; a letter from A to F there would be read as part of it.
    std::u16string text = u"\xFEFF[GENERAL]\r\nEXISTEESTEARCHIVO=0\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\n";
    // The length is given in bytes, two for each unit, because half the bytes of this text are
    // zero and would end a plain C string at once.
    folder.Put(L"Settings.kvr", std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    ASSERT_TRUE(Write(real, folder, "1"));
    char buffer[256] = {};
    std::u16string file = folder.Path16(L"Settings.kvr");
    // The returned length cuts the text out of the buffer. The default "-1" is neither value in
    // the file, so a key that could not be read shows up as such.
    EXPECT_EQ(std::string(buffer, real.ReadIniString("GENERAL", "EXISTEESTEARCHIVO", "-1", buffer, 255, file.c_str())),
              "1");
    // A key the save was not given must keep its "0", in a section other than the one written.
    EXPECT_EQ(std::string(buffer, real.ReadIniString("PREFERENCIAS", "MOSTRARENBARRA", "-1", buffer, 255, file.c_str())),
              "0");
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"Settings.kvr"});
}
