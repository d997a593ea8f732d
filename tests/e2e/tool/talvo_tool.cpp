// A small Windows program the end-to-end tests run beside talvo.exe, in
// the same prefix, to do what another program on the machine would:
//
//   talvo_tool hold FILE MS READY [SHARE] open FILE for reading and writing
//                                        sharing what SHARE says (the
//                                        FILE_SHARE_* flags; none when not
//                                        given), make READY, keep it so for
//                                        MS milliseconds, then let go
//   talvo_tool runvalue OUT              write the HKLM and HKCU autostart
//                                        values, as stored, to OUT in UTF-8
//   talvo_tool acp OUT                   write the ANSI code page to OUT
//   talvo_tool stubborn READY MS         show a window of the panel's class
//                                        and title that does not close when
//                                        asked, make READY, and end after MS
//                                        milliseconds
//   talvo_tool note OUT MS               show a window over the shown
//                                        "Talvora" window without taking the
//                                        activation, as a notification does;
//                                        write to OUT whether that window was
//                                        active, and after how many ms (-1:
//                                        not within MS) it stood above again
//   talvo_tool lockrun                   deny everyone the right to change
//                                        the machine's Run key (its 32-bit
//                                        view), as it stands for a user
//                                        without administrator rights
//   talvo_tool taskbar L T R B MS        stand in for a taskbar: a topmost
//                                        tool window over L,T-R,B (pixels)
//                                        that never takes the activation, and
//                                        takes the clicks made on it, for MS
//                                        milliseconds
//   talvo_tool front KIND READY STOP MS  show a window in the foreground, of
//                                        KIND "popup" (no caption, over the
//                                        whole primary monitor, as a game or
//                                        a video full screen), "maximized"
//                                        (captioned, maximized) or "plain"
//                                        (captioned, 400 x 300 at 100,100);
//                                        make READY once it is the foreground
//                                        window, and end when STOP is there or
//                                        after MS milliseconds
//
// Paths are given as "x:" followed by the hex of their UTF-8 bytes, so
// that no code page stands between the test and the platform.
#include <windows.h>
#include <aclapi.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring Arg(const wchar_t* text) {
    std::wstring arg = text;
    if (arg.compare(0, 2, L"x:") != 0) return arg;
    std::string bytes;
    for (size_t i = 2; i + 1 < arg.size(); i += 2) {
        wchar_t pair[3] = {arg[i], arg[i + 1], 0};
        bytes.push_back(static_cast<char>(wcstoul(pair, nullptr, 16)));
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
    return out;
}

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

bool WriteText(const std::wstring& path, const std::string& text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(h);
    return ok && put == text.size();
}

int Hold(const std::wstring& file, int milliseconds, const std::wstring& ready, DWORD share) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 2;
    if (!WriteText(ready, "held\n")) return 3;
    Sleep(static_cast<DWORD>(milliseconds));
    CloseHandle(h);
    return 0;
}

std::string RunValue(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "none";
    DWORD type = 0, bytes = 0;
    LONG rc = RegQueryValueExW(key, L"Talvora1.0", nullptr, &type, nullptr, &bytes);
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueExW(key, L"Talvora1.0", nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &bytes);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "none";
    data.resize(bytes / sizeof(wchar_t));
    bool nul = !data.empty() && data.back() == L'\0';
    if (nul) data.pop_back();
    return std::to_string(type) + " " + (nul ? "nul" : "nonul") + " " + Utf8(data);
}

