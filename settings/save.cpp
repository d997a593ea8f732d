#include "settings/save.h"

#include "system/held.h"
#include "system/scratch_name.h"
#include "system/text16.h"

namespace settings {

namespace {

constexpr int kScratchAttempts = 64;
// A scratch file this old, and open nowhere, is a killed save's: a save
// takes moments.
constexpr uint64_t kLeftoverAge = 60ull * 10000000;  // a minute, in 100 ns

// The folder part of a path, with its last backslash; empty when there is none.
std::u16string FolderOf(const std::u16string& file) {
    size_t slash = file.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash + 1);
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Letter case of ASCII only: the program's sections and keys are ASCII.
bool SameNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::u16string Trimmed(const std::u16string& text) {
    size_t b = text.find_first_not_of(u" \t\r");
    size_t e = text.find_last_not_of(u" \t\r");
    return b == std::u16string::npos ? std::u16string() : text.substr(b, e - b + 1);
}

std::u16string Wide(const char* ascii) {
    std::u16string out;
    for (const char* c = ascii; *c; ++c) out += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return out;
}

// Scratch files that killed saves left in the folder, long enough ago that
// no save still works on them.
void RemoveLeftovers(sys::Files& files, sys::Clock& clock, const std::u16string& folder) {
    std::u16string pattern = folder + sys::kScratchPattern;
    uint64_t now = clock.SystemTimeNow();
    for (const sys::FoundFile& found : files.FindFiles(pattern.c_str())) {
        if (found.directory || !sys::IsScratchName(found.name)) continue;
        if (found.writeTime >= now || now - found.writeTime <= kLeftoverAge) continue;
        // One that a save still has open stays.
        std::u16string path = folder + found.name;
        files.RemoveIfUnused(path.c_str());
    }
}

// Makes a scratch file of its own beside `target`, open for writing; its
// name in `scratch`. Never one that is there already, whatever it is.
sys::Handle MakeScratch(sys::Files& files, const std::u16string& target, uint32_t* seed, std::u16string* scratch) {
    std::u16string folder = FolderOf(target);
    for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
        *scratch = NextScratchName(folder, seed);
        uint32_t error = 0;
        sys::Handle h = files.CreateNewFile(scratch->c_str(), &error);
        if (h != sys::kInvalidHandle) return h;
        // Taken by a file or a folder (the latter says "denied"): another name.
        bool taken = error == static_cast<uint32_t>(sys::kErrorFileExists) ||
                     error == static_cast<uint32_t>(sys::kErrorAlreadyExists) ||
                     (error == static_cast<uint32_t>(sys::kErrorAccessDenied) &&
                      files.FileAttributes(scratch->c_str()) != sys::kNoFileAttributes);
        if (!taken) return sys::kInvalidHandle;
    }
    return sys::kInvalidHandle;
}

bool InUse(uint32_t error) {
    return error == static_cast<uint32_t>(sys::kErrorAccessDenied) ||
           error == static_cast<uint32_t>(sys::kErrorSharingViolation);
}

bool HoldsAll(sys::Files& files, const std::u16string& path, const std::vector<Entry>& entries) {
    std::string bytes;
    uint32_t error = 0;
    if (!files.ReadWholeFile(path.c_str(), &bytes, &error)) return false;
    for (const Entry& e : entries) {
        if (!HoldsEntry(bytes, e)) return false;
    }
    return true;
}

bool WriteEach(sys::Files& files, const std::u16string& path, const std::vector<Entry>& entries) {
    const char16_t* file = path.empty() ? nullptr : path.c_str();
    bool ok = true;
    for (const Entry& e : entries) ok = files.WriteIniString(e.section, e.key, e.value, file) && ok;
    return ok;
}

// The profile functions refuse to write a read-only file; a rename would
// go over it (under Wine it does).
bool RefusesWrites(sys::Files& files, const std::u16string& path) {
    uint32_t attributes = files.FileAttributes(path.c_str());
    return attributes != sys::kNoFileAttributes && (attributes & (sys::kAttributeReadOnly | sys::kAttributeDirectory));
}

enum class OldFile { Read, Absent, Unreadable };

// The file's bytes as they are now. Only a file held by another program is
// worth a wait (within `patience`); one that is denied stays so.
OldFile ReadOld(sys::Files& files, sys::Clock& clock, const std::u16string& path, uint32_t patience, uint32_t* waited,
                std::string* old) {
    for (;;) {
        uint32_t error = 0;
        if (files.ReadWholeFile(path.c_str(), old, &error)) return OldFile::Read;
        if (error == static_cast<uint32_t>(sys::kErrorSharingViolation) && *waited < patience) {
            clock.Sleep(kStepMs);
            *waited += kStepMs;
            continue;
        }
        old->clear();
        return Missing(error) ? OldFile::Absent : OldFile::Unreadable;
    }
}

// Open elsewhere, sharing writing: written into, as the profile functions
// do, and read back, since a write that found no room may say it was done.
bool WriteInPlace(sys::Files& files, const std::u16string& path, const std::vector<Entry>& entries) {
    return WriteEach(files, path, entries) && HoldsAll(files, path, entries);
}

}  // namespace

bool Missing(uint32_t error) {
    return error == static_cast<uint32_t>(sys::kErrorFileNotFound) ||
           error == static_cast<uint32_t>(sys::kErrorPathNotFound);
}

