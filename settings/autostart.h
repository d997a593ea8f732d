// Starting with Windows: the value "Talvora1.0" under the Run key.
#pragma once

#include <string>

#include "system/system.h"

namespace autostart {

extern const char* const kRunKey;     // "Software\Microsoft\Windows\CurrentVersion\Run"
extern const char* const kValueName;  // "Talvora1.0"

// Stores `data` as a REG_SZ value in UTF-16, its terminating NUL counted.
// True when the value was stored.
bool SaveRegString(sys::System& system, sys::Handle root, const std::string& subKey, const std::string& valueName,
                   const std::u16string& data);
// Deletes the value. True when no value is left: deleted, or absent.
bool DeleteRegValue(sys::System& system, sys::Handle root, const std::string& subKey, const std::string& valueName);

// The data the Run key gets: the full path in double quotes, so the
// platform never tries the shorter prefixes of a path with spaces.
std::u16string RunCommandFor(const std::u16string& exePath);

// Registers: for this user alone when the executable lies inside the
// user's own profile (a copy there is that user's, and other accounts
// could not start it); elsewhere for every logon, machine-wide when
// allowed, else for this user. True when a value is stored.
bool Register(sys::System& system, const std::u16string& exePath);
// Whether the path lies inside the user's profile folder.
bool InUserProfile(sys::System& system, const std::u16string& exePath);
// Removes the value from both places. True when none is left.
bool Unregister(sys::System& system);

}  // namespace autostart
