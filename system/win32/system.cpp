/*
 * Carries out the program's platform calls on Windows: a method turns 32-bit handles and the
 * program's records into native types, makes the call and turns the result back. Paths go to the
 * wide functions as they are, while ini text passes through FromAnsi and comes back as ANSI.
 * Functions that the running Windows may lack are looked up by name, and a lookup held in a static
 * local is made once, on first use. Error codes are read straight after the call that sets them,
 * before another can change them.
 */
#include "system/win32/system.h"
#include "system/win32/message_filter.h"
#include "system/scratch_name.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "win32/handles.h"
#include "win32/library.h"

namespace sys {

// The records are copied byte for byte further down, so their sizes and offsets must match the
// SDK's; a mismatch stops the build here.
static_assert(sizeof(PROCESSENTRY32) == sizeof(ProcessEntry32), "ANSI PROCESSENTRY32 layout");
static_assert(offsetof(PROCESSENTRY32, szExeFile) == offsetof(ProcessEntry32, szExeFile), "szExeFile offset");
// The SDK's current struct may be longer than the record, so the record is measured against the
// SDK's size for its own version.
static_assert(NOTIFYICONDATAA_V1_SIZE == sizeof(NotifyIconDataA), "first-version NOTIFYICONDATAA");
static_assert(offsetof(NOTIFYICONDATAA, szTip) == offsetof(NotifyIconDataA, szTip), "szTip offset");
static_assert(NOTIFYICONDATAW_V2_SIZE == sizeof(NotifyIconDataV2W), "second-version NOTIFYICONDATAW");
static_assert(offsetof(NOTIFYICONDATAW, szInfo) == offsetof(NotifyIconDataV2W, szInfo), "szInfo offset");
static_assert(offsetof(NOTIFYICONDATAW, szInfoTitle) == offsetof(NotifyIconDataV2W, szInfoTitle),
              "szInfoTitle offset");
static_assert(offsetof(NOTIFYICONDATAW, dwInfoFlags) == offsetof(NotifyIconDataV2W, dwInfoFlags),
              "dwInfoFlags offset");
// A Handle holds a whole HANDLE, with no table between them, so the build must have 32-bit
// pointers.
static_assert(sizeof(HANDLE) == sizeof(Handle), "32-bit handles");

using win::As;
using win::Of;

namespace {

// Root keys are sign-extended 32-bit values; the cast keeps them intact on
// both pointer widths.
HKEY Key(Handle h) { return reinterpret_cast<HKEY>(static_cast<uintptr_t>(static_cast<LONG>(h))); }

}  // namespace

bool Win32System::GetCursorPos(Point* point) {
    POINT p{};
    BOOL ok = ::GetCursorPos(&p);
    // On failure the caller's point is left as it was; a null point asks only whether the call
    // works.
    if (ok && point) {
        point->x = p.x;
        point->y = p.y;
    }
    return ok != FALSE;
}

bool Win32System::BringWindowToTop(Handle window) { return ::BringWindowToTop(As<HWND>(window)) != FALSE; }

// After a success the system owns the region, and the caller must neither delete nor use it again;
// when 0 comes back the caller still has to give it back through DeleteObject.
int32_t Win32System::SetWindowRgn(Handle window, Handle region, int32_t redraw) {
    return ::SetWindowRgn(As<HWND>(window), As<HRGN>(region), static_cast<BOOL>(redraw));
}

Handle Win32System::CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Of(::CreateEllipticRgn(left, top, right, bottom));
}

bool Win32System::DeleteObject(Handle object) { return ::DeleteObject(As<HGDIOBJ>(object)) != FALSE; }

