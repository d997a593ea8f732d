/*
 * Answers the program's calls on the platform from maps, sets, flags and counters in memory, so
 * that files, registry, tray icons, mutexes and windows can be set up beforehand and inspected
 * afterwards. The free functions at the top read and rewrite an initialization file as text; the
 * member functions apply them to the text kept in `files`. Most calls leave a line, acting ones in
 * `log` and looking ones in `questions`, many before the outcome is decided, so failed attempts
 * show too. File holds run out against `sleptMs`, which Sleep advances, and write times come from
 * the counter `writeClock`, so results depend on the order of calls and not on real time.
 */
#include "system/fake/system.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>

#include "system/text16.h"

namespace sys {

namespace {

// Null is spelled out so that a log line tells it from an empty string. The same text serves as a
// lookup key further down, so a null value name is kept under "(null)".
std::string Str(const char* s) { return s ? std::string(s) : std::string("(null)"); }
std::string Str(const char16_t* s) { return s ? Utf8(std::u16string(s)) : std::string("(null)"); }

// Shows NUL characters as \0 so a log line keeps them visible.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}

std::string Hex(uint32_t v) {
    std::ostringstream out;
    out << "0x" << std::hex << v;
    return out.str();
}

// Counting '\r' as a blank is what takes the carriage return off lines that Parse splits at '\n'.
// '\x1a', the old end-of-file character, is dropped in the same way instead of becoming a key of
// its own.
bool IsProfileSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string Trim(const std::string& s) {
    // The kept range is [b, e). In a string of blanks b meets e, and the result is empty.
    size_t b = 0, e = s.size();
    while (b < e && IsProfileSpace(s[b])) ++b;
    while (e > b && IsProfileSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Without a NUL, find gives npos and substr returns the whole string.
std::string CString(const std::string& s) { return s.substr(0, s.find('\0')); }

// Folds ASCII letters only, so the result does not depend on the locale; bytes of accented letters
// in UTF-8 have to match exactly.
bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// An initialization file as the platform holds it in memory: sections in
// file order, keys in file order; a line without "=" is a key without a
// value. Keys above the first header belong to a nameless first section.
struct ProfileKey {
    std::string name;
    // Tells a bare "key" from "key=": for the first ProfileRead gives the default, for the second
    // an empty value.
    bool hasValue = false;
    std::string value;
};
struct ProfileSection {
    std::string name;
    std::vector<ProfileKey> keys;
};
using Profile = std::vector<ProfileSection>;

// Turns the text into sections and keys, one line at a time. Blank lines are dropped; a comment
// line beginning with ";" is taken as a key like any other, which is how it survives being written
// back.
Profile Parse(const std::string& text) {
    // Starting with one nameless section keeps profile.back() valid for keys that come before the
    // first header.
    Profile profile(1);
    std::string body = text;
    // A UTF-8 byte order mark left in place would stand before the "[" of the first line, and that
    // header would be read as a key.
    if (body.size() >= 3 && body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
    size_t pos = 0;
    // "<=" lets a last line without a line end be read. For "a=1" no '\n' is found, pos becomes 4,
    // past the size of 3, and the loop ends after that line.
    while (pos <= body.size()) {
        size_t nl = body.find('\n', pos);
        std::string line = body.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? body.size() + 1 : nl + 1;
        line = Trim(line);
        if (line.empty()) continue;
        if (line[0] == '[') {
            // The last "]" closes the name, so "[a]b]" names the section "a]b". A line that has no
            // "]" falls through and is kept as a key.
            size_t close = line.rfind(']');
            if (close != std::string::npos) {
                profile.push_back(ProfileSection{CString(line.substr(1, close - 1)), {}});
                continue;
            }
        }
        // Lines are split on the whole text, NULs included; a name or value
        // holding a NUL then ends there, as a C string does.
        ProfileKey key;
        // The first "=" splits the line: "a=b=c" is key "a" with value "b=c".
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            key.name = CString(line);
        } else {
            key.name = CString(Trim(line.substr(0, eq)));
            key.hasValue = true;
            key.value = CString(Trim(line.substr(eq + 1)));
        }
        profile.back().keys.push_back(key);
    }
    return profile;
}

// Writes the normal form: CRLF line ends and no blanks around "=". Blank lines and a byte order
// mark that Parse dropped do not come back, so one write can change more of the text than the key
// it is for.
std::string Serialize(const Profile& profile) {
    std::string out;
    for (const ProfileSection& section : profile) {
        // The nameless section gets no header, so its keys stay above the first one and are read
        // back into the same place.
        if (!section.name.empty()) out += "[" + section.name + "]\r\n";
        for (const ProfileKey& key : section.keys) {
            out += key.name;
            if (key.hasValue) out += "=" + key.value;
            out += "\r\n";
        }
    }
    return out;
}

// The first match wins when a name occurs twice. The pointer goes into the vector and is good only
// until a section is added or removed.
ProfileSection* FindSection(Profile& profile, const std::string& name) {
    for (ProfileSection& s : profile) {
        if (SameNoCase(s.name, name)) return &s;
    }
    return nullptr;
}

// As with sections, the first of several equal keys is used, and the pointer lasts until the
// section's keys change.
ProfileKey* FindKey(ProfileSection& section, const std::string& name) {
    for (ProfileKey& k : section.keys) {
        if (SameNoCase(k.name, name)) return &k;
    }
    return nullptr;
}

// Copies as the platform does: a value wrapped in matching quotes loses
// them, and at most size - 1 characters are copied.
uint32_t CopyEntry(const std::string& value, char* buffer, uint32_t size) {
    // A size of 0 has to leave here: size - 1 below would wrap round to a huge count.
    if (size == 0 || !buffer) return 0;
    std::string v = value;
    // The length test keeps a value that is one lone quote from being taken as its own opening and
    // closing mark.
    bool quoted = v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0];
    if (quoted) v.erase(0, 1);
    size_t n = std::min<size_t>(v.size(), size - 1);
    // The closing quote is still in v here. For "ab" in quotes v holds 3 characters: with size 255
    // or 3, n becomes 2 and "ab" is copied; with size 2 the test fails, n stays 1 and "a" is
    // copied, the quote being cut off anyway.
    if (quoted && size >= v.size()) n = v.size() - 1;
    std::memcpy(buffer, v.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

}  // namespace

// Looks a value up in the text without changing it. Trailing spaces of the default are dropped
// first, and the default goes through CopyEntry too, so it loses matching quotes and is cut like a
// stored value.
uint32_t ProfileRead(const std::string& text, const char* section, const char* key, const char* defaultValue,
                     char* buffer, uint32_t size) {
    std::string def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ') def.pop_back();
    if (!section || !key) return CopyEntry(def, buffer, size);
    Profile profile = Parse(text);
    ProfileSection* s = FindSection(profile, Trim(section));
    ProfileKey* k = s ? FindKey(*s, Trim(key)) : nullptr;
    // A key line without "=" counts as missing and gives the default, while "key=" gives an empty
    // string and a count of 0.
    return CopyEntry(k && k->hasValue ? k->value : def, buffer, size);
}

// Returns the changed text and leaves storing it to the caller. What is null decides the action: a
// null section changes nothing, a null key removes the section, a null value removes the key.
// Otherwise the value is set, and section and key are added at the end where they are missing.
std::string ProfileWrite(const std::string& text, const char* section, const char* key, const char* value) {
    if (!section) return text;
    Profile profile = Parse(text);
    ProfileSection* s = FindSection(profile, Trim(section));
    if (!key) {  // removes the section
        // The pointer minus the start of the vector is the section's index, which erase needs as
        // an iterator.
        if (s) profile.erase(profile.begin() + (s - profile.data()));
        return Serialize(profile);
    }
    if (!value) {  // removes the key
        if (s) {
            ProfileKey* k = FindKey(*s, Trim(key));
            if (k) s->keys.erase(s->keys.begin() + (k - s->keys.data()));
        }
        return Serialize(profile);
    }
    if (!s) {
        profile.push_back(ProfileSection{Trim(section), {}});
        // The pointer is taken after push_back, since growing the vector may move the sections.
        s = &profile.back();
    }
    std::string v = value;
    // Only leading blanks go here. A value "  1 " is written as "1 " and loses its trailing blank
    // when Parse next reads the line, so a read gives "1".
    size_t lead = 0;
    while (lead < v.size() && IsProfileSpace(v[lead])) ++lead;
    v.erase(0, lead);
    ProfileKey* k = FindKey(*s, Trim(key));
    if (!k) {
        s->keys.push_back(ProfileKey{Trim(key), true, v});
    } else {
        k->hasValue = true;
        k->value = v;
    }
    return Serialize(profile);
}

FakeSystem::FakeSystem() = default;

// Picks the lines of `log` that start with the prefix, in the order of the calls. Lines in
// `questions` are not searched.
std::vector<std::string> FakeSystem::Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
}

bool FakeSystem::GetCursorPos(Point* point) {
    if (cursorFails) return false;
    *point = cursor;
    return true;
}

bool FakeSystem::BringWindowToTop(Handle window) {
    log.push_back("BringWindowToTop(" + Hex(window) + ")");
    return true;
}

int32_t FakeSystem::SetWindowRgn(Handle window, Handle region, int32_t redraw) {
    log.push_back("SetWindowRgn(" + Hex(window) + ", " + Hex(region) + ", " + std::to_string(redraw) + ")");
    return regionFails ? 0 : 1;
}

Handle FakeSystem::CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Handles of every kind are drawn from this one counter, so a file's handle is not found among
    // the registry keys, snapshots or mutexes.
    Handle h = nextHandle_++;
    log.push_back("CreateEllipticRgn(" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                  std::to_string(right) + ", " + std::to_string(bottom) + ") = " + Hex(h));
    return h;
}

bool FakeSystem::DeleteObject(Handle object) {
    log.push_back("DeleteObject(" + Hex(object) + ")");
    return true;
}

uint32_t FakeSystem::MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                                   Handle callbackWindow) {
    log.push_back("mciSendString(" + Str(command) + ", " + std::to_string(returnLength) + ", " +
                  Hex(callbackWindow) + ")" + (returnBuffer ? "" : " no buffer"));
    // Leaves an empty string, so the caller does not read what its buffer held before.
    if (returnBuffer && returnLength > 0) returnBuffer[0] = '\0';
    return mciResult;
}

Handle FakeSystem::CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) {
    log.push_back("CreateToolhelp32Snapshot(" + std::to_string(flags) + ", " + std::to_string(processId) + ")");
    // Failure is the invalid handle value and not 0, as on the platform; a caller that tests for 0
    // would miss it.
    if (snapshotFails) return kInvalidHandle;
    Handle h = nextHandle_++;
    snapshots_[h] = Snapshot{};
    return h;
}

