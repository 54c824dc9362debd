#include "kelo/core/crypto/OTPAuthURI.h"

#include <charconv>
#include <map>
#include <optional>

#include "kelo/core/crypto/OTPBase32.h"
#include "kelo/core/crypto/OTPError.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/net/VornURL.h"
#include "vornkit/net/VornPercent.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

constexpr std::string_view scheme = "otpauth";
constexpr std::string_view schemePrefix = "otpauth://";
constexpr std::int64_t defaultDigits = 6;
constexpr std::int64_t defaultPeriodSeconds = 30;

// The label keeps ':' (issuer and account) and '@' (e-mail accounts) readable; everything else that is not
// unreserved is escaped, '/' included, so the label stays one path segment.
constexpr std::string_view labelAllowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:@";

// A parameter as a whole decimal number: optional sign, digits only, nothing else, within the type's range.
template <typename Integer>
[[nodiscard]] std::optional<Integer> readInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::string digits(negative ? "-" : "");
    digits.append(text);
    Integer value{};
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

[[nodiscard]] std::string normalizedSecret(std::string_view secret)
{
    return VornPlainText::removing(VornPlainText::asciiUpper(secret), " ");
}

// Authenticator apps write labels and issuers with raw spaces and raw UTF-8; the URL splitter takes only
// escaped forms, so those bytes are escaped first. Decoding gives back the same bytes.
[[nodiscard]] std::string escapingRawBytes(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' || byte >= 0x80) {
            escaped += '%';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A label or issuer ends up as item text: a NUL or broken UTF-8 spelled by escapes is refused.
void requireText(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos || !VornUtf8::isValid(text)) {
        throw OTPError::invalidURI();
    }
}

// The parser refuses text without a scheme and text with bytes a URL cannot hold alike; the first is an
// unsupported scheme, the second an invalid URI.
[[noreturn]] void throwUnparsable(std::string_view text)
{
    const std::string withScheme = "x:" + std::string(text);
    const auto colon = text.find(':');
    const bool hasSchemeSyntax = colon != std::string_view::npos && VornURL::parse(text.substr(0, colon + 1));
    if (!hasSchemeSyntax && VornURL::parse(withScheme)) {
        throw OTPError::unsupportedScheme();
    }
    throw OTPError::invalidURI();
}

} // namespace

