/*
 * Reads and writes two live status records, one for a focus session and one for a day's agenda,
 * plus the screen rectangle the second one nests. Decoding runs from text to parseObject to
 * fromJson, which fills absent keys with defaults and then passes the record through make to bring
 * its numbers into range. Encoding does not call make, so it writes the members as they stand. The
 * small helpers at the top hold the rules for absent keys.
 */
#include "vornkit/suite/VornFocusLiveStatus.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

std::int64_t atLeast(std::int64_t value, std::int64_t low)
{
    return std::max(value, low);
}

// NaN fails the comparison and comes back unchanged; -0.5 becomes 0.
double nonNegative(double value)
{
    return value < 0 ? 0 : value;
}

// The fallback is used only when optionalBool returns an empty optional, so a stored false is kept
// even if the fallback is true.
bool flagOr(const Json& o, std::string_view key, bool fallback)
{
    return strictly({}, [&] { return VornJson::optionalBool(o, key).value_or(fallback); });
}

std::int64_t intOr(const Json& o, std::string_view key, std::int64_t fallback)
{
    return strictly({}, [&] { return VornJson::optionalInt64(o, key).value_or(fallback); });
}

// Has no fallback, so a caller can keep absent text apart from empty text.
std::optional<std::string> textOpt(const Json& o, std::string_view key)
{
    return strictly({}, [&] { return VornJson::optionalString(o, key); });
}

// An absent frame gives nullopt, but one that is present has to decode.
std::optional<VornScreenRect> frameOpt(const Json& o, std::string_view key)
{
    if (!VornJson::has(o, key)) {
        return std::nullopt;
    }
    try {
        return VornScreenRect::fromJson(o.at(std::string(key)));
    } catch (const VornSuiteRecordError& e) {
        // The outer key goes in front of the inner one, so a problem with "width" inside
        // "miniPanelFrame" is reported as "miniPanelFrame.width". The call must not return, as no
        // value follows it.
        fail(std::string(key) + "." + e.key(), e.problem());
    }
}

} // namespace

// Repairs out-of-range numbers instead of rejecting them. As fromJson ends here too, a stored
// lockedAppsCount of -5 is read as 0.
VornCalmLiveStatus VornCalmLiveStatus::make(VornCalmLiveStatus v)
{
    v.remainingSeconds = atLeast(v.remainingSeconds, 0);
    // The floor is 1 and not 0 because progress divides by this value.
    v.totalSeconds = atLeast(v.totalSeconds, 1);
    v.lockedAppsCount = atLeast(v.lockedAppsCount, 0);
    v.blockedDomainsCount = atLeast(v.blockedDomainsCount, 0);
    v.focusScorePercent = std::clamp<std::int64_t>(v.focusScorePercent, 0, 100);
    v.completedSessionsToday = atLeast(v.completedSessionsToday, 0);
    v.currentStreakDays = atLeast(v.currentStreakDays, 0);
    v.todayProductiveSeconds = nonNegative(v.todayProductiveSeconds);
    return v;
}

// Gives the elapsed share of the session: with 1500 in total and 375 remaining, 1 - 0.25 is 0.75.
double VornCalmLiveStatus::progress() const
{
    // The members can be set without make, so the divisor is held at 1 or more here as well.
    const double d = static_cast<double>(std::max<std::int64_t>(totalSeconds, 1));
    const double p = 1.0 - static_cast<double>(remainingSeconds) / d;
    // If more time remains than the total, as with 1800 of 1500, the share is -0.2 and becomes 0.
    return std::clamp(p, 0.0, 1.0);
}

bool VornCalmLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornCalmLiveStatus::toJson() const
{
    // The productive seconds pass through finite because a JSON number cannot express NaN or
    // infinity.
    Json o {{"timestamp", dateText(timestamp)},
            {"senderPID", senderPID},
            {"isRunning", isRunning},
            {"isBreak", isBreak},
            {"sessionModeRaw", sessionModeRaw},
            {"remainingSeconds", remainingSeconds},
            {"totalSeconds", totalSeconds},
            {"currentIntention", currentIntention},
            {"isShieldActive", isShieldActive},
            {"lockedAppsCount", lockedAppsCount},
            {"blockedDomainsCount", blockedDomainsCount},
            {"isStrictMode", isStrictMode},
            {"isAmbientPlaying", isAmbientPlaying},
            {"focusScorePercent", focusScorePercent},
            {"completedSessionsToday", completedSessionsToday},
            {"currentStreakDays", currentStreakDays},
            {"todayProductiveSeconds", finite(todayProductiveSeconds, "todayProductiveSeconds")},
            {"isDockedInsideVornAgenda", isDockedInsideVornAgenda}};
    // An unset optional leaves its key out instead of writing null, and textOpt reads the missing
    // key back as empty.
    if (activeTaskID) {
        o["activeTaskID"] = *activeTaskID;
    }
    if (activeTaskTitle) {
        o["activeTaskTitle"] = *activeTaskTitle;
    }
    if (activeProjectName) {
        o["activeProjectName"] = *activeProjectName;
    }
    return o;
}

