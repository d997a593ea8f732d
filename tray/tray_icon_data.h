// The program's own copy of the notification-icon record: six 32-bit
// fields and the tip as a fixed-length string of 64 characters. Each call
// converts it to the platform's 88-byte ANSI form.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/numeric.h"
#include "system/records.h"

namespace tray {

struct TrayIconData {
    static constexpr size_t kTipLength = 64;

    uint32_t cbSize = 0;
    sys::Handle hWnd = 0;
    uint32_t uID = 0;
    uint32_t uFlags = 0;
    uint32_t uCallbackMessage = 0;
    sys::Handle hIcon = 0;
    std::string szTip = tk::UnassignedFixedString(kTipLength);

    sys::NotifyIconDataA ToRecord() const;
};

}  // namespace tray
