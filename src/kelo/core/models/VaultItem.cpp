/*
 * Implements the life of a vault item: creation, password changes, comparison, wiping, the values
 * shown or searched, and the hand-over to the record coding. Assignments end in the destructor,
 * which calls wipe(), so the old texts are overwritten before their storage goes. Displayed
 * domains come from normalizedDomain(), which leaves the URL parsing to hostOfURL(). A search
 * folds the item's text and the query the same way, then looks for each query term in the text.
 * Dates that creation and password changes set are cut to whole seconds, the precision the file
 * keeps.
 */
#include "kelo/core/models/VaultItem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "kelo/core/models/VaultRecordCoding.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/language/VornText.h"
#include "vornkit/net/VornPercent.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"

using VaultCoding::Date;
using VaultCoding::Json;
using VaultCoding::TimePoint;

namespace {

constexpr std::string_view middleDotSeparator = " \u00B7 ";
constexpr std::string_view maskedDigits = "\u2022\u2022\u2022\u2022";
// Counted in graphemes, not bytes, when the note is cut for its subtitle.
constexpr std::size_t noteSubtitleLength = 48;

// In floating seconds, so far-apart dates cannot overflow the clock's integer ticks.
template <typename Duration>
double secondsSinceEpoch(std::chrono::sys_time<Duration> time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Canonical equivalence ignores how a character is composed: an "é" stored as one code point
// equals an "e" followed by a combining acute accent.
bool textsEqual(const std::string& a, const std::string& b) { return VornUnicodeText::canonicallyEqual(a, b); }

bool textListsEqual(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // The four-iterator form also compares the lengths, so a list that is only the beginning of
    // the other is not equal to it.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), textsEqual);
}

bool isSchemeText(std::string_view scheme)
{
    // The cast matters: std::isalpha and std::isalnum are undefined for negative values, which a
    // plain char holding a UTF-8 byte can have.
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) {
        return false;
    }
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// The host of an absolute URL written scheme://[user@]host[:port][/path][?query][#fragment], or nothing when
// the text is not such a URL.
std::optional<std::string> hostOfURL(std::string_view text)
{
    const std::size_t colon = text.find(':');
    // The first colon must itself begin "://". The test for npos comes first, as the later substr
    // calls need a real position.
    if (colon == std::string_view::npos || !isSchemeText(text.substr(0, colon)) ||
        text.substr(colon, 3) != "://") {
        return std::nullopt;
    }
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            return std::nullopt; // a URL never holds blanks or control characters
        }
    }
    std::string_view authority = text.substr(colon + 3);
    // The path, query and fragment go first, so an "@" in them is not taken for the end of the
    // user part. Without any of these delimiters find_first_of gives npos and the whole text
    // stays.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    std::string_view host;
    std::string_view rest;
    // An IPv6 address stands in brackets because it holds colons itself. "[::1]:8080" gives the
    // host "::1", without brackets, and the rest ":8080".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(1, close - 1);
        rest = authority.substr(close + 1);
    } else {
        // Here the first colon starts the port, and `rest` keeps that colon for the check below:
        // "example.com:8443" splits into "example.com" and ":8443".
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        rest = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
    }
    if (!rest.empty()) {
        // Whatever follows the host must be a colon and digits only. A lone colon passes, since
        // all_of is true of an empty range; the port's size is not checked.
        if (rest.front() != ':' || !std::all_of(rest.begin() + 1, rest.end(), [](char c) {
                return c >= '0' && c <= '9';
            })) {
            return std::nullopt;
        }
    }
    if (host.empty()) {
        return std::nullopt;
    }
    return std::string(host);
}

