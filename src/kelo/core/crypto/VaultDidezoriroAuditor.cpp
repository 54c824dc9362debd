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
#include "vornkit/security/VornSecureBuffer.h"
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

// Items sharing one password, gathered under a key that only this audit can compute: an HMAC of the password
// under a random key drawn for the audit. Neither the key nor the password leaves this function's caller.
class ReuseTable {
public:
    explicit ReuseTable(VornRandomSource& random) : m_key(groupKeyBytes) { random.fill(m_key.mutableBytes()); }

    void add(const VaultItem& item)
    {
        const std::span<const std::uint8_t> password(reinterpret_cast<const std::uint8_t*>(item.password.data()),
                                                     item.password.size());
        std::string digest = VornHash::hex(VornHash::hmac(VornHash::Algorithm::sha256, m_key.bytes(), password));
        const auto [entry, isNew] = m_index.try_emplace(digest, m_groups.size());
        if (isNew) {
            m_groups.push_back({std::move(digest), {}});
        }
        m_groups[entry->second].second.push_back(item);
    }

    // Groups of two or more in order of their first member, each id cut from its digest.
    [[nodiscard]] std::vector<ReusedPasswordGroup> groups(const TitleOrder& order) &&
    {
        std::vector<ReusedPasswordGroup> result;
        for (auto& [digest, items] : m_groups) {
            if (items.size() < reusedMinimumItems) {
                continue;
            }
            order.sort(items);
            result.push_back({digest.substr(0, reusedGroupIdDigits), std::move(items)});
        }
        return result;
    }

private:
    VornSecureBuffer m_key;
    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<std::pair<std::string, std::vector<VaultItem>>> m_groups;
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

VaultDidezoriroReport audit(const VaultDocument& document, const std::vector<ExposedEnvFileFinding>& exposedEnvFiles,
                            TimePoint now, std::int64_t staleThresholdDays, std::string_view timeZoneID,
                            VornRandomSource& random)
{
    using Seconds = std::chrono::duration<double>;
    const auto staleCutoff = now - Seconds(static_cast<double>(staleThresholdDays) * secondsPerDay);
    const std::unique_ptr<icu::TimeZone> zone = makeTimeZone(timeZoneID);
    const TitleOrder titleOrder;
    ReuseTable reuse(random);

    std::int64_t totalItems = 0;
    std::vector<WeakPasswordFinding> weak;
    std::vector<VaultItem> stale;
    std::vector<VaultItem> missing2FA;
    std::vector<ExpiringCardFinding> cards;

    for (const VaultItem& item : document.items) {
        if (item.isTrashed()) {
            continue;
        }
        ++totalItems;
        if (isPasswordBearing(item.kind) && !VornUnicodeText::isBlank(item.password)) {
            // Rated and grouped exactly as stored: a trailing space makes a different password.
            PasswordStrengthResult strength = PasswordStrengthAnalyzer::analyze(item.password);
            if (strength.score <= weakScoreLimit) {
                weak.push_back({item, std::move(strength)});
            }
            reuse.add(item);
            if (item.passwordChangedAt < staleCutoff) {
                stale.push_back(item);
            }
        }
        if (item.kind == VaultItemKind::login && !item.hasTOTP()) {
            const std::optional<std::string> domain = item.normalizedDomain();
            if (domain && supports2FA(*domain)) {
                missing2FA.push_back(item);
            }
        }
        if (item.kind == VaultItemKind::paymentCard) {
            const std::optional<TimePoint> expiry = endOfMonth(item.cardExpiry, *zone);
            if (expiry && *expiry < now + cardWarningWindow) {
                cards.push_back({item, *expiry < now, item.cardExpiry});
            }
        }
    }

    std::vector<ReusedPasswordGroup> reused = std::move(reuse).groups(titleOrder);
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
        summaryEN = weakCount + " weak, " + groupCount + " reused groups, " + missingCount + " missing 2FA, " +
                    staleCount + " stale, " + exposedCount + " plaintext .env files.";
        summaryTR = weakCount + " zayıf, " + groupCount + " tekrarlanan grup, " + missingCount + " eksik 2FA, " +
                    staleCount + " eski parola, " + exposedCount + " düz metin .env dosyası.";
    }

    return VaultDidezoriroReport(now, healthScore, totalItems, std::move(weak), std::move(reused), std::move(stale),
                                 std::move(missing2FA), std::move(cards), exposedEnvFiles, std::move(summaryEN),
                                 std::move(summaryTR));
}

VaultDidezoriroReport audit(const VaultDocument& document, const std::vector<ExposedEnvFileFinding>& exposedEnvFiles,
                            const VornClock& clock, std::int64_t staleThresholdDays, std::string_view timeZoneID,
                            VornRandomSource& random)
{
    return audit(document, exposedEnvFiles, clock.now(), staleThresholdDays, timeZoneID, random);
}

} // namespace VaultDidezoriroAuditor
