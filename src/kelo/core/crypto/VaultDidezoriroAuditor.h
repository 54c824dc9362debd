#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kelo/core/models/PasswordStrengthResult.h"
#include "kelo/core/models/ExposedEnvFileFinding.h"
#include "kelo/core/models/VaultDidezoriroReport.h"
#include "kelo/core/models/VaultDocument.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// The Didezoriro audit: turns one unlocked vault into a health report (weak, reused and stale passwords, logins
// for well-known services without TOTP, expired and expiring cards, plaintext .env files found by the caller),
// with a score from 0 to 100 and a one-line summary. A pure function of its arguments apart from the random key
// that makes reused-group ids opaque; it reads and writes nothing.
namespace VaultDidezoriroAuditor {

using TimePoint = std::chrono::system_clock::time_point;

inline constexpr std::int64_t weakScoreLimit = 54; // scores of 54 and below are weak, the low end of "fair" too
inline constexpr std::size_t reusedMinimumItems = 2;
inline constexpr std::int64_t secondsPerDay = 86'400;
inline constexpr std::chrono::seconds cardWarningWindow{5'184'000}; // 60 days
inline constexpr std::int64_t twoDigitYearBase = 2000;
inline constexpr std::int64_t twoDigitYearLimit = 100;
inline constexpr std::size_t reusedGroupIdDigits = 12;

inline constexpr std::int64_t weakPenalty = 12;
inline constexpr std::int64_t reusedExtraMemberPenalty = 10;
inline constexpr std::int64_t stalePenalty = 4;
inline constexpr std::int64_t missing2FAPenalty = 5;
inline constexpr std::int64_t cardPenalty = 6;
inline constexpr std::int64_t exposedEnvFilePenalty = 4;
inline constexpr std::int64_t exposedEnvFilePenaltyCap = 20;

// Hosts of widely used services that offer two-factor sign-in, lower case, without a leading "www.". A login's
// domain matches a host when it equals it or is a subdomain of it.
inline constexpr std::array<std::string_view, 34> domainsSupporting2FA = {
    "github.com",       "gitlab.com",        "bitbucket.org",  "npmjs.com",
    "pypi.org",         "rubygems.org",      "hub.docker.com", "signin.aws.amazon.com",
    "console.cloud.google.com", "portal.azure.com", "cloudflare.com", "digitalocean.com",
    "heroku.com",       "vercel.com",        "netlify.com",    "stripe.com",
    "paypal.com",       "slack.com",         "discord.com",    "figma.com",
    "notion.so",        "atlassian.com",     "dropbox.com",    "box.com",
    "twitter.com",      "x.com",             "linkedin.com",   "facebook.com",
    "google.com",       "proton.me",         "coinbase.com",   "kraken.com",
    "openai.com",       "huggingface.co"};

// True when `domain` is one of `domainsSupporting2FA` or a subdomain of one.
[[nodiscard]] bool supports2FA(std::string_view domain);

// The last second of the expiry month written as "MM/YY", "M/YYYY", "MM-YYYY" and the like, in the time zone
// named by `timeZoneID` (an IANA name; empty: the process's own zone; unknown names act as UTC); nothing when
// the text cannot be read.
[[nodiscard]] std::optional<TimePoint> parseCardExpiryEndOfMonth(std::string_view expiry, std::string_view timeZoneID);

// Audits the items not in the trash as of `now`. `staleThresholdDays` may be 0 or negative. Card months end in
// the time zone named by `timeZoneID` (as above). `random` keys the reused-group ids for this audit only.
[[nodiscard]] VaultDidezoriroReport audit(const VaultDocument& document,
                                          const std::vector<ExposedEnvFileFinding>& exposedEnvFiles, TimePoint now,
                                          std::int64_t staleThresholdDays, std::string_view timeZoneID,
                                          VornRandomSource& random);

// Audits of one vault again and again (after each save of an unlocked vault): for each item id it keeps the fields
// that decide the item's findings and what it made of them, and for each password its rating and how many items
// hold it, so a later audit works out only the items that changed and reads the rest from memory. Dates are
// compared with the new `now` every time. Each report is the one `audit` gives for the same arguments and random
// key. Holds passwords, URLs, TOTP setups and card expiries in memory wiped as they change and when it goes: one
// per unlocked session. Audits from several threads run one at a time.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[nodiscard]] VaultDidezoriroReport audit(const VaultDocument& document,
                                              const std::vector<ExposedEnvFileFinding>& exposedEnvFiles, TimePoint now,
                                              std::int64_t staleThresholdDays, std::string_view timeZoneID,
                                              VornRandomSource& random);

    // The same, called off when `cancelled` turns true: it is asked between items, and nothing is built or kept
    // after it says so (a lock must not wait for a whole audit to let go of the vault).
    [[nodiscard]] std::optional<VaultDidezoriroReport>
    auditUnlessCancelled(const VaultDocument& document, const std::vector<ExposedEnvFileFinding>& exposedEnvFiles,
                         TimePoint now, std::int64_t staleThresholdDays, std::string_view timeZoneID,
                         VornRandomSource& random, const std::function<bool()>& cancelled);

    // Values remembered from the last audit (tests).
    [[nodiscard]] std::size_t rememberedPasswordCount() const;

private:
    struct Remembered;
    mutable std::mutex m_mutex;
    std::unique_ptr<Remembered> m_remembered;
};

// The same, with `now` read once from `clock`.
[[nodiscard]] VaultDidezoriroReport audit(const VaultDocument& document,
                                          const std::vector<ExposedEnvFileFinding>& exposedEnvFiles,
                                          const VornClock& clock, std::int64_t staleThresholdDays,
                                          std::string_view timeZoneID,
                                          VornRandomSource& random);

} // namespace VaultDidezoriroAuditor
