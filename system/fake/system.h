// A stand-in for the platform calls, for tests. It records every call in
// a log of readable lines, and imitates the platform where the program
// depends on its behaviour: the pointer, the process list, initialization
// files (kept in memory, parsed and written as the platform does), the
// registry, names, regions, the notification area (a shell not ready yet,
// or too slow to answer), other programs' windows and the mouse buttons.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "system/system.h"

namespace sys {

// The machine as it outlives a process: what a next start of the program
// finds as the last run left it (the disk, other programs' holds and
// mutexes, the registry, the user and the executable's place). Carried
// whole from one FakeSystem to the next, so that nothing of it is left
// behind by hand.
struct FakeMachine {
    // --- the executable's place, the user and the user's folders
    std::string ownPath = "C:\\Program Files\\Talvora\\talvo.exe";
    std::string userName = "usuario";
    std::string computerName = "EQUIPO";
    std::string localAppData = "C:\\Users\\usuario\\AppData\\Local";
    std::string userProfile = "C:\\Users\\usuario";
    // --- other processes' named mutexes, as the platform keeps them: a name exists while
    // any process holds a handle to it. Tests set what other processes
    // hold; the fake adds the handles of this one.
    std::set<std::string> mutexesElsewhere;
    // Held elsewhere and not to be opened by this user (another user's,
    // with its default security).
    std::set<std::string> mutexesDenied;
    // False where the platform has no namespaces ("Global\\", "Local\\"),
    // as before Terminal Services: such names then fail as a path that is
    // not found.
    bool globalNamespace = true;
    // --- the registry
    // Roots whose keys cannot be created or written.
    std::set<Handle> readOnlyRoots;
    // This 32-bit program on 64-bit Windows.
    bool wow64 = false;
    // Registry values: "ROOT\\subkey\\name" -> data bytes.
    std::map<std::string, std::string> registry;
    // --- the disk, and other programs' holds on its files
    // Files by their path as given, in UTF-8 (the null file name is
    // "win.ini").
    std::map<std::string, std::string> files;
    std::set<std::string> readOnlyFiles;
    // Folders (with their last backslash) where nothing can be made or
    // replaced, as on a read-only medium or a folder the user may not write.
    std::set<std::string> readOnlyFolders;
    // Files another program holds unshared, until the fake's clock (the
    // sum of all sleeps) reaches the time given, in milliseconds. While
    // held, reads give their defaults and writes fail, as on the platform.
    std::map<std::string, uint32_t> heldUntil;
    // Files another program has open sharing what `share` says (the
    // platform's FILE_SHARE_READ 1, _WRITE 2, _DELETE 4), until the fake's
    // clock reaches `until`. Opens that ask for what is not shared fail
    // with 32, as on the platform; a rename onto such a file fails with 5,
    // whatever it shares, as under Wine.
    struct Holder {
        uint32_t share = 0;
        uint32_t until = UINT32_MAX;
    };
    std::map<std::string, Holder> holders;
    // The error a rename gives when a file it moves or replaces is open
    // elsewhere: 5 (access denied) as under Wine; Windows may give 32
    // (sharing violation) too.
    uint32_t renameRefusal = kErrorAccessDenied;
    // A scanner (an antivirus, the indexer) that opens each file as it is
    // made, sharing reading and writing, and lets go this long after (in
    // the fake's clock); 0: none.
    uint32_t newFilesHeldMs = 0;
    // Writes of these keys fail wherever they go, as on a disk that fills up
    // in the middle of a run.
    std::set<std::string> keysThatFail;
    // Folders whose rights say they can be written but which cannot (a file
    // system's own flag): only a trial finds out.
    std::set<std::string> immutableFolders;
    // Folders on a disk with no room left: every write there fails.
    std::set<std::string> fullFolders;
    // Last write times; a file put in `files` by a test has 0 unless set
    // here. Each write stamps the time of the fake's write clock.
    std::map<std::string, uint64_t> fileTimes;
    uint64_t writeClock = 100;
    // The longest path the platform's file calls take, in UTF-16 units.
    size_t maxPath = 259;
    // Folders made by MakeDirectory.
    std::set<std::string> folders;
};

class FakeSystem : public System, public FakeMachine {
public:
    FakeSystem();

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