uint32_t Win32System::MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                                    Handle callbackWindow) {
    // winmm, and the libraries it pulls in, load only when a door button
    // is first used: the program starts faster without them.
    // Only the system's copy: a winmm.dll beside the program or in the
    // current folder would otherwise be loaded and run.
    using Send = MCIERROR(WINAPI*)(LPCSTR, LPSTR, UINT, HWND);
    // The result is kept for the run even when it is null, so a failed lookup is not tried again.
    static const Send send = win::LibraryFunction<Send>(win::LoadSystemLibrary(L"winmm.dll"), "mciSendStringA");
    // A missing function is told as an MCI error, so the caller sees a nonzero code as for a
    // command that failed.
    if (!send) return MCIERR_DEVICE_NOT_INSTALLED;
    return send(command, returnBuffer, returnLength, As<HWND>(callbackWindow));
}

Handle Win32System::CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) {
    // The platform's failure value here is INVALID_HANDLE_VALUE, not null, so a caller that tests
    // for 0 alone misses it; IsHandle tests for both.
    return Of(::CreateToolhelp32Snapshot(flags, processId));
}

namespace {
// Both walk calls take and fill the same record, copied to and from ours.
bool WalkStep(BOOL(WINAPI* step)(HANDLE, LPPROCESSENTRY32), HANDLE snapshot, ProcessEntry32* entry) {
    PROCESSENTRY32 native;
    // dwSize travels in with this copy, so the caller sets it to 296 before the first step; the
    // platform refuses a record without its size. entry must not be null.
    std::memcpy(&native, entry, sizeof native);
    BOOL ok = step(snapshot, &native);
    std::memcpy(entry, &native, sizeof native);
    return ok != FALSE;
}
}  // namespace

bool Win32System::FirstProcess(Handle snapshot, ProcessEntry32* entry) {
    return WalkStep(::Process32First, As<HANDLE>(snapshot), entry);
}

bool Win32System::NextProcess(Handle snapshot, ProcessEntry32* entry) {
    return WalkStep(::Process32Next, As<HANDLE>(snapshot), entry);
}

bool Win32System::CloseHandle(Handle handle) { return ::CloseHandle(As<HANDLE>(handle)) != FALSE; }

bool Win32System::ComputerName(char* buffer, uint32_t* size) {
    // A null size stands for no room at all. On success the count that comes back leaves out the
    // NUL.
    DWORD n = size ? *size : 0;
    BOOL ok = ::GetComputerNameA(buffer, &n);
    if (size) *size = n;
    return ok != FALSE;
}

bool Win32System::UserName(char* buffer, uint32_t* size) {
    // Unlike ComputerName, the count that comes back on success includes the NUL: "Ann" gives 4
    // here and 3 there.
    DWORD n = size ? *size : 0;
    BOOL ok = ::GetUserNameA(buffer, &n);
    if (size) *size = n;
    return ok != FALSE;
}

long Win32System::CreateRegKey(Handle root, const char* subKey, Handle* result) {
    HKEY key = nullptr;
    LONG rc = ::RegCreateKeyA(Key(root), subKey, &key);
    // 0 on failure is what IsHandle turns down, so a HeldRegKey built on the result closes
    // nothing.
    if (result) *result = rc == ERROR_SUCCESS ? Of(key) : 0;
    return rc;
}

long Win32System::DeleteRegValue(Handle key, const char* valueName) {
    return ::RegDeleteValueA(Key(key), valueName);
}

long Win32System::QueryRegValue(Handle key, const char* valueName) {
    // No buffers: only whether the value exists (ERROR_SUCCESS or
    // ERROR_FILE_NOT_FOUND).
    return ::RegQueryValueExA(Key(key), valueName, nullptr, nullptr, nullptr, nullptr);
}

long Win32System::CloseRegKey(Handle key) { return ::RegCloseKey(Key(key)); }