bool FakeSystem::FirstProcess(Handle snapshot, ProcessEntry32* entry) {
    auto it = snapshots_.find(snapshot);
    // The caller must set dwSize before the call, as the platform demands; otherwise the walk ends
    // before its first entry.
    if (it == snapshots_.end() || entry->dwSize != sizeof(ProcessEntry32)) return false;
    // Going back to the start lets one snapshot be walked more than once.
    it->second.next = 0;
    return NextProcess(snapshot, entry);
}

bool FakeSystem::NextProcess(Handle snapshot, ProcessEntry32* entry) {
    auto it = snapshots_.find(snapshot);
    if (it == snapshots_.end() || it->second.next >= processes.size()) return false;
    // The id is 1000 plus the place in `processes`: the third name gets 1002. ProcessSession turns
    // an id back into that place, so the two must keep the same base. The list is read live, so a
    // name added after the snapshot was taken still turns up.
    entry->th32ProcessID = static_cast<uint32_t>(1000 + it->second.next);
    const std::string& name = processes[it->second.next++];
    std::memset(entry->szExeFile, 0, sizeof(entry->szExeFile));
    // As the platform: the name is cut to fit with its NUL.
    std::memcpy(entry->szExeFile, name.data(), std::min(name.size(), sizeof(entry->szExeFile) - 1));
    return true;
}

