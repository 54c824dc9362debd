/*
 * Pins the exact JSON text of vault items, so that a change in key names, key order, defaults or
 * escaping is noticed before it alters stored vaults. Each case starts from a small JSON object
 * that itemOfKind completes with a fixed id, kind, title and dates. The object is decoded to a
 * VaultItem, which is then encoded twice, once as a JSON tree and once through the streaming
 * writer, and both results must equal the same literal. Finally the text is decoded again and
 * compared with the first item, which closes the circle.
 */
#include "SystemSources.h"
#include "kelo/core/models/VaultItem.h"

#include <cstdint>
#include <vector>

#include "ModelTestSupport.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/json/VornJson.h"

using namespace ModelTest;

namespace {

// The vault's text of one item, from the streaming writer.
std::string streamed(const VaultItem& item)
{
    // The item is written twice. The first writer has no buffer and serves to measure the text;
    // its size then sets the length of the byte vector that the second writer fills. Both passes
    // must produce the same output for the same item, otherwise the buffer would not fit the text,
    // so nothing may change the item between them.
    VaultJsonWriter counter;
    item.writeJson(counter);
    std::vector<std::uint8_t> bytes(counter.size());
    // This writer puts its output into the vector itself, which is why the vector is sized
    // beforehand and has to outlive the writer. The result is read from it afterwards.
    VaultJsonWriter writer(bytes);
    item.writeJson(writer);
    return {bytes.begin(), bytes.end()};
}

// Takes the kind's own fields by value and adds what the cases have in common. The common keys are
// assigned last, so an id, kind, title or one of the three dates given by a caller would be
// overwritten. The kind's name doubles as the title.
Json itemOfKind(const char* kind, Json fields)
{
    // The expected texts contain this very id, so it cannot be changed here alone.
    fields["id"] = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";
    fields["kind"] = kind;
    fields["title"] = kind;
    // With the id and these dates given, the encoded text is the same on every run, even though
    // decoding is handed the system clock and the system random source.
    for (const char* date : {"createdAt", "updatedAt", "passwordChangedAt"}) {
        fields[date] = "2025-01-02T03:04:05Z";
    }
    return fields;
}

// One literal serves both encoders, so the two cannot drift apart without a case failing.
struct EncodingCase {
    const char* name;
    Json input;
    // The complete text in UTF-8, compared byte for byte, with no spaces between its elements.
    const char* encoded;
};

} // namespace

