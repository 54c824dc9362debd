#include "vornkit/net/VornURL.h"
#include "vornkit/net/VornPercent.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(VornURLTest, SplitsEveryComponent)
{
    const auto url = VornURL::parse("VornQuery://me%40x@db.example.com:5433/a%20b/c?x=1&y=%3D&z#frag%20ment");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "vornquery");
    EXPECT_EQ(url->user, "me@x");
    EXPECT_EQ(url->host, "db.example.com");
    EXPECT_EQ(url->port, 5433);
    EXPECT_EQ(url->path, "/a b/c");
    EXPECT_EQ(url->query, "x=1&y=%3D&z");
    EXPECT_EQ(url->queryItems, (std::vector<VornURLQueryItem>{{"x", "1"}, {"y", "="}, {"z", std::nullopt}}));
    EXPECT_EQ(url->fragment, "frag ment");
}

TEST(VornURLTest, TellsANameWithoutValueFromAnEmptyValue)
{
    const auto url = VornURL::parse("s://h?a&b=&c=3&a=again");
    ASSERT_TRUE(url.has_value());
    ASSERT_EQ(url->queryItems.size(), 4u);
    EXPECT_EQ(url->queryItems[0], (VornURLQueryItem{"a", std::nullopt}));
    EXPECT_EQ(url->queryItems[1], (VornURLQueryItem{"b", std::string()}));
    EXPECT_EQ(url->queryItems[3], (VornURLQueryItem{"a", "again"}));
    EXPECT_TRUE(url->hasQueryItem("a"));
    EXPECT_EQ(url->firstQueryValue("a"), std::nullopt);
    EXPECT_EQ(url->firstQueryValue("b"), "");
    EXPECT_EQ(url->firstQueryValue("c"), "3");
    EXPECT_FALSE(url->hasQueryItem("A"));
}

TEST(VornURLTest, DistinguishesHostFormsAndPaths)
{
    struct Case {
        std::string text;
        std::optional<std::string> host;
        std::string path;
    };
    const std::vector<Case> cases{
        {"s://lock", "lock", ""},      {"s:lock", std::nullopt, "lock"}, {"s:/lock/", std::nullopt, "/lock/"},
        {"s:///lock", "", "/lock"},    {"s://", "", ""},                 {"s:", std::nullopt, ""},
        {"s://h/x?y", "h", "/x"},      {"s://[::1]:80/p", "[::1]", "/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = VornURL::parse(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->path, c.path);
    }
}

TEST(VornURLTest, PlusStaysAPlusAndQueryAndFragmentAreOptional)
{
    const auto url = VornURL::parse("s://h?q=a+b");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->firstQueryValue("q"), "a+b");
    const auto bare = VornURL::parse("s://h");
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->query.has_value());
    EXPECT_FALSE(bare->fragment.has_value());
    EXPECT_TRUE(bare->queryItems.empty());
    const auto empty = VornURL::parse("s://h?");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->query, "");
    EXPECT_TRUE(empty->queryItems.empty());
}

TEST(VornURLTest, RejectsMalformedText)
{
    for (const std::string text : {"", "no scheme", "noscheme", "1s://h", "://h", "s p://h", "s://h/a b",
                                   "s://h?q=%", "s://h?q=%4", "s://h?q=%zz", "s://h/%G0", "s://h#%", "s://h:99999",
                                   "s://h:8x", "s://h\x7f", "s://h/\xC3\xA9", "s://h/\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(VornURL::parse(text).has_value());
    }
}

TEST(VornPercentTest, EncodesOutsideTheAllowedSetAndRoundTrips)
{
    EXPECT_EQ(VornPercent::encode("AT&T = a+b #1 ~ok_-."), "AT%26T%20%3D%20a%2Bb%20%231%20~ok_-.");
    EXPECT_EQ(VornPercent::encode("a/b:c@d", VornPercent::pathAllowed), "a%2Fb:c@d");
    EXPECT_EQ(VornPercent::encode("100%", "%0123456789"), "100%25");
    EXPECT_EQ(VornPercent::encode("\xC3\xBC"), "%C3%BC");
    const std::string everyByte = [] {
        std::string bytes;
        for (int b = 0; b < 256; ++b) {
            bytes.push_back(static_cast<char>(b));
        }
        return bytes;
    }();
    const std::string encoded = VornPercent::encode(everyByte);
    EXPECT_EQ(encoded.find_first_not_of(std::string(VornPercent::unreserved) + "%"), std::string::npos);
    EXPECT_EQ(VornPercent::decode(encoded), everyByte);
    const auto url = VornURL::parse("s://h?v=" + encoded);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->firstQueryValue("v"), everyByte);
}

TEST(VornPercentTest, DecodesStrictly)
{
    EXPECT_EQ(VornPercent::decode("a%20b%2fc+d"), "a b/c+d");
    EXPECT_EQ(VornPercent::decode(""), "");
    EXPECT_EQ(VornPercent::decode("%00"), std::string(1, '\0'));
    for (const std::string bad : {"%", "%2", "a%g1", "%%", "%-1", "50%"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(VornPercent::decode(bad).has_value());
    }
}
