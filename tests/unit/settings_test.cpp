// The start-up load of the preferences and the read primitive.
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "settings/settings.h"

namespace {

const std::string kPath = "c:\\program files\\talvora\\Settings.kvr";

std::string File(const std::string& general, const std::string& preferences) {
    return "[GENERAL]\r\n" + general + "[PREFERENCIAS]\r\n" + preferences;
}

}  // namespace

TEST(StartupLoad, Matrix) {
    struct Case {
        const char* what;
        std::optional<std::string> file;
        int showIcon, runAtStart;
        bool iconAdded;
        size_t writes;
    } cases[] = {
        {"first run, no file", std::nullopt, 1, 0, true, 3},
        {"marker -1 is a first run", File("EXISTEESTEARCHIVO=-1\r\n", "MOSTRARENBARRA=0\r\nEJECUTARALINI=1\r\n"), 1, 0,
         true, 3},
        {"marker only: both keys missing", File("EXISTEESTEARCHIVO=1\r\n", ""), 1, 0, true, 0},
        {"icon off", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=0\r\nEJECUTARALINI=0\r\n"), 0, 0, false, 0},
        {"both on", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=1\r\nEJECUTARALINI=1\r\n"), 1, 1, true, 0},
        {"other values", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=si\r\nEJECUTARALINI=11\r\n"), 1, 0, true, 0},
        {"a trailing blank is dropped: 0 is off", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=0 \r\nEJECUTARALINI=1x\r\n"),
         0, 0, false, 0},
        {"00 is on", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=00\r\n"), 1, 0, true, 0},
        {"empty values", File("EXISTEESTEARCHIVO=\r\n", "MOSTRARENBARRA=\r\nEJECUTARALINI=\r\n"), 1, 0, true, 0},
        {"unknown marker", File("EXISTEESTEARCHIVO=7\r\n", "MOSTRARENBARRA=0\r\n"), 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        if (c.file) f.system.files[kPath] = *c.file;
        f.Start();
        EXPECT_EQ(f.form2().Check1[0]->Value(), c.showIcon) << c.what;
        EXPECT_EQ(f.form2().Check1[1]->Value(), c.runAtStart) << c.what;
        EXPECT_EQ(f.system.icons.size(), c.iconAdded ? 1u : 0u) << c.what;
        EXPECT_EQ(f.system.Calls("WritePrivateProfileString").size(), c.writes) << c.what;
        EXPECT_EQ(f.system.Calls("GetPrivateProfileString").size(), c.writes ? 1u : 3u) << c.what;
        EXPECT_EQ(f.runtime.TaskVisible(), !c.iconAdded) << c.what;
        EXPECT_FALSE(f.form1().Visible()) << c.what;
        EXPECT_TRUE(f.system.registry.empty()) << c.what;
    }
}

TEST(StartupLoad, FirstRunWritesInOrderAndLoadsTheOptionsWindowBetween) {
    ProgramFixture f;
    f.Start();
    std::vector<std::string> seen;
    for (const std::string& line : f.system.log) {
        if (line.rfind("WritePrivateProfileString", 0) == 0 || line.rfind("GetUserName", 0) == 0 ||
            line.rfind("GetComputerName", 0) == 0 || line.rfind("CreateEllipticRgn", 0) == 0 ||
            line.rfind("Shell_NotifyIcon", 0) == 0)
            seen.push_back(line.substr(0, line.find(')') + 1));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "WritePrivateProfileString(GENERAL, EXISTEESTEARCHIVO, 1, " + kPath + ")",
                        "WritePrivateProfileString(PREFERENCIAS, MOSTRARENBARRA, 1, " + kPath + ")",
                        "GetUserName(255)",
                        "GetComputerName(255)",
                        "WritePrivateProfileString(PREFERENCIAS, EJECUTARALINI, 0, " + kPath + ")",
                        "CreateEllipticRgn(0, 0, 320, 240)",
                        seen.back(),
                    }));
    EXPECT_EQ(seen.back().rfind("Shell_NotifyIcon(NIM_ADD", 0), 0u);
    EXPECT_EQ(f.system.files[kPath],
              "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\n");
}

TEST(StartupLoad, AnUnwritableFileMakesTheNextStartAFirstRunAgain) {
    ProgramFixture f;
    f.system.readOnlyFiles.insert(kPath);
    f.Start();
    EXPECT_EQ(f.form2().Check1[0]->Value(), 1);
    EXPECT_EQ(f.system.files.count(kPath), 0u);
    EXPECT_FALSE(f.backend.Ended());
}

TEST(ReadSetting, StartsFromAFreshBufferAndKeepsOnlyTheCount) {
    sys::FakeSystem system;
    system.files[kPath] = File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=NoExiste0\r\nEJECUTARALINI=\r\n");
    SettingBuffer b;
    ReadSetting(system, b, kPath, "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste");
    EXPECT_EQ(b.SettingValue, "NoExiste0");
    EXPECT_EQ(b.SettingLength, 9);
    ReadSetting(system, b, kPath, "PREFERENCIAS", "EJECUTARALINI", "NoExiste");
    EXPECT_EQ(b.SettingLength, 0);
    EXPECT_EQ(b.SettingValue, std::string(255, '\0'));  // equals no literal
    ReadSetting(system, b, "", "GENERAL", "EXISTEESTEARCHIVO", "-1");
    EXPECT_EQ(system.log.back(), "GetPrivateProfileString(GENERAL, EXISTEESTEARCHIVO, -1, 255, (null))");
}
