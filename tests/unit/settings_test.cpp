// The start-up load of the preferences and the read primitive.
#include <gtest/gtest.h>

#include "program_values.h"
#include "system/text16.h"
#include "settings/settings.h"
#include "tests/common/startup_cases.h"

namespace {

// Runs program starts and saves against a fake system and checks what they leave in its files,
// call log, icons and option boxes. Most tests seed the fake files, start a ProgramFixture and
// then look at the results, while the buffer and table tests call the settings functions directly.
// File builds the seeded text, and since it joins its parts with nothing between them, each part
// must be whole lines ending in CRLF. Faults such as read-only files or folders have to be set
// before Start to affect the load.
std::string File(const std::string& general, const std::string& preferences) {
    return "[GENERAL]\r\n" + general + "[PREFERENCIAS]\r\n" + preferences;
}

}  // namespace

TEST(StartupLoad, Matrix) {
    for (const StartupCase& c : StartupCases()) {
        StartupOutcome out = RunStartupCase(
            c, nullptr, "C:\\Program Files\\Talvora", [](const std::string&, const std::optional<std::string>&) {},
            [](const std::string&) { return std::optional<std::string>(); });
        EXPECT_EQ(out.showIcon, c.showIcon) << c.what;
        EXPECT_EQ(out.runAtStart, c.runAtStart) << c.what;
        EXPECT_EQ(out.iconAdded, c.iconAdded) << c.what;
        EXPECT_EQ(out.welcome, c.welcome) << c.what;
        EXPECT_EQ(out.writes, c.writes) << c.what;
        // A start that writes the defaults is held to one read and a start that writes nothing to
        // three, so an extra read on either path fails here.
        EXPECT_EQ(out.reads, c.writes ? 1u : 3u) << c.what;
        // A null fileAfter means the file must come out exactly as it went in.
        EXPECT_EQ(out.fileAfter, c.fileAfter ? c.fileAfter : c.file) << c.what;
    }
}

TEST(StartupLoad, LeavesThePanelHiddenAndTheRegistryAlone) {
    ProgramFixture f;
    f.Start();
    EXPECT_FALSE(f.form1().Visible());
    EXPECT_FALSE(f.runtime.TaskVisible());  // hidden with the icon
    EXPECT_TRUE(f.system.registry.empty());
}

TEST(StartupLoad, FirstRunWritesOnceThenLoadsTheOptionsWindowWithoutItsWindow) {
    ProgramFixture f;
    f.Start();
    std::vector<std::string> seen;
    // Every default is written on one scratch file beside the settings
    // file, which then takes its place once.
    const std::string folder = kPath.substr(0, kPath.rfind('\\') + 1);
    // The four digits of a scratch name vary, so the log is compared with them masked. XXXX has
    // the same length as the digits, which lets scratch.size() cover exactly the real name in the
    // replace below.
    const std::string scratch = folder + "~kvrXXXX.tmp";
    for (std::string line : f.system.log) {
        size_t at = line.find(folder + "~kvr");
        if (at != std::string::npos) line.replace(at, scratch.size(), scratch);
        // rfind with position 0 matches only at the start of the line, so this is a prefix test.
        // Kept lines are cut after their first closing parenthesis, and their order is the order
        // of the calls.
        if (line.rfind("WritePrivateProfileString", 0) == 0 || line.rfind("GetUserName", 0) == 0 ||
            line.rfind("GetComputerName", 0) == 0 || line.rfind("CreateEllipticRgn", 0) == 0 ||
            line.rfind("Shell_NotifyIcon", 0) == 0 || line.rfind("MoveFileEx", 0) == 0)
            seen.push_back(line.substr(0, line.find(')') + 1));
    }
    // No region: the options window's is made with its window, when it
    // first shows.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "WritePrivateProfileString(GENERAL, EXISTEESTEARCHIVO, 1, " + scratch + ")",
                        "WritePrivateProfileString(PREFERENCIAS, MOSTRARENBARRA, 1, " + scratch + ")",
                        "WritePrivateProfileString(PREFERENCIAS, EJECUTARALINI, 0, " + scratch + ")",
                        "MoveFileEx(" + scratch + ", " + kPath + ")",
                        "GetUserName(255)",
                        "GetComputerName(255)",
                        seen.at(6),
                        seen.at(7),
                    }));
    // In the list above, entries 6 and 7 are compared with themselves, which proves only that
    // there are eight entries; their content is checked here by prefix. With fewer entries, at()
    // throws and the test fails.
    EXPECT_EQ(seen.at(6).rfind("Shell_NotifyIcon(NIM_ADD", 0), 0u);
    // A first start's balloon comes last, over the icon just added.
    EXPECT_EQ(seen.at(7).rfind("Shell_NotifyIcon(NIM_MODIFY", 0), 0u);
    EXPECT_EQ(f.system.files[kPath],
              "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\n");
    EXPECT_EQ(f.form2().Peer(), nullptr);
}

