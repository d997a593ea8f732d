// A stand-in for the platform calls, for tests. It records every call in
// a log of readable lines, and imitates the platform where the program
// depends on its behaviour: the pointer, the process list, initialization
// files (kept in memory, parsed and written as the platform does), the
// registry, names, regions and the notification area.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"

namespace sys {

class FakeSystem : public System {
public:
    FakeSystem();

    // --- System
    bool GetCursorPos(Point* point) override;
    bool BringWindowToTop(Handle window) override;
    int32_t SetWindowRgn(Handle window, Handle region, int32_t redraw) override;
    Handle CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    uint32_t MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                           Handle callbackWindow) override;
    Handle CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) override;
    bool Process32First(Handle snapshot, ProcessEntry32* entry) override;
    bool Process32Next(Handle snapshot, ProcessEntry32* entry) override;
    bool CloseHandle(Handle handle) override;
    std::string OwnExecutablePath() override;
    uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                     uint32_t size, const char* file) override;
    bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                   const char* file) override;
    bool GetComputerName(char* buffer, uint32_t* size) override;
    bool GetUserName(char* buffer, uint32_t* size) override;
    long RegCreateKey(Handle root, const char* subKey, Handle* result) override;
    long RegSetValueEx(Handle key, const char* valueName, uint32_t reserved, uint32_t type, const uint8_t* data,
                       uint32_t dataLength) override;
    long RegDeleteValue(Handle key, const char* valueName) override;
    long RegQueryValueEx(Handle key, const char* valueName) override;
    long RegCloseKey(Handle key) override;
    bool ShellNotifyIcon(uint32_t message, const NotifyIconDataA* data) override;
    Handle CreateMutex(const char* name, uint32_t* lastError) override;
    void RestrictLibrarySearch() override;

    // --- named mutexes, as the platform keeps them: a name exists while
    // any process holds a handle to it. Tests set what other processes
    // hold; the fake adds the handles of this one.
    std::set<std::string> mutexesElsewhere;
    // Held elsewhere and not to be opened by this user (another user's,
    // with its default security).
    std::set<std::string> mutexesDenied;
    // False where the machine-wide "Global\\" namespace does not exist: such
    // names then fail as a path that is not found.
    bool globalNamespace = true;
    // Names this process holds handles to, one entry per handle.
    std::multiset<std::string> MutexesHeld() const;

    // --- what tests set
    Point cursor;
    bool cursorFails = false;
    uint32_t mciResult = 0;
    // Each snapshot lists these entries; an empty optional snapshot fails.
    std::vector<std::string> processes;
    bool snapshotFails = false;
    std::string ownPath = "C:\\Program Files\\Talvora\\talvo.exe";
    std::string userName = "usuario";
    std::string computerName = "EQUIPO";
    bool trayAvailable = true;
    // Roots whose keys cannot be created or written.
    std::set<Handle> readOnlyRoots;
    // Files by their path as given (the null file name is "win.ini").
    std::map<std::string, std::string> files;
    std::set<std::string> readOnlyFiles;

    // --- what tests read
    std::vector<std::string> log;
    // Registry values: "ROOT\\subkey\\name" -> data bytes.
    std::map<std::string, std::string> registry;
    // Icons present: (window, id).
    std::set<std::pair<Handle, uint32_t>> icons;
    std::vector<NotifyIconDataA> iconCalls;
    // Lines of the log that start with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const;
    void ClearLog() { log.clear(); }

private:
    struct Snapshot {
        size_t next = 0;
    };
    std::map<Handle, Snapshot> snapshots_;
    std::map<Handle, std::pair<Handle, std::string>> keys_;  // open key -> (root, subkey)
    std::map<Handle, std::string> mutexes_;                   // open mutex -> name
    Handle nextHandle_ = 0x5000;
};

// The platform's reading of an initialization file, over its text.
// Exposed so the agreement tests can drive it directly.
uint32_t ProfileRead(const std::string& text, const char* section, const char* key, const char* defaultValue,
                     char* buffer, uint32_t size);
// The file's text after a write, or the same text when the write cannot
// be made (null section).
std::string ProfileWrite(const std::string& text, const char* section, const char* key, const char* value);

}  // namespace sys
