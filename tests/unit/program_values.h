// What the unit tests of the whole program share: where the fake platform's
// default program keeps its settings and its Run values, and the options
// window's "&Aceptar" as a user gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_fixture.h"

// The fake's executable is "C:\Program Files\Talvora\talvo.exe".
inline const std::string kPath = "c:\\program files\\talvora\\Settings.kvr";
inline const std::string kFolder = "c:\\program files\\talvora\\";
// The user's own folder, where the folder beside the executable cannot be written.
inline const std::string kOwn = "C:\\Users\\usuario\\AppData\\Local\\Talvora\\Settings.kvr";
inline const std::string kOwnFolder = "C:\\Users\\usuario\\AppData\\Local\\Talvora";
// The autostart value, machine-wide and for this user, as the fake's registry names it.
inline const std::string kMachine = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Talvora1.0";
inline const std::string kUser = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Talvora1.0";
// What "&Aceptar" stores there for the fake's executable.
inline const std::string kRunData = std::string("\"c:\\program files\\talvora\\talvo.exe\"") + '\0';
// Windows starts the fake's executable at logon, as an accept with the box
// checked left it: a box that the file says is on shows on.
inline void StartedByWindows(sys::FakeSystem& system) { system.registry[kMachine] = kRunData; }

// A colour in the design's words: "system colour N" by its Win32 index, or
// "(red, green, blue)" read from the COLORREF the platform is given.
inline std::string InDesignWords(const std::optional<tk::Color>& colour) {
    if (!colour) return "default";
    if (colour->IsSystem()) return "system colour " + std::to_string(colour->SystemIndex());
    uint32_t v = colour->value;
    return "(" + std::to_string(v & 0xFF) + ", " + std::to_string((v >> 8) & 0xFF) + ", " +
           std::to_string((v >> 16) & 0xFF) + ")";
}

// A settings file holding these preferences, as the program writes it.
inline std::string Stored(int icon, int run) {
    return std::string("[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=") +
           (icon ? "1" : "0") + "\r\nEJECUTARALINI=" + (run ? "1" : "0") + "\r\n";
}

// Opens the options window as the panel's cyan square does.
inline void ShowOptions(ProgramFixture& f) {
    f.backend.Run([&] { f.form1().onOptions(); });
}

// The options window's two boxes: the icon, then autostart.
inline std::pair<int, int> Boxes(ProgramFixture& f) {
    return {f.form2().Check1[0]->Value(), f.form2().Check1[1]->Value()};
}

// Opens the options window and accepts the boxes given.
inline void Accept(ProgramFixture& f, int icon, int run) {
    f.backend.Run([&] { f.form2().SetVisible(true); });
    f.form2().Check1[0]->SetValue(icon);
    f.form2().Check1[1]->SetValue(run);
    ASSERT_TRUE(f.backend.UserClick(f.form2().Command5));
}

// The prompts of the message boxes shown so far.
inline std::vector<std::string> Prompts(ProgramFixture& f) {
    std::vector<std::string> out;
    for (const tk::MessageBoxCall& box : f.backend.MessageBoxes()) out.push_back(box.prompt);
    return out;
}