// Whether `upper` stands above `lower` among the top-level windows.
bool Above(HWND upper, HWND lower) {
    for (HWND h = GetWindow(upper, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h == lower) return true;
    return false;
}

BOOL CALLBACK FindShownPanel(HWND hwnd, LPARAM found) {
    wchar_t title[16] = {};
    if (IsWindowVisible(hwnd) && GetWindowTextW(hwnd, title, 16) && std::wstring(title) == L"Talvora") {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

int Note(const std::wstring& out, int milliseconds) {
    HWND panel = nullptr;
    EnumWindows(FindShownPanel, reinterpret_cast<LPARAM>(&panel));
    if (!panel) return 2;
    RECT r{};
    GetWindowRect(panel, &r);
    bool active = GetForegroundWindow() == panel;
    HWND note = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"note", WS_POPUP, r.left - 20, r.top,
                                r.right - r.left + 40, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    if (!note) return 3;
    SetWindowPos(note, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    bool shownAbove = Above(note, panel);
    DWORD start = GetTickCount();
    long took = -1;
    while (GetTickCount() - start < static_cast<DWORD>(milliseconds)) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (Above(panel, note)) {
            took = static_cast<long>(GetTickCount() - start);
            break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    bool stillActive = GetForegroundWindow() == panel;
    DestroyWindow(note);
    std::string text = "active " + std::to_string(active) + "\nshown above " + std::to_string(shownAbove) +
                       "\nabove again after " + std::to_string(took) + "\nstill active " +
                       std::to_string(stillActive) + "\n";
    return WriteText(out, text) ? 0 : 4;
}

// Serves its windows' messages for `milliseconds`, then ends.
void Serve(int milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(milliseconds)) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

LRESULT CALLBACK TaskbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A click on it leaves the active window active, as on the taskbar.
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int Taskbar(int left, int top, int right, int bottom, int milliseconds) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TaskbarProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    wc.lpszClassName = L"TalvoToolTaskbar";
    if (!RegisterClassW(&wc)) return 2;
    HWND bar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"taskbar",
                               WS_POPUP, left, top, right - left, bottom - top, nullptr, nullptr, wc.hInstance,
                               nullptr);
    if (!bar) return 3;
    ShowWindow(bar, SW_SHOWNOACTIVATE);
    Serve(milliseconds);
    DestroyWindow(bar);
    return 0;
}

LRESULT CALLBACK StubbornProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) return 0;  // asked to close: stays
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int LockRun() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      WRITE_DAC | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return 2;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return 3;
    EXPLICIT_ACCESSW access[2] = {};
    access[0].grfAccessPermissions = KEY_SET_VALUE;
    access[0].grfAccessMode = DENY_ACCESS;
    access[0].grfInheritance = NO_INHERITANCE;
    access[0].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access[0].Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access[0].Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    access[1] = access[0];
    access[1].grfAccessPermissions = KEY_READ;
    access[1].grfAccessMode = GRANT_ACCESS;
    PACL acl = nullptr;
    DWORD rc = SetEntriesInAclW(2, access, nullptr, &acl);
    if (rc == ERROR_SUCCESS)
        rc = SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
    FreeSid(everyone);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 4;
}

int Stubborn(const std::wstring& ready, int milliseconds) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = StubbornProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TalvoraForm";
    if (!RegisterClassW(&wc)) return 2;
    HWND panel = CreateWindowExW(WS_EX_TOOLWINDOW, L"TalvoraForm", L"Talvora", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    if (!panel || !WriteText(ready, "shown\n")) return 3;
    Serve(milliseconds);
    DestroyWindow(panel);
    return 0;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int Front(const std::wstring& kind, const std::wstring& ready, const std::wstring& stop, int milliseconds) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = L"TalvoToolFront";
    if (!RegisterClassW(&wc)) return 2;
    bool popup = kind == L"popup";
    DWORD style = popup ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    int w = popup ? GetSystemMetrics(SM_CXSCREEN) : 400, h = popup ? GetSystemMetrics(SM_CYSCREEN) : 300;
    int x = popup ? 0 : 100, y = popup ? 0 : 100;
    HWND win = CreateWindowExW(0, wc.lpszClassName, L"front", style, x, y, w, h, nullptr, nullptr, wc.hInstance,
                               nullptr);
    if (!win) return 3;
    ShowWindow(win, kind == L"maximized" ? SW_SHOWMAXIMIZED : SW_SHOW);
    SetForegroundWindow(win);
    DWORD start = GetTickCount();
    bool told = false;
    while (GetTickCount() - start < static_cast<DWORD>(milliseconds) && !Exists(stop)) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (!told && GetForegroundWindow() == win) told = WriteText(ready, "front\n");
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    DestroyWindow(win);
    return told ? 0 : 4;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 1;
    std::wstring verb = argv[1];
    if (verb == L"hold" && (argc == 5 || argc == 6))
        return Hold(Arg(argv[2]), _wtoi(argv[3]), Arg(argv[4]), argc == 6 ? static_cast<DWORD>(_wtoi(argv[5])) : 0);
    if (verb == L"runvalue" && argc == 3) {
        std::string text = RunValue(HKEY_LOCAL_MACHINE) + "\n" + RunValue(HKEY_CURRENT_USER) + "\n";
        return WriteText(Arg(argv[2]), text) ? 0 : 3;
    }
    if (verb == L"note" && argc == 4) return Note(Arg(argv[2]), _wtoi(argv[3]));
    if (verb == L"taskbar" && argc == 7) {
        return Taskbar(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]));
    }
    if (verb == L"front" && argc == 6) return Front(argv[2], Arg(argv[3]), Arg(argv[4]), _wtoi(argv[5]));
    if (verb == L"stubborn" && argc == 4) return Stubborn(Arg(argv[2]), _wtoi(argv[3]));
    if (verb == L"lockrun" && argc == 2) return LockRun();
    if (verb == L"acp" && argc == 3) return WriteText(Arg(argv[2]), std::to_string(GetACP()) + "\n") ? 0 : 3;
    return 1;
}
