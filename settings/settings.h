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

}  // namespace settings

// A window's read buffer: the value of its latest read and the count the
// platform returned for it.
struct SettingBuffer {
    std::string SettingValue;
    int32_t SettingLength = 0;
};

// Reads into a fresh 255-character buffer. An empty settings path passes
// no file name to the platform.
void ReadSetting(sys::System& system, SettingBuffer& buffer, const std::string& settingsPath, const char* section,
                 const char* key, const char* defaultValue);
// The result is not looked at: a settings file that cannot be written
// just keeps its old values.
void WriteSetting(sys::System& system, const std::string& settingsPath, const char* section, const char* key,
                  const char* value);

namespace settings {

// The start-up load: first-run defaults or the stored preferences into
// the options window's boxes. Returns the icon flag (-1 on, 0 off).
int16_t LoadAtStartup(Program& program, SettingBuffer& buffer, const std::string& settingsPath);

}  // namespace settings
