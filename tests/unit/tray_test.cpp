// The notification icon: its record, its callbacks and its menu.
#include <gtest/gtest.h>

#include <cstring>

#include "program_values.h"
#include "tray/tray.h"

namespace {

struct Tray : ::testing::Test, ProgramFixture {
    // What the platform does for an event over the icon: the mouse
    // message number as X, the icon's id read as the button.
    void Callback(uint32_t mouseMessage) {
        backend.Run([&] { form1().Pichook.RaiseMouseMove(tray::kIconId, 0, static_cast<int32_t>(mouseMessage), 0); });
    }
};

}  // namespace

TEST_F(Tray, StartupAddsTheRecordAsDesigned) {
    Start();
    ASSERT_EQ(system.iconCalls.size(), 1u);
    const sys::NotifyIconDataA& r = system.iconCalls[0];
    EXPECT_EQ(r.cbSize, 88u);
    EXPECT_EQ(r.hWnd, form1().Pichook.hWnd());
    EXPECT_EQ(r.uID, 1u);
    EXPECT_EQ(r.uFlags, 7u);
    EXPECT_EQ(r.uCallbackMessage, 512u);
    // The options window's picture, in its small image: the notification
    // area shows 16 pixels (SM_CXSMICON), and shrinks a larger one.
    EXPECT_EQ(r.hIcon, form2().IconHandle(tk::IconSize::Small));
    EXPECT_NE(r.hIcon, form2().IconHandle(tk::IconSize::Large));
    EXPECT_NE(r.hIcon, form1().IconHandle(tk::IconSize::Small));
    std::string tip(r.szTip, sizeof r.szTip);
    EXPECT_EQ(tip, std::string("Thanks Moxi!") + '\0' + std::string(51, ' '));
    EXPECT_FALSE(form1().Visible());
    EXPECT_FALSE(runtime.TaskVisible());
}

TEST_F(Tray, TheFirstStartAloneShowsTheWelcomeBalloonAfterTheAdd) {
    Start();
    // The add as designed, then a modify of its own with the larger record.
    std::vector<std::string> calls = system.Calls("Shell_NotifyIcon");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("Shell_NotifyIcon(NIM_ADD", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("Shell_NotifyIcon(NIM_MODIFY", 0), 0u) << calls[1];
    ASSERT_EQ(system.iconCalls.size(), 1u);
    EXPECT_EQ(system.iconCalls[0].cbSize, 88u);
    ASSERT_EQ(system.largeIconCalls.size(), 1u);
    const sys::NotifyIconDataV2W& b = system.largeIconCalls[0];
    EXPECT_EQ(b.cbSize, 936u) << "the wide call's record";
    EXPECT_EQ(b.hWnd, form1().Pichook.hWnd());
    EXPECT_EQ(b.uID, 1u);
    EXPECT_EQ(b.uFlags, 0x10u);  // the balloon only: icon, tip and callback stay
    EXPECT_EQ(b.dwInfoFlags & 0x0Fu, 1u);  // the information icon
    EXPECT_EQ(b.dwInfoFlags & 0x80u, 0x80u) << "held back in quiet time and Focus assist";
    EXPECT_GE(b.uTimeout, 10000u);  // the least Windows XP keeps a balloon
    ASSERT_EQ(system.balloons.size(), 1u);
    EXPECT_EQ(system.balloons[0].first, u"Talvora");
    const std::u16string& text = system.balloons[0].second;
    EXPECT_NE(text.find(u"esquina inferior derecha"), std::u16string::npos);
    EXPECT_NE(text.find(u"icono"), std::u16string::npos);
    EXPECT_NE(text.find(u"opciones"), std::u16string::npos);
    // Its accents in UTF-16, whatever the code page; to "t\u00fa".
    EXPECT_NE(text.find(u"lleva el puntero all\u00ed y aparezco"), std::u16string::npos);
    EXPECT_NE(text.find(u"Haz doble clic"), std::u16string::npos);
    EXPECT_LT(text.size(), std::size(b.szInfo));

    // The next start finds the file the first one wrote: no balloon.
    ProgramFixture later;
    later.system.files = system.files;
    later.Start();
    EXPECT_EQ(later.system.icons.size(), 1u);
    EXPECT_TRUE(later.system.largeIconCalls.empty());

    // A file another program holds all along is no first start either.
    ProgramFixture held;
    held.system.files[kPath] = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n";
    held.system.heldUntil[kPath] = 100000;
    held.Start();
    EXPECT_EQ(held.system.icons.size(), 1u);
    EXPECT_TRUE(held.system.largeIconCalls.empty());

    // Defaults that cannot be stored (a full disk) make every start a first
    // start: the balloon would come at each one, so it comes at none.
    for (int start = 0; start < 2; ++start) {
        ProgramFixture full;
        full.system.fullFolders.insert("c:\\program files\\talvora\\");
        full.Start();
        EXPECT_EQ(full.system.Calls("WritePrivateProfileString").size(), 3u) << "a first start each time";
        EXPECT_EQ(full.system.icons.size(), 1u);
        EXPECT_TRUE(full.system.largeIconCalls.empty()) << "start " << start;
    }
}

