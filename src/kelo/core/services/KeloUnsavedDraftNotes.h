#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultItemKind.h"
#include "vornkit/core/VornUUID.h"

// Items whose edit a lock could not write (the vault file had been sealed under another password by then), kept
// for the next unlock of that vault, also in a later start of the program. Only the item's id and kind are
// written, with the vault's path: no title or other content of the vault reaches the disk in the clear.
//
// One line per note: the id, a tab, the kind's raw value, a tab, the vault's absolute path. A line that is not so
// is skipped; a path with a line break is not written.
namespace KeloUnsavedDraftNotes {

struct Note {
    std::filesystem::path vault;
    VornUUID id;
    VaultItemKind kind = VaultItemKind::login;

    bool operator==(const Note&) const = default;
};

inline constexpr std::string_view fileName = "unsaved-drafts";
// Larger files are not read; more notes are not kept (the oldest go).
inline constexpr std::size_t maximumBytes = 64 * 1024;
inline constexpr std::size_t maximumNotes = 64;

[[nodiscard]] std::vector<Note> parse(std::string_view text);
[[nodiscard]] std::string format(const std::vector<Note>& notes);

// The notes in `folder`; none when the file is missing, too large or unreadable.
[[nodiscard]] std::vector<Note> read(const std::filesystem::path& folder);
// Replaces the notes in `folder` (removes the file when there are none); throws when it cannot be written.
void write(const std::filesystem::path& folder, const std::vector<Note>& notes);

} // namespace KeloUnsavedDraftNotes
