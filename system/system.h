// The one narrow interface to the platform calls the program makes.
// Win32System wraps the real functions one to one; FakeSystem imitates
// them for tests. Arguments and results keep the platform's meaning:
// ANSI strings, 32-bit handles, 0 for failure where the platform says so.
// Paths (the program's own, the settings file's) and the autostart value
// are UTF-16, so that any folder name survives any ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/records.h"

namespace sys {

class System {
public:
    virtual ~System() = default;

    // user32
    virtual bool GetCursorPos(Point* point) = 0;
    virtual bool BringWindowToTop(Handle window) = 0;
    // redraw: a 32-bit boolean, passed as given (the program passes -1).
    virtual int32_t SetWindowRgn(Handle window, Handle region, int32_t redraw) = 0;

    // gdi32
    virtual Handle CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // A region no window took over.
    virtual bool DeleteObject(Handle object) = 0;

    // winmm: returns the MCI error code, 0 on success.
    virtual uint32_t MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                                   Handle callbackWindow) = 0;

    // kernel32: process walk
    virtual Handle CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) = 0;
    virtual bool FirstProcess(Handle snapshot, ProcessEntry32* entry) = 0;
    virtual bool NextProcess(Handle snapshot, ProcessEntry32* entry) = 0;
    virtual bool CloseHandle(Handle handle) = 0;

    // kernel32: initialization files, by their UTF-16 path (the W forms);
    // sections, keys and values are ANSI. `file` may be null (no file
    // name). A write goes straight into the file, as the profile functions
    // make it, and never into a read-only one (as on Windows); the settings
    // save (settings/save.h) makes it on a scratch file and puts that in the
    // file's place.
    virtual uint32_t ReadIniString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, uint32_t size, const char16_t* file) = 0;
    virtual bool WriteIniString(const char* section, const char* key, const char* value,
                                const char16_t* file) = 0;

    // kernel32 / advapi32: names. `size` is in and out, as on the platform.
    virtual bool ComputerName(char* buffer, uint32_t* size) = 0;
    virtual bool UserName(char* buffer, uint32_t* size) = 0;

    // advapi32: registry; results are Win32 error codes.
    virtual long CreateRegKey(Handle root, const char* subKey, Handle* result) = 0;
    // The REG_SZ data in UTF-16, `dataBytes` with its NUL.
    virtual long SetRegValue(Handle key, const char* valueName, uint32_t type, const char16_t* data,
                             uint32_t dataBytes) = 0;
    virtual long DeleteRegValue(Handle key, const char* valueName) = 0;
    // Only whether the value exists: 0 when it does, 2 when it does not.
    virtual long QueryRegValue(Handle key, const char* valueName) = 0;
    virtual long CloseRegKey(Handle key) = 0;
    // RegOpenKeyExA of a key that is there, never making one: for reading
    // (KEY_QUERY_VALUE), with `write` also for setting and deleting values
    // (KEY_SET_VALUE). `nativeView` asks for the 64-bit view of the
    // machine's hive (KEY_WOW64_64KEY), where the 64-bit shell keeps what it
    // knows of the 32-bit one; 32-bit Windows ignores it.
    virtual long OpenRegKey(Handle root, const char* subKey, bool write, bool nativeView, Handle* result) = 0;
    // RegQueryValueExW of a REG_SZ or REG_EXPAND_SZ value, unexpanded, its
    // NULs cut off; ERROR_FILE_NOT_FOUND (2) when there is none, 13
    // (ERROR_INVALID_DATA) for a value of another type.
    virtual long ReadRegString(Handle key, const char* valueName, std::u16string* data) = 0;
    // RegQueryValueExW of a value's bytes, whatever its type.
    virtual long ReadRegBytes(Handle key, const char* valueName, std::string* bytes) = 0;
    // IsWow64Process for this process (looked up at run time): true when
    // this 32-bit program runs on 64-bit Windows.
    virtual bool OnWow64() = 0;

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
    // winmm: the system timer's resolution, timeBeginPeriod and
    // timeEndPeriod; each hold is given back with the same period.
    virtual uint32_t TimeBeginPeriod(uint32_t milliseconds) = 0;
    virtual uint32_t TimeEndPeriod(uint32_t milliseconds) = 0;

    // kernel32: one copy at a time and libraries from the system only.
    // A named mutex, not owned, with default security; the handle is
    // closed with CloseHandle. `lastError` gets the platform's last error
    // after the call: 0 for a new mutex, kErrorAlreadyExists when the name
    // was there already (the handle is valid then too).
    virtual Handle CreateNamedMutex(const char* name, uint32_t* lastError) = 0;
    // The session a process runs in (ProcessIdToSessionId); false when the
    // platform cannot tell (a process this user may not ask about).
    virtual bool ProcessSession(uint32_t processId, uint32_t* session) = 0;
    virtual uint32_t CurrentProcessId() = 0;
    // Takes the current directory (and, where the platform can, every
    // folder but the system's) out of the search for libraries loaded by
    // name, for the rest of the run.
    virtual void RestrictLibrarySearch() = 0;

    // kernel32: a wait, while another program holds the settings file.
    virtual void Sleep(uint32_t milliseconds) = 0;

    // --- kernel32 and user32: the program's own path and the settings
    // file's place, in UTF-16.
    // Full path of the running executable (GetModuleFileNameW); empty on
    // failure.
    virtual std::u16string OwnExecutablePath() = 0;
    // The whole text lowercased by the platform's rules (CharLowerBuffW).
    virtual std::u16string LowercasePath(const std::u16string& path) = 0;
    // The user's own local application data folder; empty when unknown.
    virtual std::u16string LocalAppDataFolder() = 0;
    // Opens an existing file for reading, sharing it with everyone; on
    // failure kInvalidHandle, with the platform's error in `error` (2 or
    // 3: not there, 32: another program holds it unshared, 5: denied).
    virtual Handle OpenFileShared(const char16_t* path, uint32_t* error) = 0;
    // Gives back a file handle of OpenFileShared or CreateNewFile.
    virtual bool CloseFile(Handle file) = 0;
    // The platform's error that stands in the way of writing the file as a
    // save replaces it; kErrorSuccess (0) when nothing does (5 denied, 206
    // a name past the path limit). Without `byTrial` nothing is made or
    // opened for writing: the path's length, the folder's rights to add a
    // file and the file's read-only mark are looked at. `byTrial`, for a
    // save only, also makes a file of its own beside it (removed at once)
    // and opens the file for writing, which finds what the rights do not
    // show (a file system's own flags). A file that another program holds
    // counts as writable.
    virtual uint32_t ReplaceRefusal(const char16_t* path, bool byTrial) = 0;
    // The file's last write time, in the platform's 100 ns units; false
    // when it is not there. Read without opening the file, so a file that
    // another program holds has one too.
    virtual bool FileWriteTime(const char16_t* path, uint64_t* time) = 0;
    // True when the folder is there afterwards.
    virtual bool MakeDirectory(const char16_t* path) = 0;
    // CopyFileW: keeps the file's last write time; the copy is never
    // read-only. Without `overwrite` it fails when `to` is there already;
    // with it, it writes over `to` in place, unless that one is read-only.
    virtual bool CopyFileTo(const char16_t* from, const char16_t* to, bool overwrite) = 0;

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
    virtual bool WindowRect(Handle window, Rect* rect) = 0;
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

    // --- kernel32: the file calls the settings save is made of, one each.
    // CreateFileW with CREATE_NEW, for writing, shared for reading only:
    // never a file that is there already. On failure kInvalidHandle with
    // the error (80 or 183: the name is taken; 5: denied, or a folder of
    // that name).
    virtual Handle CreateNewFile(const char16_t* path, uint32_t* error) = 0;
    // WriteFile of all the bytes; false when fewer went.
    virtual bool WriteToFile(Handle file, const std::string& bytes) = 0;
    // The whole file, opened for reading and shared with everyone; false
    // with the platform's error (2 not there, 32 held unshared).
    virtual bool ReadWholeFile(const char16_t* path, std::string* bytes, uint32_t* error) = 0;
    // FlushFileBuffers, on a handle opened for it: the file's bytes on the
    // disk.
    virtual bool FlushFile(const char16_t* path) = 0;
    // MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    // false with the error (5 also when another program has `to` open).
    virtual bool MoveFileOver(const char16_t* from, const char16_t* to, uint32_t* error) = 0;
    // DeleteFileW.
    virtual bool RemoveFile(const char16_t* path) = 0;
    // GetFileAttributesW; kNoFileAttributes when nothing has that name.
    virtual uint32_t FileAttributes(const char16_t* path) = 0;
    // FindFirstFileW and FindNextFileW: the names in the folder that match
    // the pattern, with their last write times.
    virtual std::vector<FoundFile> FindFiles(const char16_t* pattern) = 0;
    // Deletes the file unless another handle has it open: opened for
    // DELETE, unshared, deleted on closing.
    virtual bool RemoveIfUnused(const char16_t* path) = 0;
    // GetSystemTimeAsFileTime, in 100 ns units.
    virtual uint64_t SystemTimeNow() = 0;
    // GetTickCount.
    virtual uint32_t TickCount() = 0;
    // The user's profile folder (SHGetFolderPathW, CSIDL_PROFILE); empty
    // when unknown.
    virtual std::u16string UserProfileFolder() = 0;
};

}  // namespace sys
