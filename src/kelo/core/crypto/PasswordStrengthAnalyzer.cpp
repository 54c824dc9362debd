/*
 * Reduces a password to one Observed record (character counts, classes present, lower-cased text,
 * run flag) and turns that into entropy, score, advice and crack time. ASCII text without a
 * carriage return is read byte by byte; other text goes through ICU grapheme clusters. Both paths
 * fill the same record, so rate() alone does the scoring, and a change to one path needs its match
 * in the other. Penalties lower the entropy before score and crack time are derived from it, so
 * both reflect them.
 */
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornCharacterBreaks.h"

namespace {

// Keyspace sizes per character class: letters of one case, the ten digits, and printable ASCII symbols.
constexpr int lowercasePoolSize = 26;
constexpr int uppercasePoolSize = 26;
constexpr int digitPoolSize = 10;
constexpr int symbolPoolSize = 33;

// Weights of the blend of keyspace entropy and observed character entropy; the blend never exceeds the former.
constexpr double baseEntropyWeight = 0.55;
// The two weights add up to 1.4, so evenly spread characters can push the blend above the keyspace
// entropy; rate() therefore takes the smaller of the two.
constexpr double characterEntropyWeight = 0.85;
// Twelve bits give a score of at most 11 (12 / 105 * 100 = 11.4) and a crack time under one
// second.
constexpr double commonPasswordEntropyCap = 12;
constexpr double sequentialRunFactor = 0.78;
constexpr double repeatedCharactersFactor = 0.65;
// Entropy at which the score reaches 100 (before rounding).
constexpr double fullScoreEntropyBits = 105;

constexpr std::size_t shortPasswordLength = 12;
// Between 12 and 17 characters a missing symbol still draws advice; from 18 on the length is taken
// to make up for it.
constexpr std::size_t symbolAdviceBelowLength = 18;
constexpr std::size_t repetitionCheckFromLength = 6;
// Four characters in a row make a run: "abcd" is found, "abc" alone is not.
constexpr std::size_t runWindowLength = 4;

// Offline attacker: ten billion guesses a second, on average half the keyspace.
constexpr double guessesPerSecond = 1e10;
constexpr double secondsPerMinute = 60;
constexpr double secondsPerHour = 3600;
constexpr double secondsPerDay = 86400;
constexpr double secondsPerYear = 31557600; // 365.25 days

// Runs are looked up forwards only, so "dcba" does not match. The digits end in a second 0 so that
// "7890" matches as well as "0123".
constexpr std::array<std::string_view, 5> sequences{"abcdefghijklmnopqrstuvwxyz", "01234567890", "qwertyuiop",
                                                    "asdfghjkl", "zxcvbnm"};

// Views of literals, so looking a password up makes no copy of it.
const std::unordered_set<std::string_view>& commonPasswords()
{
    // Entries must be lower case, because the lookup uses the lower-cased password; an entry with
    // a capital would never match.
    static const std::unordered_set<std::string_view> set{
        "123456",   "12345678", "123456789", "1234567890", "password", "password1", "password123",
        "qwerty",   "qwerty123", "admin",    "admin123",   "root",     "letmein",   "welcome",
        "iloveyou", "abc123",   "monkey",    "dragon",     "111111",   "000000",    "passw0rd",
        "p@ssw0rd", "test1234", "changeme",  "secret",     "zarquel",  "default"};
    return set;
}

// One piece of advice in both languages, kept together so that the English and Turkish lists get
// their lines in the same order.
struct Advice {
    std::string_view en;
    std::string_view tr;
};

constexpr Advice commonAdvice{"Appears in common breached password lists.",
                              "Yaygın sızdırılmış parola listelerinde bulunuyor."};
constexpr Advice lengthAdvice{"Use at least 14\u201316 characters.", "En az 14\u201316 karakter kullanın."};
constexpr Advice caseAdvice{"Mix uppercase and lowercase letters.", "Büyük ve küçük harfleri birlikte kullanın."};
constexpr Advice digitAdvice{"Add numbers or use a 5+ word Diceware passphrase.",
                             "Rakam ekleyin veya 5+ kelimelik parola cümlesi kullanın."};
constexpr Advice symbolAdvice{"Add symbols to increase keyspace.", "Sembol ekleyerek karakter uzayını genişletin."};
constexpr Advice runAdvice{"Avoid sequential keyboard or numeric patterns (abc, 123, qwe).",
                           "Sıralı harf/rakam dizilerinden kaçının (abc, 123, qwe)."};
constexpr Advice repeatAdvice{"Too many repeated characters.", "Çok fazla tekrarlanan karakter var."};
constexpr Advice excellentAdvice{"Excellent entropy \u2014 resistant to offline GPU cracking.",
                                 "Mükemmel entropi \u2014 çevrimdışı GPU kırma saldırılarına dayanıklı."};

// Text made from the password being rated. Every heap block it frees is wiped; a short text held inline is wiped
// by its owner through wipe().
using SecretText = std::basic_string<char, std::char_traits<char>, VornWipingAllocator<char>>;

// The standard library has no hash for a string with this allocator, so the characters are hashed
// through a view. Equal texts give equal hashes, as the map's std::equal_to<> requires.
struct SecretTextHash {
    [[nodiscard]] std::size_t operator()(const SecretText& text) const noexcept
    {
        return std::hash<std::string_view> {}(std::string_view(text));
    }
};

// Occurrences of each user-perceived character; the map's nodes hold the characters and are wiped when freed.
using CharacterCounts = std::unordered_map<SecretText, std::size_t, SecretTextHash, std::equal_to<>,
                                           VornWipingAllocator<std::pair<const SecretText, std::size_t>>>;

void wipe(SecretText& text) noexcept
{
    // The whole capacity is zeroed, not just the current size, because characters of an earlier,
    // longer content may still lie behind the end.
    vornSecureWipe(text.data(), text.capacity());
    text.clear();
}

// Zeros the characters of a string this code owns, inline or on the heap, before ICU frees them.
void wipe(icu::UnicodeString& text) noexcept
{
    if (text.isBogus() || text.getCapacity() == 0) {
        return;
    }
    // getBuffer(-1) opens the string for direct writing, and the string can't be used normally
    // until releaseBuffer closes it. Releasing with length 0 leaves it empty.
    char16_t* const buffer = text.getBuffer(-1);
    if (buffer != nullptr) {
        vornSecureWipe(buffer, static_cast<std::size_t>(text.getCapacity()) * sizeof(char16_t));
        text.releaseBuffer(0);
    }
}

void wipe(std::vector<icu::UnicodeString>& texts) noexcept
{
    for (icu::UnicodeString& text : texts) {
        wipe(text);
    }
}

// ICU appends straight into the wiping string, so no ordinary std::string holds the text on the
// way.
[[nodiscard]] SecretText toUTF8(const icu::UnicodeString& text)
{
    SecretText out;
    text.toUTF8String(out);
    return out;
}

// Splits the text into user-perceived characters. The substrings may alias the buffer of `text`,
// so the caller must keep `text` alive and unchanged for as long as it uses the clusters.
[[nodiscard]] std::vector<icu::UnicodeString> graphemes(const icu::UnicodeString& text)
{
    std::vector<icu::UnicodeString> clusters;
    // Never more clusters than code units: the vector never moves its strings and leaves old copies behind.
    clusters.reserve(static_cast<std::size_t>(text.length()));
    icu::BreakIterator* iterator = vornCharacterBreaks();
    if (iterator == nullptr || !vornSetCharacterBreakText(*iterator, text)) {
        // ICU's root character rules are built in; without them, fall back to one cluster per code point.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            clusters.push_back(text.tempSubStringBetween(i, text.moveIndex32(i, 1)));
        }
        return clusters;
    }
    // Each pair of neighbouring boundaries is a half-open range of code units: "e" with a
    // combining accent, followed by "x", gives 0...2 and 2...3, hence two clusters.
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        clusters.push_back(text.tempSubStringBetween(start, end));
    }
    // The iterator outlives this call: it must not keep pointing at the password.
    iterator->setText(icu::UnicodeString());
    return clusters;
}

