#include "toolkit/win32/backend.h"

#include <string>
#include <vector>

#include "win32/check.h"
#include "toolkit/win32/peers.h"
#include "win32/library.h"

#include <commctrl.h>

namespace tk {

// The installer finds a running copy by this class and the panel's caption
// (installer/talvora.nsi, PANEL_CLASS): change both together;
// tests/release/test_release.py fails when they differ.
const char kFormClass[] = "TalvoraForm";
const char kAppClass[] = "TalvoraApp";
const char kLabelClass[] = "TalvoraLabel";
const char kPictureClass[] = "TalvoraPicture";
const char kFormProp[] = "TalvoraFormPeer";
const char kControlProp[] = "TalvoraControlPeer";

namespace {

void RegisterClassOnce(HINSTANCE instance, const char* name, WNDPROC proc, UINT style) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(instance, name, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = name;
    ATOM registered = RegisterClassExA(&wc);
    TALVORA_CHECK(registered != 0, "RegisterClassExA failed");
}

// Windows 8 and later: GetVersionEx tells 6.2 at least there, with or
// without a manifest that names the newer versions.
bool Windows8OrLater() {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExA(&v)) return false;
    return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2);
}

}  // namespace

uint32_t Win32State::AskForSessionNotices() {
    using RegisterSession = BOOL(WINAPI*)(HWND, DWORD);
    constexpr DWORD kNotifyForThisSession = 0;
    static const RegisterSession reg = win::LibraryFunction<RegisterSession>(
        win::LoadSystemLibrary(L"wtsapi32.dll"), "WTSRegisterSessionNotification");
    if (!reg) return ERROR_PROC_NOT_FOUND;
    if (reg(app, kNotifyForThisSession)) return 0;
    DWORD error = GetLastError();
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

// The notices that tell whether anyone can use the session (AppProc takes
// them): the session's lock and connection (WTSRegisterSessionNotification,
// XP on), and the display's power (Windows 8 on: the display of this
// session, which a remote one has of its own; Vista and 7: the console's
// monitor). Each looked up at run time; where one is missing the timers
// simply run on. Asked after the icon: wtsapi32 is loaded only then.
void Win32Backend::ListenForPresence() {
    State& s = *state_;
    if (!s.app || s.presenceAsked) return;
    s.presenceAsked = true;
    s.session.Start(NowMs(), [&s] { return s.AskForSessionNotices(); });
    using RegisterPower = HANDLE(WINAPI*)(HANDLE, const GUID*, DWORD);
    constexpr DWORD kDeviceNotifyWindowHandle = 0;
    if (auto reg = win::LibraryFunction<RegisterPower>(win::LoadedLibrary(L"user32.dll"),
                                                       "RegisterPowerSettingNotification"))
        s.powerNotice = reg(s.app, Windows8OrLater() ? &GUID_SESSION_DISPLAY_STATUS : &GUID_MONITOR_POWER_ON,
                            kDeviceNotifyWindowHandle);
}

// The manifest asks for common controls 6; on XP their window classes
// exist only once the program has asked for them, before the first window
// of theirs (a control, a message box's buttons). Loaded then and not at
// the start: the library's own start-up is work that no window of the
// program's own classes needs, and until the first window shows there are
// none of any other. Only the classes the forms use: buttons, check
// boxes, edits, list boxes and statics.
void Win32State::ReadyCommonControls() {
    if (commonControlsAsked) return;
    commonControlsAsked = true;
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = win::LibraryFunction<Init>(win::LoadManifestLibrary(L"comctl32.dll"), "InitCommonControlsEx");
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    BOOL ready = init && init(&controls);
    TALVORA_CHECK(ready, "InitCommonControlsEx failed");
}

Win32Backend::Win32Backend(sys::Clock& clock) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.clock = &clock;
    // Real pixels, not a scaled bitmap: twips per pixel must follow the
    // true DPI. The manifest says the same; this covers a missing one.
    using SetAware = BOOL(WINAPI*)();
    if (auto aware = win::LibraryFunction<SetAware>(win::LoadedLibrary(L"user32.dll"), "SetProcessDPIAware")) aware();
    {
        win::ScopedGetDC screen(nullptr);
        s.dpiX = GetDeviceCaps(screen, LOGPIXELSX);
        s.dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    }
    s.tppX = TwipsPerPixelForDpi(s.dpiX);
    s.tppY = TwipsPerPixelForDpi(s.dpiY);

    s.instance = GetModuleHandleA(nullptr);
    s.taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    RegisterClassOnce(s.instance, kAppClass, AppProc, 0);
    RegisterClassOnce(s.instance, kFormClass, FormProc, 0);
    RegisterClassOnce(s.instance, kLabelClass, CustomControlProc, 0);
    RegisterClassOnce(s.instance, kPictureClass, CustomControlProc, CS_DBLCLKS);
    // Never shown: it owns every form (so owned forms stay out of the
    // taskbar unless they ask for it) and receives the timers.
    s.app = CreateWindowExA(0, kAppClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, s.instance, nullptr);
    TALVORA_CHECK(s.app != nullptr, "CreateWindowExA failed for the application window");
    if (s.app) SetWindowLongPtrA(s.app, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    s.setCoalescableTimer = win::LibraryFunction<Win32State::SetCoalescableTimerFn>(win::LoadedLibrary(L"user32.dll"),
                                                                                    "SetCoalescableTimer");
}

// The fonts and brushes go with the state, after the window.
Win32Backend::~Win32Backend() {
    State& s = *state_;
    if (s.powerNotice) {
        using Unregister = BOOL(WINAPI*)(HANDLE);
        if (auto unregister = win::LibraryFunction<Unregister>(win::LoadedLibrary(L"user32.dll"),
                                                               "UnregisterPowerSettingNotification"))
            unregister(s.powerNotice);
    }
    if (s.session.Listening()) {
        using Unregister = BOOL(WINAPI*)(HWND);
        if (auto unregister = win::LibraryFunction<Unregister>(win::LoadedLibrary(L"wtsapi32.dll"),
                                                               "WTSUnRegisterSessionNotification"))
            unregister(s.app);
    }
    if (s.app) DestroyWindow(s.app);
}

void Win32Backend::Attach(Runtime* runtime) { state_->runtime = runtime; }

std::unique_ptr<FormPeer> Win32Backend::CreateForm(Form& form) {
    return std::make_unique<Win32FormPeer>(*state_, form);
}

std::unique_ptr<TimerPeer> Win32Backend::CreateTimer(Timer& timer) {
    return std::make_unique<Win32TimerPeer>(*state_, timer);
}

namespace {

BOOL CALLBACK ListMonitor(HMONITOR monitor, HDC, LPRECT bounds, LPARAM into) {
    auto& monitors = *reinterpret_cast<std::vector<Monitor>*>(into);
    if (bounds && bounds->right > bounds->left && bounds->bottom > bounds->top) {
        monitors.push_back(Monitor{sys::PixelEdges{bounds->left, bounds->top, bounds->right, bounds->bottom},
                                   static_cast<uint64_t>(reinterpret_cast<uintptr_t>(monitor))});
    }
    return TRUE;
}

// One listing gives every monitor's rectangle for one question, which
// under Wine costs what the desktop window's rectangle did. The
// twips-per-pixel factors are the system DPI, which a system-DPI-aware
// process keeps for its whole run.
ScreenMetrics ListScreen(float tppX, float tppY) {
    ScreenMetrics m;
    m.monitors.clear();
    EnumDisplayMonitors(nullptr, nullptr, ListMonitor, reinterpret_cast<LPARAM>(&m.monitors));
    if (m.monitors.empty()) {
        // The desktop window covers the primary monitor.
        RECT desktop{0, 0, 0, 0};
        if (GetWindowRect(GetDesktopWindow(), &desktop) && desktop.right > desktop.left &&
            desktop.bottom > desktop.top) {
            m.monitors.push_back(Monitor{sys::PixelEdges{desktop.left, desktop.top, desktop.right, desktop.bottom}, 0});
        } else {
            m.monitors.push_back(
                Monitor{sys::PixelEdges{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, 0});
        }
    }
    m.twipsPerPixelX = tppX;
    m.twipsPerPixelY = tppY;
    return m;
}

}  // namespace

ScreenMetrics Win32Backend::Screen() {
    // The monitors are listed again after WM_DISPLAYCHANGE,
    // WM_SETTINGCHANGE or WM_DEVICECHANGE (AppProc drops the list), and
    // at least every kKeptMs: the platform may change them without a
    // notice (a RandR resize under Wine sends none). Each listing is three
    // round trips to Wine's server, and the runtime asks at every event.
    State& s = *state_;
    return s.screen.Get(NowMs(), [&s] {
        ++s.screenListings;
        return ListScreen(s.tppX, s.tppY);
    });
}

double Win32Backend::NowMs() const { return tk::NowMs(); }

sys::PixelEdges Win32Backend::WorkArea(const Monitor& monitor) {
    // rcWork, not SystemParametersInfo(SPI_GETWORKAREA): that one is the
    // primary monitor's only, and Wine keeps its first answer for the
    // whole run while rcWork follows a display change.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    auto handle = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(monitor.id));
    if (handle && GetMonitorInfoA(handle, &info) && info.rcWork.right > info.rcWork.left) {
        return sys::PixelEdges{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    }
    return monitor.bounds;
}

FrameSize Win32Backend::Frame(const Form& form) {
    if (form.border == BorderStyle::None) return {};
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, FormStyle(form), FALSE, FormExStyle(form, state_->taskVisible));
    return FrameSize{-r.left, -r.top, r.right, r.bottom};
}

int Win32Backend::ShowMessageBox(const std::string& prompt, int buttons, const std::string& title) {
    // Task-modal with no owner: the program's windows are disabled while
    // it is open, yet timers keep firing through its modal loop.
    state_->ReadyCommonControls();
    return MessageBoxA(nullptr, prompt.c_str(), title.c_str(),
                       static_cast<UINT>(buttons) | MB_TASKMODAL | MB_SETFOREGROUND);
}

int Win32Backend::PopupMenu(Form&, const Menu& menu) {
    // The menu belongs to the application window, which has no controls:
    // while it stays the foreground window after the menu closes, keys
    // reach no form (a form's own window would take its access keys).
    HWND owner = state_->app;
    if (!owner) return -1;
    win::ScopedMenu popup(CreatePopupMenu());
    if (!popup) return -1;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        if (item.IsSeparator()) {
            AppendMenuA(popup.Get(), MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(popup.Get(), MF_STRING, static_cast<UINT_PTR>(i + 1), item.caption.c_str());
        }
    }
    POINT at{};
    GetCursorPos(&at);
    // Without the foreground, a menu opened from a notification icon stays
    // open when the user clicks elsewhere; the WM_NULL afterwards lets the
    // next one open properly.
    SetForegroundWindow(owner);
    BOOL chosen = TrackPopupMenu(popup.Get(), TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr);
    PostMessageA(owner, WM_NULL, 0, 0);
    return chosen > 0 ? static_cast<int>(chosen) - 1 : -1;
}

void Win32Backend::SetTaskVisible(bool visible) {
    state_->taskVisible = visible;
    for (Win32FormPeer* f : state_->forms) f->ApplyTaskStyle();
}

Broadcast Win32Backend::TaskbarCreatedBroadcast() const {
    return Broadcast{win::Of(state_->app), state_->taskbarCreated};
}

void Win32Backend::EndProgram() { ExitProcess(0); }

void Win32Backend::HandlerFailed() { TALVORA_CHECK(false, "an event handler let an exception out"); }

}  // namespace tk
