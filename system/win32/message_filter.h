// How the Win32 system lets a registered message through the message
// filter, with the platform's functions given: ChangeWindowMessageFilterEx
// for the window (7 on), else ChangeWindowMessageFilter for the process
// (Vista), else nothing to do (XP has no filter). Separate from the
// lookup, so that each way can be driven with functions of one's own.
#pragma once

#include <windows.h>

namespace sys {

using MessageFilterExFn = BOOL(WINAPI*)(HWND window, UINT message, DWORD action, void* status);
using MessageFilterFn = BOOL(WINAPI*)(UINT message, DWORD action);

bool AllowMessageWith(MessageFilterExFn filterEx, MessageFilterFn filter, HWND window, UINT message);

}  // namespace sys
