/*
 * Turns notes about vault items into tab-separated lines and back, and keeps them in one file.
 * `add`, `remove` and `take` each read the whole file, change the list in memory and write it
 * back, holding one mutex throughout; `read` and `write` take no lock themselves. Bytes go in
 * through `parse` and out through `format`, so a change to the line's form has to be made in both.
 * What either of them does not accept is skipped without an error, and so is gone from the file
 * after the next rewrite. `take` picks a vault's notes with `belongsTo`.
 */
#include "kelo/core/services/KeloUnsavedDraftNotes.h"

#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <utility>

#include "vornkit/core/VornISO8601.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/security/VornHash.h"

namespace KeloUnsavedDraftNotes {
namespace {

// The names of the reasons after the first (which is written without one, as before there were others).
constexpr std::array<std::pair<Reason, std::string_view>, 4> reasonNames{{
    {Reason::draftUntitled, "untitled"},
    {Reason::draftUnconfirmed, "unconfirmed"},
    {Reason::changeNotWritten, "change"},
    {Reason::changeKeptUnderOldPassword, "sealed"},
}};

// `draftNotWritten` is not in the table, so no name gives it; `parse` assumes it when a line has
// no reason field.
std::optional<Reason> reasonNamed(std::string_view name)
{
    const auto found = std::find_if(reasonNames.begin(), reasonNames.end(),
                                    [&](const auto& entry) { return entry.second == name; });
    return found == reasonNames.end() ? std::nullopt : std::optional<Reason>(found->first);
}

bool isIdentity(std::string_view text)
{
    return text.size() == identityLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The length of the marked identity field that ends what follows the reason.
constexpr std::size_t identityFieldLength = 1 + identityMarker.size() + identityLength;

// The identity that ends `vault` as its marked field, taken off it; empty when the end is not exactly that field
// (a note of an older build, whose path may hold tabs of its own).
std::string_view takeIdentity(std::string_view& vault)
{
    // At least one byte of path must remain: the field is 1 + 6 + 32 = 39 bytes, so a text of 39
    // bytes or fewer is left whole.
    if (vault.size() <= identityFieldLength) {
        return {};
    }
    const std::string_view field = vault.substr(vault.size() - identityFieldLength);
    const std::string_view digits = field.substr(1 + identityMarker.size());
    if (field.front() != '\t' || field.substr(1, identityMarker.size()) != identityMarker || !isIdentity(digits)) {
        return {};
    }
    // The caller's view is shortened only here, once the whole field has matched; on the early
    // returns it is unchanged.
    vault.remove_suffix(identityFieldLength);
    return digits;
}

std::mutex& notesMutex()
{
    // One mutex for every folder, made at first use. It is not recursive, so a function holding it
    // must not call `add`, `remove` or `take`.
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::filesystem::path folderIn(const std::filesystem::path& base)
{
    return base / "notes";
}

std::string vaultIdentity(const VaultDocument& document)
{
    // The date's text has no line break, so the name after it cannot make two vaults' inputs alike.
    const std::string input = "VornKelo vault identity\n" + VornISO8601::format(document.createdAt) + "\n" + document.vaultName;
    const auto digest = VornHash::sha256(input);
    // Two hex digits per byte: the first 16 bytes of the digest give the 32 digits that
    // `isIdentity` asks for. Notes already on disk hold this value, so another input or length
    // would stop them from matching their vault.
    return VornHash::hex(std::span<const std::uint8_t>(digest.data(), identityLength / 2));
}

bool belongsTo(const Note& note, const std::filesystem::path& vault, std::string_view identity)
{
    // A note with an identity never falls back to its path: another vault now lying at the same
    // path does not get it.
    return note.identity.empty() ? note.vault == vault : note.identity == identity;
}

std::vector<Note> parse(std::string_view text)
{
    std::vector<Note> notes;
    if (text.size() > maximumBytes) {
        return notes;
    }
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack its line break. Without this case `npos + 1` would wrap to 0 and
        // the loop would take the same line for ever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        if (second == std::string_view::npos) {
            continue;
        }
        const std::optional<VornUUID> id = VornUUID::parse(line.substr(0, first));
        const std::optional<VaultItemKind> kind = VaultItemKinds::fromRaw(line.substr(first + 1, second - first - 1));
        std::string_view vault = line.substr(second + 1);
        // Taken from the end before the path is looked at, so tabs inside the path do no harm.
        const std::string_view identity = takeIdentity(vault);
        std::optional<Reason> reason = Reason::draftNotWritten;
        // An absolute path starts with '/', so anything else here is a reason's name.
        // "untitled\t/home/a" gives `draftUntitled` and "/home/a", while "/home/a" alone keeps the
        // default. An unknown name leaves no reason, and the line is dropped below.
        if (!vault.empty() && vault.front() != '/') {
            const std::size_t third = vault.find('\t');
            reason = third == std::string_view::npos ? std::nullopt : reasonNamed(vault.substr(0, third));
            vault = third == std::string_view::npos ? std::string_view() : vault.substr(third + 1);
        }
        if (!id || !kind || !reason || vault.empty() || vault.front() != '/' || vault.size() > maximumPathBytes ||
            vault.find('\0') != std::string_view::npos) {
            continue;
        }
        notes.push_back(Note{std::filesystem::path(std::string(vault)), *id, *kind, *reason, std::string(identity)});
    }
    // New notes are added at the end, so the front holds the oldest: of 70 notes the first 6 go.
    if (notes.size() > maximumNotes) {
        notes.erase(notes.begin(), notes.end() - static_cast<std::ptrdiff_t>(maximumNotes));
    }
    return notes;
}

std::string format(const std::vector<Note>& notes)
{
    std::string text;
    // Counted before the checks below, so a note skipped there is not made up for by an older one.
    const std::size_t skip = notes.size() > maximumNotes ? notes.size() - maximumNotes : 0;
    for (std::size_t i = skip; i < notes.size(); ++i) {
        const Note& note = notes[i];
        const std::string vault = note.vault.string();
        // The length 2 is given because the set holds a NUL, at which a plain C string would end.
        if (vault.empty() || vault.front() != '/' || vault.size() > maximumPathBytes ||
            vault.find_first_of(std::string_view("\n\0", 2)) != std::string::npos) {
            continue;
        }
        // Written only as it reads back: a path whose own end looks like the identity's field needs one after it.
        std::string_view rest = vault;
        // `takeIdentity` shortens only `rest`; `vault` stays whole for the line. An identity out
        // of form is refused too, as it would read back as part of the path.
        if (note.identity.empty() ? !takeIdentity(rest).empty() : !isIdentity(note.identity)) {
            continue;
        }
        text += note.id.string();
        text += '\t';
        text += rawValue(note.kind);
        text += '\t';
        // `draftNotWritten` matches no entry, so the path then follows the kind directly, which
        // `parse` knows by its '/'.
        for (const auto& [reason, name] : reasonNames) {
            if (reason == note.reason) {
                text += name;
                text += '\t';
            }
        }
        text += vault;
        if (!note.identity.empty()) {
            text += '\t';
            text += identityMarker;
            text += note.identity;
        }
        text += '\n';
    }
    return text;
}

std::vector<Note> read(const std::filesystem::path& folder)
{
    try {
        const auto bytes =
            VornPrivateFile::readRegularFile(folder / fileName, maximumBytes, VornPrivateFile::Links::refuse);
        if (!bytes) {
            return {};
        }
        // The views point into `bytes`, but each note gets its own copies of path and identity, so
        // the result outlives the buffer.
        return parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const std::exception&) {
        return {};
    }
}

void write(const std::filesystem::path& folder, const std::vector<Note>& notes)
{
    const std::filesystem::path target = folder / fileName;
    if (notes.empty()) {
        // A file already gone is the state wanted. This branch comes before the folder is made, so
        // writing no notes does not create one.
        if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
            throw VornPrivateFile::FileError(target, "remove", errno);
        }
        return;
    }
    VornPrivateFile::ensurePrivateDirectory(folder);
    VornPrivateFile::atomicWrite(target, std::string_view(format(notes)));
}

void add(const std::filesystem::path& folder, const std::vector<Note>& notes)
{
    if (notes.empty()) {
        return;
    }
    // Held from the read to the write: otherwise two threads could read the same list and the
    // later write would lose the other's note.
    const std::lock_guard lock(notesMutex());
    std::vector<Note> all = read(folder);
    for (const Note& note : notes) {
        // All fields count, so one item with two reasons keeps two notes. Searching the growing
        // list also drops repeats within `notes`.
        if (std::find(all.begin(), all.end(), note) == all.end()) {
            all.push_back(note);
        }
    }
    write(folder, all);
}

void remove(const std::filesystem::path& folder, const std::vector<Note>& notes)
{
    const std::lock_guard lock(notesMutex());
    std::vector<Note> all = read(folder);
    const std::size_t before = all.size();
    std::erase_if(all, [&](const Note& note) { return std::find(notes.begin(), notes.end(), note) != notes.end(); });
    // The file is left alone when nothing matched; when the last note goes, `write` removes it.
    if (all.size() != before) {
        write(folder, all);
    }
}

std::vector<Note> take(const std::filesystem::path& folder, const std::filesystem::path& vault,
                       std::string_view identity)
{
    const std::lock_guard lock(notesMutex());
    std::vector<Note> all = read(folder);
    std::vector<Note> taken;
    std::erase_if(all, [&](const Note& note) {
        if (!belongsTo(note, vault, identity)) {
            return false;
        }
        // Copied out before `erase_if` overwrites or drops the element.
        taken.push_back(note);
        return true;
    });
    // Written before the notes are handed over: if this throws, the caller gets none of them.
    if (!taken.empty()) {
        write(folder, all);
    }
    return taken;
}

} // namespace KeloUnsavedDraftNotes
