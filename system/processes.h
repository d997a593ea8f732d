// The platform's processes and session (kernel32, advapi32): the process
// walk, one copy at a time, this process's id and libraries, and the
// names of the computer and the user.
#pragma once

#include <cstdint>

#include "system/held.h"
#include "system/records.h"

namespace sys {

class Processes {
public:
    virtual ~Processes() = default;

    // kernel32: process walk
    virtual Handle CreateToolhelp32Snapshot(uint32_t flags, uint32_t processId) = 0;
    virtual bool FirstProcess(Handle snapshot, ProcessEntry32* entry) = 0;
    virtual bool NextProcess(Handle snapshot, ProcessEntry32* entry) = 0;
    // Gives back a snapshot or a mutex.
    virtual bool CloseHandle(Handle handle) = 0;

    // kernel32: one copy at a time and libraries from the system only.
    // A named mutex, not owned, with default security; the handle is
    // closed with CloseHandle. `lastError` gets the platform's last error
    // after the call: 0 for a new mutex, kErrorAlreadyExists when the name
    // was there already (the handle is valid then too).
    virtual Handle CreateNamedMutex(const char* name, uint32_t* lastError) = 0;
    // The session a process runs in (ProcessIdToSessionId); false when the
    // platform cannot tell (a process this user may not ask about).
    virtual bool ProcessSession(uint32_t processId, uint32_t* session) = 0;
    virtual uint32_t CurrentProcessId() = 0;
    // Takes the current directory (and, where the platform can, every
    // folder but the system's) out of the search for libraries loaded by
    // name, for the rest of the run.
    virtual void RestrictLibrarySearch() = 0;

    // kernel32 / advapi32: names. `size` is in and out, as on the platform.
    virtual bool ComputerName(char* buffer, uint32_t* size) = 0;
    virtual bool UserName(char* buffer, uint32_t* size) = 0;
};

using HeldKernelHandle = Held<&Processes::CloseHandle>;

}  // namespace sys
