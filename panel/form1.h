// The panel: the start-up window, a borderless column of buttons that
// waits beyond the right edge of the screen.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "panel/slide.h"
#include "system/mci.h"
#include "system/windows_shell.h"
#include "toolkit/toolkit.h"
#include "settings/settings.h"
#include "tray/tray.h"

class Form1 : public tk::Form {
public:
    Form1(tk::Runtime& runtime, sys::Windows& windows, sys::Mci& mci, tray::Icon& trayIcon);

    // Other programs' windows, the pointer and the mouse buttons; the door.
    sys::Windows& windows;
    sys::Mci& mci;
    tray::Icon& trayIcon;
    // Where the options square, the icon and the menu lead; set where the
    // program is put together, as the Load handler is.
    std::function<void()> onOptions;
    std::function<void()> onAbout;

    tk::CommandButton& Command5;  // cyan square: options
    tk::CommandButton& Command3;  // highlight square: quit
    tk::CommandButton& Command1;  // "&A": open the door
    tk::CommandButton& Command2;  // "&C": close the door
    tk::PictureBox& Pichook;      // receives the notification icon's callbacks
    tk::Timer& Timer1;            // pointer poll
    tk::Timer& Timer2;            // slide-in step
    tk::Timer& Timer3;            // slide-out step
    tk::Timer& TimerIcon;         // tries a refused notification-icon add again
    tk::Menu& mnuFile;

    // Slide controller. PanelLeft is empty until the panel is placed and
    // counts as 0 until then.
    std::optional<float> PanelLeft;
    // Kept in 32 bits: the screen height minus the panel's does not fit 16
    // bits on tall screens.
    int32_t PanelBaseTop = 0;
    // The screen height the panel's top was placed for, and the screen
    // width its park was last measured against.
    float PlacedScreenHeight = 0;
    float PlacedScreenWidth = 0;
    sys::Point CursorPos;
    // Whether a full-screen program is in front, as the poll keeps it.
    slide::KeptFullScreen FullScreen;

    // Start-up's read buffer.
    settings::SettingBuffer setting;

    // Notification icon.
    tray::TrayIconData trayIconData;
    int16_t TrayBusy = 0;
    int32_t TrayMessage = 0;

    float PanelLeftValue() const { return PanelLeft.value_or(0.0f); }

private:
    // Pichook's MouseMove: the icon's callback, its mouse message in X.
    void OnTrayCallback(float x);
};

namespace panel {

// The texts the door buttons send to the media control interface.
extern const char* const kDoorOpenCommand;
extern const char* const kDoorCloseCommand;
constexpr uint32_t kDoorReturnLength = 127;

}  // namespace panel
