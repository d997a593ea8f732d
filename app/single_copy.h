// The named mutex that tells copies started together apart: the first
// copy to take it is the one that keeps running.
#pragma once

#include "system/system.h"

namespace single_copy {

// One copy per user session: the name lives in the session's namespace, as
// the walk counts the session's processes only.
extern const char* const kMutexName;
extern const char* const kLocalMutexName;  // where the platform has no namespaces

// Takes the mutex, before the process walk, and keeps its handle in
// `held` for the rest of the run. True when another copy took it first, or when that
// cannot be told, or when this copy runs under another file name (then a
// second copy in the walk is refused as before).
bool TakeMutex(sys::System& system, sys::Handle& held);

}  // namespace single_copy
