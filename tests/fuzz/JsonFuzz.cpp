// Strict JSON reading: any input either parses or gives VornJson::Error, never another exception. Streaming the
// top-level "items" array gives the same value, or the same error, as parsing it whole. A syntax error is found
// where the library's own parse finds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string whole = outcome([&] { return VornJson::parse(text); });
    try {
        const VornJson::Json library = VornJson::Json::parse(text.begin(), text.end(), nullptr, true);
        if (library.is_discarded() || whole.starts_with("error: not valid JSON")) {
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
