#include "platform/win32_system.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Newer than the oldest headers this builds with; the values are the
// platform's.
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// windows.h maps these names to their A/W variants; the interface uses the
// plain names and calls the ANSI functions explicitly below.
#undef GetUserName
#undef GetComputerName
#undef GetPrivateProfileString
#undef WritePrivateProfileString
#undef RegCreateKey
#undef RegSetValueEx
#undef RegDeleteValue
#undef RegQueryValueEx
#undef Process32First
#undef Process32Next
#undef CreateMutex

namespace sys {

static_assert(sizeof(PROCESSENTRY32) == sizeof(ProcessEntry32), "ANSI PROCESSENTRY32 layout");
static_assert(offsetof(PROCESSENTRY32, szExeFile) == offsetof(ProcessEntry32, szExeFile), "szExeFile offset");
static_assert(NOTIFYICONDATAA_V1_SIZE == sizeof(NotifyIconDataA), "first-version NOTIFYICONDATAA");
static_assert(offsetof(NOTIFYICONDATAA, szTip) == offsetof(NotifyIconDataA, szTip), "szTip offset");
static_assert(sizeof(HANDLE) == sizeof(Handle), "32-bit handles");

namespace {

template <class T>
T As(Handle h) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(h));
}

template <class T>
Handle Of(T h) {
    return static_cast<Handle>(reinterpret_cast<uintptr_t>(h));
}

// Root keys are sign-extended 32-bit values; the cast keeps them intact on
// both pointer widths.
HKEY Key(Handle h) { return reinterpret_cast<HKEY>(static_cast<uintptr_t>(static_cast<LONG>(h))); }

}  // namespace

bool Win32System::GetCursorPos(Point* point) {
    POINT p{};
    BOOL ok = ::GetCursorPos(&p);
    if (ok && point) {
        point->x = p.x;
        point->y = p.y;
    }
    return ok != FALSE;
}

bool Win32System::BringWindowToTop(Handle window) { return ::BringWindowToTop(As<HWND>(window)) != FALSE; }

int32_t Win32System::SetWindowRgn(Handle window, Handle region, int32_t redraw) {
    return ::SetWindowRgn(As<HWND>(window), As<HRGN>(region), static_cast<BOOL>(redraw));
}

Handle Win32System::CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Of(::CreateEllipticRgn(left, top, right, bottom));
}

uint32_t Win32System::MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                                    Handle callbackWindow) {
    // winmm, and the libraries it pulls in, load only when a door button
    // is first used: the program starts faster without them.
    // Only the system's copy: a winmm.dll beside the program or in the
    // current folder would otherwise be loaded and run.
    using Send = MCIERROR(WINAPI*)(LPCSTR, LPSTR, UINT, HWND);
    static const Send send = [] {
        HMODULE winmm = As<HMODULE>(LoadSystemLibrary(L"winmm.dll"));
        return winmm ? reinterpret_cast<Send>(reinterpret_cast<void*>(GetProcAddress(winmm, "mciSendStringA")))
                     : nullptr;
    }();
    if (!send) return MCIERR_DEVICE_NOT_INSTALLED;
    return send(command, returnBuffer, returnLength, As<HWND>(callbackWindow));
}

Handle Win32System::CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) {
    return Of(::CreateToolhelp32Snapshot(flags, processId));
}

namespace {
// Both walk calls take and fill the same record, copied to and from ours.
bool WalkStep(BOOL(WINAPI* step)(HANDLE, LPPROCESSENTRY32), HANDLE snapshot, ProcessEntry32* entry) {
    PROCESSENTRY32 native;
    std::memcpy(&native, entry, sizeof native);
    BOOL ok = step(snapshot, &native);
    std::memcpy(entry, &native, sizeof native);
    return ok != FALSE;
}
}  // namespace

bool Win32System::Process32First(Handle snapshot, ProcessEntry32* entry) {
    return WalkStep(::Process32First, As<HANDLE>(snapshot), entry);
}

bool Win32System::Process32Next(Handle snapshot, ProcessEntry32* entry) {
    return WalkStep(::Process32Next, As<HANDLE>(snapshot), entry);
}

bool Win32System::CloseHandle(Handle handle) { return ::CloseHandle(As<HANDLE>(handle)) != FALSE; }

