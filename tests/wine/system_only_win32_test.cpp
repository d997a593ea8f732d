// The named mutex table against the real functions, and libraries taken
// from the system folder only, both ways the platform may offer.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/mutex_cases.h"
#include "system/fake/system.h"
#include "system/win32/system.h"
#include "win32/library.h"

#include <windows.h>

TEST(RealMutex, AgreesWithTheFakeAndTheTable) {
    sys::Win32System real;
    for (const MutexCase& c : MutexCases()) {
        sys::FakeSystem fake;
        std::string prefix = "Talvora prueba " + std::to_string(GetCurrentProcessId()) + " ";
        EXPECT_EQ(RunMutexCase(real, c, prefix), c.errors) << c.what;
        EXPECT_EQ(RunMutexCase(fake, c, prefix), c.errors) << c.what;
    }
}

namespace {
std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(module, path, MAX_PATH * 2);
    return path;
}
std::wstring SystemFolder() {
    wchar_t path[MAX_PATH * 2] = {};
    GetSystemDirectoryW(path, MAX_PATH * 2);
    return path;
}
}  // namespace

TEST(SystemLibrary, ComesFromTheSystemFolderEitherWay) {
    const std::wstring want = SystemFolder() + L"\\winmm.dll";
    for (bool searchFlag : {true, false}) {
        HMODULE module = reinterpret_cast<HMODULE>(
            static_cast<uintptr_t>(win::LoadSystemLibrary(L"winmm.dll", searchFlag)));
        ASSERT_NE(module, nullptr) << searchFlag;
        EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, ModulePath(module).c_str(), -1, want.c_str(), -1),
                  CSTR_EQUAL)
            << searchFlag;
        EXPECT_NE(GetProcAddress(module, "mciSendStringA"), nullptr) << searchFlag;
        FreeLibrary(module);
    }
    EXPECT_EQ(win::LoadSystemLibrary(L"no-such-library.dll", true), 0u);
    EXPECT_EQ(win::LoadSystemLibrary(L"no-such-library.dll", false), 0u);
}

TEST(SystemLibrary, TheRestrictedSearchStillFindsTheSystemsLibraries) {
    sys::Win32System real;
    real.RestrictLibrarySearch();
    // by name, as the toolkit and the shell load theirs
    HMODULE module = LoadLibraryW(L"winmm.dll");
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
}

TEST(RealSystem, TheShellsMessageCanBeLetThroughTheFilter) {
    // Wine has the newer function; on XP there is no filter and nothing to
    // ask. Either way the answer is yes.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(window);
    sys::Win32System system;
    UINT message = RegisterWindowMessageA("TaskbarCreated");
    EXPECT_TRUE(system.AllowMessageThroughFilter(static_cast<sys::Handle>(reinterpret_cast<uintptr_t>(window)), message));
    EXPECT_EQ(system.TimeBeginPeriod(1), 0u);
    EXPECT_EQ(system.TimeEndPeriod(1), 0u);
    DestroyWindow(window);
}
