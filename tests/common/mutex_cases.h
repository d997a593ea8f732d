// One table of named-mutex cases, run against the fake platform on every
// build and against the real functions under Wine: what each create says
// about a name that this process (standing in for any other) holds.
#pragma once

#include <string>
#include <vector>

#include "system/system.h"

struct MutexOp {
    enum Kind { Create, Close } kind;
    int name;    // Create: index into the case's names
    int handle;  // Close: index of the create whose handle is closed
};

struct MutexCase {
    const char* what;
    std::vector<std::string> names;
    std::vector<MutexOp> ops;
    std::vector<uint32_t> errors;  // the last error after each create, in order
};

const std::vector<MutexCase>& MutexCases();

// Runs a case with each name behind `prefix` (so runs do not meet) and
// closes what it opened. The errors of the creates, in order; a create that
// gives no handle reports 0xFFFFFFFF.
std::vector<uint32_t> RunMutexCase(sys::System& system, const MutexCase& c, const std::string& prefix);
