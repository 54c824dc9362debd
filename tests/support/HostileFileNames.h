#pragma once

#include <string>
#include <vector>

// Names a vault, an import or a peer could carry for a file, and the one plain file name each must become when the
// fallback is "attachment". Every place where such a name becomes a path walks this table.
struct HostileFileName {
    std::string label;
    std::string stored;
    std::string plain;
};

inline std::vector<HostileFileName> hostileFileNames()
{
    using namespace std::string_literals;
    const std::string longStem(300, 'a');
    std::string turkish;
    for (int i = 0; i < 200; ++i) {
        turkish += "\xC5\x9F"; // ş, two bytes
    }
    return {
        {"absolute path", "/home/user/.config/autostart/evil.desktop", "evil.desktop"},
        {"home shorthand", "~/.bashrc", "bashrc"},
        {"home alone", "~", "attachment"},
        {"another user's home", "~root", "root"},
        {"climbing out", "../../.ssh/authorized_keys", "authorized_keys"},
        {"parent", "..", "attachment"},
        {"current", ".", "attachment"},
        {"only dots", "...", "attachment"},
        {"empty", "", "attachment"},
        {"blanks only", "   ", "attachment"},
        {"hidden file", ".hidden", "hidden"},
        {"trailing slash", "notes/report.txt/", "report.txt"},
        {"root", "/", "attachment"},
        {"backslashes", "..\\..\\evil.exe", "\\..\\evil.exe"},
        {"right-to-left override", "invoice\xE2\x80\xAE" "fdp.exe", "invoice\\u202efdp.exe"},
        {"isolate", "a\xE2\x81\xA6" "b.txt", "a\\u2066b.txt"},
        {"NUL", "evil.desktop\0.txt"s, "evil.desktop\\x00.txt"},
        {"line breaks", "line\nbreak\r.txt", "line\\x0abreak\\x0d.txt"},
        {"escape sequence", "\x1b[31mred.txt", "\\x1b[31mred.txt"},
        {"C1 control", "a\xC2\x9B" "b.txt", "a\\u009bb.txt"},
        {"not UTF-8", "caf\xE9.txt", "caf\\xe9.txt"},
        {"blanks around", "  spaced name.txt \t", "spaced name.txt"},
        {"very long", longStem + ".pdf", std::string(251, 'a') + ".pdf"},
        {"very long, no extension", std::string(1000, 'b'), std::string(255, 'b')},
        {"very long, two-byte characters", turkish + ".txt", turkish.substr(0, 250) + ".txt"},
        {"plain", "report.pdf", "report.pdf"},
        {"plain Turkish", "\xC3\x96zge\xC3\xA7mi\xC5\x9F.pdf", "\xC3\x96zge\xC3\xA7mi\xC5\x9F.pdf"},
    };
}
