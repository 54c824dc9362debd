/*
 * Holds KeloURLCommand::parse to a table of links, each with the command it must give, built by
 * the class's own factories, or nullopt where the link is refused. A second test reads the parts
 * back out of a parsed command through commandCase, text and kind. Nothing is shared between the
 * tests, and each parse stands alone.
 */
#include "kelo/core/services/KeloURLCommand.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(KeloURLCommandTest, ParsesTheCommandTable)
{
    using C = KeloURLCommand;
    // The expectation is optional so that refused links sit in the same table as the accepted ones
    // and go through the same comparison.
    struct Case {
        std::string url;
        std::optional<KeloURLCommand> expected;
    };
    // The rows fix which parameter wins. q beats query and name wherever it stands, the last of
    // two q counts, and a q without "=" gives way: "q&query=b" searches for "b". An empty search
    // is a command, an empty totp is none, and an id given but empty is not replaced by q. A plus
    // stays a plus. An unknown kind means login even with a good type after it:
    // "kind=foo&type=ssh" gives login, not sshKey.
    const std::vector<Case> cases{
        {"vornkelo://lock", C::lock()},
        {"vornkelo:lock", C::lock()},
        {"vornkelo:/lock/", C::lock()},
        {"vornkelo:lock/", C::lock()},
        {"VORNKELO://LOCK", C::lock()},
        {"vornkelo://unlock", C::unlock()},
        {"vornkelo2://lock", std::nullopt},
        {"vornkelo:///lock", std::nullopt},
        {"vornkelo://", std::nullopt},
        {"vornkelo://search", C::search("")},
        {"vornkelo://find?q=aws", C::search("aws")},
        {"vornkelo://search?query=b", C::search("b")},
        {"vornkelo://search?q=a&query=b", C::search("a")},
        {"vornkelo://search?Q=upper", C::search("upper")},
        {"vornkelo://search?q=first&q=second", C::search("second")},
        {"vornkelo://search?q", C::search("")},
        {"vornkelo://search?q&query=b", C::search("b")},
        {"vornkelo://search?q=", C::search("")},
        {"vornkelo://search?q=a%20b%26c+d", C::search("a b&c+d")},
        {"vornkelo://search?q=%E2%82%AC", C::search("\u20ac")},
        {"vornkelo://totp", std::nullopt},
        {"vornkelo://totp?id=", std::nullopt},
        {"vornkelo://totp?id=&q=GitHub", std::nullopt},
        {"vornkelo://totp?id=6F9619FF-8B86-D011-B42D-00CF4FC964FF", C::totp("6F9619FF-8B86-D011-B42D-00CF4FC964FF")},
        {"vornkelo://otp?q=GitHub", C::totp("GitHub")},
        {"vornkelo:2fa?name=Forge", C::totp("Forge")},
        {"vornkelo://totp?name=Forge&q=GitHub", C::totp("GitHub")},
        {"vornkelo://new", C::newItem(VaultItemKind::login)},
        {"vornkelo://add?type=SSH", C::newItem(VaultItemKind::sshKey)},
        {"vornkelo://new?kind=foo&type=ssh", C::newItem(VaultItemKind::login)},
        {"vornkelo://new?kind=%20dotenv%20", C::newItem(VaultItemKind::envSecret)},
        {"vornkelo://new?kind=card", C::newItem(VaultItemKind::paymentCard)},
        {"vornkelo://new?kind", C::newItem(VaultItemKind::login)},
        {"vornkelo://generator", C::generator()},
        {"vornkelo://gen", C::generator()},
        {"vornkelo://password", C::generator()},
        {"vornkelo://didezoriro", C::didezoriro()},
        {"vornkelo://audit", C::didezoriro()},
        {"vornkelo://health", C::didezoriro()},
        {"vornkelo://ssh", C::sshStudio()},
        {"vornkelo://env", C::sshStudio()},
        {"vornkelo://agent", C::sshStudio()},
        {"vornkelo://settings", std::nullopt},
        {"https://example.com/lock", std::nullopt},
        {"file:///tmp/lock", std::nullopt},
        {"lock", std::nullopt},
        {"", std::nullopt},
        {"vornkelo://search?q=%zz", std::nullopt},
        // Escapes that spell no text: a NUL, a lone or overlong byte sequence, a surrogate.
        {"vornkelo://search?q=a%00b", std::nullopt},
        {"vornkelo://search?q=caf%E9", std::nullopt},
        {"vornkelo://search?q=%C0%AF", std::nullopt},
        {"vornkelo://totp?id=%ED%A0%80", std::nullopt},
        {"vornkelo://totp?id=github&x%FF=1", std::nullopt},
        // Read as a browser reads a typed link: raw blanks inside are blanks, blanks and line breaks around go.
        {"vornkelo://search?q=Forty Lines", C::search("Forty Lines")},
        {"  vornkelo://totp?q=Git Hub  \n", C::totp("Git Hub")},
        {"vornkelo://search?q=Forty\n Lines\t", C::search("Forty Lines")},
        {"vornkelo://search?q=a %20 b", C::search("a   b")},
        {"\x01vornkelo://lock\x1f", C::lock()},
        {"vornkelo://lo ck", std::nullopt},
        {" ", std::nullopt},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace has to say which link
        // failed.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(KeloURLCommand::parse(c.url), c.expected);
    }
}

TEST(KeloURLCommandTest, PayloadsAreReadable)
{
    const auto command = KeloURLCommand::parse("vornkelo://totp?q=GitHub");
    // Stops the test here when nothing was parsed, before the command is dereferenced below.
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->commandCase(), KeloURLCommand::Case::totp);
    EXPECT_EQ(command->text(), "GitHub");
    EXPECT_EQ(KeloURLCommand::parse("vornkelo://new?kind=db")->kind(), VaultItemKind::database);
    // The same text under two commands must differ. If equality looked at the text alone, the
    // table above would accept a totp where a search is expected.
    EXPECT_NE(KeloURLCommand::search("a"), KeloURLCommand::totp("a"));
}
