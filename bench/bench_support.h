// What the measuring programs (accept_bench, slide_bench) share: the real
// platform with only the program's own path moved into a scratch folder,
// so the settings file the program writes lands there, and a clock.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "system/text16.h"
#include "system/win32/system.h"

namespace bench {

class RedirectedSystem : public sys::Win32System {
public:
    explicit RedirectedSystem(std::string exePath) : exePath_(std::move(exePath)) {}
    std::u16string OwnExecutablePath() override { return sys::Utf16(exePath_); }

private:
    std::string exePath_;
};

// A folder of this process's own in the temporary folder, named after
// `purpose`, with its trailing backslash.
inline std::string MakeTempFolder(const std::string& purpose) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "talvora-" + purpose + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

// Milliseconds on the performance counter.
inline double NowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace bench
