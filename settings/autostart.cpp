#include "settings/autostart.h"

#include "system/held.h"

namespace autostart {

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kValueName = "Talvora1.0";
const char* const kApprovedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
const char* const kApproved32Key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32";

bool SaveRegString(sys::Registry& registry, sys::Handle root, const std::string& subKey, const std::string& valueName,
                   const std::u16string& data) {
    sys::Handle opened = 0;
    if (registry.CreateRegKey(root, subKey.c_str(), &opened) != sys::kErrorSuccess) return false;
    sys::HeldRegKey key(registry, opened);
    // In UTF-16: the path in the ANSI code page could name another folder.
    long result = registry.SetRegValue(key.Get(), valueName.c_str(), sys::kRegSz, data.c_str(),
                                     static_cast<uint32_t>((data.size() + 1) * sizeof(char16_t)));
    return result == sys::kErrorSuccess;
}

bool DeleteRegValue(sys::Registry& registry, sys::Handle root, const std::string& subKey, const std::string& valueName) {
    sys::Handle opened = 0;
    if (registry.CreateRegKey(root, subKey.c_str(), &opened) != sys::kErrorSuccess) return false;
    sys::HeldRegKey key(registry, opened);
    long result = registry.DeleteRegValue(key.Get(), valueName.c_str());
    // Without the right to write, the delete fails even for a value that
    // is not there; only a value still present is a failure.
    return result == sys::kErrorSuccess || result == sys::kErrorFileNotFound ||
           registry.QueryRegValue(key.Get(), valueName.c_str()) == sys::kErrorFileNotFound;
}

std::u16string RunCommandFor(const std::u16string& exePath) { return u"\"" + exePath + u"\""; }

namespace {

const char* ApprovedKeyFor(sys::Registry& registry, sys::Handle root) {
    return root == sys::kHkeyLocalMachine && registry.OnWow64() ? kApproved32Key : kApprovedKey;
}

// Removes a "disabled" mark beside the Run value of `root`; an enabled
// mark stays as the shell wrote it. True when none is left.
bool SwitchOn(sys::Registry& registry, sys::Handle root) {
    if (!SwitchedOff(registry, root)) return true;
    sys::Handle opened = 0;
    if (registry.OpenRegKey(root, ApprovedKeyFor(registry, root), true, true, &opened) != sys::kErrorSuccess) return false;
    sys::HeldRegKey key(registry, opened);
    return registry.DeleteRegValue(key.Get(), kValueName) == sys::kErrorSuccess;
}

bool SaveAndSwitchOn(sys::Registry& registry, sys::Handle root, const std::u16string& data) {
    return SaveRegString(registry, root, kRunKey, kValueName, data) && SwitchOn(registry, root);
}

}  // namespace

bool NamesExecutable(sys::Registry& registry, sys::Files& files, sys::Handle root, const std::u16string& exePath) {
    sys::Handle opened = 0;
    if (registry.OpenRegKey(root, kRunKey, false, false, &opened) != sys::kErrorSuccess) return false;
    sys::HeldRegKey key(registry, opened);
    std::u16string data;
    if (registry.ReadRegString(key.Get(), kValueName, &data) != sys::kErrorSuccess) return false;
    while (!data.empty() && data.back() == u' ') data.pop_back();
    if (data.size() >= 2 && data.front() == u'"' && data.back() == u'"') data = data.substr(1, data.size() - 2);
    return !data.empty() && files.LowercasePath(data) == files.LowercasePath(exePath);
}

bool SwitchedOff(sys::Registry& registry, sys::Handle root) {
    sys::Handle opened = 0;
    if (registry.OpenRegKey(root, ApprovedKeyFor(registry, root), false, true, &opened) != sys::kErrorSuccess) return false;
    sys::HeldRegKey key(registry, opened);
    std::string mark;
    if (registry.ReadRegBytes(key.Get(), kValueName, &mark) != sys::kErrorSuccess || mark.empty()) return false;
    return (static_cast<unsigned char>(mark[0]) & 1) != 0;
}

bool StartsThisCopy(sys::Registry& registry, sys::Files& files, const std::u16string& exePath) {
    for (sys::Handle root : {sys::kHkeyCurrentUser, sys::kHkeyLocalMachine}) {
        if (NamesExecutable(registry, files, root, exePath) && !SwitchedOff(registry, root)) return true;
    }
    return false;
}

bool InUserProfile(sys::Files& files, const std::u16string& exePath) {
    std::u16string profile = files.UserProfileFolder();
    while (!profile.empty() && (profile.back() == u'\\' || profile.back() == u'/')) profile.pop_back();
    if (profile.empty()) return false;
    std::u16string folder = files.LowercasePath(profile) + u"\\";
    std::u16string exe = files.LowercasePath(exePath);
    return exe.size() > folder.size() && exe.compare(0, folder.size(), folder) == 0;
}

bool Register(sys::Registry& registry, sys::Files& files, const std::u16string& exePath) {
    std::u16string data = RunCommandFor(exePath);
    if (InUserProfile(files, exePath)) {
        if (!SaveAndSwitchOn(registry, sys::kHkeyCurrentUser, data)) return false;
        // One value only, or the second start at logon would be refused.
        DeleteRegValue(registry, sys::kHkeyLocalMachine, kRunKey, kValueName);
        return true;
    }
    if (SaveRegString(registry, sys::kHkeyLocalMachine, kRunKey, kValueName, data)) {
        // One value only, or the second start at logon would be refused.
        DeleteRegValue(registry, sys::kHkeyCurrentUser, kRunKey, kValueName);
        return SwitchOn(registry, sys::kHkeyLocalMachine);
    }
    return SaveAndSwitchOn(registry, sys::kHkeyCurrentUser, data);
}

bool Unregister(sys::Registry& registry) {
    bool machine = DeleteRegValue(registry, sys::kHkeyLocalMachine, kRunKey, kValueName);
    bool user = DeleteRegValue(registry, sys::kHkeyCurrentUser, kRunKey, kValueName);
    return machine && user;
}

}  // namespace autostart
