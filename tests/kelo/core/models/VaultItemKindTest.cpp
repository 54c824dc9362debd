/*
 * Checks how item kinds and environments translate to and from text. Aliases are a lenient way in
 * for words in different spellings, while raw values are the exact texts used in JSON, and the two
 * must not be confused. The last test samples the display titles, symbol names and short tags in
 * English and Turkish.
 */
#include "kelo/core/models/SecretEnvironment.h"
#include "kelo/core/models/VaultItemKind.h"

#include "ModelTestSupport.h"

using namespace ModelTest;

TEST(VaultItemKindTest, AliasesMatchWholeTrimmedLowerCasedWords)
{
    // Outer white space and letter case are ignored, but the word must then match as a whole.
    // "pass" and "data" are not taken as the start of password or database, and the space inside
    // "secure note" keeps it from matching securenote.
    const struct {
        const char* text;
        std::optional<VaultItemKind> expected;
    } cases[] = {
        {"  WebAuthn\n", VaultItemKind::passkey},
        {"KEY", VaultItemKind::sshKey},
        {"token", VaultItemKind::apiToken},
        {"Password", VaultItemKind::login},
        {"EnvSecret", VaultItemKind::envSecret},
        {"envSecret", VaultItemKind::envSecret},
        {"dotenv", VaultItemKind::envSecret},
        {"sql", VaultItemKind::database},
        {"securenote", VaultItemKind::secureNote},
        {"Payment", VaultItemKind::paymentCard},
        {"fido", VaultItemKind::passkey},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"notes", std::nullopt},
        {"secure note", std::nullopt},
        {"pass", std::nullopt},
        {"data", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VaultItemKinds::fromAlias(c.text), c.expected);
    }
}

TEST(VaultItemKindTest, RawValuesAreExactAndRoundTrip)
{
    EXPECT_EQ(VaultItemKinds::fromRaw("paymentCard"), VaultItemKind::paymentCard);
    EXPECT_EQ(VaultItemKinds::fromRaw("paymentcard"), std::nullopt);
    EXPECT_EQ(VaultItemKinds::fromRaw(" login"), std::nullopt);
    EXPECT_EQ(SecretEnvironments::fromRaw("PERSONAL"), std::nullopt);
    for (VaultItemKind kind : VaultItemKinds::allCases) {
        EXPECT_EQ(VaultItemKinds::fromRaw(rawValue(kind)), kind);
        // The hash is that of the raw text, not of the enumerator's number, so reordering the
        // enumerators leaves it unchanged.
        EXPECT_EQ(std::hash<VaultItemKind>{}(kind), std::hash<std::string_view>{}(rawValue(kind)));
    }
    for (SecretEnvironment environment : SecretEnvironments::allCases) {
        EXPECT_EQ(SecretEnvironments::fromRaw(rawValue(environment)), environment);
    }
    // The order of the lists is pinned at both ends.
    EXPECT_EQ(VaultItemKinds::allCases.front(), VaultItemKind::login);
    EXPECT_EQ(VaultItemKinds::allCases.back(), VaultItemKind::passkey);
    EXPECT_EQ(SecretEnvironments::allCases.front(), SecretEnvironment::personal);
}

TEST(VaultItemKindTest, JSONUsesRawTextsAndRefusesAliasesAndTags)
{
    EXPECT_EQ(Json("envSecret").get<VaultItemKind>(), VaultItemKind::envSecret);
    EXPECT_EQ(Json(SecretEnvironment::development), Json("development"));
    // "dotenv" is accepted by fromAlias, yet JSON refuses it, as it does the short tag "DEV"
    // below. An unknown text counts as corrupted data, whereas a number is reported as a type
    // mismatch.
    EXPECT_EQ(decodingFailure([] { (void)Json("dotenv").get<VaultItemKind>(); }),
              VaultDecodingError::Case::dataCorrupted);
    EXPECT_EQ(decodingFailure([] { (void)Json("DEV").get<SecretEnvironment>(); }),
              VaultDecodingError::Case::dataCorrupted);
    EXPECT_EQ(decodingFailure([] { (void)Json(3).get<SecretEnvironment>(); }),
              VaultDecodingError::Case::typeMismatch);
}

TEST(VaultItemKindTest, TitlesAndTagsComeFromTheTables)
{
    EXPECT_EQ(VaultItemKinds::title(VaultItemKind::database, VornLanguage::en), "Databases");
    EXPECT_EQ(VaultItemKinds::title(VaultItemKind::database, VornLanguage::tr), "Veritabanları");
    EXPECT_EQ(VaultItemKinds::singularTitle(VaultItemKind::paymentCard, VornLanguage::tr), "Ödeme Kartı");
    EXPECT_EQ(VaultItemKinds::singularTitle(VaultItemKind::envSecret, VornLanguage::en), ".env Bundle");
    EXPECT_EQ(VaultItemKinds::symbolName(VaultItemKind::passkey), "person.badge.shield.checkmark.fill");
    EXPECT_EQ(SecretEnvironments::title(SecretEnvironment::staging, VornLanguage::tr), "Hazırlık (Staging)");
    EXPECT_EQ(SecretEnvironments::shortTag(SecretEnvironment::production), "PROD");
    EXPECT_EQ(SecretEnvironments::shortTag(SecretEnvironment::development), "DEV");
}
