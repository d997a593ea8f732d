// Finds the running executable and where its settings file is kept, and
// notices a copy of the program that is already running.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "system/processes.h"
#include "settings/settings.h"

namespace tk {
class ListBox;
class Runtime;
}  // namespace tk

namespace locator {

extern const char* const kRefusalPrompt;
extern const char* const kRefusalTitle;

enum class Mode { CountAndRefuse, Plain };

// The executable and its settings file, and in CountAndRefuse mode the
// number of matches.
struct Result : settings::Location {
    int16_t MatchCount = 0;
};

// The hidden list of process names on the about window; the first
// reference loads that window.
using ProcessList = std::function<tk::ListBox&()>;

// Appends one entry per running process of this session to the list (of
// every session where the platform cannot tell), dropping the oldest
// entries when the list would overflow.
void FillProcessList(sys::Processes& processes, tk::ListBox& list);

// The directory of `exePath`, with its last backslash, followed by
// "Settings.kvr"; empty when no backslash stands after the first character.
// Cut in UTF-16, not through the (ANSI) scratch text box, so that no
// character of the folder's name is lost.
std::u16string SettingsPathFor(const std::u16string& exePath);

// Walks the processes, matches, and cuts the directory; the settings file
// is placed for `purpose`. In CountAndRefuse mode the single-copy mutex is
// taken first and kept in `singleCopyMutex`, and a second match shows the
// refusal and ends the program when another copy took the mutex first;
// the mutex is closed before that box.
Result LocateExecutable(settings::Platform platform, tk::Runtime& runtime, const ProcessList& list,
                        sys::Handle& singleCopyMutex, Mode mode,
                        settings::Purpose purpose = settings::Purpose::Read);

}  // namespace locator
