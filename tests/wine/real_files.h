// What the tests of the real file functions share: UTF-8 text given to the
// wide functions, and a folder of this process's own under %TEMP%.
#pragma once

#include <windows.h>

#include <string>

#include "system/text16.h"

inline std::wstring Wide(const std::string& utf8) {
    std::u16string text = sys::Utf16(utf8);
    return std::wstring(text.begin(), text.end());
}

// "%TEMP%\talvora-WHAT-PID" (not made here), so that runs side by side
// never share one.
inline std::string TempFolder(const std::string& what) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::u16string b(reinterpret_cast<const char16_t*>(base));
    return sys::Utf8(b) + "talvora-" + what + "-" + std::to_string(GetCurrentProcessId());
}
