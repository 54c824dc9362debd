#include "kelo/core/services/VaultKeptChanges.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <map>
#include <new>
#include <system_error>
#include <tuple>
#include <utility>

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornPrivateFile.h"

VaultKeptChanges::VaultKeptChanges(std::vector<Path> folders, VornRandomSource& random)
    : m_folders(std::move(folders)), m_random(random)
{
}

VaultKeptChanges::Path VaultKeptChanges::fileOf(const Path& vault)
{
    Path followed = vault;
    try {
        followed = VornPrivateFile::followLinks(vault);
    } catch (const std::exception&) {
        // A loop or a chain too long: the path as given names what the session worked on.
    }
    std::error_code error;
    Path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(followed, error), error);
    if (error) {
        canonical = std::filesystem::absolute(followed, error).lexically_normal();
    }
    return canonical;
}

bool VaultKeptChanges::isKeptFor(const Entry& entry, const Path& file)
{
    // By its place, its links and its folders' links followed: as a database binds its journal to its file by name.
    // Another name of the same file (a hard link) is another file after the program's next write, which renames a
    // new file into the place it writes.
    return !entry.vault.empty() && entry.vault == file;
}

VaultKeptChanges::Path VaultKeptChanges::keep(std::string_view identity, const Path& vault,
                                              const VaultDocument& session, const VaultDocumentChanges& changes,
                                              const VaultSessionKey& key) const
{
    const Path file = fileOf(vault);
    std::string reasons;
    for (const Path& folder : m_folders) {
        try {
            return KeloUnwrittenChanges::keep(folder, identity, file, session, changes, key, m_random);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            // The next folder may take it (this one may be a file, read-only or on a full disk).
            reasons += (reasons.empty() ? "" : "; ") + folder.string() + ": " + error.what();
        }
    }
    throw KeepFailed(reasons.empty() ? std::string("no folder to keep it in") : reasons);
}

std::optional<std::string> VaultKeptChanges::whyNothingCanBeKept() const
{
    std::string reasons;
    for (const Path& folder : m_folders) {
        try {
            VornPrivateFile::ensureOwnedPrivateDirectory(folder);
            if (::access(folder.c_str(), W_OK | X_OK) == 0) {
                return std::nullopt;
            }
            throw VornPrivateFile::FileError(folder, "write in", errno);
        } catch (const std::exception& error) {
            reasons += (reasons.empty() ? "" : "; ") + std::string(error.what());
        }
    }
    return reasons.empty() ? std::optional<std::string>("no folder to keep them in") : std::optional<std::string>(reasons);
}

std::vector<VaultKeptChanges::Entry> VaultKeptChanges::entries(std::optional<std::string_view> identity) const
{
    std::vector<Entry> all;
    for (const Path& folder : m_folders) {
        std::vector<Entry> found = KeloUnwrittenChanges::entriesFor(folder, identity);
        all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return all;
}

namespace {

enum class Holder { thisVault, another, gone };

// What the file a record names holds now, as the key of the vault open now sees it.
Holder holderOf(const VaultStore& store, const std::filesystem::path& file, std::string_view identity,
                const VaultSessionKey& key)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return Holder::gone;
    }
    try {
        const VaultStore::ReadBack read = store.readVaultWithKey(file, key);
        return KeloUnsavedDraftNotes::vaultIdentity(read.document) == identity ? Holder::thisVault : Holder::another;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Another password, another vault, or not a vault any more: the record cannot go there under this key.
        return Holder::another;
    }
}

} // namespace

VaultKeptChanges::Sorted VaultKeptChanges::sort(const VaultStore& store, const Path& vault, std::string_view identity,
                                                const VaultSessionKey& key) const
{
    Sorted sorted;
    std::map<Path, Holder> holders;
    const Path file = fileOf(vault);
    for (Entry& entry : entries(identity)) {
        if (isKeptFor(entry, file)) {
            sorted.own.push_back(std::move(entry));
            continue;
        }
        if (!entry.vault.empty()) {
            auto [known, fresh] = holders.try_emplace(entry.vault, Holder::gone);
            if (fresh) {
                known->second = holderOf(store, entry.vault, identity, key);
            }
            if (known->second == Holder::thisVault) {
                continue; // waits for that file's own unlock
            }
        }
        // Only what this vault's key opens is this vault's to take.
        if (const std::optional<KeloUnwrittenChanges::Record> record = KeloUnwrittenChanges::open(entry, key)) {
            for (const VaultDocumentChanges::TouchedItem& touched : record->changes.items()) {
                const auto held = std::find_if(record->session.items.begin(), record->session.items.end(),
                                               [&](const VaultItem& item) { return item.id == touched.id; });
                if (held != record->session.items.end()) {
                    sorted.astrayTitles.push_back(held->title);
                } else if (touched.base) {
                    sorted.astrayTitles.push_back(touched.base->title);
                }
            }
            sorted.astray.push_back(std::move(entry));
        }
    }
    return sorted;
}

