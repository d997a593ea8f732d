// The named mutex that tells copies started together apart: the first
// copy to take it is the one that keeps running.
#pragma once

#include "system/files.h"
#include "system/processes.h"

namespace single_copy {

// One copy per user session: the name lives in the session's namespace,
// as the walk counts the session's processes only.
extern const char* const kSessionMutexName;     // with the prefix Local\ of that namespace
extern const char* const kUnprefixedMutexName;  // the same name without it, where the platform has no namespaces

// What a second copy of the executable in the process walk means.
enum class AtSecondMatch {
    GoOn,    // this copy took the mutex first: it keeps running
    Refuse,  // another copy took it first, or that cannot be told, or this
             // copy runs under another file name: refused as before
};

// Takes the mutex, before the process walk, and keeps its handle in
// `held` for the rest of the run.
AtSecondMatch TakeMutex(sys::Processes& processes, sys::Files& files, sys::Handle& held);

}  // namespace single_copy
