/*
 * Checks how a single vault item is decoded, encoded, compared and given a new password. Decoding
 * is lenient about absence and strict about content: a missing or null key of the item takes a
 * default, while a present value of the wrong type or form fails the whole item. Defaults for ids
 * and dates are drawn from the clock and random source passed in, so a fixed pair makes them
 * predictable. The counts of 32 and 33 keys tie the encoding test to the equality test, and both
 * need attention when a field is added.
 */
#include "SystemSources.h"
#include "kelo/core/models/VaultItem.h"

#include "ModelTestSupport.h"

using namespace ModelTest;
using namespace std::chrono_literals;
using Case = VaultDecodingError::Case;

namespace {

// Takes the clock and random source from the caller, so a test can work out in advance which id
// and dates an item without them will get.
VaultItem decodeWith(const Json& json, const VornClock& clock, VornRandomSource& random)
{
    return VaultItem::fromJson(json, "item", clock, random);
}

} // namespace

TEST(VaultItemCodingTest, EmptyObjectTakesEveryDefault)
{
    // The extra 250 ms shows that the fraction is dropped: createdAt is expected at 07:08:09
    // exactly.
    ManualClock clock(date("2026-05-06T07:08:09Z") + 250ms);
    FakeRandomSource random({0x11});
    const VaultItem item = decodeWith(Json::object(), clock, random);
    // All sixteen random bytes are 0x11, and two are then adjusted to mark a version 4 UUID. The
    // high half of the seventh byte becomes 4, giving 41, and the top two bits of the ninth become
    // binary 10, giving 0x91. That is why the third group reads 4111 and the fourth 9111.
    EXPECT_EQ(item.id.string(), "11111111-1111-4111-9111-111111111111");
    EXPECT_EQ(item.title, "");
    EXPECT_EQ(item.kind, VaultItemKind::login);
    // The ssh, database, card and passkey parts can be read on a login item too, so their defaults
    // don't depend on the kind.
    EXPECT_EQ(item.ssh->keyType, "ed25519");
    EXPECT_EQ(item.database->host, "127.0.0.1");
    EXPECT_EQ(item.database->port, 5432);
    EXPECT_EQ(item.database->engine, "postgresql");
    EXPECT_EQ(item.environment, SecretEnvironment::personal);
    EXPECT_FALSE(item.isFavorite);
    EXPECT_FALSE(item.isTrashed());
    // Dates keep whole seconds, so saving and reopening gives the same item.
    EXPECT_EQ(item.createdAt, date("2026-05-06T07:08:09Z"));
    EXPECT_EQ(item.updatedAt, item.createdAt);
    EXPECT_EQ(item.passwordChangedAt, item.createdAt);
    // Lists the texts whose default is empty. The key type, host and engine are not among them
    // because they start with real values, checked above.
    for (const std::string* text : {&item.username, &item.password, &item.url, &item.totpURI, &item.ssh->privateKey,
                                    &item.ssh->publicKey, &item.ssh->fingerprint, &item.database->name, &item.card->number,
                                    &item.card->expiry, &item.card->cvv, &item.card->holder, &item.passkey->rpID,
                                    &item.passkey->credentialID, &item.notes}) {
        EXPECT_TRUE(text->empty());
    }
    EXPECT_TRUE(item.envEntries.empty() && item.customFields.empty() && item.attachments.empty() &&
                item.tags.empty() && item.passwordHistory.empty());
    // Decodes with a different clock and random source on purpose. The result can equal the item
    // only if its id and dates were all written out; one left out would be filled in anew and
    // differ.
    EXPECT_EQ(VaultItem::fromJson(item.toJson(), "item", systemClock(), systemRandom()), item);
}

// For an item, null means the same as absent. The document's own six keys are stricter and fail on
// null.
TEST(VaultItemCodingTest, NullKeysTakeDefaultsToo)
{
    Json json = Json::object();
    for (const char* key : {"id", "title", "kind", "username", "envEntries", "dbPort", "tags", "environment",
                            "isFavorite", "createdAt", "passwordHistory", "deletedAt", "attachments"}) {
        json[key] = nullptr;
    }
    const VaultItem item = VaultItem::fromJson(json, "item", systemClock(), systemRandom());
    EXPECT_EQ(item.kind, VaultItemKind::login);
    EXPECT_EQ(item.database->port, 5432);
    EXPECT_EQ(item.environment, SecretEnvironment::personal);
    EXPECT_FALSE(item.isTrashed());
    // A null deletion date is read as "not trashed" and isn't written back as null; the key
    // disappears.
    EXPECT_FALSE(item.toJson().contains("deletedAt"));
}

