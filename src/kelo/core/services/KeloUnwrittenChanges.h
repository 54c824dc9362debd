#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "kelo/core/models/VaultItemKind.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornUUID.h"

// Records of a session's change not yet on disk, kept durably before anything waits for the vault's folder, so
// that no termination or lock loses it: crossed off once the vault's write lands, taken in (merged, as any change)
// at that vault's next unlock. One file per record, in the notes folder (KeloUnsavedDraftNotes::folderIn), named
// `unwritten-<32 hex digits>.vornchange` at random.
//
// A record is a plain part, then a vault envelope sealed under the session's key (its header carries the key's
// salt and rounds, so only that vault's key of that time opens it):
//
//     VKU2\n
//     vault:<the vault's identity, KeloUnsavedDraftNotes::vaultIdentity>\n
//     file:<the vault file it was kept for: its absolute path, links followed, as hex digits of its bytes>\n
//     <item id, upper-case>\t<kind's raw value>\n      one line per touched item of a known kind, first touched first
//     \n
//     <envelope>
//
// A record belongs to the vault file it was kept for, not to whatever holds the same vault: a copy of the file, a
// backup or a "(my version)" copy shares the vault's identity and key, and must never take the change. Records of
// the first form (`VKU1`, no file line) name no file.
// The plain part names what a record holds when its sealed part cannot be opened (the vault's password changed
// since); no title or other content reaches the disk in the clear. The sealed payload:
//
//     vault:<identity>\n
//     file:<the same hex digits>\n                      (not in the first form)
//     folders\n | no folders\n                          whether the base folders are recorded
//     <item id>\tbase\n | <item id>\tnew\n              every touched item, first touched first
//     \n
//     <byte length of the session part, decimal>\n
//     <session part><base part>
//
// Both parts are vault document JSON with the session's name and dates: the session part holds the touched items
// as the session holds them (the first of each id, in the session's order) and the session's folders, the base
// part the touched items' bases in the order touched and the base folders (none when not recorded). That is all a
// merge reads of the session's document (VaultDocumentMerge).
namespace KeloUnwrittenChanges {

struct Item {
    VornUUID id;
    VaultItemKind kind = VaultItemKind::login;
    bool operator==(const Item&) const = default;
};

// The plain part of a record: which vault, which items. What can be named when the sealed part does not open.
struct Entry {
    std::filesystem::path file;
    std::string identity;
    // The vault file the change was kept for; empty for a record of the first form.
    std::filesystem::path vault;
    std::vector<Item> items;
    bool operator==(const Entry&) const = default;
};

// The sealed part, opened: the session's document holding only what the change touched, and the change itself.
// VaultDocumentMerge::merge(onDisk, session, changes, …) gives what merging the whole session's document would.
struct Record {
    VaultDocument session;
    VaultDocumentChanges changes;

