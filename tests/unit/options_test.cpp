// "&Aceptar" and "&Cancelar": what reaches the file, the Run key and the icon.
#include <gtest/gtest.h>

#include "dialogs/options.h"
#include "program_values.h"
#include "settings/autostart.h"

namespace {

const std::string& kData = kRunData;

enum class RunKey { Missing, Empty, Off, On };

std::string FileWith(RunKey run) {
    std::string file = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\n";
    if (run == RunKey::Empty) file += "EJECUTARALINI=\r\n";
    if (run == RunKey::Off) file += "EJECUTARALINI=0\r\n";
    if (run == RunKey::On) file += "EJECUTARALINI=1\r\n";
    return file;
}

struct Options : ::testing::Test, ProgramFixture {
    void Open() {
        backend.Run([&] { form2().SetVisible(true); });
    }
};

}  // namespace

TEST_F(Options, AcceptMatrix) {
    struct Case {
        const char* what;
        int icon, run;
        bool found;
        RunKey stored;
        bool machineWritable, userWritable;
        std::vector<std::string> machineBefore, userBefore;  // values present before
        // expected
        std::string showIcon, runAtStart;
        bool machineValue, userValue;
        const char* message;
    } cases[] = {
        {"icon only", 1, 0, true, RunKey::Off, true, true, {}, {}, "1", "0", false, false, nullptr},
        {"nothing", 0, 0, true, RunKey::Off, true, true, {}, {}, "0", "0", false, false, nullptr},
        {"autostart, key missing", 1, 1, true, RunKey::Missing, true, true, {}, {}, "1", "1", true, false, nullptr},
        {"autostart, key 0", 0, 1, true, RunKey::Off, true, true, {}, {}, "0", "1", true, false, nullptr},
        {"autostart, key empty: nothing registered", 1, 1, true, RunKey::Empty, true, true, {}, {}, "1", "", false,
         false, nullptr},
        {"executable not found", 0, 1, false, RunKey::Off, true, true, {}, {}, "0", "0", false, false,
         options::kNotFoundMessage},
        {"no machine rights: for this user", 1, 1, true, RunKey::Off, false, true, {}, {}, "1", "1", false, true,
         nullptr},
        {"no rights at all", 1, 1, true, RunKey::Off, false, false, {}, {}, "1", "0", false, false,
         options::kAutostartMessage},
        {"machine value moves out the user's", 1, 1, true, RunKey::Off, true, true, {}, {kUser}, "1", "1", true, false,
         nullptr},
        {"off removes the machine value", 1, 0, true, RunKey::On, true, true, {kMachine}, {}, "1", "0", false, false,
         nullptr},
        {"off without machine rights removes the user's", 1, 0, true, RunKey::On, false, true, {}, {kUser}, "1", "0",
         false, false, nullptr},
        {"off with a machine value it cannot remove", 1, 0, true, RunKey::On, false, true, {kMachine}, {}, "1", "1", true,
         false, options::kAutostartMessage},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.files[kPath] = FileWith(c.stored);
        if (!c.found) f.system.processes = {"explorer.exe"};
        for (const std::string& v : c.machineBefore) f.system.registry[v] = "old";
        for (const std::string& v : c.userBefore) f.system.registry[v] = "old";
        if (!c.machineWritable) f.system.readOnlyRoots.insert(sys::kHkeyLocalMachine);
        if (!c.userWritable) f.system.readOnlyRoots.insert(sys::kHkeyCurrentUser);
        f.Start();
        Form2& form = f.form2();
        f.backend.Run([&] { form.SetVisible(true); });
        form.Check1[0]->SetValue(c.icon);
        form.Check1[1]->SetValue(c.run);
        ASSERT_TRUE(f.backend.UserClick(form.Command5)) << c.what;

        char buffer[256];
        auto read = [&](const char* section, const char* key) {
            uint32_t n = sys::ProfileRead(f.system.files[kPath], section, key, "(none)", buffer, 255);
            return std::string(buffer, n);
        };
        EXPECT_EQ(read("PREFERENCIAS", "MOSTRARENBARRA"), c.showIcon) << c.what;
        EXPECT_EQ(read("PREFERENCIAS", "EJECUTARALINI"), c.runAtStart) << c.what;
        EXPECT_EQ(read("GENERAL", "EXISTEESTEARCHIVO"), "1") << c.what;
        EXPECT_EQ(f.system.registry.count(kMachine), c.machineValue ? 1u : 0u) << c.what;
        EXPECT_EQ(f.system.registry.count(kUser), c.userValue ? 1u : 0u) << c.what;
        for (const std::string& v : {kMachine, kUser}) {
            if (f.system.registry.count(v) && c.run == 1) {
                EXPECT_EQ(f.system.registry[v], kData) << c.what;
            }
        }
        EXPECT_EQ(f.system.icons.size(), c.icon ? 1u : 0u) << c.what;
        std::vector<std::string> prompts;
        for (auto& box : f.backend.MessageBoxes()) {
            prompts.push_back(box.prompt);
            EXPECT_EQ(box.title, "Talvora");
            EXPECT_EQ(box.buttons, tk::kMbOkOnly);
        }
        EXPECT_EQ(prompts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.what;
        EXPECT_FALSE(form.Visible()) << c.what;
        // The box shows what Windows will do: the file says on and a Run
        // value starts this copy.
        bool started = f.system.registry[kMachine] == kData || f.system.registry[kUser] == kData;
        EXPECT_EQ(form.Check1[1]->Value(), c.runAtStart == "1" && started ? 1 : 0) << c.what;
    }
}

TEST_F(Options, AcceptWritesInOrderAroundTheIcon) {
    system.files[kPath] = FileWith(RunKey::Off);
    Start();
    Open();
    form2().Check1[0]->SetValue(1);
    form2().Check1[1]->SetValue(1);
    system.ClearLog();
    ASSERT_TRUE(backend.UserClick(form2().Command5));
    std::vector<std::string> seen;
    for (const std::string& line : system.log) {
        if (line.rfind("WritePrivate", 0) == 0 || line.rfind("Shell", 0) == 0 || line.rfind("RegSet", 0) == 0 ||
            line.rfind("GetPrivate", 0) == 0 || line.rfind("MoveFileEx", 0) == 0)
            seen.push_back(line.substr(0, line.find(',')));
    }
    // The values of one accept in one replacement of the file, and the Run
    // value once the file says so.
    EXPECT_EQ(seen, (std::vector<std::string>{"Shell_NotifyIcon(NIM_ADD", "GetPrivateProfileString(PREFERENCIAS",
                                              "WritePrivateProfileString(PREFERENCIAS",
                                              "WritePrivateProfileString(PREFERENCIAS",
                                              "WritePrivateProfileString(GENERAL", seen.at(5),
                                              "RegSetValueEx(Talvora1.0"}));
    EXPECT_EQ(system.Calls("MoveFileEx").size(), 1u);
    EXPECT_EQ(system.Calls("RegSetValueEx"),
              (std::vector<std::string>{"RegSetValueEx(Talvora1.0, 0, 1, \"\"c:\\program files\\talvora\\talvo.exe\"\\0\", 74)"}));
}

TEST_F(Options, AcceptingTheIconTwiceSendsTwoAddsAndKeepsOneIcon) {
    Start();
    for (int i = 0; i < 2; ++i) {
        Open();
        ASSERT_TRUE(backend.UserClick(form2().Command5));
    }
    EXPECT_EQ(system.Calls("Shell_NotifyIcon(NIM_ADD").size(), 3u);  // start-up and two accepts
    EXPECT_EQ(system.icons.size(), 1u);
    EXPECT_TRUE(backend.MessageBoxes().empty());
}

TEST_F(Options, CancelCopiesOnlyAnExact1Back) {
    struct Case {
        const char* showIcon;
        const char* runAtStart;
        int box0, box1;
    } cases[] = {{"1", "1", 1, 1}, {"0", "0", 0, 0}, {nullptr, nullptr, 0, 0}, {"", "", 0, 0},
                 {"1x", "si", 0, 0}, {"2", "1", 0, 1}};
    for (const Case& c : cases) {
        ProgramFixture f;
        std::string file = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\n";
        if (c.showIcon) file += std::string("MOSTRARENBARRA=") + c.showIcon + "\r\n";
        if (c.runAtStart) file += std::string("EJECUTARALINI=") + c.runAtStart + "\r\n";
        f.system.files[kPath] = file;
        StartedByWindows(f.system);
        f.Start();
        f.backend.Run([&] { f.form2().SetVisible(true); });
        f.form2().Check1[0]->SetValue(1 - c.box0);
        f.form2().Check1[1]->SetValue(1 - c.box1);
        f.system.ClearLog();
        ASSERT_TRUE(f.backend.UserClick(f.form2().Command6));
        EXPECT_EQ(f.form2().Check1[0]->Value(), c.box0) << (c.showIcon ? c.showIcon : "missing");
        EXPECT_EQ(f.form2().Check1[1]->Value(), c.box1);
        EXPECT_FALSE(f.form2().Visible());
        EXPECT_TRUE(f.system.Calls("Write").empty());
        EXPECT_TRUE(f.system.Calls("Shell").empty());
        EXPECT_TRUE(f.system.Calls("Reg").empty());
        EXPECT_EQ(f.system.files[kPath], file);
    }
}

TEST_F(Options, TheCloseBoxCancelsAndKeepsTheWindow) {
    system.files[kPath] = FileWith(RunKey::On);
    StartedByWindows(system);
    Start();
    Open();
    form2().Check1[0]->SetValue(0);
    form2().Check1[1]->SetValue(0);
    backend.UserClose(form2());
    ASSERT_TRUE(program.form2.Loaded());
    EXPECT_FALSE(form2().Visible());
    EXPECT_EQ(form2().Check1[0]->Value(), 1);
    EXPECT_EQ(form2().Check1[1]->Value(), 1);
    // The shape stays: the window was never made again.
    EXPECT_EQ(system.Calls("SetWindowRgn").size(), 1u);
}

TEST_F(Options, EveryAcceptAndCancelAppendsASnapshot) {
    Start();
    size_t start = form3().lstApp4.ListCount();
    for (int i = 0; i < 3; ++i) {
        Open();
        ASSERT_TRUE(backend.UserClick(i % 2 ? form2().Command6 : form2().Command5));
    }
    EXPECT_EQ(static_cast<size_t>(form3().lstApp4.ListCount()), start * 4);
}

TEST(Autostart, RunCommandIsQuoted) {
    // What Windows starts at logon: the program named inside the command's
    // first pair of double quotes, or else up to its first space. It is the
    // executable itself, folders with spaces included, and nothing follows.
    for (std::u16string exe : {u"c:\\program files\\talvora\\talvo.exe", u"c:\\apps\\talvo.exe",
                               u"d:\\mis cosas\\un programa\\talvo.exe"}) {
        std::u16string command = autostart::RunCommandFor(exe);
        ASSERT_FALSE(command.empty());
        ASSERT_EQ(command.front(), u'"') << "unquoted, the program would end at the first space";
        size_t close = command.find(u'"', 1);
        EXPECT_EQ(command.substr(1, close - 1), exe);
        EXPECT_EQ(close, command.size() - 1) << "nothing after the program";
    }
}

namespace {

const std::string kApproved = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// A "disabled" mark as the Task Manager writes it: the state, then the
// time of the change.
std::string Mark(char state) { return std::string(1, state) + std::string(11, '\x01'); }

}  // namespace

TEST(AutostartBox, ShowsWhatWindowsWillDoAtTheStartAtCancelAndAfterAccept) {
    struct Case {
        const char* what;
        RunKey stored;
        std::map<std::string, std::string> planted;  // registry values
        bool wow64;
        int box;
    } cases[] = {
        {"file off, a Run value", RunKey::Off, {{kMachine, kData}}, false, 0},
        {"file on, no Run value", RunKey::On, {}, false, 0},
        {"file on, a Run value of another copy", RunKey::On, {{kMachine, "\"d:\\otra\\talvo.exe\""}}, false, 0},
        {"file on, the machine's names it", RunKey::On, {{kMachine, kData}}, false, 1},
        {"file on, unquoted in other letters", RunKey::On, {{kUser, "C:\\Program Files\\Talvora\\TALVO.EXE"}}, false, 1},
        {"a mark 02 is enabled", RunKey::On, {{kMachine, kData}, {"HKLM" + kApproved + "\\Talvora1.0", Mark(2)}}, false, 1},
        {"a mark 06 is enabled", RunKey::On, {{kMachine, kData}, {"HKLM" + kApproved + "\\Talvora1.0", Mark(6)}}, false, 1},
        {"a mark 03 is disabled", RunKey::On, {{kMachine, kData}, {"HKLM" + kApproved + "\\Talvora1.0", Mark(3)}}, false, 0},
        {"the user's disabled", RunKey::On, {{kUser, kData}, {"HKCU" + kApproved + "\\Talvora1.0", Mark(3)}}, false, 0},
        {"the machine's disabled, the user's enabled", RunKey::On,
         {{kMachine, kData}, {kUser, kData}, {"HKLM" + kApproved + "\\Talvora1.0", Mark(3)}}, false, 1},
        {"64-bit Windows: the machine's mark in Run32", RunKey::On,
         {{kMachine, kData}, {"HKLM" + kApproved + "32\\Talvora1.0", Mark(3)}}, true, 0},
        {"64-bit Windows: a mark in Run is a 64-bit value's", RunKey::On,
         {{kMachine, kData}, {"HKLM" + kApproved + "\\Talvora1.0", Mark(3)}}, true, 1},
        {"32-bit Windows: Run32 is no mark of ours", RunKey::On,
         {{kMachine, kData}, {"HKLM" + kApproved + "32\\Talvora1.0", Mark(3)}}, false, 1},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.files[kPath] = FileWith(c.stored);
        for (const auto& v : c.planted) f.system.registry[v.first] = v.second;
        f.system.wow64 = c.wow64;
        f.Start();
        EXPECT_EQ(f.form2().Check1[1]->Value(), c.box) << c.what << ", at the start";
        EXPECT_TRUE(f.system.Calls("Reg").empty()) << c.what << ": a start only reads";
        EXPECT_TRUE(f.system.Calls("Write").empty()) << c.what;
        f.backend.Run([&] { f.form2().SetVisible(true); });
        f.form2().Check1[1]->SetValue(1 - c.box);
        ASSERT_TRUE(f.backend.UserClick(f.form2().Command6));
        EXPECT_EQ(f.form2().Check1[1]->Value(), c.box) << c.what << ", at cancel";
        EXPECT_TRUE(f.system.Calls("Reg").empty()) << c.what << ": a cancel only reads";
        // An accept of the icon alone with the box as shown.
        f.system.ClearLog();
        Accept(f, 1, c.box);
        EXPECT_EQ(f.form2().Check1[1]->Value(), c.box) << c.what << ", after accept";
        EXPECT_TRUE(Prompts(f).empty()) << c.what;
    }
}

TEST(AutostartBox, CheckingItMakesWindowsStartThisCopyAndClearingItRunsTheOffPath) {
    ProgramFixture f;
    f.system.files[kPath] = FileWith(RunKey::On);
    f.system.registry[kMachine] = kData;
    f.system.registry["HKLM" + kApproved + "\\Talvora1.0"] = Mark(3);
    f.system.registry["HKCU" + kApproved + "\\Otro"] = Mark(3);
    f.Start();
    ASSERT_EQ(f.form2().Check1[1]->Value(), 0);
    Accept(f, 1, 1);
    EXPECT_EQ(f.system.registry.count("HKLM" + kApproved + "\\Talvora1.0"), 0u) << "the disabled mark removed";
    EXPECT_EQ(f.system.registry.count("HKCU" + kApproved + "\\Otro"), 1u) << "another program's stays";
    EXPECT_EQ(f.system.registry[kMachine], kData);
    EXPECT_EQ(f.form2().Check1[1]->Value(), 1);
    EXPECT_TRUE(Prompts(f).empty());

    // A value another tool removed is not written back by a later start or cancel.
    f.system.registry.erase(kMachine);
    ProgramFixture next;
    f.system.CarryTo(next.system);
    next.Start();
    EXPECT_EQ(next.form2().Check1[1]->Value(), 0);
    next.backend.Run([&] { next.form2().SetVisible(true); });
    ASSERT_TRUE(next.backend.UserClick(next.form2().Command6));
    EXPECT_EQ(next.system.registry.count(kMachine), 0u);
    EXPECT_TRUE(next.system.Calls("RegSet").empty());
}

TEST(AutostartBox, ARunValueFollowsTheFileNeverAFailedSave) {
    ProgramFixture f;
    f.system.files[kPath] = FileWith(RunKey::Off);
    f.Start();
    f.system.fullFolders.insert(kFolder);
    f.system.readOnlyFolders.insert("C:\\Users\\usuario\\AppData\\Local\\");
    Accept(f, 1, 1);
    EXPECT_EQ(Prompts(f), std::vector<std::string>{options::kSaveMessage});
    EXPECT_EQ(f.system.files[kPath], FileWith(RunKey::Off));
    EXPECT_EQ(f.system.registry.count(kMachine), 0u) << "the file still says off";
    EXPECT_TRUE(f.system.Calls("RegSet").empty());
    EXPECT_EQ(f.form2().Check1[1]->Value(), 0);
}

TEST(AutostartBox, ACopyInTheProfileTakesTheRunValueFromAnEarlierInstall) {
    ProgramFixture f;
    f.system.ownPath = "C:\\Users\\usuario\\Talvora\\talvo.exe";
    f.system.registry[kMachine] = kData;  // left by an install in Program Files
    f.Start();
    Accept(f, 1, 1);
    EXPECT_EQ(f.system.registry.count(kMachine), 0u) << "one value only";
    EXPECT_EQ(f.system.registry[kUser], std::string("\"c:\\users\\usuario\\talvora\\talvo.exe\"") + '\0');
    EXPECT_EQ(f.form2().Check1[1]->Value(), 1);
}

TEST(AcceptOrder, MessagesComeOnceTheFileIsSavedAndTheIconApplied) {
    struct Case {
        const char* what;
        bool found;
        bool machineLocked;  // a machine value that cannot be removed
        const char* message;
    } cases[] = {
        {"executable not found", false, false, options::kNotFoundMessage},
        {"the Run value cannot be removed", true, true, options::kAutostartMessage},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.files[kPath] = FileWith(RunKey::On);
        if (c.machineLocked) {
            f.system.registry[kMachine] = kData;
            f.system.readOnlyRoots.insert(sys::kHkeyLocalMachine);
        }
        if (!c.found) f.system.processes = {"explorer.exe"};
        f.Start();
        std::string fileAtBox;
        size_t iconsAtBox = 99;
        f.backend.onMessageBox = [&](const tk::MessageBoxCall&) {
            fileAtBox = f.system.files[kPath];
            iconsAtBox = f.system.icons.size();
            return 1;
        };
        Accept(f, 0, c.found ? 0 : 1);
        EXPECT_EQ(Prompts(f), std::vector<std::string>{c.message}) << c.what;
        char buffer[256];
        uint32_t n = sys::ProfileRead(fileAtBox, "PREFERENCIAS", "MOSTRARENBARRA", "", buffer, 255);
        EXPECT_EQ(std::string(buffer, n), "0") << c.what << ": saved before the box";
        EXPECT_EQ(iconsAtBox, 0u) << c.what << ": the icon removed before the box";
        EXPECT_EQ(f.system.Calls("MoveFileEx").size(), 1u) << c.what << ": one replacement";
    }
}
