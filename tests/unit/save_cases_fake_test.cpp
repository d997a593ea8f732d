// The fake platform's file calls under the settings save, against the
// table the real ones also run.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/common/save_cases.h"
#include "system/fake/system.h"

namespace {

constexpr uint64_t kNow = 1000000000000000ull;

class FakeSaveWorld : public SaveWorld {
public:
    FakeSaveWorld() { fake.timeNow = kNow; }
    sys::System& System() override { return fake; }
    std::string Folder() override {
        std::string folder = "C:\\casos\\" + std::to_string(++folders_);
        fake.folders.insert(folder);
        return folder + "\\";
    }
    void MakeFolder(const std::string& path) override { fake.folders.insert(path); }
    void Put(const std::string& path, const std::string& bytes, int ageMinutes) override {
        fake.files[path] = bytes;
        fake.fileTimes[path] = kNow - static_cast<uint64_t>(ageMinutes) * 60 * 10000000;
    }
    std::optional<std::string> Get(const std::string& path) override {
        auto it = fake.files.find(path);
        if (it == fake.files.end()) return std::nullopt;
        return it->second;
    }
    void MarkReadOnly(const std::string& path) override { fake.readOnlyFiles.insert(path); }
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
        std::sort(names.begin(), names.end());
        return names;
    }

    sys::FakeSystem fake;

private:
    int folders_ = 0;
};

}  // namespace

TEST(FakeSave, FollowsTheSharedTable) {
    FakeSaveWorld world;
    for (const SaveCaseOutcome& c : RunSaveCases(world)) EXPECT_EQ(c.got, c.expected) << c.what;
}
