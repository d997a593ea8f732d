// How a settings file is saved: the new file is made on a scratch file of
// the program's own beside it, by the platform's profile functions,
// checked, put on the disk and renamed over the file in one step, so that
// a kill or a power cut at any moment leaves the old file or the new one,
// never a part of either. A file another program has open (sharing it) is
// written straight into, as the profile functions themselves do, once the
// rename has been refused for as long as a held file is waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "system/clock.h"
#include "system/files.h"
#include "system/processes.h"
#include "system/registry.h"

namespace settings {

// What the settings use of the platform, and all they see of it: the
// files, the registry (the autostart value), the clock (the waits for a
// held file, the age of leftovers) and this process's id (with the clock,
// the seed of scratch names); never windows. Made from anything that is
// all four, such as the program's whole platform.
struct Platform {
    sys::Files& files;
    sys::Registry& registry;
    sys::Clock& clock;
    sys::Processes& processes;

    Platform(sys::Files& f, sys::Registry& r, sys::Clock& c, sys::Processes& p)
        : files(f), registry(r), clock(c), processes(p) {}
    // Implicit, so that a whole platform is passed as it is.
    template <class All, class = std::enable_if_t<std::is_base_of_v<sys::Files, All> &&
                                                  std::is_base_of_v<sys::Registry, All> &&
                                                  std::is_base_of_v<sys::Clock, All> &&
                                                  std::is_base_of_v<sys::Processes, All>>>
    Platform(All& all) : Platform(all, all, all, all) {}
};

// How long a file that another program holds is waited for, and in what steps.
constexpr uint32_t kPatienceMs = 1000;
constexpr uint32_t kStepMs = 50;

// What went wrong with the settings file during one handler: once a read
// or a write has failed, waited for or not, no later one of the handler
// waits for the file.
struct FileTrouble {
    bool readFailed = false;
    bool writeFailed = false;
};

// The platform's errors for a file that is not there: not found, or no
// folder for it.
bool Missing(uint32_t error);

// One value of an initialization file, ANSI.
struct Entry {
    const char* section;
    const char* key;
    const char* value;
};

// A scratch file's name in `folder` (sys::ScratchName) from a seed, which
// steps on to the seed of the next name.
std::u16string NextScratchName(const std::u16string& folder, uint32_t* seed);
// A seed that differs between processes and moments.
uint32_t ScratchSeed(sys::Clock& clock, sys::Processes& processes);

// Whether the bytes of an initialization file hold the entry: its section,
// and in it the key (in any letter case, as the profile functions look it
// up) with the value. UTF-16 where the file starts with its byte order
// mark, as the profile functions then write it; else 8-bit text.
bool HoldsEntry(const std::string& bytes, const Entry& entry);

enum class Replaced {
    Yes,
    // The rename was refused all along because another program has the
    // file open; the file is as it was.
    TargetInUse,
    No,
};

// The one scratch-and-replace: a scratch file of its own beside `target`
// (made new: never a file that is there already) gets `initial`, then,
// closed, `fill` makes the rest of the new file on it by its path; the
// scratch file is flushed and renamed over `target`. A rename refused
// because a file is open elsewhere (the target, or the new scratch file,
// which a scanner may open as it is made) is tried again for up to
// `patienceMs` (the waits added to `*waited`). The scratch file is removed on every way
// that does not end in the rename.
Replaced ReplaceThroughScratch(sys::Files& files, sys::Clock& clock, const std::u16string& target, uint32_t* seed,
                               const std::string& initial, const std::function<bool(const std::u16string&)>& fill,
                               uint32_t patienceMs, uint32_t* waited);

// Stores the entries in the file at `path` in one change: all of them or
// none. An empty path passes no file name to the platform (one write per
// entry). A file that another program holds is waited for; false when the
// values could not be stored, and then `trouble` says so. `seed` names the
// first scratch file (ScratchSeed when not given).
bool SaveEntries(Platform platform, const std::u16string& path, const std::vector<Entry>& entries,
                 FileTrouble* trouble = nullptr, std::optional<uint32_t> seed = std::nullopt);

// Copies `from` over `to` in one step (the copy is made beside `to` and
// renamed over it), keeping its write time; false when `to` is as it was.
bool CopyReplacing(Platform platform, const std::u16string& from, const std::u16string& to,
                   std::optional<uint32_t> seed = std::nullopt);

}  // namespace settings
