#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/services/EnvDiffEntry.h"
#include "kelo/core/services/ImportReport.h"
#include "vornkit/core/VornRandomSource.h"

// The one text form of an env bundle's entries, and its comparison with a .env file on disk.
// None of these operations fails: lines that form no entry are skipped.
namespace ImportExportEngine {

// Entries in text order, duplicate keys included, each with a fresh id; a leading byte-order mark is dropped. The "#" comment lines right above an
// entry are its comment, joined by LF, each without its "#" and the one space after it; an empty line clears
// them. Lines whose key or value would hold a NUL character are skipped, and counted in `skippedLines` when given,
// as are entries past the reading's budget (see DotEnvLeftOut).
[[nodiscard]] std::vector<EnvEntry> parseDotEnv(std::string_view text, VornRandomSource& random,
                                                std::size_t* skippedLines = nullptr);
// The same entries with nil ids, for readers that only look at keys and values.
[[nodiscard]] std::vector<EnvEntry> parseDotEnvLines(std::string_view text, std::size_t* skippedLines = nullptr);

// What a reading left out: the lines holding a NUL, and the entries past the reading's budget (ImportReport::Budget
// over the text's size), which are counted and not kept.
struct DotEnvLeftOut {
    std::size_t nulLines = 0;
    std::size_t overBudget = 0;
};
// The readings above, telling the two apart; the overloads above count both as skipped lines.
[[nodiscard]] std::vector<EnvEntry> parseDotEnv(std::string_view text, VornRandomSource& random,
                                                DotEnvLeftOut& leftOut, ImportReport::Allowance allowance = {});
[[nodiscard]] std::vector<EnvEntry> parseDotEnvLines(std::string_view text, DotEnvLeftOut& leftOut,
                                                     ImportReport::Allowance allowance = {});

// The .env text of the entries, one "KEY=value" line each (a "# comment" line first when the comment is not
// blank; a multi-line comment gives one comment line per line), joined and ended by LF; empty when nothing is
// written. Entries whose trimmed key is blank are skipped with their comment. A key starting with "#", "export "
// or a byte-order mark is written after "export ", which the reader strips. For every written entry, parseDotEnv gives back
// the trimmed key, the exact value and the comment (its line breaks as LF; a blank comment as none); an entry
// that no line can give back (a key holding "=", a line break or NUL, a value holding NUL) throws
// SSHAndEnvError::unwritableEnvEntry naming its key, and nothing is written.
[[nodiscard]] std::string serializeDotEnv(const std::vector<EnvEntry>& entries);

// True when the upper-cased key contains a word that names a secret (SECRET, KEY, TOKEN, PASS, ...).
[[nodiscard]] bool isLikelySecretEnvKey(std::string_view key);

// One result per distinct key of either side, in ascending key order; a repeated key's later value wins.
[[nodiscard]] std::vector<EnvDiffEntry> diffDotEnv(const std::vector<EnvEntry>& vaultEntries,
                                                   std::string_view diskContent);

} // namespace ImportExportEngine
