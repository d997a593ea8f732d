// The ways of the Win32 layer that Wine alone never takes, each driven
// through its seam with functions of the test's own: the library search as
// XP restricts it, the message filter with each of the platform's
// functions; and the own session, which Wine does tell.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "system/win32/message_filter.h"
#include "system/win32/system.h"
#include "win32/library.h"

namespace {
std::vector<std::wstring> searchCalls;
BOOL WINAPI RecordDllDirectory(LPCWSTR folder) {
    searchCalls.push_back(folder ? L"SetDllDirectoryW(\"" + std::wstring(folder) + L"\")" : L"SetDllDirectoryW(null)");
    return TRUE;
}
BOOL WINAPI RecordDefaultDirectories(DWORD flags) {
    searchCalls.push_back(L"SetDefaultDllDirectories(" + std::to_wstring(flags) + L")");
    return TRUE;
}
}  // namespace

// Wine 8 keeps the current folder in the search after SetDllDirectoryW(L"")
// (a library planted there is still loaded by name: measured), where
// Windows takes it out; and Wine has SetDefaultDllDirectories, so the way
// of XP and of Vista and 7 without the loader update never runs on its
// own. The calls that way makes are what can be checked.
TEST(LibrarySearch, TakesTheCurrentFolderOutWithOrWithoutTheLoaderUpdate) {
    searchCalls.clear();
    win::RestrictLibrarySearch(RecordDllDirectory, nullptr);
    EXPECT_EQ(searchCalls, std::vector<std::wstring>{L"SetDllDirectoryW(\"\")"}) << "as on XP";
    searchCalls.clear();
    win::RestrictLibrarySearch(RecordDllDirectory, RecordDefaultDirectories);
    EXPECT_EQ(searchCalls, (std::vector<std::wstring>{L"SetDllDirectoryW(\"\")", L"SetDefaultDllDirectories(2048)"}))
        << "LOAD_LIBRARY_SEARCH_SYSTEM32 where the platform has it";
}

namespace {
struct FilterCall {
    int calls = 0;
    HWND window = nullptr;
    UINT message = 0;
    DWORD action = 0;
};
FilterCall exCall, processCall;
BOOL WINAPI RecordEx(HWND window, UINT message, DWORD action, void*) {
    exCall = {exCall.calls + 1, window, message, action};
    return TRUE;
}
BOOL WINAPI RecordProcess(UINT message, DWORD action) {
    processCall = {processCall.calls + 1, nullptr, message, action};
    return TRUE;
}
BOOL WINAPI Refuse(HWND, UINT, DWORD, void*) { return FALSE; }
}  // namespace

TEST(MessageFilter, LetsTheMessageInWithEachFunction) {
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    const UINT message = 0xC0DE;
    // Windows 7 on: for the window, MSGFLT_ALLOW (1); the older one untouched.
    EXPECT_TRUE(sys::AllowMessageWith(RecordEx, RecordProcess, window, message));
    EXPECT_EQ(exCall.calls, 1);
    EXPECT_EQ(exCall.window, window);
    EXPECT_EQ(exCall.message, message);
    EXPECT_EQ(exCall.action, 1u) << "MSGFLT_ALLOW";
    EXPECT_EQ(processCall.calls, 0);
    // Vista: for the process, MSGFLT_ADD (1).
    EXPECT_TRUE(sys::AllowMessageWith(nullptr, RecordProcess, window, message));
    EXPECT_EQ(processCall.calls, 1);
    EXPECT_EQ(processCall.message, message);
    EXPECT_EQ(processCall.action, 1u) << "MSGFLT_ADD";
    // XP: no filter, nothing to let through.
    EXPECT_TRUE(sys::AllowMessageWith(nullptr, nullptr, window, message));
    // A refusal is said.
    EXPECT_FALSE(sys::AllowMessageWith(Refuse, RecordProcess, window, message));
}

TEST(RealSystem, FindsTheSessionItRunsIn) {
    sys::Win32System real;
    DWORD direct = 0xFFFFFFFF;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &direct));
    uint32_t session = 0xFFFFFFFF;
    ASSERT_TRUE(real.ProcessSession(GetCurrentProcessId(), &session));
    EXPECT_EQ(session, direct);
}
