#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "kelo/core/models/VaultDocumentMerge.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "kelo/core/services/VaultFile.h"
#include "vornkit/core/VornRandomSource.h"

class VaultStore;

// The changes the program's sessions kept on disk before a wait for a vault file (KeloUnwrittenChanges records):
// where they are kept, which vault file each belongs to, and how they are taken in.
//
// A record belongs to the vault file it was kept for (the same file, whatever name reaches it), never to another
// file that holds the same vault: a copy, a backup and a "(my version)" copy share the vault's identity and key, and
// none of them may take the change. A record whose file is gone, or holds another vault now, is the user's to
// place: taken into the vault open now, or discarded.
class VaultKeptChanges {
public:
    using Path = std::filesystem::path;
    using Entry = KeloUnwrittenChanges::Entry;

    // `folders`: where records are kept, first choice first; a record goes to the first that takes it, and every
    // one of them is read.
    VaultKeptChanges(std::vector<Path> folders, VornRandomSource& random);

    [[nodiscard]] const std::vector<Path>& folders() const noexcept { return m_folders; }

    // The vault file the path leads to: absolute, its links and its folders' links followed where they lead
    // somewhere (the path as given otherwise).
    [[nodiscard]] static Path fileOf(const Path& vault);
    // Whether `entry` was kept for `file`, the vault file as `fileOf` gives it (found once for many records).
    [[nodiscard]] static bool isKeptFor(const Entry& entry, const Path& file);

    // None of the folders could take a record: each one's reason, for the user.
    class KeepFailed : public std::runtime_error {
    public:
        explicit KeepFailed(const std::string& reasons) : std::runtime_error(reasons) {}
    };
    // Seals what `changes` touched of `session` under `key` as a record kept for the vault file at `vault`;
    // returns the record. Throws KeepFailed when no folder takes it.
    [[nodiscard]] Path keep(std::string_view identity, const Path& vault, const VaultDocument& session,
                            const VaultDocumentChanges& changes, const VaultSessionKey& key) const;

    // None when a record can be kept in one of the folders (one is there, or can be made, and can be written in);
    // otherwise why not, folder by folder, for the user.
    [[nodiscard]] std::optional<std::string> whyNothingCanBeKept() const;

    // The records of the vault with `identity` (none: of every vault), oldest first, from every folder.
    [[nodiscard]] std::vector<Entry> entries(std::optional<std::string_view> identity) const;

    // What is kept of the vault with `identity`, now open at `vault` with `key`, by where it belongs.
    struct Sorted {
        // Kept for this file.
        std::vector<Entry> own;
        // Kept for a file that is gone, or holds no longer this vault under this key, and sealed under this key:
        // the user places them. A record of the first form (which names no file) is here too.
        std::vector<Entry> astray;
        // The titles of the items the astray records changed, as the records hold them: for the user, in memory only.
        std::vector<std::string> astrayTitles;
    };
    // Records kept for another file that still holds this vault are left to that file's unlock. Reads the other
    // files a record names (each once) and opens the records kept elsewhere with `key`.
    [[nodiscard]] Sorted sort(const VaultStore& store, const Path& vault, std::string_view identity,
                              const VaultSessionKey& key) const;
    // Records of any vault kept for a file that is gone, not yet said to the user, and not sealed under `key` (the
    // open vault does not take them): said once, then marked (KeloUnwrittenChanges::markTold).
    [[nodiscard]] std::vector<Entry> goneUnsaid(const VaultSessionKey& key) const;

    // What taking records in came to.
    struct TakenIn {
        // The last merge written, for the session to take in.
        std::optional<VaultFile::Merged> merged;
        // Items kept in both versions, over every record taken in.
        std::vector<VaultDocumentMerge::Report::Item> keptBothItems;
        // The items of the records taken in.
        std::vector<VornUUID> writtenNow;
        // Records not sealed under the key (an older key of the vault, a damaged file): never opened with an older
        // secret; named, then crossed off by the caller (crossOff).
        std::vector<Entry> unopened;
        // Records that could not be taken in now (the file could not be written, the record could not be read):
        // kept for the next try, each with why.
        std::vector<std::pair<Entry, std::exception_ptr>> failed;
        // A record taken in that could not be crossed off: it is merged again later, which changes nothing.
        std::vector<std::pair<Entry, std::exception_ptr>> notCrossedOff;
        [[nodiscard]] bool wroteVault() const noexcept { return merged.has_value(); }
    };
    // Merges each record that opens with `key` onto the file as it is now (as any change, under the key the file
    // still takes) and crosses it off; on the file's worker. A record that fails costs itself only: the others are
    // still taken in.
    [[nodiscard]] TakenIn takeIn(const VaultStore& store, VaultFile& file, const std::shared_ptr<VaultSessionKey>& key,
                                 std::span<const Entry> records, std::string_view keptCopySuffix) const;
    // Removes records; those that cannot be removed are returned with why.
    static std::vector<std::pair<Entry, std::exception_ptr>> crossOff(std::span<const Entry> records);

    // A change of the vault's key under way (a rotation, a reset through the recovery key). It takes in what is kept
    // under the old key before the file is re-sealed; a record kept meanwhile is sealed under the key the file has
    // at that moment, and never while the file is being replaced, so whichever way the change ends (done, refused,
    // the process killed anywhere), no kept record is sealed under a key the file no longer has.
    class KeyChange {
    public:
        explicit KeyChange(std::shared_ptr<VaultSessionKey> current) : m_current(std::move(current)) {}

        // For a record kept while the change runs: calls `keep` with the key the file has now (the old one until the
        // new file is in place, the new one after), waiting only while the file is being renamed.
        void keepWith(const std::function<void(const VaultSessionKey& key)>& keep);
        // How many records were kept under the old key so far.
        [[nodiscard]] std::uint64_t keptUnderOldKey() const;

        // Thrown by beginReplacing: a record was kept under the old key after the last take-in.
        class KeptMeanwhile : public std::runtime_error {
        public:
            KeptMeanwhile() : std::runtime_error("a change was kept under the old key while the key changed") {}
        };
        // Right before the re-sealed file replaces the old one (under the folder's lock): throws KeptMeanwhile when
        // a record was kept under the old key after `takenIn` of them were taken in; otherwise the file is being
        // replaced until replaced() or notReplaced().
        void beginReplacing(std::uint64_t takenIn);
        void replaced(std::shared_ptr<VaultSessionKey> next);
        void notReplaced();

    private:
        enum class Phase { open, replacing, replaced };
        mutable std::mutex m_mutex;
        std::condition_variable m_changed;
        Phase m_phase = Phase::open;
        std::shared_ptr<VaultSessionKey> m_current;
        std::shared_ptr<VaultSessionKey> m_next;
        std::uint64_t m_keptUnderOld = 0;
    };

private:
    std::vector<Path> m_folders;
    VornRandomSource& m_random;
};
