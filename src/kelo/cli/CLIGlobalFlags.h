#pragma once

#include <optional>
#include <string>
#include <vector>

// The options every vault command shares, taken out of its option words before it looks at anything else.
struct CLIGlobalFlags {
    static constexpr const char* vaultOption = "--vault";
    static constexpr const char* passwordStdinOption = "--password-stdin";

    std::optional<std::string> vaultPath; // the value of the last complete --vault
    bool passwordStdin = false;
    std::vector<std::string> remaining; // every other word, in order

    // One pass: "--vault" takes the next word whatever it looks like ("--vault" as the last word is dropped), and
    // "--vault=PATH" takes what follows the first "=", as most tools accept it; words are compared exactly,
    // case-sensitively.
    [[nodiscard]] static CLIGlobalFlags extract(const std::vector<std::string>& words);
    // The usage error of these options, told from the words alone: an empty --vault value, most often a variable
    // that was never set, which must not stand for the active vault. Nothing when they are usable.
    [[nodiscard]] std::optional<std::string> usageError() const;

    bool operator==(const CLIGlobalFlags&) const = default;
};
