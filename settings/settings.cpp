#include "settings/settings.h"

#include <vector>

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
    sys::Handle h = system.OpenFileShared(path.c_str(), &error);
    if (h != sys::kInvalidHandle) {
        system.CloseFile(h);
        return FileState::Opens;
    }
    return Missing(error) ? FileState::Missing : FileState::Unopenable;
}

}  // namespace

bool ReadSetting(sys::System& system, SettingBuffer& buffer, const std::u16string& settingsPath, const char* section,
                 const char* key, const char* defaultValue, FileTrouble* trouble) {
    uint32_t waited = 0;
    bool patient = !(trouble && (trouble->readFailed || trouble->writeFailed));
    for (;;) {
        // Held open while reading, sharing everything, so that a program
        // that wants the file for itself cannot take it in between.
        sys::Handle guard = sys::kInvalidHandle;
        bool unreadable = false;
        if (!settingsPath.empty()) {
            uint32_t error = 0;
            guard = system.OpenFileShared(settingsPath.c_str(), &error);
            unreadable = guard == sys::kInvalidHandle && !Missing(error);
        }
        if (unreadable && patient && waited < kPatienceMs) {
            system.Sleep(kStepMs);
            waited += kStepMs;
            continue;
        }
        buffer.SettingValue.assign(kBufferLength, '\0');
        std::vector<char> raw(kBufferLength + 1, '\0');
        uint32_t count = system.ReadIniString(section, key, defaultValue, raw.data(),
                                              kBufferLength, FileArgument(settingsPath));
        if (guard != sys::kInvalidHandle) system.CloseFile(guard);
        if (count > kBufferLength) count = kBufferLength;  // never trust a count past the buffer
        buffer.SettingLength = static_cast<int32_t>(count);
        if (count != 0) buffer.SettingValue.assign(raw.data(), count);
        if (unreadable && trouble) trouble->readFailed = true;
        return !unreadable;
    }
}

bool WriteSetting(sys::System& system, const std::u16string& settingsPath, const char* section, const char* key,
                  const char* value, FileTrouble* trouble) {
    bool stored = system.WriteIniString(section, key, value, FileArgument(settingsPath));
    bool patient = !(trouble && (trouble->readFailed || trouble->writeFailed)) && !settingsPath.empty();
    // Only a file held by another program is worth the wait; a read-only
    // file or folder stays so.
    auto held = [&] { return Probe(system, settingsPath) == FileState::Unopenable; };
    for (uint32_t waited = 0; !stored && patient && waited < kPatienceMs && held(); waited += kStepMs) {
        system.Sleep(kStepMs);
        stored = system.WriteIniString(section, key, value, FileArgument(settingsPath));
    }
    if (!stored && trouble) trouble->writeFailed = true;
    return stored;
}

std::u16string PlaceFile(sys::System& system, const std::u16string& besideExe, Purpose purpose) {
    if (besideExe.empty()) return besideExe;
    const bool byTrial = purpose == Purpose::Save;
    auto writable = [&](const std::u16string& path) { return system.CanReplaceFile(path.c_str(), byTrial) == 0; };
    std::u16string base = system.LocalAppDataFolder();
    if (base.empty()) return besideExe;
    std::u16string folder = base + u"\\" + sys::Utf16(kUserFolder);
    std::u16string own = folder + u"\\" + sys::Utf16(kFileName);
    uint64_t besideTime = 0, ownTime = 0;
    bool besideThere = system.FileWriteTime(besideExe.c_str(), &besideTime);
    bool ownThere = system.FileWriteTime(own.c_str(), &ownTime);
    bool besideWritable = writable(besideExe);
    // The preferences accepted last are in the file written last, wherever
    // the folder beside the executable could be written at the time. Its
    // time is read without opening it: a file held now is still the one.
    if (ownThere && (!besideThere || ownTime > besideTime || (ownTime == besideTime && !besideWritable)))
        return own;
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
            return system.CopyFileTo(besideExe.c_str(), own.c_str(), ownThere) ? own : besideExe;
        case FileState::Unopenable:
            return besideExe;
        case FileState::Missing:
            break;
    }
    return own;
}

Loaded LoadAtStartup(sys::System& system, SettingBuffer& buffer, const std::u16string& path,
                     const SetPreferenceBox& setBox) {
    int16_t iconFlag = 0;
    FileTrouble trouble;
    if (!ReadSetting(system, buffer, path, kGeneral, kFileExists, kFirstRunDefault, &trouble)) {
        // Held by another program all along: not a first run. The defaults
        // go into the boxes, and nothing is written over the stored file.
        setBox(0, 1);
        setBox(1, 0);
        return {-1, false};
    }
    bool firstRun = buffer.SettingValue == kFirstRunDefault;
    bool stored = false;
    if (firstRun) {
        stored = WriteSetting(system, path, kGeneral, kFileExists, "1");
        stored = WriteSetting(system, path, kPreferences, kShowIcon, "1") && stored;
        setBox(0, 1);  // first reference: loads the options window
        stored = WriteSetting(system, path, kPreferences, kRunAtStart, "0") && stored;
        setBox(1, 0);
        iconFlag = -1;
    } else {
        ReadSetting(system, buffer, path, kPreferences, kShowIcon, kMissing, &trouble);
        if (buffer.SettingValue == "0") {
            setBox(0, 0);
            iconFlag = 0;
        } else {
            setBox(0, 1);
            iconFlag = -1;
        }
        ReadSetting(system, buffer, path, kPreferences, kRunAtStart, kMissing, &trouble);
        setBox(1, buffer.SettingValue == "1" ? 1 : 0);
    }
    return {iconFlag, true, firstRun, stored};
}

}  // namespace settings
