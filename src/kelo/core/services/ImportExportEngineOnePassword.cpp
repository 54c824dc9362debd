#include "kelo/core/services/ImportExportEngineOnePassword.h"

#include <algorithm>
#include <array>
#include <span>
#include <iterator>
#include <optional>
#include <string>

#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/OnePasswordItemReader.h"
#include "kelo/core/services/OnePasswordJSONValues.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/json/VornJsonStream.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

using namespace OnePasswordJSONValues;
using VornJson::Path;
using SkippedRecord = ImportReport::SkippedRecord;

std::string indexed(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

bool isArchived(const Json& item)
{
    const std::optional<std::string> state = text(item, "state");
    return state && VornUnicodeText::lowercased(*state) == "archived";
}

// Where a value of the document stands, for the arrays and members the import reads.
bool isItemsOfRoot(const Path& path) { return path.size() == 1 && path[0].isKey("items"); }
bool isAccounts(const Path& path) { return path.size() == 1 && path[0].isKey("accounts"); }
bool isVaultsOfAccount(const Path& path)
{
    return path.size() == 3 && path[0].isKey("accounts") && path[1].inArray && path[2].isKey("vaults");
}
bool isItemsOfVault(const Path& path)
{
    return path.size() == 5 && path[0].isKey("accounts") && path[1].inArray && path[2].isKey("vaults") &&
           path[3].inArray && path[4].isKey("items");
}

// Only what the import reads is built: the two lists of the root, an account's vaults, a vault's name and items,
// and the items whole. Every other member stands as null (it still counts as a key of its object).
bool isRead(const Path& path)
{
    const std::string_view top = path[0].key;
    if (path[0].inArray || (top != "items" && top != "accounts")) {
        return false;
    }
    if (path.size() == 1) {
        return true;
    }
    if (!path[1].inArray) {
        return false;
    }
    if (top == "items") {
        return true;
    }
    if (path.size() >= 3 && !path[2].isKey("vaults")) {
        return false;
    }
    if (path.size() >= 4 && !path[3].inArray) {
        return false;
    }
    if (path.size() >= 5) {
        if (path[4].isKey("attrs")) {
            return path.size() == 5 || (path.size() == 6 && path[5].isKey("name"));
        }
        if (!path[4].isKey("items")) {
            return false;
        }
    }
    return path.size() <= 5 || path[5].inArray;
}

// Inside an item object: only a reading that makes items needs what is there.
bool isInsideItem(const Path& path)
{
    return (path.size() >= 3 && path[0].key == "items") || path.size() >= 7;
}

// The steps of a path below the item object it is in.
std::span<const VornJson::PathStep> inItem(const Path& path)
{
    const std::size_t itemDepth = path[0].key == "items" ? 2 : 6;
    return std::span<const VornJson::PathStep>(path).subspan(std::min(itemDepth, path.size()));
}

template <std::size_t N>
bool isOneOf(const VornJson::PathStep& step, const std::array<std::string_view, N>& keys)
{
    return !step.inArray && std::find(keys.begin(), keys.end(), step.key) != keys.end();
}

// Whether a member inside an item is one the item reader looks at: any other stands as null and nothing inside it
// is built. Inside a member read as text or a number only its kind counts, so nothing there is built either.
bool isReadInItem(std::span<const VornJson::PathStep> steps)
{
    static constexpr std::array<std::string_view, 5> itemKeys = {"categoryUuid", "overview", "details", "favIndex",
                                                                 "state"};
    static constexpr std::array<std::string_view, 4> overviewKeys = {"title", "url", "urls", "tags"};
    static constexpr std::array<std::string_view, 4> detailsKeys = {"loginFields", "password", "sections", "notesPlain"};
    static constexpr std::array<std::string_view, 4> loginFieldKeys = {"designation", "value", "name", "fieldType"};
    static constexpr std::array<std::string_view, 3> sectionFieldKeys = {"value", "title", "id"};
    static constexpr std::array<std::string_view, 6> valueKeys = {"totp",     "concealed",        "string",
                                                                  "monthYear", "creditCardNumber", "email"};
    const auto at = [&](std::size_t i, std::string_view key) { return steps.size() > i && steps[i].isKey(key); };
    const auto element = [&](std::size_t i) { return steps.size() > i && steps[i].inArray; };
    if (!isOneOf(steps[0], itemKeys)) {
        return false;
    }
    if (steps.size() == 1) {
        return true;
    }
    if (at(0, "overview")) {
        if (!isOneOf(steps[1], overviewKeys)) {
            return false;
        }
        return steps.size() == 2 ||
               (at(1, "urls") && element(2) && steps.size() == 4 && steps[3].isKey("url"));
    }
    if (!at(0, "details") || !isOneOf(steps[1], detailsKeys)) {
        return false;
    }
    if (steps.size() == 2) {
        return true;
    }
    if (at(1, "loginFields")) {
        return element(2) && steps.size() == 4 && isOneOf(steps[3], loginFieldKeys);
    }
    if (!at(1, "sections") || !element(2) || !at(3, "fields")) {
        return false;
    }
    if (steps.size() == 4) {
        return true;
    }
    if (!element(4) || !isOneOf(steps[5], sectionFieldKeys)) {
        return false;
    }
    if (steps.size() == 6) {
        return true;
    }
    if (!at(5, "value") || !isOneOf(steps[6], valueKeys)) {
        return false;
    }
    return steps.size() == 7 || (at(6, "email") && steps.size() == 8 && steps[7].isKey("email_address"));
}

// How much of one item's lists is built: any real export stays within it. An item holding more is read up to here,
// and the lists cut are named once the item is made.
class ItemPartsBudget {
public:
    // Whether the element at the end of `steps`, below an item, is built.
    bool keeps(std::span<const VornJson::PathStep> steps)
    {
        const auto at = [&](std::size_t i, std::string_view key) { return steps.size() > i && steps[i].isKey(key); };
        const std::size_t index = steps.back().index;
        if (steps.size() == 3 && at(0, "overview") && at(1, "urls")) {
            return index == 0; // only the first is read
        }
        if (steps.size() == 3 && at(0, "overview") && at(1, "tags")) {
            return within(index, m_tagsCut);
        }
        if (steps.size() == 3 && at(0, "details") && at(1, "loginFields")) {
            return within(index, m_fieldsCut);
        }
        if (steps.size() == 3 && at(0, "details") && at(1, "sections")) {
            return within(index, m_sectionsCut);
        }
        if (steps.size() == 5 && at(0, "details") && at(1, "sections") && at(3, "fields")) {
            return within(m_sectionFields++, m_fieldsCut);
        }
        // An array where the reader looks for text or a number: only its kind counts.
        return false;
    }

    // The lists cut in the item just read, its custom fields too when the reader cut them; then the next item starts.
    std::vector<ImportReport::PartList> takeCuts(bool customFieldsCut)
    {
        std::vector<ImportReport::PartList> cuts;
        if (m_fieldsCut || customFieldsCut) {
            cuts.push_back(ImportReport::PartList::customFields);
        }
        if (m_tagsCut) {
            cuts.push_back(ImportReport::PartList::tags);
        }
        if (m_sectionsCut) {
            cuts.push_back(ImportReport::PartList::sections);
        }
        *this = {};
        return cuts;
    }

private:
    static bool within(std::size_t index, bool& cut)
    {
        const bool kept = index < ImportReport::maxItemParts;
        cut = cut || !kept;
        return kept;
    }

    std::size_t m_sectionFields = 0;
    bool m_fieldsCut = false;
    bool m_tagsCut = false;
    bool m_sectionsCut = false;
};

// The work list of one form of the document: the items made and the archived ones left out, in work-list order,
// and how many entries it holds and how many of them are archived (a counting reading keeps only the numbers).
struct WorkList {
    std::vector<VaultItem> items;
    std::vector<SkippedRecord> archived;
    std::vector<ImportReport::Notice> warnings;
    std::size_t entries = 0;
    std::size_t archivedEntries = 0;

    // How far the list was when a vault or account began, so that what it gave can be dropped again.
    struct Mark {
        std::size_t items = 0;
        std::size_t archived = 0;
        std::size_t warnings = 0;
        std::size_t entries = 0;
        std::size_t archivedEntries = 0;
    };
    [[nodiscard]] Mark mark() const { return {items.size(), archived.size(), warnings.size(), entries, archivedEntries}; }
    void dropAfter(const Mark& at)
    {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at.items), items.end());
        archived.erase(archived.begin() + static_cast<std::ptrdiff_t>(at.archived), archived.end());
        warnings.erase(warnings.begin() + static_cast<std::ptrdiff_t>(at.warnings), warnings.end());
        entries = at.entries;
        archivedEntries = at.archivedEntries;
    }
};

