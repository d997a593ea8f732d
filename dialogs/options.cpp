#include "dialogs/options.h"

#include <array>
#include <cstring>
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

SetPreferenceBox BoxSetter(Form2& form) {
    return [&form](int i, int value) { form.Check1[i]->SetValue(value); };
}

// Reads the file as the start-up does, where the start could not: the boxes
// get what is stored. False when it still cannot be read.
bool ReadIfUnread(Form2& form) {
    if (form.preferencesRead) return true;
    Location located = form.locate(Purpose::Read);
    Loaded loaded = LoadAtStartup(form.platform, form.setting, located, BoxSetter(form));
    KeepAsRead(form, loaded.read);
    return loaded.read;
}

// Before an accept whose boxes hold values that were never read: saving
// them would put defaults over the stored preferences. The boxes the user
// changed keep the user's choice; the others take what the file says, once
// it can be read. False while it cannot: then nothing is saved.
bool TakeStoredUnderChanges(Form2& form) {
    std::vector<int16_t> chosen(kPreferenceCount);
    std::vector<bool> changed(kPreferenceCount);
    for (const Preference& p : kPreferencesTable) {
        chosen[p.box] = Box(form, p.box);
        changed[p.box] = chosen[p.box] != form.lastRead[p.box];
    }
    bool read = ReadIfUnread(form);
    for (const Preference& p : kPreferencesTable) {
        if (changed[p.box] || !read) form.Check1[p.box]->SetValue(chosen[p.box]);
    }
    return read;
}

// One accept as it goes, what its rows' hooks share.
struct Accepting {
    Form2& form;
    Location located;
    FileTrouble trouble;
    // What the boxes held as last read, before this accept.
    std::array<int16_t, kPreferenceCount> before;
    // Told once the file is saved and the icon and the Run value applied.
    std::vector<const char*> messages;
};

// What accepting a row does beyond the file: before the save, whether the
// row's value is written; after it, the rest.
struct Hook {
    bool (*before)(Accepting& a, const Preference& row, bool on);
    void (*after)(Accepting& a, const Preference& row, bool on, bool written, bool saved);
};

// The icon is added before the file says "1" and removed after it says "0".
bool IconBefore(Accepting& a, const Preference&, bool on) {
    if (on) a.form.Command1.SetValue(true);  // adds the icon, hides this window and the application
    return true;
}

void IconAfter(Accepting& a, const Preference&, bool on, bool, bool) {
    if (!on) a.form.trayIcon.Remove(a.form.trayIconData);
}

// The Run value is set only once the file says so, and removed before it
// says otherwise, so that neither a kill between the two nor a save that
// fails leaves Windows starting a copy whose options say it does not.
bool RunBefore(Accepting& a, const Preference& row, bool on) {
    if (!on) {
        if (autostart::Unregister(a.form.platform.registry)) return true;
        a.messages.push_back(kAutostartMessage);
        return false;
    }
    if (a.located.ExeFound == 0) {
        a.messages.push_back(kNotFoundMessage);
        return false;
    }
    // A value present and empty registers nothing, as designed.
    ReadSetting(a.form.platform, a.form.setting, a.located.SettingsPath, kPreferences, row.key, kMissing,
                &a.trouble);
    return a.form.setting.SettingLength != 0;
}

void RunAfter(Accepting& a, const Preference& row, bool on, bool written, bool saved) {
    // Removed for a file that then kept saying "on": Windows starts the
    // copy again, as the file says.
    const int16_t before = a.before[row.box];
    bool putBack = !on && written && !saved && before == 1;
    bool registerNow = putBack || (on && written && saved);
    if (!registerNow || autostart::Register(a.form.platform.registry, a.form.platform.files, a.located.ExePath))
        return;
    a.messages.push_back(kAutostartMessage);
    if (putBack) return;
    // Not registered after all: the file goes back to what it said.
    if (before != 1) {
        a.form.lastRead[row.box] = before;
        StoreSettings(a.form.platform, a.located.SettingsPath, {{kPreferences, row.key, OnOff(before)}}, &a.trouble);
    }
}

// Each row's hook, by its key; a row without one is the file's alone.
Hook HookOf(const Preference& p) {
    if (std::strcmp(p.key, kShowIcon) == 0) return {IconBefore, IconAfter};
    if (std::strcmp(p.key, kRunAtStart) == 0) return {RunBefore, RunAfter};
    return {nullptr, nullptr};
}

// The boxes of rows where Windows has a say show what Windows does now,
// from what the file says after this accept.
void ShowWhatWindowsDoes(Accepting& a, const std::vector<std::optional<int>>& values, bool saved) {
    Form2& form = a.form;
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        const Preference& p = kPreferencesTable[i];
        if (!p.windowsAgrees) continue;
        int stored = saved && values[i] ? form.lastRead[p.box] : a.before[p.box];
        form.Check1[p.box]->SetValue(StoredBox(form.platform, p, OnOff(stored), false, a.located.ExePath));
        form.lastRead[p.box] = Box(form, p.box);
    }
}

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
    tk::Runtime& runtime = form.GetRuntime();
    if (!form.preferencesRead && !TakeStoredUnderChanges(form)) {
        runtime.MsgBox(kReadMessage);
        return;
    }
    Accepting a{form, form.locate(Purpose::Save), {}, form.lastRead, {}};
    // One accept is one change of the file: every value in one save.
    std::vector<std::optional<int>> values(kPreferenceCount);
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        const Preference& p = kPreferencesTable[i];
        int on = Box(form, p.box) == 1 ? 1 : 0;
        Hook hook = HookOf(p);
        if (!hook.before || hook.before(a, p, on)) values[i] = on;
    }
    bool saved = StoreSettings(form.platform, a.located.SettingsPath, AcceptedEntries(kAllPreferences, values), &a.trouble);
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        if (saved && values[i]) form.lastRead[kPreferencesTable[i].box] = static_cast<int16_t>(*values[i]);
    }
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        const Preference& p = kPreferencesTable[i];
        Hook hook = HookOf(p);
        if (hook.after) hook.after(a, p, Box(form, p.box) == 1, values[i].has_value(), saved);
    }
    ShowWhatWindowsDoes(a, values, saved);
    // Told only now: the file, the icon and the Run value have their new
    // state, and a session that ends while a box is open loses nothing.
    for (const char* message : a.messages) runtime.MsgBox(message);
    if (a.trouble.writeFailed) runtime.MsgBox(kSaveMessage);
    form.SetVisible(false);
}

void Cancel(Form2& form) {
    Location located = form.locate(Purpose::Read);
    // A file that stays unreadable is no stored "off": the box gets the
    // value last read, and the edits are thrown away all the same.
    bool read = ReadStored(form.platform, form.setting, located, BoxSetter(form),
                           [&form](int box) { return form.lastRead[box]; });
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
