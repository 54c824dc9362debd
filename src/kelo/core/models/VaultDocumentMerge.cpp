#include "kelo/core/models/VaultDocumentMerge.h"

#include <algorithm>
#include <optional>
#include <string>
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
        findLinkedCopies();
        findEqualCopies();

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
                m_report.keptChangedHereItems.push_back(Report::Item{mine.id, mine.title});
            } else {
                continue; // deleted there for good; here left as it was, or only marked or moved to or from the trash
            }
            m_report.carriedItems.push_back(mine.id);
            result.changes.recordItem(mine.id, nullptr);
            items.push_back(mine);
        }

        // The file's items are moved over: each is read once, here.
        for (std::size_t i = 0; i < m_onDisk.items.size(); ++i) {
            VaultItem& theirs = m_onDisk.items[i];
            const auto place = m_diskPlaces.find(theirs.id);
            if (place == m_diskPlaces.end() || place->second != i) {
                moveOver(i, items);
                continue;
            }
            mergeItem(theirs, items, result.changes);
        }

        result.document.folders = mergeFolders(result.changes);
        result.report = std::move(m_report);
        result.keptCopies = std::move(m_keptCopies);
        return result;
    }

private:
    const VaultItem* sessionItem(const VornUUID& id) const
    {
        const auto place = m_sessionPlaces.find(id);
        return place == m_sessionPlaces.end() ? nullptr : &m_session.items[place->second];
    }

    // The session's version beside the file's, marked in its title: into the copy an earlier merge of these changes
    // kept for the item, while the file holds it as that merge wrote it, else as a new item.
    void keepBoth(VaultItem& theirs, const VaultItem& mine, std::vector<VaultItem>& items,
                  VaultDocumentChanges& changes)
    {
        items.push_back(std::move(theirs));
        VaultItem copy = mine;
        copy.title += m_suffix;
        const auto linked = m_linkedCopies.find(mine.id);
        if (linked == m_linkedCopies.end() && takeEqualCopy(copy, items)) {
            // Kept already, as it is now, by a merge of these same changes the session never heard of (a change kept
            // at a lock and merged again after a crash): nothing more to keep or tell.
            m_keptCopies.push_back(VaultDocumentChanges::KeptCopy{mine.id, copy});
            return;
        }
        m_report.keptBothItems.push_back(Report::Item{mine.id, mine.title});
        m_report.carriedItems.push_back(mine.id);
        if (linked == m_linkedCopies.end()) {
            copy.id = VornUUID::random(m_random);
            changes.recordItem(copy.id, nullptr);
            m_keptCopies.push_back(VaultDocumentChanges::KeptCopy{mine.id, copy});
            items.push_back(std::move(copy));
            return;
        }
        LinkedCopy& kept = linked->second;
        VaultItem& held = kept.resultIndex ? items[*kept.resultIndex] : m_onDisk.items[kept.diskIndex];
        copy.id = held.id;
        if (!sameContent(held, copy) || !sameFlags(held, copy)) {
            changes.recordItem(held.id, &held);
            held = std::move(copy);
        }
        m_keptCopies.push_back(VaultDocumentChanges::KeptCopy{mine.id, held});
        // Once moved over, the file's item at its place in the result is the copy.
        m_linkedCopies.erase(linked);
    }

    // The copies the changes link, where the file still holds them as written and the session left them alone: each
    // takes the session's latest version of its item should both sides have changed it again.
    void findLinkedCopies()
    {
        if (m_changes.keptCopies().empty()) {
            return;
        }
        std::unordered_map<VornUUID, const VaultDocumentChanges::KeptCopy*> byCopy;
        for (const VaultDocumentChanges::KeptCopy& kept : m_changes.keptCopies()) {
            if (!m_changes.holds(kept.copy.id)) {
                byCopy.emplace(kept.copy.id, &kept);
            }
        }
        for (std::size_t i = 0; i < m_onDisk.items.size() && !byCopy.empty(); ++i) {
            const VaultItem& item = m_onDisk.items[i];
            const auto kept = byCopy.find(item.id);
            if (kept == byCopy.end()) {
                continue;
            }
            // Changed since by another program: theirs now, and the session's version is kept beside it anew.
            if (sameContent(item, kept->second->copy) && sameFlags(item, kept->second->copy)) {
                m_linkedCopies.emplace(kept->second->item, LinkedCopy{i, std::nullopt});
                m_linkedPlaces.emplace(i, kept->second->item);
            }
            byCopy.erase(kept);
        }
    }

    // The file's items titled as copies, untouched by the session and linked to no item: each may be the copy an
    // earlier merge of the same changes kept, by title.
    void findEqualCopies()
    {
        if (m_suffix.empty()) {
            return;
        }
        for (std::size_t i = 0; i < m_onDisk.items.size(); ++i) {
            const VaultItem& item = m_onDisk.items[i];
            if (item.title.size() > m_suffix.size() && item.title.ends_with(m_suffix) && !m_changes.holds(item.id) &&
                !m_linkedPlaces.contains(i)) {
                m_equalCopies[item.title].push_back(EqualCopy{i, std::nullopt});
                m_equalCopyPlaces.emplace(i, item.title);
            }
        }
    }

    // Whether the file holds `copy` (its id aside) already; each is matched once. `copy` takes its id.
    bool takeEqualCopy(VaultItem& copy, const std::vector<VaultItem>& items)
    {
        const auto titled = m_equalCopies.find(copy.title);
        if (titled == m_equalCopies.end()) {
            return false;
        }
        std::vector<EqualCopy>& candidates = titled->second;
        for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate) {
            const VaultItem& held =
                candidate->resultIndex ? items[*candidate->resultIndex] : m_onDisk.items[candidate->diskIndex];
            const VornUUID own = copy.id;
            copy.id = held.id;
            if (sameContent(held, copy) && sameFlags(held, copy)) {
                m_equalCopyPlaces.erase(candidate->diskIndex);
                candidates.erase(candidate);
                return true;
            }
            copy.id = own;
        }
        return false;
    }

    // The file's item at `diskIndex`, which the session did not touch, moved over to the result.
    void moveOver(std::size_t diskIndex, std::vector<VaultItem>& items)
    {
        if (const auto place = m_linkedPlaces.find(diskIndex); place != m_linkedPlaces.end()) {
            if (const auto linked = m_linkedCopies.find(place->second); linked != m_linkedCopies.end()) {
                linked->second.resultIndex = items.size();
            }
        }
        if (const auto place = m_equalCopyPlaces.find(diskIndex); place != m_equalCopyPlaces.end()) {
            for (EqualCopy& candidate : m_equalCopies[place->second]) {
                if (candidate.diskIndex == diskIndex) {
                    candidate.resultIndex = items.size();
                }
            }
        }
        items.push_back(std::move(m_onDisk.items[diskIndex]));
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
                    m_report.carriedItems.push_back(theirs.id);
                    changes.recordItem(theirs.id, &theirs);
                } else {
                    items.push_back(std::move(theirs));
                }
                return;
            }
            m_report.keptChangedOnDiskItems.push_back(Report::Item{theirs.id, theirs.title});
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
        m_report.carriedItems.push_back(theirs.id);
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
    // The copies linked to the items they keep the session's version of, as the file holds them: where each lies in
    // the file, and where it went in the result once moved over.
    struct LinkedCopy {
        std::size_t diskIndex = 0;
        std::optional<std::size_t> resultIndex;
    };
    std::unordered_map<VornUUID, LinkedCopy> m_linkedCopies;
    std::unordered_map<std::size_t, VornUUID> m_linkedPlaces;
    // Copies an earlier merge may have kept, by title: where each lies in the file, and in the result once moved.
    struct EqualCopy {
        std::size_t diskIndex = 0;
        std::optional<std::size_t> resultIndex;
    };
    std::unordered_map<std::string, std::vector<EqualCopy>> m_equalCopies;
    std::unordered_map<std::size_t, std::string> m_equalCopyPlaces;
    std::vector<VaultDocumentChanges::KeptCopy> m_keptCopies;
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

