#include "settings/settings.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "settings/autostart.h"
#include "system/held.h"
#include "system/text16.h"

namespace settings {

const char* const kFileName = "Settings.kvr";
const char* const kGeneral = "GENERAL";
const char* const kPreferences = "PREFERENCIAS";
const char* const kFileExists = "EXISTEESTEARCHIVO";
const char* const kShowIcon = "MOSTRARENBARRA";
const char* const kRunAtStart = "EJECUTARALINI";
const char* const kFirstRunDefault = "-1";
const char* const kMissing = "NoExiste";
const char* const kUserFolder = "Talvora";
const char* const kBesideRecord = "Junto.kvr";
const char* const kCopyRecord = "Copia.kvr";

const Preference kPreferencesTable[kPreferenceCount] = {
    {0, kShowIcon, 1, true, nullptr},
    {1, kRunAtStart, 0, false, autostart::StartsThisCopy},
};
const Preferences kAllPreferences{kPreferencesTable, kPreferenceCount};

const char* OnOff(int value) { return value == 1 ? "1" : "0"; }

namespace {

const char16_t* FileArgument(const std::u16string& settingsPath) {
    return settingsPath.empty() ? nullptr : settingsPath.c_str();
}

enum class FileState { Opens, Missing, Unopenable };

// Whether the file opens for reading, is not there, or is there but cannot
// be opened (another program holds it, or it is denied).
FileState Probe(sys::Files& files, const std::u16string& path) {
    uint32_t error = 0;
    sys::HeldFile h(files, files.OpenFileShared(path.c_str(), &error));
    if (h.Valid()) return FileState::Opens;
    return Missing(error) ? FileState::Missing : FileState::Unopenable;
}

// The user's own folder and the files the program keeps there; empty
// where the platform does not say where that folder is.
struct UserFolder {
    std::u16string base, folder, settings, besideRecord, copyRecord;
};

UserFolder UserFolderOf(sys::Files& files) {
    UserFolder user;
    user.base = files.LocalAppDataFolder();
    if (user.base.empty()) return user;
    user.folder = user.base + u"\\" + sys::Utf16(kUserFolder);
    user.settings = user.folder + u"\\" + sys::Utf16(kFileName);
    user.besideRecord = user.folder + u"\\" + sys::Utf16(kBesideRecord);
    user.copyRecord = user.folder + u"\\" + sys::Utf16(kCopyRecord);
    return user;
}

// Which executable's settings are in the user's folder; a record that
// cannot be written leaves the settings saved all the same.
void RecordCopy(Platform platform, const UserFolder& user) {
    std::u16string exe = platform.files.OwnExecutablePath();
    if (exe.empty()) return;
    std::string bytes = sys::MarkedUtf16LeBytes(exe);
    uint32_t seed = ScratchSeed(platform.clock, platform.processes);
    auto nothingMore = [](const std::u16string&) { return true; };
    ReplaceThroughScratch(platform.files, platform.clock, user.copyRecord, &seed, bytes, nothingMore, 0, nullptr);
}

const char* const kRecordSection = "JUNTO";
const char* const kRecordKey = "FECHA";

// The write time the file beside the executable had when the program last
// carried it over into the user's folder; none when nothing is recorded.
std::optional<uint64_t> RecordedBesideTime(sys::Files& files, const std::u16string& record) {
    char text[32] = {};
    uint32_t n = files.ReadIniString(kRecordSection, kRecordKey, "", text, sizeof text, record.c_str());
    if (n != 16) return std::nullopt;
    uint64_t time = 0;
    for (uint32_t i = 0; i < n; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        time = time << 4 | static_cast<uint64_t>(digit);
    }
    return time;
}

void RecordBesideTime(Platform platform, const std::u16string& record, uint64_t time) {
    char text[17];
    std::snprintf(text, sizeof text, "%08lX%08lX", static_cast<unsigned long>(time >> 32),
                  static_cast<unsigned long>(time & 0xFFFFFFFFu));
    SaveEntries(platform, record, {{kRecordSection, kRecordKey, text}});
}

}  // namespace

bool ReadSetting(Platform platform, SettingBuffer& buffer, const std::u16string& settingsPath, const char* section,
                 const char* key, const char* defaultValue, FileTrouble* trouble) {
    uint32_t waited = 0;
    bool patient = !(trouble && (trouble->readFailed || trouble->writeFailed));
    for (;;) {
        // Held open while reading, sharing everything, so that a program
        // that wants the file for itself cannot take it in between.
        uint32_t error = 0;
        sys::HeldFile guard(platform.files, settingsPath.empty() ? sys::kInvalidHandle
                                                         : platform.files.OpenFileShared(settingsPath.c_str(), &error));
        bool unreadable = !settingsPath.empty() && !guard.Valid() && !Missing(error);
        if (unreadable && patient && waited < kPatienceMs) {
            platform.clock.Sleep(kStepMs);
            waited += kStepMs;
            continue;
        }
        buffer.SettingValue.assign(kBufferLength, '\0');
        std::vector<char> raw(kBufferLength + 1, '\0');
        uint32_t count = platform.files.ReadIniString(section, key, defaultValue, raw.data(),
                                              kBufferLength, FileArgument(settingsPath));
        if (count > kBufferLength) count = kBufferLength;  // never trust a count past the buffer
        buffer.SettingLength = static_cast<int32_t>(count);
        if (count != 0) buffer.SettingValue.assign(raw.data(), count);
        if (unreadable && trouble) trouble->readFailed = true;
        return !unreadable;
    }
}

bool StoreSettings(Platform platform, const std::u16string& settingsPath, const std::vector<Entry>& entries,
                   FileTrouble* trouble) {
    if (!SaveEntries(platform, settingsPath, entries, trouble)) return false;
    UserFolder user = UserFolderOf(platform.files);
    if (!settingsPath.empty() && settingsPath == user.settings) RecordCopy(platform, user);
    return true;
}

bool WriteSetting(Platform platform, const std::u16string& settingsPath, const char* section, const char* key,
                  const char* value, FileTrouble* trouble) {
    return StoreSettings(platform, settingsPath, {{section, key, value}}, trouble);
}

std::u16string PlaceFile(Platform platform, const std::u16string& besideExe, Purpose purpose) {
    if (besideExe.empty()) return besideExe;
    const bool byTrial = purpose == Purpose::Save;
    auto writable = [&](const std::u16string& path) {
        return platform.files.ReplaceRefusal(path.c_str(), byTrial) == static_cast<uint32_t>(sys::kErrorSuccess);
    };
    const UserFolder user = UserFolderOf(platform.files);
    if (user.base.empty()) return besideExe;
    const std::u16string& own = user.settings;
    uint64_t besideTime = 0, ownTime = 0;
    bool besideThere = platform.files.FileWriteTime(besideExe.c_str(), &besideTime);
    bool ownThere = platform.files.FileWriteTime(own.c_str(), &ownTime);
    bool besideWritable = writable(besideExe);
    // The preferences accepted last are in the file written last, wherever
    // the folder beside the executable could be written at the time. Times
    // are read without opening the files: a file held now is still the one.
    if (ownThere) {
        // A clock that runs ahead where the file beside lies (a server's,
        // a stick's across a change of summer time) says nothing of which
        // came last; that the file beside is as it was carried over does.
        std::optional<uint64_t> carried = RecordedBesideTime(platform.files, user.besideRecord);
        bool ownLast = !besideThere || (carried ? besideTime == *carried
                                                : ownTime > besideTime || (ownTime == besideTime && !besideWritable));
        if (ownLast && !(byTrial && besideWritable)) return own;
        if (ownLast) {
            // The folder beside the executable can be written again: the
            // settings go back there, where a copy on a stick takes them
            // along, and the record says the file beside is the later one.
            if (!CopyReplacing(platform, own, besideExe)) return own;
            RecordBesideTime(platform, user.besideRecord, 0);
            return besideExe;
        }
    }
    if (besideWritable) return besideExe;
    // The file beside the executable is in use, or there is none, and it
    // cannot be written: the user's own folder, with what is stored so far.
    platform.files.MakeDirectory(user.base.c_str());
    if (!platform.files.MakeDirectory(user.folder.c_str()) || !writable(own)) return besideExe;
    if (!besideThere) return own;
    switch (Probe(platform.files, besideExe)) {
        case FileState::Opens:
            // An older copy there gives way. A file that cannot be copied
            // now stays the one to read, or its preferences would give way
            // to older ones or to a first run's.
            if (!(ownThere ? CopyReplacing(platform, besideExe, own)
                           : platform.files.CopyFileTo(besideExe.c_str(), own.c_str(), false)))
                return besideExe;
            RecordBesideTime(platform, user.besideRecord, besideTime);
            RecordCopy(platform, user);
            return own;
        case FileState::Unopenable:
            return besideExe;
        case FileState::Missing:
            break;
    }
    return own;
}

int StoredBox(Platform platform, const Preference& row, const std::string& value, bool atStartup,
              const std::u16string& exePath) {
    bool on = atStartup && row.onUnlessZero ? value != "0" : value == "1";
    if (on && row.windowsAgrees) on = row.windowsAgrees(platform.registry, platform.files, exePath);
    return on ? 1 : 0;
}

Loaded LoadAtStartup(Platform platform, SettingBuffer& buffer, const Location& located,
                     const SetPreferenceBox& setBox, Preferences rows) {
    const std::u16string& path = located.SettingsPath;
    FileTrouble trouble;
    if (!ReadSetting(platform, buffer, path, kGeneral, kFileExists, kFirstRunDefault, &trouble)) {
        // Held by another program all along: not a first run. The defaults
        // go into the boxes, and nothing is written over the stored file.
        for (const Preference& p : rows) setBox(p.box, p.firstRun);
        return {-1, false};
    }
    bool firstRun = buffer.SettingValue == kFirstRunDefault;
    int iconBox = 0;
    bool stored = false;
    if (firstRun) {
        // Every default in one replacement of the file.
        std::vector<Entry> defaults{{kGeneral, kFileExists, "1"}};
        for (const Preference& p : rows) defaults.push_back({kPreferences, p.key, OnOff(p.firstRun)});
        stored = StoreSettings(platform, path, defaults);
        // The first box set loads the options window.
        for (const Preference& p : rows) {
            setBox(p.box, p.firstRun);
            if (p.box == 0) iconBox = p.firstRun;
        }
    } else {
        for (const Preference& p : rows) {
            ReadSetting(platform, buffer, path, kPreferences, p.key, kMissing, &trouble);
            int on = StoredBox(platform, p, buffer.SettingValue, true, located.ExePath);
            setBox(p.box, on);
            if (p.box == 0) iconBox = on;
        }
    }
    return {static_cast<int16_t>(iconBox ? -1 : 0), true, firstRun, stored};
}

bool ReadStored(Platform platform, SettingBuffer& buffer, const Location& located, const SetPreferenceBox& setBox,
                const std::function<int(int box)>& unread, Preferences rows, FileTrouble* trouble) {
    FileTrouble own;
    bool read = true;
    for (const Preference& p : rows) {
        if (ReadSetting(platform, buffer, located.SettingsPath, kPreferences, p.key, kMissing, trouble ? trouble : &own)) {
            setBox(p.box, StoredBox(platform, p, buffer.SettingValue, false, located.ExePath));
        } else {
            setBox(p.box, unread(p.box));
            read = false;
        }
    }
    return read;
}

std::vector<Entry> AcceptedEntries(Preferences rows, const std::vector<std::optional<int>>& values) {
    std::vector<Entry> entries;
    for (size_t i = 0; i < rows.count && i < values.size(); ++i) {
        if (values[i]) entries.push_back({kPreferences, rows.rows[i].key, OnOff(*values[i])});
    }
    entries.push_back({kGeneral, kFileExists, "1"});
    return entries;
}

}  // namespace settings
