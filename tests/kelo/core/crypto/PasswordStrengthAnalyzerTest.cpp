/*
 * Checks how a password is turned into entropy bits, a score, a level, a crack time and paired
 * advice in English and Turkish. The level follows from the score and the crack time from the
 * bits, so the worked examples compare these values together, while other tests probe the points
 * where advice lines, levels and time units change. ASCII text may take a shortcut, and its
 * results must equal those of the grapheme-based rules. Further tests cover JSON storage, which
 * keeps values as read, and the wiping of memory that held parts of the password.
 */
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VornWipeRecorder.h"
#include "vornkit/json/VornJson.h"

namespace {

// These lines are compared for exact equality, so a change of wording in the analyzer has to be
// repeated here.
const std::string commonEN = "Appears in common breached password lists.";
const std::string lengthEN = "Use at least 14\u201316 characters.";
const std::string caseEN = "Mix uppercase and lowercase letters.";
const std::string digitEN = "Add numbers or use a 5+ word Diceware passphrase.";
const std::string symbolEN = "Add symbols to increase keyspace.";
const std::string runEN = "Avoid sequential keyboard or numeric patterns (abc, 123, qwe).";
const std::string repeatEN = "Too many repeated characters.";
const std::string excellentEN = "Excellent entropy \u2014 resistant to offline GPU cracking.";

// Looks for the whole line in the English list only; the Turkish list is matched to it by size and
// position in other tests.
bool has(const PasswordStrengthResult& result, const std::string& line)
{
    return std::find(result.feedbackEN.begin(), result.feedbackEN.end(), line) != result.feedbackEN.end();
}

} // namespace

TEST(PasswordStrengthAnalyzerTest, EmptyPasswordGivesTheFixedResult)
{
    const PasswordStrengthResult result = PasswordStrengthAnalyzer::analyze("");
    EXPECT_EQ(result, (PasswordStrengthResult(0, 0, PasswordStrengthLevel::critical, "Instant", "Anında",
                                              {"Enter a password to evaluate strength."},
                                              {"Güç analizi için bir parola girin."})));
}

