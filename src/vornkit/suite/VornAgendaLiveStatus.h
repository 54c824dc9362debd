/*
 * Holds the task app's snapshot as a plain value with public members. Nothing enforces the ranges
 * on direct assignment, so code that fills one by hand should pass it through make before
 * encoding; fromJson and decode already do so.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"
#include "vornkit/suite/VornScreenRect.h"

// The task app's snapshot ("vornagenda-live.json"), read and normalised like the focus record.
struct VornAgendaLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::int64_t openTodayCount = 0;
    std::int64_t completedTodayCount = 0;
    std::int64_t overdueCount = 0;
    std::int64_t inProgressCount = 0;
    std::int64_t plannedMinutesToday = 0;
    std::int64_t dailyCapacityMinutes = 360;
    // Empty optionals mean that no next task is named, yet nextBestTaskMinutes still holds a
    // number.
    std::optional<std::string> nextBestTaskID;
    std::optional<std::string> nextBestTaskTitle;
    std::int64_t nextBestTaskMinutes = 25;
    std::optional<VornScreenRect> miniPanelFrame;
    std::optional<VornScreenRect> studioWindowFrame;
    bool isCalmDockedInside = false;

    [[nodiscard]] static VornAgendaLiveStatus make(VornAgendaLiveStatus values);
    // Compares every member, timestamp and senderPID included, so two snapshots with the same
    // content taken at different times are unequal.
    bool operator==(const VornAgendaLiveStatus&) const = default;
    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] static VornAgendaLiveStatus fromJson(const VornJson::Json& value);
    [[nodiscard]] static VornAgendaLiveStatus decode(std::string_view json);
};
