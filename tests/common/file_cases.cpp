/*
 * Runs a fixed sequence of file operations through the platform interface and records what came
 * back next to what Windows is expected to answer. The lambdas turn the results they wrap into
 * text or an optional time, and check appends the pairs to the returned list without comparing
 * them, so the verdict is the caller's. The cases share files on the world's disk and build on one
 * another: the file written first is later held, released, rewritten and copied. Their order
 * therefore matters, and a new case has to leave behind the state that the following ones expect.
 */
#include "file_cases.h"

#include "system/text16.h"

namespace {

std::string Num(uint64_t n) { return std::to_string(n); }

}  // namespace

std::vector<FileCaseOutcome> RunFileCases(FileWorld& world) {
    sys::System& system = world.System();
    std::vector<FileCaseOutcome> out;
    // Records only: a mismatch stops nothing, so later cases still run on whatever state the
    // earlier ones left.
    auto check = [&](const char* what, const std::string& got, const std::string& expected) {
        out.push_back({what, got, expected});
    };
    const std::string folder = world.Folder();
    // The exact bytes expected of a newly made settings file: section line, then key line, both
    // ending in CR LF, with no byte order mark before them.
    const std::string stored = "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n";
    // The default "-1" differs from the values stored here, so a file that cannot be read shows up
    // as "-1" and not as an empty string.
    auto read = [&](const std::string& path) {
        char buffer[256] = {};
        std::u16string file = sys::Utf16(path);
        uint32_t n = system.ReadIniString("GENERAL", "EXISTEESTEARCHIVO", "-1", buffer, 255, file.c_str());
        return std::string(buffer, n);
    };
    auto write = [&](const std::string& path, const char* value) {
        std::u16string file = sys::Utf16(path);
        return system.WriteIniString("GENERAL", "EXISTEESTEARCHIVO", value, file.c_str());
    };
    // Gives the Win32 error code as text, "0" for success. The handle is closed at once, because
    // one left open could disturb the later writes and copies of the same file.
    auto open = [&](const std::string& path) {
        uint32_t error = 0;
        std::u16string file = sys::Utf16(path);
        sys::Handle h = system.OpenFileShared(file.c_str(), &error);
        if (h != sys::kInvalidHandle) system.CloseFile(h);
        return Num(error);
    };
    // "0" means nothing refuses the replacement. Both ways of asking, with and without byTrial,
    // are expected to agree wherever the cases try both.
    auto replaceable = [&](const std::string& path, bool byTrial = false) {
        std::u16string file = sys::Utf16(path);
        return Num(system.ReplaceRefusal(file.c_str(), byTrial));
    };
    // An empty optional keeps a failed call apart from a time whose value is 0.
    auto time = [&](const std::string& path) {
        uint64_t t = 0;
        std::u16string file = sys::Utf16(path);
        return system.FileWriteTime(file.c_str(), &t) ? std::optional<uint64_t>(t) : std::nullopt;
    };

    // Cyrillic, Greek and accented Latin capitals must change along with the ASCII ones, while
    // kana, which have no case, must come through untouched.
    check("lowercased by the platform's rules, whole",
          sys::Utf8(system.LowercasePath(sys::Utf16("C:\\ПРОГРАММЫ\\ΕΛΛΗΝΙΚΑ\\CANCIÓN ÑANDÚ\\ÁRBOL\\アプリ\\ダウンロード\\TALVO.EXE"))),
          "c:\\программы\\ελληνικα\\canción ñandú\\árbol\\アプリ\\ダウンロード\\talvo.exe");

    const std::string unicode = folder + "Программы ダウンロード Ñandú";
    world.MakeFolder(unicode);
    const std::string file = unicode + "\\Settings.kvr";
    check("a write by a path no code page can write", write(file, "1") ? "stored" : "failed", "stored");
    check("the file it made", world.Get(file).value_or("(none)"), stored);
    check("a read by that path", read(file), "1");

    // 2 is ERROR_FILE_NOT_FOUND.
    check("opening a file that is not there", open(folder + "nada.kvr"), "2");
    check("opening a file that is there", open(file), "0");
    check("a file that is there can be replaced", replaceable(file), "0");
    check("and by trial", replaceable(file, true), "0");
    check("a file not there yet can be made", replaceable(folder + "nuevo.kvr"), "0");
    check("and by trial", replaceable(folder + "nuevo.kvr", true), "0");
    // MAX_PATH is 260 with the closing null, so 259 characters is the longest path that fits. A
    // folder of 20 characters gets 240 x's, 260 in all, and the answer is 206,
    // ERROR_FILENAME_EXCED_RANGE. The size is counted in UTF-8 bytes, so the sum is exact for an
    // ASCII folder, which must also be shorter than 260.
    check("a path of 260 characters is past the limit", replaceable(folder + std::string(260 - folder.size(), 'x')),
          "206");
    check("a file that is there has a write time", time(file) ? "a time" : "none", "a time");
    check("one that is not there has none", time(folder + "nada.kvr") ? "a time" : "none", "none");
    check("nor has a folder", time(unicode) ? "a time" : "none", "none");

    // Until Release, opening gives 32, ERROR_SHARING_VIOLATION, and reads fall back to the
    // default. ReplaceRefusal must still answer 0, unlike for the read-only file below.
    world.Hold(file);
    check("opening a file another program holds", open(file), "32");
    check("reading it gives the default", read(file), "-1");
    check("writing it fails", write(file, "0") ? "stored" : "failed", "failed");
    check("a held file still counts as one that can be written", replaceable(file), "0");
    check("and by trial", replaceable(file, true), "0");
    check("a held file has its write time", time(file) ? "a time" : "none", "a time");
    world.Release(file);
    // The refused write tried to store 0, so finding 1 here shows that it changed nothing.
    check("and leaves it whole", world.Get(file).value_or("(none)"), stored);

    const std::string locked = folder + "solo lectura.kvr";
    world.Put(locked, stored);
    world.MarkReadOnly(locked);
    // 5 is ERROR_ACCESS_DENIED.
    check("a read-only file cannot be replaced", replaceable(locked), "5");
    check("nor by trial", replaceable(locked, true), "5");
    check("nor written", write(locked, "0") ? "stored" : "failed", "failed");
    const std::string copy = unicode + "\\copia.kvr";
    std::u16string from = sys::Utf16(locked), to = sys::Utf16(copy);
    check("its copy is made", system.CopyFileTo(from.c_str(), to.c_str(), false) ? "copied" : "failed", "copied");
    check("with its bytes", world.Get(copy).value_or("(none)"), stored);
    check("and its write time", time(copy) == time(locked) ? "the same" : "another", "the same");
    // CopyFileW carries the read-only attribute over to the copy, so this answer needs CopyFileTo
    // to clear it afterwards.
    check("and can be written", replaceable(copy), "0");
    check("a copy onto a file that is there fails",
          system.CopyFileTo(from.c_str(), to.c_str(), false) ? "copied" : "failed", "failed");
    std::u16string newer = sys::Utf16(file);
    // The copy still holds 1 from the read-only file. Storing 2 in the source lets the next checks
    // tell a real replacement from a copy left as it was.
    write(file, "2");
    check("unless it replaces it",
          system.CopyFileTo(newer.c_str(), to.c_str(), true) ? "copied" : "failed", "copied");
    check("with the new bytes", world.Get(copy).value_or("(none)"), "[GENERAL]\r\nEXISTEESTEARCHIVO=2\r\n");
    check("and the new time", time(copy) == time(file) ? "the same" : "another", "the same");
    // The roles turn round here: `from`, the read-only source of the first copy, is now the
    // destination.
    check("a replacing copy onto a read-only file fails",
          system.CopyFileTo(newer.c_str(), from.c_str(), true) ? "copied" : "failed", "failed");
    std::u16string again = sys::Utf16(unicode);
    // CreateDirectoryW itself fails on an existing folder, so true from MakeDirectory means that
    // the folder is there, not that this call made it.
    check("making a folder that is there", system.MakeDirectory(again.c_str()) ? "there" : "failed", "there");
    return out;
}
