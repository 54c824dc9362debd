#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/core/VornUUID.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornSuiteCommandKind.h"

// One command from a sender app to a target app: the content of a slot file. JSON keys equal the field
// names; optional fields are written only when present, unknown keys are ignored when reading.
struct VornSuiteCommandEnvelope {
    VornUUID id;
    std::chrono::system_clock::time_point timestamp;
    VornSuiteApp sourceApp = VornSuiteApp::vornKelo;
    VornSuiteApp targetApp = VornSuiteApp::vornKelo;
    VornSuiteCommandKind kind = VornSuiteCommandKind::keloLockVault;
    std::optional<std::int32_t> targetPID;
    std::optional<std::string> targetName;
    std::optional<std::string> payload;

    bool operator==(const VornSuiteCommandEnvelope&) const = default;

    // Compact JSON; the timestamp is written to the whole second.
    [[nodiscard]] std::string encode() const;
    // Throws VornSuiteRecordError when a required key is missing, a value has the wrong type, an app or kind
    // is unknown or the timestamp is not ISO 8601.
    [[nodiscard]] static VornSuiteCommandEnvelope decode(std::string_view json);
};
