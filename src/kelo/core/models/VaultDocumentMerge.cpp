#include "kelo/core/models/VaultDocumentMerge.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "vornkit/utilities/VornUnicodeText.h"

namespace VaultDocumentMerge {

namespace {

// Keys that are not the item's content: each side's mark and trash state are merged on their own, and the time of
// the last update follows whichever change is kept.
constexpr std::string_view favoriteKey = "isFavorite";
constexpr std::string_view trashKey = "deletedAt";
constexpr std::string_view updatedKey = "updatedAt";

// Texts compare as the item's own equality has them: under canonical equivalence.
template <typename T>
bool sameValue(const T& a, const T& b)
{
    return a == b;
}

bool sameValue(const std::string& a, const std::string& b) { return VornUnicodeText::canonicallyEqual(a, b); }

bool sameValue(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return sameValue(x, y); });
}

bool sameFlags(const VaultItem& a, const VaultItem& b)
{
    return a.isFavorite == b.isFavorite && a.deletedAt == b.deletedAt;
}

// Whether a change of the item outweighs the other side's deletion of it for good: only a change of what it holds
// does. A favourite mark or a move to or from the trash says nothing the deletion did not already decide.
bool outweighsDeletion(const VaultItem& item, const VaultItem& base)
{
    return !sameContent(item, base);
}

// The first place of each id of `wanted` in `items`.
template <typename Wanted>
std::unordered_map<VornUUID, std::size_t> firstPlaces(const std::vector<VaultItem>& items, const Wanted& wanted)
{
    std::unordered_map<VornUUID, std::size_t> places;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (wanted(items[i].id)) {
            places.try_emplace(items[i].id, i);
        }
    }
    return places;
}

class Merger {
public:
    Merger(VaultDocument onDisk, const VaultDocument& session, const VaultDocumentChanges& changes,
           std::string_view keptCopySuffix, VornRandomSource& random)
        : m_onDisk(std::move(onDisk))
        , m_session(session)
        , m_changes(changes)
        , m_suffix(keptCopySuffix)
        , m_random(random)
    {
    }

    Result run()
    {
        const auto touched = [this](const VornUUID& id) { return m_changes.holds(id); };
        m_diskPlaces = firstPlaces(m_onDisk.items, touched);
        m_sessionPlaces = firstPlaces(m_session.items, touched);
        findKeptCopies();

        Result result;
        result.document.schemaVersion = m_onDisk.schemaVersion;
        result.document.vaultName = std::move(m_onDisk.vaultName);
        result.document.createdAt = m_onDisk.createdAt;
        result.document.updatedAt = m_onDisk.updatedAt;
        std::vector<VaultItem>& items = result.document.items;
        items.reserve(m_onDisk.items.size() + m_changes.items().size());

        // Items the file does not hold come first, in the session's order, as a new item is listed first.
        for (std::size_t i = 0; i < m_session.items.size(); ++i) {
            const VaultItem& mine = m_session.items[i];
            const auto place = m_sessionPlaces.find(mine.id);
            if (place == m_sessionPlaces.end() || place->second != i || m_diskPlaces.contains(mine.id)) {
                continue;
            }
            const VaultItem* base = m_changes.baseItem(mine.id);
            if (base == nullptr) {
                ++m_report.itemsAdded;
            } else if (outweighsDeletion(mine, *base)) {
                m_report.keptChangedHereTitles.push_back(mine.title);
            } else {
                continue; // deleted there for good; here left as it was, or only marked or moved to or from the trash
            }
            result.changes.recordItem(mine.id, nullptr);
            items.push_back(mine);
        }

        // The file's items are moved over: each is read once, here.
        for (std::size_t i = 0; i < m_onDisk.items.size(); ++i) {
            VaultItem& theirs = m_onDisk.items[i];
            const auto place = m_diskPlaces.find(theirs.id);
            if (place == m_diskPlaces.end() || place->second != i) {
                movedOver(i, items.size());
                items.push_back(std::move(theirs));
                continue;
            }
            mergeItem(theirs, items, result.changes);
        }

        result.document.folders = mergeFolders(result.changes);
        result.report = std::move(m_report);
        return result;
    }

private:
    const VaultItem* sessionItem(const VornUUID& id) const
    {
        const auto place = m_sessionPlaces.find(id);
        return place == m_sessionPlaces.end() ? nullptr : &m_session.items[place->second];
    }