namespace {

// The program's records are early versions of the platform's; the rest of
// the current struct stays zero and cbSize tells the shell which it is.
template <class Native, class Record, class Call>
bool NotifyIconWith(uint32_t message, const Record* data, Call call) {
    // A null record is handed on as null, since there is nothing to copy.
    if (!data) return call(message, nullptr) != FALSE;
    static_assert(sizeof(Record) <= sizeof(Native), "a record the shell knows");
    Native native;
    std::memset(&native, 0, sizeof native);
    // The record fills the front of the native struct. Its cbSize must be set by the caller, 88 or
    // 936 by version, because nothing here fills it in.
    std::memcpy(&native, data, sizeof *data);
    return call(message, &native) != FALSE;
}

}  // namespace

bool Win32System::ShellNotifyIcon(uint32_t message, const NotifyIconDataA* data) {
    return NotifyIconWith<NOTIFYICONDATAA>(message, data, ::Shell_NotifyIconA);
}

bool Win32System::ShellNotifyIconV2(uint32_t message, const NotifyIconDataV2W* data) {
    return NotifyIconWith<NOTIFYICONDATAW>(message, data, ::Shell_NotifyIconW);
}

// A null pointer means that the platform lacks the function. The window's own filter comes first
// because it opens one window; the older call opens the whole process. With neither, the message
// arrives anyway, so the answer is true.
bool AllowMessageWith(MessageFilterExFn filterEx, MessageFilterFn filter, HWND window, UINT message) {
    if (filterEx) return filterEx(window, message, 1 /* MSGFLT_ALLOW */, nullptr) != FALSE;
    if (filter) return filter(message, 1 /* MSGFLT_ADD */) != FALSE;
    return true;
}

bool Win32System::AllowMessageThroughFilter(Handle window, uint32_t message) {
    Handle user32 = win::LoadedLibrary(L"user32.dll");
    // Both are looked up at run time: importing either by name would keep the program from
    // starting on a Windows without it.
    return AllowMessageWith(win::LibraryFunction<MessageFilterExFn>(user32, "ChangeWindowMessageFilterEx"),
                            win::LibraryFunction<MessageFilterFn>(user32, "ChangeWindowMessageFilter"),
                            As<HWND>(window), message);
}

namespace {
using Period = UINT(WINAPI*)(UINT);
Period WinmmPeriod(const char* name) {
    return win::LibraryFunction<Period>(win::LoadSystemLibrary(L"winmm.dll"), name);
}
}  // namespace

// Each successful call must be matched by a TimeEndPeriod with the same value, as the platform
// asks.
uint32_t Win32System::TimeBeginPeriod(uint32_t milliseconds) {
    static const Period begin = WinmmPeriod("timeBeginPeriod");
    // TIMERR_NOCANDO is not 0, so the caller can tell that no period was set and that there is
    // none to end.
    return begin ? begin(milliseconds) : TIMERR_NOCANDO;
}

uint32_t Win32System::TimeEndPeriod(uint32_t milliseconds) {
    static const Period end = WinmmPeriod("timeEndPeriod");
    return end ? end(milliseconds) : TIMERR_NOCANDO;
}

// --- Own path, settings file and autostart value in UTF-16 -----------------

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");

// Only the pointer's type changes: nothing is copied, null stays null, and the result is good for
// as long as the text it points to.
const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Sections, keys and values are ANSI text of the program's own.
std::wstring FromAnsi(const char* text) {
    // Null and empty both come out empty; OrNull tells them apart again from the pointer first
    // given.
    if (!text || !*text) return std::wstring();
    // The length -1 makes the platform count the NUL too: "abc" gives 4, and the last unit is
    // taken off again below.
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    if (!out.empty()) out.pop_back();  // the NUL
    return out;
}

// Null has a meaning of its own to the ini calls: writing a null value removes the key, and a null
// key removes the section. An empty string would lose that. The result points into `wide`, which
// must outlive the call.
const wchar_t* OrNull(const char* text, const std::wstring& wide) { return text ? wide.c_str() : nullptr; }

// The folder part of a path, with its last backslash; empty when there is none.
std::wstring FolderOf(const std::wstring& file) {
    // The separator stays so that a name can be put straight behind it: C:\data\a.ini gives
    // C:\data\, and a.ini gives an empty string.
    size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
}

