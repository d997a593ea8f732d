// Handles the program holds through sys::System (a process snapshot, a
// registry key, a region not yet given to a window, a file), given back through it
// when they go out of scope. Closing through the interface keeps the
// release in its place among the calls, where the fake's log shows it.
#pragma once

#include "system/system.h"

namespace sys {

// Close is the System call that gives the handle back.
template <auto Close>
class Held {
public:
    Held(System& system, Handle handle) : system_(system), handle_(handle) {}
    ~Held() {
        if (Valid()) (system_.*Close)(handle_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    Handle Get() const { return handle_; }
    bool Valid() const { return IsHandle(handle_); }
    // The platform took the handle over: nothing is given back.
    void Release() { handle_ = 0; }

private:
    System& system_;
    Handle handle_;
};

using HeldKernelHandle = Held<&System::CloseHandle>;
using HeldRegKey = Held<&System::CloseRegKey>;
using HeldGdiObject = Held<&System::DeleteObject>;
using HeldFile = Held<&System::CloseFile>;

}  // namespace sys
