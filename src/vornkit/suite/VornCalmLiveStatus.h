#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"

// The focus app's snapshot ("vorncalm-live.json"). Lenient: apart from `timestamp` and `senderPID` a missing
// or null key takes its default; counts and scores are forced into range when read and when made.
struct VornCalmLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    bool isRunning = false;
    bool isBreak = false;
    std::string sessionModeRaw = "pomodoro25";
    std::int64_t remainingSeconds = 1500;
    std::int64_t totalSeconds = 1500;
    std::string currentIntention;
    std::optional<std::string> activeTaskID;
    std::optional<std::string> activeTaskTitle;
    std::optional<std::string> activeProjectName;
    bool isShieldActive = false;
    std::int64_t lockedAppsCount = 0;
    std::int64_t blockedDomainsCount = 0;
    bool isStrictMode = false;
    bool isAmbientPlaying = false;
    std::int64_t focusScorePercent = 0;
    std::int64_t completedSessionsToday = 0;
    std::int64_t currentStreakDays = 0;
    double todayProductiveSeconds = 0;
    bool isDockedInsideVornAgenda = false;

    [[nodiscard]] static VornCalmLiveStatus make(VornCalmLiveStatus values);
    bool operator==(const VornCalmLiveStatus&) const = default;
    // The elapsed share of the current period, 0...1.
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] static VornCalmLiveStatus fromJson(const VornJson::Json& value);
    [[nodiscard]] static VornCalmLiveStatus decode(std::string_view json);
};
