// The notification-area icon: its record, adding and removing it, the
// decoding of its mouse callbacks and its popup menu.
#pragma once

#include <cstdint>
#include <functional>

#include "system/windows_shell.h"
#include "tray/tray_icon_data.h"

namespace tk {
class Form;
class Timer;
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
extern const char16_t* const kWelcomeTitle;  // "Talvora"
extern const char16_t* const kWelcomeText;   // where the panel is, what the icon opens
// An add the shell refused or did not answer in time (at logon it often
// is not ready yet) is tried again every 5 s, for a minute.
constexpr uint32_t kRetryMs = 5000;
constexpr int kRetries = 12;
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

    Icon(sys::Windows& windows, HandleGetter window, HandleGetter picture);

    // The timer that tries a failed add again (one of the panel's, which
    // lives as long as the program); disabled, it is armed by a failed add.
    void UseRetryTimer(tk::Timer& timer);

    // Adds the icon from the record, then hides the window that added it
    // and the application from the task list. Before the first add, lets
    // the shell's "TaskbarCreated" through the message filter.
    void Add(TrayIconData& record, tk::Form& adder);
    // Removes the icon (size, window and id are filled in; the rest stays).
    void Remove(TrayIconData& record);
    // A balloon over the icon just added, saying where the panel is and
    // that the icon opens the options: a modify of its own with the larger
    // record, so the add stays the 88-byte one. An icon still to come gets
    // it once it is there.
    void ShowWelcome();
    // The taskbar was created again: the icon comes back if it was shown,
    // and an add still being tried again is made afresh.
    void OnTaskbarCreated(TrayIconData& record);

    // Whether the icon should be shown, so it can come back when the
    // taskbar is created again.
    bool shown = false;

private:
    // Fills all seven fields as an add wants them, and adds.
    void Put(TrayIconData& record);
    // The retry timer's tick.
    void Retry();
    void StopRetrying();
    void Welcome();

    sys::Windows& windows_;
    HandleGetter window_;
    HandleGetter picture_;
    bool hearsTaskbar_ = false;
    // Whether the shell said it has the icon (an add or modify went through).
    bool present_ = false;
    tk::Timer* retryTimer_ = nullptr;
    sys::NotifyIconDataA pending_{};  // the record of the add being tried again
    int retriesLeft_ = 0;
    bool welcomePending_ = false;
};

}  // namespace tray