TEST_F(Tray, CallbacksAreDecodedFromX) {
    struct Case {
        uint32_t message;
        int32_t y;  // pixels: never read as part of the message
        bool options;
        bool menu;
    } cases[] = {{512, 0, false, false}, {513, 0, false, false}, {514, 0, false, false}, {515, 0, true, false},
                 {516, 0, false, false}, {517, 0, false, true},  {518, 0, false, false}, {0x205, 1, false, true}};
    for (int dpi : {96, 144}) {
        for (const Case& c : cases) {
            ProgramFixture f;
            f.backend.SetScreen(1024, 768, dpi);
            f.Start();
            f.backend.Run([&] { f.form1().Pichook.RaiseMouseMove(1, 0, static_cast<int32_t>(c.message), c.y); });
            EXPECT_EQ(f.form1().TrayMessage, static_cast<int32_t>(c.message & 0xFFFF)) << c.message;
            EXPECT_EQ(f.form2().Visible(), c.options) << c.message;
            EXPECT_EQ(f.backend.Popups().size(), c.menu ? 1u : 0u) << c.message;
            EXPECT_EQ(f.form1().TrayBusy, 0);
        }
    }
}

TEST_F(Tray, MenuShowsItsItemsAndCallbacksWhileOpenOnlyLeaveTheirMessage) {
    Start();
    backend.onPopup = [&](const tk::PopupCall& call) {
        EXPECT_EQ(call.menu, "mnuFile");
        EXPECT_EQ(call.captions, (std::vector<std::string>{"&Opciones", "&Cerrar", "-", "Sobre el autor"}));
        Callback(515);  // a double click while the menu is open
        EXPECT_EQ(form1().TrayMessage, 515);
        EXPECT_FALSE(form2().Visible());
        Callback(517);
        EXPECT_EQ(backend.Popups().size(), 1u);
        return -1;
    };
    Callback(517);
    EXPECT_EQ(form1().TrayBusy, 0);
    backend.onPopup = nullptr;
    Callback(515);  // after the menu closed: handled
    EXPECT_TRUE(form2().Visible());
}

TEST_F(Tray, MenuItemsDoTheirJobs) {
    struct Case {
        int item;
        bool options, about, ended;
    } cases[] = {{0, true, false, false}, {2, false, false, false}, {3, false, true, false}, {1, false, false, true}};
    for (const Case& c : cases) {
        ProgramFixture f;
        f.Start();
        f.system.ClearLog();
        f.backend.onPopup = [&](const tk::PopupCall&) { return c.item; };
        f.backend.Run([&] { f.form1().Pichook.RaiseMouseMove(1, 0, 517, 0); });
        EXPECT_EQ(f.form2().Visible(), c.options) << c.item;
        EXPECT_EQ(f.form3().Visible(), c.about) << c.item;
        EXPECT_EQ(f.backend.Ended(), c.ended) << c.item;
        // "&Cerrar" removes once, with no unload of the panel.
        EXPECT_EQ(f.system.Calls("Shell_NotifyIcon(NIM_DELETE").size(), c.ended ? 1u : 0u) << c.item;
        EXPECT_EQ(f.system.icons.empty(), c.ended) << c.item;
    }
}

