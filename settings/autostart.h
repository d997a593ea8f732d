// Starting with Windows: the value "Talvora1.0" under the Run key.
#pragma once

#include <string>

#include "system/files.h"
#include "system/registry.h"

namespace autostart {

extern const char* const kRunKey;     // "Software\Microsoft\Windows\CurrentVersion\Run"
extern const char* const kValueName;  // "Talvora1.0"

// Stores `data` as a REG_SZ value in UTF-16, its terminating NUL counted.
// True when the value was stored.
bool SaveRegString(sys::Registry& registry, sys::Handle root, const std::string& subKey, const std::string& valueName,
                   const std::u16string& data);
// Deletes the value. True when no value is left: deleted, or absent.
bool DeleteRegValue(sys::Registry& registry, sys::Handle root, const std::string& subKey, const std::string& valueName);

// The data the Run key gets: the full path in double quotes, so the
// platform never tries the shorter prefixes of a path with spaces.
std::u16string RunCommandFor(const std::u16string& exePath);

// Where Windows 8 and later keep the user's "disabled" beside a Run value
// (Task Manager's Startup tab, Settings > Apps > Startup): a binary value
// of the same name, disabled when its first byte is odd. For a machine
// value in the 32-bit view of 64-bit Windows, "Run32" beside it.
extern const char* const kApprovedKey;    // "...\Explorer\StartupApproved\Run"
extern const char* const kApproved32Key;  // "...\Explorer\StartupApproved\Run32"

// Whether the Run value of `root` names this executable, in or out of
// double quotes, in any letter case.
bool NamesExecutable(sys::Registry& registry, sys::Files& files, sys::Handle root, const std::u16string& exePath);
// Whether the user switched the Run value of `root` off.
bool SwitchedOff(sys::Registry& registry, sys::Handle root);
// Whether Windows starts this copy at logon: a Run value, this user's or
// the machine's, names it and is not switched off. Only reads.
bool StartsThisCopy(sys::Registry& registry, sys::Files& files, const std::u16string& exePath);

// Registers: for this user alone when the executable lies inside the
// user's own profile (a copy there is that user's, and other accounts
// could not start it); elsewhere for every logon, machine-wide when
// allowed, else for this user; a "disabled" mark beside the value is
// removed. True when Windows will start the copy.
bool Register(sys::Registry& registry, sys::Files& files, const std::u16string& exePath);
// Whether the path lies inside the user's profile folder.
bool InUserProfile(sys::Files& files, const std::u16string& exePath);
// Removes the value from both places. True when none is left.
bool Unregister(sys::Registry& registry);

}  // namespace autostart
