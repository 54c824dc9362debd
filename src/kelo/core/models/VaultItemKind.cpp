/*
 * Maps each kind of vault item to its stored text, symbol name and English and Turkish titles, and
 * maps text back to a kind. One table holds a row per kind and serves the name lookups as well as
 * the exact match in fromRaw, so the two directions use the same stored text. A failed match is an
 * empty optional in fromRaw, and decode and the JSON conversion turn it into an error. Words typed
 * by a user go through a second, looser table. Both tables are compile-time constants, so the
 * functions share no changing state.
 */
#include "kelo/core/models/VaultItemKind.h"

#include <nlohmann/json.hpp>

#include "kelo/core/models/VaultDecodingError.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

// raw is the stored form: changing one makes decode reject documents that hold the old text. The
// views point at string literals, so what rawValue and symbolName return stays valid for the whole
// run.
struct KindRow {
    VaultItemKind kind;
    std::string_view raw;
    std::string_view symbol;
    std::string_view titleEN;
    std::string_view titleTR;
    std::string_view singularEN;
    std::string_view singularTR;
};

// A new enumerator needs its own row: rowFor gives an unlisted kind the login row, so it would be
// stored as "login". The array has no stated size, so the compiler does not ask for the missing
// row.
constexpr KindRow rows[] = {
    {VaultItemKind::login, "login", "person.badge.key.fill", "Logins", "Girişler", "Login", "Giriş"},
    {VaultItemKind::envSecret, "envSecret", "terminal.fill", ".env Secrets", ".env Sırları", ".env Bundle",
     ".env Paketi"},
    {VaultItemKind::sshKey, "sshKey", "key.horizontal.fill", "SSH Keys", "SSH Anahtarları", "SSH Key",
     "SSH Anahtarı"},
    {VaultItemKind::database, "database", "cylinder.split.1x2.fill", "Databases", "Veritabanları", "Database",
     "Veritabanı"},
    {VaultItemKind::apiToken, "apiToken", "bolt.shield.fill", "API Tokens", "API Anahtarları", "API Token",
     "API Anahtarı"},
    {VaultItemKind::secureNote, "secureNote", "doc.text.fill", "Secure Notes", "Güvenli Notlar", "Secure Note",
     "Güvenli Not"},
    {VaultItemKind::paymentCard, "paymentCard", "creditcard.fill", "Payment Cards", "Ödeme Kartları",
     "Payment Card", "Ödeme Kartı"},
    {VaultItemKind::passkey, "passkey", "person.badge.shield.checkmark.fill", "Passkeys", "Geçiş Anahtarları",
     "Passkey", "Geçiş Anahtarı"},
};

const KindRow& rowFor(VaultItemKind kind) noexcept
{
    for (const KindRow& row : rows) {
        if (row.kind == kind) {
            return row;
        }
    }
    return rows[0]; // unreachable
}

struct Alias {
    std::string_view word;
    VaultItemKind kind;
};

// Words must be lower case, because fromAlias lowers its input and an entry with a capital would
// never match. If a word were listed twice, the first entry would win.
constexpr Alias aliases[] = {
    {"login", VaultItemKind::login},          {"password", VaultItemKind::login},
    {"web", VaultItemKind::login},            {"env", VaultItemKind::envSecret},
    {"envsecret", VaultItemKind::envSecret},  {"dotenv", VaultItemKind::envSecret},
    {"ssh", VaultItemKind::sshKey},           {"sshkey", VaultItemKind::sshKey},
    {"key", VaultItemKind::sshKey},           {"db", VaultItemKind::database},
    {"database", VaultItemKind::database},    {"sql", VaultItemKind::database},
    {"api", VaultItemKind::apiToken},         {"apitoken", VaultItemKind::apiToken},
    {"token", VaultItemKind::apiToken},       {"note", VaultItemKind::secureNote},
    {"securenote", VaultItemKind::secureNote}, {"card", VaultItemKind::paymentCard},
    {"payment", VaultItemKind::paymentCard},  {"paymentcard", VaultItemKind::paymentCard},
    {"passkey", VaultItemKind::passkey},      {"webauthn", VaultItemKind::passkey},
    {"fido", VaultItemKind::passkey},
};

} // namespace

std::string_view rawValue(VaultItemKind kind) noexcept { return rowFor(kind).raw; }

namespace VaultItemKinds {

std::optional<VaultItemKind> fromRaw(std::string_view text) noexcept
{
    for (const KindRow& row : rows) {
        if (row.raw == text) {
            return row.kind;
        }
    }
    return std::nullopt;
}

VaultItemKind decode(std::string_view text, const std::string& path)
{
    if (const auto kind = fromRaw(text)) {
        return *kind;
    }
    throw VaultDecodingError(VaultDecodingError::Case::dataCorrupted, path, "not an item kind");
}

std::optional<VaultItemKind> fromAlias(std::string_view text)
{
    // " WebAuthn " becomes "webauthn" and gives passkey, while "ssh key" keeps its inner space,
    // equals no entry and gives nothing.
    const std::string word = VornUnicodeText::lowercased(VornUnicodeText::trimmed(text));
    for (const Alias& alias : aliases) {
        if (alias.word == word) {
            return alias.kind;
        }
    }
    return std::nullopt;
}

std::string_view symbolName(VaultItemKind kind) noexcept { return rowFor(kind).symbol; }

std::string title(VaultItemKind kind, VornLanguage language)
{
    const KindRow& row = rowFor(kind);
    return vornText(row.titleEN, row.titleTR, language);
}

std::string singularTitle(VaultItemKind kind, VornLanguage language)
{
    const KindRow& row = rowFor(kind);
    return vornText(row.singularEN, row.singularTR, language);
}

} // namespace VaultItemKinds

void to_json(nlohmann::json& json, const VaultItemKind& kind) { json = std::string(rawValue(kind)); }

void from_json(const nlohmann::json& json, VaultItemKind& kind)
{
    // Tested before get, which would throw nlohmann's own exception instead. The number 3 gives
    // "expected string, found number".
    if (!json.is_string()) {
        throw VaultDecodingError(VaultDecodingError::Case::typeMismatch, "kind",
                                 std::string("expected string, found ") + json.type_name());
    }
    kind = VaultItemKinds::decode(json.get<std::string>());
}