TEST(PasswordStrengthAnalyzerTest, WorkedExamples)
{
    struct Case {
        std::string name;
        std::string password;
        double entropyBits;
        std::int64_t score;
        PasswordStrengthLevel level;
        std::string crackTimeEN;
        std::vector<std::string> feedbackEN;
    };
    // The last case reaches the upper bound, length times log2 of the pool: 19 * log2(26 + 26 + 10
    // + 33) = 124.8. The two run cases come out at 0.78 of theirs, 122.2 to 95.3 and 33.2 to 25.9.
    // The scores match bits * 100 / 105, rounded and capped at 100: 33.6 gives 32 and 95.3 gives
    // 91.
    const std::vector<Case> cases{
        {"twenty copies of one letter", std::string(20, 'a'), 33.6, 32, PasswordStrengthLevel::weak, "< 1 second",
         {caseEN, digitEN, repeatEN}},
        {"the alphabet", "abcdefghijklmnopqrstuvwxyz", 95.3, 91, PasswordStrengthLevel::fortress, "Centuries+",
         {caseEN, digitEN, runEN}},
        {"the ten digits", "0123456789", 25.9, 25, PasswordStrengthLevel::weak, "< 1 second",
         {lengthEN, caseEN, symbolEN, runEN}},
        {"one letter", "a", 2.6, 2, PasswordStrengthLevel::critical, "< 1 second",
         {lengthEN, caseEN, digitEN, symbolEN}},
        {"nineteen distinct of every class", "Kx7#mQ2$vN9!pR4&tZ8", 124.8, 100, PasswordStrengthLevel::fortress,
         "Centuries+", {excellentEN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PasswordStrengthResult result = PasswordStrengthAnalyzer::analyze(c.password);
        // The comparison tolerates only a few units in the last place, so the analyzer must round
        // to one decimal; an unrounded 2.585 would fail against 2.6.
        EXPECT_DOUBLE_EQ(result.entropyBits, c.entropyBits);
        EXPECT_EQ(result.score, c.score);
        EXPECT_EQ(result.level, c.level);
        EXPECT_EQ(result.estimatedCrackTimeEN, c.crackTimeEN);
        EXPECT_EQ(result.feedbackEN, c.feedbackEN);
        EXPECT_EQ(result.feedbackTR.size(), result.feedbackEN.size());
    }
}

TEST(PasswordStrengthAnalyzerTest, TurkishTextsPairWithTheEnglishOnes)
{
    const PasswordStrengthResult result = PasswordStrengthAnalyzer::analyze("0123456789");
    // Four lines in the same order as the English ones for this password: length, case, symbols,
    // run. Position is what ties a translation to its original.
    EXPECT_EQ(result.feedbackTR,
              (std::vector<std::string>{"En az 14\u201316 karakter kullanın.",
                                        "Büyük ve küçük harfleri birlikte kullanın.",
                                        "Sembol ekleyerek karakter uzayını genişletin.",
                                        "Sıralı harf/rakam dizilerinden kaçının (abc, 123, qwe)."}));
    EXPECT_EQ(result.estimatedCrackTimeTR, "< 1 saniye");
    EXPECT_EQ(result.feedback(VornLanguage::tr), result.feedbackTR);
    EXPECT_EQ(result.feedback(VornLanguage::en), result.feedbackEN);
    EXPECT_EQ(result.crackTime(VornLanguage::tr), "< 1 saniye");

    const PasswordStrengthResult strong = PasswordStrengthAnalyzer::analyze("Kx7#mQ2$vN9!pR4&tZ8");
    const std::string excellentTR = "Mükemmel entropi \u2014 çevrimdışı GPU kırma saldırılarına dayanıklı.";
    EXPECT_EQ(strong.feedbackTR, std::vector<std::string>{excellentTR});
    EXPECT_EQ(strong.estimatedCrackTimeTR, "Yüzyıllar+");
}

TEST(PasswordStrengthAnalyzerTest, CommonPasswordsInAnyCaseAreCapped)
{
    for (const std::string password : {"password", "PassWord", "QWERTY123", "P@ssw0rd", "Zarquel", "1234567890"}) {
        SCOPED_TRACE(password);
        const PasswordStrengthResult result = PasswordStrengthAnalyzer::analyze(password);
        // The cap of 12 bits holds even for "P@ssw0rd", which mixes all classes. It leads to a
        // score of 11, well below 25, where the next level begins.
        EXPECT_LE(result.entropyBits, 12.0);
        EXPECT_LE(result.score, 11);
        EXPECT_EQ(result.level, PasswordStrengthLevel::critical);
        ASSERT_FALSE(result.feedbackEN.empty());
        // This advice has to come first, ahead of the hints on length and character classes.
        EXPECT_EQ(result.feedbackEN.front(), commonEN);
        EXPECT_EQ(result.feedbackTR.front(), "Yaygın sızdırılmış parola listelerinde bulunuyor.");
    }
    // Only the whole text counts.
    EXPECT_FALSE(has(PasswordStrengthAnalyzer::analyze("mypassword"), commonEN));
}

TEST(PasswordStrengthAnalyzerTest, AdviceThresholds)
{
    // Five equal characters are still accepted; the sixth brings the advice.
    EXPECT_FALSE(has(PasswordStrengthAnalyzer::analyze("zzzzz"), repeatEN));
    EXPECT_TRUE(has(PasswordStrengthAnalyzer::analyze("zzzzzz"), repeatEN));
    // The length advice ends at 12 characters: the first text has 11, the second 12.
    EXPECT_TRUE(has(PasswordStrengthAnalyzer::analyze("Kx7#mQ2$vN9"), lengthEN));
    EXPECT_FALSE(has(PasswordStrengthAnalyzer::analyze("Kx7#mQ2$vN9!"), lengthEN));
    // Length makes up for missing symbols: from 18 characters on the advice is dropped, and at 17
    // it is still given.
    EXPECT_FALSE(has(PasswordStrengthAnalyzer::analyze("Kx2eI6eO2hR4hN0zF4"), symbolEN));
    EXPECT_TRUE(has(PasswordStrengthAnalyzer::analyze("Kx7hQ9pE6yL1fV4nC"), symbolEN));
}

TEST(PasswordStrengthAnalyzerTest, OnlyAscendingRunsCount)
{
    // A descending sequence is not reported as a run.
    EXPECT_FALSE(has(PasswordStrengthAnalyzer::analyze("zyxw"), runEN));
    // Keyboard rows count as well as the alphabet, and case does not matter.
    EXPECT_TRUE(has(PasswordStrengthAnalyzer::analyze("QWER"), runEN));
    EXPECT_TRUE(has(PasswordStrengthAnalyzer::analyze("x7890"), runEN));
    // In the digit row 0 follows 9, but the row does not wrap round to 1, so only the three
    // characters 890 are in order here.
    EXPECT_FALSE(has(PasswordStrengthAnalyzer::analyze("x8901"), runEN));
    // Three in a row are too short; four are needed.
    EXPECT_FALSE(has(PasswordStrengthAnalyzer::analyze("abc"), runEN));
    EXPECT_TRUE(has(PasswordStrengthAnalyzer::analyze("__ZXCV__"), runEN));
}

TEST(PasswordStrengthAnalyzerTest, ClassifiesUnicodeCharacters)
{
    // é is lower case, Ж upper case: no case advice; one grapheme of each.
    const PasswordStrengthResult cased = PasswordStrengthAnalyzer::analyze("\u00e9\u0416");
    // Letters of any script count towards the pools of 26 per case, so the two together give 52.
    // In the next check 0.55 * 11.4 + 0.85 * 2 is 7.97, which rounds to 8.0 and lies below the cap
    // of 11.4.
    EXPECT_FALSE(has(cased, caseEN));
    EXPECT_DOUBLE_EQ(cased.entropyBits, 8.0); // min(0.55 * 2 * log2(52) + 0.85 * 2 * 1, 2 * log2(52))
    // The Arabic-Indic digit three is a digit.
    EXPECT_FALSE(has(PasswordStrengthAnalyzer::analyze("\u0663"), digitEN));
    EXPECT_DOUBLE_EQ(PasswordStrengthAnalyzer::analyze("\u0663").entropyBits, 1.8); // 0.55 * log2(10)
    // A space, a Chinese character and an emoji with a skin-tone modifier are one symbol each.
    for (const std::string symbol : {" ", "\u4e2d", "\U0001F44D\U0001F3FD"}) {
        SCOPED_TRACE(symbol);
        // Counting bytes or code points instead of user-perceived characters would rate the
        // Chinese character or the emoji with its modifier as several symbols and raise the bits.
        const PasswordStrengthResult result = PasswordStrengthAnalyzer::analyze(symbol);
        EXPECT_FALSE(has(result, symbolEN));
        EXPECT_DOUBLE_EQ(result.entropyBits, 2.8); // 0.55 * log2(33)
    }
    // e followed by a combining acute accent is one user-perceived character.
    EXPECT_DOUBLE_EQ(PasswordStrengthAnalyzer::analyze("e\u0301").entropyBits, 2.6); // as one letter
}

TEST(PasswordStrengthAnalyzerTest, CrackTimeBands)
{
    struct Case {
        double bits;
        std::string en;
        std::string tr;
    };
    // The times match half the keyspace at 10^10 guesses per second, truncated: 40 bits give 2^39
    // / 10^10 = 54.97, shown as 54 seconds, and 34.2 bits give 0.99, just under one second. At
    // 5000 bits the power exceeds the range of a double and must still end in the last band. In
    // Turkish, B (bin) stands for thousand.
    const std::vector<Case> cases{
        {0, "< 1 second", "< 1 saniye"},       {34.2, "< 1 second", "< 1 saniye"}, {40, "54 seconds", "54 saniye"},
        {45, "29 minutes", "29 dakika"},       {50, "15 hours", "15 saat"},        {55, "20 days", "20 gün"},
        {60, "1 years", "1 yıl"},              {70, "1K years", "1B yıl"},         {80, "1M years", "1M yıl"},
        {90, "Centuries+", "Yüzyıllar+"},      {5000, "Centuries+", "Yüzyıllar+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto time = PasswordStrengthAnalyzer::estimateCrackTime(c.bits);
        EXPECT_EQ(time.en, c.en);
        EXPECT_EQ(time.tr, c.tr);
    }
}

TEST(PasswordStrengthAnalyzerTest, AdviceListsAlwaysPairUp)
{
    // The text with \xFF\xFE is not valid UTF-8 and must still be rated without an exception.
    for (const std::string password : {"a", "aaaaaaaaaaaa", "Tr0ub4dor&3", "correct horse battery staple",
                                       "\xFF\xFE invalid", "Kx7#mQ2$vN9!pR4&tZ8", "1234"}) {
        SCOPED_TRACE(password);
        const PasswordStrengthResult result = PasswordStrengthAnalyzer::analyze(password);
        EXPECT_EQ(result.feedbackEN.size(), result.feedbackTR.size());
        EXPECT_FALSE(result.feedbackEN.empty());
        // The praise appears only alone: next to any other advice it would contradict it.
        EXPECT_EQ(has(result, excellentEN), result.feedbackEN.size() == 1 && result.feedbackEN.front() == excellentEN);
        EXPECT_GE(result.score, 0);
        EXPECT_LE(result.score, 100);
        // The level must agree with the stored score, so the two cannot drift apart.
        EXPECT_EQ(result.level, passwordStrengthLevelForScore(result.score));
    }
}

TEST(PasswordStrengthLevelTest, ScoreThresholdsTitlesAndRawValues)
{
    using L = PasswordStrengthLevel;
    // Both sides of each boundary are listed: the levels begin at 25, 50, 72 and 90.
    const std::vector<std::pair<std::int64_t, PasswordStrengthLevel>> cases{
        {0, L::critical}, {24, L::critical}, {25, L::weak},   {49, L::weak},       {50, L::fair},
        {71, L::fair},    {72, L::strong},   {89, L::strong}, {90, L::fortress}, {100, L::fortress}};
    for (const auto& [score, level] : cases) {
        SCOPED_TRACE(score);
        EXPECT_EQ(passwordStrengthLevelForScore(score), level);
    }
    EXPECT_LT(PasswordStrengthLevel::critical, PasswordStrengthLevel::fortress);
    EXPECT_EQ(title(PasswordStrengthLevel::weak, VornLanguage::en), "Weak");
    EXPECT_EQ(title(PasswordStrengthLevel::weak, VornLanguage::tr), "Zayıf");
    EXPECT_EQ(title(PasswordStrengthLevel::fortress, VornLanguage::tr), "Kale");
    EXPECT_EQ(PasswordStrengthLevels::fromRaw("fair"), PasswordStrengthLevel::fair);
    // Raw values are case-sensitive, and an unknown one gives an empty optional instead of a
    // default level.
    EXPECT_FALSE(PasswordStrengthLevels::fromRaw("Fair").has_value());
}

TEST(PasswordStrengthResultTest, InitializerClampsAndJSONStoresAsRead)
{
    // The constructor limits the score to 100 and lifts negative bits to 0.
    const PasswordStrengthResult clamped(140, -3, PasswordStrengthLevel::fortress, "a", "b", {}, {});
    EXPECT_EQ(clamped.score, 100);
    EXPECT_EQ(clamped.entropyBits, 0);

    const PasswordStrengthResult result = PasswordStrengthAnalyzer::analyze("0123456789");
    const nlohmann::json json = result;
    EXPECT_EQ(json.get<PasswordStrengthResult>(), result);

    nlohmann::json unclamped = json;
    unclamped["score"] = 140;
    // Decoding does not clamp: 140 stays 140, unlike in the constructor.
    EXPECT_EQ(unclamped.get<PasswordStrengthResult>().score, 140);
    nlohmann::json badLevel = json;
    // "Weak" is the English title; the stored raw value is lower case.
    badLevel["level"] = "Weak";
    EXPECT_THROW((void)badLevel.get<PasswordStrengthResult>(), VornJson::Error);
    for (const std::string key : {"score", "entropyBits", "level", "estimatedCrackTimeEN", "estimatedCrackTimeTR",
                                  "feedbackEN", "feedbackTR"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<PasswordStrengthResult>(), VornJson::Error);
    }
}

TEST(PasswordStrengthAnalyzerTest, ASCIIShortcutRatesAsTheUnicodeRulesDo)
{
    // Every class, runs and repeats, common passwords in any case, controls and spaces, one and many characters,
    // and the texts the shortcut leaves to the Unicode rules (CR LF is one character; anything beyond ASCII).
    std::vector<std::string> passwords = {
        "a", "Z", "7", "!", " ", "\t", "\x01", "\x7F", "pw-12345", "Password123", "PASSWORD", "qWeRtY", "abcd",
        "xabcdx", "zyxw", "0123", "9012", "asdfgh", "ZXCVBNM", "aaaaaa", "aaaaab", "ababab", "Tr0ub4dor&3-9-xK9!vQ2#mP7$",
        "correct horse battery staple", "a b c d e f g", "tab\there", "line\nfeed", "\x1b[0m", "~`{}|\\\"'<>?/",
        std::string(200, 'x') + "Y9!", "Xq7#mP2$vL9@wR4!kT6&", "ZLlGXxbWnr", "mHJmuH7zW1", std::string("nul\0byte", 8),
        "cr\r\nlf", "only\rcr", "\u0130stanbul2024!", "caf\u00E9", "cafe\u0301", "\U0001F600\U0001F600pw",
    };
    // Whole results are compared, so bits, texts and the order of advice must agree on both
    // routes. The text with a NUL is built with its length of 8, since it would otherwise end
    // after "nul".
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        EXPECT_EQ(PasswordStrengthAnalyzer::analyze(password), PasswordStrengthAnalyzer::analyzeByGraphemes(password));
    }
}

TEST(PasswordStrengthAnalyzerTest, ThePiecesOfThePasswordItKeepsAreWipedWhenItIsDone)
{
    struct Case {
        const char* name;
        std::string password;
        // Counted with case: the Turkish text has both an upper and a lower case c with cedilla,
        // and they are two of its 17.
        std::size_t distinctCharacters;
    };
    // Long enough that the lower-cased copy cannot sit inside a string object; one case takes the Unicode rules.
    const std::vector<Case> cases = {
        {"ascii", std::string(40, 'a') + "Z9!", 4},
        {"turkish", "\u00c7ok-G\u00fc\u00e7l\u00fc-Parola-\u0130\u011e\u015e-2026", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to exist before the analysis starts, so that blocks released during the call are
        // recorded.
        const VornWipeRecorder recorder;
        (void)PasswordStrengthAnalyzer::analyze(c.password);
        const std::vector<VornWipeRecorder::Block> blocks = recorder.released();
        // This also holds for an empty list, so the size checks below are needed to show that
        // anything was recorded.
        EXPECT_TRUE(std::all_of(blocks.begin(), blocks.end(), [](const auto& block) { return block.zero; }));
        // The lower-cased whole password, and one counted entry per distinct character.
        EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                                [&](const auto& block) { return block.size >= c.password.size(); }));
        // For the ASCII case this means at least 5 blocks: the entries for a, Z, 9 and !, and the
        // lower-cased copy.
        EXPECT_GE(blocks.size(), c.distinctCharacters + 1);
    }
}
