/*
 * Tests Base64 encoding and three ways of decoding: strict, strict into a secret holder, and
 * lenient. The strict forms and isValid must refuse the same malformed texts, while the lenient
 * form forgives blanks, line breaks and missing padding but not foreign characters.
 */
#include "vornkit/core/VornBase64.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

} // namespace

TEST(VornBase64Test, EncodesAndDecodesTheRfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(VornBase64::encode(std::string_view(plain)), encoded);
        const auto decoded = VornBase64::decode(encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, bytesOf(plain));
    }
}

TEST(VornBase64Test, UsesTheStandardAlphabet)
{
    // These 24 bits split into the six-bit values 62, 63, 62, 63, so the text consists only of the
    // two characters in which the standard and URL-safe alphabets differ.
    const std::vector<std::uint8_t> bytes = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(VornBase64::encode(bytes), "+/+/");
    EXPECT_EQ(*VornBase64::decode("+/+/"), bytes);
    EXPECT_FALSE(VornBase64::decode("-_-_").has_value()); // URL-safe alphabet is another format
}

TEST(VornBase64Test, StrictDecodingRefusesNonCanonicalText)
{
    // The unused-bits rows matter because they would give a second spelling of the same bytes:
    // "Zh==" and "Zg==" differ only in bits that a one-byte result throws away.
    const char* bad[] = {
        "Zg",        // missing padding
        "Zg=",       // short padding
        "Zg===",     // too much padding
        "Z===",      // padding where data belongs
        "Zm9v\n",    // line break
        " Zm9v",     // blank
        "Zm9v Zm9v", // inner blank
        "Zm=v",      // padding inside
        "Zh==",      // non-zero unused bits
        "Zm9=",      // non-zero unused bits
        "Zm9v$===",  // bad character
        "====",      // padding only
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(VornBase64::decode(text).has_value());
        EXPECT_FALSE(VornBase64::isValid(text));
        EXPECT_FALSE(VornBase64::decodeSecret(text).has_value());
    }
}

TEST(VornBase64Test, EveryLengthRoundTrips)
{
    std::vector<std::uint8_t> bytes;
    // The buffer grows by one byte per turn, so lengths 0 to 69 are covered, with each padding
    // form many times. The cast wraps the fill value: n = 7 gives 270, stored as 14.
    for (int n = 0; n < 70; ++n) {
        const std::string text = VornBase64::encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        const auto back = VornBase64::decode(text);
        ASSERT_TRUE(back.has_value()) << n;
        EXPECT_EQ(*back, bytes);
        bytes.push_back(static_cast<std::uint8_t>(n * 37 + 11));
    }
}

TEST(VornBase64Test, SecretDecodingGivesTheSameBytes)
{
    const auto secret = VornBase64::decodeSecret("Zm9vYmE=");
    ASSERT_TRUE(secret.has_value());
    EXPECT_EQ(secret->view(), "fooba");
}

TEST(VornBase64Test, LenientDecodingIgnoresLineBreaksAndMissingPadding)
{
    EXPECT_EQ(*VornBase64::decodeLenient("Zm9v\r\nYmFy"), bytesOf("foobar"));
    EXPECT_EQ(*VornBase64::decodeLenient("Zm9vYg"), bytesOf("foob"));
    EXPECT_EQ(*VornBase64::decodeLenient(" Zm8= "), bytesOf("fo"));
    EXPECT_FALSE(VornBase64::decodeLenient("Zm9v!").has_value());
    // One character carries six bits, too few for a byte, so even the lenient form has nothing to
    // return.
    EXPECT_FALSE(VornBase64::decodeLenient("Z").has_value());
}
