#include "kelo/core/crypto/VaultDidezoriroAuditor.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"
#include "vornkit/localization/VornNameOrder.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace VaultDidezoriroAuditor {
namespace {

constexpr std::size_t groupKeyBytes = 32;

bool isPasswordBearing(VaultItemKind kind)
{
    return kind == VaultItemKind::login || kind == VaultItemKind::database || kind == VaultItemKind::apiToken;
}

const std::unordered_set<std::string_view>& hostSet()
{
    static const std::unordered_set<std::string_view> hosts(domainsSupporting2FA.begin(), domainsSupporting2FA.end());
    return hosts;
}

// A whole decimal number: digits only, one leading plus sign allowed. Nothing for anything else or an overflow.
std::optional<std::int64_t> parseWholeNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> splitExpiry(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '-') {
            if (i > start) {
                pieces.push_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return pieces;
}

std::unique_ptr<icu::TimeZone> makeTimeZone(std::string_view timeZoneID)
{
    if (timeZoneID.empty()) {
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    }
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())))));
}

std::optional<TimePoint> endOfMonth(std::string_view expiry, const icu::TimeZone& zone)
{
    const std::string trimmed = VornUnicodeText::trimmed(expiry);
    const std::vector<std::string_view> pieces = splitExpiry(trimmed);
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> month = parseWholeNumber(pieces[0]);
    std::optional<std::int64_t> year = parseWholeNumber(pieces[1]);
    if (!month || *month < 1 || *month > 12 || !year) {
        return std::nullopt;
    }
    if (*year < twoDigitYearLimit) {
        *year += twoDigitYearBase;
    }
    // The first instant of the following month, then one second back.
    const std::int64_t nextYear = *month == 12 ? *year + 1 : *year;
    const std::int64_t nextMonthIndex = *month == 12 ? 0 : *month; // zero-based
    if (nextYear > INT32_MAX) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    calendar.clear();
    calendar.setLenient(false);
    calendar.set(static_cast<int32_t>(nextYear), static_cast<int32_t>(nextMonthIndex), 1, 0, 0, 0);
    const UDate milliseconds = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const auto sinceEpoch = std::chrono::duration<double, std::milli>(milliseconds);
    if (sinceEpoch > std::chrono::duration<double, std::milli>(TimePoint::max().time_since_epoch()) ||
        sinceEpoch < std::chrono::duration<double, std::milli>(TimePoint::min().time_since_epoch())) {
        return std::nullopt;
    }
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch)) - std::chrono::seconds(1);
}

// Orders titles case-insensitively in the user's locale, as lists in the interface are ordered.
class TitleOrder {
public:
    void sort(std::vector<VaultItem>& items) const
    {
        std::stable_sort(items.begin(), items.end(),
                         [this](const VaultItem& a, const VaultItem& b) { return m_order.before(a.title, b.title); });
    }

private:
    VornNameOrder m_order;
};

// A password's rating when it makes the password weak, and nothing otherwise: a vault of strong passwords keeps a
// pointer per password for the session, not each rating's texts in two languages.
using WeakRating = std::unique_ptr<const PasswordStrengthResult>;

WeakRating rateIfWeak(const std::string& password)
{
    PasswordStrengthResult result = PasswordStrengthAnalyzer::analyze(password);
    if (result.score > weakScoreLimit) {
        return nullptr;
    }
    return std::make_unique<const PasswordStrengthResult>(std::move(result));
}

// One password of the audited items: its rating, and how many remembered active items hold it (two or more make
// a reused group).
struct PasswordMemo {
    WeakRating rating;
    std::size_t holders = 0;
};

// The keys are passwords: each is overwritten before its node is freed.
class PasswordMemos {
public:
    PasswordMemos() = default;
    PasswordMemos(const PasswordMemos&) = delete;
    PasswordMemos& operator=(const PasswordMemos&) = delete;
    ~PasswordMemos() { clear(); }

    using Entry = std::pair<const std::string, PasswordMemo>;

    Entry* acquire(const std::string& password)
    {
        auto [found, isNew] = m_memos.try_emplace(password);
        if (isNew) {
            found->second.rating = rateIfWeak(password);
        }
        ++found->second.holders;
        return &*found;
    }