// Which form's items a reading makes; the other form is only counted, and nothing is built inside its item objects.
enum class Making { nothing, flatItems, accountItems };

// Reads both forms of the document as it is parsed: each item object of the form being made becomes an item as soon
// as it is complete and its tree is dropped. What an account or vault gave stays provisional until its list is known
// to be a list of objects.
class OnePasswordReader {
public:
    OnePasswordReader(const VornClock& clock, VornRandomSource& random, Making making, ImportReport::Budget budget)
        : m_clock(clock), m_random(random), m_making(making), m_kept(budget)
    {
    }

    VornJson::StreamedValues handler()
    {
        VornJson::StreamedValues values;
        values.streams = [](const Path& path) {
            return isItemsOfRoot(path) || isAccounts(path) || isVaultsOfAccount(path) || isItemsOfVault(path);
        };
        values.keeps = [making = m_making](const Path& path) {
            if (!isRead(path)) {
                return false;
            }
            if (!isInsideItem(path)) {
                return true;
            }
            const bool flat = path[0].key == "items";
            if (making == (flat ? Making::flatItems : Making::accountItems)) {
                return isReadInItem(inItem(path));
            }
            // Only counted: an item's state alone, which says whether it is archived.
            return path.size() == (flat ? 3U : 7U) && path.back().isKey("state");
        };
        // Only the items being made are built, so only their lists need bounds.
        values.keepsElement = [this](const Path& path) { return !isInsideItem(path) || m_budget.keeps(inItem(path)); };
        values.onStart = [this](const Path& path) { started(path); };
        values.onElement = [this](const Path& path, Json& element) { completed(path, element); };
        return values;
    }

