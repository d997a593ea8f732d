// The platform's media control (winmm), which opens and closes the drive's
// door.
#pragma once

#include <cstdint>

#include "system/records.h"

namespace sys {

class Mci {
public:
    virtual ~Mci() = default;

    // mciSendStringA: returns the MCI error code, 0 on success.
    virtual uint32_t MciSendString(const char* command, char* returnBuffer, uint32_t returnLength,
                                   Handle callbackWindow) = 0;
};

}  // namespace sys
