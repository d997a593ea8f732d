// Finds the running executable and the settings file beside it, and
// notices a copy of the program that is already running.
#pragma once

#include <cstdint>
#include <string>

class Program;

namespace locator {

extern const char* const kTarget;  // "talvo.exe"
extern const char* const kRefusalPrompt;
extern const char* const kRefusalTitle;

enum class Mode { CountAndRefuse, Plain };

struct Result {
    // The running executable's full path, lowercased, in UTF-16.
    std::u16string ExePath;
    int16_t ExeFound = 0;  // -1 when a process entry names the executable
    int16_t MatchCount = 0;
    // The settings file: "Settings.kvr" in the executable's directory, or
    // in the user's own folder when that one cannot be written (see
    // settings::PlaceFile); empty when the path has no directory.
    std::u16string SettingsPath;
};

// Appends one entry per running process to the hidden list on the about
// window, dropping the oldest entries when the list would overflow.
void FillProcessList(Program& program);

// Whether a process entry names the executable: its file name (the text
// after its last backslash, or all of it) equals the target, lowercased.
bool EntryNamesExecutable(const std::string& entry);

// The directory of `exePath`, with its last backslash, followed by
// "Settings.kvr"; empty when no backslash stands after the first character.
// Cut in UTF-16, not through the (ANSI) scratch text box, so that no
// character of the folder's name is lost.
std::u16string SettingsPathFor(const std::u16string& exePath);

// Walks the processes, matches, and cuts the directory. In CountAndRefuse
// mode the single-copy mutex is taken first, and a second match shows the
// refusal and ends the program when another copy took the mutex first.
Result LocateExecutable(Program& program, Mode mode);

}  // namespace locator