bool FakeSystem::CloseHandle(Handle handle) {
    log.push_back("CloseHandle(" + Hex(handle) + ")");
    // "+" makes both erases run, whichever map holds the handle; a handle found in neither gives
    // false.
    return snapshots_.erase(handle) + mutexes_.erase(handle) > 0;
}

uint32_t FakeSystem::ReadIniString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, uint32_t size, const char16_t* file) {
    // A null file means win.ini, as for the platform's profile functions; the log line still shows
    // "(null)".
    std::string path = file ? Str(file) : "win.ini";
    log.push_back("GetPrivateProfileString(" + Str(section) + ", " + Str(key) + ", " + Str(defaultValue) + ", " +
                  std::to_string(size) + ", " + Str(file) + ")");
    auto it = files.find(path);
    bool unreadable = it == files.end() || Refused(path, false);  // held: read as if the keys were missing
    return ProfileRead(unreadable ? std::string() : it->second, section, key, defaultValue, buffer, size);
}

bool FakeSystem::WriteIniString(const char* section, const char* key, const char* value,
                                const char16_t* file) {
    std::string path = file ? Str(file) : "win.ini";
    // Logged before the refusals below, so that a caller's repeated attempts can be counted.
    log.push_back("WritePrivateProfileString(" + Str(section) + ", " + Str(key) + ", " + Str(value) + ", " +
                  Str(file) + ")");
    // The profile functions open the file for reading and writing.
    if (Refused(path, true) || !Writable(path) || InFolders(fullFolders, path) || keysThatFail.count(Str(key)))
        return false;
    // A file that is not there yet starts as empty text and is created by this write.
    files[path] = ProfileWrite(files[path], section, key, value);
    // The clock goes up by one with each write, so a later write has a later time however fast
    // they follow.
    fileTimes[path] = ++writeClock;
    return true;
}