TEST(StartupLoad, AnUnwritableFileMakesTheNextStartAFirstRunAgain) {
    ProgramFixture f;
    f.system.readOnlyFiles.insert(kPath);
    f.Start();
    // The box shows the default 1 although nothing could be stored.
    EXPECT_EQ(f.form2().Check1[0]->Value(), 1);
    // With no file there is no EXISTEESTEARCHIVO mark either, which is what makes the next start a
    // first run. count is used because operator[] would create the entry.
    EXPECT_EQ(f.system.files.count(kPath), 0u);
    EXPECT_FALSE(f.backend.Ended());
}

TEST(ReadSetting, StartsFromAFreshBufferAndKeepsOnlyTheCount) {
    sys::FakeSystem system;
    // The stored value begins with the whole default NoExiste, so a comparison by prefix would
    // take it for a missing key. Its length is 8 + 1 = 9.
    system.files[kPath] = File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=NoExiste0\r\nEJECUTARALINI=\r\n");
    settings::SettingBuffer b;
    settings::ReadSetting(system, b, sys::Utf16(kPath), "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste");
    EXPECT_EQ(b.SettingValue, "NoExiste0");
    EXPECT_EQ(b.SettingLength, 9);
    settings::ReadSetting(system, b, sys::Utf16(kPath), "PREFERENCIAS", "EJECUTARALINI", "NoExiste");
    EXPECT_EQ(b.SettingLength, 0);
    // The buffer held NoExiste0 a moment ago, so 255 NULs show that it was refilled before the
    // read. An empty value leaves it untrimmed, so emptiness must be judged by SettingLength.
    EXPECT_EQ(b.SettingValue, std::string(255, '\0'));  // equals no literal
    settings::ReadSetting(system, b, u"", "GENERAL", "EXISTEESTEARCHIVO", "-1");
    EXPECT_EQ(system.log.back(), "GetPrivateProfileString(GENERAL, EXISTEESTEARCHIVO, -1, 255, (null))");
}

TEST(PreferencesTable, AThirdRowIsLoadedSavedAndRestored) {
    // Two real rows plus one the program does not have: load, save and restore must follow the
    // table passed in. The leading 2 is the number setBox receives.
    const settings::Preference rows[3] = {settings::kPreferencesTable[0], settings::kPreferencesTable[1],
                                          {2, "TERCERA", 0, false, nullptr}};
    const settings::Preferences table{rows, 3};
    sys::FakeSystem system;
    system.files[kPath] = File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=1\r\nTERCERA=1\r\n");
    settings::Location located;
    located.SettingsPath = sys::Utf16(kPath);
    std::map<int, int> boxes;
    auto setBox = [&](int i, int v) { boxes[i] = v; };
    settings::SettingBuffer buffer;
    settings::LoadAtStartup(system, buffer, located, setBox, table);
    EXPECT_EQ(boxes[2], 1) << "loaded";

    // Values match the rows by position, so the last 0 is for TERCERA, whose stored value is still
    // 1.
    std::vector<std::optional<int>> values{1, std::nullopt, 0};
    ASSERT_TRUE(settings::StoreSettings(system, located.SettingsPath, settings::AcceptedEntries(table, values)));
    char text[256];
    uint32_t n = sys::ProfileRead(system.files[kPath], "PREFERENCIAS", "TERCERA", "", text, 255);
    EXPECT_EQ(std::string(text, n), "0") << "saved";

    // Set away from the stored 0, so that neither this leftover 1 nor the lambda's 9 can pass for
    // a restored value.
    boxes[2] = 1;
    EXPECT_TRUE(settings::ReadStored(system, buffer, located, setBox, [](int) { return 9; }, table));
    EXPECT_EQ(boxes[2], 0) << "restored";
}

