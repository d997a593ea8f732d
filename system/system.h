// The platform calls the program makes, in six focused interfaces, each
// in a header of its own: Files (files.h), Windows (windows_shell.h),
// Registry (registry.h), Processes (processes.h), Clock (clock.h) and Mci
// (mci.h). Each module takes only those it uses; System, all of them at
// once, is for the program's composition root and the tests' fixtures.
// Win32System wraps the real functions one to one; FakeSystem imitates
// them for tests. Arguments and results keep the platform's meaning:
// ANSI strings, 32-bit handles, 0 for failure where the platform says so.
#pragma once

#include "system/clock.h"
#include "system/files.h"
#include "system/mci.h"
#include "system/processes.h"
#include "system/registry.h"
#include "system/windows_shell.h"

namespace sys {

class System : public Files, public Windows, public Registry, public Processes, public Clock, public Mci {};

}  // namespace sys