enum class CharacterClass { lowercase, uppercase, digit, symbol };

// Sorts a cluster into the class whose pool size it adds in rate(). Clusters of several code
// points, such as a letter with a combining accent, are judged by how case mapping changes them.
// Anything that has neither case nor a numeric value, including uncased letters such as Arabic
// ones, counts as a symbol.
[[nodiscard]] CharacterClass classify(const icu::UnicodeString& cluster)
{
    const UChar32 first = cluster.char32At(0);
    const bool single = cluster.countChar32() == 1;
    icu::UnicodeString lower(cluster);
    // The root locale keeps the result independent of the user's language; Turkish rules, for
    // example, map "I" to a dotless i.
    lower.toLower(icu::Locale::getRoot());
    icu::UnicodeString upper(cluster);
    upper.toUpper(icu::Locale::getRoot());
    // Without this test "7" would pass as lower case, because lower-casing leaves it unchanged.
    const bool cased = lower != upper;
    CharacterClass characterClass = CharacterClass::symbol;
    if ((single && u_hasBinaryProperty(first, UCHAR_LOWERCASE)) || (cased && lower == cluster)) {
        characterClass = CharacterClass::lowercase;
    } else if ((single && u_hasBinaryProperty(first, UCHAR_UPPERCASE)) || (cased && upper == cluster)) {
        characterClass = CharacterClass::uppercase;
    } else if (u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
        characterClass = CharacterClass::digit;
    }
    wipe(lower);
    wipe(upper);
    return characterClass;
}

