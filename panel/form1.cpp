#include "panel/form1.h"

#include "panel/slide.h"
#include "resources/resource_ids.h"

namespace panel {

const char* const kDoorOpenCommand = "set CDAudio door open";
const char* const kDoorCloseCommand = "set CDAudio door closed";

}  // namespace panel

namespace {

void SendDoorCommand(sys::Mci& mci, const char* command) {
    // The reply is never looked at; a drive without a door just fails.
    char reply[panel::kDoorReturnLength + 1] = {};
    mci.MciSendString(command, reply, panel::kDoorReturnLength, 0);
}

}  // namespace

Form1::Form1(tk::Runtime& runtime, sys::Windows& windowCalls, sys::Mci& mciCalls, tray::Icon& icon)
    : tk::Form(runtime, "Form1"),
      windows(windowCalls),
      mci(mciCalls),
      trayIcon(icon),
      Command5(AddCommandButton("Command5", {0, 0, 135, 135})),
      Command3(AddCommandButton("Command3", {120, 0, 135, 135})),
      Command1(AddCommandButton("Command1", {0, 240, 255, 375})),
      Command2(AddCommandButton("Command2", {0, 720, 255, 375})),
      Pichook(AddPictureBox("Pichook", {0, 720, 255, 375})),
      Timer1(AddTimer("Timer1", 10, true)),
      Timer2(AddTimer("Timer2", 1, false)),
      Timer3(AddTimer("Timer3", 1, false)),
      TimerIcon(AddTimer("TimerIcon", tray::kRetryMs, false)),
      mnuFile(AddMenu("mnuFile", "&File", false)) {
    // Also how the installer finds a running copy (installer/talvora.nsi,
    // PANEL_TITLE): change both together.
    caption = "Talvora";
    border = tk::BorderStyle::None;
    showInTaskbar = false;
    iconId = IDI_PANEL;
    design = {0, 0, 780, 1665};

    // Focus order: "&A", "&C", quit, options.
    Command1.SetCaption("&A").SetGraphical(true).SetBackColor(tk::Color::Rgb(0, 255, 0)).SetTabIndex(0);
    Command2.SetCaption("&C").SetGraphical(true).SetBackColor(tk::Color::Rgb(255, 0, 0)).SetTabIndex(1);
    Command3.SetCaption("Command3").SetGraphical(true).SetBackColor(tk::Color::System(tk::kColorHighlight)).SetTabIndex(2);
    Command5.SetCaption("Command5").SetGraphical(true).SetBackColor(tk::Color::Rgb(0, 255, 255)).SetTabIndex(3);
    Pichook.SetVisible(false).SetTabIndex(4);

    Command1.onClick = [this] { SendDoorCommand(mci, panel::kDoorOpenCommand); };
    Command2.onClick = [this] { SendDoorCommand(mci, panel::kDoorCloseCommand); };
    Command5.onClick = [this] { onOptions(); };
    Command3.onClick = [this] {
        Unload();
        GetRuntime().End();
    };

    Timer1.onTimer = [this] { slide::Poll(*this); };
    Timer2.onTimer = [this] { slide::SlideInStep(*this); };
    Timer3.onTimer = [this] { slide::SlideOutStep(*this); };
    trayIcon.UseRetryTimer(TimerIcon);

    tray::MenuActions menu;
    menu.options = [this] { onOptions(); };
    menu.close = [this] {
        trayIcon.Remove(trayIconData);
        GetRuntime().End();
    };
    menu.about = [this] { onAbout(); };
    tray::DesignMenu(mnuFile, std::move(menu));
    Pichook.onMouseMove = [this](int16_t, int16_t, float x, float) { OnTrayCallback(x); };
    onQueryUnload = [this](int&, tk::UnloadMode mode) {
        trayIcon.Remove(trayIconData);
        // The system close command ends the program like the quit square:
        // a panel unloaded any other way would leave a process with no
        // window and no icon, refusing every later start.
        if (mode != tk::UnloadMode::FromCode) GetRuntime().End();
    };
}

void Form1::OnTrayCallback(float x) {
    TrayMessage = tray::MouseMessage(x, GetRuntime().TwipsPerPixelX());
    // While the popup menu is open, callbacks only leave their message.
    if (TrayBusy != 0) return;
    TrayBusy = -1;
    if (TrayMessage == tray::kDoubleClick) {
        onOptions();
    } else if (TrayMessage == tray::kRightButtonUp) {
        PopupMenu(mnuFile);
    }
    TrayBusy = 0;
}