    void release(Entry*& entry) noexcept
    {
        if (entry != nullptr && --entry->second.holders == 0) {
            const auto found = m_memos.find(entry->first);
            vornSecureWipe(const_cast<std::string&>(found->first)); // the node goes at once
            m_memos.erase(found);
        }
        entry = nullptr;
    }

    void clear() noexcept
    {
        for (auto& entry : m_memos) {
            vornSecureWipe(const_cast<std::string&>(entry.first));
        }
        m_memos.clear();
    }

    [[nodiscard]] std::size_t size() const noexcept { return m_memos.size(); }

private:
    std::unordered_map<std::string, PasswordMemo> m_memos;
};

const std::string& cardExpiryOf(const VaultItem& item)
{
    static const std::string none;
    return item.kind == VaultItemKind::paymentCard ? item.card->expiry : none;
}

// One item as the last audit read it: every field its findings depend on apart from the title and the password's
// age, which are read from the item each time, and what the audit made of them. The texts are wiped when they
// change and when the memo goes.
struct ItemMemo {
    ItemMemo() = default;
    ItemMemo(const ItemMemo&) = delete;
    ItemMemo& operator=(const ItemMemo&) = delete;
    ~ItemMemo() { wipeTexts(); }

    bool known = false;
    bool isFirstCopy = false; // remembered under its id's first key
    VornUUID id;
    VaultItemKind kind = VaultItemKind::login;
    bool trashed = false;
    std::string password;
    std::string url;
    std::string totpURI;
    std::string cardExpiry;

    PasswordMemos::Entry* rated = nullptr; // the item's password when it takes the password tests
    bool lacks2FA = false;
    std::optional<TimePoint> expiry;

    std::uint64_t lastSeen = 0;
    std::size_t copiesThisAudit = 0; // further items that carry the same id in the audit of `lastSeen`

    // Only the fields the item's kind is audited on are kept and compared; a trashed item is audited on none.
    [[nodiscard]] bool matches(const VaultItem& item) const
    {
        if (!known || kind != item.kind || trashed != item.isTrashed()) {
            return false;
        }
        if (trashed) {
            return true;
        }
        return (!isPasswordBearing(kind) || password == item.password) &&
               (kind != VaultItemKind::login || (url == item.url && totpURI == item.totpURI)) &&
               cardExpiry == cardExpiryOf(item);
    }

    void take(const VaultItem& item)
    {
        wipeTexts();
        known = true;
        kind = item.kind;
        trashed = item.isTrashed();
        if (trashed) {
            return;
        }
        if (isPasswordBearing(kind)) {
            password = item.password;
        }
        if (kind == VaultItemKind::login) {
            url = item.url;
            totpURI = item.totpURI;
        }
        cardExpiry = cardExpiryOf(item);
    }

    void wipeTexts() noexcept
    {
        vornSecureWipe(password);
        vornSecureWipe(url);
        vornSecureWipe(totpURI);
        vornSecureWipe(cardExpiry);
    }
};

// Items are remembered by id; a document that repeats an id has its later copies remembered under 1, 2, ...
struct ItemKey {
    VornUUID id;
    std::size_t copy = 0;
    bool operator==(const ItemKey&) const = default;
};

struct ItemKeyHash {
    std::size_t operator()(const ItemKey& key) const noexcept
    {
        return std::hash<VornUUID>{}(key.id) ^ (key.copy * 0x9e3779b97f4a7c15ULL);
    }
};

// Items sharing one password, in order of their first member. Each group's id is cut from an HMAC of the password
// under a random key drawn for the audit: neither the key nor the password leaves the audit.
class ReuseTable {
public:
    // `password` is the item's remembered password, already counted with every active item that holds it.
    void add(const VaultItem& item, const PasswordMemos::Entry& password)
    {
        if (password.second.holders < reusedMinimumItems) {
            return;
        }
        const auto [entry, isNew] = m_index.try_emplace(&password, m_groups.size());
        if (isNew) {
            m_groups.emplace_back();
        }
        m_groups[entry->second].push_back(&item);
    }

