#include "vornkit/suite/VornCalmLiveStatus.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

double nonNegative(double value)
{
    return value < 0 ? 0 : value;
}

} // namespace

VornCalmLiveStatus VornCalmLiveStatus::make(VornCalmLiveStatus v)
{
    v.remainingSeconds = std::max<std::int64_t>(v.remainingSeconds, 0);
    v.totalSeconds = std::max<std::int64_t>(v.totalSeconds, 1);
    v.lockedAppsCount = std::max<std::int64_t>(v.lockedAppsCount, 0);
    v.blockedDomainsCount = std::max<std::int64_t>(v.blockedDomainsCount, 0);
    v.focusScorePercent = std::clamp<std::int64_t>(v.focusScorePercent, 0, 100);
    v.completedSessionsToday = std::max<std::int64_t>(v.completedSessionsToday, 0);
    v.currentStreakDays = std::max<std::int64_t>(v.currentStreakDays, 0);
    v.todayProductiveSeconds = nonNegative(v.todayProductiveSeconds);
    return v;
}

double VornCalmLiveStatus::progress() const
{
    const double d = static_cast<double>(std::max<std::int64_t>(totalSeconds, 1));
    const double p = 1.0 - static_cast<double>(remainingSeconds) / d;
    return std::clamp(p, 0.0, 1.0);
}

bool VornCalmLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornCalmLiveStatus::toJson() const
{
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
    s.timestamp = requireDate(o, "timestamp");
    s.senderPID = requireInt32(o, "senderPID");
    s.isRunning = boolOr(o, "isRunning", false);
    s.isBreak = boolOr(o, "isBreak", false);
    s.sessionModeRaw = optionalString(o, "sessionModeRaw").value_or("pomodoro25");
    s.remainingSeconds = int64Or(o, "remainingSeconds", 1500);
    s.totalSeconds = int64Or(o, "totalSeconds", 1500);
    s.currentIntention = optionalString(o, "currentIntention").value_or("");
    s.activeTaskID = optionalString(o, "activeTaskID");
    s.activeTaskTitle = optionalString(o, "activeTaskTitle");
    s.activeProjectName = optionalString(o, "activeProjectName");
    s.isShieldActive = boolOr(o, "isShieldActive", false);
    s.lockedAppsCount = int64Or(o, "lockedAppsCount", 0);
    s.blockedDomainsCount = int64Or(o, "blockedDomainsCount", 0);
    s.isStrictMode = boolOr(o, "isStrictMode", false);
    s.isAmbientPlaying = boolOr(o, "isAmbientPlaying", false);
    s.focusScorePercent = int64Or(o, "focusScorePercent", 0);
    s.completedSessionsToday = int64Or(o, "completedSessionsToday", 0);
    s.currentStreakDays = int64Or(o, "currentStreakDays", 0);
    s.todayProductiveSeconds =
        strictly({}, [&] { return VornJson::optionalDouble(o, "todayProductiveSeconds").value_or(0.0); });
    s.isDockedInsideVornAgenda = boolOr(o, "isDockedInsideVornAgenda", false);
    return make(std::move(s));
}

VornCalmLiveStatus VornCalmLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
