#include "dialogs/options.h"

#include "dialogs/form2.h"
#include "settings/autostart.h"
#include "settings/settings.h"

namespace options {

const char* const kNotFoundMessage = "No puedo encontrar el Ejecutable!!!";
const char* const kAutostartMessage = "No puedo cambiar el inicio con Windows!!!";
const char* const kSaveMessage = "No puedo guardar la configuracion!!!";

using namespace settings;

void Accept(Form2& form) {
    sys::System& system = form.system;
    tk::Runtime& runtime = form.GetRuntime();
    Location located = form.locate();
    const std::u16string& path = located.SettingsPath;
    FileTrouble trouble;

    if (form.Check1[0]->Value() == 1) {
        form.Command1.SetValue(true);  // adds the icon, hides this window and the application
        WriteSetting(system, path, kPreferences, kShowIcon, "1", &trouble);
    } else {
        WriteSetting(system, path, kPreferences, kShowIcon, "0", &trouble);
        form.trayIcon.Remove(form.trayIconData);
    }

    if (form.Check1[1]->Value() == 1 && located.ExeFound != 0) {
        ReadSetting(system, form.setting, path, kPreferences, kRunAtStart, kMissing, &trouble);
        if (form.setting.SettingLength != 0) {
            if (autostart::Register(system, located.ExePath)) {
                WriteSetting(system, path, kPreferences, kRunAtStart, "1", &trouble);
            } else {
                runtime.MsgBox(kAutostartMessage);
            }
        }
    } else if (form.Check1[1]->Value() == 1) {
        runtime.MsgBox(kNotFoundMessage);
    } else {
        if (autostart::Unregister(system)) {
            WriteSetting(system, path, kPreferences, kRunAtStart, "0", &trouble);
        } else {
            runtime.MsgBox(kAutostartMessage);
        }
    }

    WriteSetting(system, path, kGeneral, kFileExists, "1", &trouble);
    // The icon and the Run key have their new state; the file has not.
    if (trouble.writeFailed) runtime.MsgBox(kSaveMessage);
    form.SetVisible(false);
}

void Cancel(Form2& form) {
    sys::System& system = form.system;
    Location located = form.locate();
    // A file that stays unreadable is no stored "off": the boxes keep
    // what they hold.
    FileTrouble trouble;
    if (ReadSetting(system, form.setting, located.SettingsPath, kPreferences, kShowIcon, kMissing, &trouble))
        form.Check1[0]->SetValue(form.setting.SettingValue == "1" ? 1 : 0);
    if (ReadSetting(system, form.setting, located.SettingsPath, kPreferences, kRunAtStart, kMissing, &trouble))
        form.Check1[1]->SetValue(form.setting.SettingValue == "1" ? 1 : 0);
    form.SetVisible(false);
}

void OnQueryUnload(Form2& form, int& cancel, tk::UnloadMode mode) {
    if (mode != tk::UnloadMode::FromControlMenu) return;
    // Unloading would bring the window back with blank boxes, and the next
    // "&Aceptar" would store those.
    cancel = 1;
    Cancel(form);
}

}  // namespace options