    // The session's version beside the file's: a new item, marked in its title. Once only: a merge that runs
    // again over a file an earlier merge of the same changes wrote finds that copy there and adds none.
    void keepBoth(VaultItem& theirs, const VaultItem& mine, std::vector<VaultItem>& items,
                  VaultDocumentChanges& changes)
    {
        items.push_back(std::move(theirs));
        VaultItem copy = mine;
        copy.title += m_suffix;
        if (takeKeptCopy(copy, items)) {
            return;
        }
        copy.id = VornUUID::random(m_random);
        changes.recordItem(copy.id, nullptr);
        m_report.keptBothTitles.push_back(mine.title);
        items.push_back(std::move(copy));
    }

    // The file's items that may be copies an earlier merge kept: titled with the suffix, untouched by the session.
    void findKeptCopies()
    {
        if (m_suffix.empty()) {
            return;
        }
        for (std::size_t i = 0; i < m_onDisk.items.size(); ++i) {
            const VaultItem& item = m_onDisk.items[i];
            if (item.title.size() > m_suffix.size() && item.title.ends_with(m_suffix) && !m_changes.holds(item.id)) {
                m_keptCopySlots.emplace(i, m_keptCopies.size());
                m_keptCopies.push_back(KeptCopy{i, std::nullopt, false});
            }
        }
    }

    // A file's item at `diskIndex` moved over unchanged to `resultIndex` of the result.
    void movedOver(std::size_t diskIndex, std::size_t resultIndex)
    {
        if (const auto slot = m_keptCopySlots.find(diskIndex); slot != m_keptCopySlots.end()) {
            m_keptCopies[slot->second].resultIndex = resultIndex;
        }
    }

    // Whether the file already holds `copy` (its id aside) as an earlier merge kept it; each is matched once.
    bool takeKeptCopy(VaultItem& copy, const std::vector<VaultItem>& items)
    {
        for (KeptCopy& kept : m_keptCopies) {
            if (kept.taken) {
                continue;
            }
            const VaultItem& held = kept.resultIndex ? items[*kept.resultIndex] : m_onDisk.items[kept.diskIndex];
            copy.id = held.id;
            if (sameContent(held, copy) && sameFlags(held, copy)) {
                kept.taken = true;
                return true;
            }
        }
        return false;
    }

    // One item the session touched that the file holds.
    void mergeItem(VaultItem& theirs, std::vector<VaultItem>& items, VaultDocumentChanges& changes)
    {
        const VaultItem* base = m_changes.baseItem(theirs.id);
        const VaultItem* mine = sessionItem(theirs.id);
        if (mine == nullptr) {
            if (base == nullptr || !outweighsDeletion(theirs, *base)) {
                // Deleted here (or added and deleted again), untouched there.
                if (base != nullptr) {
                    ++m_report.itemsDeleted;
                    changes.recordItem(theirs.id, &theirs);
                } else {
                    items.push_back(std::move(theirs));
                }
                return;
            }
            m_report.keptChangedOnDiskTitles.push_back(theirs.title);
            items.push_back(std::move(theirs));
            return;
        }
        if (base == nullptr) {
            // Added here with an id the file also holds now: never two items with one id.
            if (sameContent(*mine, theirs) && sameFlags(*mine, theirs)) {
                items.push_back(std::move(theirs));
            } else {
                keepBoth(theirs, *mine, items, changes);
            }
            return;
        }
        const bool contentHere = !sameContent(*mine, *base);
        const bool contentThere = !sameContent(theirs, *base);
        if (contentHere && contentThere && !sameContent(*mine, theirs)) {
            keepBoth(theirs, *mine, items, changes);
            return;
        }
        const bool favoriteHere = mine->isFavorite != base->isFavorite;
        const bool trashHere = mine->deletedAt != base->deletedAt;
        const bool contentCarried = contentHere && !sameContent(*mine, theirs);
        const bool favoriteCarried = favoriteHere && mine->isFavorite != theirs.isFavorite;
        const bool trashCarried = trashHere && mine->deletedAt != theirs.deletedAt;
        if (!contentCarried && !favoriteCarried && !trashCarried) {
            items.push_back(std::move(theirs));
            return;
        }
        changes.recordItem(theirs.id, &theirs);
        m_report.itemsEdited += contentCarried ? 1 : 0;
        m_report.favoritesChanged += favoriteCarried ? 1 : 0;
        if (trashCarried && mine->isTrashed() != theirs.isTrashed()) {
            ++(mine->isTrashed() ? m_report.itemsTrashed : m_report.itemsRestored);
        }
        const bool favorite = favoriteHere ? mine->isFavorite : theirs.isFavorite;
        std::optional<VaultItem::Date> trashed = trashHere ? mine->deletedAt : theirs.deletedAt;
        const VaultItem::Date updated = std::max(mine->updatedAt, theirs.updatedAt);
        VaultItem merged = contentCarried ? VaultItem(*mine) : std::move(theirs);
        merged.isFavorite = favorite;
        merged.deletedAt = trashed;
        merged.updatedAt = updated;
        items.push_back(std::move(merged));
    }

