// The named mutex that tells copies started together apart: the first
// copy to take it is the one that keeps running.
#pragma once

#include "system/system.h"

namespace single_copy {

extern const char* const kMutexName;       // machine-wide, as the process walk is
extern const char* const kLocalMutexName;  // where there is no machine-wide namespace

// Takes the mutex, before the process walk, and keeps its handle in
// `held` for the rest of the run. True when another copy took it first, or when that
// cannot be told, or when this copy runs under another file name (then a
// second copy in the walk is refused as before).
bool TakeMutex(sys::System& system, sys::Handle& held);

}  // namespace single_copy
