#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItemKind.h"
#include "vornkit/core/VornUUID.h"

// Items whose edit a lock could not write as the user left it (the vault file had been sealed under another
// password by then, the program ended before the write was done, the draft had no title), kept for the next
// unlock of that vault, also in a later start of the program. Only the item's id and kind are written, with why,
// the vault's path and a digest that tells the vault apart wherever it lies: no title or other content of the vault
// reaches the disk in the clear.
//
// One line per note: the id, a tab, the kind's raw value, a tab, then for every reason but the first the reason's
// name and a tab, then the vault's absolute path, then a tab and `identityMarker` with the vault's identity. A
// line that is not so is skipped; a path with a line break is not written. Builds before the identity read the
// marked field as the end of the path, and write it back as it was.
namespace KeloUnsavedDraftNotes {

enum class Reason {
    // The editor's draft: the file had another master password at the lock, and nothing was written.
    draftNotWritten,
    // The editor's draft had a blank title: it was saved under a title the program gave it, or the one it had.
    draftUntitled,
    // The editor's draft was on its way to the file when the program ended; whether it got there is not known.
    draftUnconfirmed,
    // A change the session held that the file could not take at the lock: nothing of it was written.
    changeNotWritten,
    // A change kept at a lock under a master password the vault no longer has: never opened with that password,
    // so nothing of it was written.
    changeKeptUnderOldPassword,
};

struct Note {
    std::filesystem::path vault;
    VornUUID id;
    VaultItemKind kind = VaultItemKind::login;
    Reason reason = Reason::draftNotWritten;
    // The vault's identity (vaultIdentity); empty in the notes of builds before it, which are known by path only.
    std::string identity;

    bool operator==(const Note&) const = default;
};

inline constexpr std::string_view identityMarker = "vault:";
inline constexpr std::size_t identityLength = 32;

// What a vault is, wherever its file lies and whatever its password: lower-case hex digits of a digest of its
// creation time and name, which no save, merge or password change alters. A copy of the file is the same vault.
[[nodiscard]] std::string vaultIdentity(const VaultDocument& document);
// Whether a note is of the vault with `identity` now unlocked at `vault`: by its identity where it has one,
// wherever that vault lies now; a note of an older build by the path alone.
[[nodiscard]] bool belongsTo(const Note& note, const std::filesystem::path& vault, std::string_view identity);

// The folder of the notes of a program whose files lie in `base`: one of their own, so that another process
// writing in the vault's folder never holds a note up.
[[nodiscard]] std::filesystem::path folderIn(const std::filesystem::path& base);

inline constexpr std::string_view fileName = "unsaved-drafts";
// More notes are not kept (the oldest go); a note of a longer path is not kept either.
inline constexpr std::size_t maximumNotes = 64;
inline constexpr std::size_t maximumPathBytes = 4096;
// A line holds its path and, in the other fields, far fewer bytes than this.
inline constexpr std::size_t maximumLineBytesBesidesPath = 256;
// Larger files are not read: more than the longest file written.
inline constexpr std::size_t maximumBytes = maximumNotes * (maximumPathBytes + maximumLineBytesBesidesPath);

[[nodiscard]] std::vector<Note> parse(std::string_view text);
[[nodiscard]] std::string format(const std::vector<Note>& notes);

// The notes in `folder`; none when the file is missing, too large or unreadable.
[[nodiscard]] std::vector<Note> read(const std::filesystem::path& folder);
// Replaces the notes in `folder` (removes the file when there are none); throws when it cannot be written.
void write(const std::filesystem::path& folder, const std::vector<Note>& notes);

// Read, change and write under one lock of this process (the notes are written from more than one thread). Each
// throws when the file cannot be written.
void add(const std::filesystem::path& folder, const std::vector<Note>& notes);
// Removes these notes, where present.
void remove(const std::filesystem::path& folder, const std::vector<Note>& notes);
// Removes and returns every note of the vault with `identity` now unlocked at `vault` (belongsTo).
[[nodiscard]] std::vector<Note> take(const std::filesystem::path& folder, const std::filesystem::path& vault,
                                     std::string_view identity);

} // namespace KeloUnsavedDraftNotes