    // The file's folders, less those the session removed, then those it added, in its order.
    std::vector<std::string> mergeFolders(VaultDocumentChanges& changes)
    {
        const std::optional<std::vector<std::string>>& base = m_changes.baseFolders();
        if (!base) {
            return std::move(m_onDisk.folders);
        }
        const std::unordered_set<std::string> atBase(base->begin(), base->end());
        const std::unordered_set<std::string> mine(m_session.folders.begin(), m_session.folders.end());
        std::vector<std::string> folders;
        folders.reserve(m_onDisk.folders.size() + m_session.folders.size());
        std::unordered_set<std::string> kept;
        for (const std::string& folder : m_onDisk.folders) {
            if (atBase.contains(folder) && !mine.contains(folder)) {
                ++m_report.foldersRemoved;
                continue;
            }
            kept.insert(folder);
            folders.push_back(folder);
        }
        for (const std::string& folder : m_session.folders) {
            if (!atBase.contains(folder) && kept.insert(folder).second) {
                ++m_report.foldersAdded;
                folders.push_back(folder);
            }
        }
        if (folders != m_onDisk.folders) {
            changes.recordFolders(m_onDisk.folders);
        }
        return folders;
    }

    VaultDocument m_onDisk;
    const VaultDocument& m_session;
    const VaultDocumentChanges& m_changes;
    std::string_view m_suffix;
    VornRandomSource& m_random;
    std::unordered_map<VornUUID, std::size_t> m_diskPlaces;
    std::unordered_map<VornUUID, std::size_t> m_sessionPlaces;
    // Copies an earlier merge kept, as the file holds them: where each lies in the file, where it went in the
    // result once moved over, and whether a copy to keep now matched it.
    struct KeptCopy {
        std::size_t diskIndex = 0;
        std::optional<std::size_t> resultIndex;
        bool taken = false;
    };
    std::vector<KeptCopy> m_keptCopies;
    std::unordered_map<std::size_t, std::size_t> m_keptCopySlots;
    Report m_report;
};

} // namespace

bool sameContent(const VaultItem& a, const VaultItem& b)
{
    return std::apply(
        [&](const auto&... field) {
            return ((field.key == favoriteKey || field.key == trashKey || field.key == updatedKey ||
                     sameValue(field.read(a), field.read(b))) &&
                    ...);
        },
        VaultRecordFields<VaultItem>::fields);
}

Result merge(VaultDocument onDisk, const VaultDocument& session, const VaultDocumentChanges& changes,
             std::string_view keptCopySuffix, VornRandomSource& random)
{
    return Merger(std::move(onDisk), session, changes, keptCopySuffix, random).run();
}

} // namespace VaultDocumentMerge
