// The platform records the program passes, in their 32-bit Windows
// layouts, so the native test build sees the same sizes as talvo.exe.
#pragma once

#include <cstdint>
#include <string>

namespace sys {

// Window, icon, region, key and snapshot handles are 32 bits wide on the
// target; 0 is no handle.
using Handle = uint32_t;

constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;

// 0 and kInvalidHandle are the two ways the platform says no handle was
// made.
constexpr bool IsHandle(Handle h) { return h != 0 && h != kInvalidHandle; }

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// The four edges of a rectangle of whole pixels, as a RECT holds them, in
// the desk's coordinates, where the primary monitor's top-left corner is
// 0, 0; right and bottom lie just outside it. (A corner and a size are a
// place: tk::Place in twips, PixelPlace in the Win32 backend.)
struct PixelEdges {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr bool operator==(const PixelEdges& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const PixelEdges& o) const { return !(*this == o); }
};

// PROCESSENTRY32 (ANSI).
struct ProcessEntry32 {
    uint32_t dwSize;
    uint32_t cntUsage;
    uint32_t th32ProcessID;
    uint32_t th32DefaultHeapID;  // ULONG_PTR: 32 bits on the target
    uint32_t th32ModuleID;
    uint32_t cntThreads;
    uint32_t th32ParentProcessID;
    int32_t pcPriClassBase;
    uint32_t dwFlags;
    char szExeFile[260];
};
static_assert(sizeof(ProcessEntry32) == 296, "PROCESSENTRY32 is 296 bytes");

// NOTIFYICONDATA, ANSI, first version.
struct NotifyIconDataA {
    uint32_t cbSize;
    Handle hWnd;
    uint32_t uID;
    uint32_t uFlags;
    uint32_t uCallbackMessage;
    Handle hIcon;
    char szTip[64];
};
static_assert(sizeof(NotifyIconDataA) == 88, "NOTIFYICONDATA is 88 bytes");

// NOTIFYICONDATAW, second version (Windows 2000 and XP): the larger
// record, which carries a balloon, its texts in UTF-16 whatever the code
// page.
struct NotifyIconDataV2W {
    uint32_t cbSize;
    Handle hWnd;
    uint32_t uID;
    uint32_t uFlags;
    uint32_t uCallbackMessage;
    Handle hIcon;
    char16_t szTip[128];
    uint32_t dwState;
    uint32_t dwStateMask;
    char16_t szInfo[256];
    uint32_t uTimeout;  // a union with uVersion
    char16_t szInfoTitle[64];
    uint32_t dwInfoFlags;
};
static_assert(sizeof(NotifyIconDataV2W) == 936, "second-version NOTIFYICONDATAW is 936 bytes");

constexpr uint32_t kTh32csSnapProcess = 2;

constexpr uint32_t kNimAdd = 0;
constexpr uint32_t kNimModify = 1;
constexpr uint32_t kNimDelete = 2;
constexpr uint32_t kNifInfo = 0x10;   // the balloon's fields are set
constexpr uint32_t kNiifInfo = 1;     // the balloon's "information" icon
// Held back while the user is in quiet time or Focus assist (Windows 7
// and later; earlier shells ignore it).
constexpr uint32_t kNiifRespectQuietTime = 0x80;

// Window styles, virtual keys and the shell's notification states that
// the hot corner looks at.
constexpr uint32_t kWsCaption = 0x00C00000u;  // WS_BORDER | WS_DLGFRAME
constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsMaximize = 0x01000000u;
constexpr uint32_t kWsExTransparent = 0x00000020u;
constexpr uint32_t kWsExToolWindow = 0x00000080u;
constexpr uint32_t kWsExLayered = 0x00080000u;
constexpr uint32_t kWsExNoActivate = 0x08000000u;
constexpr int32_t kVkLButton = 0x01;
constexpr int32_t kVkRButton = 0x02;
constexpr int32_t kVkMButton = 0x04;
constexpr uint32_t kQunsBusy = 2;               // a full-screen program, or presentation settings
constexpr uint32_t kQunsRunningD3dFullScreen = 3;
constexpr uint32_t kQunsPresentationMode = 4;

constexpr Handle kHkeyCurrentUser = 0x80000001u;
constexpr Handle kHkeyLocalMachine = 0x80000002u;
constexpr uint32_t kRegSz = 1;
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorPathNotFound = 3;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorSharingViolation = 32;
constexpr long kErrorFilenameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
constexpr long kErrorAlreadyExists = 183;
constexpr long kErrorFileExists = 80;

constexpr uint32_t kNoFileAttributes = 0xFFFFFFFFu;
constexpr uint32_t kAttributeReadOnly = 0x1;
constexpr uint32_t kAttributeDirectory = 0x10;

// One entry of a folder listing: its name (no folder) and last write time.
struct FoundFile {
    std::u16string name;
    uint64_t writeTime = 0;
    bool directory = false;
};

}  // namespace sys