    // The form the document turned out to have, and how many of its entries are items and how many archived: known
    // after `report`.
    [[nodiscard]] Making form() const { return m_form; }
    [[nodiscard]] std::size_t itemCount() const { return m_itemCount; }
    [[nodiscard]] std::size_t archivedCount() const { return m_archivedCount; }

    // Room for what a counting reading found in the form being made.
    void reserve(const OnePasswordReader& counted)
    {
        WorkList& made = m_making == Making::flatItems ? m_flat : m_accounts;
        made.items.reserve(counted.itemCount());
        made.archived.reserve(counted.archivedCount());
    }

    // Throws as the document's form and size require; `root` is the document as parsed.
    ImportReport report(const Json& root)
    {
        ImportReport report;
        if (memberArray(root, "accounts") != nullptr && !m_accountsBroken) {
            m_form = Making::accountItems;
            m_itemCount = m_accounts.entries - m_accounts.archivedEntries;
            m_archivedCount = m_accounts.archivedEntries;
            finish(m_accounts, std::move(m_accountsMalformed), m_accountsUnlisted, report);
        } else if (memberArray(root, "items") != nullptr && !m_flatBroken) {
            m_form = Making::flatItems;
            m_itemCount = m_flat.entries - m_flat.archivedEntries;
            m_archivedCount = m_flat.archivedEntries;
            finish(m_flat, {}, 0, report);
        } else {
            throw ExternalVaultImportError::invalidOnePasswordJSON("no accounts list and no items list of objects");
        }
        return report;
    }

private:
    static const Json* memberArray(const Json& parent, std::string_view key)
    {
        const auto it = parent.find(key);
        return it != parent.end() && it->is_array() ? &*it : nullptr;
    }

    static void finish(WorkList& form, std::vector<SkippedRecord> malformed, std::size_t unlisted,
                       ImportReport& report)
    {
        ImportExportError::requireImportableItemCount(form.entries);
        report.unlistedSkips = unlisted;
        report.items = std::move(form.items);
        report.warnings = std::move(form.warnings);
        if (malformed.empty()) {
            report.skipped = std::move(form.archived);
            return;
        }
        report.skipped = std::move(malformed);
        report.skipped.reserve(report.skipped.size() + form.archived.size());
        report.skipped.insert(report.skipped.end(), std::make_move_iterator(form.archived.begin()),
                              std::make_move_iterator(form.archived.end()));
    }

    static std::string vaultPath(const Path& path)
    {
        return indexed(indexed("accounts", path[1].index) + ".vaults", path[3].index);
    }

