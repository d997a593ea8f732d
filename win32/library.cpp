// The one way to load a system library and look up a function at run time.
#include "win32/library.h"

#include <windows.h>

#include <string>
#include <vector>

#include "win32/handles.h"

// Newer than the oldest headers this builds with; the value is the
// platform's.
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace win {

namespace {

// The system folder, without a trailing backslash; empty on failure.
std::wstring SystemDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        UINT n = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n);  // too small: n is the size needed, NUL included
    }
}

}  // namespace

void RestrictLibrarySearch() {
    RestrictLibrarySearch(::SetDllDirectoryW,
                          Kernel32Function<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories"));
}

void RestrictLibrarySearch(SetDllDirectoryFn setDllDirectory, SetDefaultDllDirectoriesFn setDefaultDllDirectories) {
    // Windows XP SP1 on: an empty DLL directory (not a null one, which
    // puts the default search back) takes the current directory out of
    // the search.
    setDllDirectory(L"");
    // Windows 8, and Vista and 7 with their loader update: libraries loaded
    // by name come from the system folder only.
    if (setDefaultDllDirectories) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

uint32_t LoadSystemLibrary(const wchar_t* fileName, bool searchFlag) {
    // The system-only search flag comes with AddDllDirectory; it also
    // finds the library's own imports in the system folder.
    if (searchFlag && Kernel32Function<void*>("AddDllDirectory")) {
        if (HMODULE module = ::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return Of(module);
    }
    // Older systems: the full path; its own imports are then searched from
    // the system folder first, not from the program's.
    std::wstring folder = SystemDirectory();
    if (folder.empty()) return 0;
    std::wstring path = folder + L"\\" + fileName;
    return Of(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

uint32_t LoadManifestLibrary(const wchar_t* fileName) { return Of(::LoadLibraryW(fileName)); }

uint32_t LoadedLibrary(const wchar_t* fileName) { return Of(::GetModuleHandleW(fileName)); }

void* LibraryFunction(uint32_t library, const char* name) {
    return library ? reinterpret_cast<void*>(::GetProcAddress(As<HMODULE>(library), name)) : nullptr;
}

}  // namespace win