TEST_F(Tray, TheIconComesBackWhenTheTaskbarIsCreatedAgain) {
    Start();
    system.icons.clear();  // the taskbar restarted and forgot it
    backend.Run([&] { runtime.onTaskbarCreated(); });
    EXPECT_EQ(system.icons.size(), 1u);
    EXPECT_EQ(system.iconCalls.back().hIcon, form2().IconHandle(tk::IconSize::Small));

    // A new shell that refuses the first adds, as at logon: tried again
    // until it takes the icon, as at start-up.
    ProgramFixture slow;
    slow.Start();
    slow.system.icons.clear();
    slow.system.addsRefused = 3;
    slow.backend.Run([&] { slow.runtime.onTaskbarCreated(); });
    EXPECT_TRUE(slow.system.icons.empty());
    EXPECT_TRUE(slow.form1().TimerIcon.Enabled()) << "the tries armed";
    slow.backend.Advance(60000);
    EXPECT_EQ(slow.system.icons.size(), 1u);
    EXPECT_FALSE(slow.form1().TimerIcon.Enabled());

    ProgramFixture off;
    off.system.files[kPath] =
        "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\n";
    off.Start();
    off.backend.Run([&] { off.runtime.onTaskbarCreated(); });
    EXPECT_TRUE(off.system.icons.empty());
}

TEST_F(Tray, NoNotificationAreaLeavesThePanelReachable) {
    system.trayAvailable = false;
    PointerInCorner();
    Start();
    EXPECT_TRUE(system.icons.empty());
    EXPECT_FALSE(runtime.TaskVisible());
    backend.Advance(100);
    EXPECT_TRUE(form1().Visible());
    EXPECT_EQ(form1().Left(), ScreenW() - 300);
}

TEST_F(Tray, TheShellsMessageIsLetThroughTheFilterBeforeTheFirstAdd) {
    // Run as administrator on Vista and later, the program hears the
    // shell's "TaskbarCreated" only if it lets the message through; Wine
    // has no integrity levels, so only the order of the calls shows it.
    const std::string allow = "ChangeWindowMessageFilterEx(0x10000, 0xc0f1, MSGFLT_ALLOW)";
    for (bool iconAtStart : {true, false}) {
        ProgramFixture f;
        if (!iconAtStart)
            f.system.files[kPath] = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\n";
        f.Start();
        if (!iconAtStart) {
            EXPECT_TRUE(f.system.Calls("ChangeWindowMessageFilterEx").empty()) << "no icon, nothing to hear";
            f.backend.Run([&] {
                f.form2().Check1[0]->SetValue(1);
                f.form2().Command5.Click();  // "&Aceptar" adds it
            });
        }
        auto at = [&](const std::string& prefix) {
            auto& log = f.system.log;
            return std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
                   log.begin();
        };
        ASSERT_FALSE(f.system.Calls("Shell_NotifyIcon(NIM_ADD").empty()) << iconAtStart;
        EXPECT_EQ(f.system.Calls("ChangeWindowMessageFilterEx"), std::vector<std::string>{allow}) << iconAtStart;
        EXPECT_LT(at(allow), at("Shell_NotifyIcon(NIM_ADD")) << iconAtStart;
        EXPECT_EQ(tk::HeadlessBackend::kTaskbarCreated, f.runtime.TaskbarCreatedBroadcast().message);
    }
}

