// The fake initialization files against the table the real ones also run.
#include <gtest/gtest.h>

#include "tests/common/profile_cases.h"
#include "system/fake/system.h"

// Runs each shared case on the fake's initialization files and compares the strings read, their
// counts and, where the case gives one, the resulting file.
TEST(FakeProfile, FollowsTheSharedTable) {
    const std::string path = "c:\\talvora\\Settings.kvr";
    for (const ProfileCase& c : ProfileCases()) {
        ProfileOutcome out = RunProfileCaseOnFake(c, path);
        EXPECT_EQ(out.reads, c.expectedReads) << c.name;
        // A count is the string's length without a closing null: "abc" counts 3.
        for (size_t i = 0; i < out.reads.size(); ++i) EXPECT_EQ(out.counts[i], out.reads[i].size()) << c.name;
        if (c.expectedFile) {
            EXPECT_EQ(out.file, c.expectedFile) << c.name;
        }
    }
}

TEST(FakeProfile, NoFileNameMeansTheWindowsFile) {
    sys::FakeSystem fake;
    fake.WriteIniString("GENERAL", "EXISTEESTEARCHIVO", "1", nullptr);
    // The fake keys it by the bare name, with no folder in front.
    EXPECT_EQ(fake.files.count("win.ini"), 1u);
}
