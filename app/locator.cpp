#include "app/locator.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/exe_name.h"
#include "app/single_copy.h"
#include "toolkit/numeric.h"
#include "system/processes.h"
#include "system/text16.h"
#include "toolkit/toolkit.h"

namespace locator {

const char* const kRefusalPrompt = "Este programa ya esta ejecutandose y no sera ejecutado nuevamente ;)";
const char* const kRefusalTitle = "Programa duplicado";

void FillProcessList(sys::Processes& processes, tk::ListBox& list) {
    std::vector<std::string> names;
    // The walk lists every session's processes: with fast user switching,
    // Remote Desktop or a terminal server, other people's copies are there
    // too, and they are theirs to run.
    uint32_t ownSession = 0;
    bool sessions = processes.ProcessSession(processes.CurrentProcessId(), &ownSession);
    {
        sys::HeldKernelHandle snapshot(processes, processes.CreateToolhelp32Snapshot(sys::kTh32csSnapProcess, 0));
        if (!snapshot.Valid()) return;
        sys::ProcessEntry32 entry{};
        entry.dwSize = sizeof(sys::ProcessEntry32);
        for (bool more = processes.FirstProcess(snapshot.Get(), &entry); more;
             more = processes.NextProcess(snapshot.Get(), &entry)) {
            uint32_t session = 0;
            // A process this user may not ask about is another user's.
            if (sessions && !(processes.ProcessSession(entry.th32ProcessID, &session) && session == ownSession))
                continue;
            names.emplace_back(entry.szExeFile, strnlen(entry.szExeFile, sizeof(entry.szExeFile)));
        }
    }  // the snapshot is closed after the walk

    // The list counts in 16 bits: make room by dropping the oldest entries
    // first, so the newest snapshot is always whole (and a walk longer than
    // the whole list keeps its newest part).
    size_t keep = std::min(names.size(), static_cast<size_t>(tk::ListBox::kMaxItems));
    int32_t overflow = static_cast<int32_t>(list.ListCount()) + static_cast<int32_t>(keep) - tk::ListBox::kMaxItems;
    if (overflow > 0) list.RemoveFirst(overflow);
    for (size_t i = names.size() - keep; i < names.size(); ++i) list.AddItem(names[i]);
}

std::u16string SettingsPathFor(const std::u16string& exePath) {
    size_t slash = exePath.rfind(u'\\');
    if (slash == std::u16string::npos || slash == 0) return std::u16string();
    return exePath.substr(0, slash + 1) + sys::Utf16(settings::kFileName);
}

Result LocateExecutable(settings::Platform platform, tk::Runtime& runtime, const ProcessList& processList,
                        sys::Handle& singleCopyMutex, Mode mode, settings::Purpose purpose) {
    Result result;
    // Taken before the walk: a copy that took it first is already in the
    // list the walk sees.
    bool refuseSecond = mode == Mode::CountAndRefuse &&
                        single_copy::TakeMutex(platform.processes, platform.files, singleCopyMutex) ==
                            single_copy::AtSecondMatch::Refuse;
    tk::ListBox& list = processList();
    FillProcessList(platform.processes, list);
    for (int32_t i = 0; i < list.ListCount(); ++i) {
        if (!exe_name::EntryNamesExecutable(list.List(i))) continue;
        result.ExeFound = -1;
        if (mode != Mode::CountAndRefuse) continue;
        ++result.MatchCount;
        // Copies started together see each other: only the one that took
        // the mutex first goes on.
        if (result.MatchCount > 1 && refuseSecond) {
            // Let go of the name before the box: the copy that runs may end
            // while this box waits, and a start then must find no claim.
            if (singleCopyMutex != 0) platform.processes.CloseHandle(singleCopyMutex);
            singleCopyMutex = 0;
            runtime.MsgBox(kRefusalPrompt, tk::kMbOkOnly, std::string(kRefusalTitle));
            runtime.End();
        }
    }
    // Our own path, as the platform gives it for this process: a process
    // entry could name any program called like ours, or carry no path. In
    // UTF-16 and lowercased by the platform's rules for the whole text: an
    // ANSI path loses the characters its code page lacks, and lowercasing
    // it byte by byte changes double-byte characters.
    result.ExePath = platform.files.LowercasePath(platform.files.OwnExecutablePath());
    result.SettingsPath = settings::PlaceFile(platform, SettingsPathFor(result.ExePath), purpose);
    return result;
}

}  // namespace locator
