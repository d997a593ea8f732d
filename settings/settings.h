// The settings file "Settings.kvr" beside the executable: its keys, the
// read and write primitives, and the start-up load of the preferences.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

class Program;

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
// How long a file that another program holds is waited for, and in what steps.
constexpr uint32_t kPatienceMs = 1000;
constexpr uint32_t kStepMs = 50;

// Where the settings file is kept: `besideExe` whenever it can be written;
// otherwise the user's own "Talvora\Settings.kvr" (its folder made, and
// the first time the file beside the executable copied there where it
// can be read) once that one is there or can be made; else `besideExe`,
// whose writes will fail and be reported.
std::u16string PlaceFile(sys::System& system, const std::u16string& besideExe);

}  // namespace settings

// What went wrong with the settings file during one handler: after the
// first wait that ends unanswered, the file is not waited for again.
struct FileTrouble {
    bool readFailed = false;
    bool writeFailed = false;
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
bool ReadSetting(sys::System& system, SettingBuffer& buffer, const std::u16string& settingsPath, const char* section,
                 const char* key, const char* defaultValue, FileTrouble* trouble = nullptr);
// A file that another program holds is waited for as a read waits; false
// when the value could not be stored.
bool WriteSetting(sys::System& system, const std::u16string& settingsPath, const char* section, const char* key,
                  const char* value, FileTrouble* trouble = nullptr);

namespace settings {

// The start-up load: first-run defaults or the stored preferences into
// the options window's boxes. Returns the icon flag (-1 on, 0 off).
int16_t LoadAtStartup(Program& program, SettingBuffer& buffer, const std::u16string& settingsPath);

}  // namespace settings
