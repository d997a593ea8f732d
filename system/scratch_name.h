// The name of a save's scratch file, the one rule for it: "~kvr", four
// hexadecimal digits, ".tmp". No longer than "Settings.kvr", so one fits
// wherever the settings file fits, and a name that is the program's own:
// the uninstaller takes exactly these (installer/files.nsh) and
// tests/common/scratch_names.txt holds both to the same names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

// What a folder's search for them asks (it finds more: IsScratchName says
// which are).
inline constexpr char16_t kScratchPattern[] = u"~kvr*.tmp";

// The name for `digits`, upper-case hexadecimal, the highest first.
inline std::u16string ScratchName(uint16_t digits) {
    std::u16string name = u"~kvr";
    for (int shift = 12; shift >= 0; shift -= 4) name += u"0123456789ABCDEF"[(digits >> shift) & 0xF];
    return name + u".tmp";
}

// Whether a file's name (without its folder) is one ScratchName gives, in
// either letter case of its digits.
inline bool IsScratchName(const std::u16string& name) {
    if (name.size() != 12 || name.compare(0, 4, u"~kvr") != 0 || name.compare(8, 4, u".tmp") != 0) return false;
    for (size_t i = 4; i < 8; ++i) {
        char16_t c = name[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

}  // namespace sys
