// Win32System: all six platform interfaces (sys::System) over the real
// Win32 functions, one call each.
//
// Implements:
//   user32    GetCursorPos, BringWindowToTop, SetWindowRgn
//   gdi32     CreateEllipticRgn, DeleteObject
//   winmm     mciSendStringA (loaded on first use, from the system folder)
//   kernel32  CreateToolhelp32Snapshot, Process32First, Process32Next (ANSI),
//             CloseHandle, GetComputerNameA, Sleep
//   kernel32  in UTF-16: GetModuleFileNameW, GetPrivateProfileStringW,
//             WritePrivateProfileStringW, CreateFileW, ReadFile, WriteFile,
//             FlushFileBuffers, MoveFileExW, DeleteFileW, GetFileAttributesW,
//             GetFileAttributesExW, FindFirstFileW, FindNextFileW,
//             CreateDirectoryW, CopyFileW; GetSystemTimeAsFileTime,
//             GetTickCount
//   user32    CharLowerBuffW
//   shell32   SHGetFolderPathW
//   advapi32  GetUserNameA, RegCreateKeyA, RegSetValueExW (REG_SZ in UTF-16),
//             RegDeleteValueA, RegQueryValueExA (existence only), RegCloseKey,
//             RegOpenKeyExA, RegQueryValueExW (data)
//   kernel32  IsWow64Process (looked up at run time)
//   shell32   Shell_NotifyIconA (88-byte first-version record), and
//             Shell_NotifyIconW for the balloon (936-byte second version,
//             its texts in UTF-16)
//   user32    ChangeWindowMessageFilterEx, else ChangeWindowMessageFilter
//             (looked up at run time; XP has neither, nor the filter)
//   winmm     timeBeginPeriod, timeEndPeriod (loaded on first use, from the
//             system folder)
//   kernel32  CreateMutexA; GetCurrentProcessId; ProcessIdToSessionId;
//             SetDllDirectoryW, and SetDefaultDllDirectories where the
//             platform has it (looked up at run time)
//   user32    WindowFromPoint, GetAncestor, GetWindow, GetWindowLongA
//             (GWL_STYLE, GWL_EXSTYLE), GetWindowRect, GetClassNameA,
//             GetShellWindow, GetDesktopWindow, GetAsyncKeyState
//   dwmapi    DwmGetWindowAttribute (loaded on first use, from the system
//             folder)
//   shell32   SHQueryUserNotificationState (looked up at run time)
//   kernel32  GetModuleHandleW, GetProcAddress, LoadLibraryExW: every
//             library and function loaded at run time, here and in the
//             forms backend, through the Win32 base (win32/library.h)
//
// Results keep the platform's meaning: the snapshot call returns
// INVALID_HANDLE_VALUE (0xFFFFFFFF) as is, registry calls return Win32
// error codes, BOOL results become bool. No call is retried here (the
// settings primitives wait out a held file themselves); where a wrapper
// makes more than its one call, system.h says what it adds.
#pragma once

#include "system/system.h"

namespace sys {

class Win32System : public System {
public:
    // --- Files
    uint32_t ReadIniString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           uint32_t size, const char16_t* file) override;
    bool WriteIniString(const char* section, const char* key, const char* value, const char16_t* file) override;
    std::u16string OwnExecutablePath() override;
    std::u16string LowercasePath(const std::u16string& path) override;
    std::u16string LocalAppDataFolder() override;
    std::u16string UserProfileFolder() override;
    Handle OpenFileShared(const char16_t* path, uint32_t* error) override;
    bool CloseFile(Handle file) override;
    uint32_t ReplaceRefusal(const char16_t* path, bool byTrial) override;
    bool FileWriteTime(const char16_t* path, uint64_t* time) override;
    bool MakeDirectory(const char16_t* path) override;
    bool CopyFileTo(const char16_t* from, const char16_t* to, bool overwrite) override;
    Handle CreateNewFile(const char16_t* path, uint32_t* error) override;
    bool WriteToFile(Handle file, const std::string& bytes) override;
    bool ReadWholeFile(const char16_t* path, std::string* bytes, uint32_t* error) override;
    bool FlushFile(const char16_t* path) override;
    bool MoveFileOver(const char16_t* from, const char16_t* to, uint32_t* error) override;
    bool RemoveFile(const char16_t* path) override;
    uint32_t FileAttributes(const char16_t* path) override;
    std::vector<FoundFile> FindFiles(const char16_t* pattern) override;
    bool RemoveIfUnused(const char16_t* path) override;

    // --- Windows
    bool GetCursorPos(Point* point) override;
    bool BringWindowToTop(Handle window) override;
    int32_t SetWindowRgn(Handle window, Handle region, int32_t redraw) override;
    Handle CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool DeleteObject(Handle object) override;
    bool ShellNotifyIcon(uint32_t message, const NotifyIconDataA* data) override;
    bool ShellNotifyIconV2(uint32_t message, const NotifyIconDataV2W* data) override;
    bool AllowMessageThroughFilter(Handle window, uint32_t message) override;
    Handle WindowAtPoint(Point at) override;
    Handle RootWindow(Handle window) override;
    Handle WindowBelow(Handle window) override;
    uint32_t WindowStyle(Handle window) override;
    uint32_t WindowExStyle(Handle window) override;
    bool WindowCloaked(Handle window) override;
    bool WindowRect(Handle window, PixelEdges* rect) override;
    uint32_t ClassName(Handle window, char* buffer, uint32_t size) override;
    Handle ShellWindow() override;
    Handle DesktopWindow() override;
    bool UserNotificationState(uint32_t* state) override;
    int16_t AsyncKeyState(int32_t key) override;

    // --- Registry
    long CreateRegKey(Handle root, const char* subKey, Handle* result) override;
    long SetRegValue(Handle key, const char* valueName, uint32_t type, const char16_t* data,
                     uint32_t dataBytes) override;
    long DeleteRegValue(Handle key, const char* valueName) override;
    long QueryRegValue(Handle key, const char* valueName) override;
    long CloseRegKey(Handle key) override;
    long OpenRegKey(Handle root, const char* subKey, bool write, bool nativeView, Handle* result) override;
    long ReadRegString(Handle key, const char* valueName, std::u16string* data) override;
    long ReadRegBytes(Handle key, const char* valueName, std::string* bytes) override;
    bool OnWow64() override;

    // --- Processes
    Handle CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) override;
    bool FirstProcess(Handle snapshot, ProcessEntry32* entry) override;
    bool NextProcess(Handle snapshot, ProcessEntry32* entry) override;
    bool CloseHandle(Handle handle) override;
    Handle CreateNamedMutex(const char* name, uint32_t* lastError) override;
    bool ProcessSession(uint32_t processId, uint32_t* session) override;
    uint32_t CurrentProcessId() override;
    void RestrictLibrarySearch() override;
    bool ComputerName(char* buffer, uint32_t* size) override;
    bool UserName(char* buffer, uint32_t* size) override;

    // --- Clock
    void Sleep(uint32_t milliseconds) override;
    uint32_t TickCount() override;
    uint64_t SystemTimeNow() override;
    uint32_t TimeBeginPeriod(uint32_t milliseconds) override;
    uint32_t TimeEndPeriod(uint32_t milliseconds) override;

    // --- Mci
    uint32_t MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                           Handle callbackWindow) override;
};

}  // namespace sys
