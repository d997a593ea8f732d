// Failures of the toolkit's own platform calls (a window, a class, a timer
// or an icon that could not be made) are reported in debug builds: the
// message goes to the debugger and to stderr, then the program stops.
// Builds with NDEBUG (Release, RelWithDebInfo) go on as before; the
// condition is not evaluated there, so it must have no side effects.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef NDEBUG
#define TALVORA_CHECK(condition, message) ((void)sizeof(condition))
#else
#define TALVORA_CHECK(condition, message) \
    ((condition) ? (void)0 : ::win::CheckFailed(#condition, message, __FILE__, __LINE__))
#endif

namespace win {

[[noreturn]] inline void CheckFailed(const char* condition, const char* message, const char* file, int line) {
    DWORD error = ::GetLastError();
    std::string text = std::string(file) + ":" + std::to_string(line) + ": " + message + " (" + condition +
                       ", last error " + std::to_string(error) + ")\n";
    ::OutputDebugStringA(text.c_str());
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace win
