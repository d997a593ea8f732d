// One table of cases for the settings save (settings/save.h): files held
// by another program with each way of sharing, a scratch name that is
// taken, a read-only file, scratch files left by killed saves and the
// replacing copy. It runs on the fake platform natively and on the real
// functions under Wine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/system.h"

// A machine to run the cases on. Paths are UTF-8 Windows paths.
class SaveWorld {
public:
    virtual ~SaveWorld() = default;
    virtual sys::System& System() = 0;
    // An empty folder of its own, with its last backslash; a new one each
    // time.
    virtual std::string Folder() = 0;
    virtual void MakeFolder(const std::string& path) = 0;
    // A file with these bytes, last written `ageMinutes` ago.
    virtual void Put(const std::string& path, const std::string& bytes, int ageMinutes = 0) = 0;
    virtual std::optional<std::string> Get(const std::string& path) = 0;
    virtual void MarkReadOnly(const std::string& path) = 0;
    // Another program opens the file for reading and writing, sharing what
    // `share` says (1 reading, 2 writing, 4 deleting), and lets it go.
    virtual void Hold(const std::string& path, uint32_t share) = 0;
    virtual void Release(const std::string& path) = 0;
    // The names in the folder, sorted.
    virtual std::vector<std::string> Names(const std::string& folder) = 0;
};

struct SaveCaseOutcome {
    std::string what;
    std::string got;
    std::string expected;
};

std::vector<SaveCaseOutcome> RunSaveCases(SaveWorld& world);
