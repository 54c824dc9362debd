#include "vornkit/logging/VornLogRedaction.h"

#include <gtest/gtest.h>

#include "vornkit/logging/VornAppLogger.h"

TEST(VornLogRedactionTest, RemovesCredentialsAndKeepsTheRest)
{
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"bearer header", "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.dBjftJeZ4CVPmB92K27uhbUJU1p1r_wW1gFWFOEjXk",
         "Authorization: Bearer [REDACTED]"},
        {"bearer any case, blanks kept", "BEARER\t  abcdefgh rest", "BEARER\t  [REDACTED] rest"},
        {"bearer of 7 stays", "bearer abcdefg", "bearer abcdefg"},
        {"openai style key", "key sk-proj-Abc123_def456-XYZ used", "key [REDACTED_KEY] used"},
        {"short sk- stays", "sk-short", "sk-short"},
        {"google api key", "maps AIzaSyA1234567890abcdefGHIJ ok", "maps [REDACTED_KEY] ok"},
        {"password assignment", "login password=hunter2, retry", "login password=[REDACTED], retry"},
        {"token with colon and blanks", "TOKEN :  ghp_16C7e42F292c6912E7710c838347Ae178B4a; next",
         "TOKEN :  [REDACTED]; next"},
        {"secret in quotes", "secret=\"s3cr3t\"", "secret=\"[REDACTED]\""},
        {"quoted with blanks", "password='correct horse' ok", "password='[REDACTED]' ok"},
        {"json member", R"(body {"user":"ann","password":"hunter 2"})", R"(body {"user":"ann","password":"[REDACTED]"})"},
        {"quote ends the plain value", "password=abc\"def", "password=[REDACTED]\"def"},
        {"api key spellings", "apikey=1 api_key=2 API-KEY: 3", "apikey=[REDACTED] api_key=[REDACTED] API-KEY: [REDACTED]"},
        {"word inside a longer word", "VORNKELO_MASTER_PASSWORD=correct-horse", "VORNKELO_MASTER_PASSWORD=[REDACTED]"},
        {"client_secret", "client_secret=abc123 done", "client_secret=[REDACTED] done"},
        {"bearer inside token assignment", "token=Bearer abcdefghij", "token=[REDACTED] [REDACTED]"},
        {"recovery key", "recovery VORN-ABCD-EFGH-IJKL-MNOP-QRST-UVWX-YZ23-4567 shown",
         "recovery [REDACTED_KEY] shown"},
        {"nothing secret", "vault unlocked in 412 ms (items: 18)", "vault unlocked in 412 ms (items: 18)"},
        {"non-ASCII kept", "Kasa kilidi açıldı – şifre yok", "Kasa kilidi açıldı – şifre yok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VornLogRedaction::redactSecrets(c.input), c.expected);
        EXPECT_EQ(VornAppLogger::redactSecrets(c.input), c.expected);
    }
}

TEST(VornLogRedactionTest, InvalidUtf8DoesNotHideASecret)
{
    EXPECT_EQ(VornLogRedaction::redactSecrets("\xFF password=hunter2"), "\xEF\xBF\xBD password=[REDACTED]");
}
