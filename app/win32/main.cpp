// talvo.exe: the program on real windows and the real platform.
#include <windows.h>

#include "app/program.h"
#include "toolkit/win32/backend.h"
#include "system/win32/system.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    tk::Win32Backend backend;
    tk::Runtime runtime(backend);
    sys::Win32System system;
    Program program(runtime, system);
    // The panel's Load is the start-up sequence; afterwards only events run.
    runtime.Dispatch([&program] { program.Start(); });
    return backend.Run();
}
