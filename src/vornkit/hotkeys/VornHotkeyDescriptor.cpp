#include "vornkit/hotkeys/VornHotkeyDescriptor.h"

#include <nlohmann/json.hpp>

#include "vornkit/hotkeys/VornHotkeyError.h"
#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const VornHotkeyDescriptor& descriptor)
{
    json = nlohmann::json{{"keyCode", descriptor.keyCode}, {"carbonModifiers", descriptor.carbonModifiers}};
}

void from_json(const nlohmann::json& json, VornHotkeyDescriptor& descriptor)
{
    try {
        const auto& object = VornJson::requireObject(json, "hot-key descriptor");
        descriptor = VornHotkeyDescriptor{VornJson::requireUInt32(object, "keyCode"),
                                          VornJson::requireUInt32(object, "carbonModifiers")};
    } catch (const VornJson::Error& e) {
        throw VornHotkeyError(VornHotkeyError::Case::invalidDescriptor, e.key(), e.problem());
    }
}