namespace {
// On a buffer that is too small, size is set to the length needed with the NUL: 5 for "PC01". The
// buffer is then left untouched.
bool CopyName(const std::string& name, char* buffer, uint32_t* size) {
    if (name.size() + 1 > *size) {
        *size = static_cast<uint32_t>(name.size() + 1);
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}
}  // namespace

bool FakeSystem::ComputerName(char* buffer, uint32_t* size) {
    log.push_back("GetComputerName(" + std::to_string(*size) + ")");
    bool ok = CopyName(computerName, buffer, size);
    // On success the platform counts a computer name without its NUL, 4 for "PC01".
    if (ok) *size = static_cast<uint32_t>(computerName.size());
    return ok;
}

bool FakeSystem::UserName(char* buffer, uint32_t* size) {
    log.push_back("GetUserName(" + std::to_string(*size) + ")");
    bool ok = CopyName(userName, buffer, size);
    // A user name is counted with its NUL, 5 for a name of four letters, unlike the computer name
    // above.
    if (ok) *size = static_cast<uint32_t>(userName.size() + 1);
    return ok;
}

namespace {
std::string RootName(Handle root) {
    if (root == kHkeyLocalMachine) return "HKLM";
    if (root == kHkeyCurrentUser) return "HKCU";
    return Hex(root);
}

// Where a value of an open key (root, subkey) is kept in `registry`.
std::string ValuePath(const std::pair<Handle, std::string>& key, const char* valueName) {
    return RootName(key.first) + "\\" + key.second + "\\" + Str(valueName);
}
}  // namespace

long FakeSystem::CreateRegKey(Handle root, const char* subKey, Handle* result) {
    // Succeeds even under a read-only root; the refusal comes when a value is set or deleted.
    // Nothing is added to `registry`, so OpenRegKey does not find the key until it holds a value.
    log.push_back("RegCreateKey(" + RootName(root) + ", " + Str(subKey) + ")");
    Handle h = nextHandle_++;
    keys_[h] = {root, Str(subKey)};
    *result = h;
    return kErrorSuccess;
}

long FakeSystem::DeleteRegValue(Handle key, const char* valueName) {
    log.push_back("RegDeleteValue(" + Str(valueName) + ")");
    auto it = keys_.find(key);
    if (it == keys_.end()) return 6;
    // Asked before the value is looked up, so under a read-only root a missing value gives "access
    // denied" and not "not found".
    if (readOnlyRoots.count(it->second.first)) return kErrorAccessDenied;
    size_t n = registry.erase(ValuePath(it->second, valueName));
    return n ? kErrorSuccess : kErrorFileNotFound;
}

// Answers only whether the value exists, and leaves no line in either list.
long FakeSystem::QueryRegValue(Handle key, const char* valueName) {
    auto it = keys_.find(key);
    if (it == keys_.end()) return 6;
    bool present = registry.count(ValuePath(it->second, valueName)) > 0;
    return present ? kErrorSuccess : kErrorFileNotFound;
}

long FakeSystem::OpenRegKey(Handle root, const char* subKey, bool write, bool nativeView, Handle* result) {
    std::string key = RootName(root) + "\\" + Str(subKey);
    questions.push_back("RegOpenKeyEx(" + key + (write ? ", write" : "") + (nativeView ? ", 64" : "") + ")");
    *result = 0;
    if (write && readOnlyRoots.count(root)) return kErrorAccessDenied;
    // A key is there while a value is: the fake keeps values only.
    auto it = registry.lower_bound(key + "\\");
    // lower_bound gives the first stored path not before the key's; the key exists if that path
    // begins with it. The closing backslash keeps "HKCU\Software\Apple\x" from standing in for
    // "HKCU\Software\App". A value in a deeper subkey is enough.
    if (it == registry.end() || it->first.compare(0, key.size() + 1, key + "\\") != 0) return kErrorFileNotFound;
    Handle h = nextHandle_++;
    keys_[h] = {root, Str(subKey)};
    // Remembered so that CloseRegKey puts the closing line in `questions`, beside the opening one.
    readKeys_.insert(h);
    *result = h;
    return kErrorSuccess;
}

// Converts the stored UTF-8 to UTF-16 and drops the trailing NULs, which SetRegValue stores when
// the caller's byte count includes them. On failure data is left as it was.
long FakeSystem::ReadRegString(Handle key, const char* valueName, std::u16string* data) {
    std::string bytes;
    long result = ReadRegBytes(key, valueName, &bytes);
    if (result != kErrorSuccess) return result;
    std::u16string text = Utf16(bytes);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    *data = text;
    return kErrorSuccess;
}

long FakeSystem::ReadRegBytes(Handle key, const char* valueName, std::string* bytes) {
    auto it = keys_.find(key);
    if (it == keys_.end()) return 6;
    auto value = registry.find(ValuePath(it->second, valueName));
    if (value == registry.end()) return kErrorFileNotFound;
    *bytes = value->second;
    return kErrorSuccess;
}

bool FakeSystem::OnWow64() { return wow64; }

// Taking the handle out of readKeys_ also chooses the list: `questions` for a key from OpenRegKey,
// `log` for one from CreateRegKey or an unknown handle.
long FakeSystem::CloseRegKey(Handle key) {
    (readKeys_.erase(key) ? questions : log).push_back("RegCloseKey");
    return keys_.erase(key) ? kErrorSuccess : 6;
}

namespace {

std::string NimName(uint32_t message) {
    switch (message) {
        case kNimAdd: return "NIM_ADD";
        case kNimModify: return "NIM_MODIFY";
        case kNimDelete: return "NIM_DELETE";
        default: return std::to_string(message);
    }
}

}  // namespace

bool FakeSystem::ShellNotifyIcon(uint32_t message, const NotifyIconDataA* data) {
    // The data is copied before the outcome is known, so refused calls can be looked at as well.
    iconCalls.push_back(*data);
    log.push_back("Shell_NotifyIcon(" + NimName(message) + ", " + Hex(data->hWnd) + ", " + std::to_string(data->uID) + ")");
    auto id = std::make_pair(data->hWnd, data->uID);
    if (message == kNimAdd) {
        if (!trayAvailable || icons.count(id)) return false;
        // These adds fail and leave no icon, so with a count of 2 two adds are refused before one
        // can go through.
        if (addsRefused > 0) {
            --addsRefused;
            return false;
        }
        icons.insert(id);
        // These adds report failure although the icon is there by now. Adding it again then fails
        // as a duplicate, while a modify succeeds, which is how a caller can find out.
        if (addsTimingOut > 0) {
            --addsTimingOut;
            return false;
        }
        return true;
    }
    if (message == kNimDelete) return icons.erase(id) > 0;
    // A modify changes an icon that is there, and fails for one that is not.
    if (message == kNimModify) return trayAvailable && icons.count(id) > 0;
    return false;
}

bool FakeSystem::ShellNotifyIconV2(uint32_t message, const NotifyIconDataV2W* data) {
    largeIconCalls.push_back(*data);
    log.push_back("Shell_NotifyIcon(" + NimName(message) + ", " + Hex(data->hWnd) + ", " + std::to_string(data->uID) +
                  ", " + std::to_string(data->cbSize) + " bytes)");
    // Only the balloon is imitated: a modify of an icon that is there.
    bool present = icons.count(std::make_pair(data->hWnd, data->uID)) > 0;
    if (message != kNimModify || !present || data->cbSize != sizeof(NotifyIconDataV2W)) return false;
    // Stops at the NUL or at the end of the array, since a text that fills its field has no NUL.
    auto text = [](const char16_t* s, size_t size) {
        size_t n = 0;
        while (n < size && s[n] != 0) ++n;
        return std::u16string(s, n);
    };
    // Without this flag the call succeeds but records no balloon.
    if (data->uFlags & kNifInfo)
        balloons.emplace_back(text(data->szInfoTitle, std::size(data->szInfoTitle)),
                              text(data->szInfo, std::size(data->szInfo)));
    return true;
}

bool FakeSystem::AllowMessageThroughFilter(Handle window, uint32_t message) {
    log.push_back("ChangeWindowMessageFilterEx(" + Hex(window) + ", " + Hex(message) + ", MSGFLT_ALLOW)");
    allowedMessages.insert(std::make_pair(window, message));
    return true;
}

// The periods held, as the platform counts them: each begin needs its end.
uint32_t FakeSystem::TimeBeginPeriod(uint32_t milliseconds) {
    log.push_back("timeBeginPeriod(" + std::to_string(milliseconds) + ")");
    ++timerPeriods[milliseconds];
    return 0;
}

uint32_t FakeSystem::TimeEndPeriod(uint32_t milliseconds) {
    log.push_back("timeEndPeriod(" + std::to_string(milliseconds) + ")");
    auto it = timerPeriods.find(milliseconds);
    if (it == timerPeriods.end() || it->second == 0) return 97;  // TIMERR_NOCANDO
    // The entry goes away at zero, so an empty timerPeriods means that each begin has had its end.
    // Two begins of period 1 need two ends of period 1.
    if (--it->second == 0) timerPeriods.erase(it);
    return 0;
}

// --- named mutexes; the library search

Handle FakeSystem::CreateNamedMutex(const char* name, uint32_t* lastError) {
    // Three outcomes for a named mutex: no handle with an error, a new handle with error 0, or a
    // good handle with "already exists". The caller therefore has to look at both the handle and
    // lastError.
    std::string n = Str(name);
    uint32_t error = 0;
    Handle h = 0;
    bool exists = mutexesElsewhere.count(n) > 0 || mutexesDenied.count(n) > 0;
    // A handle this program still holds counts too, so a second create of the same name reports
    // that it exists until the first one is closed.
    for (const auto& held : mutexes_) exists |= held.second == n;
    bool namespaced = n.compare(0, 7, "Global\\") == 0 || n.compare(0, 6, "Local\\") == 0;
    // Without the namespaces a name with a "Global\" or "Local\" prefix fails, while the same name
    // without the prefix goes on to the checks below.
    if (name && !globalNamespace && namespaced) {
        error = kErrorPathNotFound;
    } else if (name && mutexesDenied.count(n)) {
        error = kErrorAccessDenied;
    } else {
        h = nextHandle_++;
        if (name) mutexes_[h] = n;
        if (name && exists) error = kErrorAlreadyExists;
    }
    log.push_back("CreateMutex(" + n + ") = " + Hex(h) + ", " + std::to_string(error));
    if (lastError) *lastError = error;
    return h;
}

// A multiset, because two open handles on one name are listed twice.
std::multiset<std::string> FakeSystem::MutexesHeld() const {
    std::multiset<std::string> out;
    for (const auto& held : mutexes_) out.insert(held.second);
    return out;
}

bool FakeSystem::ProcessSession(uint32_t processId, uint32_t* session) {
    if (!sessionsKnown) return false;
    if (processId == ownProcessId) {
        *session = this->session;
        return true;
    }
    // Undoes the numbering of NextProcess; an id outside the list has no session to tell.
    if (processId < 1000 || processId - 1000 >= processes.size()) return false;
    size_t i = processId - 1000;
    // A `sessions` list shorter than `processes` puts the rest in this program's session. With
    // sessions {2} and two processes, id 1000 is in session 2 and id 1001 in our own.
    uint32_t s = i < sessions.size() ? sessions[i] : this->session;
    if (s == 0xFFFFFFFFu) return false;  // another user's, closed to this one
    *session = s;
    return true;
}

uint32_t FakeSystem::CurrentProcessId() { return ownProcessId; }

void FakeSystem::RestrictLibrarySearch() { log.push_back("RestrictLibrarySearch()"); }
// --- Own path, settings file and autostart value in UTF-16 -----------------

bool FakeSystem::Held(const std::string& path) const {
    // Held until the waits add up to the limit. With a limit of 500 and sleeps of 200, the file is
    // still held after two and free after the third.
    auto it = heldUntil.find(path);
    return it != heldUntil.end() && sleptMs < it->second;
}

// Whether another program's hold stops an opening. Bit 1 of share lets others read and bit 2 lets
// them write; writing needs both, since such an opening reads too. With share 1 a read passes and
// a write is refused.
bool FakeSystem::Refused(const std::string& path, bool write) const {
    if (Held(path)) return true;
    auto it = holders.find(path);
    if (it == holders.end() || sleptMs >= it->second.until) return false;
    return !(it->second.share & 1) || (write && !(it->second.share & 2));
}

// Stricter than Refused: a holder counts here whatever it shares, and so does a file of our own
// from CreateNewFile that is not closed yet. Renaming and RemoveIfUnused go by this.
bool FakeSystem::OpenByAnyone(const std::string& path) const {
    if (Held(path)) return true;
    auto it = holders.find(path);
    if (it != holders.end() && sleptMs < it->second.until) return true;
    for (const auto& open : openFiles_) {
        if (open.second.path == path) return true;
    }
    return false;
}

// True for a path directly in one of the folders, not deeper. The folder names must end in a
// backslash: "c:\app\" holds "c:\app\a.kvr" but not "c:\app\sub\a.kvr".
bool FakeSystem::InFolders(const std::set<std::string>& folders, const std::string& path) const {
    for (const std::string& folder : folders) {
        if (path.compare(0, folder.size(), folder) == 0 && path.find('\\', folder.size()) == std::string::npos)
            return true;
    }
    return false;
}

bool FakeSystem::Writable(const std::string& path) const {
    // Paths are kept in UTF-8, but the limit counts UTF-16 units, so "ñ" is one unit here though
    // it takes two bytes.
    if (readOnlyFiles.count(path) || Utf16(path).size() > maxPath) return false;
    return !InFolders(readOnlyFolders, path) && !InFolders(immutableFolders, path);
}

// The platform hands the path over as a C string.
std::u16string FakeSystem::OwnExecutablePath() { return Utf16(ownPath.substr(0, ownPath.find('\0'))); }

std::u16string FakeSystem::LowercasePath(const std::u16string& path) {
    // The scripts the tests use: Latin, Greek and Cyrillic capitals.
    std::u16string out = path;
    for (char16_t& c : out) {
        // Each of these ranges has its small letters 0x20 higher: 0xD1 becomes 0xF1. 0xD7 is the
        // multiplication sign, which has no small form, and 0x3A2 is an unassigned place among the
        // Greek capitals.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
            (c >= 0x410 && c <= 0x42F))
            c = static_cast<char16_t>(c + 0x20);
        else if (c >= 0x400 && c <= 0x40F)
            c = static_cast<char16_t>(c + 0x50);
        else if (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x130 && c != 0x138)
            c = static_cast<char16_t>(c + 1);
    }
    return out;
}

