#include "dialogs/options.h"

#include <array>
#include <vector>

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

const char* OnOff(bool on) { return on ? "1" : "0"; }

}  // namespace

void KeepAsRead(Form2& form, bool read) {
    form.preferencesRead = read;
    for (const Preference& p : kPreferencesTable) form.lastRead[p.box] = Box(form, p.box);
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
        // defaults over the stored preferences. The boxes the user changed
        // keep the user's choice; the others take what the file says, once
        // it can be read. While it cannot, nothing is saved.
        std::array<int16_t, 2> chosen{};
        std::array<bool, 2> changed{};
        for (const Preference& p : kPreferencesTable) {
            chosen[p.box] = Box(form, p.box);
            changed[p.box] = chosen[p.box] != form.lastRead[p.box];
        }
        bool read = ReadIfUnread(form);
        for (const Preference& p : kPreferencesTable) {
            if (changed[p.box] || !read) form.Check1[p.box]->SetValue(chosen[p.box]);
        }
        if (!read) {
            runtime.MsgBox(kReadMessage);
            return;
        }
    }
    Location located = form.locate(Purpose::Save);
    const std::u16string& path = located.SettingsPath;
    FileTrouble trouble;
    const bool icon = form.Check1[0]->Value() == 1;
    const bool run = form.Check1[1]->Value() == 1;

    if (icon) form.Command1.SetValue(true);  // adds the icon, hides this window and the application

    // One accept is one change of the file: every value in one save. The
    // Run value is set only once the file says so, and removed before it
    // says otherwise, so that a kill between the two never leaves Windows
    // starting a copy whose options say it does not.
    std::vector<Entry> entries{{kPreferences, kShowIcon, OnOff(icon)}};
    bool registerAfter = false, runWritten = false;
    if (run && located.ExeFound != 0) {
        ReadSetting(system, form.setting, path, kPreferences, kRunAtStart, kMissing, &trouble);
        registerAfter = runWritten = form.setting.SettingLength != 0;
    } else if (run) {
        runtime.MsgBox(kNotFoundMessage);
    } else if (autostart::Unregister(system)) {
        runWritten = true;
    } else {
        runtime.MsgBox(kAutostartMessage);
    }
    if (runWritten) entries.push_back({kPreferences, kRunAtStart, OnOff(run)});
    entries.push_back({kGeneral, kFileExists, "1"});
    const int16_t runBefore = form.lastRead[1];
    bool saved = SaveEntries(system, path, entries, &trouble);
    if (saved) {
        form.lastRead[0] = icon ? 1 : 0;
        if (runWritten) form.lastRead[1] = run ? 1 : 0;
    }
    if (!icon) form.trayIcon.Remove(form.trayIconData);

    if (registerAfter && !autostart::Register(system, located.ExePath)) {
        runtime.MsgBox(kAutostartMessage);
        // Not registered after all: the file goes back to what it said.
        if (saved && runBefore != 1) {
            form.lastRead[1] = runBefore;
            SaveEntries(system, path, {{kPreferences, kRunAtStart, OnOff(runBefore == 1)}}, &trouble);
        }
    }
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
    for (const Preference& p : kPreferencesTable) {
        if (ReadSetting(system, form.setting, located.SettingsPath, kPreferences, p.key, kMissing, &trouble)) {
            form.Check1[p.box]->SetValue(form.setting.SettingValue == "1" ? 1 : 0);
        } else {
            form.Check1[p.box]->SetValue(form.lastRead[p.box]);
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
