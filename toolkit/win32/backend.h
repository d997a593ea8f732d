// Win32Backend: the toolkit's peers as real windows (user32, gdi32; the
// standard controls come from common controls 6, as the manifest asks,
// loaded by name and made ready with InitCommonControlsEx before the first
// control or message box, as XP needs, for the standard classes only).
//
// Implements:
//   - Forms: one top-level window each, owned by a hidden application
//     window. Border None -> WS_POPUP (+WS_EX_TOOLWINDOW when not shown in
//     the taskbar); Sizable -> WS_OVERLAPPEDWINDOW. Created hidden; outer
//     rect = the form's twips Left/Top/Width/Height in pixels. Caption is
//     the window text, background from backColor (BTNFACE when absent),
//     big and small icons from the module's resources, loaded on first
//     need (a notification icon takes a hidden form's) and given to a
//     window when it first shows, unless it is a tool window.
//   - Close box / system close -> Form::RequestClose (the toolkit decides;
//     the window is destroyed only with its peer). End of session ->
//     Form::Unload(AppWindows).
//   - Task list: a form shows in the taskbar only with WS_EX_APPWINDOW,
//     since every form is owned. SetTaskVisible(false) clears that style
//     on all forms (and keeps it off for forms created later).
//   - Controls as child windows, in tab order, one peer class per kind,
//     chosen once when the window is made: command buttons (owner-drawn
//     when graphical: filled with BackColor, 3D edge, access key always
//     underlined), auto check boxes, labels (own class: opaque, wrapped,
//     access key underlined, never focused), edits (multi-line, read-only
//     when Locked), list boxes, picture boxes (own class; WM_MOUSEMOVE,
//     which is also how notification-icon callbacks arrive, raises
//     MouseMove). Hidden controls defer text, items and selection until
//     shown, so bulk work on hidden boxes stays cheap.
//   - Fonts (cached, the toolkit default when absent), colours (system
//     colour indexes via GetSysColor), MeasureText for AutoSize.
//   - Timers: SetTimer on the application window, re-armed only when the
//     enabled state or interval really changes. Intervals below the
//     platform's 10 ms minimum are kept on time by the message loop itself,
//     which then waits no longer than to the next due tick, with a 1 ms
//     timer resolution (System::TimeBeginPeriod) held only while such a
//     timer is armed.
//   - Keyboard in the message loop: Alt+letter -> Form::AccessKey; Tab and
//     Shift+Tab walk Form::TabOrder; Enter clicks a focused button. Keys
//     that reach a hidden window (the application window or a hidden
//     form, which can be active) are dropped.
//   - Focus: an activated form focuses the control that last had it, else
//     the first in tab order. Showing a captioned form that is shown
//     already restores it if minimized and makes it the foreground window.
//   - The shell's "TaskbarCreated" broadcast, to the application window
//     -> Runtime::onTaskbarCreated.
//   - Yielding the activation, only while the form is the foreground
//     window: to the window that was active before the form took it
//     (WM_ACTIVATE tells), else the next shown, enabled window below it
//     that is not a tool window, else the desktop (tk::ActivationHeir).
//   - The monitors, kept until WM_DISPLAYCHANGE, WM_SETTINGCHANGE or
//     WM_DEVICECHANGE and for at most kKeptMs (the platform may change
//     them without a notice; the runtime asks once per event), and a
//     monitor's work area (GetMonitorInfo's rcWork), which the runtime
//     keeps until the platform says it changed: WM_SETTINGCHANGE with
//     SPI_SETWORKAREA (a taskbar or desktop toolbar moved, shown or
//     hidden) or WM_DISPLAYCHANGE -> Runtime::WorkAreaChanged. Covered()
//     walks the windows above a form, up to the first topmost one, and
//     keeps the answer for at most kKeptMs, until the form moves, shows,
//     hides, is raised or changes activation.
//   - While the session is locked or disconnected, or its display is off
//     (WM_WTSSESSION_CHANGE, WM_POWERBROADCAST, asked for by
//     ListenForPresence; a session service not up yet is asked again at
//     later timer ticks), every timer's platform
//     timer stops, its Enabled kept; when the session is back each
//     enabled timer ticks once at once and runs on. Timers of 10 ms and
//     more are coalescable where the platform has them (Windows 8 on).
//   - Message boxes (task-modal), popup menus at the pointer (owned by
//     the application window, left button only), ending the
//     process, and the message loop, which ends when the last form is gone.
//
// Every event reaches the toolkit through Runtime::Dispatch, which stops
// any exception a handler lets out (HandlerFailed), so none unwinds through
// the platform. Moves and resizes made by the user are not reported back:
// the program never moves a window the user can drag. A window, class,
// timer or icon the platform refuses to make is reported in debug builds
// (win32/check.h). The parts live in the files peers.h lists.
#pragma once

#include <memory>

#include "toolkit/backend.h"
#include "system/clock.h"

namespace tk {

// The backend's windows, timers and resources (peers.h).
struct Win32State;

class Win32Backend : public Backend {
public:
    // The platform calls that only Windows would show (the timer
    // resolution) go through `clock`, so a test can watch them.
    explicit Win32Backend(sys::Clock& clock);
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    void Attach(Runtime* runtime) override;
    std::unique_ptr<FormPeer> CreateForm(Form& form) override;
    std::unique_ptr<TimerPeer> CreateTimer(Timer& timer) override;
    sys::Handle Icon(int iconId, IconSize size) override;
    ScreenMetrics Screen() override;
    sys::PixelEdges WorkArea(const Monitor& monitor) override;
    FrameSize Frame(const Form& form) override;
    PixelSize MeasureText(const std::optional<Font>& font, const std::string& text) override;
    double NowMs() const override;
    int ShowMessageBox(const std::string& prompt, int buttons, const std::string& title) override;
    int PopupMenu(Form& form, const Menu& menu) override;
    void SetTaskVisible(bool visible) override;
    Broadcast TaskbarCreatedBroadcast() const override;
    void ListenForPresence() override;
    void EndProgram() override;
    void HandlerFailed() override;

    // The message loop; returns the exit code of WM_QUIT.
    int Run();

private:
    using State = Win32State;
    std::unique_ptr<State> state_;
};

}  // namespace tk