void Report::absorbLater(const Report& later)
{
    itemsAdded += later.itemsAdded;
    itemsEdited += later.itemsEdited;
    itemsDeleted += later.itemsDeleted;
    itemsTrashed += later.itemsTrashed;
    itemsRestored += later.itemsRestored;
    favoritesChanged += later.favoritesChanged;
    foldersAdded += later.foldersAdded;
    foldersRemoved += later.foldersRemoved;
    std::unordered_set<VornUUID> carried(carriedItems.begin(), carriedItems.end());
    for (const VornUUID& id : later.carriedItems) {
        if (carried.insert(id).second) {
            carriedItems.push_back(id);
        }
    }
    const auto absorb = [](std::vector<Item>& to, const std::vector<Item>& from) {
        std::unordered_map<VornUUID, std::size_t> places;
        for (std::size_t i = 0; i < to.size(); ++i) {
            places.try_emplace(to[i].id, i);
        }
        for (const Item& item : from) {
            const auto [place, added] = places.try_emplace(item.id, to.size());
            if (added) {
                to.push_back(item);
            } else {
                to[place->second].title = item.title;
            }
        }
    };
    absorb(keptBothItems, later.keptBothItems);
    absorb(keptChangedOnDiskItems, later.keptChangedOnDiskItems);
    absorb(keptChangedHereItems, later.keptChangedHereItems);
}

VaultDocumentChanges Ledger::rebase(VaultDocumentChanges changes) const
{
    const std::lock_guard lock(m_mutex);
    if (m_written) {
        changes.adoptBasesOf(*m_written);
    }
    return changes;
}

Report Ledger::record(VaultDocumentChanges changes, const VaultDocument& session, const Result& result)
{
    // What the session had carried is the base now: a later edit of it is an edit of what was written.
    changes.rebaseOnto(session);
    for (const VaultDocumentChanges::KeptCopy& kept : result.keptCopies) {
        changes.linkKeptCopy(kept.item, kept.copy);
    }
    const std::lock_guard lock(m_mutex);
    m_written = std::move(changes);
    m_carried.absorbLater(result.report);
    return m_carried;
}

Report Ledger::carriedWith(const Report& later) const
{
    const std::lock_guard lock(m_mutex);
    Report carried = m_carried;
    carried.absorbLater(later);
    return carried;
}

} // namespace VaultDocumentMerge