    Record() = default;
    Record(Record&& other) noexcept = default;
    Record& operator=(Record&& other) noexcept;
    // The items and the base folders wipe themselves; the vault's name and its folders are wiped here.
    ~Record();
};

inline constexpr std::string_view fileNamePrefix = "unwritten-";
inline constexpr std::string_view fileNameSuffix = ".vornchange";
inline constexpr std::size_t fileNameRandomBytes = 16;
inline constexpr std::string_view magicLine = "VKU2\n";
inline constexpr std::string_view firstMagicLine = "VKU1\n";
inline constexpr std::string_view identityField = "vault:";
inline constexpr std::string_view fileField = "file:";
// A record that was said to the user as waiting for a vault file that is gone: named so, and kept.
inline constexpr std::string_view toldMark = "-told";
// A record holds at most the session's touched items (no more than a vault file holds) and their bases (no more
// than the file they were read from held), with a list of ids shorter than either: the writer refuses more, and the
// reader reads what the writer writes.
[[nodiscard]] std::uint64_t maximumRecordBytes() noexcept;

// Seals what `changes` touched of `session` under `key` and writes it as a new private file (0600) in `folder`
// (made 0700), whole or not at all, synced; returns its path. `vault`: the absolute path of the vault file the
// change is kept for, its links followed (VaultKeptChanges::fileOf). Throws (VornPrivateFile::FileError, the
// sealing's or the encoding's error) when it cannot be written; EFBIG when it would exceed maximumRecordBytes().
[[nodiscard]] std::filesystem::path keep(const std::filesystem::path& folder, std::string_view identity,
                                         const std::filesystem::path& vault, const VaultDocument& session,
                                         const VaultDocumentChanges& changes, const VaultSessionKey& key,
                                         VornRandomSource& random);
// Removes a record whose change has landed; one gone already is fine. Throws FileError otherwise.
void crossOff(const std::filesystem::path& record);
// The records in `folder` of the vault with `identity` (none: of every vault), oldest first. Only regular files of
// this user with a record's name, never through a link; anything that does not read as a record is skipped.
[[nodiscard]] std::vector<Entry> entriesFor(const std::filesystem::path& folder,
                                            std::optional<std::string_view> identity);
// Whether the record was said to the user as waiting for a vault file that is gone.
[[nodiscard]] bool isTold(const Entry& entry);
// Names the record as said (renamed beside itself); throws FileError when it cannot be renamed.
void markTold(const Entry& entry);
// The sealed part of `entry`'s file, or none when it does not open with `key` (the vault's password changed since,
// another vault's key, a damaged or altered record, or a file that is no longer the entry's).
[[nodiscard]] std::optional<Record> open(const Entry& entry, const VaultSessionKey& key);

// The codings of the two parts, on bytes: for the reader above, the writer, and their tests.
namespace coding {

struct Plain {
    std::string identity;
    // Empty in the first form.
    std::filesystem::path vault;
    std::vector<Item> items;
    // Bytes of the plain part, its closing empty line included: where the envelope starts.
    std::size_t size = 0;
};

[[nodiscard]] bool isIdentity(std::string_view text) noexcept;
// The plain part of a record of `changes` to `session`, kept for the vault file `vault`.
[[nodiscard]] std::string formatPlain(std::string_view identity, const std::filesystem::path& vault,
                                      const VaultDocument& session, const VaultDocumentChanges& changes);
// "file:" and the path's bytes as lower-case hex digits; none for a path that is not absolute or is longer than a
// path is kept (KeloUnsavedDraftNotes::maximumPathBytes).
[[nodiscard]] std::optional<std::string> fileLine(const std::filesystem::path& vault);
// Reads the plain part as its bytes come, refusing at the first byte out of its form: a file that is no record
// costs a read of its first line, not of the whole file.
class PlainReader {
public:
    enum class State { reading, done, refused };
    // Takes the next bytes (those after the plain part are left alone); the state after them.
    State take(std::string_view bytes);
    [[nodiscard]] State state() const noexcept { return m_state; }
    // The plain part, once done.
    [[nodiscard]] Plain& plain() noexcept { return m_plain; }

private:
    void takeLine(std::string_view line);

    State m_state = State::reading;
    bool m_firstForm = false;
    std::size_t m_lines = 0;
    std::string m_line;
    Plain m_plain;
};
// The plain part at the start of `bytes`, exactly in its form; none for anything else, or when `bytes` ends first.
[[nodiscard]] std::optional<Plain> parsePlain(std::string_view bytes);

// The sealed payload, built in `out` from a size given first: never grown, so no copy of a secret is left behind.
class PayloadWriter {
public:
    PayloadWriter(std::string_view identity, const std::filesystem::path& vault, const VaultDocument& session,
                  const VaultDocumentChanges& changes);
    ~PayloadWriter();
    PayloadWriter(const PayloadWriter&) = delete;
    PayloadWriter& operator=(const PayloadWriter&) = delete;
    [[nodiscard]] std::size_t size() const noexcept;
    // Writes exactly size() bytes.
    void write(std::span<std::uint8_t> out) const;

private:
    std::string m_head;
    VaultDocument m_sessionPart;
    VaultDocument m_basePart;
    std::size_t m_sessionSize = 0;
    std::size_t m_baseSize = 0;
};

// Readable bytes decodePayload needs after the payload.
[[nodiscard]] std::size_t payloadPadding() noexcept;
// The record in `payload`, of the vault with `identity` kept for the vault file `vault` (empty: a record of the
// first form, which names none), followed by readable bytes up to `readable` past its start (at least
// payloadPadding() more); none for anything else than what PayloadWriter writes.
[[nodiscard]] std::optional<Record> decodePayload(std::span<const std::uint8_t> payload, std::size_t readable,
                                                  std::string_view identity, const std::filesystem::path& vault);
// The items of a record as its plain part names them: every touched item the session or its base holds, with its
// kind there.
[[nodiscard]] std::vector<Item> namedItems(const VaultDocument& session, const VaultDocumentChanges& changes);

} // namespace coding

} // namespace KeloUnwrittenChanges
