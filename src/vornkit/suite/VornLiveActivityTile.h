#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"
#include "vornkit/suite/VornSuiteApp.h"

// One small card an app offers the others: at most one per app, stored in "LiveTiles/<app>.json".
struct VornLiveActivityTile {
    enum class Tone { neutral, active, success, warning, danger };

    VornSuiteApp app = VornSuiteApp::vornKelo;
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::string titleEN;
    std::string titleTR;
    std::string primaryMetric;
    std::optional<std::string> secondaryMetric;
    std::optional<double> progress;
    std::string symbolName;
    Tone tone = Tone::neutral;
    std::int64_t priority = 0;

    // What a tile is made of, named where it is made: `make({.app = …, .titleEN = …, .tone = Tone::active})`.
    // Every field has an initialiser, so a designated initialiser may leave any out without a warning.
    struct Parts {
        VornSuiteApp app = VornSuiteApp::vornKelo;
        std::chrono::system_clock::time_point timestamp{};
        std::int32_t senderPID = 0;
        std::string titleEN{};
        std::string titleTR{};
        std::string primaryMetric{};
        std::optional<std::string> secondaryMetric{};
        std::optional<double> progress{};
        // None: the app's own symbol.
        std::optional<std::string> symbolName{};
        Tone tone = Tone::neutral;
        std::int64_t priority = 0;
    };

    // Clamps a given progress into 0...1 (not-a-number as 0); no symbol takes the app's own.
    [[nodiscard]] static VornLiveActivityTile make(Parts parts);

    [[nodiscard]] std::string_view id() const { return VornSuiteApps::rawValue(app); }
    bool operator==(const VornLiveActivityTile&) const = default;
    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    [[nodiscard]] static std::string_view toneRawValue(Tone tone);
    [[nodiscard]] static std::optional<Tone> toneFromRaw(std::string_view raw);

    [[nodiscard]] std::string encode() const;
    // Takes values as written (no clamping); throws VornSuiteRecordError.
    [[nodiscard]] static VornLiveActivityTile decode(std::string_view json);
};