std::u16string FakeSystem::LocalAppDataFolder() { return Utf16(localAppData); }

Handle FakeSystem::OpenFileShared(const char16_t* path, uint32_t* error) {
    std::string p = Str(path);
    log.push_back("OpenFileShared(" + p + ")");
    // A hold is told before absence, so the caller can tell "wait and try again" from "not there".
    uint32_t e = Refused(p, false) ? kErrorSharingViolation : files.count(p) ? 0 : kErrorFileNotFound;
    if (error) *error = e;
    if (e != 0) return kInvalidHandle;
    Handle h = nextHandle_++;
    // The path stays empty, so this handle cannot be written through and does not make the file
    // count as open in OpenByAnyone.
    openFiles_[h] = OpenFile{};
    return h;
}

bool FakeSystem::CloseFile(Handle file) {
    auto it = openFiles_.find(file);
    if (it == openFiles_.end()) return false;
    openFiles_.erase(it);
    return true;
}

uint32_t FakeSystem::ReplaceRefusal(const char16_t* path, bool byTrial) {
    std::string p = Str(path);
    log.push_back("ReplaceRefusal(" + p + (byTrial ? ", by trial)" : ")"));
    // Asked first because Writable also says no to a path that is too long, and would turn this
    // error into "access denied".
    if (Utf16(p).size() > maxPath) return kErrorFilenameTooLong;
    if (!byTrial && InFolders(immutableFolders, p)) return kErrorSuccess;  // the rights alone say yes
    // By trial an immutable folder reaches this line and is refused, whereas the question by
    // rights above has already said yes.
    return Writable(p) ? kErrorSuccess : kErrorAccessDenied;
}