// Joins the halves into one count of 100-nanosecond steps since 1601, so that two times compare as
// plain numbers.
uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Whether a file can be made in the folder (with its last backslash): one
// of its own, never a name that is there, gone again when closed; named as
// the save's scratch files are, so it fits wherever the settings file fits.
bool TrialFileMade(const std::wstring& folder) {
    // Starts as "name taken" so that the loop's condition lets the first attempt in.
    DWORD error = ERROR_FILE_EXISTS;
    // Time and process id are mixed so that two copies of the program are likely to start from
    // different names.
    DWORD seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 4);
    // Another name helps only when this one is taken; on a different error, such as a denied
    // access, the loop ends at once. The cast in the name wraps, so FFFF is followed by 0000.
    for (DWORD attempt = 0; attempt < 16 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
        std::wstring name = folder + W(sys::ScratchName(static_cast<uint16_t>(seed + attempt)).c_str());
        win::ScopedHandle probe(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (probe) return true;
        // Kept aside and set again after the loop, because freeing the name and the handle may
        // change the last error, which ReplaceRefusal reads.
        error = ::GetLastError();
    }
    ::SetLastError(error);
    return false;
}

}  // namespace

uint32_t Win32System::ReadIniString(const char* section, const char* key, const char* defaultValue,
                                    char* buffer, uint32_t size, const char16_t* file) {
    // With no room even for a NUL, the buffer is not touched.
    if (!buffer || size == 0) return 0;
    std::wstring s = FromAnsi(section), k = FromAnsi(key), d = FromAnsi(defaultValue);
    // `size` wide characters are enough, since each one takes at least one byte once it is back in
    // ANSI.
    std::vector<wchar_t> wide(size + 1, L'\0');
    DWORD n = ::GetPrivateProfileStringW(OrNull(section, s), OrNull(key, k), OrNull(defaultValue, d), wide.data(),
                                         size, W(file));
    // Back to ANSI as the A form does it: cut to the buffer less its NUL.
    int bytes = n == 0 ? 0
                       : ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(n), nullptr, 0, nullptr,
                                               nullptr);
    // The length n was given rather than -1, so NULs inside the text come through; they separate
    // the names when section or key is null and the platform returns a list.
    std::string ansi(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(n), &ansi[0], bytes, nullptr, nullptr);
    // In a double-byte code page the ANSI text can be longer than the wide one. A size of 8 keeps
    // at most 7 bytes and the NUL, and the return value counts the bytes without the NUL.
    if (ansi.size() > size - 1) ansi.resize(size - 1);
    std::memcpy(buffer, ansi.data(), ansi.size());
    buffer[ansi.size()] = '\0';
    return static_cast<uint32_t>(ansi.size());
}

bool Win32System::WriteIniString(const char* section, const char* key, const char* value,
                                 const char16_t* file) {
    // Windows refuses to write a read-only file; Wine, run as root, does not.
    DWORD attributes = file ? ::GetFileAttributesW(W(file)) : INVALID_FILE_ATTRIBUTES;
    // A file that is not there yet gives INVALID_FILE_ATTRIBUTES, which has the read-only bit set
    // as well; it is ruled out first so that a new file can be written.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    std::wstring s = FromAnsi(section), k = FromAnsi(key), v = FromAnsi(value);
    return ::WritePrivateProfileStringW(OrNull(section, s), OrNull(key, k), OrNull(value, v), W(file)) != FALSE;
}

