/*
 * Pulls text, errors and balance figures out of chat-service replies whose shape varies between
 * services. Small helpers look up a member and yield nothing when it is missing or has the wrong
 * type, so the extractors can try one shape after another and take the first that fits. A body is
 * first parsed into an object, which the extractors then inspect. One-shot text is trimmed, while
 * stream pieces keep their white space because they are joined to their neighbours.
 */
#include "vornkit/ai/VornAIReplies.h"

#include <charconv>
#include <cmath>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornUtf8.h"

namespace VornAIReplies {

namespace {

using Json = nlohmann::json;

// The result points into `object` and is valid only while that object lives unchanged. A member
// holding JSON null is still found, so callers check the type as well.
const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> stringMember(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

const Json* objectMember(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

// "choices" as a non-empty array whose elements are all objects; its first element.
const Json* firstChoice(const Json& object)
{
    const Json* choices = member(object, "choices");
    if (choices == nullptr || !choices->is_array() || choices->empty()) {
        return nullptr;
    }
    // A single element that is not an object rejects the whole array, even when the first one is
    // usable.
    for (const Json& element : *choices) {
        if (!element.is_object()) {
            return nullptr;
        }
    }
    return &(*choices)[0];
}

// "text" strings of the object elements of an array of parts; nothing when it is not an array of objects.
std::optional<std::string> joinedParts(const Json& parts, std::string_view separator)
{
    if (!parts.is_array()) {
        return std::nullopt;
    }
    std::string joined;
    // A flag, not a test for empty text, decides on the separator: the texts "" and "b" joined by
    // a line break give a line break and then "b".
    bool first = true;
    for (const Json& part : parts) {
        if (!part.is_object()) {
            return std::nullopt;
        }
        // Parts without a text string are skipped and add no separator, so "a", an image and "b"
        // give two lines.
        if (const auto text = stringMember(part, "text")) {
            if (!first) {
                joined += separator;
            }
            joined += *text;
            first = false;
        }
    }
    return joined;
}

} // namespace

std::optional<Json> parseObject(std::string_view body)
{
    try {
        Json value = VornJson::parse(body);
        // Valid JSON that is an array, a number or a string counts as no object, since the callers
        // look up members by name.
        if (value.is_object()) {
            return value;
        }
    } catch (const VornJson::Error&) {
        // not JSON: no object
    }
    return std::nullopt;
}

VornAIClientError parseHTTPError(int statusCode, std::string_view body)
{
    // Bytes that are not valid UTF-8 are dropped here, so the fallback text and the marker search
    // see an empty body.
    const std::string bodyText = VornUtf8::isValid(body) ? VornAIText::trimmed(body) : std::string();
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<std::string> app;
    if (const auto object = parseObject(body)) {
        const Json* errorObject = objectMember(*object, "error");
        // Lets the lookups below run without a null check when "error" is no object; it must
        // outlive the reference bound to it.
        const Json empty = Json::object();
        const Json& error = errorObject != nullptr ? *errorObject : empty;
        // "error" may itself be the code or an object holding it. The first string found wins,
        // even an empty one; a numeric code counts as absent.
        code = stringMember(*object, "error");
        if (!code) code = stringMember(error, "code");
        if (!code) code = stringMember(error, "type");
        if (!code) code = stringMember(*object, "code");
        message = stringMember(*object, "message");
        if (!message) message = stringMember(error, "message");
        app = stringMember(*object, "app");
        if (!app) app = stringMember(error, "app");
    }
    // Status 402 covers two cases. The marker is looked for in the code and then anywhere in the
    // body, so it is also found inside a message or in a body that is not JSON.
    if (statusCode == 402) {
        const std::string marker = "app_budget_exceeded";
        if (VornAIText::lowercased(code.value_or("")) == marker ||
            VornAIText::lowercased(bodyText).find(marker) != std::string::npos) {
            return VornAIClientError::appBudgetExceeded(app, message);
        }
        return VornAIClientError::insufficientCredits(message);
    }
    // The first non-empty text of message, code and body is used: {"error":"overloaded"} has no
    // message, so the text is "overloaded".
    std::string text;
    if (message && !message->empty()) {
        text = *message;
    } else if (code && !code->empty()) {
        text = *code;
    } else {
        text = bodyText;
    }
    // The error bounds the text: 300 characters in at most a few kB, without control characters.
    return VornAIClientError::httpError(statusCode, VornUtf8::isValid(text) ? text : std::string());
}

std::optional<double> parseFiniteDouble(std::string_view text)
{
    const std::string trimmedText = VornAIText::trimmed(text);
    if (trimmedText.empty()) {
        return std::nullopt;
    }
    std::string_view digits = trimmedText;
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check refuses trailing text such as "1.5 USD", and the finite check refuses "inf"
    // and "nan", which std::from_chars accepts.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseFiniteDouble(const Json* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number()) {
        const double number = value->get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value->is_string()) {
        // Picks the text overload, so a quoted "2.5" reads like the number 2.5.
        return parseFiniteDouble(value->get<std::string>());
    }
    return std::nullopt;
}

// Either source may be null and is then skipped; a figure found in neither stays empty.
BillingBalance extractBillingBalance(const VornHttpHeaders* headers, const Json* object)
{
    BillingBalance balance;
    if (object != nullptr) {
        if (const Json* billing = objectMember(*object, "zarquelon_billing")) {
            balance.availableUSD = parseFiniteDouble(member(*billing, "available_usd"));
            if (!balance.availableUSD) {
                // Used only when the dollar figure is missing or unreadable: 2500000 micros become
                // 2.5.
                if (const auto micros = parseFiniteDouble(member(*billing, "available_micros"))) {
                    balance.availableUSD = *micros / 1'000'000.0;
                }
            }
            balance.creditsAvailable = parseFiniteDouble(member(*billing, "credits_available"));
        }
    }
    if (headers != nullptr) {
        // Headers fill only the gaps, so a figure from the body is never overwritten.
        if (!balance.availableUSD) {
            if (const auto text = headers->value("X-Zarquel-Available-Usd")) {
                balance.availableUSD = parseFiniteDouble(std::string_view(*text));
            }
        }
        if (!balance.creditsAvailable) {
            if (const auto text = headers->value("X-Zarquel-Credits-Available")) {
                balance.creditsAvailable = parseFiniteDouble(std::string_view(*text));
            }
        }
    }
    return balance;
}

std::optional<std::string> extractNonStreamingContent(const Json& object)
{
    if (const Json* choice = firstChoice(object)) {
        if (const Json* message = objectMember(*choice, "message")) {
            // An empty string is an answer too and ends the search here, while parts that join to
            // nothing let the later shapes be tried.
            if (const auto content = stringMember(*message, "content")) {
                return VornAIText::trimmed(*content);
            }
            if (const Json* content = member(*message, "content")) {
                const auto joined = joinedParts(*content, "\n");
                if (joined && !joined->empty()) {
                    return VornAIText::trimmed(*joined);
                }
            }
        }
    }
    if (const Json* message = objectMember(object, "message")) {
        if (const auto content = stringMember(*message, "content")) {
            return VornAIText::trimmed(*content);
        }
    }
    if (const auto response = stringMember(object, "response")) {
        return VornAIText::trimmed(*response);
    }
    return std::nullopt;
}

std::optional<std::string> extractOpenAIStreamDelta(const Json& object)
{
    const Json* choice = firstChoice(object);
    if (choice == nullptr) {
        return std::nullopt;
    }
    if (const Json* delta = objectMember(*choice, "delta")) {
        if (const auto content = stringMember(*delta, "content")) {
            // Returned untrimmed, since a leading space may separate this piece from the word
            // before it.
            return content;
        }
        if (const Json* content = member(*delta, "content")) {
            // Parts are joined without a separator because they continue one running text. Content
            // that is no array, such as null, falls through to the shapes below, but an array
            // without text ends the search.
            if (const auto joined = joinedParts(*content, "")) {
                if (joined->empty()) {
                    return std::nullopt;
                }
                return joined;
            }
        }
    }
    if (const Json* message = objectMember(*choice, "message")) {
        if (const auto content = stringMember(*message, "content")) {
            return content;
        }
    }
    return stringMember(*choice, "text");
}

std::optional<std::string> extractOllamaStreamDelta(const Json& object)
{
    if (const Json* message = objectMember(object, "message")) {
        if (const auto content = stringMember(*message, "content")) {
            return content;
        }
    }
    return stringMember(object, "response");
}

} // namespace VornAIReplies
