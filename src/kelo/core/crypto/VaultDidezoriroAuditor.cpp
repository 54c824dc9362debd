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

// Items sharing one password, in order of their first member. Each group's id is cut from an HMAC of the password
// under a random key drawn for the audit: neither the key nor the password leaves the audit.
class ReuseTable {
public:
    void add(const VaultItem& item)
    {
        const auto [entry, isNew] = m_index.try_emplace(std::string_view(item.password), m_groups.size());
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
            if (members.size() < reusedMinimumItems) {
                continue;
            }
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
    std::unordered_map<std::string_view, std::size_t> m_index;
    std::vector<std::vector<const VaultItem*>> m_groups;
};

// A value worked out from one text, and the audit that last needed it.
template <typename T>
struct Memo {
    T value;
    std::uint64_t lastUse = 0;
};

template <typename T, typename Make>
const T& remember(std::unordered_map<std::string, Memo<T>>& memos, const std::string& key, std::uint64_t audit,
                  const Make& make)
{
    auto found = memos.find(key);
    if (found == memos.end()) {
        found = memos.emplace(key, Memo<T>{make(), audit}).first;
    }
    found->second.lastUse = audit;
    return found->second.value;
}

// The keys are passwords, URLs and card expiries: each is overwritten before its node is freed. The node goes
// at once, so its hash no longer matters.
template <typename T>
void wipeKey(const std::pair<const std::string, Memo<T>>& entry) noexcept
{
    vornSecureWipe(const_cast<std::string&>(entry.first));
}

// Forgets what no item of the last audit needed.
template <typename T>
void forgetUnused(std::unordered_map<std::string, Memo<T>>& memos, std::uint64_t audit)
{
    std::erase_if(memos, [audit](const auto& entry) {
        if (entry.second.lastUse == audit) {
            return false;
        }
        wipeKey(entry);
        return true;
    });
}

template <typename T>
void forgetAll(std::unordered_map<std::string, Memo<T>>& memos) noexcept
{
    for (const auto& entry : memos) {
        wipeKey(entry);
    }
    memos.clear();
}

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
    std::unordered_map<std::string, Memo<WeakRating>> strengths; // by password
    std::unordered_map<std::string, Memo<bool>> missing2FA;                  // by URL
    std::unordered_map<std::string, Memo<std::optional<TimePoint>>> expiries; // by card expiry text

    ~Remembered()
    {
        forgetAll(strengths);
        forgetAll(missing2FA);
        forgetAll(expiries);
    }
};

Session::Session() : m_remembered(std::make_unique<Remembered>()) {}

Session::~Session() = default;

std::size_t Session::rememberedPasswordCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_remembered->strengths.size();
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
    if (!memory.zone || *memory.zone != *zone) {
        forgetAll(memory.expiries);
    }
    memory.zone = std::move(zone);
    using Seconds = std::chrono::duration<double>;
    const auto staleCutoff = now - Seconds(static_cast<double>(staleThresholdDays) * secondsPerDay);
    const TitleOrder titleOrder;
    ReuseTable reuse;

    std::int64_t totalItems = 0;
    std::vector<WeakPasswordFinding> weak;
    std::vector<VaultItem> stale;
    std::vector<VaultItem> missing2FA;
    std::vector<ExpiringCardFinding> cards;

    for (const VaultItem& item : document.items) {
        if (cancelled && cancelled()) {
            // The copies made so far are wiped as they go; the memos keep only values of the last whole audit's
            // items and are forgotten with the session.
            return std::nullopt;
        }
        if (item.isTrashed()) {
            continue;
        }
        ++totalItems;
        if (isPasswordBearing(item.kind) && !VornUnicodeText::isBlank(item.password)) {
            // Rated and grouped exactly as stored: a trailing space makes a different password.
            const WeakRating& rating =
                remember(memory.strengths, item.password, thisAudit, [&item] { return rateIfWeak(item.password); });
            if (rating) {
                weak.push_back({item, *rating});
            }
            reuse.add(item);
            if (item.passwordChangedAt < staleCutoff) {
                stale.push_back(item);
            }
        }
        if (item.kind == VaultItemKind::login && !item.hasTOTP()) {
            const bool lacks2FA = remember(memory.missing2FA, item.url, thisAudit, [&item] {
                const std::optional<std::string> domain = item.normalizedDomain();
                return domain && supports2FA(*domain);
            });
            if (lacks2FA) {
                missing2FA.push_back(item);
            }
        }
        if (item.kind == VaultItemKind::paymentCard) {
            const std::optional<TimePoint>& expiry = remember(memory.expiries, item.card->expiry, thisAudit, [&] {
                return endOfMonth(item.card->expiry, *memory.zone);
            });
            if (expiry && *expiry < now + cardWarningWindow) {
                cards.push_back({item, *expiry < now, item.card->expiry});
            }
        }
    }
    forgetUnused(memory.strengths, thisAudit);
    forgetUnused(memory.missing2FA, thisAudit);
    forgetUnused(memory.expiries, thisAudit);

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
        summaryEN = weakCount + " weak, " + groupCount + (count(reused) == 1 ? " reused group, " : " reused groups, ") +
                    missingCount + " missing 2FA, " + staleCount + " stale, " + exposedCount +
                    (count(exposedEnvFiles) == 1 ? " plaintext .env file." : " plaintext .env files.");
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
