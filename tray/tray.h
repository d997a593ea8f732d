// The notification-area icon: its record, adding and removing it, the
// decoding of its mouse callbacks and its popup menu.
#pragma once

#include <cstdint>
#include <functional>

#include "system/system.h"
#include "tray/tray_icon_data.h"

namespace tk {
class Form;
struct Menu;
}  // namespace tk

namespace tray {

extern const char* const kTip;  // "Thanks Moxi!"
constexpr uint32_t kIconId = 1;
constexpr uint32_t kFlags = 7;             // message, icon and tip
constexpr uint32_t kCallbackMessage = 512;  // arrives as a mouse move on Pichook
constexpr int32_t kDoubleClick = 515;
constexpr int32_t kRightButtonUp = 517;
// The balloon of the very first start.
extern const char* const kWelcomeTitle;  // "Talvora"
extern const char* const kWelcomeText;   // where the panel is, what the icon opens
// Kept by Windows 2000 and XP only; from Vista on the shell decides how
// long a notification stays.
constexpr uint32_t kWelcomeTimeoutMs = 15000;

// What the items of the panel's hidden menu do.
struct MenuActions {
    std::function<void()> options;  // "&Opciones"
    std::function<void()> close;    // "&Cerrar"
    std::function<void()> about;    // "Sobre el autor"
};

// The panel's hidden menu: "&Opciones", "&Cerrar", a separator,
// "Sobre el autor".
void DesignMenu(tk::Menu& menu, MenuActions actions);

// The mouse message that a callback carries in X, times the factor.
int32_t MouseMessage(float x, float twipsPerPixelX);

// The icon, known to the platform by the window that receives its
// callbacks (Pichook) and its id; its picture is the options window's
// small image (SM_CXSMICON), drawn for that size: the shell would shrink
// the large one.
class Icon {
public:
    using HandleGetter = std::function<sys::Handle()>;

    Icon(sys::System& system, HandleGetter window, HandleGetter picture);

    // Adds the icon from the record, then hides the window that added it
    // and the application from the task list. Before the first add, lets
    // the shell's "TaskbarCreated" through the message filter.
    void Add(TrayIconData& record, tk::Form& adder);
    // Removes the icon (size, window and id are filled in; the rest stays).
    void Remove(TrayIconData& record);
    // A balloon over the icon just added, saying where the panel is and
    // that the icon opens the options: a modify of its own with the larger
    // record, so the add stays the 88-byte one.
    void ShowWelcome();
    // The taskbar was created again: the icon comes back if it was shown.
    void OnTaskbarCreated(TrayIconData& record);

    // Whether the icon should be shown, so it can come back when the
    // taskbar is created again.
    bool shown = false;

private:
    // Fills all seven fields as an add wants them, and adds.
    void Put(TrayIconData& record);

    sys::System& system_;
    HandleGetter window_;
    HandleGetter picture_;
    bool hearsTaskbar_ = false;
};

}  // namespace tray
