/*
 * Builds one vault item from one exported JSON object. readItem gathers the values in an
 * ItemValues, then moves them into the finished item. The sources are read in a fixed order: login
 * fields, the password directly under details, then the section fields. Several branches fill a
 * value only while it is still empty, so that order decides which source supplies the username and
 * password and which values end up as custom fields. Most texts are moved out of the JSON as they
 * are read, so such a key can be read only once.
 */
#include "kelo/core/services/OnePasswordItemReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "kelo/core/services/ImportReport.h"
#include "kelo/core/services/OnePasswordJSONValues.h"
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace OnePasswordItemReader {
namespace {

using namespace OnePasswordJSONValues;

constexpr std::string_view fallbackTitle = "Imported 1Password Item";
// kindOfCategory has no branch for this code, so an item without a category becomes a login.
constexpr std::string_view defaultCategory = "001";
// Shared by kindOfCategory and applyString, so the item's kind and the reading of its "type" field
// follow the same code.
constexpr std::string_view databaseCategory = "102";
constexpr std::string_view fallbackConcealedLabel = "Secret";
// Expiry numbers are written YYYYMM; anything below January 1900 is not one.
constexpr std::int64_t smallestMonthYear = 190001;

// A code without a branch here, "001" among them, gives a login, so an unknown category still
// yields an item.
VaultItemKind kindOfCategory(std::string_view category)
{
    if (category == "002") {
        return VaultItemKind::paymentCard;
    }
    if (category == "003") {
        return VaultItemKind::secureNote;
    }
    if (category == databaseCategory) {
        return VaultItemKind::database;
    }
    if (category == "112") {
        return VaultItemKind::apiToken;
    }
    if (category == "114") {
        return VaultItemKind::sshKey;
    }
    return VaultItemKind::login;
}

// Treats an empty text as absent, which lets readSectionField go on to the next value type. A text
// that is returned has been moved out of the parent.
std::optional<std::string> nonEmptyText(Json& parent, std::string_view key)
{
    std::optional<std::string> value = takenText(parent, key);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

// A decimal whole number with an optional sign and nothing else; nothing when it does not read or overflows.
std::optional<std::int64_t> decimalNumber(std::string_view text)
{
    // std::from_chars reads a leading "-" but not a "+", so the plus is dropped first. Without the
    // second check "+-5" would then read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Parsing stops at the first character that is no digit, so the end must be compared as well:
    // "5432/tcp" would otherwise read as 5432.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return number;
}

// Pads to at least two digits: 7 gives "07", 12 gives "12".
std::string twoDigits(std::int64_t value)
{
    std::string digits = std::to_string(value);
    return digits.size() < 2 ? "0" + digits : digits;
}

// The running values of one item while its fields are read.
struct ItemValues {
    std::string category;
    std::string username;
    std::string password;
    std::string totp;
    SSHKeyDetails ssh;
    DatabaseDetails database;
    PaymentCardDetails card;
    std::vector<CustomSecretField> customFields;
    bool customFieldsCut = false;
    // Not owned. It must be set before the first addField, which dereferences it without a check.
    VornRandomSource* random = nullptr;

    // Drops the field once the limit is reached and notes that in customFieldsCut. Exactly
    // maxItemParts fields leave the flag false; the next one sets it.
    void addField(std::string label, std::string value, bool concealed)
    {
        if (customFields.size() == ImportReport::maxItemParts) {
            customFieldsCut = true;
            return;
        }
        customFields.push_back({VornUUID::random(*random), std::move(label), std::move(value), concealed});
    }
};

// An explicit designation replaces what is already there, while a name that merely contains "user"
// or "pass" fills only an empty value. With the username set, a further field named "User ID" that
// has no designation becomes a custom field. Fields that match nothing are kept only when both
// name and value have text.
void readLoginFields(Json& details, ItemValues& values)
{
    Json* fields = listOfObjects(details, "loginFields");
    if (fields == nullptr) {
        return;
    }
    for (Json& field : *fields) {
        const std::string designation = VornUnicodeText::lowercased(text(field, "designation").value_or(""));
        std::string value = takenText(field, "value").value_or("");
        std::string name = takenText(field, "name").value_or("");
        // Taken before the name is moved into a custom field further down.
        const std::string lowerName = VornUnicodeText::lowercased(name);
        if (designation == "username") {
            values.username = std::move(value);
        } else if (values.username.empty() && lowerName.find("user") != std::string::npos) {
            values.username = std::move(value);
        } else if (designation == "password") {
            values.password = std::move(value);
        } else if (values.password.empty() && lowerName.find("pass") != std::string::npos) {
            values.password = std::move(value);
        } else if (!name.empty() && !value.empty()) {
            const bool concealed = text(field, "fieldType") == "P";
            values.addField(std::move(name), std::move(value), concealed);
        }
    }
}

// Files one concealed value; the identifier must already be lowercase. Card and key values are
// recognised first, so they cannot be taken as the password. The first password, credential, token
// or secret fills an empty password, and a later one becomes a concealed custom field.
void applyConcealed(ItemValues& values, const std::string& identifier, std::string label, std::string value)
{
    const std::string lowerLabel = VornUnicodeText::lowercased(label);
    if (identifier == "cvv") {
        values.card.cvv = std::move(value);
    } else if (identifier == "ccnum") {
        // A key is recognised by the field's identifier or by "PRIVATE KEY" in the value, so a PEM
        // key under another identifier also gets here.
        values.card.number = std::move(value);
    } else if (identifier.find("private_key") != std::string::npos || value.find("PRIVATE KEY") != std::string::npos) {
        values.ssh.privateKey = std::move(value);
    } else if (values.password.empty() &&
               (identifier == "password" || identifier == "credential" ||
                lowerLabel.find("token") != std::string::npos || lowerLabel.find("secret") != std::string::npos)) {
        values.password = std::move(value);
    } else {
        // A concealed value without a label is kept under the fallback label, whereas applyString
        // keeps a plain value only when it has a label.
        values.addField(label.empty() ? std::string(fallbackConcealedLabel) : std::move(label), std::move(value), true);
    }
}

// Files one plain text value by its lowercase identifier. Identifiers without a branch become
// visible custom fields.
void applyString(ItemValues& values, const std::string& identifier, std::string label, std::string value)
{
    if (identifier == "cardholder") {
        values.card.holder = std::move(value);
    } else if (identifier == "ccnum") {
        values.card.number = std::move(value);
    } else if (identifier == "server" || identifier == "hostname" || identifier == "host") {
        values.database.host = std::move(value);
    } else if (identifier == "database") {
        values.database.name = std::move(value);
    } else if (identifier == "port") {
        // Text that is not a whole number leaves the port as it was.
        if (const std::optional<std::int64_t> port = decimalNumber(value)) {
            values.database.port = *port;
        }
    } else if (identifier == "username") {
        if (values.username.empty()) {
            values.username = std::move(value);
        }
    } else if (identifier == "public_key") {
        // The fingerprint is computed while the value still holds the key, since the next line
        // moves it away. If none can be computed it stays empty, and a later "fingerprint" field
        // can supply it.
        values.ssh.fingerprint = SSHKeyAndEnvService::computeOpenSSHFingerprint(value).value_or("");
        values.ssh.publicKey = std::move(value);
    } else if (identifier == "fingerprint") {
        // A fingerprint computed from the public key takes precedence over the exported one.
        if (values.ssh.fingerprint.empty()) {
            values.ssh.fingerprint = std::move(value);
        }
    } else if (identifier == "type") {
        // Outside the database category the value is left out, and it does not become a custom
        // field either.
        if (values.category == databaseCategory) {
            values.database.engine = VornUnicodeText::lowercased(value);
        }
    } else if (!label.empty()) {
        values.addField(std::move(label), std::move(value), false);
    }
}

// Takes the first value type that is present, in the order of the branches, and ignores the
// others. A field whose "value" is not an object is skipped.
void readSectionField(Json& field, ItemValues& values)
{
    Json* value = object(field, "value");
    if (value == nullptr) {
        return;
    }
    // The field's texts move out of its object, which is read once: a long one is not copied.
    std::optional<std::string> title = takenText(field, "title");
    std::optional<std::string> id = takenText(field, "id");
    // The lowercase copy is made before the id may be moved into the label below.
    const std::string identifier = id ? VornUnicodeText::lowercased(*id) : std::string();
    // The id serves as label only when there is no title at all; a title that is present but empty
    // gives an empty label.
    std::string label = title ? std::move(*title) : std::move(id).value_or("");

    if (std::optional<std::string> totp = nonEmptyText(*value, "totp")) {
        values.totp = std::move(*totp);
    } else if (std::optional<std::string> concealed = nonEmptyText(*value, "concealed")) {
        applyConcealed(values, identifier, std::move(label), std::move(*concealed));
    } else if (std::optional<std::string> string = nonEmptyText(*value, "string")) {
        applyString(values, identifier, std::move(label), std::move(*string));
    } else if (const std::optional<std::int64_t> monthYear = wholeNumber(*value, "monthYear");
               monthYear && *monthYear >= smallestMonthYear) {
        // For 202709, the remainder by 100 is 9 and gives "09"; 2027 modulo 100 gives "27", so the
        // expiry reads "09/27".
        values.card.expiry = twoDigits(*monthYear % 100) + "/" + twoDigits(*monthYear / 100 % 100);
    } else if (std::optional<std::string> number = nonEmptyText(*value, "creditCardNumber")) {
        values.card.number = std::move(*number);
    } else if (Json* email = object(*value, "email")) {
        if (std::optional<std::string> address = nonEmptyText(*email, "email_address")) {
            // An address fills an empty username; otherwise it is kept as a visible custom field,
            // provided it has a label.
            if (values.username.empty()) {
                values.username = std::move(*address);
            } else if (!label.empty()) {
                values.addField(std::move(label), std::move(*address), false);
            }
        }
    }
}

} // namespace

VaultItem readItem(nlohmann::json& item, const std::optional<std::string>& vaultName, const VornClock& clock,
                   VornRandomSource& random, bool* customFieldsCut)
{
    ItemValues values;
    values.random = &random;
    values.category = text(item, "categoryUuid").value_or(std::string(defaultCategory));
    // These live as long as the function because the references below may bind to them. Look-ups
    // in an empty object find nothing, so the defaults apply.
    Json missingOverview = Json::object();
    Json missingDetails = Json::object();
    Json* overviewObject = object(item, "overview");
    Json& overview = overviewObject != nullptr ? *overviewObject : missingOverview;
    Json* detailsObject = object(item, "details");
    Json& details = detailsObject != nullptr ? *detailsObject : missingDetails;

    std::string title = VornUnicodeText::trimmed(takenText(overview, "title").value_or(""));
    // Checked after trimming, so a title of nothing but spaces also gets the fallback.
    if (title.empty()) {
        title = fallbackTitle;
    }
    std::string url = takenText(overview, "url").value_or("");
    if (url.empty()) {
        // Only the first entry of the list is tried, and only when the overview has no url text of
        // its own.
        if (Json* urls = listOfObjects(overview, "urls"); urls != nullptr && !urls->empty()) {
            url = takenText(urls->front(), "url").value_or("");
        }
    }
    std::vector<std::string> tags = listOfTexts(overview, "tags").value_or(std::vector<std::string>{});
    // The vault name is added once, even if the item already carries it as a tag.
    if (vaultName && !vaultName->empty() && std::find(tags.begin(), tags.end(), *vaultName) == tags.end()) {
        tags.push_back(*vaultName);
    }

    readLoginFields(details, values);
    // Runs before the sections: once this password is set, a section's "password" field becomes a
    // custom field instead of replacing it.
    if (values.password.empty()) {
        if (std::optional<std::string> password = takenText(details, "password")) {
            values.password = std::move(*password);
        }
    }
    if (Json* sections = listOfObjects(details, "sections")) {
        for (Json& section : *sections) {
            // A section without a usable field list is passed over, and the remaining sections are
            // still read.
            if (Json* fields = listOfObjects(section, "fields")) {
                for (Json& field : *fields) {
                    readSectionField(field, values);
                }
            }
        }
    }

    VaultItem result = VaultItem::makeNew(kindOfCategory(values.category), std::move(title),
                                          SecretEnvironment::personal, clock, random);
    result.username = std::move(values.username);
    result.password = std::move(values.password);
    result.url = std::move(url);
    result.totpURI = std::move(values.totp);
    result.ssh.assign(std::move(values.ssh));
    result.database.assign(std::move(values.database));
    result.card.assign(std::move(values.card));
    result.notes = takenText(details, "notesPlain").value_or("");
    result.customFields = std::move(values.customFields);
    result.tags = std::move(tags);
    // A missing index counts as 0, which is not a favorite.
    result.isFavorite = wholeNumber(item, "favIndex").value_or(0) > 0;
    if (customFieldsCut != nullptr) {
        *customFieldsCut = values.customFieldsCut;
    }
    return result;
}

} // namespace OnePasswordItemReader
