// The one way the Win32 code loads a library and looks up a function at
// run time: libraries from the system folder only, functions newer than
// the oldest Windows the program runs on looked up rather than imported.
// A library is its module handle in the program's 32 bits (as sys::Handle
// keeps handles), 0 for none.
#pragma once

#include <cstdint>

namespace win {

// Takes the current directory (and, where the platform can, every folder
// but the system's) out of the search for libraries loaded by name, for
// the rest of the run.
void RestrictLibrarySearch();
// The same with the platform's functions given: SetDllDirectoryW, and
// SetDefaultDllDirectories or null, as on XP and on systems without the
// loader update, which take the current folder out by the first alone.
using SetDllDirectoryFn = int(__stdcall*)(const wchar_t* folder);
using SetDefaultDllDirectoriesFn = int(__stdcall*)(unsigned long flags);
void RestrictLibrarySearch(SetDllDirectoryFn setDllDirectory, SetDefaultDllDirectoriesFn setDefaultDllDirectories);

// Loads a library of the system folder by its file name, never one from
// elsewhere; 0 when there is none. With `searchFlag` it first asks for the
// platform's system-only search, where the platform has it; otherwise, or
// when that fails, it names the file by its full path in the system folder.
uint32_t LoadSystemLibrary(const wchar_t* fileName, bool searchFlag = true);
// A library that the executable's manifest names (the common controls),
// by its bare name: the activation context then gives the version the
// manifest asks for, where a full path would give the system folder's own
// older one. The redirection comes before any folder is searched; past it
// the search is the one RestrictLibrarySearch left. 0 when there is none.
uint32_t LoadManifestLibrary(const wchar_t* fileName);
// A library the process has loaded already (kernel32, user32, shell32);
// 0 when it has not.
uint32_t LoadedLibrary(const wchar_t* fileName);

// A function looked up at run time in a library from LoadedLibrary or
// LoadSystemLibrary: one newer than the oldest Windows the program runs
// on, or one of a library loaded on first need. Null when the library or
// the function is not there.
void* LibraryFunction(uint32_t library, const char* name);
template <class Fn>
Fn LibraryFunction(uint32_t library, const char* name) {
    return reinterpret_cast<Fn>(LibraryFunction(library, name));
}

// A function of kernel32, looked up at run time.
template <class Fn>
Fn Kernel32Function(const char* name) {
    return LibraryFunction<Fn>(LoadedLibrary(L"kernel32.dll"), name);
}

}  // namespace win