    // Groups of two or more, each ordered by title.
    [[nodiscard]] std::vector<ReusedPasswordGroup> groups(const TitleOrder& order, VornRandomSource& random) const
    {
        VornSecureBuffer key(groupKeyBytes);
        random.fill(key.mutableBytes());
        std::vector<ReusedPasswordGroup> result;
        for (const std::vector<const VaultItem*>& members : m_groups) {
            const std::string& password = members.front()->password;
            const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(password.data()),
                                                      password.size());
            std::string digest = VornHash::hex(VornHash::hmac(VornHash::Algorithm::sha256, key.bytes(), bytes));
            std::vector<VaultItem> items;
            items.reserve(members.size());
            for (const VaultItem* member : members) {
                items.push_back(*member);
            }
            order.sort(items);
            result.push_back({digest.substr(0, reusedGroupIdDigits), std::move(items)});
        }
        return result;
    }

private:
    std::unordered_map<const PasswordMemos::Entry*, std::size_t> m_index;
    std::vector<std::vector<const VaultItem*>> m_groups;
};

} // namespace

bool supports2FA(std::string_view domain)
{
    if (hostSet().contains(domain)) {
        return true;
    }
    return std::any_of(domainsSupporting2FA.begin(), domainsSupporting2FA.end(), [domain](std::string_view host) {
        return domain.size() > host.size() && domain.ends_with(host) && domain[domain.size() - host.size() - 1] == '.';
    });
}

std::optional<TimePoint> parseCardExpiryEndOfMonth(std::string_view expiry, std::string_view timeZoneID)
{
    const std::unique_ptr<icu::TimeZone> zone = makeTimeZone(timeZoneID);
    return endOfMonth(expiry, *zone);
}

struct Session::Remembered {
    std::uint64_t audits = 0;
    std::unique_ptr<icu::TimeZone> zone;
    // Declared first so it goes last: item memos point into it.
    PasswordMemos passwords;
    std::unordered_map<ItemKey, ItemMemo, ItemKeyHash> items;

    ~Remembered() { forgetItems(); }

    // The memos in the order of the last whole audit's items: a save rarely moves items, so the memo at an item's
    // place is nearly always its own and no lookup is needed.
    std::vector<ItemMemo*> lastOrder;

    // The memo of the next item with `id` in this audit, the `index`-th item of the document.
    ItemMemo& memoFor(const VornUUID& id, std::size_t index, std::uint64_t audit)
    {
        if (index < lastOrder.size()) {
            ItemMemo& atPlace = *lastOrder[index];
            if (atPlace.isFirstCopy && atPlace.lastSeen != audit && atPlace.id == id) {
                atPlace.lastSeen = audit;
                atPlace.copiesThisAudit = 0;
                return atPlace;
            }
        }
        ItemMemo& first = items[ItemKey{id, 0}];
        first.isFirstCopy = true;
        first.id = id;
        if (first.lastSeen != audit) {
            first.lastSeen = audit;
            first.copiesThisAudit = 0;
            return first;
        }
        ItemMemo& copy = items[ItemKey{id, ++first.copiesThisAudit}];
        copy.id = id;
        copy.lastSeen = audit;
        return copy;
    }

    // Works out again what `item` decides, unless it holds what the memo read last time.
    void refresh(ItemMemo& memo, const VaultItem& item, bool zoneChanged)
    {
        if (memo.matches(item)) {
            if (zoneChanged && memo.kind == VaultItemKind::paymentCard && !memo.trashed) {
                memo.expiry = endOfMonth(memo.cardExpiry, *zone);
            }
            return;
        }
        passwords.release(memo.rated);
        memo.take(item);
        memo.lacks2FA = false;
        memo.expiry.reset();
        if (memo.trashed) {
            return;
        }
        // Rated and grouped exactly as stored: a trailing space makes a different password.
        if (isPasswordBearing(item.kind) && !VornUnicodeText::isBlank(item.password)) {
            memo.rated = passwords.acquire(item.password);
        }
        if (item.kind == VaultItemKind::login && !item.hasTOTP()) {
            const std::optional<std::string> domain = item.normalizedDomain();
            memo.lacks2FA = domain && supports2FA(*domain);
        }
        if (item.kind == VaultItemKind::paymentCard) {
            memo.expiry = endOfMonth(memo.cardExpiry, *zone);
        }
    }

