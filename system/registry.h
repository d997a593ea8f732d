// The platform's registry (advapi32); results are Win32 error codes.
#pragma once

#include <cstdint>
#include <string>

#include "system/held.h"
#include "system/records.h"

namespace sys {

class Registry {
public:
    virtual ~Registry() = default;

    virtual long CreateRegKey(Handle root, const char* subKey, Handle* result) = 0;
    // The REG_SZ data in UTF-16, `dataBytes` with its NUL.
    virtual long SetRegValue(Handle key, const char* valueName, uint32_t type, const char16_t* data,
                             uint32_t dataBytes) = 0;
    virtual long DeleteRegValue(Handle key, const char* valueName) = 0;
    // Only whether the value exists: 0 when it does, 2 when it does not.
    virtual long QueryRegValue(Handle key, const char* valueName) = 0;
    virtual long CloseRegKey(Handle key) = 0;
    // RegOpenKeyExA of a key that is there, never making one: for reading
    // (KEY_QUERY_VALUE), with `write` also for setting and deleting values
    // (KEY_SET_VALUE). `nativeView` asks for the 64-bit view of the
    // machine's hive (KEY_WOW64_64KEY), where the 64-bit shell keeps what it
    // knows of the 32-bit one; 32-bit Windows ignores it.
    virtual long OpenRegKey(Handle root, const char* subKey, bool write, bool nativeView, Handle* result) = 0;
    // RegQueryValueExW of a REG_SZ or REG_EXPAND_SZ value, unexpanded, its
    // NULs cut off; ERROR_FILE_NOT_FOUND (2) when there is none, 13
    // (ERROR_INVALID_DATA) for a value of another type.
    virtual long ReadRegString(Handle key, const char* valueName, std::u16string* data) = 0;
    // RegQueryValueExW of a value's bytes, whatever its type.
    virtual long ReadRegBytes(Handle key, const char* valueName, std::string* bytes) = 0;
    // IsWow64Process for this process (looked up at run time): true when
    // this 32-bit program runs on 64-bit Windows, whose registry has a
    // 32-bit view beside the native one.
    virtual bool OnWow64() = 0;
};

using HeldRegKey = Held<&Registry::CloseRegKey>;

}  // namespace sys
