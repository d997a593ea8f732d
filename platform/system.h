// The one narrow interface to the platform calls the program makes.
// Win32System wraps the real functions one to one; FakeSystem imitates
// them for tests. Arguments and results keep the platform's meaning:
// ANSI strings, 32-bit handles, 0 for failure where the platform says so.
#pragma once

#include <cstdint>
#include <string>

#include "platform/records.h"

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

    // winmm: returns the MCI error code, 0 on success.
    virtual uint32_t MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                                   Handle callbackWindow) = 0;

    // kernel32: process walk
    virtual Handle CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) = 0;
    virtual bool Process32First(Handle snapshot, ProcessEntry32* entry) = 0;
    virtual bool Process32Next(Handle snapshot, ProcessEntry32* entry) = 0;
    virtual bool CloseHandle(Handle handle) = 0;
    // Full path of the running executable, as the platform gives it for
    // the current process; empty on failure.
    virtual std::string OwnExecutablePath() = 0;

    // kernel32: initialization files. `file` may be null (no file name).
    virtual uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                             char* buffer, uint32_t size, const char* file) = 0;
    virtual bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                           const char* file) = 0;

    // kernel32 / advapi32: names. `size` is in and out, as on the platform.
    virtual bool GetComputerName(char* buffer, uint32_t* size) = 0;
    virtual bool GetUserName(char* buffer, uint32_t* size) = 0;

    // advapi32: registry; results are Win32 error codes.
    virtual long RegCreateKey(Handle root, const char* subKey, Handle* result) = 0;
    virtual long RegSetValueEx(Handle key, const char* valueName, uint32_t reserved, uint32_t type,
                               const uint8_t* data, uint32_t dataLength) = 0;
    virtual long RegDeleteValue(Handle key, const char* valueName) = 0;
    // Only whether the value exists: 0 when it does, 2 when it does not.
    virtual long RegQueryValueEx(Handle key, const char* valueName) = 0;
    virtual long RegCloseKey(Handle key) = 0;

    // shell32
    virtual bool ShellNotifyIcon(uint32_t message, const NotifyIconDataA* data) = 0;

    // kernel32: one copy at a time and libraries from the system only.
    // A named mutex, not owned, with default security; the handle is
    // closed with CloseHandle. `lastError` gets the platform's last error
    // after the call: 0 for a new mutex, kErrorAlreadyExists when the name
    // was there already (the handle is valid then too).
    virtual Handle CreateMutex(const char* name, uint32_t* lastError) = 0;
    // Takes the current directory (and, where the platform can, every
    // folder but the system's) out of the search for libraries loaded by
    // name, for the rest of the run.
    virtual void RestrictLibrarySearch() = 0;
};

}  // namespace sys
