// The Win32 backend with what only the tests and the benchmarks ask of it,
// kept out of the program's header: a bounded run of the message loop, the
// DPI the backend read at start-up and how often it listed the monitors.
// They reach the backend's parts (toolkit/win32/peers.h) the way its own window procedures do, through
// the application window, which it names as the one the shell's
// "TaskbarCreated" broadcast reaches.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "toolkit/win32/backend.h"
#include "toolkit/win32/peers.h"
#include "win32/handles.h"

namespace win32_test {

class TestBackend : public tk::Win32Backend {
public:
    using tk::Win32Backend::Win32Backend;

    // Processes messages (keyboard handling included) and the short timers
    // until `done` returns true or `timeoutMs` passes; returns the last
    // value of `done`. WM_QUIT is swallowed.
    bool PumpFor(uint32_t timeoutMs, const std::function<bool()>& done) {
        tk::Win32State& state = Parts();
        auto finished = [&done] { return done && done(); };
        DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message != WM_QUIT) state.Process(msg);
                state.FireDueFine();
                if (finished()) return true;
            }
            if (finished()) return true;
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs) return false;
            state.Wait(timeoutMs - elapsed);
            if (finished()) return true;
        }
    }

    // Dots per inch read at start-up, horizontally.
    int DpiX() const { return Parts().dpiX; }

    // Times Screen asked the platform for the monitors.
    uint64_t ScreenListings() const { return Parts().screenListings; }

private:
    tk::Win32State& Parts() const {
        HWND app = win::As<HWND>(TaskbarCreatedBroadcast().window);
        return *reinterpret_cast<tk::Win32State*>(GetWindowLongPtrA(app, GWLP_USERDATA));
    }
};

}  // namespace win32_test