std::vector<VaultKeptChanges::Entry> VaultKeptChanges::goneUnsaid(const VaultSessionKey& key) const
{
    std::vector<Entry> gone;
    for (Entry& entry : entries(std::nullopt)) {
        if (entry.vault.empty() || KeloUnwrittenChanges::isTold(entry)) {
            continue;
        }
        struct stat info {};
        if (::stat(entry.vault.c_str(), &info) == 0) {
            continue;
        }
        if (!KeloUnwrittenChanges::open(entry, key).has_value()) {
            gone.push_back(std::move(entry));
        }
    }
    return gone;
}

VaultKeptChanges::TakenIn VaultKeptChanges::takeIn(const VaultStore& store, VaultFile& file,
                                                   const std::shared_ptr<VaultSessionKey>& key,
                                                   std::span<const Entry> records, std::string_view keptCopySuffix) const
{
    TakenIn taken;
    for (const Entry& entry : records) {
        try {
            std::optional<KeloUnwrittenChanges::Record> record = KeloUnwrittenChanges::open(entry, *key);
            if (!record) {
                taken.unopened.push_back(entry);
                continue;
            }
            VaultFile::MergeAnswer answer =
                file.merge(store, record->session, record->changes, key, std::nullopt, keptCopySuffix);
            if (answer.needsAnotherPassword()) {
                // Its password was changed elsewhere since: nothing is written under the old one.
                throw VaultCryptoError::authenticationFailed();
            }
            for (const VaultDocumentChanges::TouchedItem& item : record->changes.items()) {
                taken.writtenNow.push_back(item.id);
            }
            const VaultDocumentMerge::Report& report = answer.merged->merged.report;
            taken.keptBothItems.insert(taken.keptBothItems.end(), report.keptBothItems.begin(),
                                       report.keptBothItems.end());
            taken.merged = std::move(answer.merged);
        } catch (...) {
            // This record only: the others are still taken in, and this one stays for the next try.
            taken.failed.emplace_back(entry, std::current_exception());
            continue;
        }
        try {
            KeloUnwrittenChanges::crossOff(entry.file);
        } catch (...) {
            taken.notCrossedOff.emplace_back(entry, std::current_exception());
        }
    }
    return taken;
}

std::vector<std::pair<VaultKeptChanges::Entry, std::exception_ptr>> VaultKeptChanges::crossOff(
    std::span<const Entry> records)
{
    std::vector<std::pair<Entry, std::exception_ptr>> failed;
    for (const Entry& entry : records) {
        try {
            KeloUnwrittenChanges::crossOff(entry.file);
        } catch (...) {
            failed.emplace_back(entry, std::current_exception());
        }
    }
    return failed;
}

// ---- A change of the vault's key.

void VaultKeptChanges::KeyChange::keepWith(const std::function<void(const VaultSessionKey& key)>& keep)
{
    std::unique_lock lock(m_mutex);
    // The rename of the re-sealed file is one system call under the folder's lock: a short wait.
    m_changed.wait(lock, [this] { return m_phase != Phase::replacing; });
    if (m_phase == Phase::replaced) {
        keep(*m_next);
        return;
    }
    keep(*m_current);
    ++m_keptUnderOld;
}

std::uint64_t VaultKeptChanges::KeyChange::keptUnderOldKey() const
{
    const std::lock_guard lock(m_mutex);
    return m_keptUnderOld;
}

void VaultKeptChanges::KeyChange::beginReplacing(std::uint64_t takenIn)
{
    const std::lock_guard lock(m_mutex);
    if (m_phase != Phase::open) {
        return;
    }
    if (m_keptUnderOld != takenIn) {
        throw KeptMeanwhile();
    }
    m_phase = Phase::replacing;
}

void VaultKeptChanges::KeyChange::replaced(std::shared_ptr<VaultSessionKey> next)
{
    {
        const std::lock_guard lock(m_mutex);
        m_next = std::move(next);
        m_phase = Phase::replaced;
    }
    m_changed.notify_all();
}

void VaultKeptChanges::KeyChange::notReplaced()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_phase == Phase::replacing) {
            m_phase = Phase::open;
        }
    }
    m_changed.notify_all();
}
