// "&Aceptar" and "&Cancelar": what reaches the file, the Run key and the icon.
#include <gtest/gtest.h>

#include "dialogs/options.h"
#include "program_values.h"
#include "settings/autostart.h"

namespace {

const std::string& kData = kRunData;

enum class Stored { Missing, Empty, Off, On };

std::string FileWith(Stored run) {
    std::string file = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\n";
    if (run == Stored::Empty) file += "EJECUTARALINI=\r\n";
    if (run == Stored::Off) file += "EJECUTARALINI=0\r\n";
    if (run == Stored::On) file += "EJECUTARALINI=1\r\n";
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
        Stored stored;
        bool machineWritable, userWritable;
        std::vector<std::string> machineBefore, userBefore;  // values present before
        // expected
        std::string showIcon, runAtStart;
        bool machineValue, userValue;
        const char* message;
    } cases[] = {
        {"icon only", 1, 0, true, Stored::Off, true, true, {}, {}, "1", "0", false, false, nullptr},
        {"nothing", 0, 0, true, Stored::Off, true, true, {}, {}, "0", "0", false, false, nullptr},
        {"autostart, key missing", 1, 1, true, Stored::Missing, true, true, {}, {}, "1", "1", true, false, nullptr},
        {"autostart, key 0", 0, 1, true, Stored::Off, true, true, {}, {}, "0", "1", true, false, nullptr},
        {"autostart, key empty: nothing registered", 1, 1, true, Stored::Empty, true, true, {}, {}, "1", "", false,
         false, nullptr},
        {"executable not found", 0, 1, false, Stored::Off, true, true, {}, {}, "0", "0", false, false,
         options::kNotFoundMessage},
        {"no machine rights: for this user", 1, 1, true, Stored::Off, false, true, {}, {}, "1", "1", false, true,
         nullptr},
        {"no rights at all", 1, 1, true, Stored::Off, false, false, {}, {}, "1", "0", false, false,
         options::kAutostartMessage},
        {"machine value moves out the user's", 1, 1, true, Stored::Off, true, true, {}, {kUser}, "1", "1", true, false,
         nullptr},
        {"off removes the machine value", 1, 0, true, Stored::On, true, true, {kMachine}, {}, "1", "0", false, false,
         nullptr},
        {"off without machine rights removes the user's", 1, 0, true, Stored::On, false, true, {}, {kUser}, "1", "0",
         false, false, nullptr},
        {"off with a machine value it cannot remove", 1, 0, true, Stored::On, false, true, {kMachine}, {}, "1", "1", true,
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
    system.files[kPath] = FileWith(Stored::Off);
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
    system.files[kPath] = FileWith(Stored::On);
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