// A file put into `files` without a time has the write time 0, the oldest there is. False means
// there is no such file, and time is then left alone.
bool FakeSystem::FileWriteTime(const char16_t* path, uint64_t* time) {
    std::string p = Str(path);
    if (!files.count(p)) return false;
    auto it = fileTimes.find(p);
    *time = it == fileTimes.end() ? 0 : it->second;
    return true;
}

bool FakeSystem::MakeDirectory(const char16_t* path) {
    std::string p = Str(path);
    log.push_back("CreateDirectory(" + p + ")");
    // The parent keeps its closing backslash, to match the names in readOnlyFolders; `folders`
    // holds names without one.
    std::string parent = p.substr(0, p.rfind('\\') + 1);
    // A folder that is already there gives true even in a read-only parent, so a caller may ask
    // for it again.
    if (readOnlyFolders.count(parent) && !folders.count(p)) return false;
    folders.insert(p);
    return true;
}

bool FakeSystem::CopyFileTo(const char16_t* from, const char16_t* to, bool overwrite) {
    std::string f = Str(from), t = Str(to);
    log.push_back("CopyFile(" + f + ", " + t + (overwrite ? ", overwrite)" : ")"));
    // The source must be open to reading and the target to writing. An existing target needs
    // overwrite, and a full folder takes no copy.
    if (!files.count(f) || Refused(f, false) || Refused(t, true) || (files.count(t) && !overwrite) || !Writable(t) ||
        InFolders(fullFolders, t))
        return false;
    files[t] = files[f];
    // The copy keeps the source's write time, as on the platform, and does not draw a new one from
    // writeClock. Comparing the two files afterwards therefore gives a tie.
    fileTimes[t] = fileTimes.count(f) ? fileTimes[f] : 0;
    return true;
}

Handle FakeSystem::CreateNewFile(const char16_t* path, uint32_t* error) {
    std::string p = Str(path);
    log.push_back("CreateFile(" + p + ", CREATE_NEW)");
    // An existing file is refused with an error of its own, so a caller can tell a name already
    // taken from a folder that cannot be written.
    uint32_t e = files.count(p) ? kErrorFileExists
                 : folders.count(p) || !Writable(p) || Utf16(p).size() > maxPath ? kErrorAccessDenied
                                                                                : 0;
    if (error) *error = e;
    if (e != 0) return kInvalidHandle;
    // The empty file exists from here on, and stays if the writing that follows fails; removing it
    // is up to the caller.
    files[p] = std::string();
    fileTimes[p] = ++writeClock;
    // Imitates a program that opens new files for a while. Share 1 | 2 lets reads and writes
    // through, but a rename finds the file open and a deletion lacks bit 4, so both fail until
    // enough waits have passed.
    if (newFilesHeldMs) holders[p] = Holder{1 | 2, sleptMs + newFilesHeldMs};
    Handle h = nextHandle_++;
    // The handle carries the path, so until CloseFile the file counts as open and MoveFileOver
    // refuses to move it.
    openFiles_[h] = OpenFile{p};
    return h;
}

