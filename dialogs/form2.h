// The options window "OPCIONES": the greeting, the two preference boxes,
// and the buttons that apply, restore and open the about window.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "system/windows_shell.h"
#include "toolkit/toolkit.h"
#include "settings/settings.h"
#include "tray/tray.h"

class Form2 : public tk::Form {
public:
    Form2(tk::Runtime& runtime, sys::Windows& windows, settings::Platform platform, tray::Icon& trayIcon);

    // The window's round region; the settings, and the names it greets by.
    sys::Windows& windows;
    settings::Platform platform;
    tray::Icon& trayIcon;
    // Runs the locator afresh, for "&Aceptar" and "&Cancelar"; and what
    // "&Sobre mi" opens. Set where the program is put together.
    std::function<settings::Location(settings::Purpose)> locate;
    std::function<void()> onAbout;

    tk::Label& Label3;
    tk::Label& Label2;
    tk::Label& Label5;
    std::array<tk::Label*, 3> Label4;
    // By settings::kPreferencesTable: 0 icon in the taskbar, 1 run at start.
    std::array<tk::CheckBox*, settings::kPreferenceCount> Check1;
    std::array<tk::Label*, 2> Label1;
    tk::CommandButton& Command2;  // "&Sobre mi"
    tk::CommandButton& Command5;  // "&Aceptar"
    tk::CommandButton& Command6;  // "&Cancelar"
    tk::CommandButton& Command1;  // hidden: adds the notification icon

    // Receives the user name, then the computer name.
    std::string NameBuffer;
    settings::SettingBuffer setting;
    tray::TrayIconData trayIconData;

    // The box values last read from the settings file or stored in it, by
    // settings::kPreferencesTable: what "&Cancelar" puts back when the file
    // cannot be read. A first run's until then.
    std::array<int16_t, settings::kPreferenceCount> lastRead{};
    // False while the boxes hold values that were never read (a start that
    // found the file held all along): read again before they are shown or
    // saved, never saved unread.
    bool preferencesRead = true;
};

namespace dialogs {

// Gives the options window its elliptic region, from its outer size, as
// its window is made.
void ShapeOptionsWindow(Form2& form);

constexpr uint32_t kNameBufferLength = 255;

}  // namespace dialogs
