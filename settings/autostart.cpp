#include "settings/autostart.h"

#include "system/held.h"

namespace autostart {

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kValueName = "Talvora1.0";

bool SaveRegString(sys::System& system, sys::Handle root, const std::string& subKey, const std::string& valueName,
                   const std::u16string& data) {
    sys::Handle opened = 0;
    if (system.CreateRegKey(root, subKey.c_str(), &opened) != sys::kErrorSuccess) return false;
    sys::HeldRegKey key(system, opened);
    // In UTF-16: the path in the ANSI code page could name another folder.
    long result = system.SetRegValue(key.Get(), valueName.c_str(), sys::kRegSz, data.c_str(),
                                     static_cast<uint32_t>((data.size() + 1) * sizeof(char16_t)));
    return result == sys::kErrorSuccess;
}

bool DeleteRegValue(sys::System& system, sys::Handle root, const std::string& subKey, const std::string& valueName) {
    sys::Handle opened = 0;
    if (system.CreateRegKey(root, subKey.c_str(), &opened) != sys::kErrorSuccess) return false;
    sys::HeldRegKey key(system, opened);
    long result = system.DeleteRegValue(key.Get(), valueName.c_str());
    // Without the right to write, the delete fails even for a value that
    // is not there; only a value still present is a failure.
    return result == sys::kErrorSuccess || result == sys::kErrorFileNotFound ||
           system.QueryRegValue(key.Get(), valueName.c_str()) == sys::kErrorFileNotFound;
}

std::u16string RunCommandFor(const std::u16string& exePath) { return u"\"" + exePath + u"\""; }

bool InUserProfile(sys::System& system, const std::u16string& exePath) {
    std::u16string profile = system.UserProfileFolder();
    while (!profile.empty() && (profile.back() == u'\\' || profile.back() == u'/')) profile.pop_back();
    if (profile.empty()) return false;
    std::u16string folder = system.LowercasePath(profile) + u"\\";
    std::u16string exe = system.LowercasePath(exePath);
    return exe.size() > folder.size() && exe.compare(0, folder.size(), folder) == 0;
}

bool Register(sys::System& system, const std::u16string& exePath) {
    std::u16string data = RunCommandFor(exePath);
    if (InUserProfile(system, exePath)) {
        if (!SaveRegString(system, sys::kHkeyCurrentUser, kRunKey, kValueName, data)) return false;
        // One value only, or the second start at logon would be refused.
        DeleteRegValue(system, sys::kHkeyLocalMachine, kRunKey, kValueName);
        return true;
    }
    if (SaveRegString(system, sys::kHkeyLocalMachine, kRunKey, kValueName, data)) {
        // One value only, or the second start at logon would be refused.
        DeleteRegValue(system, sys::kHkeyCurrentUser, kRunKey, kValueName);
        return true;
    }
    return SaveRegString(system, sys::kHkeyCurrentUser, kRunKey, kValueName, data);
}

bool Unregister(sys::System& system) {
    bool machine = DeleteRegValue(system, sys::kHkeyLocalMachine, kRunKey, kValueName);
    bool user = DeleteRegValue(system, sys::kHkeyCurrentUser, kRunKey, kValueName);
    return machine && user;
}

}  // namespace autostart
