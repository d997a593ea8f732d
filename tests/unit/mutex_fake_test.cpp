// The fake's named mutexes against the table the real ones also run, and
// what only the fake can stage: other processes' and other users' mutexes.
#include <gtest/gtest.h>

#include "tests/common/mutex_cases.h"
#include "system/fake/system.h"

TEST(FakeMutex, FollowsTheSharedTable) {
    for (const MutexCase& c : MutexCases()) {
        sys::FakeSystem fake;
        EXPECT_EQ(RunMutexCase(fake, c, "Talvora prueba "), c.errors) << c.what;
        EXPECT_TRUE(fake.MutexesHeld().empty()) << c.what;
    }
}

TEST(FakeMutex, OtherProcessesAndNamespaces) {
    sys::FakeSystem fake;
    fake.mutexesElsewhere = {"Global\\a"};
    fake.mutexesDenied = {"Global\\b"};
    uint32_t error = 1;
    EXPECT_NE(fake.CreateNamedMutex("Global\\a", &error), 0u);
    EXPECT_EQ(error, 183u);
    EXPECT_EQ(fake.CreateNamedMutex("Global\\b", &error), 0u);
    EXPECT_EQ(error, 5u);
    fake.globalNamespace = false;
    EXPECT_EQ(fake.CreateNamedMutex("Global\\c", &error), 0u);
    EXPECT_EQ(error, 3u);
    EXPECT_NE(fake.CreateNamedMutex("c", &error), 0u);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(fake.MutexesHeld(), (std::multiset<std::string>{"Global\\a", "c"}));
}
