// Handles the program holds through a platform interface (a process
// snapshot, a registry key, a region not yet given to a window, a file),
// given back through it when they go out of scope. Closing through the
// interface keeps the release in its place among the calls, where the
// fake's log shows it. Each interface's header names its own holds.
#pragma once

#include "system/records.h"

namespace sys {

template <class Member>
struct InterfaceOf;
template <class Interface, class Result>
struct InterfaceOf<Result (Interface::*)(Handle)> {
    using Type = Interface;
};

// Close is the interface's call that gives the handle back.
template <auto Close>
class Held {
public:
    using Owner = typename InterfaceOf<decltype(Close)>::Type;

    Held(Owner& owner, Handle handle) : owner_(owner), handle_(handle) {}
    ~Held() {
        if (Valid()) (owner_.*Close)(handle_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    Handle Get() const { return handle_; }
    bool Valid() const { return IsHandle(handle_); }
    // The platform took the handle over: nothing is given back.
    void Release() { handle_ = 0; }

private:
    Owner& owner_;
    Handle handle_;
};

}  // namespace sys
