#include "settings/settings.h"

#include <vector>

#include "app/program.h"
#include "dialogs/form2.h"

namespace settings {

const char* const kFileName = "Settings.kvr";
const char* const kGeneral = "GENERAL";
const char* const kPreferences = "PREFERENCIAS";
const char* const kFileExists = "EXISTEESTEARCHIVO";
const char* const kShowIcon = "MOSTRARENBARRA";
const char* const kRunAtStart = "EJECUTARALINI";
const char* const kFirstRunDefault = "-1";
const char* const kMissing = "NoExiste";

}  // namespace settings

namespace {
const char* FileArgument(const std::string& settingsPath) {
    return settingsPath.empty() ? nullptr : settingsPath.c_str();
}
}  // namespace

void ReadSetting(sys::System& system, SettingBuffer& buffer, const std::string& settingsPath, const char* section,
                 const char* key, const char* defaultValue) {
    buffer.SettingValue.assign(settings::kBufferLength, '\0');
    std::vector<char> raw(settings::kBufferLength + 1, '\0');
    uint32_t count = system.GetPrivateProfileString(section, key, defaultValue, raw.data(), settings::kBufferLength,
                                                    FileArgument(settingsPath));
    if (count > settings::kBufferLength) count = settings::kBufferLength;  // never trust a count past the buffer
    buffer.SettingLength = static_cast<int32_t>(count);
    if (count != 0) buffer.SettingValue.assign(raw.data(), count);
}

void WriteSetting(sys::System& system, const std::string& settingsPath, const char* section, const char* key,
                  const char* value) {
    system.WritePrivateProfileString(section, key, value, FileArgument(settingsPath));
}

namespace settings {

int16_t LoadAtStartup(Program& program, SettingBuffer& buffer, const std::string& path) {
    sys::System& system = program.system;
    int16_t iconFlag = 0;
    ReadSetting(system, buffer, path, kGeneral, kFileExists, kFirstRunDefault);
    if (buffer.SettingValue == kFirstRunDefault) {
        WriteSetting(system, path, kGeneral, kFileExists, "1");
        WriteSetting(system, path, kPreferences, kShowIcon, "1");
        program.form2->Check1[0]->SetValue(1);  // first reference: loads the options window
        WriteSetting(system, path, kPreferences, kRunAtStart, "0");
        program.form2->Check1[1]->SetValue(0);
        iconFlag = -1;
    } else {
        ReadSetting(system, buffer, path, kPreferences, kShowIcon, kMissing);
        if (buffer.SettingValue == "0") {
            program.form2->Check1[0]->SetValue(0);
            iconFlag = 0;
        } else {
            program.form2->Check1[0]->SetValue(1);
            iconFlag = -1;
        }
        ReadSetting(system, buffer, path, kPreferences, kRunAtStart, kMissing);
        program.form2->Check1[1]->SetValue(buffer.SettingValue == "1" ? 1 : 0);
    }
    return iconFlag;
}

}  // namespace settings
