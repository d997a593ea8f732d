#include "settings/settings.h"

#include <cstdio>
#include <optional>
#include <vector>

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

const Preference kPreferencesTable[2] = {
    {0, kShowIcon, "1", true},
    {1, kRunAtStart, "0", false},
};

namespace {

const char16_t* FileArgument(const std::u16string& settingsPath) {
    return settingsPath.empty() ? nullptr : settingsPath.c_str();
}

bool Missing(uint32_t error) {
    return error == static_cast<uint32_t>(sys::kErrorFileNotFound) ||
           error == static_cast<uint32_t>(sys::kErrorPathNotFound);
}

enum class FileState { Opens, Missing, Unopenable };

// Whether the file opens for reading, is not there, or is there but cannot
// be opened (another program holds it, or it is denied).
FileState Probe(sys::System& system, const std::u16string& path) {
    uint32_t error = 0;
    sys::HeldFile h(system, system.OpenFileShared(path.c_str(), &error));
    if (h.Valid()) return FileState::Opens;
    return Missing(error) ? FileState::Missing : FileState::Unopenable;
}

const char* const kRecordSection = "JUNTO";
const char* const kRecordKey = "FECHA";

// The write time the file beside the executable had when the program last
// carried it over into the user's folder; none when nothing is recorded.
std::optional<uint64_t> RecordedBesideTime(sys::System& system, const std::u16string& record) {
    char text[32] = {};
    uint32_t n = system.ReadIniString(kRecordSection, kRecordKey, "", text, sizeof text, record.c_str());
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

void RecordBesideTime(sys::System& system, const std::u16string& record, uint64_t time) {
    char text[17];
    std::snprintf(text, sizeof text, "%08lX%08lX", static_cast<unsigned long>(time >> 32),
                  static_cast<unsigned long>(time & 0xFFFFFFFFu));
    SaveEntries(system, record, {{kRecordSection, kRecordKey, text}});
}

}  // namespace

bool ReadSetting(sys::System& system, SettingBuffer& buffer, const std::u16string& settingsPath, const char* section,
                 const char* key, const char* defaultValue, FileTrouble* trouble) {
    uint32_t waited = 0;
    bool patient = !(trouble && (trouble->readFailed || trouble->writeFailed));
    for (;;) {
        // Held open while reading, sharing everything, so that a program
        // that wants the file for itself cannot take it in between.
        uint32_t error = 0;
        sys::HeldFile guard(system, settingsPath.empty() ? sys::kInvalidHandle
                                                         : system.OpenFileShared(settingsPath.c_str(), &error));
        bool unreadable = !settingsPath.empty() && !guard.Valid() && !Missing(error);
        if (unreadable && patient && waited < kPatienceMs) {
            system.Sleep(kStepMs);
            waited += kStepMs;
            continue;
        }
        buffer.SettingValue.assign(kBufferLength, '\0');
        std::vector<char> raw(kBufferLength + 1, '\0');
        uint32_t count = system.ReadIniString(section, key, defaultValue, raw.data(),
                                              kBufferLength, FileArgument(settingsPath));
        if (count > kBufferLength) count = kBufferLength;  // never trust a count past the buffer
        buffer.SettingLength = static_cast<int32_t>(count);
        if (count != 0) buffer.SettingValue.assign(raw.data(), count);
        if (unreadable && trouble) trouble->readFailed = true;
        return !unreadable;
    }
}

bool WriteSetting(sys::System& system, const std::u16string& settingsPath, const char* section, const char* key,
                  const char* value, FileTrouble* trouble) {
    return SaveEntries(system, settingsPath, {{section, key, value}}, trouble);
}

std::u16string PlaceFile(sys::System& system, const std::u16string& besideExe, Purpose purpose) {
    if (besideExe.empty()) return besideExe;
    const bool byTrial = purpose == Purpose::Save;
    auto writable = [&](const std::u16string& path) {
        return system.ReplaceRefusal(path.c_str(), byTrial) == static_cast<uint32_t>(sys::kErrorSuccess);
    };
    std::u16string base = system.LocalAppDataFolder();
    if (base.empty()) return besideExe;
    std::u16string folder = base + u"\\" + sys::Utf16(kUserFolder);
    std::u16string own = folder + u"\\" + sys::Utf16(kFileName);
    std::u16string record = folder + u"\\" + sys::Utf16(kBesideRecord);
    uint64_t besideTime = 0, ownTime = 0;
    bool besideThere = system.FileWriteTime(besideExe.c_str(), &besideTime);
    bool ownThere = system.FileWriteTime(own.c_str(), &ownTime);
    bool besideWritable = writable(besideExe);
    // The preferences accepted last are in the file written last, wherever
    // the folder beside the executable could be written at the time. Times
    // are read without opening the files: a file held now is still the one.
    if (ownThere) {
        // A clock that runs ahead where the file beside lies (a server's,
        // a stick's across a change of summer time) says nothing of which
        // came last; that the file beside is as it was carried over does.
        std::optional<uint64_t> carried = RecordedBesideTime(system, record);
        bool ownLast = !besideThere || (carried ? besideTime == *carried
                                                : ownTime > besideTime || (ownTime == besideTime && !besideWritable));
        if (ownLast) return own;
    }
    if (besideWritable) return besideExe;
    // The file beside the executable is in use, or there is none, and it
    // cannot be written: the user's own folder, with what is stored so far.
    system.MakeDirectory(base.c_str());
    if (!system.MakeDirectory(folder.c_str()) || !writable(own)) return besideExe;
    if (!besideThere) return own;
    switch (Probe(system, besideExe)) {
        case FileState::Opens:
            // An older copy there gives way. A file that cannot be copied
            // now stays the one to read, or its preferences would give way
            // to older ones or to a first run's.
            if (!(ownThere ? CopyReplacing(system, besideExe, own) : system.CopyFileTo(besideExe.c_str(), own.c_str(), false)))
                return besideExe;
            RecordBesideTime(system, record, besideTime);
            return own;
        case FileState::Unopenable:
            return besideExe;
        case FileState::Missing:
            break;
    }
    return own;
}

Loaded LoadAtStartup(sys::System& system, SettingBuffer& buffer, const std::u16string& path,
                     const SetPreferenceBox& setBox) {
    auto firstRunValue = [](const Preference& p) { return std::string(p.firstRun) == "1" ? 1 : 0; };
    FileTrouble trouble;
    if (!ReadSetting(system, buffer, path, kGeneral, kFileExists, kFirstRunDefault, &trouble)) {
        // Held by another program all along: not a first run. The defaults
        // go into the boxes, and nothing is written over the stored file.
        for (const Preference& p : kPreferencesTable) setBox(p.box, firstRunValue(p));
        return {-1, false};
    }
    bool firstRun = buffer.SettingValue == kFirstRunDefault;
    int iconBox = 0;
    bool stored = false;
    if (firstRun) {
        // Every default in one replacement of the file.
        std::vector<Entry> defaults{{kGeneral, kFileExists, "1"}};
        for (const Preference& p : kPreferencesTable) defaults.push_back({kPreferences, p.key, p.firstRun});
        stored = SaveEntries(system, path, defaults);
        // The first box set loads the options window.
        for (const Preference& p : kPreferencesTable) {
            setBox(p.box, firstRunValue(p));
            if (p.box == 0) iconBox = firstRunValue(p);
        }
    } else {
        for (const Preference& p : kPreferencesTable) {
            ReadSetting(system, buffer, path, kPreferences, p.key, kMissing, &trouble);
            int on = p.onUnlessZero ? buffer.SettingValue != "0" : buffer.SettingValue == "1";
            setBox(p.box, on);
            if (p.box == 0) iconBox = on;
        }
    }
    return {static_cast<int16_t>(iconBox ? -1 : 0), true, firstRun, stored};
}

}  // namespace settings