std::u16string Win32System::OwnExecutablePath() {
    // MAX_PATH is not a limit for long-path installs: grow until the whole
    // name fits (a truncated result fills the buffer exactly).
    std::vector<wchar_t> buffer(MAX_PATH);
    // The sizes tried are 260, 520 and so on up to 33280; the next doubling, 66560, ends the loop
    // and the path comes back empty.
    while (buffer.size() <= 65536) {
        DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

std::u16string Win32System::LowercasePath(const std::u16string& path) {
    std::u16string out = path;
    // Works in place on the given length, so the result has as many units as the path.
    if (!out.empty()) ::CharLowerBuffW(reinterpret_cast<wchar_t*>(&out[0]), static_cast<DWORD>(out.size()));
    return out;
}

namespace {
std::u16string ShellFolder(int csidl) {
    wchar_t folder[MAX_PATH + 1] = {};
    // S_OK alone counts: S_FALSE, for a folder that does not exist, gives an empty string too. A
    // path that is found has no closing backslash.
    if (::SHGetFolderPathW(nullptr, csidl, nullptr, 0 /* SHGFP_TYPE_CURRENT */, folder) != S_OK) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(folder));
}
}  // namespace

std::u16string Win32System::LocalAppDataFolder() { return ShellFolder(0x001c /* CSIDL_LOCAL_APPDATA */); }

std::u16string Win32System::UserProfileFolder() { return ShellFolder(0x0028 /* CSIDL_PROFILE */); }

Handle Win32System::OpenFileShared(const char16_t* path, uint32_t* error) {
    // All three sharing modes are given, so while the handle is open others may still read, write,
    // rename or delete the file.
    HANDLE h = ::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error is set on success too, to 0, so an old value in the caller's variable cannot be
    // taken for a failure.
    if (error) *error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    return Of(h);
}

bool Win32System::CloseFile(Handle file) { return ::CloseHandle(As<HANDLE>(file)) != FALSE; }

// Looks for what would stand against putting a new file in the path's place: length, folder
// rights, a trial file, attributes, then opening the target. The first obstacle's error code comes
// back, or ERROR_SUCCESS when there is none. Without byTrial no file is made and the target is not
// opened.
uint32_t Win32System::ReplaceRefusal(const char16_t* path, bool byTrial) {
    std::wstring target = W(path);
    // MAX_PATH, 260, counts the NUL, so 259 characters is the longest path let through.
    if (target.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    // The rights to add a file to the folder, checked by opening the folder
    // itself: nothing is made.
    std::wstring folder = FolderOf(target);
    if (folder.empty()) folder = L".";
    {
        // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS; without it, this check
        // would refuse every folder.
        win::ScopedHandle dir(::CreateFileW(folder.c_str(), FILE_ADD_FILE | SYNCHRONIZE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!dir) return ::GetLastError();
    }
    if (byTrial && !TrialFileMade(folder)) return ::GetLastError();
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ERROR_SUCCESS;  // not there yet: it will be made
    // A folder of that name is never replaced by a file.
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
    if (!byTrial) return ERROR_SUCCESS;
    // OPEN_EXISTING does not empty the file, so the check leaves the contents as they are.
    win::ScopedHandle h(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h) return ERROR_SUCCESS;
    DWORD error = ::GetLastError();
    // A sharing violation says only that another program has the file open now, not that this user
    // may not write it, so it is not counted as a refusal.
    return error == ERROR_SHARING_VIOLATION ? ERROR_SUCCESS : error;
}

bool Win32System::FileWriteTime(const char16_t* path, uint64_t* time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return false;
    // A folder of that name counts as no file, and `time` is left alone, as it is when the path is
    // not there.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    *time = Ticks(data.ftLastWriteTime);
    return true;
}

bool Win32System::MakeDirectory(const char16_t* path) {
    // A folder already there is as good as a new one. Missing parents are not made, so the
    // outermost folder has to come first.
    return ::CreateDirectoryW(W(path), nullptr) != FALSE || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool Win32System::CopyFileTo(const char16_t* from, const char16_t* to, bool overwrite) {
    // CopyFileW would write over a read-only file where the platform lets
    // it (under Wine it does); a read-only file is never written.
    DWORD attributes = ::GetFileAttributesW(W(to));
    if (overwrite && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    // CopyFileW's last argument means "fail if it exists", the reverse of `overwrite`.
    if (!::CopyFileW(W(from), W(to), overwrite ? FALSE : TRUE)) return false;
    // The copy is there to be written: it does not keep the read-only mark
    // that may be why the original could not be.
    attributes = ::GetFileAttributesW(W(to));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(W(to), attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

Handle Win32System::CreateNewFile(const char16_t* path, uint32_t* error) {
    // CREATE_NEW fails when the name is taken, so a file already there is never opened or emptied.
    // Until the handle is closed, others may read the file but not write or delete it.
    HANDLE h = ::CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error) *error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    return Of(h);
}

bool Win32System::WriteToFile(Handle file, const std::string& bytes) {
    DWORD put = 0;
    // Nothing to write is a success without a call. A write that puts fewer bytes than asked
    // counts as a failure.
    return bytes.empty() || (::WriteFile(As<HANDLE>(file), bytes.data(), static_cast<DWORD>(bytes.size()), &put,
                                         nullptr) != FALSE &&
                             put == bytes.size());
}

bool Win32System::ReadWholeFile(const char16_t* path, std::string* bytes, uint32_t* error) {
    win::ScopedHandle h(::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
        if (error) *error = ::GetLastError();
        return false;
    }
    // Emptied only once the file is open: a failed open leaves the caller's bytes alone, while a
    // failed read leaves what was read up to then.
    bytes->clear();
    char chunk[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ::ReadFile(h.Get(), chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0) bytes->append(chunk, got);
    // ReadFile tells the end of the file as a success with 0 bytes, so `ok` is false only for a
    // real error. 10000 bytes come as 4096, 4096 and 1808, then 0.
    if (error) *error = ok ? 0 : ::GetLastError();
    return ok;
}

bool Win32System::FlushFile(const char16_t* path) {
    // Others are let in only to read, so this open fails while a handle for writing is still open:
    // the one from CreateNewFile must be closed first.
    win::ScopedHandle h(::CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    return h && ::FlushFileBuffers(h.Get()) != FALSE;
}

bool Win32System::MoveFileOver(const char16_t* from, const char16_t* to, uint32_t* error) {
    // The write-through flag holds the call back until the move is on the disk. Copying is not
    // allowed for, so a move to another volume fails: both paths must lie on the same one.
    BOOL ok = ::MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (error) *error = ok ? 0 : ::GetLastError();
    return ok != FALSE;
}

bool Win32System::RemoveFile(const char16_t* path) { return ::DeleteFileW(W(path)) != FALSE; }

uint32_t Win32System::FileAttributes(const char16_t* path) { return ::GetFileAttributesW(W(path)); }

std::vector<FoundFile> Win32System::FindFiles(const char16_t* pattern) {
    std::vector<FoundFile> out;
    WIN32_FIND_DATAW found;
    // A pattern that finds nothing and a search that fails both give an empty list.
    win::ScopedFind find(::FindFirstFileW(W(pattern), &found));
    if (!find) return out;
    // The first call has already filled `found`, so it is listed before the next one is asked for.
    do {
        out.push_back({std::u16string(reinterpret_cast<const char16_t*>(found.cFileName)),
                       Ticks(found.ftLastWriteTime), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(find.Get(), &found));
    return out;
}

bool Win32System::RemoveIfUnused(const char16_t* path) {
    // Sharing nothing makes the open fail while another handle to the file is open. The file goes
    // when h closes at the end of the method, so no other program can open it between the test and
    // the removal.
    win::ScopedHandle h(
        ::CreateFileW(W(path), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(h);
}

uint64_t Win32System::SystemTimeNow() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

// The count wraps to 0 after about 49.7 days, so take unsigned differences: from 0xFFFFFFF0 to
// 0x10 is 0x20, 32 milliseconds.
uint32_t Win32System::TickCount() { return ::GetTickCount(); }

void Win32System::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

long Win32System::SetRegValue(Handle key, const char* valueName, uint32_t type, const char16_t* data,
                              uint32_t dataBytes) {
    std::wstring name = FromAnsi(valueName);
    // The size is in bytes, not characters: "ab" with its NUL is 6.
    return ::RegSetValueExW(Key(key), OrNull(valueName, name), 0, type, reinterpret_cast<const BYTE*>(data),
                            dataBytes);
}

long Win32System::OpenRegKey(Handle root, const char* subKey, bool write, bool nativeView, Handle* result) {
    REGSAM access = KEY_QUERY_VALUE | (write ? KEY_SET_VALUE : 0) | (nativeView ? KEY_WOW64_64KEY : 0);
    HKEY key = nullptr;
    LONG rc = ::RegOpenKeyExA(Key(root), subKey, 0, access, &key);
    if (result) *result = rc == ERROR_SUCCESS ? Of(key) : 0;
    return rc;
}

long Win32System::ReadRegBytes(Handle key, const char* valueName, std::string* bytes) {
    std::wstring name = FromAnsi(valueName);
    DWORD size = 0;
    // Without a buffer, this call gives only the size to make room for.
    LONG rc = ::RegQueryValueExW(Key(key), OrNull(valueName, name), nullptr, nullptr, nullptr, &size);
    // A value that grows between the two calls is asked for again.
    for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
        std::string buffer(size, '\0');
        DWORD got = size;
        rc = ::RegQueryValueExW(Key(key), OrNull(valueName, name), nullptr, nullptr,
                                reinterpret_cast<BYTE*>(&buffer[0]), &got);
        if (rc == ERROR_SUCCESS) {
            buffer.resize(got);
            if (bytes) *bytes = buffer;
            return rc;
        }
        if (rc == ERROR_MORE_DATA) {
            // `got` now holds the size the value needs. rc goes back to success only to let the
            // loop run once more.
            size = got;
            rc = ERROR_SUCCESS;
        }
    }
    // Success here means that the four attempts ran out with the value still growing, because a
    // read that worked has already returned.
    return rc == ERROR_SUCCESS ? ERROR_MORE_DATA : rc;
}

long Win32System::ReadRegString(Handle key, const char* valueName, std::u16string* data) {
    std::wstring name = FromAnsi(valueName);
    DWORD type = 0;
    // The type is asked for first, so that a value of another type is turned down before its data
    // is read.
    LONG rc = ::RegQueryValueExW(Key(key), OrNull(valueName, name), nullptr, &type, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    std::string bytes;
    rc = ReadRegBytes(key, valueName, &bytes);
    if (rc != ERROR_SUCCESS) return rc;
    // Half the byte count, rounded down: 7 bytes give 3 units. The registry does not see to it
    // that text ends in exactly one NUL, so the loop below takes off however many there are.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(&text[0], bytes.data(), text.size() * 2);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    if (data) *data = text;
    return ERROR_SUCCESS;
}

bool Win32System::OnWow64() {
    using Query = BOOL(WINAPI*)(HANDLE, PBOOL);
    static const Query query = win::Kernel32Function<Query>("IsWow64Process");
    BOOL wow64 = FALSE;
    // A missing function or a failed call counts as not being on 64-bit Windows.
    return query && query(::GetCurrentProcess(), &wow64) && wow64;
}

// --- one copy at a time; libraries from the system only

Handle Win32System::CreateNamedMutex(const char* name, uint32_t* lastError) {
    ::SetLastError(ERROR_SUCCESS);
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name);
    // The handle is valid whether or not the name was there, so this code is the only sign of
    // another copy. It was cleared before the call so that an old 183 cannot be taken for one.
    if (lastError) *lastError = ::GetLastError();
    return Of(mutex);
}

bool Win32System::ProcessSession(uint32_t processId, uint32_t* session) {
    DWORD id = 0;
    // On failure `session` keeps its old value, so the result must be looked at first.
    if (!::ProcessIdToSessionId(processId, &id)) return false;
    *session = id;
    return true;
}

uint32_t Win32System::CurrentProcessId() { return ::GetCurrentProcessId(); }

void Win32System::RestrictLibrarySearch() { win::RestrictLibrarySearch(); }

// --- other programs' windows and the mouse, for the hot corner

Handle Win32System::WindowAtPoint(Point at) { return Of(::WindowFromPoint(POINT{at.x, at.y})); }

// GA_ROOT climbs from child to parent but not to an owner, so a dialog is its own root.
Handle Win32System::RootWindow(Handle window) { return Of(::GetAncestor(As<HWND>(window), GA_ROOT)); }

// The next window down in the stacking order; 0 below the last one.
Handle Win32System::WindowBelow(Handle window) { return Of(::GetWindow(As<HWND>(window), GW_HWNDNEXT)); }

uint32_t Win32System::WindowStyle(Handle window) {
    // The platform returns a signed LONG; the cast keeps the bits for tests against the kWs
    // constants. 0 can also mean that the call failed.
    return static_cast<uint32_t>(::GetWindowLongA(As<HWND>(window), GWL_STYLE));
}

uint32_t Win32System::WindowExStyle(Handle window) {
    return static_cast<uint32_t>(::GetWindowLongA(As<HWND>(window), GWL_EXSTYLE));
}

bool Win32System::WindowCloaked(Handle window) {
    // dwmapi from Vista on, loaded only once the corner first asks; before
    // Windows 8 it tells nothing of cloaking and fails.
    using Attribute = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
    static const Attribute attribute = [] {
        return win::LibraryFunction<Attribute>(win::LoadSystemLibrary(L"dwmapi.dll"), "DwmGetWindowAttribute");
    }();
    constexpr DWORD kDwmwaCloaked = 14;
    DWORD cloaked = 0;
    // Where the question cannot be answered, the window counts as not cloaked.
    if (!attribute || attribute(As<HWND>(window), kDwmwaCloaked, &cloaked, sizeof cloaked) != S_OK) return false;
    return cloaked != 0;
}

bool Win32System::WindowRect(Handle window, PixelEdges* rect) {
    RECT r{};
    if (!::GetWindowRect(As<HWND>(window), &r)) return false;
    *rect = PixelEdges{r.left, r.top, r.right, r.bottom};
    return true;
}

uint32_t Win32System::ClassName(Handle window, char* buffer, uint32_t size) {
    // A longer name is cut to size - 1 characters and a NUL; the count leaves the NUL out, and 0
    // means failure.
    int n = ::GetClassNameA(As<HWND>(window), buffer, static_cast<int>(size));
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

Handle Win32System::ShellWindow() { return Of(::GetShellWindow()); }

Handle Win32System::DesktopWindow() { return Of(::GetDesktopWindow()); }

bool Win32System::UserNotificationState(uint32_t* state) {
    // Vista and later; XP's shell32 has none.
    using Query = HRESULT(WINAPI*)(int*);
    static const Query query = [] {
        // The copy already in the process is used when there is one; only otherwise is the library
        // loaded from the system.
        Handle shell = win::LoadedLibrary(L"shell32.dll");
        if (!shell) shell = win::LoadSystemLibrary(L"shell32.dll");
        return win::LibraryFunction<Query>(shell, "SHQueryUserNotificationState");
    }();
    int answer = 0;
    if (!query || query(&answer) != S_OK) return false;
    *state = static_cast<uint32_t>(answer);
    return true;
}

// The top bit says that the key is down now, so a held key reads as negative. Mouse buttons are
// the physical ones, even when the user has swapped them.
int16_t Win32System::AsyncKeyState(int32_t key) { return static_cast<int16_t>(::GetAsyncKeyState(key)); }

}  // namespace sys
