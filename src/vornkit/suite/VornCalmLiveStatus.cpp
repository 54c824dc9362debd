/*
 * Normalises the focus app's snapshot, converts it to and from JSON and derives the progress of
 * the current period. decode parses the text and hands it to fromJson, which reads the members
 * through the field table and then lets make force the numbers into range. encode goes the other
 * way through toJson and writes the members as they are. The table is shared by both directions,
 * which keeps the keys the same.
 */
#include "vornkit/suite/VornCalmLiveStatus.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

const auto& calmLiveStatusFields()
{
    using VornJsonFields::field;
    using S = VornCalmLiveStatus;
    // The defaults here apply when decoding, while the member initialisers apply to a newly
    // constructed struct. They hold the same values, for instance 1500 for both remainingSeconds
    // and totalSeconds, and should be changed together.
    static const auto table = VornJsonFields::table<S>(
        "", field("timestamp", &S::timestamp), field("senderPID", &S::senderPID),
        field("isRunning", &S::isRunning, false), field("isBreak", &S::isBreak, false),
        field("sessionModeRaw", &S::sessionModeRaw, "pomodoro25"), field("remainingSeconds", &S::remainingSeconds, 1500),
        field("totalSeconds", &S::totalSeconds, 1500), field("currentIntention", &S::currentIntention, ""),
        field("activeTaskID", &S::activeTaskID), field("activeTaskTitle", &S::activeTaskTitle),
        field("activeProjectName", &S::activeProjectName), field("isShieldActive", &S::isShieldActive, false),
        field("lockedAppsCount", &S::lockedAppsCount, 0), field("blockedDomainsCount", &S::blockedDomainsCount, 0),
        field("isStrictMode", &S::isStrictMode, false), field("isAmbientPlaying", &S::isAmbientPlaying, false),
        field("focusScorePercent", &S::focusScorePercent, 0),
        field("completedSessionsToday", &S::completedSessionsToday, 0),
        field("currentStreakDays", &S::currentStreakDays, 0),
        field("todayProductiveSeconds", &S::todayProductiveSeconds, 0.0),
        field("isDockedInsideVornAgenda", &S::isDockedInsideVornAgenda, false));
    return table;
}

double nonNegative(double value)
{
    return value < 0 ? 0 : value;
}

} // namespace

VornCalmLiveStatus VornCalmLiveStatus::make(VornCalmLiveStatus v)
{
    v.remainingSeconds = std::max<std::int64_t>(v.remainingSeconds, 0);
    // At least 1 rather than 0, because this is the divisor in progress.
    v.totalSeconds = std::max<std::int64_t>(v.totalSeconds, 1);
    v.lockedAppsCount = std::max<std::int64_t>(v.lockedAppsCount, 0);
    v.blockedDomainsCount = std::max<std::int64_t>(v.blockedDomainsCount, 0);
    // The only field here with an upper bound as well: 130 becomes 100.
    v.focusScorePercent = std::clamp<std::int64_t>(v.focusScorePercent, 0, 100);
    v.completedSessionsToday = std::max<std::int64_t>(v.completedSessionsToday, 0);
    v.currentStreakDays = std::max<std::int64_t>(v.currentStreakDays, 0);
    v.todayProductiveSeconds = nonNegative(v.todayProductiveSeconds);
    return v;
}

// One minus the remaining share: with 300 of 1500 seconds left, 1 - 0.2 gives 0.8. The members are
// public and may not have gone through make, so the divisor is kept at 1 or more again and the
// result is clamped; 1800 left of 1500 would give -0.2 and returns 0.
double VornCalmLiveStatus::progress() const
{
    const double d = static_cast<double>(std::max<std::int64_t>(totalSeconds, 1));
    const double p = 1.0 - static_cast<double>(remainingSeconds) / d;
    return std::clamp(p, 0.0, 1.0);
}

bool VornCalmLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    // Qualified because the member of the same name hides the namespace function.
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornCalmLiveStatus::toJson() const
{
    return encodeFields(*this, calmLiveStatusFields());
}

std::string VornCalmLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornCalmLiveStatus VornCalmLiveStatus::fromJson(const Json& value)
{
    // Normalising after decoding means that out-of-range numbers in a record are corrected, not
    // rejected.
    return make(decodeFields(value, calmLiveStatusFields()));
}

VornCalmLiveStatus VornCalmLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
