// The settings file "Settings.kvr", beside the executable or in the user's
// own folder: its place, its keys, the read and write primitives, and the
// start-up load of the preferences.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/save.h"

namespace settings {

extern const char* const kFileName;  // "Settings.kvr"
extern const char* const kGeneral;   // "GENERAL"
extern const char* const kPreferences;  // "PREFERENCIAS"
extern const char* const kFileExists;   // "EXISTEESTEARCHIVO"
extern const char* const kShowIcon;     // "MOSTRARENBARRA"
extern const char* const kRunAtStart;   // "EJECUTARALINI"
extern const char* const kFirstRunDefault;  // "-1"
extern const char* const kMissing;          // "NoExiste"

constexpr uint32_t kBufferLength = 255;
extern const char* const kUserFolder;  // "Talvora", in the user's local application data
// Beside the file in the user's own folder: the write time the file
// beside the executable had when the program last carried it over, in
// section "JUNTO", key "FECHA", as 16 hex digits; all zeros once the
// settings went back beside the executable. The uninstaller
// (installer/talvora.nsi, SETTINGS_RECORD) removes it by this name.
extern const char* const kBesideRecord;  // "Junto.kvr"

// Beside it, the executable whose settings went into the user's own folder:
// its full path as GetModuleFileNameW gives it, UTF-16LE after a byte order
// mark, no line end; written at each carry-over and each save there. The
// uninstaller removes that folder only when it names the installed copy.
extern const char* const kCopyRecord;  // "Copia.kvr"

// The preferences, each a box of the options window and a key of
// "PREFERENCIAS": what the start-up load, "&Aceptar" and "&Cancelar" go by.
struct Preference {
    int box;  // index of Check1
    const char* key;
    int firstRun;  // the box's value at a first run, and written then
    // How the start-up load reads the value: on unless it is "0", or on
    // only for "1". "&Cancelar" reads every key as on only for "1".
    bool onUnlessZero;
    // Where Windows has the last word on a stored "on" (the Run value and
    // its "disabled" mark): whether it does so for this executable. Null
    // where the file alone says it.
    bool (*windowsAgrees)(sys::Registry& registry, sys::Files& files, const std::u16string& exePath);
};
// 0: icon in the taskbar, 1: run at start.
constexpr size_t kPreferenceCount = 2;
extern const Preference kPreferencesTable[kPreferenceCount];

// Rows of a table of preferences.
struct Preferences {
    const Preference* rows;
    size_t count;
    const Preference* begin() const { return rows; }
    const Preference* end() const { return rows + count; }
};
extern const Preferences kAllPreferences;

// How a box value is written: "1" or "0".
const char* OnOff(int value);

// What the place is wanted for: a start or a "&Cancelar" reads (and a
// first run writes its defaults), and then nothing may be made to find out
// whether a folder can be written; a save may try.
enum class Purpose { Read, Save };

// Where the settings file is kept. Of the file beside the executable
// (`besideExe`) and the user's own "Talvora\Settings.kvr", the one in use
// is the one written last, or the one that is there. Written last is what
// the program knows, not what clocks say: the user's own while the file
// beside has not changed since the program carried it over; where nothing
// is known (no record), the later write time (on a tie, the one beside the
// executable where it can be written). The file in use is the
// place, unless it is the one beside the executable and that cannot be
// written: then the user's own (its folder made, the file beside the
// executable carried over where it can be read), once that one can be
// written; else `besideExe`, whose writes will fail and be reported.
// A save finds the user's own in use and the folder beside the executable
// writable again: the user's own is carried back beside the executable,
// which is the place from then on.
std::u16string PlaceFile(Platform platform, const std::u16string& besideExe, Purpose purpose);

// Where this copy runs from and keeps its settings, as the locator finds
// them afresh in each handler that needs them.
struct Location {
    // The running executable's full path, lowercased, in UTF-16.
    std::u16string ExePath;
    int16_t ExeFound = 0;  // -1 when a process entry names the executable
    // The settings file: "Settings.kvr" in the executable's directory, or
    // in the user's own folder when that one cannot be written (see
    // PlaceFile); empty when the path has no directory.
    std::u16string SettingsPath;
};

// A window's read buffer: the value of its latest read and the count the
// platform returned for it.
struct SettingBuffer {
    std::string SettingValue;
    int32_t SettingLength = 0;
};

// Reads into a fresh 255-character buffer. An empty settings path passes
// no file name to the platform. A file that is there but cannot be opened
// (another program holds it) is waited for; false when it stayed so, and
// then the buffer holds what the platform gave, the default: that is no
// stored value, and the caller keeps what it has.
bool ReadSetting(Platform platform, SettingBuffer& buffer, const std::u16string& settingsPath, const char* section,
                 const char* key, const char* defaultValue, FileTrouble* trouble = nullptr);
// Stores the entries in the settings file (SaveEntries); one saved in the
// user's own folder also records which executable put it there.
bool StoreSettings(Platform platform, const std::u16string& settingsPath, const std::vector<Entry>& entries,
                   FileTrouble* trouble = nullptr);
// One value stored (StoreSettings); false when it could not be.
bool WriteSetting(Platform platform, const std::u16string& settingsPath, const char* section, const char* key,
                  const char* value, FileTrouble* trouble = nullptr);

// Sets a preference box of the options window by index (kPreferencesTable)
// to 0 (unchecked) or 1 (checked). The first
// reference loads that window, so the load happens where the first box is
// set.
using SetPreferenceBox = std::function<void(int index, int value)>;

struct Loaded {
    int16_t iconFlag = 0;  // -1 on, 0 off
    // False when the file could not be read (held by another program all
    // along): the boxes then hold the defaults, which were never read, and
    // nothing was written.
    bool read = false;
    // True when the defaults were due: the very first start.
    bool firstRun = false;
    // On a first start, whether every default was stored; where they
    // cannot be, every later start is a first start too.
    bool defaultsStored = false;
};

// The start-up load: first-run defaults or the stored preferences into
// the boxes.
Loaded LoadAtStartup(Platform platform, SettingBuffer& buffer, const Location& located,
                     const SetPreferenceBox& setBox, Preferences rows = kAllPreferences);

// What a row's box shows of the value read: on only for "1" (or, at
// start-up for a row that says so, for anything but "0"), and only where
// Windows agrees.
int StoredBox(Platform platform, const Preference& row, const std::string& value, bool atStartup,
              const std::u16string& exePath);

// "&Cancelar"'s reading: each row's box gets what is stored. A row whose
// file cannot be read gets `unread(box)`, what the box held when last read.
// False when some row could not be read.
bool ReadStored(Platform platform, SettingBuffer& buffer, const Location& located, const SetPreferenceBox& setBox,
                const std::function<int(int box)>& unread, Preferences rows = kAllPreferences,
                FileTrouble* trouble = nullptr);

// The entries of one accept, in one change of the file: each row whose
// value is given (by the row's place in the table) and then
// "EXISTEESTEARCHIVO" "1".
std::vector<Entry> AcceptedEntries(Preferences rows, const std::vector<std::optional<int>>& values);

}  // namespace settings
