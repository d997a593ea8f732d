// One table of cases for the settings file's place on the platform: UTF-16
// paths, lowercasing, a file another program holds, a read-only file, a
// path past the limit and the first-time copy. It runs on the fake
// platform natively and on the real functions under Wine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "system/system.h"

// A machine to run the cases on. Paths are UTF-8 Windows paths.
class FileWorld {
public:
    virtual ~FileWorld() = default;
    virtual sys::System& System() = 0;
    // An empty folder of its own, with its last backslash.
    virtual std::string Folder() = 0;
    virtual void MakeFolder(const std::string& path) = 0;
    virtual void Put(const std::string& path, const std::string& bytes) = 0;
    virtual std::optional<std::string> Get(const std::string& path) = 0;
    virtual void MarkReadOnly(const std::string& path) = 0;
    // Another program opens the file without sharing, and lets it go.
    virtual void Hold(const std::string& path) = 0;
    virtual void Release(const std::string& path) = 0;
};

struct FileCaseOutcome {
    std::string what;
    std::string got;
    std::string expected;
};

std::vector<FileCaseOutcome> RunFileCases(FileWorld& world);
