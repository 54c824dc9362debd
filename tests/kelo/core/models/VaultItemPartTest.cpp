#include "SystemSources.h"
#include "kelo/core/models/VaultItem.h"

#include "ModelTestSupport.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentDecoding.h"

using namespace ModelTest;

TEST(VaultItemPartTest, AnEmptyPartReadsAsItsDefaultsUntilWritten)
{
    VaultItemPart<DatabaseDetails> part;
    EXPECT_FALSE(part.isStored());
    EXPECT_EQ(part->host, "127.0.0.1");
    EXPECT_EQ(part->port, 5432);
    EXPECT_EQ(part->engine, "postgresql");
    EXPECT_FALSE(part.isStored());
    part.edit().port = 3306;
    EXPECT_TRUE(part.isStored());
    EXPECT_EQ(part->port, 3306);
    EXPECT_EQ(part->host, "127.0.0.1");
}

TEST(VaultItemPartTest, CopiesAreDeep)
{
    VaultItem original;
    original.ssh.edit().privateKey = "key";
    VaultItem copy = original;
    copy.ssh.edit().privateKey = "other";
    EXPECT_EQ(original.ssh->privateKey, "key");
    copy = original;
    EXPECT_EQ(copy.ssh->privateKey, "key");
    original.ssh.edit().privateKey.clear();
    EXPECT_EQ(copy.ssh->privateKey, "key");

    VaultItem empty;
    copy = empty;
    EXPECT_FALSE(copy.ssh.isStored());
    EXPECT_EQ(copy.ssh->keyType, "ed25519");
}

// Whether a part is stored never shows: an item written back to its defaults equals one never written.
TEST(VaultItemPartTest, EqualityLooksAtValuesNotStorage)
{
    const VaultItem fresh;
    VaultItem written;
    written.card.edit().number = "4111";
    EXPECT_NE(written, fresh);
    written.card.edit().number.clear();
    EXPECT_TRUE(written.card.isStored());
    EXPECT_EQ(written, fresh);

    written.card.assign(PaymentCardDetails{});
    EXPECT_FALSE(written.card.isStored());
    DatabaseDetails database;
    database.host = "db";
    written.database.assign(database);
    EXPECT_TRUE(written.database.isStored());
    EXPECT_EQ(written.database->port, 5432);
}

// Every key is written for every item, so decoding must not store a part for keys that only hold defaults; a
// value off the default stores the part of its kind only.
TEST(VaultItemPartTest, DecodingStoresOnlyPartsThatDifferFromTheDefaults)
{
    const VaultItem plain = VaultItem::fromJson(VaultItem().toJson(), "item", systemClock(), systemRandom());
    EXPECT_FALSE(plain.ssh.isStored() || plain.database.isStored() || plain.card.isStored() ||
                 plain.passkey.isStored());

    const VaultItem database =
        VaultItem::fromJson({{"dbPort", 3306}, {"sshKeyType", "ed25519"}}, "item", systemClock(), systemRandom());
    EXPECT_TRUE(database.database.isStored());
    EXPECT_EQ(database.database->port, 3306);
    EXPECT_FALSE(database.ssh.isStored() || database.card.isStored() || database.passkey.isStored());

    // The one-pass document decoding keeps to the same rule.
    VaultDocument document;
    document.items = {VaultItem(), database};
    const VaultDocument back = VaultDocumentDecoding::decode(VaultDocument::encode(document).bytes(), systemClock(), systemRandom());
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_FALSE(back.items[0].database.isStored() || back.items[0].ssh.isStored());
    EXPECT_TRUE(back.items[1].database.isStored());
    EXPECT_EQ(back.items, document.items);
}