std::u16string NextScratchName(const std::u16string& folder, uint32_t* seed) {
    *seed = *seed * 1103515245u + 12345u;
    return folder + sys::ScratchName(static_cast<uint16_t>(*seed >> 12));
}

uint32_t ScratchSeed(sys::Clock& clock, sys::Processes& processes) {
    return clock.TickCount() ^ (processes.CurrentProcessId() << 16);
}

bool HoldsEntry(const std::string& bytes, const Entry& entry) {
    std::u16string text;
    if (!sys::FromMarkedUtf16Le(bytes, &text)) {
        // In any code page the bytes of ASCII text stand for themselves.
        for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    const std::u16string section = Trimmed(Wide(entry.section)), key = Trimmed(Wide(entry.key)),
                         value = Trimmed(Wide(entry.value));
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find(u'\n', pos);
        std::u16string line = Trimmed(text.substr(pos, nl == std::u16string::npos ? std::u16string::npos : nl - pos));
        pos = nl == std::u16string::npos ? text.size() : nl + 1;
        if (!line.empty() && line[0] == u'[') {
            size_t close = line.rfind(u']');
            inSection = close != std::u16string::npos && SameNoCase(Trimmed(line.substr(1, close - 1)), section);
            continue;
        }
        size_t eq = line.find(u'=');
        if (inSection && eq != std::u16string::npos && SameNoCase(Trimmed(line.substr(0, eq)), key) &&
            Trimmed(line.substr(eq + 1)) == value)
            return true;
    }
    return false;
}

Replaced ReplaceThroughScratch(sys::Files& files, sys::Clock& clock, const std::u16string& target, uint32_t* seed,
                               const std::string& initial, const std::function<bool(const std::u16string&)>& fill,
                               uint32_t patienceMs, uint32_t* waited) {
    std::u16string scratch;
    bool ok;
    {
        sys::HeldFile h(files, MakeScratch(files, target, seed, &scratch));
        if (!h.Valid()) return Replaced::No;  // nothing made: nothing to remove
        ok = files.WriteToFile(h.Get(), initial);
    }
    ok = ok && fill(scratch);
    // On the disk before the rename makes it the file.
    ok = ok && files.FlushFile(scratch.c_str());
    Replaced result = Replaced::No;
    if (ok) {
        uint32_t error = 0, spent = 0;
        for (;;) {
            if (files.MoveFileOver(scratch.c_str(), target.c_str(), &error)) return Replaced::Yes;
            if (!InUse(error)) break;
            if (spent >= patienceMs) {
                // With no file there, only the scratch file can be the one held.
                if (files.FileAttributes(target.c_str()) != sys::kNoFileAttributes) result = Replaced::TargetInUse;
                break;
            }
            clock.Sleep(kStepMs);
            spent += kStepMs;
            if (waited) *waited += kStepMs;
        }
    }
    files.RemoveFile(scratch.c_str());  // made by this save, so its own to remove
    return result;
}

bool SaveEntries(Platform platform, const std::u16string& path, const std::vector<Entry>& entries,
                 FileTrouble* trouble, std::optional<uint32_t> seed) {
    auto failed = [&] {
        if (trouble) trouble->writeFailed = true;
        return false;
    };
    if (path.empty()) return WriteEach(platform.files, path, entries) || failed();
    if (RefusesWrites(platform.files, path)) return failed();
    // Once the handler's file has failed it, nothing more is waited for.
    const uint32_t patience = trouble && (trouble->readFailed || trouble->writeFailed) ? 0 : kPatienceMs;
    uint32_t waited = 0;
    std::string old;
    // Held, denied, or no folder: what is there stays.
    if (ReadOld(platform.files, platform.clock, path, patience, &waited, &old) == OldFile::Unreadable) return failed();
    RemoveLeftovers(platform.files, platform.clock, FolderOf(path));
    // The profile functions may report a write that found no room as
    // done (Wine's do): the scratch file must hold every entry before
    // it takes the file's place.
    auto fill = [&](const std::u16string& scratch) {
        return WriteEach(platform.files, scratch, entries) && HoldsAll(platform.files, scratch, entries);
    };
    uint32_t next = seed ? *seed : ScratchSeed(platform.clock, platform.processes);
    uint32_t patienceLeft = patience > waited ? patience - waited : 0;
    switch (ReplaceThroughScratch(platform.files, platform.clock, path, &next, old, fill, patienceLeft, &waited)) {
        case Replaced::Yes:
            return true;
        case Replaced::TargetInUse:
            return WriteInPlace(platform.files, path, entries) || failed();
        case Replaced::No:
            break;
    }
    return failed();
}

bool CopyReplacing(Platform platform, const std::u16string& from, const std::u16string& to,
                   std::optional<uint32_t> seed) {
    uint32_t attributes = platform.files.FileAttributes(to.c_str());
    if (attributes != sys::kNoFileAttributes && (attributes & sys::kAttributeReadOnly)) return false;
    uint32_t next = seed ? *seed : ScratchSeed(platform.clock, platform.processes);
    // Onto the scratch file just made, which is its own.
    auto fill = [&](const std::u16string& scratch) {
        return platform.files.CopyFileTo(from.c_str(), scratch.c_str(), true);
    };
    return ReplaceThroughScratch(platform.files, platform.clock, to, &next, std::string(), fill, 0, nullptr) ==
           Replaced::Yes;
}

}  // namespace settings