    // A repeated key replaces the earlier list, so what that list gave is dropped.
    void started(const Path& path)
    {
        if (isItemsOfRoot(path)) {
            m_flat.dropAfter({});
            m_flatBroken = false;
        } else if (isAccounts(path)) {
            m_accounts.dropAfter({});
            m_accountsMalformed.clear();
            m_accountsUnlisted = 0;
            m_accountsBroken = false;
            m_accountStart = m_vaultStart = {};
            m_accountMalformed.clear();
            m_accountUnlisted = 0;
            m_vaultsBroken = m_vaultItemsBroken = false;
        } else if (isVaultsOfAccount(path)) {
            m_accounts.dropAfter(m_accountStart);
            m_vaultStart = m_accountStart;
            m_accountMalformed.clear();
            m_accountUnlisted = 0;
            m_vaultsBroken = m_vaultItemsBroken = false;
        } else {
            m_accounts.dropAfter(m_vaultStart);
            m_vaultItemsBroken = false;
        }
    }

    void completed(const Path& path, Json& element)
    {
        if (path.size() == 2 && path[0].key == "items") {
            readEntry(element, m_flat, m_making == Making::flatItems, m_flatBroken, {},
                      [&] { return indexed("items", path[1].index); });
            m_budget = {};
        } else if (path.size() == 6) {
            readEntry(element, m_accounts, m_making == Making::accountItems, m_vaultItemsBroken, m_vaultStart,
                      [&] { return indexed(vaultPath(path) + ".items", path[5].index); });
            m_budget = {};
        } else if (path.size() == 4) {
            completedVault(path, element);
        } else if (path.size() == 2) {
            completedAccount(path, element);
        }
    }

    // A list holding a non-object is dropped whole from `listStart` on.
    template <typename Location>
    void readEntry(Json& element, WorkList& into, bool make, bool& broken, const WorkList::Mark& listStart,
                   Location&& location)
    {
        if (broken) {
            return;
        }
        if (!element.is_object()) {
            broken = true;
            into.dropAfter(listStart);
            return;
        }
        // Past the most one import takes nothing more is made: the import is refused once the document is judged.
        if (++into.entries > ImportExportError::maxImportItems) {
            return;
        }
        if (!element.empty() && isArchived(element)) {
            ++into.archivedEntries;
            if (make) {
                into.archived.push_back({location(), ImportReport::SkipReason::archived});
                m_kept.spend(ImportReport::Budget::skipCost(into.archived.back()), into.archived.back().location);
            }
        } else if (make) {
            bool fieldsCut = false;
            VaultItem item = OnePasswordItemReader::readItem(element, std::nullopt, m_clock, m_random, &fieldsCut);
            m_kept.spend(ImportReport::Budget::beyondOrdinary(ImportReport::Budget::itemCost(item)), location());
            into.items.push_back(std::move(item));
            for (const ImportReport::PartList list : m_budget.takeCuts(fieldsCut)) {
                into.warnings.push_back({ImportReport::Warning::partsLeftOut, 0,
                                         ImportReport::noticeTitle(into.items.back().title), list});
                m_kept.spend(ImportReport::Budget::noticeCost(into.warnings.back()), location());
            }
        }
    }

    void completedVault(const Path& path, const Json& vault)
    {
        const WorkList::Mark start = m_vaultStart;
        const bool itemsBroken = m_vaultItemsBroken;
        m_vaultItemsBroken = false;
        if (m_vaultsBroken || !vault.is_object()) {
            m_vaultsBroken = true;
            m_accounts.dropAfter(m_accountStart);
        } else if (!vault.empty() && (memberArray(vault, "items") == nullptr || itemsBroken)) {
            m_accounts.dropAfter(start);
            if (m_accountsMalformed.size() + m_accountMalformed.size() < ImportReport::maxListedSkips) {
                m_accountMalformed.push_back({vaultPath(path) + ".items", ImportReport::SkipReason::malformedList});
            } else {
                ++m_accountUnlisted;
            }
        } else {
            tagWithVaultName(vault, start, path);
        }
        m_vaultStart = m_accounts.mark();
    }

    // The vault's name joins the tags of its items that lack it; every item keeps its own copy of it, so a long
    // one is no tag, and each copy is counted.
    void tagWithVaultName(const Json& vault, const WorkList::Mark& start, const Path& path)
    {
        const Json* attrs = object(vault, "attrs");
        const std::optional<std::string> name = attrs != nullptr ? text(*attrs, "name") : std::nullopt;
        if (!name || name->empty() || name->size() > ImportExportError::maxSharedTagBytes) {
            return;
        }
        for (std::size_t i = start.items; i < m_accounts.items.size(); ++i) {
            std::vector<std::string>& tags = m_accounts.items[i].tags;
            if (std::find(tags.begin(), tags.end(), *name) == tags.end()) {
                m_kept.spend(ImportReport::Budget::beyondSharedName(ImportReport::Budget::blockCost(sizeof(std::string)) +
                                                                    ImportReport::Budget::textCost(*name)),
                             vaultPath(path));
                tags.push_back(*name);
            }
        }
    }