namespace OTPAuthURI {

OTPConfiguration parse(std::string_view text)
{
    const std::string_view trimmed = VornPlainText::trimWhitespaceAndNewlines(text);
    // The text holds the seed: wiped once parsed, as this runs at every code the studio shows.
    std::string escaped = escapingRawBytes(trimmed);
    const auto url = VornURL::parse(escaped);
    vornSecureWipe(escaped);
    if (!url) {
        throwUnparsable(trimmed);
    }
    if (url->scheme != scheme) {
        throw OTPError::unsupportedScheme();
    }
    const std::string type = VornPlainText::asciiLower(url->host.value_or(""));
    if (type != "totp" && type != "hotp") {
        throw OTPError::invalidURI();
    }
    const bool isHOTP = type == "hotp";

    // Later items of the same name win; items without '=' carry nothing.
    std::map<std::string, std::string> parameters;
    for (const auto& item : url->queryItems) {
        if (item.value) {
            parameters[VornPlainText::asciiLower(item.name)] = *item.value;
        }
    }
    const auto parameter = [&](std::string_view name) -> std::optional<std::string_view> {
        const auto found = parameters.find(std::string(name));
        if (found == parameters.end()) {
            return std::nullopt;
        }
        return std::string_view(found->second);
    };

    const auto secret = parameter("secret");
    if (!secret || secret->empty()) {
        throw OTPError::invalidBase32();
    }
    (void)OTPBase32::decode(*secret);

    // Some writers escape the label twice; decode once more when that is well-formed.
    std::string label(VornPlainText::trimByte(url->path, '/'));
    if (auto twice = VornPercent::decode(label)) {
        label = std::move(*twice);
    }
    requireText(label);
    std::string labelIssuer;
    std::string account;
    if (const auto colon = label.find(':'); colon != std::string::npos) {
        labelIssuer = std::string(VornPlainText::trimBlanks(std::string_view(label).substr(0, colon)));
        account = std::string(VornPlainText::trimBlanks(std::string_view(label).substr(colon + 1)));
    } else {
        account = label;
    }

    std::string issuer = labelIssuer;
    if (const auto issuerParameter = parameter("issuer")) {
        requireText(*issuerParameter);
        const std::string_view trimmedIssuer = VornPlainText::trimWhitespaceAndNewlines(*issuerParameter);
        if (!trimmedIssuer.empty()) {
            issuer = std::string(trimmedIssuer);
        }
    }

    const OTPAlgorithm algorithm = otpAlgorithmFrom(parameter("algorithm"));

    std::int64_t digits = defaultDigits;
    if (const auto raw = parameter("digits")) {
        if (const auto value = readInteger<std::int64_t>(*raw)) {
            if (*value < OTPConfiguration::minimumDigits || *value > OTPConfiguration::maximumDigits) {
                throw OTPError::unsupportedDigits(*value);
            }
            digits = *value;
        }
    }
    std::int64_t period = defaultPeriodSeconds;
    if (const auto raw = parameter("period")) {
        if (const auto value = readInteger<std::int64_t>(*raw)) {
            if (*value < OTPConfiguration::minimumPeriodSeconds || *value > OTPConfiguration::maximumPeriodSeconds) {
                throw OTPError::unsupportedPeriod(*value);
            }
            period = *value;
        }
    }
    std::uint64_t counter = 0;
    if (const auto raw = parameter("counter")) {
        counter = readInteger<std::uint64_t>(*raw).value_or(0);
    }

    return OTPConfiguration{normalizedSecret(*secret), std::move(issuer), std::move(account), algorithm, digits,
                            period, isHOTP, counter};
}

OTPConfiguration parseOrSecret(std::string_view text)
{
    const std::string_view trimmed = VornPlainText::trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        throw OTPError::invalidURI();
    }
    if (VornPlainText::asciiLower(trimmed).starts_with(schemePrefix)) {
        return parse(trimmed);
    }
    (void)OTPBase32::decode(trimmed);
    return OTPConfiguration{VornPlainText::removing(VornPlainText::asciiUpper(trimmed), " -"), "", "", OTPAlgorithm::sha1,
                            defaultDigits, defaultPeriodSeconds, false, 0};
}

std::string build(const OTPConfiguration& configuration)
{
    const std::string_view issuer = VornPlainText::trimWhitespaceAndNewlines(configuration.issuer);
    const std::string_view account = VornPlainText::trimWhitespaceAndNewlines(configuration.accountName);
    std::string label;
    if (!issuer.empty() && !account.empty()) {
        label = std::string(issuer) + ":" + std::string(account);
    } else if (!issuer.empty()) {
        label = issuer;
    } else if (!account.empty()) {
        label = account;
    } else {
        label = fallbackLabel;
    }

    std::string uri(schemePrefix);
    uri += configuration.isHOTP ? "hotp" : "totp";
    uri += "/";
    uri += VornPercent::encode(label, labelAllowed);
    const auto add = [&uri](std::string_view name, std::string_view value, bool first) {
        uri += first ? "?" : "&";
        uri += name;
        uri += "=";
        uri += VornPercent::encode(value);
    };
    add("secret", normalizedSecret(configuration.secretBase32), true);
    if (!issuer.empty()) {
        add("issuer", issuer, false);
    }
    if (configuration.algorithm != OTPAlgorithm::sha1) {
        add("algorithm", rawValue(configuration.algorithm), false);
    }
    if (configuration.digits != defaultDigits) {
        add("digits", VornPlainText::decimal(configuration.digits), false);
    }
    if (configuration.isHOTP) {
        add("counter", VornPlainText::decimal(configuration.counter), false);
    } else if (configuration.period != defaultPeriodSeconds) {
        add("period", VornPlainText::decimal(configuration.period), false);
    }
    return uri;
}

} // namespace OTPAuthURI
