// The platform's files: initialization files, the file calls the settings
// save is made of, and the paths and folders the program finds its own
// and the settings file by. Paths are UTF-16 (the W forms), so that any
// folder name survives any ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/held.h"
#include "system/records.h"

namespace sys {

class Files {
public:
    virtual ~Files() = default;

    // kernel32: initialization files, by their UTF-16 path (the W forms);
    // sections, keys and values are ANSI. `file` may be null (no file
    // name). A write goes straight into the file, as the profile functions
    // make it, and never into a read-only one (as on Windows); the settings
    // save (settings/save.h) makes it on a scratch file and puts that in the
    // file's place.
    virtual uint32_t ReadIniString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, uint32_t size, const char16_t* file) = 0;
    virtual bool WriteIniString(const char* section, const char* key, const char* value,
                                const char16_t* file) = 0;

    // --- kernel32, user32 and shell32: the program's own path and the
    // settings file's place.
    // Full path of the running executable (GetModuleFileNameW); empty on
    // failure.
    virtual std::u16string OwnExecutablePath() = 0;
    // The whole text lowercased by the platform's rules (CharLowerBuffW).
    virtual std::u16string LowercasePath(const std::u16string& path) = 0;
    // The user's own local application data folder; empty when unknown.
    virtual std::u16string LocalAppDataFolder() = 0;
    // The user's profile folder (SHGetFolderPathW, CSIDL_PROFILE); empty
    // when unknown.
    virtual std::u16string UserProfileFolder() = 0;

    // --- kernel32: whether and how the settings file can be had.
    // Opens an existing file for reading, sharing it with everyone; on
    // failure kInvalidHandle, with the platform's error in `error` (2 or
    // 3: not there, 32: another program holds it unshared, 5: denied).
    virtual Handle OpenFileShared(const char16_t* path, uint32_t* error) = 0;
    // Gives back a file handle of OpenFileShared or CreateNewFile.
    virtual bool CloseFile(Handle file) = 0;
    // The platform's error that stands in the way of writing the file as a
    // save replaces it; kErrorSuccess (0) when nothing does (5 denied, 206
    // a name past the path limit). Without `byTrial` nothing is made or
    // opened for writing: the path's length, the folder's rights to add a
    // file and the file's read-only mark are looked at. `byTrial`, for a
    // save only, also makes a file of its own beside it (removed at once)
    // and opens the file for writing, which finds what the rights do not
    // show (a file system's own flags). A file that another program holds
    // counts as writable.
    virtual uint32_t ReplaceRefusal(const char16_t* path, bool byTrial) = 0;
    // The file's last write time, in the platform's 100 ns units; false
    // when it is not there. Read without opening the file, so a file that
    // another program holds has one too.
    virtual bool FileWriteTime(const char16_t* path, uint64_t* time) = 0;
    // True when the folder is there afterwards.
    virtual bool MakeDirectory(const char16_t* path) = 0;
    // CopyFileW: keeps the file's last write time; the copy is never
    // read-only. Without `overwrite` it fails when `to` is there already;
    // with it, it writes over `to` in place, unless that one is read-only.
    virtual bool CopyFileTo(const char16_t* from, const char16_t* to, bool overwrite) = 0;

    // --- kernel32: the file calls the settings save is made of, one each.
    // CreateFileW with CREATE_NEW, for writing, shared for reading only:
    // never a file that is there already. On failure kInvalidHandle with
    // the error (80 or 183: the name is taken; 5: denied, or a folder of
    // that name).
    virtual Handle CreateNewFile(const char16_t* path, uint32_t* error) = 0;
    // WriteFile of all the bytes; false when fewer went.
    virtual bool WriteToFile(Handle file, const std::string& bytes) = 0;
    // The whole file, opened for reading and shared with everyone; false
    // with the platform's error (2 not there, 32 held unshared).
    virtual bool ReadWholeFile(const char16_t* path, std::string* bytes, uint32_t* error) = 0;
    // FlushFileBuffers, on a handle opened for it: the file's bytes on the
    // disk.
    virtual bool FlushFile(const char16_t* path) = 0;
    // MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    // false with the error (5 also when another program has `to` open).
    virtual bool MoveFileOver(const char16_t* from, const char16_t* to, uint32_t* error) = 0;
    // DeleteFileW.
    virtual bool RemoveFile(const char16_t* path) = 0;
    // GetFileAttributesW; kNoFileAttributes when nothing has that name.
    virtual uint32_t FileAttributes(const char16_t* path) = 0;
    // FindFirstFileW and FindNextFileW: the names in the folder that match
    // the pattern, with their last write times.
    virtual std::vector<FoundFile> FindFiles(const char16_t* pattern) = 0;
    // Deletes the file unless another handle has it open: opened for
    // DELETE, unshared, deleted on closing.
    virtual bool RemoveIfUnused(const char16_t* path) = 0;
};

using HeldFile = Held<&Files::CloseFile>;

}  // namespace sys
