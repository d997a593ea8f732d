#include "app/exe_name.h"

#include <cstring>

namespace exe_name {

const char* const kTarget = "talvo.exe";

bool EntryNamesExecutable(const std::string& entry) {
    // Compared in place: the list can hold 32,767 entries, and every
    // "&Aceptar" and "&Cancelar" looks at all of them.
    size_t slash = entry.rfind('\\');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t length = std::strlen(kTarget);
    if (entry.size() - start != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = entry[start + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kTarget[i]) return false;
    }
    return true;
}

}  // namespace exe_name