    // Forgets the items no longer in the document: `seen` memos were used by this audit.
    void forgetUnseen(std::uint64_t audit, std::size_t seen)
    {
        if (items.size() == seen) {
            return;
        }
        for (auto entry = items.begin(); entry != items.end();) {
            if (entry->second.lastSeen == audit) {
                ++entry;
                continue;
            }
            passwords.release(entry->second.rated);
            entry = items.erase(entry);
        }
    }

    void forgetItems() noexcept
    {
        lastOrder.clear();
        items.clear();
        passwords.clear();
    }
};

Session::Session() : m_remembered(std::make_unique<Remembered>()) {}

Session::~Session() = default;

std::size_t Session::rememberedPasswordCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_remembered->passwords.size();
}

VaultDidezoriroReport Session::audit(const VaultDocument& document,
                                     const std::vector<ExposedEnvFileFinding>& exposedEnvFiles, TimePoint now,
                                     std::int64_t staleThresholdDays, std::string_view timeZoneID,
                                     VornRandomSource& random)
{
    return *auditUnlessCancelled(document, exposedEnvFiles, now, staleThresholdDays, timeZoneID, random, {});
}

std::optional<VaultDidezoriroReport>
Session::auditUnlessCancelled(const VaultDocument& document, const std::vector<ExposedEnvFileFinding>& exposedEnvFiles,
                              TimePoint now, std::int64_t staleThresholdDays, std::string_view timeZoneID,
                              VornRandomSource& random, const std::function<bool()>& cancelled)
{
    const std::lock_guard lock(m_mutex);
    Remembered& memory = *m_remembered;
    const std::uint64_t thisAudit = ++memory.audits;
    // Read anew each time: the process's own zone may have changed since the last audit.
    std::unique_ptr<icu::TimeZone> zone = makeTimeZone(timeZoneID);
    const bool zoneChanged = !memory.zone || *memory.zone != *zone;
    memory.zone = std::move(zone);
    using Seconds = std::chrono::duration<double>;
    const auto staleCutoff = now - Seconds(static_cast<double>(staleThresholdDays) * secondsPerDay);
    const auto cardCutoff = now + cardWarningWindow;
    const TitleOrder titleOrder;

    std::int64_t totalItems = 0;
    std::vector<WeakPasswordFinding> weak;
    std::vector<VaultItem> stale;
    std::vector<VaultItem> missing2FA;
    std::vector<ExpiringCardFinding> cards;
    // Reuse is known once every item is counted: the password items wait here, in document order.
    std::vector<std::pair<const VaultItem*, const PasswordMemos::Entry*>> passwordItems;

    std::vector<ItemMemo*> order;
    order.reserve(document.items.size());
    memory.items.reserve(document.items.size());
    for (const VaultItem& item : document.items) {
        if (cancelled && cancelled()) {
            // The copies made so far are wiped as they go. Each memo still holds what it read last, so the next
            // audit redoes only what differs from it.
            return std::nullopt;
        }
        ItemMemo& memo = memory.memoFor(item.id, order.size(), thisAudit);
        order.push_back(&memo);
        memory.refresh(memo, item, zoneChanged);
        if (memo.trashed) {
            continue;
        }
        ++totalItems;
        if (memo.rated != nullptr) {
            if (memo.rated->second.rating) {
                weak.push_back({item, *memo.rated->second.rating});
            }
            passwordItems.emplace_back(&item, memo.rated);
            if (item.passwordChangedAt < staleCutoff) {
                stale.push_back(item);
            }
        }
        if (memo.lacks2FA) {
            missing2FA.push_back(item);
        }
        if (memo.expiry && *memo.expiry < cardCutoff) {
            cards.push_back({item, *memo.expiry < now, item.card->expiry});
        }
    }
    memory.forgetUnseen(thisAudit, order.size());
    memory.lastOrder = std::move(order);

    ReuseTable reuse;
    for (const auto& [item, password] : passwordItems) {
        reuse.add(*item, *password);
    }
    std::vector<ReusedPasswordGroup> reused = reuse.groups(titleOrder, random);
    std::stable_sort(reused.begin(), reused.end(), [](const ReusedPasswordGroup& a, const ReusedPasswordGroup& b) {
        return a.items.size() > b.items.size();
    });
    std::stable_sort(weak.begin(), weak.end(), [](const WeakPasswordFinding& a, const WeakPasswordFinding& b) {
        return a.strength.score < b.strength.score;
    });
    std::stable_sort(stale.begin(), stale.end(),
                     [](const VaultItem& a, const VaultItem& b) { return a.passwordChangedAt < b.passwordChangedAt; });
    titleOrder.sort(missing2FA);

    std::int64_t reusedExtraMembers = 0;
    for (const ReusedPasswordGroup& group : reused) {
        reusedExtraMembers += static_cast<std::int64_t>(group.items.size()) - 1;
    }
    const auto count = [](const auto& list) { return static_cast<std::int64_t>(list.size()); };
    const std::int64_t penalty =
        weakPenalty * count(weak) + reusedExtraMemberPenalty * reusedExtraMembers + stalePenalty * count(stale) +
        missing2FAPenalty * count(missing2FA) + cardPenalty * count(cards) +
        std::min(exposedEnvFilePenalty * count(exposedEnvFiles), exposedEnvFilePenaltyCap);
    const std::int64_t healthScore = totalItems == 0 && exposedEnvFiles.empty()
                                         ? VaultDidezoriroReport::maximumHealthScore
                                         : std::clamp(VaultDidezoriroReport::maximumHealthScore - penalty,
                                                      VaultDidezoriroReport::minimumHealthScore,
                                                      VaultDidezoriroReport::maximumHealthScore);

    std::string summaryEN;
    std::string summaryTR;
    if (penalty == 0) {
        summaryEN = "Vault security posture is spotless — zero weak, reused, or exposed secrets.";
        summaryTR = "Kasa güvenlik durumu kusursuz — zayıf, tekrarlanan veya açıkta kalan sır yok.";
    } else {
        const std::string weakCount = VornPlainText::decimal(count(weak));
        const std::string groupCount = VornPlainText::decimal(count(reused));
        const std::string missingCount = VornPlainText::decimal(count(missing2FA));
        const std::string staleCount = VornPlainText::decimal(count(stale));
        const std::string exposedCount = VornPlainText::decimal(count(exposedEnvFiles));
        // The words stay the same for every count, in both languages: scripts read the English line.
        summaryEN = weakCount + " weak, " + groupCount + " reused groups, " + missingCount + " missing 2FA, " +
                    staleCount + " stale, " + exposedCount + " plaintext .env files.";
        summaryTR = weakCount + " zayıf, " + groupCount + " tekrarlanan grup, " + missingCount + " eksik 2FA, " +
                    staleCount + " eski parola, " + exposedCount + " düz metin .env dosyası.";
    }

    return VaultDidezoriroReport::clamped({.generatedAt = now,
                                           .healthScore = healthScore,
                                           .totalItems = totalItems,
                                           .weakItems = std::move(weak),
                                           .reusedGroups = std::move(reused),
                                           .staleItems = std::move(stale),
                                           .missing2FAItems = std::move(missing2FA),
                                           .expiringCards = std::move(cards),
                                           .exposedEnvFiles = exposedEnvFiles,
                                           .summaryEN = std::move(summaryEN),
                                           .summaryTR = std::move(summaryTR)});
}

VaultDidezoriroReport audit(const VaultDocument& document, const std::vector<ExposedEnvFileFinding>& exposedEnvFiles,
                            TimePoint now, std::int64_t staleThresholdDays, std::string_view timeZoneID,
                            VornRandomSource& random)
{
    return Session().audit(document, exposedEnvFiles, now, staleThresholdDays, timeZoneID, random);
}

VaultDidezoriroReport audit(const VaultDocument& document, const std::vector<ExposedEnvFileFinding>& exposedEnvFiles,
                            const VornClock& clock, std::int64_t staleThresholdDays, std::string_view timeZoneID,
                            VornRandomSource& random)
{
    return audit(document, exposedEnvFiles, clock.now(), staleThresholdDays, timeZoneID, random);
}

} // namespace VaultDidezoriroAuditor