TEST(VaultItemCodingTest, TwoDecodingsWithoutIdAreDifferentItems)
{
    const Json json = {{"title", "same"}};
    // Each decoding draws a fresh id, so code that decodes the same JSON twice can't match the two
    // results by id unless the JSON holds one.
    EXPECT_NE(VaultItem::fromJson(json, "item", systemClock(), systemRandom()).id, VaultItem::fromJson(json, "item", systemClock(), systemRandom()).id);
    EXPECT_NE(VaultItem::fromJson(json, "item", systemClock(), systemRandom()), VaultItem::fromJson(json, "item", systemClock(), systemRandom()));
}

TEST(VaultItemCodingTest, WrongValuesFailTheItem)
{
    // A value of the wrong JSON type gives typeMismatch; the right type with unusable content
    // gives dataCorrupted. So the port as text or true is a mismatch, while 3306.5 is a number but
    // not a whole one. Kind names are case-sensitive, and 1 doesn't pass for true. Entries inside
    // the lists get no defaults: an env entry with only a key fails with keyNotFound, and a null
    // changedAt with valueNotFound.
    const struct {
        const char* key;
        Json value;
        Case expected;
    } cases[] = {
        {"id", "not-a-uuid", Case::dataCorrupted},
        {"id", 12, Case::typeMismatch},
        {"title", 1, Case::typeMismatch},
        {"kind", "note", Case::dataCorrupted},
        {"kind", "Login", Case::dataCorrupted},
        {"kind", 0, Case::typeMismatch},
        {"environment", "dev", Case::dataCorrupted},
        {"environment", "DEV", Case::dataCorrupted},
        {"dbPort", "3306", Case::typeMismatch},
        {"dbPort", 3306.5, Case::dataCorrupted},
        {"dbPort", true, Case::typeMismatch},
        {"isFavorite", 1, Case::typeMismatch},
        {"isFavorite", "true", Case::typeMismatch},
        {"tags", "a,b", Case::typeMismatch},
        {"tags", {"a", 2}, Case::typeMismatch},
        {"createdAt", "2025-01-05", Case::dataCorrupted},
        {"createdAt", 1736000000, Case::typeMismatch},
        {"deletedAt", "yesterday", Case::dataCorrupted},
        {"envEntries", {{{"key", "A"}}}, Case::keyNotFound},
        {"customFields", Json::object(), Case::typeMismatch},
        {"attachments", {1}, Case::typeMismatch},
        {"passwordHistory", {{{"id", "10000000-0000-4000-8000-000000000001"}, {"value", "x"}, {"changedAt", nullptr}}},
         Case::valueNotFound},
        {"notes", Json::array(), Case::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        // The object holds just the key under test. The rest takes defaults, so the error can't
        // come from elsewhere.
        const Json json = {{c.key, c.value}};
        EXPECT_EQ(decodingFailure([&] { (void)VaultItem::fromJson(json, "item", systemClock(), systemRandom()); }),
                  c.expected);
    }
    // The item itself has to be an object; a bare string isn't treated as an item with all its
    // keys missing.
    EXPECT_EQ(decodingFailure([] { (void)VaultItem::fromJson(Json("item"), "item", systemClock(), systemRandom()); }),
              Case::typeMismatch);
}

// Decoding checks that the port is a whole number but not its range, so -7 comes through
// unchanged. Code that uses the port can't assume a valid one.
TEST(VaultItemCodingTest, NumberPortDecodes)
{
    EXPECT_EQ(VaultItem::fromJson({{"dbPort", 3306}}, "item", systemClock(), systemRandom()).database->port, 3306);
    EXPECT_EQ(VaultItem::fromJson({{"dbPort", -7}}, "item", systemClock(), systemRandom()).database->port, -7);
}

TEST(VaultItemCodingTest, EncodingWritesEveryKeyAndDeletedAtOnlyWhenSet)
{
    VaultItem item = fullItem();
    Json json = item.toJson();
    // deletedAt makes the difference between 33 and 32 keys. It is the one key left out when
    // unset; a blank item still writes the other 32, empty texts and lists included.
    EXPECT_EQ(json.size(), 33u);
    EXPECT_EQ(json["deletedAt"], "2025-06-01T12:30:45Z");
    EXPECT_EQ(json["kind"], "database");
    EXPECT_EQ(json["environment"], "staging");
    EXPECT_EQ(json["id"], "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
    EXPECT_EQ(json["attachments"][0]["data"], "AAH/");
    item.deletedAt.reset();
    json = item.toJson();
    EXPECT_EQ(json.size(), 32u);
    EXPECT_FALSE(json.contains("deletedAt"));
    VaultItem blank;
    EXPECT_EQ(blank.toJson().size(), 32u);
}

TEST(VaultItemCodingTest, FullItemRoundTripsAndUnknownKeysAreDropped)
{
    const VaultItem item = fullItem();
    Json json = item.toJson();
    json["futureField"] = "ignored";
    const VaultItem back = VaultItem::fromJson(json, "item", systemClock(), systemRandom());
    // The added key doesn't disturb decoding, but it isn't kept either, so the item equals the one
    // before and the next encoding lacks the key.
    EXPECT_EQ(back, item);
    EXPECT_FALSE(back.toJson().contains("futureField"));
}

TEST(VaultItemCodingTest, EqualityCoversEveryField)
{
    const VaultItem base = fullItem();
    // Each entry changes one field, named by its JSON key, and depends on what fullItem holds: a
    // kind other than login, a favourite, a concealed first custom field, two different leading
    // tags, and at least one env entry, attachment and history entry. If fullItem lost one of
    // these, the change would have no effect or would index an empty list.
    const std::vector<std::pair<const char*, std::function<void(VaultItem&)>>> changes = {
        {"id", [](VaultItem& i) { i.id = VornUUID(); }},
        {"title", [](VaultItem& i) { i.title += "!"; }},
        {"kind", [](VaultItem& i) { i.kind = VaultItemKind::login; }},
        {"username", [](VaultItem& i) { i.username += "!"; }},
        {"password", [](VaultItem& i) { i.password += "!"; }},
        {"url", [](VaultItem& i) { i.url += "!"; }},
        {"totpURI", [](VaultItem& i) { i.totpURI += "!"; }},
        {"envEntries", [](VaultItem& i) { i.envEntries[0].comment += "!"; }},
        {"sshPrivateKey", [](VaultItem& i) { i.ssh.edit().privateKey += "!"; }},
        {"sshPublicKey", [](VaultItem& i) { i.ssh.edit().publicKey += "!"; }},
        {"sshFingerprint", [](VaultItem& i) { i.ssh.edit().fingerprint += "!"; }},
        {"sshKeyType", [](VaultItem& i) { i.ssh.edit().keyType += "!"; }},
        {"dbHost", [](VaultItem& i) { i.database.edit().host += "!"; }},
        {"dbPort", [](VaultItem& i) { i.database.edit().port += 1; }},
        {"dbName", [](VaultItem& i) { i.database.edit().name += "!"; }},
        {"dbEngine", [](VaultItem& i) { i.database.edit().engine += "!"; }},
        {"cardNumber", [](VaultItem& i) { i.card.edit().number += "!"; }},
        {"cardExpiry", [](VaultItem& i) { i.card.edit().expiry += "!"; }},
        {"cardCVV", [](VaultItem& i) { i.card.edit().cvv += "!"; }},
        {"cardHolder", [](VaultItem& i) { i.card.edit().holder += "!"; }},
        {"passkeyRPID", [](VaultItem& i) { i.passkey.edit().rpID += "!"; }},
        {"passkeyCredentialID", [](VaultItem& i) { i.passkey.edit().credentialID += "!"; }},
        {"notes", [](VaultItem& i) { i.notes += "!"; }},
        {"customFields", [](VaultItem& i) { i.customFields[0].isConcealed = false; }},
        {"attachments", [](VaultItem& i) { i.attachments[0].data.push_back(1); }},
        {"tags", [](VaultItem& i) { std::swap(i.tags[0], i.tags[1]); }},
        {"environment", [](VaultItem& i) { i.environment = SecretEnvironment::production; }},
        {"isFavorite", [](VaultItem& i) { i.isFavorite = false; }},
        {"createdAt", [](VaultItem& i) { i.createdAt += 1s; }},
        {"updatedAt", [](VaultItem& i) { i.updatedAt += 1s; }},
        {"passwordChangedAt", [](VaultItem& i) { i.passwordChangedAt += 1s; }},
        {"passwordHistory", [](VaultItem& i) { i.passwordHistory.clear(); }},
        {"deletedAt", [](VaultItem& i) { i.deletedAt.reset(); }},
    };
    // Matches the 33 keys that a trashed item encodes. A new field needs its own entry here, as
    // well as new counts in the encoding test.
    EXPECT_EQ(changes.size(), 33u);
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Each change works on a new copy of the base. This also checks that edit() on the copy
        // leaves the base alone: if both saw the change, they would still be equal.
        VaultItem changed = base;
        change(changed);
        EXPECT_NE(changed, base);
    }
    // Both texts read café, one with e and a combining accent, the other with a single code point.
    // Item texts compare by canonical equivalence, so different bytes here still mean equal items.
    VaultItem decomposed = base;
    decomposed.notes = "caf\u0065\u0301";
    VaultItem composed = base;
    composed.notes = "caf\u00E9";
    EXPECT_EQ(decomposed, composed);
}

TEST(VaultItemCodingTest, UpdatePasswordKeepsHistory)
{
    FakeRandomSource random({0x5A});
    const auto t0 = date("2025-01-01T00:00:00Z");
    const TimePoint t1 = date("2025-02-01T00:00:00Z");

    VaultItem first;
    first.passwordChangedAt = t0;
    // Setting the first password replaces an empty one, which isn't worth a history entry.
    // passwordChangedAt stays at t0 as well; only updatedAt moves to t1.
    first.updatePassword("a", t1, random);
    EXPECT_EQ(first.password, "a");
    EXPECT_TRUE(first.passwordHistory.empty());
    EXPECT_EQ(first.passwordChangedAt, t0);
    EXPECT_EQ(first.updatedAt, t1);

    VaultItem same = first;
    // Setting the same password again counts as a touch of the item and not as a password change,
    // so updatedAt moves and the history stays empty.
    same.updatePassword("a", t1 + 1s, random);
    EXPECT_TRUE(same.passwordHistory.empty());
    EXPECT_EQ(same.passwordChangedAt, t0);
    EXPECT_EQ(same.updatedAt, t1 + 1s);

    VaultItem changed = first;
    changed.updatePassword("b", t1 + 2s, random);
    ASSERT_EQ(changed.passwordHistory.size(), 1u);
    EXPECT_EQ(changed.passwordHistory[0].value, "a");
    // The entry pairs the old password with the moment it was replaced, t1 + 2s, and not with the
    // time it was first set.
    EXPECT_EQ(changed.passwordHistory[0].changedAt, t1 + 2s);
    EXPECT_EQ(changed.passwordChangedAt, t1 + 2s);
    EXPECT_EQ(changed.updatedAt, t1 + 2s);
    EXPECT_EQ(changed.password, "b");
}

TEST(VaultItemCodingTest, UpdatePasswordKeepsTheNewestTwenty)
{
    VaultItem item;
    item.password = "p20";
    // Fills the history newest first, from p19 at the front to p0 at the back, with p20 as the
    // current password.
    for (int i = 0; i < 20; ++i) {
        item.passwordHistory.push_back(
            PasswordHistoryEntry{VornUUID::random(), "p" + std::to_string(19 - i), date("2025-01-01T00:00:00Z")});
    }
    // p20 goes to the front, which would make 21 entries, so the oldest one, p0, falls off the end
    // and p1 becomes the last.
    item.updatePassword("p21", date("2025-03-01T00:00:00Z"), systemRandom());
    ASSERT_EQ(item.passwordHistory.size(), 20u);
    EXPECT_EQ(item.passwordHistory.front().value, "p20");
    EXPECT_EQ(item.passwordHistory.back().value, "p1");
}

// The limit of twenty belongs to updatePassword. Decoding doesn't trim, so opening a vault with 25
// stored entries loses none of them.
TEST(VaultItemCodingTest, DecodingKeepsALongerStoredHistory)
{
    Json history = Json::array();
    for (int i = 0; i < 25; ++i) {
        history.push_back(PasswordHistoryEntry{VornUUID::random(), "x", date("2025-01-01T00:00:00Z")}.toJson());
    }
    EXPECT_EQ(VaultItem::fromJson({{"passwordHistory", history}}, "item", systemClock(),
                                  systemRandom()).passwordHistory.size(), 25u);
}

TEST(VaultItemCodingTest, MakeNewUsesTheCreatorDefaults)
{
    // With 900 ms added, rounding to the nearest second would give 00:00:01. The expected 00:00:00
    // shows that the fraction is cut off.
    ManualClock clock(date("2026-01-01T00:00:00Z") + 900ms);
    FakeRandomSource random({0x01});
    const VaultItem item = VaultItem::makeNew(VaultItemKind::sshKey, "k", SecretEnvironment::development, clock, random);
    EXPECT_EQ(item.kind, VaultItemKind::sshKey);
    EXPECT_EQ(item.environment, SecretEnvironment::development);
    EXPECT_EQ(item.createdAt, date("2026-01-01T00:00:00Z"));
    EXPECT_EQ(item.passwordChangedAt, item.createdAt);
    EXPECT_FALSE(item.id.isNil());
    // An SSH key item still carries the default database port, as a decoded item does.
    EXPECT_EQ(item.database->port, 5432);
}
