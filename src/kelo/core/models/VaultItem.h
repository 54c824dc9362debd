#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kelo/core/models/CustomSecretField.h"
#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/models/PasswordHistoryEntry.h"
#include "kelo/core/models/SecretEnvironment.h"
#include "kelo/core/models/VaultAttachment.h"
#include "kelo/core/models/VaultCoding.h"
#include "kelo/core/models/VaultField.h"
#include "kelo/core/models/VaultItemKind.h"
#include "kelo/core/models/VaultItemPart.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/core/VornRandomSource.h"

// One secret of any kind: a record with a field for everything any kind needs; the kind says which fields
// carry content. The fields of one kind only sit in a part (VaultItemPart) that reads as its defaults until
// written. Decoding is lenient about missing or null keys (each takes its default) and strict
// about wrong values: a wrong type, an unknown kind or environment text, a bad UUID or date, or any fault
// inside a part fails the item.
struct VaultItem {
    using TimePoint = std::chrono::system_clock::time_point;
    using Date = VaultCoding::Date;

    static constexpr std::size_t maxPasswordHistory = 20;
    static constexpr std::int64_t defaultDBPort = DatabaseDetails::defaultPort;
    static constexpr std::string_view defaultSSHKeyType = SSHKeyDetails::defaultKeyType;
    static constexpr std::string_view defaultDBHost = DatabaseDetails::defaultHost;
    static constexpr std::string_view defaultDBEngine = DatabaseDetails::defaultEngine;

    VornUUID id;
    std::string title;
    VaultItemKind kind = VaultItemKind::login;
    std::string username;
    std::string password;
    std::string url;
    std::string totpURI;
    std::vector<EnvEntry> envEntries;
    VaultItemPart<SSHKeyDetails> ssh;
    VaultItemPart<DatabaseDetails> database;
    VaultItemPart<PaymentCardDetails> card;
    VaultItemPart<PasskeyDetails> passkey;
    std::string notes;
    std::vector<CustomSecretField> customFields;
    std::vector<VaultAttachment> attachments;
    std::vector<std::string> tags;
    SecretEnvironment environment = SecretEnvironment::personal;
    bool isFavorite = false;
    Date createdAt;
    Date updatedAt;
    Date passwordChangedAt;
    std::vector<PasswordHistoryEntry> passwordHistory; // newest first
    std::optional<Date> deletedAt;                     // set while the item is in the trash

    VaultItem() = default;
    VaultItem(const VaultItem&) = default;
    VaultItem(VaultItem&&) noexcept = default;
    // Assignments wipe what the item held before; the destructor wipes what it holds.
    VaultItem& operator=(const VaultItem& other);
    VaultItem& operator=(VaultItem&& other) noexcept;
    ~VaultItem() { wipe(); }

    // Overwrites every text and byte the item holds (its secrets, the texts a search reads, the attachments, the
    // history) and empties them: a copy of an item never outlives its storage readable.
    void wipe() noexcept;

    // A new item as every creator makes one: a fresh id, the field defaults, all three dates at the clock's
    // whole second, not trashed.
    [[nodiscard]] static VaultItem makeNew(VaultItemKind kind, std::string title, SecretEnvironment environment,
                                           const VornClock& clock,
                                           VornRandomSource& random);

    // Texts compare under canonical equivalence, lists element by element, dates as instants.
    [[nodiscard]] bool operator==(const VaultItem& other) const;

    // Records the old password in the history (newest first, at most 20) when it was set and differs.
    void updatePassword(const std::string& newPassword, TimePoint at,
                        VornRandomSource& random);

