#include "settings/autostart.h"

namespace autostart {

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kValueName = "Talvora1.0";

bool SaveRegString(sys::System& system, sys::Handle root, const std::string& subKey, const std::string& valueName,
                   const std::u16string& data) {
    sys::Handle key = 0;
    if (system.CreateRegKey(root, subKey.c_str(), &key) != sys::kErrorSuccess) return false;
    // In UTF-16: the path in the ANSI code page could name another folder.
    long result = system.SetRegValue(key, valueName.c_str(), sys::kRegSz, data.c_str(),
                                     static_cast<uint32_t>((data.size() + 1) * sizeof(char16_t)));
    system.CloseRegKey(key);
    return result == sys::kErrorSuccess;
}

bool DeleteRegValue(sys::System& system, sys::Handle root, const std::string& subKey, const std::string& valueName) {
    sys::Handle key = 0;
    long opened = system.CreateRegKey(root, subKey.c_str(), &key);
    if (opened != sys::kErrorSuccess) return false;
    long result = system.DeleteRegValue(key, valueName.c_str());
    // Without the right to write, the delete fails even for a value that
    // is not there; only a value still present is a failure.
    bool gone = result == sys::kErrorSuccess || result == sys::kErrorFileNotFound ||
                system.QueryRegValue(key, valueName.c_str()) == sys::kErrorFileNotFound;
    system.CloseRegKey(key);
    return gone;
}

std::u16string RunCommandFor(const std::u16string& exePath) { return u"\"" + exePath + u"\""; }

bool Register(sys::System& system, const std::u16string& exePath) {
    std::u16string data = RunCommandFor(exePath);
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
