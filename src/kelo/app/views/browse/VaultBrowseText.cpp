/*
 * Builds the texts and makes the small choices behind the item list and the detail pane, as
 * functions that keep no state of their own. Hidden values are replaced through bullets(), with a
 * count that is either fixed or clamped to a range. Texts that depend on the language hand an
 * English and a Turkish wording to vornText(). Some choices come in two steps: listEmptyCase() and
 * rowQuickAction() pick an enum value, and other functions turn it into a text or a symbol.
 */
#include "kelo/app/views/browse/VaultBrowseText.h"

#include <algorithm>

#include "kelo/core/crypto/OTPEngine.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace VaultBrowseText {

namespace {

constexpr std::string_view bulletCharacter = "\u2022";
constexpr std::size_t fieldRowMaskLength = 12;
constexpr std::size_t historyMaskLength = 14;
constexpr std::size_t cvvMaskLength = 3;
// A secret of 6 characters shows 10 bullets, one of 15 shows 15 and one of 60 shows 24, so a mask
// gives away the exact length only between the two bounds.
constexpr std::size_t secretMaskMinimum = 10;
constexpr std::size_t secretMaskMaximum = 24;
constexpr std::size_t envMaskMinimum = 8;
constexpr std::size_t envMaskMaximum = 18;
constexpr std::size_t cardLastDigits = 4;
constexpr std::size_t attachmentDigestPrefix = 12;

// Counts graphemes, not bytes, so an accented letter stored in two bytes gives one bullet.
// std::clamp needs minimum not above maximum, which both pairs of constants keep.
std::size_t clampedGraphemeCount(std::string_view text, std::size_t minimum, std::size_t maximum)
{
    return std::clamp(VornUnicodeText::graphemes(text).size(), minimum, maximum);
}

std::string decimal(std::int64_t value) { return std::to_string(value); }

} // namespace

std::string bullets(std::size_t count)
{
    std::string text;
    // size() counts bytes: a bullet takes 3 in UTF-8, so a mask of 12 reserves 36.
    text.reserve(count * bulletCharacter.size());
    for (std::size_t i = 0; i < count; ++i) {
        text += bulletCharacter;
    }
    return text;
}

std::string orDash(std::string_view text) { return text.empty() ? std::string(emDash) : std::string(text); }

std::string fieldRowValue(std::string_view value, bool concealed)
{
    // Tested before concealed, so an empty field shows the dash and not a mask that would suggest
    // a value.
    if (value.empty()) {
        return std::string(emDash);
    }
    return concealed ? bullets(fieldRowMaskLength) : std::string(value);
}

std::string secretLine(std::string_view secret, bool revealed)
{
    if (secret.empty()) {
        return std::string(emDash);
    }
    if (revealed) {
        return std::string(secret);
    }
    return bullets(clampedGraphemeCount(secret, secretMaskMinimum, secretMaskMaximum));
}

std::string historyValue(std::string_view value, bool revealed)
{
    // Has no dash for an empty value, unlike secretLine(): concealed it still shows 14 bullets,
    // revealed it shows nothing.
    return revealed ? std::string(value) : bullets(historyMaskLength);
}

std::string envShownValue(const EnvEntry& entry, bool revealed)
{
    if (!entry.isSecret || revealed) {
        return entry.value;
    }
    // An empty secret value is clamped up as well and shows 8 bullets.
    return bullets(clampedGraphemeCount(entry.value, envMaskMinimum, envMaskMaximum));
}

std::string maskedCardNumber(std::string_view number)
{
    std::vector<std::string> numeric;
    for (std::string& character : VornUnicodeText::graphemes(number)) {
        // Separators are skipped before counting, so "4111-1111-1111-1234" ends in 1234 whatever
        // stands between the groups.
        if (VornUnicodeText::isNumberCharacter(character)) {
            numeric.push_back(std::move(character));
        }
    }
    const std::string group = bullets(4);
    // Must come before the loop below: its start is an unsigned subtraction, which would wrap to a
    // huge index with fewer than four digits.
    if (numeric.size() < cardLastDigits) {
        return group + " " + group + " " + group + " " + group;
    }
    std::string text = group + " " + group + " " + group + " ";
    for (std::size_t i = numeric.size() - cardLastDigits; i < numeric.size(); ++i) {
        text += numeric[i];
    }
    return text;
}

std::string cardNumberForCopy(std::string_view number)
{
    std::string text(number);
    std::erase(text, ' ');
    return text;
}

