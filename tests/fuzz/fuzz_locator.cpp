// The locator over arbitrary process entries and own paths. Input: lines;
// the first is our own path, the rest are the process entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/locator.h"
#include "app/single_copy.h"
#include "fuzz_program.h"
#include "toolkit/numeric.h"
#include "system/text16.h"

namespace {

std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    return lines;
}

// What the platform's record can carry: up to 259 characters before a NUL.
std::string AsListed(const std::string& entry) {
    return tk::UpToNul(entry).substr(0, 259);
}

bool NamesUs(const std::string& listed) {
    std::string lower = tk::Lowercase(listed);
    const std::string target = "talvo.exe";
    if (lower.size() < target.size() || lower.compare(lower.size() - target.size(), target.size(), target) != 0)
        return false;
    return lower.size() == target.size() || lower[lower.size() - target.size() - 1] == '\\';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines = Lines(data, size);
    // A renamed copy is never counted: it takes no mutex and is refused
    // at a second match whoever came first.
    std::string ownName = tk::UpToNul(lines[0]);
    bool renamed = !ownName.empty() && !NamesUs(ownName);
    for (int run = 0; run < 3; ++run) {
        bool counting = run > 0, anotherFirst = run == 2;
        FuzzProgram f;
        f.system.ownPath = lines[0];
        f.system.processes.assign(lines.begin() + 1, lines.end());
        if (anotherFirst) f.system.mutexesElsewhere = {single_copy::kSessionMutexName};
        locator::Result r;
        f.backend.Run([&] {
            r = f.program.Locate(counting ? locator::Mode::CountAndRefuse : locator::Mode::Plain);
        });

        int expected = 0;
        for (const std::string& e : f.system.processes) expected += NamesUs(AsListed(e)) ? 1 : 0;
        if (counting) {
            bool refused = expected > 1 && (anotherFirst || renamed);
            FUZZ_CHECK(f.backend.Ended() == refused);
            // A refused copy lets go of the name before its box.
            FUZZ_CHECK(f.system.MutexesHeld().size() == (renamed || refused ? 0u : 1u));
            if (refused) continue;  // ended inside the scan
            FUZZ_CHECK(r.MatchCount == expected);
        }
        FUZZ_CHECK((r.ExeFound != 0) == (expected > 0));
        FUZZ_CHECK(f.program.form3->lstApp4.ListCount() == static_cast<int>(f.system.processes.size()));

        // Our own path, lowercased and whole; the settings file beside it,
        // or in the user's folder when it would pass the path limit.
        std::u16string own = f.system.LowercasePath(sys::Utf16(tk::UpToNul(lines[0])));
        FUZZ_CHECK(r.ExePath == own);
        size_t slash = own.rfind(u'\\');
        if (slash == std::u16string::npos || slash == 0) {
            FUZZ_CHECK(r.SettingsPath.empty());
        } else if (slash + 1 + 12 > f.system.maxPath) {
            FUZZ_CHECK(r.SettingsPath == sys::Utf16(f.system.localAppData + "\\Talvora\\Settings.kvr"));
        } else {
            FUZZ_CHECK(r.SettingsPath == own.substr(0, slash + 1) + u"Settings.kvr");
        }
    }
    return 0;
}
