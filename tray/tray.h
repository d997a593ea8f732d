// The notification-area icon: its record, adding and removing it, the
// decoding of its mouse callbacks and its popup menu.
#pragma once

#include <cstdint>

#include "tray/tray_icon_data.h"

namespace tk {
class Form;
}
class Form1;
class Program;

namespace tray {

extern const char* const kTip;  // "Thanks Moxi!"
constexpr uint32_t kIconId = 1;
constexpr uint32_t kFlags = 7;             // message, icon and tip
constexpr uint32_t kCallbackMessage = 512;  // arrives as a mouse move on Pichook
constexpr int32_t kDoubleClick = 515;
constexpr int32_t kRightButtonUp = 517;

// The panel's hidden menu: "&Opciones", "&Cerrar", a separator,
// "Sobre el autor".
void DesignMenu(Form1& form);

// Fills all seven fields as an add wants them.
void Fill(Program& program, TrayIconData& record);
// Adds the icon from the record, then hides the window that added it and
// the application from the task list.
void AddIcon(Program& program, TrayIconData& record, tk::Form& adder);
// Removes the icon (size, window and id are filled in; the rest stays).
void RemoveIcon(Program& program, TrayIconData& record);
// Pichook's MouseMove: X carries the mouse message times the factor.
void OnCallback(Form1& form, float x);
// The taskbar was created again: the icon comes back if it was shown.
void OnTaskbarCreated(Program& program);

}  // namespace tray
