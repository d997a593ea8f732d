// "&Aceptar" with the hidden process list at its 16-bit cap, against the
// first "&Aceptar" of the run, on the real program: real windows, the real
// platform calls. Only the program's own path is moved into a temporary
// folder, so the settings file it writes lands there.
//
//     accept_bench.exe [ACCEPTS_AT_CAP]
//
// Prints, one per line: "first_ms X", "cap_ms X" (the median), "ratio R",
// and exits 1 when the list does not stay at the cap with the newest
// snapshot whole, or when the program did not start as on a first run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/bench_support.h"
#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "tests/wine/test_backend.h"

#include <windows.h>
#include <tlhelp32.h>

namespace {

// The bare names of a fresh process snapshot, as the program's walk sees them.
std::vector<std::string> Snapshot() {
    std::vector<std::string> names;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry)) {
        names.emplace_back(entry.szExeFile);
    }
    CloseHandle(snap);
    return names;
}

std::string OwnBareName() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, n);
    size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool FileExists(const std::string& path) {
    DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int main(int argc, char** argv) {
    int accepts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::string folder = bench::MakeTempFolder("accept");
    std::string settingsFile = folder + "Settings.kvr";

    bench::RedirectedSystem system(folder + "talvo.exe");
    win32_test::TestBackend backend(system);
    tk::Runtime runtime(backend);
    Program program(runtime, system);
    runtime.Dispatch([&program] { program.Start(); });
    backend.PumpFor(0, nullptr);

    int failures = 0;
    auto fail = [&failures](const std::string& what) {
        std::printf("FAIL %s\n", what.c_str());
        ++failures;
    };
    if (!FileExists(settingsFile)) fail("the first start wrote no settings file beside the executable");
    Form2& form2 = program.form2.Get();
    tk::ListBox& list = program.form3->lstApp4;
    // The defaults of a first run: icon on, autostart off, so the accepts
    // below show no message box.
    if (form2.Check1[0]->Value() != 1 || form2.Check1[1]->Value() != 0) fail("the first-run boxes are not icon on, autostart off");

    auto timedAccept = [&] {
        double before = bench::NowMs();
        runtime.Dispatch([&form2] { form2.Command5.SetValue(true); });
        double took = bench::NowMs() - before;
        backend.PumpFor(0, nullptr);  // what the accept posted, outside the timing
        return took;
    };

    int startupCount = list.ListCount();
    double first = timedAccept();
    int afterFirst = list.ListCount();
    std::printf("list after start-up %d, after the first accept %d\n", startupCount, afterFirst);
    if (afterFirst <= startupCount) fail("the first accept added no snapshot");

    // Entries shaped like a full-path platform's, none naming the program.
    for (int i = 0; list.ListCount() < tk::ListBox::kMaxItems; ++i) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "C:\\WINDOWS\\SYSTEM\\PROCESS%05d.EXE", i);
        list.AddItem(entry);
    }
    backend.PumpFor(0, nullptr);

    std::string own = OwnBareName();
    std::vector<double> atCap;
    for (int i = 0; i < accepts; ++i) {
        atCap.push_back(timedAccept());
        if (list.ListCount() != tk::ListBox::kMaxItems) {
            fail("the list left its cap: " + std::to_string(list.ListCount()) + " entries");
        }
        // The newest snapshot is at the end and whole: this process is in it.
        size_t recent = Snapshot().size() + 4;  // a service may come or go
        const auto& items = list.Items();
        bool ownSeen = std::find(items.end() - static_cast<std::ptrdiff_t>(std::min(recent, items.size())),
                                 items.end(), own) != items.end();
        if (!ownSeen) fail("the newest snapshot is not at the end of the list");
    }
    if (!FileExists(settingsFile)) fail("the settings file is gone");

    double cap = Median(atCap);
    std::printf("first_ms %.3f\n", first);
    std::printf("cap_ms %.3f\n", cap);
    std::printf("cap_runs_ms");
    for (double t : atCap) std::printf(" %.3f", t);
    std::printf("\nratio %.3f\n", first > 0 ? cap / first : 0.0);
    std::fflush(stdout);

    DeleteFileA(settingsFile.c_str());
    RemoveDirectoryA(folder.c_str());
    // Straight out, as the program's own ending does: no handler runs.
    ExitProcess(failures ? 1 : 0);
}