    // Names this process holds handles to, one entry per handle.
    std::multiset<std::string> MutexesHeld() const;

    // The machine as a run left it, for the next start: all of
    // FakeMachine, whole.
    void CarryTo(FakeSystem& next) const;

    // --- what tests set
    Point cursor;
    bool cursorFails = false;
    // SetWindowRgn refuses the region, which then stays the caller's.
    bool regionFails = false;
    uint32_t mciResult = 0;
    // Each snapshot lists these entries; with snapshotFails the snapshot
    // call fails (kInvalidHandle).
    std::vector<std::string> processes;
    bool snapshotFails = false;
    // Entry i of `processes` has the process id 1000 + i and runs in session
    // sessions[i] (this process's session where the vector is shorter).
    // This process has its own id; with sessionsKnown false the platform
    // cannot tell any session, and a session of 0xFFFFFFFF is a process the
    // platform will not tell about (another user's).
    std::vector<uint32_t> sessions;
    uint32_t session = 1;
    uint32_t ownProcessId = 4;
    bool sessionsKnown = true;
    bool trayAvailable = true;
    // A shell not ready yet (at logon): the next adds are refused.
    int addsRefused = 0;
    // A shell too busy to answer in time: the next adds land all the same,
    // and report a failure.
    int addsTimingOut = 0;

    // What GetTickCount and GetSystemTimeAsFileTime give.
    uint32_t tickCount = 0;
    uint64_t timeNow = 0;

    // Other programs' windows as the platform describes them, the one in
    // the foreground (0: none), the shell's desktop window and the desktop.
    // The Z-order, top first: the foreground window, then those `zOrder`
    // names, then the rest by handle. At a point, as Windows hit-tests:
    // the first shown one there that is not both layered and click-through
    // (a cloaked one too: nothing says Windows passes over it).
    struct Window {
        PixelEdges rect;
        uint32_t style = 0;
        std::string className;
        uint32_t exStyle = 0;
        bool cloaked = false;
    };
    std::map<Handle, Window> windows;
    std::vector<Handle> zOrder;
    Handle foreground = 0;
    Handle shellWindow = 0x20010;
    Handle desktopWindow = 0x20000;
    // SHQueryUserNotificationState's answer; absent where the function is
    // not there (before Vista). 5: QUNS_ACCEPTS_NOTIFICATIONS.
    std::optional<uint32_t> notificationState = 5;
    // Keys and mouse buttons held down (virtual-key codes).
    std::set<int32_t> keysDown;
    // The questions asked of those windows, of the shell and of the keys,
    // in order (they change nothing, so they stay out of the log).
    std::vector<std::string> questions;
    // The windows top first, as above.
    std::vector<Handle> Stack() const;

    // --- what tests read
    std::vector<std::string> log;
    uint32_t sleptMs = 0;
    // Messages let through the filter: (window, message).
    std::set<std::pair<Handle, uint32_t>> allowedMessages;
    // Timer periods held: period -> holds not given back.
    std::map<uint32_t, int> timerPeriods;
    // Icons present: (window, id).
    std::set<std::pair<Handle, uint32_t>> icons;
    std::vector<NotifyIconDataA> iconCalls;
    std::vector<NotifyIconDataV2W> largeIconCalls;
    // Balloons the notification area showed: (title, text).
    std::vector<std::pair<std::u16string, std::u16string>> balloons;
    // Lines of the log that start with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const;
    void ClearLog() { log.clear(); }

private:
    bool Held(const std::string& path) const;
    // Whether another program's open handle refuses an open for reading
    // and, with `write`, writing.
    bool Refused(const std::string& path, bool write) const;
    bool OpenByAnyone(const std::string& path) const;
    bool Writable(const std::string& path) const;
    bool InFolders(const std::set<std::string>& folders, const std::string& path) const;
    struct Snapshot {
        size_t next = 0;
    };
    std::map<Handle, Snapshot> snapshots_;
    std::map<Handle, std::pair<Handle, std::string>> keys_;  // open key -> (root, subkey)
    std::set<Handle> readKeys_;  // opened by OpenRegKey: their use and close are questions
    std::map<Handle, std::string> mutexes_;                   // open mutex -> name
    struct OpenFile {
        std::string path;  // empty for OpenFileShared's, which only read
    };
    std::map<Handle, OpenFile> openFiles_;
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
