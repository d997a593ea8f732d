// What the tests of the real file functions share: UTF-8 text given to the
// wide functions, and a folder of this process's own under %TEMP%.
#pragma once

#include <windows.h>

#include <optional>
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

// The whole of a file, opened sharing reading and writing as another program
// would; nothing where it cannot be opened.
inline std::optional<std::string> ReadWhole(const std::string& path) {
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string data;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) data.append(chunk, got);
    CloseHandle(h);
    return data;
}
