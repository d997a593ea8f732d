/*
 * Starts the whole program headless on a settings file and gathers what the start left behind: the
 * two boxes, the icon, the balloon, the file and the number of initialization-file calls. Those
 * calls pass through a fake that records them and may hand them on to another platform, so the
 * counts are there in both setups.
 */
#include "startup_cases.h"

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

// The fake platform, with its initialization-file calls sent elsewhere.
class ForwardingSystem : public sys::FakeSystem {
public:
    // A null ini keeps to the fake's own files; otherwise it is not owned and must outlive this
    // object.
    explicit ForwardingSystem(sys::System* ini) : ini_(ini) {}
    uint32_t ReadIniString(const char* section, const char* key, const char* def, char* buffer,
                           uint32_t size, const char16_t* file) override {
        // The fake is asked first even when its answer is dropped, because RunStartupCase counts
        // the calls from the fake's record. The second call then overwrites the buffer.
        uint32_t n = FakeSystem::ReadIniString(section, key, def, buffer, size, file);
        return ini_ ? ini_->ReadIniString(section, key, def, buffer, size, file) : n;
    }
    bool WriteIniString(const char* section, const char* key, const char* value,
                        const char16_t* file) override {
        // With ini set the write goes to both, and the result of ini is the one returned.
        bool ok = FakeSystem::WriteIniString(section, key, value, file);
        return ini_ ? ini_->WriteIniString(section, key, value, file) : ok;
    }

private:
    sys::System* ini_;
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
    // Only the folder is lowercased: C:\Apps gives c:\apps\Settings.kvr.
    std::string path = tk::Lowercase(folder) + "\\Settings.kvr";
    setFile(path, c.file);
    // Has to be in place before Start, which loads it.
    if (!ini && c.file) system.files[path] = *c.file;
    Program program{runtime, system};
    backend.Run([&] { program.Start(); });

    StartupOutcome out;
    out.showIcon = program.form2->Check1[0]->Value();
    out.runAtStart = program.form2->Check1[1]->Value();
    out.iconAdded = !system.icons.empty();
    out.welcome = !system.balloons.empty();
    out.writes = system.Calls("WritePrivateProfileString").size();
    out.reads = system.Calls("GetPrivateProfileString").size();
    // Asks count first because indexing would add an empty file.
    out.fileAfter = ini ? getFile(path) : (system.files.count(path) ? std::optional<std::string>(system.files[path])
                                                                    : std::nullopt);
    return out;
}
