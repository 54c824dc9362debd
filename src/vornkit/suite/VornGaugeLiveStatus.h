/*
 * Carries one set of system readings together with its sender and time, as a plain value. The
 * optional members separate a reading that was not available from one that is 0.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"

// The system monitor's live snapshot ("vorngauge-live.json"). Six readings may be absent.
struct VornGaugeLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    double cpuTotalPercent = 0;
    double gpuTotalPercent = 0;
    double memoryUsedPercent = 0;
    std::int64_t swapUsedBytes = 0;
    // An empty optional means no reading, so test for a value before using it.
    std::optional<double> cpuTempCelsius;
    std::optional<double> gpuTempCelsius;
    std::optional<double> socTempCelsius;
    std::optional<std::int64_t> fanMaxRPM;
    std::optional<double> systemWatts;
    std::int64_t healthScore = 0;
    std::string thermalState;
    std::optional<std::int64_t> nvmeHealthPercent;

    // Two absent readings compare equal, but an absent one never equals 0. A NaN in any reading
    // makes the snapshot unequal even to itself.
    bool operator==(const VornGaugeLiveStatus&) const = default;

    // The processor's temperature, else the system-on-chip's, else the graphics processor's.
    [[nodiscard]] std::optional<double> headlineTempCelsius() const;
    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] static VornGaugeLiveStatus fromJson(const VornJson::Json& value);
    [[nodiscard]] static VornGaugeLiveStatus decode(std::string_view json);
};
