// The fake platform's files against the table the real ones also run.
#include <gtest/gtest.h>

#include <set>

#include "tests/common/file_cases.h"
#include "system/fake/system.h"

namespace {

// Adapts the in-memory fake to the interface the shared cases run against, so each operation edits
// the fake's own tables directly instead of going through the calls under test.
class FakeWorld : public FileWorld {
public:
    sys::System& System() override { return fake; }
    std::string Folder() override { return "C:\\casos\\"; }
    void MakeFolder(const std::string& path) override { fake.folders.insert(path); }
    void Put(const std::string& path, const std::string& bytes) override { fake.files[path] = bytes; }
    std::optional<std::string> Get(const std::string& path) override {
        auto it = fake.files.find(path);
        // Looked up with find, because indexing would create the file being asked about.
        if (it == fake.files.end()) return std::nullopt;
        return it->second;
    }
    void MarkReadOnly(const std::string& path) override { fake.readOnlyFiles.insert(path); }
    // The largest time the field can hold, so the hold lasts until Release erases it.
    void Hold(const std::string& path) override { fake.heldUntil[path] = UINT32_MAX; }
    void Release(const std::string& path) override { fake.heldUntil.erase(path); }

    sys::FakeSystem fake;
};

}  // namespace

TEST(FakeFiles, FollowTheSharedTable) {
    FakeWorld world;
    for (const FileCaseOutcome& c : RunFileCases(world)) EXPECT_EQ(c.got, c.expected) << c.what;
}