std::string VornCalmLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornCalmLiveStatus VornCalmLiveStatus::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    VornCalmLiveStatus s;
    // The timestamp and the sender's PID have no default: isFresh judges the record by these two.
    s.timestamp = requireDate(o, "timestamp");
    s.senderPID = requireInt32(o, "senderPID");
    s.isRunning = flagOr(o, "isRunning", false);
    s.isBreak = flagOr(o, "isBreak", false);
    s.sessionModeRaw = textOpt(o, "sessionModeRaw").value_or("pomodoro25");
    // Both durations default to 1500, so a record with neither key reports a progress of 0.
    s.remainingSeconds = intOr(o, "remainingSeconds", 1500);
    s.totalSeconds = intOr(o, "totalSeconds", 1500);
    s.currentIntention = textOpt(o, "currentIntention").value_or("");
    s.activeTaskID = textOpt(o, "activeTaskID");
    s.activeTaskTitle = textOpt(o, "activeTaskTitle");
    s.activeProjectName = textOpt(o, "activeProjectName");
    s.isShieldActive = flagOr(o, "isShieldActive", false);
    s.lockedAppsCount = intOr(o, "lockedAppsCount", 0);
    s.blockedDomainsCount = intOr(o, "blockedDomainsCount", 0);
    s.isStrictMode = flagOr(o, "isStrictMode", false);
    s.isAmbientPlaying = flagOr(o, "isAmbientPlaying", false);
    s.focusScorePercent = intOr(o, "focusScorePercent", 0);
    s.completedSessionsToday = intOr(o, "completedSessionsToday", 0);
    s.currentStreakDays = intOr(o, "currentStreakDays", 0);
    s.todayProductiveSeconds =
        strictly({}, [&] { return VornJson::optionalDouble(o, "todayProductiveSeconds").value_or(0.0); });
    s.isDockedInsideVornAgenda = flagOr(o, "isDockedInsideVornAgenda", false);
    // Clamping comes last so that it covers stored values and defaults alike.
    return make(std::move(s));
}

VornCalmLiveStatus VornCalmLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}

// Only the size is held at 0 or more; x and y may be negative.
VornScreenRect VornScreenRect::make(double x, double y, double width, double height)
{
    return {x, y, width < 0 ? 0 : width, height < 0 ? 0 : height};
}

Json VornScreenRect::toJson() const
{
    return Json {{"x", finite(x, "x")}, {"y", finite(y, "y")}, {"width", finite(width, "width")},
                 {"height", finite(height, "height")}};
}

VornScreenRect VornScreenRect::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    // The braces evaluate their values from left to right, so x is checked first and height last.
    // The result does not pass through make, which leaves a negative width as written.
    return strictly({}, [&] {
        return VornScreenRect {VornJson::requireDouble(o, "x"), VornJson::requireDouble(o, "y"),
                               VornJson::requireDouble(o, "width"), VornJson::requireDouble(o, "height")};
    });
}

VornAgendaLiveStatus VornAgendaLiveStatus::make(VornAgendaLiveStatus v)
{
    v.openTodayCount = atLeast(v.openTodayCount, 0);
    v.completedTodayCount = atLeast(v.completedTodayCount, 0);
    v.overdueCount = atLeast(v.overdueCount, 0);
    v.inProgressCount = atLeast(v.inProgressCount, 0);
    v.plannedMinutesToday = atLeast(v.plannedMinutesToday, 0);
    // These two floors are above 0: a capacity of 10 becomes 30, and a task length of 2 becomes 5.
    v.dailyCapacityMinutes = atLeast(v.dailyCapacityMinutes, 30);
    v.nextBestTaskMinutes = atLeast(v.nextBestTaskMinutes, 5);
    return v;
}

bool VornAgendaLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornAgendaLiveStatus::toJson() const
{
    Json o {{"timestamp", dateText(timestamp)},
            {"senderPID", senderPID},
            {"openTodayCount", openTodayCount},
            {"completedTodayCount", completedTodayCount},
            {"overdueCount", overdueCount},
            {"inProgressCount", inProgressCount},
            {"plannedMinutesToday", plannedMinutesToday},
            {"dailyCapacityMinutes", dailyCapacityMinutes},
            {"nextBestTaskMinutes", nextBestTaskMinutes},
            {"isCalmDockedInside", isCalmDockedInside}};
    if (nextBestTaskID) {
        o["nextBestTaskID"] = *nextBestTaskID;
    }
    if (nextBestTaskTitle) {
        o["nextBestTaskTitle"] = *nextBestTaskTitle;
    }
    // Each frame becomes a nested object under the same key that frameOpt looks up when decoding.
    if (miniPanelFrame) {
        o["miniPanelFrame"] = miniPanelFrame->toJson();
    }
    if (studioWindowFrame) {
        o["studioWindowFrame"] = studioWindowFrame->toJson();
    }
    return o;
}

std::string VornAgendaLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornAgendaLiveStatus VornAgendaLiveStatus::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    VornAgendaLiveStatus s;
    s.timestamp = requireDate(o, "timestamp");
    s.senderPID = requireInt32(o, "senderPID");
    s.openTodayCount = intOr(o, "openTodayCount", 0);
    s.completedTodayCount = intOr(o, "completedTodayCount", 0);
    s.overdueCount = intOr(o, "overdueCount", 0);
    s.inProgressCount = intOr(o, "inProgressCount", 0);
    s.plannedMinutesToday = intOr(o, "plannedMinutesToday", 0);
    // The default and the floor in make do different jobs: an absent capacity reads as 360, while
    // a stored 10 is raised to 30.
    s.dailyCapacityMinutes = intOr(o, "dailyCapacityMinutes", 360);
    s.nextBestTaskID = textOpt(o, "nextBestTaskID");
    s.nextBestTaskTitle = textOpt(o, "nextBestTaskTitle");
    s.nextBestTaskMinutes = intOr(o, "nextBestTaskMinutes", 25);
    s.miniPanelFrame = frameOpt(o, "miniPanelFrame");
    s.studioWindowFrame = frameOpt(o, "studioWindowFrame");
    s.isCalmDockedInside = flagOr(o, "isCalmDockedInside", false);
    // The frames are not touched by make, so their sizes stay as decoded.
    return make(std::move(s));
}

VornAgendaLiveStatus VornAgendaLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