// Slides a window of four clusters over the lower-cased text and looks for it inside each known
// sequence. Stops at the first hit; the pieces are wiped on either outcome.
[[nodiscard]] bool hasSequentialRun(const icu::UnicodeString& lowercased)
{
    std::vector<icu::UnicodeString> clusters = graphemes(lowercased);
    bool found = false;
    // Written as an addition so that fewer than four clusters give no pass at all;
    // `clusters.size() - runWindowLength` would wrap around, being unsigned.
    for (std::size_t i = 0; !found && i + runWindowLength <= clusters.size(); ++i) {
        icu::UnicodeString window;
        for (std::size_t k = 0; k < runWindowLength; ++k) {
            window += clusters[i + k];
        }
        SecretText text = toUTF8(window);
        found = std::any_of(sequences.begin(), sequences.end(), [&text](std::string_view sequence) {
            return sequence.find(std::string_view(text)) != std::string_view::npos;
        });
        wipe(text);
        wipe(window);
    }
    wipe(clusters);
    return found;
}

// Drops the fraction instead of rounding, so 59.9 gives "59" and a duration is never overstated.
// The value must fit a long long, which estimateCrackTime ensures by choosing the unit first.
[[nodiscard]] std::string wholeNumber(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(std::trunc(value)));
    return std::string(buffer, result.ptr);
}

// What the rating reads off a password's user-perceived characters. It holds the password in pieces, so
// everything it holds is wiped when it goes.
struct Observed {
    // The declared destructor suppresses the implicit moves, so they are restored here. Declaring
    // them also rules out copying, so an Observed is handed on without duplicating the password.
    Observed() = default;
    Observed(Observed&&) = default;
    Observed& operator=(Observed&&) = default;
    // Runs for moved-from objects too, which matters because moving a short string leaves its
    // inline characters behind.
    ~Observed() { wipe(lowered); }

    // Counted in user-perceived characters, not bytes.
    std::size_t length = 0;
    // Filled in the order of the characters, so both ways of observing sum the entropy in the same order.
    CharacterCounts counts;
    bool hasLower = false;
    bool hasUpper = false;
    bool hasDigit = false;
    bool hasSymbol = false;
    // The whole password in lower case, needed for the common password lookup.
    SecretText lowered;
    bool hasSequentialRun = false;

    // Flags are set and never cleared: a class adds its pool size once, however many of its
    // characters occur.
    void note(CharacterClass characterClass)
    {
        switch (characterClass) {
        case CharacterClass::lowercase:
            hasLower = true;
            break;
        case CharacterClass::uppercase:
            hasUpper = true;
            break;
        case CharacterClass::digit:
            hasDigit = true;
            break;
        case CharacterClass::symbol:
            hasSymbol = true;
            break;
        }
    }
};

// Full Unicode reading of a password. ICU lengths are 32-bit, so the text must be shorter than
// 2^31 bytes.
[[nodiscard]] Observed observeGraphemes(std::string_view password)
{
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(password.data(), static_cast<int32_t>(password.size())));
    std::vector<icu::UnicodeString> clusters = graphemes(text);
    Observed observed;
    observed.length = clusters.size();
    for (const auto& cluster : clusters) {
        SecretText character = toUTF8(cluster);
        // The map stores its own copy of the key, so the local one can be wiped straight after.
        ++observed.counts[character];
        wipe(character);
        observed.note(classify(cluster));
    }
    // The clusters may still refer to the buffer of `text`, so they are finished with before
    // `text` is touched.
    wipe(clusters);
    icu::UnicodeString lowered(text);
    wipe(text);
    // Lower-casing works on the whole text rather than cluster by cluster, because some mappings,
    // such as the Greek final sigma, depend on neighbouring letters.
    lowered.toLower(icu::Locale::getRoot());
    observed.lowered = toUTF8(lowered);
    observed.hasSequentialRun = hasSequentialRun(lowered);
    wipe(lowered);
    return observed;
}