TEST(StartupLoad, TheBalloonWaitsWhileTheFirstStartsPreferencesCannotBeStored) {
    ProgramFixture f;
    // Only the two preferences fail to store. The icon must still appear, and just the balloon is
    // held back.
    f.system.keysThatFail = {"MOSTRARENBARRA", "EJECUTARALINI"};
    f.Start();
    EXPECT_FALSE(f.system.icons.empty());
    EXPECT_TRUE(f.system.balloons.empty()) << "the next start is a first start again";
}

TEST(CopyRecord, NamesTheExecutableWhoseSettingsAreInTheUsersFolder) {
    const std::string record = "C:\\Users\\usuario\\AppData\\Local\\Talvora\\Copia.kvr";
    auto utf16le = [](const std::string& ascii) {
        // The explicit length 2 takes just the two bytes of the UTF-16LE byte order mark.
        std::string bytes("\xFF\xFE", 2);
        // Braces make a two-byte string, so C becomes 43 00. Parentheses would mean a count and a
        // fill character, giving 67 NULs. The zero high byte is right for ASCII only.
        for (char c : ascii) bytes += std::string{c, '\0'};
        return bytes;
    };
    struct Case {
        const char* what;
        bool besideThere;
    } cases[] = {{"carried over", true}, {"a first start there", false}};
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.ownPath = "C:\\Program Files\\Talvora\\Talvo.EXE";
        // The process list spells the name in lower case and ownPath does not; the record must
        // keep the spelling of ownPath.
        f.system.processes = {"explorer.exe", "talvo.exe"};
        f.system.readOnlyFolders.insert(kFolder);
        if (c.besideThere) f.system.files[kPath] = File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=0\r\n");
        f.Start();
        // Fatal and by count, since operator[] below would insert an empty record where none was
        // written.
        ASSERT_TRUE(f.system.files.count(record)) << c.what;
        EXPECT_EQ(f.system.files[record], utf16le("C:\\Program Files\\Talvora\\Talvo.EXE"))
            << c.what << ": as GetModuleFileNameW gives it, no line end";
        // Removed so that the next check can only be met by a record the save itself writes, not
        // by the one left from the start.
        f.system.files.erase(record);
        Accept(f, 1, 0);
        EXPECT_EQ(f.system.files[record], utf16le("C:\\Program Files\\Talvora\\Talvo.EXE")) << c.what << ": at a save";
    }
    // Saves beside the executable leave the user's folder alone.
    ProgramFixture beside;
    beside.Start();
    Accept(beside, 1, 0);
    EXPECT_EQ(beside.system.files.count(record), 0u);
}

TEST(BackBeside, OnceTheFolderCanBeWrittenTheFileBesideWinsWhateverTheClocksSay) {
    ProgramFixture f;
    f.system.readOnlyFolders.insert(kFolder);
    // OTRA is a key the program's settings do not use here; it shows later whether the whole file
    // was carried or just the known preferences.
    f.system.files[kPath] = File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\nOTRA=x\r\n");
    f.Start();
    ASSERT_TRUE(f.system.files.count(kOwn));
    // The start had to put the settings in kOwn; from here on the folder accepts writes, so the
    // next save can go back to kPath.
    f.system.readOnlyFolders.clear();
    Accept(f, 0, 0);
    char text[256];
    uint32_t n = sys::ProfileRead(f.system.files[kPath], "PREFERENCIAS", "MOSTRARENBARRA", "", text, 255);
    EXPECT_EQ(std::string(text, n), "0") << "saved beside the executable";
    n = sys::ProfileRead(f.system.files[kPath], "PREFERENCIAS", "OTRA", "", text, 255);
    EXPECT_EQ(std::string(text, n), "x") << "carried back whole";
    // The user's copy written later by the clocks' account: the file beside is still the one.
    ProgramFixture next;
    f.system.CarryTo(next.system);
    // kOwn is stamped 1000 later than kPath, so a choice by the newest time would pick the wrong
    // file.
    next.system.fileTimes[kOwn] = next.system.fileTimes[kPath] + 1000;
    next.Start();
    EXPECT_EQ(next.form2().Check1[0]->Value(), 0);
    EXPECT_TRUE(next.system.icons.empty());
}