    // Derived values; each recomputed from the fields on every call.
    [[nodiscard]] bool isTrashed() const noexcept { return deletedAt.has_value(); }
    [[nodiscard]] bool hasTOTP() const;
    // The lower-cased host of `url` without one leading "www.", or nothing.
    [[nodiscard]] std::optional<std::string> normalizedDomain() const;
    // Whole days left before a purge with the given retention; nothing when not trashed.
    [[nodiscard]] std::optional<std::int64_t> daysUntilAutoPurge(TimePoint now, std::int64_t retentionDays) const;
    // Seconds since the item went to the trash (never negative); nothing when it is not in the trash.
    [[nodiscard]] std::optional<double> secondsInTrash(TimePoint now) const;
    static constexpr double secondsPerDay = 86400.0;
    // The line under the title in lists, in the interface language where it is the program's own text.
    [[nodiscard]] std::string primarySubtitle(VornLanguage language) const;
    // "vornquery://connect?engine=...&host=...&port=...&name=...[&database=...][&user=...]" for a database
    // item, every value percent-encoded; nothing for other kinds. Never carries the password.
    [[nodiscard]] std::optional<std::string> vornQueryConnectURL() const;
    // Every space-separated term of the query, case-insensitively, is in the item's searched text.
    [[nodiscard]] bool matches(std::string_view query) const;
    // The searched text case-folded (full folding, then NFC): the title, user name, URL, database, SSH and card
    // fields, passkey party, notes, environment, kind, tags, .env keys and custom field labels, one space apart.
    // Lists keep it per item between changes, so a search folds only its query.
    [[nodiscard]] std::string foldedSearchText() const;
    // The query as `matches` compares it: trimmed and case-folded.
    [[nodiscard]] static std::string foldedSearchQuery(std::string_view query);
    // `matches` on texts already folded: every non-empty space-separated term of `foldedQuery` is in `foldedText`.
    [[nodiscard]] static bool foldedTextMatches(std::string_view foldedText, std::string_view foldedQuery);
    // Whether `holds` is true of every non-empty space-separated term of `foldedQuery`, in order, stopping at the
    // first that is not. The one reading of a query's terms; it allocates nothing.
    template <typename Predicate>
    [[nodiscard]] static bool everyFoldedTerm(std::string_view foldedQuery, Predicate&& holds)
    {
        std::size_t start = 0;
        while (start <= foldedQuery.size()) {
            std::size_t end = foldedQuery.find(' ', start);
            if (end == std::string_view::npos) {
                end = foldedQuery.size();
            }
            if (end > start && !holds(foldedQuery.substr(start, end - start))) {
                return false;
            }
            start = end + 1;
        }
        return true;
    }

    // Encoding writes every key but `deletedAt`, which is written only when set.
    [[nodiscard]] VaultCoding::Json toJson() const;
    // The same JSON as toJson(), written straight into the vault's text.
    void writeJson(VaultJsonWriter& writer) const;
    // Missing or null keys take their defaults; the id and dates for those come from `random` and `clock`.
    [[nodiscard]] static VaultItem fromJson(const VaultCoding::Json& json, const std::string& path,
                                            const VornClock& clock,
                                            VornRandomSource& random);
};

void to_json(nlohmann::json& json, const VaultItem& item);

// The stored keys, in the order decoding checks them (see VaultRecordFields in VaultField.h).
template <>
struct VaultRecordFields<VaultItem> {
    static constexpr bool lenient = true;
    static constexpr std::tuple fields{
        vaultField("id", &VaultItem::id, VaultFieldFallback::randomUUID),
        vaultField("title", &VaultItem::title),
        vaultField("kind", &VaultItem::kind),
        vaultField("username", &VaultItem::username),
        vaultField("password", &VaultItem::password),
        vaultField("url", &VaultItem::url),
        vaultField("totpURI", &VaultItem::totpURI),
        vaultField("envEntries", &VaultItem::envEntries),
        vaultField("sshPrivateKey", &VaultItem::ssh, &SSHKeyDetails::privateKey),
        vaultField("sshPublicKey", &VaultItem::ssh, &SSHKeyDetails::publicKey),
        vaultField("sshFingerprint", &VaultItem::ssh, &SSHKeyDetails::fingerprint),
        vaultField("sshKeyType", &VaultItem::ssh, &SSHKeyDetails::keyType),
        vaultField("dbHost", &VaultItem::database, &DatabaseDetails::host),
        vaultField("dbPort", &VaultItem::database, &DatabaseDetails::port),
        vaultField("dbName", &VaultItem::database, &DatabaseDetails::name),
        vaultField("dbEngine", &VaultItem::database, &DatabaseDetails::engine),
        vaultField("cardNumber", &VaultItem::card, &PaymentCardDetails::number),
        vaultField("cardExpiry", &VaultItem::card, &PaymentCardDetails::expiry),
        vaultField("cardCVV", &VaultItem::card, &PaymentCardDetails::cvv),
        vaultField("cardHolder", &VaultItem::card, &PaymentCardDetails::holder),
        vaultField("passkeyRPID", &VaultItem::passkey, &PasskeyDetails::rpID),
        vaultField("passkeyCredentialID", &VaultItem::passkey, &PasskeyDetails::credentialID),
        vaultField("notes", &VaultItem::notes),
        vaultField("customFields", &VaultItem::customFields),
        vaultField("attachments", &VaultItem::attachments),
        vaultField("tags", &VaultItem::tags),
        vaultField("environment", &VaultItem::environment),
        vaultField("isFavorite", &VaultItem::isFavorite),
        vaultField("createdAt", &VaultItem::createdAt, VaultFieldFallback::now),
        vaultField("updatedAt", &VaultItem::updatedAt, VaultFieldFallback::now),
        vaultField("passwordChangedAt", &VaultItem::passwordChangedAt, VaultFieldFallback::now),
        vaultField("passwordHistory", &VaultItem::passwordHistory),
        // Written only when set.
        vaultField("deletedAt", &VaultItem::deletedAt),
    };
};