std::string cvvShown(std::string_view cvv, bool revealed)
{
    return revealed ? std::string(cvv) : bullets(cvvMaskLength);
}

std::string openURLText(std::string_view url)
{
    if (url.find("://") != std::string_view::npos) {
        return std::string(url);
    }
    return "https://" + std::string(url);
}

std::string canonicalQRURI(const VaultItem& item)
{
    const std::string& raw = item.totpURI;
    if (VornUnicodeText::lowercased(raw).starts_with("otpauth://")) {
        return raw;
    }
    OTPConfiguration parsed;
    try {
        parsed = OTPEngine::parseURIOrSecret(raw);
    } catch (...) {
        // A text that cannot be parsed is no error for the caller, who still gets a payload to
        // show.
        return raw;
    }
    // Only the labels are replaced; the rest of the parsed configuration goes into the URI
    // unchanged. An item titled "Mail" with no user name gets "Mail" as both issuer and account.
    parsed.issuer = item.title;
    parsed.accountName = item.username.empty() ? item.title : item.username;
    return OTPEngine::buildURI(parsed);
}

std::string rpIDDisplay(const VaultItem& item)
{
    // Call this only for an item that has a passkey, as it is dereferenced at once.
    if (!item.passkey->rpID.empty()) {
        return item.passkey->rpID;
    }
    if (std::optional<std::string> domain = item.normalizedDomain()) {
        return *domain;
    }
    return std::string(emDash);
}

std::string totpStatusLine(const OTPCodeSnapshot& snapshot, VornLanguage language)
{
    const std::string seconds = decimal(snapshot.remainingSeconds);
    return vornText("Next code: " + snapshot.nextCode + " · Refreshes in " + seconds + "s",
                    "Sonraki kod: " + snapshot.nextCode + " · " + seconds + "sn içinde yenilenir", language);
}

std::string listHeaderTitle(const KeloSidebarDestination& destination, VornLanguage language)
{
    using Case = KeloSidebarDestination::Case;
    switch (destination.kindOfPage()) {
    case Case::category:
        return VaultItemKinds::title(destination.categoryKind(), language);
    case Case::allItems:
        return vornText("All Items", "Tüm Öğeler", language);
    case Case::favorites:
        return vornText("Favorites", "Favoriler", language);
    case Case::trash:
        return vornText("Trash", "Çöp Kutusu", language);
    // These pages are listed instead of using a default, so a compiler that warns about unhandled
    // enum values will point here when a page is added.
    case Case::didezoriro:
    case Case::generator:
    case Case::sshAndEnv:
    case Case::settings:
        break;
    }
    return vornText("Items", "Öğeler", language);
}

std::string listTitleLine(const KeloSidebarDestination& destination, std::size_t count, VornLanguage language)
{
    return listHeaderTitle(destination, language) + " (" + std::to_string(count) + ")";
}

ListEmptyCase listEmptyCase(bool isTrash, std::string_view query)
{
    // The trash is tested first and so gives its own case whatever the query is.
    if (isTrash) {
        return ListEmptyCase::trash;
    }
    return query.empty() ? ListEmptyCase::emptyView : ListEmptyCase::noMatch;
}

std::string listEmptyText(ListEmptyCase emptyCase, std::string_view query, VornLanguage language)
{
    switch (emptyCase) {
    case ListEmptyCase::trash:
        return vornText("Trash is empty", "Çöp Kutusu boş", language);
    case ListEmptyCase::noMatch: {
        // The query may come from a link: shown spelled out, as every outside text is, and cut short so one
        // long word still fits the list's width (the search field above holds all of it).
        std::vector<std::string> characters = VornUnicodeText::graphemes(VornVisibleText::line(query));
        // Cut by graphemes so no character is split. The ellipsis counts towards the limit: 24
        // characters stay whole, 30 become the first 23 and "…".
        if (characters.size() > emptyTextQueryLength) {
            characters.resize(emptyTextQueryLength - 1);
            characters.emplace_back("…");
        }
        std::string shown;
        for (const std::string& character : characters) {
            shown += character;
        }
        return vornText("No secrets match '" + shown + "'", "'" + shown + "' ile eşleşen sır yok", language);
    }
    case ListEmptyCase::emptyView:
        break;
    }
    return vornText("No items in this view yet", "Bu görünümde henüz öğe yok", language);
}

