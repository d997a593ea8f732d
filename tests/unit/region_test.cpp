// The options window's elliptic region: the window owns it once it takes
// it; one the window refuses is deleted, not left behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "program_fixture.h"

TEST(Region, ARefusedRegionIsDeletedAndATakenOneIsNot) {
    for (bool refused : {false, true}) {
        ProgramFixture f;
        f.system.regionFails = refused;
        f.Start();
        f.backend.Run([&] { f.form1().onOptions(); });
        auto regions = f.system.Calls("CreateEllipticRgn");
        ASSERT_EQ(regions.size(), 1u) << refused;
        std::string handle = regions[0].substr(regions[0].rfind(' ') + 1);
        std::vector<std::string> deleted = f.system.Calls("DeleteObject");
        EXPECT_EQ(deleted, refused ? std::vector<std::string>{"DeleteObject(" + handle + ")"}
                                   : std::vector<std::string>{})
            << refused;
        if (refused) {
            // Given back right after the refusal, before anything else.
            auto at = std::find(f.system.log.begin(), f.system.log.end(), "DeleteObject(" + handle + ")");
            ASSERT_NE(at, f.system.log.begin());
            EXPECT_EQ((at - 1)->rfind("SetWindowRgn(", 0), 0u) << *(at - 1);
        }
    }
}
