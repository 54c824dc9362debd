// Strict JSON reading: any input either parses or gives VornJson::Error, never another exception. Streaming the
// top-level "items" array gives the same value, or the same error, as parsing it whole. A syntax error is found
// where the library's own parse finds it, and a text the library reads gives the library's own tree. Every number the integer readers take is the number as parsed, and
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string whole = outcome([&] {
        VornJson::Json tree = VornJson::parse(text);
        checkIntegerReaders(tree);
        return tree;
    });
    try {
        const VornJson::Json library = VornJson::Json::parse(text.begin(), text.end(), nullptr, true);
        if (library.is_discarded() || whole.starts_with("error: not valid JSON")) {
            std::abort();
        }
        if (whole != "error: nested too deeply" && whole != VornJson::dumpCompact(library)) {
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