std::string Win32System::OwnExecutablePath() {
    // MAX_PATH is not a limit for long-path installs: grow until the whole
    // name fits (a truncated result fills the buffer exactly).
    std::vector<char> buffer(MAX_PATH);
    while (buffer.size() <= 65536) {
        DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

uint32_t Win32System::GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                              char* buffer, uint32_t size, const char* file) {
    return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, file);
}

bool Win32System::WritePrivateProfileString(const char* section, const char* key, const char* value,
                                            const char* file) {
    return ::WritePrivateProfileStringA(section, key, value, file) != FALSE;
}

bool Win32System::GetComputerName(char* buffer, uint32_t* size) {
    DWORD n = size ? *size : 0;
    BOOL ok = ::GetComputerNameA(buffer, &n);
    if (size) *size = n;
    return ok != FALSE;
}

bool Win32System::GetUserName(char* buffer, uint32_t* size) {
    DWORD n = size ? *size : 0;
    BOOL ok = ::GetUserNameA(buffer, &n);
    if (size) *size = n;
    return ok != FALSE;
}

long Win32System::RegCreateKey(Handle root, const char* subKey, Handle* result) {
    HKEY key = nullptr;
    LONG rc = ::RegCreateKeyA(Key(root), subKey, &key);
    if (result) *result = rc == ERROR_SUCCESS ? Of(key) : 0;
    return rc;
}

long Win32System::RegSetValueEx(Handle key, const char* valueName, uint32_t reserved, uint32_t type,
                                const uint8_t* data, uint32_t dataLength) {
    return ::RegSetValueExA(Key(key), valueName, reserved, type, data, dataLength);
}

long Win32System::RegDeleteValue(Handle key, const char* valueName) {
    return ::RegDeleteValueA(Key(key), valueName);
}

long Win32System::RegQueryValueEx(Handle key, const char* valueName) {
    // No buffers: only whether the value exists (ERROR_SUCCESS or
    // ERROR_FILE_NOT_FOUND).
    return ::RegQueryValueExA(Key(key), valueName, nullptr, nullptr, nullptr, nullptr);
}

long Win32System::RegCloseKey(Handle key) { return ::RegCloseKey(Key(key)); }

bool Win32System::ShellNotifyIcon(uint32_t message, const NotifyIconDataA* data) {
    if (!data) return ::Shell_NotifyIconA(message, nullptr) != FALSE;
    // The program's record is the first-version layout; the rest of the
    // current struct stays zero and cbSize (88) tells the shell which it is.
    NOTIFYICONDATAA native;
    std::memset(&native, 0, sizeof native);
    std::memcpy(&native, data, sizeof *data);
    return ::Shell_NotifyIconA(message, &native) != FALSE;
}

// --- one copy at a time; libraries from the system only

namespace {

template <class Fn>
Fn Kernel32Function(const char* name) {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    return kernel32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel32, name))) : nullptr;
}

// The system folder, without a trailing backslash; empty on failure.
std::wstring SystemDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        UINT n = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n);  // too small: n is the size needed, NUL included
    }
}

}  // namespace

Handle Win32System::CreateMutex(const char* name, uint32_t* lastError) {
    ::SetLastError(ERROR_SUCCESS);
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name);
    if (lastError) *lastError = ::GetLastError();
    return Of(mutex);
}

void Win32System::RestrictLibrarySearch() {
    // Windows XP SP1 on: an empty DLL directory takes the current directory
    // out of the search.
    using SetDllDirectory = BOOL(WINAPI*)(LPCWSTR);
    if (auto set = Kernel32Function<SetDllDirectory>("SetDllDirectoryW")) set(L"");
    // Windows 8, and Vista and 7 with their loader update: libraries loaded
    // by name come from the system folder only.
    using SetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    if (auto set = Kernel32Function<SetDefaultDllDirectories>("SetDefaultDllDirectories")) {
        set(LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
}

Handle LoadSystemLibrary(const wchar_t* fileName, bool searchFlag) {
    // The system-only search flag comes with AddDllDirectory; it also
    // finds the library's own imports in the system folder.
    if (searchFlag && Kernel32Function<void*>("AddDllDirectory")) {
        if (HMODULE module = ::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return Of(module);
    }
    // Older systems: the full path; its own imports are then searched from
    // the system folder first, not from the program's.
    std::wstring folder = SystemDirectory();
    if (folder.empty()) return 0;
    std::wstring path = folder + L"\\" + fileName;
    return Of(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace sys