bool FakeSystem::WriteToFile(Handle file, const std::string& bytes) {
    auto it = openFiles_.find(file);
    if (it == openFiles_.end() || it->second.path.empty()) return false;
    log.push_back("WriteFile(" + it->second.path + ", " + std::to_string(bytes.size()) + ")");
    // In a full folder the file could be created but takes no bytes; a write of nothing still
    // passes.
    if (!bytes.empty() && InFolders(fullFolders, it->second.path)) return false;
    // Bytes are added at the end, so several writes through one handle build up the file.
    files[it->second.path] += bytes;
    fileTimes[it->second.path] = ++writeClock;
    return true;
}

// Leaves no line in the log. On failure bytes keeps what it held, and error tells a held file from
// a missing one.
bool FakeSystem::ReadWholeFile(const char16_t* path, std::string* bytes, uint32_t* error) {
    std::string p = Str(path);
    uint32_t e = Refused(p, false) ? kErrorSharingViolation : files.count(p) ? 0 : kErrorFileNotFound;
    if (error) *error = e;
    if (e != 0) return false;
    *bytes = files[p];
    return true;
}

bool FakeSystem::FlushFile(const char16_t* path) {
    std::string p = Str(path);
    log.push_back("FlushFileBuffers(" + p + ")");
    // Flushing needs the file open for writing, so a holder that shares reading alone makes it
    // fail.
    return files.count(p) && !Refused(p, true);
}

bool FakeSystem::MoveFileOver(const char16_t* from, const char16_t* to, uint32_t* error) {
    std::string f = Str(from), t = Str(to);
    log.push_back("MoveFileEx(" + f + ", " + t + ")");
    // The first matching reason is the one reported. Both files must be closed by everyone, our
    // own CreateNewFile handle included; the error for an open one is whatever renameRefusal is
    // set to.
    uint32_t e = !files.count(f) ? kErrorFileNotFound
                 : OpenByAnyone(t) || OpenByAnyone(f)             ? renameRefusal
                 : readOnlyFiles.count(t) || !Writable(t)          ? kErrorAccessDenied
                                                                   : 0;
    if (error) *error = e;
    if (e != 0) return false;
    files[t] = files[f];
    // The write time travels with the file, so the target shows when its contents were written and
    // not when it was moved.
    fileTimes[t] = fileTimes[f];
    files.erase(f);
    fileTimes.erase(f);
    return true;
}

bool FakeSystem::RemoveFile(const char16_t* path) {
    std::string p = Str(path);
    log.push_back("DeleteFile(" + p + ")");
    if (!files.count(p) || readOnlyFiles.count(p) || Held(p)) return false;
    auto it = holders.find(p);
    // Bit 4 of share is the holder's leave to delete; without it the file stays until the hold
    // runs out.
    if (it != holders.end() && sleptMs < it->second.until && !(it->second.share & 4)) return false;
    files.erase(p);
    fileTimes.erase(p);
    return true;
}

uint32_t FakeSystem::FileAttributes(const char16_t* path) {
    std::string p = Str(path);
    // The mark comes from readOnlyFiles alone: a file in a read-only folder still reads as normal,
    // though it cannot be written.
    if (files.count(p)) return readOnlyFiles.count(p) ? kAttributeReadOnly : 0x80 /* FILE_ATTRIBUTE_NORMAL */;
    if (folders.count(p)) return kAttributeDirectory;
    return kNoFileAttributes;
}