// Reads the number grapheme by grapheme and keeps only number characters, so spaces and dashes
// between groups do not count: "4111-1111-1111-1234" gives "1234". With fewer than four digits it
// returns the mask, so a short number is never shown whole.
std::string lastFourOfCard(const std::string& cardNumber)
{
    std::vector<std::string> digits;
    for (std::string& g : VornUnicodeText::graphemes(cardNumber)) {
        if (VornUnicodeText::isNumberCharacter(g)) {
            digits.push_back(std::move(g));
        }
    }
    if (digits.size() < 4) {
        return std::string(maskedDigits);
    }
    std::string out;
    for (std::size_t i = digits.size() - 4; i < digits.size(); ++i) {
        out += digits[i];
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

} // namespace

// Copies first and then moves the copy in. If copying throws, this item is still unchanged; the
// move assignment then wipes the old contents.
VaultItem& VaultItem::operator=(const VaultItem& other)
{
    if (this != &other) {
        VaultItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VaultItem& VaultItem::operator=(VaultItem&& other) noexcept
{
    // Without this test a self-move would destroy the item and then build it from its own wiped
    // remains. The move constructor is noexcept, so no exception can leave the object destroyed
    // but not rebuilt.
    if (this != &other) {
        // Member-wise assignment would free the old nested records' storage unwiped; the destructor wipes it all.
        this->~VaultItem();
        ::new (static_cast<void*>(this)) VaultItem(std::move(other));
    }
    return *this;
}

// Run by the destructor, and through it by both assignments, so a new field that holds text or
// bytes must be added here too. The id, kind, environment, favourite flag and dates of the item
// are left as they are.
void VaultItem::wipe() noexcept
{
    vornSecureWipe(title);
    vornSecureWipe(username);
    vornSecureWipe(password);
    vornSecureWipe(url);
    vornSecureWipe(totpURI);
    // The texts are overwritten before the list is cleared, because clear() would only release
    // them with their bytes still in memory. The lists below follow the same order.
    for (EnvEntry& entry : envEntries) {
        vornSecureWipe(entry.key);
        vornSecureWipe(entry.value);
        vornSecureWipe(entry.comment);
    }
    envEntries.clear();
    ssh.wipe();
    database.wipe();
    card.wipe();
    passkey.wipe();
    vornSecureWipe(notes);
    for (CustomSecretField& field : customFields) {
        vornSecureWipe(field.label);
        vornSecureWipe(field.value);
    }
    customFields.clear();
    for (VaultAttachment& attachment : attachments) {
        vornSecureWipe(attachment.filename);
        vornSecureWipe(attachment.mimeType);
        vornSecureWipe(attachment.sha256);
        vornSecureWipe(attachment.data);
    }
    attachments.clear();
    for (std::string& tag : tags) {
        vornSecureWipe(tag);
    }
    tags.clear();
    for (PasswordHistoryEntry& entry : passwordHistory) {
        vornSecureWipe(entry.value);
    }
    passwordHistory.clear();
}

VaultItem VaultItem::makeNew(VaultItemKind kind, std::string title, SecretEnvironment environment,
                             const VornClock& clock, VornRandomSource& random)
{
    VaultItem item;
    item.id = VornUUID::random(random);
    item.title = std::move(title);
    item.kind = kind;
    item.environment = environment;
    // One clock reading serves all three dates, so a new item has them exactly equal.
    const Date now = VornISO8601::wholeSeconds(clock.now());
    item.createdAt = now;
    item.updatedAt = now;
    item.passwordChangedAt = now;
    return item;
}

// The parts are compared field by field through their read access, so a part never written equals
// one that stores the default values. A field added to the item must be added here, or items
// differing only in it compare equal.
bool VaultItem::operator==(const VaultItem& o) const
{
    return id == o.id && textsEqual(title, o.title) && kind == o.kind && textsEqual(username, o.username) &&
           textsEqual(password, o.password) && textsEqual(url, o.url) && textsEqual(totpURI, o.totpURI) &&
           envEntries == o.envEntries && textsEqual(ssh->privateKey, o.ssh->privateKey) &&
           textsEqual(ssh->publicKey, o.ssh->publicKey) && textsEqual(ssh->fingerprint, o.ssh->fingerprint) &&
           textsEqual(ssh->keyType, o.ssh->keyType) && textsEqual(database->host, o.database->host) && database->port == o.database->port &&
           textsEqual(database->name, o.database->name) && textsEqual(database->engine, o.database->engine) && textsEqual(card->number, o.card->number) &&
           textsEqual(card->expiry, o.card->expiry) && textsEqual(card->cvv, o.card->cvv) &&
           textsEqual(card->holder, o.card->holder) && textsEqual(passkey->rpID, o.passkey->rpID) &&
           textsEqual(passkey->credentialID, o.passkey->credentialID) && textsEqual(notes, o.notes) &&
           customFields == o.customFields && attachments == o.attachments && textListsEqual(tags, o.tags) &&
           environment == o.environment && isFavorite == o.isFavorite && createdAt == o.createdAt &&
           updatedAt == o.updatedAt && passwordChangedAt == o.passwordChangedAt &&
           passwordHistory == o.passwordHistory && deletedAt == o.deletedAt;
}

void VaultItem::updatePassword(const std::string& newPassword, TimePoint at, VornRandomSource& random)
{
    // Stored dates are whole seconds, as the file keeps them.
    const Date when = VornISO8601::wholeSeconds(at);
    // Only replacing a non-empty password with a different one makes a history entry and moves
    // passwordChangedAt. Setting the first password does neither. The entry's date is the moment
    // the old password was replaced, not when it was set.
    if (!password.empty() && !VornUnicodeText::canonicallyEqual(password, newPassword)) {
        passwordHistory.insert(passwordHistory.begin(), PasswordHistoryEntry{VornUUID::random(random), password, when});
        // The newest entry is at the front, so cutting the end drops the oldest: with 20 entries
        // kept, the insertion makes 21 and the resize removes the last.
        if (passwordHistory.size() > maxPasswordHistory) {
            passwordHistory.resize(maxPasswordHistory);
        }
        passwordChangedAt = when;
    }
    // Assigned even when the two are canonically equal, so the item takes the exact bytes given,
    // and updatedAt moves on every call. It must follow the history step, which reads the old
    // password.
    password = newPassword;
    updatedAt = when;
}

bool VaultItem::hasTOTP() const { return !VornUnicodeText::isBlank(totpURI); }

std::optional<std::string> VaultItem::normalizedDomain() const
{
    std::string text = VornUnicodeText::trimmed(url);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.find("://") == std::string::npos) {
        text = "https://" + text;
    }
    const std::optional<std::string> host = hostOfURL(text);
    if (!host) {
        return std::nullopt;
    }
    std::string domain = VornUnicodeText::lowercased(*host);
    if (domain.starts_with("www.")) {
        domain.erase(0, 4);
    }
    return domain;
}

std::optional<double> VaultItem::secondsInTrash(TimePoint now) const
{
    if (!deletedAt) {
        return std::nullopt;
    }
    // A clock set back after the item was trashed would give a negative age; it counts as 0
    // instead.
    return std::max(0.0, secondsSinceEpoch(now) - secondsSinceEpoch(*deletedAt));
}

std::optional<std::int64_t> VaultItem::daysUntilAutoPurge(TimePoint now, std::int64_t retentionDays) const
{
    const std::optional<double> elapsed = secondsInTrash(now);
    if (!elapsed) {
        return std::nullopt;
    }
    // Only full days count. With a retention of 30, an item trashed 216000 seconds ago is 2.5 days
    // old, floors to 2 and has 28 days left.
    const double days = std::floor(*elapsed / secondsPerDay);
    // Compared as doubles before the cast below, so the value cast is known to be smaller than the
    // retention.
    if (days >= static_cast<double>(retentionDays)) {
        return 0; // also every retention of 0 or less
    }
    return retentionDays - static_cast<std::int64_t>(days);
}

std::string VaultItem::primarySubtitle(VornLanguage language) const
{
    switch (kind) {
    case VaultItemKind::login:
        if (!username.empty()) {
            return username;
        }
        if (url.empty()) {
            return "\u2014";
        }
        // A URL whose host cannot be read is shown as it was typed.
        return normalizedDomain().value_or(url);
    case VaultItemKind::envSecret:
        return VornPlainText::decimal(static_cast<std::int64_t>(envEntries.size())) +
               vornText(" keys", " anahtar", language); // one word for every count, 1 included
    case VaultItemKind::sshKey:
        // The fingerprint tells keys apart; the key type stands in only when there is none.
        return !ssh->fingerprint.empty() ? ssh->fingerprint : VornUnicodeText::uppercased(ssh->keyType);
    case VaultItemKind::database: {
        // Engine "mysql", host "db1", port 3306 and name "shop" give "MYSQL · db1:3306/shop". The
        // slash appears only with a name.
        std::string text = VornUnicodeText::uppercased(database->engine) + std::string(middleDotSeparator) + database->host + ":" +
                           VornPlainText::decimal(database->port);
        if (!database->name.empty()) {
            text += "/" + database->name;
        }
        return text;
    }
    case VaultItemKind::apiToken:
        if (!url.empty()) {
            return normalizedDomain().value_or(url);
        }
        return !username.empty() ? username : vornText("API Secret", "API Sırrı", language);
    case VaultItemKind::secureNote: {
        const std::string note = VornUnicodeText::trimmed(notes);
        // Trimmed before the cut, so leading blank lines do not use up the length. Cutting by
        // graphemes keeps an accented letter or a joined emoji whole.
        return note.empty() ? vornText("Encrypted Note", "Şifreli Not", language) : VornUnicodeText::prefixGraphemes(note, noteSubtitleLength);
    }
    case VaultItemKind::paymentCard:
        // The first mask stands for the hidden digits. A number with fewer than four digits shows
        // the mask twice, as lastFourOfCard() returns it as well.
        return std::string(maskedDigits) + " " + lastFourOfCard(card->number) + "  " + card->expiry;
    case VaultItemKind::passkey: {
        std::string party = passkey->rpID;
        if (party.empty()) {
            // The relying party falls back to the item's domain, then to the plain word, so the
            // subtitle is never left without a party.
            party = normalizedDomain().value_or(vornText("Passkey", "Geçiş Anahtarı", language));
        }
        return username.empty() ? party : username + std::string(middleDotSeparator) + party;
    }
    }
    return {}; // unreachable
}

std::optional<std::string> VaultItem::vornQueryConnectURL() const
{
    if (kind != VaultItemKind::database) {
        return std::nullopt;
    }
    // Every value is escaped down to the unreserved characters, so a title or user name holding "&", "=",
    // "#" or "+" can neither add nor override an item of the link.
    std::vector<std::string> items;
    const auto add = [&items](std::string_view name, std::string_view value) {
        // The names are fixed words of this method and need no escaping. A title "a&b" becomes
        // "name=a%26b", which stays one item when the link is split at "&".
        items.push_back(std::string(name) + "=" + VornPercent::encode(value, VornPercent::unreserved));
    };
    add("engine", database->engine);
    // The link always carries a host, the default one when the field is empty; the database and
    // user are left out instead when empty.
    add("host", database->host.empty() ? std::string(defaultDBHost) : database->host);
    add("port", VornPlainText::decimal(database->port));
    add("name", title);
    if (!database->name.empty()) {
        add("database", database->name);
    }
    if (!username.empty()) {
        add("user", username);
    }
    return "vornquery://connect?" + joined(items, "&");
}

bool VaultItem::matches(std::string_view query) const
{
    // The query is folded first, so an empty or blank one matches every item without building the
    // searched text.
    const std::string folded = foldedSearchQuery(query);
    if (folded.empty()) {
        return true;
    }
    std::string text = foldedSearchText();
    const bool found = foldedTextMatches(text, folded);
    // The text holds the notes in readable form, so it is overwritten once the result is known.
    // Other callers of foldedSearchText() own such a string too.
    vornSecureWipe(text);
    return found;
}

std::string VaultItem::foldedSearchText() const
{
    // Built in wiping storage: the text holds the notes, and each growth would leave the old block behind.
    std::basic_string<char, std::char_traits<char>, VornWipingAllocator<char>> text;
    text.reserve(256);
    // Joins one chosen text of each entry with single spaces; an empty list adds nothing.
    const auto addJoined = [&text](const auto& list, const auto& partOf) {
        bool first = true;
        for (const auto& entry : list) {
            if (!first) {
                text += ' ';
            }
            text += partOf(entry);
            first = false;
        }
    };
    // Passwords, the TOTP URI, private keys, card numbers and CVVs are left out, so a search can
    // neither match nor reveal them. The space after each field keeps a term from matching across
    // two fields, as terms hold no spaces themselves.
    for (const std::string* field : {&title, &username, &url, &database->host, &database->name, &database->engine, &ssh->fingerprint,
                                     &ssh->keyType, &card->holder, &passkey->rpID, &notes}) {
        text += *field;
        text += ' ';
    }
    text += rawValue(environment);
    text += ' ';
    text += SecretEnvironments::shortTag(environment);
    text += ' ';
    text += rawValue(kind);
    text += ' ';
    addJoined(tags, [](const std::string& tag) -> const std::string& { return tag; });
    text += ' ';
    // Only the keys are searched, and below only the labels; the values are secrets and stay out.
    addJoined(envEntries, [](const EnvEntry& entry) -> const std::string& { return entry.key; });
    text += ' ';
    addJoined(customFields, [](const CustomSecretField& field) -> const std::string& { return field.label; });
    // Full case folding and NFC leave ASCII text but its capitals alone; most items are ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        return VornUnicodeText::caseFolded(text);
    }
    // Sized once to the final length, so filling it never reallocates and leaves no partial copy
    // behind.
    std::string folded(text.size(), '\0');
    std::transform(text.begin(), text.end(), folded.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return folded;
}

std::string VaultItem::foldedSearchQuery(std::string_view query)
{
    // Must fold as foldedSearchText() does, or equal words would stop matching. The shortcut for
    // ASCII there gives the same result as full folding.
    return VornUnicodeText::caseFolded(VornUnicodeText::trimmed(query));
}

// Terms are found as substrings, in any order and place: "prod git" matches a text holding
// "github" and "production". A query without terms matches everything.
bool VaultItem::foldedTextMatches(std::string_view foldedText, std::string_view foldedQuery)
{
    return everyFoldedTerm(foldedQuery,
                           [foldedText](std::string_view term) { return foldedText.find(term) != std::string_view::npos; });
}

Json VaultItem::toJson() const
{
    // The keys come from VaultRecordFields<VaultItem>, the same list the writer and the decoding
    // follow, so a new stored field is added there and not in these methods.
    return VaultRecordCoding::toJson(*this);
}

void VaultItem::writeJson(VaultJsonWriter& writer) const
{
    VaultRecordCoding::writeJson(*this, writer);
}

VaultItem VaultItem::fromJson(const Json& json, const std::string& path, const VornClock& clock,
                              VornRandomSource& random)
{
    // Sources holds the addresses of the clock and the random source, which supply the dates and
    // the id for keys that are absent or null.
    return VaultRecordCoding::fromJson<VaultItem>(json, path, VaultRecordCoding::Sources{&clock, &random});
}

// nlohmann::json finds this by argument-dependent lookup, so an item can be assigned to a JSON
// value directly.
void to_json(nlohmann::json& json, const VaultItem& item) { json = item.toJson(); }
