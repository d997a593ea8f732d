#include "app/single_copy.h"

#include <string>

#include "app/exe_name.h"
#include "system/text16.h"

namespace single_copy {

const char* const kSessionMutexName = "Local\\Talvora talvo.exe";
const char* const kUnprefixedMutexName = "Talvora talvo.exe";

AtSecondMatch TakeMutex(sys::Processes& processes, sys::Files& files, sys::Handle& held) {
    // A copy under another file name is never counted by a walk: it leaves
    // the mutex to the copies that are, and is refused at a second match
    // as before.
    std::string own = sys::Utf8(files.OwnExecutablePath());
    if (!own.empty() && !exe_name::EntryNamesExecutable(own)) return AtSecondMatch::Refuse;
    uint32_t error = 0;
    sys::Handle mutex = processes.CreateNamedMutex(kSessionMutexName, &error);
    // A name that exists but may not be opened is another copy's, of this
    // session, that we may not see into.
    if (mutex == 0 && error == static_cast<uint32_t>(sys::kErrorAccessDenied)) return AtSecondMatch::Refuse;
    // No namespaces on this system: one session is all there is.
    if (mutex == 0) mutex = processes.CreateNamedMutex(kUnprefixedMutexName, &error);
    if (mutex == 0) return AtSecondMatch::Refuse;
    // Never closed: the name stays taken until this process ends.
    held = mutex;
    return error == static_cast<uint32_t>(sys::kErrorAlreadyExists) ? AtSecondMatch::Refuse : AtSecondMatch::GoOn;
}

}  // namespace single_copy