// ASCII text without a carriage return (CR LF is one character): every byte is one user-perceived character, its
// class and lower case those of the Unicode rules, without building them.
[[nodiscard]] std::optional<Observed> observeASCII(std::string_view password)
{
    if (std::any_of(password.begin(), password.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\r'; })) {
        // No value tells analyze() to take the grapheme path instead.
        return std::nullopt;
    }
    Observed observed;
    observed.length = password.size();
    // Reserved up front so that push_back never reallocates while the text grows.
    observed.lowered.reserve(password.size());
    // One single-character string is reused as the lookup key for each byte.
    SecretText character(1, '\0');
    for (const char c : password) {
        character[0] = c;
        ++observed.counts[character];
        if (c >= 'a' && c <= 'z') {
            observed.note(CharacterClass::lowercase);
        } else if (c >= 'A' && c <= 'Z') {
            observed.note(CharacterClass::uppercase);
        } else if (c >= '0' && c <= '9') {
            observed.note(CharacterClass::digit);
        } else {
            // Spaces and control characters land here too, just as classify() finds them neither
            // cased nor numeric.
            observed.note(CharacterClass::symbol);
        }
        observed.lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    wipe(character);
    // The view is taken only once `lowered` is complete. Each byte is one character here, so
    // windows can be cut from it without splitting clusters.
    const std::string_view lowered = observed.lowered;
    for (std::size_t i = 0; !observed.hasSequentialRun && i + runWindowLength <= lowered.size(); ++i) {
        const std::string_view window = lowered.substr(i, runWindowLength);
        observed.hasSequentialRun = std::any_of(sequences.begin(), sequences.end(), [window](std::string_view sequence) {
            return sequence.find(window) != std::string_view::npos;
        });
    }
    return observed;
}

// Takes the record by value, so the password pieces in it are wiped when the rating is done. The
// length must not be 0, since shares are divided by it; the callers answer an empty password
// themselves. At least one class is then set, which keeps the pool above zero and its logarithm
// finite.
PasswordStrengthResult rate(Observed observed)
{
    const auto length = static_cast<double>(observed.length);
    const std::size_t clusterCount = observed.length;
    const bool hasLower = observed.hasLower;
    const bool hasUpper = observed.hasUpper;
    const bool hasDigit = observed.hasDigit;
    const bool hasSymbol = observed.hasSymbol;
    // "Abc1" has lower case, upper case and digits: 26 + 26 + 10 = 62.
    const int pool = (hasLower ? lowercasePoolSize : 0) + (hasUpper ? uppercasePoolSize : 0) +
                     (hasDigit ? digitPoolSize : 0) + (hasSymbol ? symbolPoolSize : 0);

    const double baseEntropy = length * std::log2(static_cast<double>(pool));
    double characterEntropy = 0;
    // Shannon entropy per character: "aabb" has two shares of 0.5 and gives 1 bit, while "aaaa"
    // gives 0.
    for (const auto& [cluster, count] : observed.counts) {
        const double share = static_cast<double>(count) / length;
        characterEntropy -= share * std::log2(share);
    }
    // For "abcdefgh" the base is 8 * log2(26) = 37.6 bits and the character entropy 3 bits. The
    // blend 0.55 * 37.6 + 0.85 * 8 * 3 = 41.1 is above the base, so 37.6 is kept.
    double entropy =
        std::min(baseEntropyWeight * baseEntropy + characterEntropyWeight * length * characterEntropy, baseEntropy);

    const bool isCommon = commonPasswords().contains(std::string_view(observed.lowered));
    // The cap comes before the penalties, so they still lower it: "123456" is capped at 12 bits
    // and its run brings it to 12 * 0.78 = 9.4.
    if (isCommon) {
        entropy = std::min(entropy, commonPasswordEntropyCap);
    }

    std::vector<std::string> feedbackEN;
    std::vector<std::string> feedbackTR;
    // Adds to both lists at once; PasswordStrengthResult::feedback pairs them by index.
    const auto advise = [&](const Advice& advice) {
        feedbackEN.emplace_back(advice.en);
        feedbackTR.emplace_back(advice.tr);
    };
    if (isCommon) {
        advise(commonAdvice);
    }
    if (clusterCount < shortPasswordLength) {
        advise(lengthAdvice);
    }
    if (!(hasUpper && hasLower)) {
        advise(caseAdvice);
    }
    if (!hasDigit) {
        advise(digitAdvice);
    }
    if (clusterCount < symbolAdviceBelowLength && !hasSymbol) {
        advise(symbolAdvice);
    }
    if (observed.hasSequentialRun) {
        advise(runAdvice);
        entropy *= sequentialRunFactor;
    }
    // Integer division: of 8 characters at most 2 may be distinct for the penalty, so "aabbaabb"
    // gets it, while 3 distinct characters escape it.
    if (clusterCount >= repetitionCheckFromLength && observed.counts.size() <= clusterCount / 3) {
        advise(repeatAdvice);
        entropy *= repeatedCharactersFactor;
    }

    const double rawScore = entropy / fullScoreEntropyBits * 100;
    // The comparison is false for NaN as well, so such a value scores 0 instead of reaching the
    // integer conversion. "abcdefgh", at 37.6 * 0.78 = 29.3 bits after its run penalty, scores 28.
    const auto score = rawScore >= 0 ? static_cast<std::int64_t>(std::round(std::min(rawScore, 100.0))) : 0;
    const PasswordStrengthLevel level = passwordStrengthLevelForScore(score);
    // Praise appears only when no other advice was given, so this must stay behind all the checks
    // above.
    if (feedbackEN.empty()) {
        advise(excellentAdvice);
    }
    // Uses the unrounded entropy; rounding to one decimal is for the reported figure.
    PasswordStrengthAnalyzer::CrackTime crackTime = PasswordStrengthAnalyzer::estimateCrackTime(entropy);
    const double roundedEntropy = std::max(std::round(entropy * 10) / 10, 0.0);
    return PasswordStrengthResult(score, roundedEntropy, level, std::move(crackTime.en), std::move(crackTime.tr),
                                  std::move(feedbackEN), std::move(feedbackTR));
}

// An empty password is answered here because rate() can't divide by a length of 0.
PasswordStrengthResult emptyRating()
{
    return PasswordStrengthResult(0, 0, PasswordStrengthLevel::critical, "Instant", "Anında",
                                  {"Enter a password to evaluate strength."}, {"Güç analizi için bir parola girin."});
}

} // namespace

namespace PasswordStrengthAnalyzer {

// Each unit is tried from the smallest up, so the number shown is at least 1. For 50 bits, 2^49 /
// 1e10 is about 56295 seconds, which gives "15 hours".
CrackTime estimateCrackTime(double entropyBits)
{
    // Subtracting one bit halves the keyspace; the floor of 0 keeps tiny entropies at one guess or
    // more.
    const double seconds = std::pow(2.0, std::max(entropyBits - 1, 0.0)) / guessesPerSecond;
    if (seconds < 1) {
        return {"< 1 second", "< 1 saniye"};
    }
    if (seconds < secondsPerMinute) {
        return {wholeNumber(seconds) + " seconds", wholeNumber(seconds) + " saniye"};
    }
    if (seconds < secondsPerHour) {
        const std::string n = wholeNumber(seconds / secondsPerMinute);
        return {n + " minutes", n + " dakika"};
    }
    if (seconds < secondsPerDay) {
        const std::string n = wholeNumber(seconds / secondsPerHour);
        return {n + " hours", n + " saat"};
    }
    if (seconds < secondsPerYear) {
        const std::string n = wholeNumber(seconds / secondsPerDay);
        return {n + " days", n + " gün"};
    }
    const double years = seconds / secondsPerYear;
    if (years < 1e3) {
        const std::string n = wholeNumber(years);
        return {n + " years", n + " yıl"};
    }
    if (years < 1e6) {
        // In the Turkish text "B" stands for "bin", a thousand, not for a billion.
        const std::string n = wholeNumber(years / 1e3);
        return {n + "K years", n + "B yıl"};
    }
    if (years < 1e9) {
        const std::string n = wholeNumber(years / 1e6);
        return {n + "M years", n + "M yıl"};
    }
    // Reached from a billion years on, and also when the power overflows to infinity, as every
    // comparison above is then false.
    return {"Centuries+", "Yüzyıllar+"};
}

PasswordStrengthResult analyze(std::string_view password)
{
    if (password.empty()) {
        return emptyRating();
    }
    std::optional<Observed> ascii = observeASCII(password);
    // The grapheme path runs only if the ASCII one declined the text.
    return rate(ascii ? std::move(*ascii) : observeGraphemes(password));
}

PasswordStrengthResult analyzeByGraphemes(std::string_view password)
{
    if (password.empty()) {
        return emptyRating();
    }
    return rate(observeGraphemes(password));
}

} // namespace PasswordStrengthAnalyzer
