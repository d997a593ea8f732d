// The real file functions under the settings save, against the table the
// fake also follows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/common/save_cases.h"
#include "tests/wine/real_files.h"
#include "system/win32/system.h"

namespace {

// Runs the shared save cases against the real Win32 file functions. RunSaveCases gets the system
// under test from this world, along with the means to set up and look at files around it. Each
// folder handed out is remembered in folders_ and each handle kept open in held_. The destructor
// closes the handles before it deletes the folders, since an open handle without delete sharing
// would keep its file there.
class RealSaveWorld : public SaveWorld {
public:
    ~RealSaveWorld() override {
        for (auto& held : held_) CloseHandle(held.second);
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) Remove(*it);
    }
    sys::System& System() override { return real; }
    std::string Folder() override {
        // The count of folders made so far tells them apart: the first ends in "-0", the second in
        // "-1".
        std::string folder = TempFolder("save") + "-" + std::to_string(folders_.size());
        CreateDirectoryW(Wide(folder).c_str(), nullptr);
        // Kept with the closing backslash, because Names appends its "*" and Remove appends file
        // names straight to it.
        folders_.push_back(folder + "\\");
        return folder + "\\";
    }
    void MakeFolder(const std::string& path) override { CreateDirectoryW(Wide(path).c_str(), nullptr); }
    void Put(const std::string& path, const std::string& bytes, int ageMinutes) override {
        HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        DWORD put = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        if (ageMinutes) {
            FILETIME now;
            GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER t;
            t.LowPart = now.dwLowDateTime;
            t.HighPart = now.dwHighDateTime;
            // FILETIME counts units of 100 ns, 10,000,000 to the second: 60 minutes take off
            // 36,000,000,000. The 64-bit cast comes first, as that product would not fit in an
            // int.
            t.QuadPart -= static_cast<ULONGLONG>(ageMinutes) * 60 * 10000000;
            FILETIME old{t.LowPart, t.HighPart};
            SetFileTime(h, nullptr, nullptr, &old);
        }
        CloseHandle(h);
    }
    std::optional<std::string> Get(const std::string& path) override {
        return ReadWhole(path);
    }
    void MarkReadOnly(const std::string& path) override {
        SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    void Hold(const std::string& path, uint32_t share) override {
        held_[path] = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // A failed assertion here leaves only this function; the case that called it runs on.
        ASSERT_NE(held_[path], INVALID_HANDLE_VALUE) << path;
    }
    void Release(const std::string& path) override {
        CloseHandle(held_[path]);
        held_.erase(path);
    }
    std::vector<std::string> Names(const std::string& folder) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((Wide(folder) + L"*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            std::wstring n = found.cFileName;
            if (n != L"." && n != L"..") names.push_back(sys::Utf8(std::u16string(n.begin(), n.end())));
        } while (FindNextFileW(find, &found));
        FindClose(find);
        // The order FindFirstFileW gives depends on the file system, so sorting makes lists
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    sys::Win32System real;

private:
    void Remove(const std::string& folder) {
        for (const std::string& name : Names(folder)) {
            std::wstring p = Wide(folder + name);
            // DeleteFileW refuses a read-only file, such as one MarkReadOnly left.
            SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
            // DeleteFileW fails on a folder, which then goes to RemoveDirectoryW. That removes
            // only an empty one: nothing here descends further.
            if (!DeleteFileW(p.c_str())) RemoveDirectoryW(p.c_str());
        }
        std::wstring f = Wide(folder);
        f.pop_back();
        RemoveDirectoryW(f.c_str());
    }
    std::vector<std::string> folders_;
    std::map<std::string, HANDLE> held_;
};

}  // namespace

TEST(RealSave, FollowsTheSharedTable) {
    RealSaveWorld world;
    for (const SaveCaseOutcome& c : RunSaveCases(world)) EXPECT_EQ(c.got, c.expected) << c.what;
}