// Items of every kind, with their own fields filled and with none given, encode to the same bytes as they always
// have, in the tree encoding and in the vault's text alike.
TEST(VaultItemEncodingTest, EveryKindEncodesToItsFixedText)
{
    // Keys come out in byte order, capitals before small letters, which puts envEntries ahead of
    // environment. Fields of other kinds are written too, with their defaults: a login still has
    // dbPort 5432 and sshKeyType ed25519. The one key that comes and goes is deletedAt, seen just
    // in the trashed note. Array order is kept, so the tags stay b, a. The raw string pieces are
    // joined by the compiler, and their breaks, often in the middle of a word, mean nothing.
    // Inside them \n is a backslash and an n, the JSON escape, whereas é stands unescaped.
    const EncodingCase cases[] = {
        {"login", itemOfKind("login", {{"username", "ada"}, {"password", "pw"}, {"url", "https://a.example"},
                                       {"totpURI", "otpauth://totp/a?secret=JBSWY3DP"}, {"tags", {"b", "a"}}}),
         R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"2025)"
         R"(-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","db)"
         R"(Port":5432,"envEntries":[],"environment":"personal","id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3",)"
         R"("isFavorite":false,"kind":"login","notes":"","passkeyCredentialID":"","passkeyRPID":"","password)"
         R"(":"pw","passwordChangedAt":"2025-01-02T03:04:05Z","passwordHistory":[],"sshFingerprint":"","sshK)"
         R"(eyType":"ed25519","sshPrivateKey":"","sshPublicKey":"","tags":["b","a"],"title":"login","totpURI)"
         R"(":"otpauth://totp/a?secret=JBSWY3DP","updatedAt":"2025-01-02T03:04:05Z","url":"https://a.example)"
         R"(","username":"ada"})"},
        {"ssh key", itemOfKind("sshKey", {{"sshPrivateKey", "-----BEGIN KEY-----\nabc\n"}, {"sshPublicKey", "ssh-rsa AAAA"},
                                          {"sshFingerprint", "SHA256:xyz"}, {"sshKeyType", "rsa"}}),
         R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"2025)"
         R"(-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","db)"
         R"(Port":5432,"envEntries":[],"environment":"personal","id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3",)"
         R"("isFavorite":false,"kind":"sshKey","notes":"","passkeyCredentialID":"","passkeyRPID":"","passwor)"
         R"(d":"","passwordChangedAt":"2025-01-02T03:04:05Z","passwordHistory":[],"sshFingerprint":"SHA256:x)"
         R"(yz","sshKeyType":"rsa","sshPrivateKey":"-----BEGIN KEY-----\nabc\n","sshPublicKey":"ssh-rsa AAAA)"
         R"(","tags":[],"title":"sshKey","totpURI":"","updatedAt":"2025-01-02T03:04:05Z","url":"","username")"
         R"(:""})"},
        {"ssh key, defaults", itemOfKind("sshKey", Json::object()),
         R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"2025)"
         R"(-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","db)"
         R"(Port":5432,"envEntries":[],"environment":"personal","id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3",)"
         R"("isFavorite":false,"kind":"sshKey","notes":"","passkeyCredentialID":"","passkeyRPID":"","passwor)"
         R"(d":"","passwordChangedAt":"2025-01-02T03:04:05Z","passwordHistory":[],"sshFingerprint":"","sshKe)"
         R"(yType":"ed25519","sshPrivateKey":"","sshPublicKey":"","tags":[],"title":"sshKey","totpURI":"","u)"
         R"(pdatedAt":"2025-01-02T03:04:05Z","url":"","username":""})"},
        {"database", itemOfKind("database", {{"dbHost", "db.internal"}, {"dbPort", 3306}, {"dbName", "main"},
                                             {"dbEngine", "mysql"}, {"username", "root"}}),
         R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"2025)"
         R"(-01-02T03:04:05Z","customFields":[],"dbEngine":"mysql","dbHost":"db.internal","dbName":"main","d)"
         R"(bPort":3306,"envEntries":[],"environment":"personal","id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3")"
         R"(,"isFavorite":false,"kind":"database","notes":"","passkeyCredentialID":"","passkeyRPID":"","pass)"
         R"(word":"","passwordChangedAt":"2025-01-02T03:04:05Z","passwordHistory":[],"sshFingerprint":"","ss)"
         R"(hKeyType":"ed25519","sshPrivateKey":"","sshPublicKey":"","tags":[],"title":"database","totpURI":)"
         R"("","updatedAt":"2025-01-02T03:04:05Z","url":"","username":"root"})"},
        {"database, defaults", itemOfKind("database", Json::object()),
         R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"2025)"
         R"(-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","db)"
         R"(Port":5432,"envEntries":[],"environment":"personal","id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3",)"
         R"("isFavorite":false,"kind":"database","notes":"","passkeyCredentialID":"","passkeyRPID":"","passw)"
         R"(ord":"","passwordChangedAt":"2025-01-02T03:04:05Z","passwordHistory":[],"sshFingerprint":"","ssh)"
         R"(KeyType":"ed25519","sshPrivateKey":"","sshPublicKey":"","tags":[],"title":"database","totpURI":")"
         R"(","updatedAt":"2025-01-02T03:04:05Z","url":"","username":""})"},
        {"payment card", itemOfKind("paymentCard", {{"cardNumber", "4111 1111 1111 1111"}, {"cardExpiry", "08/28"},
                                                    {"cardCVV", "123"}, {"cardHolder", "A. Person"}}),
         R"({"attachments":[],"cardCVV":"123","cardExpiry":"08/28","cardHolder":"A. Person","cardNumber":"41)"
         R"(11 1111 1111 1111","createdAt":"2025-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql",)"
         R"("dbHost":"127.0.0.1","dbName":"","dbPort":5432,"envEntries":[],"environment":"personal","id":"0A)"
         R"(1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3","isFavorite":false,"kind":"paymentCard","notes":"","passkeyC)"
         R"(redentialID":"","passkeyRPID":"","password":"","passwordChangedAt":"2025-01-02T03:04:05Z","passw)"
         R"(ordHistory":[],"sshFingerprint":"","sshKeyType":"ed25519","sshPrivateKey":"","sshPublicKey":"",")"
         R"(tags":[],"title":"paymentCard","totpURI":"","updatedAt":"2025-01-02T03:04:05Z","url":"","usernam)"
         R"(e":""})"},
        {"passkey", itemOfKind("passkey", {{"passkeyRPID", "example.org"}, {"passkeyCredentialID", "cred-1"}}),
         R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"2025)"
         R"(-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","db)"
         R"(Port":5432,"envEntries":[],"environment":"personal","id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3",)"
         R"("isFavorite":false,"kind":"passkey","notes":"","passkeyCredentialID":"cred-1","passkeyRPID":"exa)"
         R"(mple.org","password":"","passwordChangedAt":"2025-01-02T03:04:05Z","passwordHistory":[],"sshFing)"
         R"(erprint":"","sshKeyType":"ed25519","sshPrivateKey":"","sshPublicKey":"","tags":[],"title":"passk)"
         R"(ey","totpURI":"","updatedAt":"2025-01-02T03:04:05Z","url":"","username":""})"},
        {"env secret", itemOfKind("envSecret", {{"envEntries", {{{"id", "10000000-0000-4000-8000-000000000001"},
                                                                 {"key", "A"}, {"value", "1"}, {"isSecret", true},
                                                                 {"comment", ""}}}}}),
         R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"2025)"
         R"(-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","db)"
         R"(Port":5432,"envEntries":[{"comment":"","id":"10000000-0000-4000-8000-000000000001","isSecret":tr)"
         R"(ue,"key":"A","value":"1"}],"environment":"personal","id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3",)"
         R"("isFavorite":false,"kind":"envSecret","notes":"","passkeyCredentialID":"","passkeyRPID":"","pass)"
         R"(word":"","passwordChangedAt":"2025-01-02T03:04:05Z","passwordHistory":[],"sshFingerprint":"","ss)"
         R"(hKeyType":"ed25519","sshPrivateKey":"","sshPublicKey":"","tags":[],"title":"envSecret","totpURI")"
         R"(:"","updatedAt":"2025-01-02T03:04:05Z","url":"","username":""})"},
        {"secure note, trashed", itemOfKind("secureNote", {{"notes", "n\u00e9"}, {"deletedAt", "2025-06-01T00:00:00Z"}}),
         R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"2025)"
         R"(-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","db)"
         R"(Port":5432,"deletedAt":"2025-06-01T00:00:00Z","envEntries":[],"environment":"personal","id":"0A1)"
         R"(B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3","isFavorite":false,"kind":"secureNote","notes":"né","passkeyC)"
         R"(redentialID":"","passkeyRPID":"","password":"","passwordChangedAt":"2025-01-02T03:04:05Z","passw)"
         R"(ordHistory":[],"sshFingerprint":"","sshKeyType":"ed25519","sshPrivateKey":"","sshPublicKey":"",")"
         R"(tags":[],"title":"secureNote","totpURI":"","updatedAt":"2025-01-02T03:04:05Z","url":"","username)"
         R"(":""})"},
        {"api token, every part", itemOfKind("apiToken", {{"sshKeyType", "rsa"}, {"dbPort", 1}, {"cardCVV", "9"},
                                                          {"passkeyRPID", "p"}}),
         R"({"attachments":[],"cardCVV":"9","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"202)"
         R"(5-01-02T03:04:05Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","d)"
         R"(bPort":1,"envEntries":[],"environment":"personal","id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3","i)"
         R"(sFavorite":false,"kind":"apiToken","notes":"","passkeyCredentialID":"","passkeyRPID":"p","passwo)"
         R"(rd":"","passwordChangedAt":"2025-01-02T03:04:05Z","passwordHistory":[],"sshFingerprint":"","sshK)"
         R"(eyType":"rsa","sshPrivateKey":"","sshPublicKey":"","tags":[],"title":"apiToken","totpURI":"","up)"
         R"(datedAt":"2025-01-02T03:04:05Z","url":"","username":""})"},
    };
    // The API token row gives values to fields that belong to SSH keys, databases, cards and
    // passkeys. They have to survive, as the kind does not decide which fields are kept.
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Decoding fills in whatever the input lacks. The defaults row for the SSH key supplies
        // six keys, yet its item encodes with the full set.
        const VaultItem item = VaultItem::fromJson(c.input, "item", systemClock(), systemRandom());
        const std::string tree = VornJson::dumpCompact(item.toJson());
        // Checked on its own before the streamed text, so a failure shows which of the two
        // encoders has changed.
        EXPECT_EQ(tree, c.encoded);
        // The streaming writer builds its text without going through the tree, so key order,
        // escaping and the leaving out of deletedAt have to be matched there separately.
        EXPECT_EQ(streamed(item), c.encoded);
        EXPECT_EQ(VaultItem::fromJson(Json::parse(tree), "item", systemClock(), systemRandom()), item);
    }
}
