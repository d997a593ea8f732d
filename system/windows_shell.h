// The platform's windows and shell: the pointer and the mouse buttons,
// what the hot corner asks of other programs' windows, window regions,
// the notification icon and the message filter that lets the shell's
// broadcasts through.
#pragma once

#include <cstdint>

#include "system/held.h"
#include "system/records.h"

namespace sys {

class Windows {
public:
    virtual ~Windows() = default;

    // user32
    virtual bool GetCursorPos(Point* point) = 0;
    virtual bool BringWindowToTop(Handle window) = 0;
    // redraw: a 32-bit boolean, passed as given (the program passes -1).
    virtual int32_t SetWindowRgn(Handle window, Handle region, int32_t redraw) = 0;

    // gdi32
    virtual Handle CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // A region no window took over.
    virtual bool DeleteObject(Handle object) = 0;

    // shell32
    virtual bool ShellNotifyIcon(uint32_t message, const NotifyIconDataA* data) = 0;
    // Shell_NotifyIconW with the second-version record (cbSize 936).
    virtual bool ShellNotifyIconV2(uint32_t message, const NotifyIconDataV2W* data) = 0;

    // user32: lets a registered message (the shell's broadcasts) reach the
    // window from processes of a lower integrity level, as an elevated copy
    // needs on Vista and later: ChangeWindowMessageFilterEx for the window
    // where there is one (7 on), else ChangeWindowMessageFilter for the
    // process (Vista). XP has no such filter: true at once.
    virtual bool AllowMessageThroughFilter(Handle window, uint32_t message) = 0;

    // --- user32, dwmapi and shell32: what the hot corner asks of other
    // programs' windows and of the mouse, only while the pointer is in the
    // corner.
    // WindowFromPoint: the window the user would click at that point in
    // screen pixels (a layered window by its own hit-testing), the
    // desktop's where no other is.
    virtual Handle WindowAtPoint(Point at) = 0;
    // GetAncestor(GA_ROOT): the top-level window a child belongs to.
    virtual Handle RootWindow(Handle window) = 0;
    // GetWindow(GW_HWNDNEXT): the top-level window right below it in the
    // Z-order; 0 at the bottom.
    virtual Handle WindowBelow(Handle window) = 0;
    // GetWindowLongA(GWL_STYLE) and (GWL_EXSTYLE); 0 for a window that is
    // gone.
    virtual uint32_t WindowStyle(Handle window) = 0;
    virtual uint32_t WindowExStyle(Handle window) = 0;
    // DwmGetWindowAttribute(DWMWA_CLOAKED), looked up at run time (Windows
    // 8 on: on another virtual desktop, a suspended app): drawn nowhere.
    // False where the platform cannot tell.
    virtual bool WindowCloaked(Handle window) = 0;
    // GetWindowRect, in screen pixels.
    virtual bool WindowRect(Handle window, PixelEdges* rect) = 0;
    // GetClassNameA into `buffer` of `size` characters; its length, 0 on
    // failure.
    virtual uint32_t ClassName(Handle window, char* buffer, uint32_t size) = 0;
    // GetShellWindow (the desktop's own window; 0 without a shell) and
    // GetDesktopWindow.
    virtual Handle ShellWindow() = 0;
    virtual Handle DesktopWindow() = 0;
    // SHQueryUserNotificationState (Vista and later, looked up at run
    // time): false where there is none or it fails.
    virtual bool UserNotificationState(uint32_t* state) = 0;
    // GetAsyncKeyState: the high bit set while the key or button is down.
    virtual int16_t AsyncKeyState(int32_t key) = 0;
};

using HeldGdiObject = Held<&Windows::DeleteObject>;

}  // namespace sys
