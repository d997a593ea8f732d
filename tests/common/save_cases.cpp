#include "save_cases.h"

#include "settings/save.h"
#include "settings/settings.h"
#include "system/text16.h"

namespace {

const char* const kOld = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\n";
const char* const kNew = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\nEJECUTARALINI=1\r\n";
// An accept's values, in the order it writes them.
const std::vector<settings::Entry> kAccept = {
    {"PREFERENCIAS", "MOSTRARENBARRA", "0"},
    {"PREFERENCIAS", "EJECUTARALINI", "1"},
    {"GENERAL", "EXISTEESTEARCHIVO", "1"},
};
constexpr uint32_t kSeed = 20261231;

std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

}  // namespace

std::vector<SaveCaseOutcome> RunSaveCases(SaveWorld& world) {
    sys::System& system = world.System();
    std::vector<SaveCaseOutcome> out;
    auto check = [&](const std::string& what, const std::string& got, const std::string& expected) {
        out.push_back({what, got, expected});
    };
    auto save = [&](const std::string& path, std::optional<uint32_t> seed = std::nullopt) {
        settings::FileTrouble trouble;
        bool ok = settings::SaveEntries(system, sys::Utf16(path), kAccept, &trouble, seed);
        return std::string(ok ? "saved" : "failed") + (trouble.writeFailed ? ", trouble" : "");
    };
    auto read = [&](const std::string& path) {
        settings::SettingBuffer buffer;
        bool ok = settings::ReadSetting(system, buffer, sys::Utf16(path), "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste");
        return ok ? buffer.SettingValue : std::string("unread");
    };

    {
        const std::string folder = world.Folder(), file = folder + "Settings.kvr";
        check("a save where there is no file", save(file), "saved");
        check("makes it with the values in the order written", world.Get(file).value_or("(none)"),
              "[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\nEJECUTARALINI=1\r\n[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n");
        world.Put(file, kOld);
        check("a save over a stored file", save(file), "saved");
        check("keeps its keys in their order", world.Get(file).value_or("(none)"), kNew);
        check("and leaves nothing beside it", Join(world.Names(folder)), "Settings.kvr");
    }

    // Another program has the file open, sharing it so (or not at all).
    struct Holder {
        const char* what;
        uint32_t share;
        const char* read;
        const char* saved;
        const char* after;
    };
    const Holder holders[] = {
        {"sharing nothing", 0, "unread", "failed, trouble", kOld},
        {"sharing reading", 1, "1", "failed, trouble", kOld},
        {"sharing reading and writing", 3, "1", "saved", kNew},
        {"sharing reading, writing and deleting", 7, "1", "saved", kNew},
    };
    for (const Holder& h : holders) {
        const std::string folder = world.Folder(), file = folder + "Settings.kvr";
        const std::string what = std::string("a file held ") + h.what;
        world.Put(file, kOld);
        world.Hold(file, h.share);
        check(what + ": read", read(file), h.read);
        check(what + ": saved", save(file), h.saved);
        world.Release(file);
        check(what + ": the file after", world.Get(file).value_or("(none)"), h.after);
        check(what + ": nothing left beside it", Join(world.Names(folder)), "Settings.kvr");
    }

    {
        // The name the save tries first is taken: by a file of the user's,
        // and by a folder.
        for (bool folderThere : {false, true}) {
            const std::string folder = world.Folder(), file = folder + "Settings.kvr";
            uint32_t seed = kSeed;
            const std::string first = sys::Utf8(settings::NextScratchName(sys::Utf16(folder), &seed));
            const std::string name = first.substr(folder.size());
            const std::string what = folderThere ? "a folder under the first scratch name" : "a file under the first scratch name";
            world.Put(file, kOld);
            if (folderThere)
                world.MakeFolder(first);
            else
                world.Put(first, "mis notas");
            check(what + ": saved", save(file, kSeed), "saved");
            check(what + ": the file", world.Get(file).value_or("(none)"), kNew);
            if (!folderThere) check(what + ": is left as it was", world.Get(first).value_or("(none)"), "mis notas");
            check(what + ": and nothing else is left", Join(world.Names(folder)), "Settings.kvr " + name);
        }
    }

    {
        const std::string folder = world.Folder(), file = folder + "Settings.kvr";
        world.Put(file, kOld);
        world.MarkReadOnly(file);
        check("a read-only file: saved", save(file), "failed, trouble");
        check("a read-only file: as it was", world.Get(file).value_or("(none)"), kOld);
        check("a read-only file: nothing left beside it", Join(world.Names(folder)), "Settings.kvr");
    }

    {
        // Scratch files of killed saves go once older than any save takes;
        // one a save may still be working on, and other names, stay.
        const std::string folder = world.Folder(), file = folder + "Settings.kvr";
        world.Put(file, kOld);
        world.Put(folder + "~kvr1A2B.tmp", "[GENERAL]\r\n", 60);
        world.Put(folder + "~kvr3C4D.tmp", "[GENERAL]\r\n");
        world.Put(folder + "~kvrnota.tmp", "mis notas", 60);
        check("with scratch files of killed saves: saved", save(file), "saved");
        check("the old one goes, the others stay", Join(world.Names(folder)), "Settings.kvr ~kvr3C4D.tmp ~kvrnota.tmp");
    }

    {
        const std::string folder = world.Folder(), from = folder + "Settings.kvr", to = folder + "Copia.kvr";
        world.Put(from, kNew, 90);
        world.Put(to, kOld);
        uint64_t fromTime = 0, toTime = 0;
        bool copied = settings::CopyReplacing(system, sys::Utf16(from), sys::Utf16(to), kSeed);
        system.FileWriteTime(sys::Utf16(from).c_str(), &fromTime);
        system.FileWriteTime(sys::Utf16(to).c_str(), &toTime);
        check("a replacing copy", copied ? "copied" : "failed", "copied");
        check("has the bytes", world.Get(to).value_or("(none)"), kNew);
        check("and the write time", fromTime == toTime ? "the same" : "another", "the same");
        check("and leaves nothing beside", Join(world.Names(folder)), "Copia.kvr Settings.kvr");
    }
    return out;
}
