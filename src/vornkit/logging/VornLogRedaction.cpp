#include "vornkit/logging/VornLogRedaction.h"

#include <memory>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "vornkit/utilities/VornUtf8.h"

namespace VornLogRedaction {
namespace {

struct Rule {
    const char* pattern;
    const char* replacement;
};

constexpr Rule rules[] = {
    {R"((?i)(bearer\s+)[A-Za-z0-9._\-]{8,})", "$1[REDACTED]"},
    {R"(\b(sk-[A-Za-z0-9_\-]{10,})\b)", "[REDACTED_KEY]"},
    {R"(\b(AIza[0-9A-Za-z\-_]{16,})\b)", "[REDACTED_KEY]"},
    {R"((?i)((?:api[_-]?key|token|secret|password)\s*[=:]\s*)[^\s,;"']+)", "$1[REDACTED]"},
    // The rule above stops at a quote, so a quoted value (password="...", JSON "token":"...") would be kept
    // whole; these take the text between the quotes.
    {R"((?i)((?:api[_-]?key|token|secret|password)["']?\s*[=:]\s*")[^"\n]*")", "$1[REDACTED]\""},
    {R"((?i)((?:api[_-]?key|token|secret|password)["']?\s*[=:]\s*')[^'\n]*')", "$1[REDACTED]'"},
    // The vault's recovery key resets the master password; it must never reach a log.
    {R"((?i)\bVORN(?:-[A-Z0-9]{4}){8}\b)", "[REDACTED_KEY]"},
};

struct CompiledRule {
    std::unique_ptr<icu::RegexPattern> pattern;
    icu::UnicodeString replacement;
};

// Compiled once; a compiled pattern is immutable and may make matchers on any thread.
const std::vector<CompiledRule>& compiledRules()
{
    static const std::vector<CompiledRule> compiled = [] {
        std::vector<CompiledRule> list;
        for (const auto& rule : rules) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError {};
            std::unique_ptr<icu::RegexPattern> pattern(
                icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(rule.pattern), 0, parseError, status));
            if (U_SUCCESS(status) && pattern) {
                list.push_back({std::move(pattern), icu::UnicodeString::fromUTF8(rule.replacement)});
            }
        }
        return list;
    }();
    return compiled;
}

} // namespace

std::string redactSecrets(std::string_view text)
{
    const std::string valid = VornUtf8::isValid(text) ? std::string(text) : VornUtf8::repaired(text);
    icu::UnicodeString current = icu::UnicodeString::fromUTF8(valid);
    for (const auto& rule : compiledRules()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(rule.pattern->matcher(current, status));
        if (U_FAILURE(status) || !matcher) {
            continue;
        }
        icu::UnicodeString replaced = matcher->replaceAll(rule.replacement, status);
        matcher.reset(); // it refers to `current`
        if (U_SUCCESS(status)) {
            current = replaced;
        }
    }
    std::string out;
    current.toUTF8String(out);
    return out;
}

} // namespace VornLogRedaction