VaultItemKind newItemKind(const KeloSidebarDestination& destination)
{
    return destination.kindOfPage() == KeloSidebarDestination::Case::category ? destination.categoryKind()
                                                                               : VaultItemKind::login;
}

RowQuickAction rowQuickAction(const VaultItem& item)
{
    // The trash wins over a live code: a trashed item with TOTP offers restore, not copy.
    if (item.isTrashed()) {
        return RowQuickAction::restore;
    }
    return item.hasTOTP() ? RowQuickAction::copyTOTP : RowQuickAction::copySecret;
}

std::string_view rowQuickActionSymbol(RowQuickAction action)
{
    switch (action) {
    case RowQuickAction::restore:
        return "arrow.uturn.backward.circle.fill";
    case RowQuickAction::copyTOTP:
        return "number.circle.fill";
    // Breaks out to the return after the switch, which also gives the function a result for a
    // value outside the enum. The tooltip and envDiffTag() are built the same way.
    case RowQuickAction::copySecret:
        break;
    }
    return "doc.on.doc";
}

std::string_view rowQuickActionTooltip(RowQuickAction action)
{
    switch (action) {
    case RowQuickAction::restore:
        return "Restore from Trash";
    case RowQuickAction::copyTOTP:
        return "Copy live TOTP";
    case RowQuickAction::copySecret:
        break;
    }
    return "Copy secret (concealed)";
}

std::int64_t purgeDays(const VaultItem& item, std::chrono::system_clock::time_point now)
{
    return item.daysUntilAutoPurge(now, trashRetentionDays).value_or(trashRetentionDays);
}

std::string purgeBadge(std::int64_t days, VornLanguage language)
{
    // 12 days give "12d" in English and "12g" in Turkish.
    return decimal(days) + vornText("d", "g", language);
}

std::string trashPurgeLine(std::int64_t days, VornLanguage language)
{
    const std::string count = decimal(days);
    return vornText("Automatically purged permanently in " + count + " days unless restored.",
                    "Geri yüklenmezse " + count + " gün içinde kalıcı olarak silinecek.", language);
}

bool showsLiveTOTPCard(const VaultItem& item) { return item.hasTOTP() && !item.isTrashed(); }

// Outside the trash the card shows even with no attachments; in the trash it needs at least one.
bool showsAttachmentsCard(const VaultItem& item) { return !item.isTrashed() || !item.attachments.empty(); }

bool showsNotesCard(const VaultItem& item)
{
    // Notes holding nothing but blanks count as none. A secure note never gets this card, whatever
    // its notes hold.
    return item.kind != VaultItemKind::secureNote && !VornUnicodeText::isBlank(item.notes);
}

std::string attachmentFacts(std::int64_t sizeBytes, std::string_view sha256)
{
    return VornByteFormatter::format(sizeBytes) + " · SHA256:" +
           std::string(sha256.substr(0, std::min(sha256.size(), attachmentDigestPrefix))) + "…";
}

std::string attachmentsTitle(std::size_t count, VornLanguage language)
{
    const std::string n = std::to_string(count);
    return vornText("Encrypted Attachments (" + n + ")", "Şifreli Ek Dosyalar (" + n + ")", language);
}

std::string historyTitle(std::size_t count, VornLanguage language)
{
    const std::string n = std::to_string(count);
    return vornText("Password History (" + n + ")", "Parola Geçmişi (" + n + ")", language);
}

std::string databaseHeader(std::string_view engine) { return VornUnicodeText::uppercased(engine) + " Connection"; }

std::string sshHeader(std::string_view keyType) { return "SSH Keypair (" + VornUnicodeText::uppercased(keyType) + ")"; }

std::string envHeader(std::size_t count, VornLanguage language)
{
    const std::string n = std::to_string(count);
    return vornText(".env Secret Variables (" + n + ")", ".env Sır Değişkenleri (" + n + ")", language);
}

std::string copyButtonName(std::string_view label, VornLanguage language)
{
    // The word order differs by language, so the label goes into each wording: "Copy Token" but
    // "Token Kopyala".
    return vornText("Copy " + std::string(label), std::string(label) + " Kopyala", language);
}

std::string_view envDiffTag(EnvDiffStatus status)
{
    switch (status) {
    case EnvDiffStatus::added:
        return "+ VAULT";
    case EnvDiffStatus::removed:
        return "- DISK";
    case EnvDiffStatus::changed:
        return "~ DIFF";
    case EnvDiffStatus::unchanged:
        break;
    }
    return "= SAME";
}

} // namespace VaultBrowseText