    void completedAccount(const Path& path, const Json& account)
    {
        if (m_accountsBroken || !account.is_object()) {
            m_accountsBroken = true;
            m_accounts.dropAfter({});
        } else if (!account.empty() && (memberArray(account, "vaults") == nullptr || m_vaultsBroken)) {
            m_accounts.dropAfter(m_accountStart);
            if (m_accountsMalformed.size() < ImportReport::maxListedSkips) {
                m_accountsMalformed.push_back(
                    {indexed("accounts", path[1].index) + ".vaults", ImportReport::SkipReason::malformedList});
            } else {
                ++m_accountsUnlisted;
            }
        } else {
            m_accountsMalformed.insert(m_accountsMalformed.end(), std::make_move_iterator(m_accountMalformed.begin()),
                                       std::make_move_iterator(m_accountMalformed.end()));
            m_accountsUnlisted += m_accountUnlisted;
        }
        m_accountMalformed.clear();
        m_accountUnlisted = 0;
        m_vaultsBroken = m_vaultItemsBroken = false;
        m_accountStart = m_vaultStart = m_accounts.mark();
    }

    const VornClock& m_clock;
    VornRandomSource& m_random;
    Making m_making;
    ItemPartsBudget m_budget;
    // What the made items, their tags and the listed skips keep, against the input's size.
    ImportReport::Budget m_kept;
    Making m_form = Making::nothing;
    std::size_t m_itemCount = 0;
    std::size_t m_archivedCount = 0;
    // The flat form: the root's items.
    WorkList m_flat;
    bool m_flatBroken = false;
    // The archive form, with where the open account and vault began, and the lists found unusable: of the
    // accounts read whole, and of the open account.
    WorkList m_accounts;
    std::vector<SkippedRecord> m_accountsMalformed;
    // Malformed lists beyond the listed ones, of the accounts read whole and of the open account.
    std::size_t m_accountsUnlisted = 0;
    std::size_t m_accountUnlisted = 0;
    bool m_accountsBroken = false;
    WorkList::Mark m_accountStart;
    WorkList::Mark m_vaultStart;
    std::vector<SkippedRecord> m_accountMalformed;
    bool m_vaultsBroken = false;
    bool m_vaultItemsBroken = false;
};

ImportReport readDocument(std::span<const std::uint8_t> data, OnePasswordReader& reader)
{
    const VornJson::StreamedValues handler = reader.handler();
    Json root;
    try {
        root = VornJson::parseStreaming(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                        handler);
    } catch (const VornJson::Error& error) {
        throw ExternalVaultImportError::invalidOnePasswordJSON(error.problem());
    }
    if (!root.is_object()) {
        throw ExternalVaultImportError::invalidOnePasswordJSON("the top level is not an object");
    }
    return reader.report(root);
}

} // namespace

namespace ImportExportEngine {

ImportReport importOnePasswordJSONReport(std::span<const std::uint8_t> data, const VornClock& clock,
                                         VornRandomSource& random, ImportReport::Allowance allowance)
{
    ImportExportError::requireImportableSize(data.size());
    // A first reading only counts, so a document of more items than one import takes, or one that is no export,
    // is refused before any item is made; the second makes the items into lists of their final size.
    const ImportReport::Budget budget(data.size(), allowance);
    OnePasswordReader counter(clock, random, Making::nothing, budget);
    (void)readDocument(data, counter);
    OnePasswordReader reader(clock, random, counter.form(), budget);
    reader.reserve(counter);
    return readDocument(data, reader);
}

std::vector<VaultItem> importOnePasswordJSON(std::span<const std::uint8_t> data, const VornClock& clock,
                                             VornRandomSource& random)
{
    return importOnePasswordJSONReport(data, clock, random).items;
}

std::vector<VaultItem> importOnePasswordJSON(std::string_view data, const VornClock& clock, VornRandomSource& random)
{
    return importOnePasswordJSON(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), clock,
        random);
}

} // namespace ImportExportEngine
