// One table of initialization-file cases, run against the fake platform
// on every build and against the real functions under Wine, where both
// must agree with each other and with the expectations written here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/system.h"

struct ProfileOp {
    enum Kind { Read, Write } kind;
    const char* section;
    const char* key;
    const char* value;  // the default of a read, the value of a write
    uint32_t size = 255;
};

struct ProfileCase {
    const char* name;
    std::optional<std::string> initial;  // absent: no file
    std::vector<ProfileOp> ops;
    std::vector<std::string> expectedReads;  // text read by each read, in order
    std::optional<std::string> expectedFile;  // checked when given
};

struct ProfileOutcome {
    std::vector<std::string> reads;
    std::vector<uint32_t> counts;
    std::optional<std::string> file;
};

const std::vector<ProfileCase>& ProfileCases();

// Runs a case on the fake platform's files.
ProfileOutcome RunProfileCaseOnFake(const ProfileCase& c, const std::string& path);

// Runs a case: `setFile` lays the initial file, `getFile` reads it back.
ProfileOutcome RunProfileCase(sys::System& system, const ProfileCase& c, const std::string& path,
                              const std::function<void(const std::optional<std::string>&)>& setFile,
                              const std::function<std::optional<std::string>()>& getFile);