TEST_F(Tray, AnAddTheShellRefusesOrAnswersTooLateIsTriedAgainForAMinute) {
    auto count = [](const ProgramFixture& f, const char* what) {
        size_t n = 0;
        for (const std::string& line : f.system.log)
            if (line.rfind(std::string("Shell_NotifyIcon(") + what + ",", 0) == 0) ++n;
        return n;
    };
    struct Case {
        const char* what;
        int refused, timingOut;
        bool available;
        size_t adds, modifies;  // 88-byte calls after two minutes
        bool shown;
    } cases[] = {
        // Each try: a modify (an add that timed out may have landed), then an add.
        {"a shell ready at the fourth try", 3, 0, true, 4, 3, true},
        {"an add that timed out but landed: found by the modify", 0, 1, true, 1, 1, true},
        {"no notification area for a minute: twelve tries, then quiet", 0, 0, false, 13, 12, false},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.addsRefused = c.refused;
        f.system.addsTimingOut = c.timingOut;
        f.system.trayAvailable = c.available;
        f.Start();
        EXPECT_FALSE(f.form1().Visible()) << c.what;
        EXPECT_FALSE(f.runtime.TaskVisible()) << "hidden as after any add: " << c.what;
        f.backend.Advance(120000);
        EXPECT_EQ(count(f, "NIM_ADD"), c.adds) << c.what;
        EXPECT_EQ(f.system.iconCalls.size() - count(f, "NIM_ADD"), c.modifies) << c.what;
        EXPECT_EQ(f.system.icons.size(), c.shown ? 1u : 0u) << "never a second icon: " << c.what;
        // The first start's balloon over the icon once it is there.
        EXPECT_EQ(f.system.balloons.size(), c.shown ? 1u : 0u) << c.what;
        EXPECT_TRUE(f.backend.MessageBoxes().empty()) << "nothing said: " << c.what;
        EXPECT_FALSE(f.form1().TimerIcon.Enabled()) << c.what;
        size_t calls = f.system.log.size();
        f.backend.Advance(60000);
        EXPECT_EQ(f.system.log.size(), calls) << "no more tries: " << c.what;
    }

    // The taskbar created meanwhile: its add is made afresh, and the tries end.
    ProgramFixture late;
    late.system.addsRefused = 1000;
    late.Start();
    late.backend.Advance(5000);
    late.system.addsRefused = 0;
    late.backend.Run([&] { late.runtime.onTaskbarCreated(); });
    EXPECT_EQ(late.system.icons.size(), 1u);
    size_t calls = late.system.log.size();
    late.backend.Advance(60000);
    EXPECT_EQ(late.system.log.size(), calls);

    // The icon taken away meanwhile (the options' box cleared): no more tries.
    ProgramFixture removed;
    removed.system.trayAvailable = false;
    removed.Start();
    removed.backend.Run([&] { removed.program.trayIcon.Remove(removed.form1().trayIconData); });
    removed.system.trayAvailable = true;
    removed.backend.Advance(60000);
    EXPECT_TRUE(removed.system.icons.empty());
    EXPECT_EQ(count(removed, "NIM_ADD"), 1u);
}

TEST_F(Tray, TheSessionsNoticesAreAskedForAfterTheIconAndAgainWhileTheServiceIsNotUp) {
    // What tells of the session costs the start a library: asked once the
    // icon is there. At logon the session service may not be up yet
    // (RPC_S_INVALID_BINDING): asked again from later ticks, once a
    // second, for about a minute, without a word.
    struct Case {
        const char* what;
        int refusals;
        uint32_t error;
        int asks;  // over two minutes
        bool hears;
    } cases[] = {
        {"taken at once", 0, 0, 1, true},
        {"the service up after five seconds", 5, 1702, 6, true},
        {"the service never up: a minute of tries", 1000, 1702, 61, false},
        {"refused otherwise: not asked again", 1000, 5, 1, false},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        int asks = 0;
        size_t iconAddsFirst = 0;
        f.backend.onListenForSession = [&]() -> uint32_t {
            if (asks++ == 0) iconAddsFirst = f.system.Calls("Shell_NotifyIcon(NIM_ADD").size();
            return asks <= c.refusals ? c.error : 0u;
        };
        f.Start();
        EXPECT_EQ(asks, 1) << c.what;
        EXPECT_EQ(iconAddsFirst, 1u) << "after the icon: " << c.what;
        f.backend.Advance(120000);
        EXPECT_EQ(asks, c.asks) << c.what;
        EXPECT_EQ(f.backend.HearsSessionNotices(), c.hears) << c.what;
        EXPECT_TRUE(f.backend.MessageBoxes().empty()) << c.what;
    }

    // No icon wanted: asked all the same, at the end of start-up.
    ProgramFixture off;
    off.system.files[kPath] = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\n";
    off.Start();
    EXPECT_TRUE(off.backend.AskedForSessionNotices());
}
