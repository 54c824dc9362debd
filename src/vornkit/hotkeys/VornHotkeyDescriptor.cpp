/*
 * Translates a key combination to and from JSON through one field table, so writing and reading
 * use the same key names. Errors of the JSON layer leave as VornHotkeyError with key and problem
 * kept.
 */
#include "vornkit/hotkeys/VornHotkeyDescriptor.h"

#include <nlohmann/json.hpp>

#include "vornkit/hotkeys/VornHotkeyError.h"
#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& hotkeyDescriptorFields()
{
    using VornJsonFields::field;
    using S = VornHotkeyDescriptor;
    static const auto table = VornJsonFields::table<S>("hot-key descriptor", field("keyCode", &S::keyCode),
                                                       field("carbonModifiers", &S::carbonModifiers));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornHotkeyDescriptor& descriptor)
{
    json = VornJsonFields::write(descriptor, hotkeyDescriptorFields());
}

void from_json(const nlohmann::json& json, VornHotkeyDescriptor& descriptor)
{
    try {
        // The assignment happens only after read returns, so a failed read leaves descriptor
        // unchanged.
        descriptor = VornJsonFields::read(json, hotkeyDescriptorFields());
    } catch (const VornJson::Error& e) {
        throw VornHotkeyError(VornHotkeyError::Case::invalidDescriptor, e.key(), e.problem());
    }
}
