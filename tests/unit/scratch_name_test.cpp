// The scratch-name rule against the table the installer's helper test reads
// too (tests/common/scratch_names.txt): the program and its uninstaller
// agree on which files are the program's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "settings/save.h"
#include "system/scratch_name.h"
#include "system/text16.h"

namespace {

// Puts the scratch-name predicate to two tests: names listed with their expected answers in a
// shared text file, and names built by the program's own generators, which must satisfy the same
// predicate.
std::vector<std::pair<std::string, bool>> Table() {
    std::ifstream in(TALVORA_TESTS_COMMON "/scratch_names.txt");
    std::vector<std::pair<std::string, bool>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, answer;
        fields >> name >> answer;
        // Any answer but yes, a missing one included, counts as no.
        rows.emplace_back(name, answer == "yes");
    }
    return rows;
}

TEST(ScratchName, TheTableOfNames) {
    auto rows = Table();
    // A file that fails to open yields no rows, and the loop would then pass without checking a
    // name.
    ASSERT_GE(rows.size(), 10u) << "the table is read";
    for (const auto& [name, scratch] : rows) EXPECT_EQ(sys::IsScratchName(sys::Utf16(name)), scratch) << name;
}

TEST(ScratchName, EveryNameMadeIsOneAndTheSaveMakesThem) {
    for (uint32_t digits : {0x0000u, 0x0A1Bu, 0x1234u, 0xFFFFu}) {
        std::u16string name = sys::ScratchName(static_cast<uint16_t>(digits));
        EXPECT_TRUE(sys::IsScratchName(name)) << sys::Utf8(name);
    }
    EXPECT_EQ(sys::Utf8(sys::ScratchName(0x0A1B)), "~kvr0A1B.tmp");
    uint32_t seed = 7;
    std::u16string made = settings::NextScratchName(u"C:\\Carpeta\\", &seed);
    // The folder is 3 + 7 + 1 = 11 characters, and this fatal check keeps substr(11) from running
    // on a shorter string.
    ASSERT_EQ(made.compare(0, 11, u"C:\\Carpeta\\"), 0);
    EXPECT_TRUE(sys::IsScratchName(made.substr(11))) << sys::Utf8(made);
}

}  // namespace
