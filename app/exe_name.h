// The executable's own file name and the rule by which a process entry
// names it, for the locator's count of running copies and for the
// single-copy mutex, which is left to the copies that count.
#pragma once

#include <string>

namespace exe_name {

extern const char* const kTarget;  // "talvo.exe"

// Whether a process entry names the executable: its file name (the text
// after its last backslash, or all of it) equals the target, lowercased.
bool EntryNamesExecutable(const std::string& entry);

}  // namespace exe_name
