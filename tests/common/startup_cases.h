// The start-up load over a table of settings files, run on the fake
// initialization files natively and on the real ones under Wine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/system.h"

struct StartupCase {
    const char* what;
    std::optional<std::string> file;  // absent: no file
    int showIcon, runAtStart;         // the boxes afterwards
    bool iconAdded;
    size_t writes;
    std::optional<std::string> fileAfter;  // absent: as before
    bool welcome = false;                  // the first start's balloon shown
};

struct StartupOutcome {
    int showIcon = -1, runAtStart = -1;
    bool iconAdded = false;
    size_t writes = 0, reads = 0;
    std::optional<std::string> fileAfter;
    bool welcome = false;
};

const std::vector<StartupCase>& StartupCases();

// Starts the program with the case's file in `folder` (a Windows path)
// and reports what it did. Initialization-file calls go to `ini` when
// given (the real functions), else to the fake's own.
StartupOutcome RunStartupCase(const StartupCase& c, sys::System* ini, const std::string& folder,
                              const std::function<void(const std::string&, const std::optional<std::string>&)>& setFile,
                              const std::function<std::optional<std::string>(const std::string&)>& getFile);
