/*
 * Holds the named-mutex table and plays one case of it against a given platform. A case is a list
 * of creates and closes that point to names and earlier creates by index; the runner collects one
 * error per create, for the caller to compare with the table.
 */
#include "mutex_cases.h"

namespace {
constexpr uint32_t kExists = static_cast<uint32_t>(sys::kErrorAlreadyExists);
MutexOp Create(int name) { return {MutexOp::Create, name, -1}; }
MutexOp Close(int handle) { return {MutexOp::Close, -1, handle}; }
}  // namespace

const std::vector<MutexCase>& MutexCases() {
    static const std::vector<MutexCase> cases = {
        {"a new name", {"a"}, {Create(0)}, {0}},
        {"taken again while held", {"a"}, {Create(0), Create(0), Create(0)}, {0, kExists, kExists}},
        {"gone once its only handle is closed", {"a"}, {Create(0), Close(0), Create(0)}, {0, 0}},
        {"kept while any handle is open", {"a"}, {Create(0), Create(0), Close(0), Create(0), Close(1), Close(2), Create(0)},
         {0, kExists, kExists, 0}},
        {"other names are other mutexes", {"a", "b", "A"}, {Create(0), Create(1), Create(2)}, {0, 0, 0}},
        {"a machine-wide name", {"Global\\a"}, {Create(0), Create(0)}, {0, kExists}},
    };
    return cases;
}

std::vector<uint32_t> RunMutexCase(sys::System& system, const MutexCase& c, const std::string& prefix) {
    std::vector<uint32_t> errors;
    std::vector<sys::Handle> handles;
    for (const MutexOp& op : c.ops) {
        if (op.kind == MutexOp::Close) {
            system.CloseHandle(handles[op.handle]);
            // The slot stays, zeroed, so later indexes still fit and the last loop does not close
            // it twice.
            handles[op.handle] = 0;
            continue;
        }
        std::string name = c.names[op.name];
        // the prefix goes after a namespace, as a name would have it
        size_t ns = name.rfind('\\');
        // Global\a with the prefix t- becomes Global\t-a; put in front, the prefix would spoil the
        // namespace.
        name.insert(ns == std::string::npos ? 0 : ns + 1, prefix);
        uint32_t error = 0;
        sys::Handle h = system.CreateNamedMutex(name.c_str(), &error);
        // A failed create still takes a slot, so closes keep their numbering.
        errors.push_back(h ? error : 0xFFFFFFFFu);
        handles.push_back(h);
    }
    for (sys::Handle h : handles) {
        if (h) system.CloseHandle(h);
    }
    return errors;
}
