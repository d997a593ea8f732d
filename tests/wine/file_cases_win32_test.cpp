// The real file functions against the table the fake also follows.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/common/file_cases.h"
#include "tests/wine/real_files.h"
#include "system/win32/system.h"

namespace {

class RealWorld : public FileWorld {
public:
    ~RealWorld() override {
        for (auto& held : held_) CloseHandle(held.second);
        // Deepest first: files, then their folders.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            std::wstring path = Wide(*it);
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
        }
    }
    sys::System& System() override { return real; }
    std::string Folder() override {
        std::string folder = TempFolder("files");
        MakeFolder(folder);
        return folder + "\\";
    }
    void MakeFolder(const std::string& path) override {
        CreateDirectoryW(Wide(path).c_str(), nullptr);
        made_.push_back(path);
    }
    void Put(const std::string& path, const std::string& bytes) override {
        HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        DWORD put = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        CloseHandle(h);
        made_.push_back(path);
    }
    std::optional<std::string> Get(const std::string& path) override {
        std::optional<std::string> data = ReadWhole(path);
        if (data) made_.push_back(path);
        return data;
    }
    void MarkReadOnly(const std::string& path) override {
        SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    void Hold(const std::string& path) override {
        held_[path] = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held_[path], INVALID_HANDLE_VALUE) << path;
    }
    void Release(const std::string& path) override {
        CloseHandle(held_[path]);
        held_.erase(path);
    }

    sys::Win32System real;

private:
    std::vector<std::string> made_;
    std::map<std::string, HANDLE> held_;
};

}  // namespace

TEST(RealFiles, FollowTheSharedTable) {
    RealWorld world;
    // EXPECT rather than ASSERT, so one failing case does not hide the rest.
    for (const FileCaseOutcome& c : RunFileCases(world)) EXPECT_EQ(c.got, c.expected) << c.what;
}
