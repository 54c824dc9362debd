// Strict JSON reading: any input either parses or gives VornJson::Error, never another exception. Streaming the
// top-level "items" array gives the same value, or the same error, as parsing it whole. A syntax error is found
// where the library's own parse finds it, and a text the library reads gives the library's own tree (but for a
// written fraction the nearest double would make whole, which stays one step off it, or from 2^52 on is an infinity). Every number the integer readers take is the number as parsed, and
// they refuse the rest with VornJson::Error.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"
#include "vornkit/json/VornJsonFields.h"

namespace {

// The compact text of the value, or the error's problem.
std::string outcome(const std::function<VornJson::Json()>& parse)
{
    try {
        return VornJson::dumpCompact(parse());
    } catch (const VornJson::Error& error) {
        return "error: " + error.problem();
    }
}

// Each integer reader either refuses a number or returns exactly the value the parser made of it.
void checkIntegerReaders(const VornJson::Json& value)
{
    if (value.is_structured()) {
        for (const auto& element : value) {
            checkIntegerReaders(element);
        }
        return;
    }
    if (!value.is_number()) {
        return;
    }
    try {
        const std::int64_t n = VornJson::asInt64(value, "n");
        const bool same = value.is_number_float() ? static_cast<double>(n) == value.get<double>() &&
                                                        std::fabs(value.get<double>()) < 9007199254740992.0
                                                  : value == VornJson::Json(n);
        if (!same) {
            std::abort();
        }
    } catch (const VornJson::Error&) {
    }
    try {
        const std::uint64_t u = VornJsonFields::Codec<std::uint64_t>::read(value, "n");
        if (value.is_number_float() ? static_cast<double>(u) != value.get<double>() : value != VornJson::Json(u)) {
            std::abort();
        }
    } catch (const VornJson::Error&) {
    }
}

// The same tree, but for a whole double of the library's that the strict parse took one step towards the written
// fraction it came from.
bool sameKeepingFractions(const VornJson::Json& strict, const VornJson::Json& library)
{
    if (strict.is_number_float() && library.is_number_float()) {
        const double a = strict.get<double>();
        const double b = library.get<double>();
        // From 2^52 on no double has a fraction: a written one stands as an infinity of its sign.
        const bool fractionOutOfRange = std::isinf(a) && std::fabs(b) >= 4503599627370496.0 && std::signbit(a) == std::signbit(b);
        return a == b || (b == std::trunc(b) && (a == std::nextafter(b, HUGE_VAL) || a == std::nextafter(b, -HUGE_VAL) ||
                                                 fractionOutOfRange));
    }
    if (strict.type() != library.type() || strict.size() != library.size()) {
        return false;
    }
    if (strict.is_object()) {
        for (auto it = strict.begin(), other = library.begin(); it != strict.end(); ++it, ++other) {
            if (it.key() != other.key() || !sameKeepingFractions(*it, *other)) {
                return false;
            }
        }
        return true;
    }
    if (strict.is_array()) {
        for (std::size_t i = 0; i < strict.size(); ++i) {
            if (!sameKeepingFractions(strict[i], library[i])) {
                return false;
            }
        }
        return true;
    }
    return strict == library;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<VornJson::Json> strictTree;
    const std::string whole = outcome([&] {
        VornJson::Json tree = VornJson::parse(text);
        checkIntegerReaders(tree);
        strictTree = tree;
        return tree;
    });
    try {
        const VornJson::Json library = VornJson::Json::parse(text.begin(), text.end(), nullptr, true);
        if (library.is_discarded() || whole.starts_with("error: not valid JSON")) {
            std::abort();
        }
        if (whole != "error: nested too deeply" && (!strictTree || !sameKeepingFractions(*strictTree, library))) {
            std::abort();
        }
    } catch (const nlohmann::json::parse_error& error) {
        if (whole != "error: not valid JSON at byte " + std::to_string(error.byte) && whole != "error: nested too deeply") {
            std::abort();
        }
    } catch (const nlohmann::json::exception&) {
    }

    std::optional<VornJson::Json> items;
    VornJson::StreamedArray handler;
    handler.onStart = [&] { items = VornJson::Json::array(); };
    handler.onElement = [&](VornJson::Json& element, std::size_t index) {
        if (!items || items->size() != index) {
            std::abort();
        }
        items->push_back(std::move(element));
    };
    const std::string streamed = outcome([&] {
        VornJson::Json tree = VornJson::parseStreamingArray(text, "items", handler);
        if (items) {
            if (!tree.is_object() || !tree.contains("items")) {
                std::abort();
            }
            // The tree keeps the last value under the key; only an array there was streamed.
            if (tree["items"].is_array()) {
                if (!tree["items"].empty()) {
                    std::abort();
                }
                tree["items"] = std::move(*items);
            }
        }
        return tree;
    });
    if (streamed != whole) {
        std::abort();
    }
    return 0;
}