std::vector<FoundFile> FakeSystem::FindFiles(const char16_t* pattern) {
    // A pattern of one folder with one star in the name.
    std::string p = Str(pattern);
    size_t slash = p.rfind('\\');
    std::string folder = p.substr(0, slash + 1), name = p.substr(slash + 1);
    size_t star = name.find('*');
    std::string head = name.substr(0, star), tail = star == std::string::npos ? "" : name.substr(star + 1);
    auto matches = [&](const std::string& path) {
        if (path.compare(0, folder.size(), folder) != 0) return false;
        std::string n = path.substr(folder.size());
        // The length test keeps head and tail from sharing characters: "ab*ba" does not match
        // "aba", which has 3 characters where 4 are needed.
        return n.find('\\') == std::string::npos && n.size() >= head.size() + tail.size() &&
               n.compare(0, head.size(), head) == 0 && n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::vector<FoundFile> out;
    for (const auto& file : files) {
        if (matches(file.first))
            out.push_back({Utf16(file.first.substr(folder.size())), fileTimes.count(file.first) ? fileTimes[file.first] : 0,
                           false});
    }
    for (const std::string& made : folders) {
        // Folders come after the files, with time 0 and the last field true to mark them as
        // directories.
        if (matches(made)) out.push_back({Utf16(made.substr(folder.size())), 0, true});
    }
    return out;
}

bool FakeSystem::RemoveIfUnused(const char16_t* path) {
    std::string p = Str(path);
    // Any opening of the file stops this, even one that shares deletion. The log line comes after
    // the test, so unlike RemoveFile a refusal leaves no trace.
    if (!files.count(p) || OpenByAnyone(p)) return false;
    log.push_back("DeleteFile(" + p + ")");
    files.erase(p);
    fileTimes.erase(p);
    return true;
}

uint64_t FakeSystem::SystemTimeNow() { return timeNow; }

uint32_t FakeSystem::TickCount() { return tickCount; }

std::u16string FakeSystem::UserProfileFolder() { return Utf16(userProfile); }

// Returns at once and adds to the time waited, which is what ends the holds on files. timeNow and
// tickCount do not move with it.
void FakeSystem::Sleep(uint32_t milliseconds) { sleptMs += milliseconds; }

long FakeSystem::SetRegValue(Handle key, const char* valueName, uint32_t type, const char16_t* data,
                             uint32_t dataBytes) {
    // The count is in bytes and a UTF-16 unit takes two. "ab" with its NUL is 6 bytes, so 3 units,
    // and the log shows it as "ab\0".
    std::u16string wide(data, dataBytes / 2);
    std::string text = Utf8(wide);
    log.push_back("RegSetValueEx(" + Str(valueName) + ", 0, " + std::to_string(type) + ", \"" + Escaped(text) +
                  "\", " + std::to_string(dataBytes) + ")");
    auto it = keys_.find(key);
    if (it == keys_.end()) return 6;
    if (readOnlyRoots.count(it->second.first)) return kErrorAccessDenied;
    registry[ValuePath(it->second, valueName)] = text;
    return kErrorSuccess;
}

// --- other programs' windows and the mouse

std::vector<Handle> FakeSystem::Stack() const {
    // Builds the order from top to bottom: the foreground window, then zOrder, then the remaining
    // windows. Handles that are not in `windows` or are already placed are skipped, so the
    // foreground one is on top wherever zOrder puts it.
    std::vector<Handle> stack;
    auto add = [this, &stack](Handle h) {
        if (windows.count(h) && std::find(stack.begin(), stack.end(), h) == stack.end()) stack.push_back(h);
    };
    add(foreground);
    for (Handle h : zOrder) add(h);
    for (const auto& entry : windows) add(entry.first);
    return stack;
}

Handle FakeSystem::WindowAtPoint(Point at) {
    questions.push_back("WindowFromPoint(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
    for (Handle h : Stack()) {
        const Window& w = windows.at(h);
        // Right and bottom lie outside the window: one from 0 to 100 contains x = 99 but not x =
        // 100.
        bool there = at.x >= w.rect.left && at.x < w.rect.right && at.y >= w.rect.top && at.y < w.rect.bottom;
        // Both styles are needed for the mouse to pass through to the window below; one of them
        // alone does not do it.
        bool passedThrough = (w.exStyle & (kWsExLayered | kWsExTransparent)) == (kWsExLayered | kWsExTransparent);
        if (there && (w.style & kWsVisible) && !passedThrough) return h;
    }
    return desktopWindow;
}

Handle FakeSystem::RootWindow(Handle window) {
    questions.push_back("GetAncestor(" + Hex(window) + ", GA_ROOT)");
    // Every window here is its own root, as no parents are kept.
    return window;
}

Handle FakeSystem::WindowBelow(Handle window) {
    questions.push_back("GetWindow(" + Hex(window) + ", GW_HWNDNEXT)");
    std::vector<Handle> stack = Stack();
    auto it = std::find(stack.begin(), stack.end(), window);
    // The lowest window and an unknown one both give 0, so a caller walking down the stack stops
    // in either case.
    return it == stack.end() || it + 1 == stack.end() ? 0 : *(it + 1);
}

uint32_t FakeSystem::WindowExStyle(Handle window) {
    questions.push_back("GetWindowLong(" + Hex(window) + ", GWL_EXSTYLE)");
    auto it = windows.find(window);
    // An unknown window gives 0, the same as one without extended styles.
    return it == windows.end() ? 0 : it->second.exStyle;
}

bool FakeSystem::WindowCloaked(Handle window) {
    questions.push_back("DwmGetWindowAttribute(" + Hex(window) + ", DWMWA_CLOAKED)");
    auto it = windows.find(window);
    return it != windows.end() && it->second.cloaked;
}

uint32_t FakeSystem::WindowStyle(Handle window) {
    questions.push_back("GetWindowLong(" + Hex(window) + ", GWL_STYLE)");
    auto it = windows.find(window);
    return it == windows.end() ? 0 : it->second.style;
}

bool FakeSystem::WindowRect(Handle window, PixelEdges* rect) {
    questions.push_back("GetWindowRect(" + Hex(window) + ")");
    auto it = windows.find(window);
    if (it == windows.end()) return false;
    *rect = it->second.rect;
    return true;
}

uint32_t FakeSystem::ClassName(Handle window, char* buffer, uint32_t size) {
    questions.push_back("GetClassName(" + Hex(window) + ")");
    auto it = windows.find(window);
    // A size of 0 must return before size - 1 is taken, which would wrap round.
    if (it == windows.end() || size == 0) return 0;
    // As the platform: cut to the buffer, NUL-terminated.
    size_t n = std::min<size_t>(it->second.className.size(), size - 1);
    std::memcpy(buffer, it->second.className.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

Handle FakeSystem::ShellWindow() {
    questions.push_back("GetShellWindow()");
    return shellWindow;
}

Handle FakeSystem::DesktopWindow() { return desktopWindow; }

bool FakeSystem::UserNotificationState(uint32_t* state) {
    questions.push_back("SHQueryUserNotificationState()");
    if (!notificationState) return false;
    *state = *notificationState;
    return true;
}

int16_t FakeSystem::AsyncKeyState(int32_t key) {
    questions.push_back("GetAsyncKeyState(" + std::to_string(key) + ")");
    // The top bit means the key is down now. As int16_t the result is negative, so a test for > 0
    // would miss it.
    return keysDown.count(key) ? static_cast<int16_t>(0x8000) : 0;
}

// Assigns through the FakeMachine base, so just the part held there is copied; what FakeSystem
// itself declares keeps its value in next.
void FakeSystem::CarryTo(FakeSystem& next) const { static_cast<FakeMachine&>(next) = *this; }

}  // namespace sys
