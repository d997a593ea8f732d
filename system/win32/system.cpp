#include "system/win32/system.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "win32/handles.h"
#include "win32/library.h"

namespace sys {

static_assert(sizeof(PROCESSENTRY32) == sizeof(ProcessEntry32), "ANSI PROCESSENTRY32 layout");
static_assert(offsetof(PROCESSENTRY32, szExeFile) == offsetof(ProcessEntry32, szExeFile), "szExeFile offset");
static_assert(NOTIFYICONDATAA_V1_SIZE == sizeof(NotifyIconDataA), "first-version NOTIFYICONDATAA");
static_assert(offsetof(NOTIFYICONDATAA, szTip) == offsetof(NotifyIconDataA, szTip), "szTip offset");
static_assert(NOTIFYICONDATAA_V2_SIZE == sizeof(NotifyIconDataV2A), "second-version NOTIFYICONDATAA");
static_assert(offsetof(NOTIFYICONDATAA, szInfo) == offsetof(NotifyIconDataV2A, szInfo), "szInfo offset");
static_assert(offsetof(NOTIFYICONDATAA, szInfoTitle) == offsetof(NotifyIconDataV2A, szInfoTitle),
              "szInfoTitle offset");
static_assert(offsetof(NOTIFYICONDATAA, dwInfoFlags) == offsetof(NotifyIconDataV2A, dwInfoFlags),
              "dwInfoFlags offset");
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

bool Win32System::DeleteObject(Handle object) { return ::DeleteObject(As<HGDIOBJ>(object)) != FALSE; }

uint32_t Win32System::MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                                    Handle callbackWindow) {
    // winmm, and the libraries it pulls in, load only when a door button
    // is first used: the program starts faster without them.
    // Only the system's copy: a winmm.dll beside the program or in the
    // current folder would otherwise be loaded and run.
    using Send = MCIERROR(WINAPI*)(LPCSTR, LPSTR, UINT, HWND);
    static const Send send = win::LibraryFunction<Send>(win::LoadSystemLibrary(L"winmm.dll"), "mciSendStringA");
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

bool Win32System::FirstProcess(Handle snapshot, ProcessEntry32* entry) {
    return WalkStep(::Process32First, As<HANDLE>(snapshot), entry);
}

bool Win32System::NextProcess(Handle snapshot, ProcessEntry32* entry) {
    return WalkStep(::Process32Next, As<HANDLE>(snapshot), entry);
}

bool Win32System::CloseHandle(Handle handle) { return ::CloseHandle(As<HANDLE>(handle)) != FALSE; }

bool Win32System::ComputerName(char* buffer, uint32_t* size) {
    DWORD n = size ? *size : 0;
    BOOL ok = ::GetComputerNameA(buffer, &n);
    if (size) *size = n;
    return ok != FALSE;
}

bool Win32System::UserName(char* buffer, uint32_t* size) {
    DWORD n = size ? *size : 0;
    BOOL ok = ::GetUserNameA(buffer, &n);
    if (size) *size = n;
    return ok != FALSE;
}

long Win32System::CreateRegKey(Handle root, const char* subKey, Handle* result) {
    HKEY key = nullptr;
    LONG rc = ::RegCreateKeyA(Key(root), subKey, &key);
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

// The program's records are the first versions of the platform's; the rest
// of the current struct stays zero and cbSize tells the shell which it is.
template <class Record>
bool NotifyIconWith(uint32_t message, const Record* data) {
    if (!data) return ::Shell_NotifyIconA(message, nullptr) != FALSE;
    static_assert(sizeof(Record) <= sizeof(NOTIFYICONDATAA), "a record the shell knows");
    NOTIFYICONDATAA native;
    std::memset(&native, 0, sizeof native);
    std::memcpy(&native, data, sizeof *data);
    return ::Shell_NotifyIconA(message, &native) != FALSE;
}

}  // namespace

bool Win32System::ShellNotifyIcon(uint32_t message, const NotifyIconDataA* data) {
    return NotifyIconWith(message, data);
}

bool Win32System::ShellNotifyIconV2(uint32_t message, const NotifyIconDataV2A* data) {
    return NotifyIconWith(message, data);
}

bool Win32System::AllowMessageThroughFilter(Handle window, uint32_t message) {
    Handle user32 = win::LoadedLibrary(L"user32.dll");
    using FilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    if (auto allowEx = win::LibraryFunction<FilterEx>(user32, "ChangeWindowMessageFilterEx"))
        return allowEx(As<HWND>(window), message, 1 /* MSGFLT_ALLOW */, nullptr) != FALSE;
    using Filter = BOOL(WINAPI*)(UINT, DWORD);
    if (auto allow = win::LibraryFunction<Filter>(user32, "ChangeWindowMessageFilter"))
        return allow(message, 1 /* MSGFLT_ADD */) != FALSE;
    return true;
}

namespace {
using Period = UINT(WINAPI*)(UINT);
Period WinmmPeriod(const char* name) {
    return win::LibraryFunction<Period>(win::LoadSystemLibrary(L"winmm.dll"), name);
}
}  // namespace

uint32_t Win32System::TimeBeginPeriod(uint32_t milliseconds) {
    static const Period begin = WinmmPeriod("timeBeginPeriod");
    return begin ? begin(milliseconds) : TIMERR_NOCANDO;
}

uint32_t Win32System::TimeEndPeriod(uint32_t milliseconds) {
    static const Period end = WinmmPeriod("timeEndPeriod");
    return end ? end(milliseconds) : TIMERR_NOCANDO;
}

// --- Own path, settings file and autostart value in UTF-16 -----------------

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");

const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Sections, keys and values are ANSI text of the program's own.
std::wstring FromAnsi(const char* text) {
    if (!text || !*text) return std::wstring();
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    if (!out.empty()) out.pop_back();  // the NUL
    return out;
}

const wchar_t* OrNull(const char* text, const std::wstring& wide) { return text ? wide.c_str() : nullptr; }

// The folder part of a path, with its last backslash; empty when there is none.
std::wstring FolderOf(const std::wstring& file) {
    size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
}

// Scratch files are named "~kvrXXXX.tmp" (four hex digits): no longer than
// "Settings.kvr", so one fits wherever the settings file fits, and a name
// that is the program's own.
const wchar_t kScratchStart[] = L"~kvr";
const wchar_t kScratchEnd[] = L".tmp";
constexpr size_t kScratchLength = 12;
// A scratch file this old, and open nowhere, is a killed save's: a save
// takes moments.
constexpr uint64_t kLeftoverAge = 60ull * 10000000;  // a minute, in 100 ns

bool IsScratchName(const wchar_t* name) {
    std::wstring n = name;
    if (n.size() != kScratchLength || n.compare(0, 4, kScratchStart) != 0 || n.compare(8, 4, kScratchEnd) != 0)
        return false;
    for (size_t i = 4; i < 8; ++i) {
        wchar_t c = n[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f'))) return false;
    }
    return true;
}

uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Scratch files that killed saves left in the folder, long enough ago that
// no save still works on them.
void RemoveLeftovers(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + kScratchStart + L"*" + kScratchEnd).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsScratchName(found.cFileName)) continue;
        uint64_t written = Ticks(found.ftLastWriteTime);
        if (written >= Ticks(now) || Ticks(now) - written <= kLeftoverAge) continue;
        // Opened for itself alone and so deleted on closing: one that a save
        // still has open stays.
        HANDLE h = ::CreateFileW((folder + found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}

// A scratch file of its own beside `file`, made new (never one that is
// there already, whatever it is), open for writing; its name in `scratch`.
HANDLE MakeScratch(const std::wstring& file, std::wstring* scratch, DWORD flags = 0) {
    std::wstring folder = FolderOf(file);
    DWORD seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16) ^ static_cast<DWORD>(reinterpret_cast<uintptr_t>(scratch));
    for (int attempt = 0; attempt < 64; ++attempt) {
        seed = seed * 1103515245u + 12345u;
        std::wstring digits;
        for (int shift = 12; shift >= 0; shift -= 4) digits += L"0123456789ABCDEF"[(seed >> (12 + shift)) & 0xF];
        *scratch = folder + kScratchStart + digits + kScratchEnd;
        HANDLE h = ::CreateFileW(scratch->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        DWORD error = ::GetLastError();
        // Taken by a file or a folder (the latter says "denied"): another name.
        bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                     (error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(scratch->c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!taken) {
            ::SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

std::wstring Trimmed(const std::wstring& text) {
    size_t b = text.find_first_not_of(L" \t\r");
    size_t e = text.find_last_not_of(L" \t\r");
    return b == std::wstring::npos ? std::wstring() : text.substr(b, e - b + 1);
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) { return ::lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Whether the bytes of an initialization file hold the entry: its section,
// and in it the key (in any letter case, as the profile functions look it
// up) with the value. UTF-16 where the file starts with its byte order
// mark, as the profile functions then write it; else the ANSI code page.
bool HoldsEntry(const std::string& bytes, const std::wstring& section, const std::wstring& key,
                const std::wstring& value) {
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    } else if (!bytes.empty()) {
        int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        text.assign(n > 0 ? n : 0, L'\0');
        if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
    }
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find(L'\n', pos);
        std::wstring line = Trimmed(text.substr(pos, nl == std::wstring::npos ? std::wstring::npos : nl - pos));
        pos = nl == std::wstring::npos ? text.size() : nl + 1;
        if (!line.empty() && line[0] == L'[') {
            size_t close = line.rfind(L']');
            inSection = close != std::wstring::npos && SameNoCase(Trimmed(line.substr(1, close - 1)), Trimmed(section));
            continue;
        }
        size_t eq = line.find(L'=');
        if (inSection && eq != std::wstring::npos && SameNoCase(Trimmed(line.substr(0, eq)), Trimmed(key)) &&
            Trimmed(line.substr(eq + 1)) == Trimmed(value))
            return true;
    }
    return false;
}

bool ReadWhole(const std::wstring& file, std::string* data, DWORD* error) {
    win::ScopedHandle h(::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.Get() == INVALID_HANDLE_VALUE) {
        *error = ::GetLastError();
        return false;
    }
    data->clear();
    char chunk[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ::ReadFile(h.Get(), chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0)
        data->append(chunk, got);
    *error = ok ? 0 : ::GetLastError();
    return ok;
}

bool WriteWhole(HANDLE h, const std::string& data) {
    DWORD put = 0;
    return data.empty() ||
           (::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) != FALSE &&
            put == data.size());
}

// On the disk before the rename makes it the settings file.
void Flush(const std::wstring& file) {
    win::ScopedHandle h(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.Get() != INVALID_HANDLE_VALUE) ::FlushFileBuffers(h.Get());
}

}  // namespace

uint32_t Win32System::ReadIniString(const char* section, const char* key, const char* defaultValue,
                                    char* buffer, uint32_t size, const char16_t* file) {
    if (!buffer || size == 0) return 0;
    std::wstring s = FromAnsi(section), k = FromAnsi(key), d = FromAnsi(defaultValue);
    std::vector<wchar_t> wide(size + 1, L'\0');
    DWORD n = ::GetPrivateProfileStringW(OrNull(section, s), OrNull(key, k), OrNull(defaultValue, d), wide.data(),
                                         size, W(file));
    // Back to ANSI as the A form does it: cut to the buffer less its NUL.
    int bytes = n == 0 ? 0
                       : ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(n), nullptr, 0, nullptr,
                                               nullptr);
    std::string ansi(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(n), &ansi[0], bytes, nullptr, nullptr);
    if (ansi.size() > size - 1) ansi.resize(size - 1);
    std::memcpy(buffer, ansi.data(), ansi.size());
    buffer[ansi.size()] = '\0';
    return static_cast<uint32_t>(ansi.size());
}

bool Win32System::WriteIniString(const char* section, const char* key, const char* value,
                                 const char16_t* file) {
    std::wstring s = FromAnsi(section), k = FromAnsi(key), v = FromAnsi(value);
    if (!file) return ::WritePrivateProfileStringW(OrNull(section, s), OrNull(key, k), OrNull(value, v), nullptr);
    // The profile functions rewrite the whole file in place, and a process
    // stopped in that moment would leave it empty. So the write is made on
    // a copy beside it, by the same functions, and the copy then takes the
    // file's place in one rename (ReplaceFileW would leave a moment with no
    // file at all).
    std::wstring target = W(file);
    // A rename would go over a read-only file (under Wine it does); the
    // profile functions themselves refuse to write one.
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    std::string old;
    DWORD error = 0;
    if (!ReadWhole(target, &old, &error)) {
        if (error != ERROR_FILE_NOT_FOUND) return false;  // held, denied, or no folder: keep what is there
        old.clear();
    }
    RemoveLeftovers(FolderOf(target));
    std::wstring scratch;
    bool ok;
    {
        win::ScopedHandle h(MakeScratch(target, &scratch));
        if (h.Get() == INVALID_HANDLE_VALUE) return false;  // nothing made: nothing to remove
        ok = WriteWhole(h.Get(), old);
    }
    ok = ok && ::WritePrivateProfileStringW(OrNull(section, s), OrNull(key, k), OrNull(value, v), scratch.c_str());
    // The profile functions may report a write that found no room as done
    // (Wine's do): the scratch file must hold the entry before it takes the
    // settings file's place.
    std::string written;
    ok = ok && (!section || !key || !value || (ReadWhole(scratch, &written, &error) && HoldsEntry(written, s, k, v)));
    if (ok) {
        Flush(scratch);
        ok = ::MoveFileExW(scratch.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
             FALSE;
    }
    if (!ok) ::DeleteFileW(scratch.c_str());  // made by this write, so ours to remove
    return ok;
}

std::u16string Win32System::OwnExecutablePath() {
    // MAX_PATH is not a limit for long-path installs: grow until the whole
    // name fits (a truncated result fills the buffer exactly).
    std::vector<wchar_t> buffer(MAX_PATH);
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
    if (!out.empty()) ::CharLowerBuffW(reinterpret_cast<wchar_t*>(&out[0]), static_cast<DWORD>(out.size()));
    return out;
}

std::u16string Win32System::LocalAppDataFolder() {
    // SHGetFolderPathW is there from XP on, but looked up all the same: an
    // older shell32 simply has none, and the environment tells instead.
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    Handle shell = win::LoadedLibrary(L"shell32.dll");
    if (!shell) shell = win::LoadSystemLibrary(L"shell32.dll");
    auto get = win::LibraryFunction<GetFolderPath>(shell, "SHGetFolderPathW");
    wchar_t folder[MAX_PATH + 1] = {};
    const int kLocalAppData = 0x001c;  // CSIDL_LOCAL_APPDATA
    if (get && get(nullptr, kLocalAppData, nullptr, 0, folder) == S_OK && folder[0])
        return std::u16string(reinterpret_cast<const char16_t*>(folder));
    auto env = [](const wchar_t* name) {
        DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
        std::wstring value(n, L'\0');
        if (n) value.resize(::GetEnvironmentVariableW(name, &value[0], n));
        return value;
    };
    std::wstring value = env(L"LOCALAPPDATA");
    if (value.empty()) {
        std::wstring profile = env(L"USERPROFILE");
        if (!profile.empty()) value = profile + L"\\Local Settings\\Application Data";
    }
    return std::u16string(reinterpret_cast<const char16_t*>(value.c_str()), value.size());
}

Handle Win32System::OpenFileShared(const char16_t* path, uint32_t* error) {
    HANDLE h = ::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error) *error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    return Of(h);
}

bool Win32System::CloseFile(Handle file) { return ::CloseHandle(As<HANDLE>(file)) != FALSE; }

uint32_t Win32System::CanReplaceFile(const char16_t* path, bool byTrial) {
    std::wstring target = W(path);
    if (target.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    // The rights to add a file to the folder, checked by opening the folder
    // itself: nothing is made.
    std::wstring folder = FolderOf(target);
    if (folder.empty()) folder = L".";
    {
        win::ScopedHandle dir(::CreateFileW(folder.c_str(), FILE_ADD_FILE | SYNCHRONIZE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (dir.Get() == INVALID_HANDLE_VALUE) return ::GetLastError();
    }
    if (byTrial) {
        std::wstring scratch;
        win::ScopedHandle probe(MakeScratch(target, &scratch, FILE_FLAG_DELETE_ON_CLOSE));
        if (probe.Get() == INVALID_HANDLE_VALUE) return ::GetLastError();
    }  // closed, and so deleted
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;  // not there yet: it will be made
    // A folder of that name is never replaced by a file.
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
    if (!byTrial) return 0;
    win::ScopedHandle h(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.Get() != INVALID_HANDLE_VALUE) return 0;
    DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION ? 0 : error;
}

bool Win32System::FileWriteTime(const char16_t* path, uint64_t* time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    *time = Ticks(data.ftLastWriteTime);
    return true;
}

bool Win32System::MakeDirectory(const char16_t* path) {
    return ::CreateDirectoryW(W(path), nullptr) != FALSE || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

namespace {
// The copy is there to be written: it does not keep the read-only mark
// that may be why the original could not be.
void ClearReadOnly(const wchar_t* file) {
    DWORD attributes = ::GetFileAttributesW(file);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(file, attributes & ~FILE_ATTRIBUTE_READONLY);
}
}  // namespace

bool Win32System::CopyFileTo(const char16_t* from, const char16_t* to, bool replace) {
    if (!replace) {
        if (!::CopyFileW(W(from), W(to), TRUE)) return false;
        ClearReadOnly(W(to));
        return true;
    }
    std::wstring target = W(to);
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    std::wstring scratch;
    {
        win::ScopedHandle h(MakeScratch(target, &scratch));
        if (h.Get() == INVALID_HANDLE_VALUE) return false;
    }
    // Onto the scratch file just made, which is ours; then in one rename.
    bool ok = ::CopyFileW(W(from), scratch.c_str(), FALSE) != FALSE;
    if (ok) {
        ClearReadOnly(scratch.c_str());
        Flush(scratch);
        ok = ::MoveFileExW(scratch.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
             FALSE;
    }
    if (!ok) ::DeleteFileW(scratch.c_str());
    return ok;
}

void Win32System::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

long Win32System::SetRegValue(Handle key, const char* valueName, uint32_t type, const char16_t* data,
                              uint32_t dataBytes) {
    std::wstring name = FromAnsi(valueName);
    return ::RegSetValueExW(Key(key), OrNull(valueName, name), 0, type, reinterpret_cast<const BYTE*>(data),
                            dataBytes);
}

// --- one copy at a time; libraries from the system only

Handle Win32System::CreateNamedMutex(const char* name, uint32_t* lastError) {
    ::SetLastError(ERROR_SUCCESS);
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name);
    if (lastError) *lastError = ::GetLastError();
    return Of(mutex);
}

bool Win32System::ProcessSession(uint32_t processId, uint32_t* session) {
    // There from Windows 2000 and XP on; looked up, so that an older system
    // simply cannot tell.
    using GetSession = BOOL(WINAPI*)(DWORD, DWORD*);
    static const GetSession get = win::Kernel32Function<GetSession>("ProcessIdToSessionId");
    DWORD id = 0;
    if (!get || !get(processId, &id)) return false;
    *session = id;
    return true;
}

uint32_t Win32System::CurrentProcessId() { return ::GetCurrentProcessId(); }

void Win32System::RestrictLibrarySearch() { win::RestrictLibrarySearch(); }

// --- other programs' windows and the mouse, for the hot corner

Handle Win32System::ForegroundWindow() { return Of(::GetForegroundWindow()); }

uint32_t Win32System::WindowStyle(Handle window) {
    return static_cast<uint32_t>(::GetWindowLongA(As<HWND>(window), GWL_STYLE));
}

bool Win32System::WindowRect(Handle window, Rect* rect) {
    RECT r{};
    if (!::GetWindowRect(As<HWND>(window), &r)) return false;
    *rect = Rect{r.left, r.top, r.right, r.bottom};
    return true;
}

uint32_t Win32System::ClassName(Handle window, char* buffer, uint32_t size) {
    int n = ::GetClassNameA(As<HWND>(window), buffer, static_cast<int>(size));
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

Handle Win32System::ShellWindow() { return Of(::GetShellWindow()); }

Handle Win32System::DesktopWindow() { return Of(::GetDesktopWindow()); }

bool Win32System::UserNotificationState(uint32_t* state) {
    // Vista and later; XP's shell32 has none.
    using Query = HRESULT(WINAPI*)(int*);
    static const Query query = [] {
        Handle shell = win::LoadedLibrary(L"shell32.dll");
        if (!shell) shell = win::LoadSystemLibrary(L"shell32.dll");
        return win::LibraryFunction<Query>(shell, "SHQueryUserNotificationState");
    }();
    int answer = 0;
    if (!query || query(&answer) != S_OK) return false;
    *state = static_cast<uint32_t>(answer);
    return true;
}

int16_t Win32System::AsyncKeyState(int32_t key) { return static_cast<int16_t>(::GetAsyncKeyState(key)); }

}  // namespace sys
