#include "dialogs/options.h"

#include "dialogs/form2.h"
#include "settings/autostart.h"
#include "settings/settings.h"

namespace options {

const char* const kNotFoundMessage = "No puedo encontrar el Ejecutable!!!";
const char* const kAutostartMessage = "No puedo cambiar el inicio con Windows!!!";
const char* const kSaveMessage = "No puedo guardar la configuracion!!!";
const char* const kReadMessage = "No puedo leer la configuracion!!!";

using namespace settings;

namespace {

int16_t Box(Form2& form, int index) { return static_cast<int16_t>(form.Check1[index]->Value()); }

// Reads the file as the start-up does, where the start could not: the boxes
// get what is stored. False when it still cannot be read.
bool ReadIfUnread(Form2& form) {
    if (form.preferencesRead) return true;
    Location located = form.locate(Purpose::Read);
    Loaded loaded = LoadAtStartup(form.system, form.setting, located.SettingsPath,
                                  [&form](int i, int value) { form.Check1[i]->SetValue(value); });
    KeepAsRead(form, loaded.read);
    return loaded.read;
}

}  // namespace

void KeepAsRead(Form2& form, bool read) {
    form.preferencesRead = read;
    form.lastRead = {Box(form, 0), Box(form, 1)};
}

void Show(Form2& form) {
    bool read = ReadIfUnread(form);
    form.SetVisible(true);
    if (!read) form.GetRuntime().MsgBox(kReadMessage);
}

void Accept(Form2& form) {
    sys::System& system = form.system;
    tk::Runtime& runtime = form.GetRuntime();
    if (!form.preferencesRead) {
        // The boxes hold values that were never read: saving them would put
        // defaults over the stored preferences. Once the file can be read,
        // the window shows what is stored, to be accepted anew.
        if (!ReadIfUnread(form)) runtime.MsgBox(kReadMessage);
        return;
    }
    Location located = form.locate(Purpose::Save);
    const std::u16string& path = located.SettingsPath;
    FileTrouble trouble;

    if (form.Check1[0]->Value() == 1) {
        form.Command1.SetValue(true);  // adds the icon, hides this window and the application
        if (WriteSetting(system, path, kPreferences, kShowIcon, "1", &trouble)) form.lastRead[0] = 1;
    } else {
        if (WriteSetting(system, path, kPreferences, kShowIcon, "0", &trouble)) form.lastRead[0] = 0;
        form.trayIcon.Remove(form.trayIconData);
    }

    if (form.Check1[1]->Value() == 1 && located.ExeFound != 0) {
        ReadSetting(system, form.setting, path, kPreferences, kRunAtStart, kMissing, &trouble);
        if (form.setting.SettingLength != 0) {
            if (autostart::Register(system, located.ExePath)) {
                if (WriteSetting(system, path, kPreferences, kRunAtStart, "1", &trouble)) form.lastRead[1] = 1;
            } else {
                runtime.MsgBox(kAutostartMessage);
            }
        }
    } else if (form.Check1[1]->Value() == 1) {
        runtime.MsgBox(kNotFoundMessage);
    } else {
        if (autostart::Unregister(system)) {
            if (WriteSetting(system, path, kPreferences, kRunAtStart, "0", &trouble)) form.lastRead[1] = 0;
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
    Location located = form.locate(Purpose::Read);
    // A file that stays unreadable is no stored "off": the box gets the
    // value last read, and the edits are thrown away all the same.
    FileTrouble trouble;
    bool read = true;
    for (int i = 0; i < 2; ++i) {
        if (ReadSetting(system, form.setting, located.SettingsPath, kPreferences, i == 0 ? kShowIcon : kRunAtStart,
                        kMissing, &trouble)) {
            form.Check1[i]->SetValue(form.setting.SettingValue == "1" ? 1 : 0);
        } else {
            form.Check1[i]->SetValue(form.lastRead[i]);
            read = false;
        }
    }
    if (read) KeepAsRead(form, true);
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
