// UTF-16 text for paths: the program's own path, the settings file's path
// and the autostart value are kept in the platform's own wide form, so a
// folder name survives whatever the ANSI code page is.
#pragma once

#include <string>

namespace sys {

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string Utf16(const std::string& utf8);
// UTF-16 to UTF-8, for logs and tests; a lone surrogate becomes U+FFFD.
std::string Utf8(const std::u16string& utf16);
// A file's bytes in UTF-16LE behind its byte-order mark (FF FE), and back:
// false when the bytes do not start with the mark.
std::string MarkedUtf16LeBytes(const std::u16string& text);
bool FromMarkedUtf16Le(const std::string& bytes, std::u16string* text);

}  // namespace sys
