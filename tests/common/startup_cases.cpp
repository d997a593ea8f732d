#include "startup_cases.h"

#include <set>

#include "app/program.h"
#include "dialogs/form2.h"
#include "system/fake/system.h"
#include "toolkit/headless/backend.h"

namespace {

// Each part must bring its own line ends; an empty one leaves a bare section header.
std::string File(const std::string& general, const std::string& preferences) {
    return "[GENERAL]\r\n" + general + "[PREFERENCIAS]\r\n" + preferences;
}

const char* const kFirstRun =
    "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\n";

// The fake platform, with its initialization-file calls, and the file
// calls a save makes, sent elsewhere.
class ForwardingSystem : public sys::FakeSystem {
public:
    explicit ForwardingSystem(sys::System* ini) : ini_(ini) {}
    uint32_t FileAttributes(const char16_t* path) override {
        return ini_ ? ini_->FileAttributes(path) : FakeSystem::FileAttributes(path);
    }
    bool ReadWholeFile(const char16_t* path, std::string* bytes, uint32_t* error) override {
        return ini_ ? ini_->ReadWholeFile(path, bytes, error) : FakeSystem::ReadWholeFile(path, bytes, error);
    }
    std::vector<sys::FoundFile> FindFiles(const char16_t* pattern) override {
        return ini_ ? ini_->FindFiles(pattern) : FakeSystem::FindFiles(pattern);
    }
    uint64_t SystemTimeNow() override { return ini_ ? ini_->SystemTimeNow() : FakeSystem::SystemTimeNow(); }
    bool RemoveIfUnused(const char16_t* path) override {
        return ini_ ? ini_->RemoveIfUnused(path) : FakeSystem::RemoveIfUnused(path);
    }
    sys::Handle CreateNewFile(const char16_t* path, uint32_t* error) override {
        if (!ini_) return FakeSystem::CreateNewFile(path, error);
        sys::Handle h = ini_->CreateNewFile(path, error);
        if (sys::IsHandle(h)) forwarded_.insert(h);
        return h;
    }
    bool WriteToFile(sys::Handle file, const std::string& bytes) override {
        return forwarded_.count(file) ? ini_->WriteToFile(file, bytes) : FakeSystem::WriteToFile(file, bytes);
    }
    bool CloseFile(sys::Handle file) override {
        if (!forwarded_.erase(file)) return FakeSystem::CloseFile(file);
        return ini_->CloseFile(file);
    }
    bool FlushFile(const char16_t* path) override { return ini_ ? ini_->FlushFile(path) : FakeSystem::FlushFile(path); }
    bool MoveFileOver(const char16_t* from, const char16_t* to, uint32_t* error) override {
        return ini_ ? ini_->MoveFileOver(from, to, error) : FakeSystem::MoveFileOver(from, to, error);
    }
    bool RemoveFile(const char16_t* path) override { return ini_ ? ini_->RemoveFile(path) : FakeSystem::RemoveFile(path); }
    uint32_t ReadIniString(const char* section, const char* key, const char* def, char* buffer,
                           uint32_t size, const char16_t* file) override {
        uint32_t n = FakeSystem::ReadIniString(section, key, def, buffer, size, file);
        return ini_ ? ini_->ReadIniString(section, key, def, buffer, size, file) : n;
    }
    bool WriteIniString(const char* section, const char* key, const char* value,
                        const char16_t* file) override {
        bool ok = FakeSystem::WriteIniString(section, key, value, file);
        return ini_ ? ini_->WriteIniString(section, key, value, file) : ok;
    }

private:
    sys::System* ini_;
    std::set<sys::Handle> forwarded_;
};

}  // namespace

// In these rows an existing value turns the icon off only when it is 0 after blanks are dropped,
// and the second box on only when it is exactly 1: 00 and si show the icon, 11 leaves the box off.
// Marker -1 is a first run, so the stored 0 and 1 are replaced by 1 and 0.
const std::vector<StartupCase>& StartupCases() {
    static const std::vector<StartupCase> cases = {
        {"first run, no file", std::nullopt, 1, 0, true, 3, std::string(kFirstRun), true},
        {"marker -1 is a first run", File("EXISTEESTEARCHIVO=-1\r\n", "MOSTRARENBARRA=0\r\nEJECUTARALINI=1\r\n"), 1, 0,
         true, 3, std::string(kFirstRun), true},
        {"marker only: both keys missing", File("EXISTEESTEARCHIVO=1\r\n", ""), 1, 0, true, 0, std::nullopt},
        {"icon off", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=0\r\nEJECUTARALINI=0\r\n"), 0, 0, false, 0,
         std::nullopt},
        {"both on", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=1\r\nEJECUTARALINI=1\r\n"), 1, 1, true, 0,
         std::nullopt},
        {"other values", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=si\r\nEJECUTARALINI=11\r\n"), 1, 0, true, 0,
         std::nullopt},
        {"a trailing blank is dropped: 0 is off",
         File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=0 \r\nEJECUTARALINI=1x\r\n"), 0, 0, false, 0, std::nullopt},
        {"00 is on", File("EXISTEESTEARCHIVO=1\r\n", "MOSTRARENBARRA=00\r\n"), 1, 0, true, 0, std::nullopt},
        {"empty values", File("EXISTEESTEARCHIVO=\r\n", "MOSTRARENBARRA=\r\nEJECUTARALINI=\r\n"), 1, 0, true, 0,
         std::nullopt},
        {"unknown marker", File("EXISTEESTEARCHIVO=7\r\n", "MOSTRARENBARRA=0\r\n"), 0, 0, false, 0, std::nullopt},
    };
    return cases;
}

StartupOutcome RunStartupCase(const StartupCase& c, sys::System* ini, const std::string& folder,
                              const std::function<void(const std::string&, const std::optional<std::string>&)>& setFile,
                              const std::function<std::optional<std::string>(const std::string&)>& getFile) {
    tk::HeadlessBackend backend;
    tk::Runtime runtime{backend};
    ForwardingSystem system(ini);
    system.processes = {"explorer.exe", "talvo.exe"};
    system.ownPath = folder + "\\talvo.exe";
    std::string path = tk::Lowercase(folder) + "\\Settings.kvr";
    setFile(path, c.file);
    if (!ini && c.file) system.files[path] = *c.file;
    // Windows starts this copy: the boxes show what the file says.
    system.registry["HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Talvora1.0"] =
        "\"" + tk::Lowercase(system.ownPath) + "\"" + std::string(1, '\0');
    Program program{runtime, system};
    backend.Run([&] { program.Start(); });

    StartupOutcome out;
    out.showIcon = program.form2->Check1[0]->Value();
    out.runAtStart = program.form2->Check1[1]->Value();
    out.iconAdded = !system.icons.empty();
    out.welcome = !system.balloons.empty();
    out.writes = system.Calls("WritePrivateProfileString").size();
    out.reads = system.Calls("GetPrivateProfileString").size();
    out.fileAfter = ini ? getFile(path) : (system.files.count(path) ? std::optional<std::string>(system.files[path])
                                                                    : std::nullopt);
    return out;
}
