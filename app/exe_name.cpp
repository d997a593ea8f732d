#include "app/exe_name.h"

#include <cstring>

#include "toolkit/numeric.h"

namespace exe_name {

const char* const kTarget = "talvo.exe";

bool EntryNamesExecutable(const std::string& entry) {
    // Only a name as long as the target is lowercased, and one that short
    // stays inside its string, off the heap: the list can hold 32,767
    // entries, and every "&Aceptar" and "&Cancelar" looks at all of them.
    size_t slash = entry.rfind('\\');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (entry.size() - start != std::strlen(kTarget)) return false;
    return tk::Lowercase(entry.substr(start)) == kTarget;
}

}  // namespace exe_name
