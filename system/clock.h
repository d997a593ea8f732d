// The platform's clock (kernel32, winmm): waits, the tick count, the
// system time and the system timer's resolution.
#pragma once

#include <cstdint>

namespace sys {

class Clock {
public:
    virtual ~Clock() = default;

    // kernel32: a wait, while another program holds the settings file.
    virtual void Sleep(uint32_t milliseconds) = 0;
    // GetTickCount.
    virtual uint32_t TickCount() = 0;
    // GetSystemTimeAsFileTime, in 100 ns units.
    virtual uint64_t SystemTimeNow() = 0;
    // winmm: the system timer's resolution, timeBeginPeriod and
    // timeEndPeriod; each hold is given back with the same period.
    virtual uint32_t TimeBeginPeriod(uint32_t milliseconds) = 0;
    virtual uint32_t TimeEndPeriod(uint32_t milliseconds) = 0;
};

}  // namespace sys
