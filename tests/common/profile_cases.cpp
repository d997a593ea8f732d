/*
 * Tables what reading and writing an initialization file must give, and plays a case through a
 * given platform. The runner lays the initial file, does the reads and writes in order on one
 * path, then takes the file back; it judges nothing and leaves the comparison to its caller. File
 * access comes in as two callbacks, so the same runner serves real files and the fake's map.
 */
#include "profile_cases.h"

#include <vector>

#include "system/fake/system.h"
#include "system/text16.h"

namespace {

using Op = ProfileOp;
using namespace std::string_literals;

// Repeats a to z, so a cut at the wrong place shows in the text; Long(28) ends in "ab".
std::string Long(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

const char* const kFirstRunFile =
    "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\n";

}  // namespace

// An absent expectedFile leaves the file unchecked, as in the cases that only read; an absent
// initial means no file. A read without a size gets 255, so of the 300 letters 254 come back,
// leaving room for the NUL.
const std::vector<ProfileCase>& ProfileCases() {
    static const std::string long300 = Long(300);
    static const std::string long300File = "[PREFERENCIAS]\r\nMOSTRARENBARRA=" + long300 + "\r\n";
    // The NUL case needs the s suffix, since a plain literal turned into a string would end at its
    // first NUL. In the garbage case the literal is split after \xfe because the E of ERAL is a
    // hex digit and would join the escape.
    static const std::vector<ProfileCase> cases = {
        {"missing file gives the default", std::nullopt,
         {{Op::Read, "GENERAL", "EXISTEESTEARCHIVO", "-1"}}, {"-1"}, std::nullopt},
        {"first run writes three keys in order", std::nullopt,
         {{Op::Read, "GENERAL", "EXISTEESTEARCHIVO", "-1"},
          {Op::Write, "GENERAL", "EXISTEESTEARCHIVO", "1"},
          {Op::Write, "PREFERENCIAS", "MOSTRARENBARRA", "1"},
          {Op::Write, "PREFERENCIAS", "EJECUTARALINI", "0"},
          {Op::Read, "GENERAL", "EXISTEESTEARCHIVO", "-1"}},
         {"-1", "1"}, std::string(kFirstRunFile)},
        {"sections and keys match in any case, blanks around are ignored",
         std::string("[general]\r\n  existeestearchivo  =   1  \r\n"),
         {{Op::Read, "GENERAL", "EXISTEESTEARCHIVO", "-1"}}, {"1"}, std::nullopt},
        {"an empty value reads as nothing", std::string("[PREFERENCIAS]\r\nMOSTRARENBARRA=\r\n"),
         {{Op::Read, "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste"}}, {""}, std::nullopt},
        {"a missing key gives the default", std::string("[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\n"),
         {{Op::Read, "PREFERENCIAS", "EJECUTARALINI", "NoExiste"},
          {Op::Read, "GENERAL", "MOSTRARENBARRA", "NoExiste"}},
         {"NoExiste", "NoExiste"}, std::nullopt},
        {"a long value is cut to the buffer less its NUL", long300File,
         {{Op::Read, "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste"}}, {long300.substr(0, 254)}, std::nullopt},
        {"values are text, not numbers", std::string("[PREFERENCIAS]\nMOSTRARENBARRA=0abc\nEJECUTARALINI=01\n"),
         {{Op::Read, "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste"},
          {Op::Read, "PREFERENCIAS", "EJECUTARALINI", "NoExiste"}},
         {"0abc", "01"}, std::nullopt},
        {"matching quotes are taken off", std::string("[PREFERENCIAS]\r\nMOSTRARENBARRA=\"1\"\r\n"),
         {{Op::Read, "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste"}}, {"1"}, std::nullopt},
        {"the first of two equal keys counts",
         std::string("[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\nMOSTRARENBARRA=1\r\n"),
         {{Op::Read, "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste"}}, {"0"}, std::nullopt},
        {"a line without = is no value", std::string("[GENERAL]\r\nEXISTEESTEARCHIVO\r\n;EXISTEESTEARCHIVO=1\r\n"),
         {{Op::Read, "GENERAL", "EXISTEESTEARCHIVO", "-1"}}, {"-1"}, std::nullopt},
        {"garbage gives the defaults", std::string("\x01\x02\xff[GEN\xfe" "ERAL\x7f\r\n=\x80\x81\r\n\r\n[]\r\n"),
         {{Op::Read, "GENERAL", "EXISTEESTEARCHIVO", "-1"}}, {"-1"}, std::nullopt},
        {"NUL bytes end a name or value, not the file",
         "[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n\0\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\0x\r\nEJEC\0UTARALINI=1\r\n"s,
         {{Op::Read, "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste"}, {Op::Read, "GENERAL", "EXISTEESTEARCHIVO", "-1"},
          {Op::Read, "PREFERENCIAS", "EJECUTARALINI", "NoExiste"}, {Op::Read, "PREFERENCIAS", "EJEC", "NoExiste"}},
         {"0", "1", "NoExiste", "1"}, std::nullopt},
        {"a write replaces the value and keeps the rest",
         std::string("[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nmostrarenbarra=0\r\nOTRA=x\r\n"),
         {{Op::Write, "PREFERENCIAS", "MOSTRARENBARRA", "1"},
          {Op::Read, "PREFERENCIAS", "MOSTRARENBARRA", "NoExiste"}},
         {"1"}, std::string("[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nmostrarenbarra=1\r\nOTRA=x\r\n")},
        {"a write adds a missing section at the end", std::string("[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n"),
         {{Op::Write, "PREFERENCIAS", "EJECUTARALINI", "1"}}, {},
         std::string("[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nEJECUTARALINI=1\r\n")},
        {"a small buffer cuts the value", std::string("[GENERAL]\r\nEXISTEESTEARCHIVO=12345\r\n"),
         {{Op::Read, "GENERAL", "EXISTEESTEARCHIVO", "-1", 3}}, {"12"}, std::nullopt},
    };
    return cases;
}

ProfileOutcome RunProfileCase(sys::System& system, const ProfileCase& c, const std::string& path,
                              const std::function<void(const std::optional<std::string>&)>& setFile,
                              const std::function<std::optional<std::string>()>& getFile) {
    setFile(c.initial);
    ProfileOutcome out;
    const std::u16string file = sys::Utf16(path);
    for (const ProfileOp& op : c.ops) {
        if (op.kind == ProfileOp::Read) {
            // One byte more than the platform is told of, filled with 0x5a, so that bytes the call
            // leaves alone do not look like a terminator.
            std::vector<char> buffer(op.size + 1, '\x5a');
            uint32_t count = system.ReadIniString(op.section, op.key, op.value, buffer.data(), op.size,
                                                  file.c_str());
            out.counts.push_back(count);
            // The text is taken by the returned count, not up to a NUL: 12345 read with size 3
            // should give 2 and "12". The clamp keeps an oversized count from reading past the
            // buffer.
            out.reads.emplace_back(buffer.data(), count < buffer.size() ? count : buffer.size());
        } else {
            // The result is dropped; a failed write shows only in a later read or in the final
            // file.
            system.WriteIniString(op.section, op.key, op.value, file.c_str());
        }
    }
    // Taken after the last operation, also when the case expects no particular file.
    out.file = getFile();
    return out;
}

ProfileOutcome RunProfileCaseOnFake(const ProfileCase& c, const std::string& path) {
    // A new fake for each run, so no file is left over from another case.
    sys::FakeSystem fake;
    return RunProfileCase(
        fake, c, path,
        [&](const std::optional<std::string>& initial) {
            // With no initial text the path gets no entry, which is not the same as an empty file.
            if (initial) fake.files[path] = *initial;
        },
        [&]() -> std::optional<std::string> {
            // Uses find because indexing the map would add an empty file where there was none.
            auto it = fake.files.find(path);
            if (it == fake.files.end()) return std::nullopt;
            return it->second;
        });
}
