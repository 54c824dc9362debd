#include "vornkit/suite/VornAgendaLiveStatus.h"

#include <algorithm>
#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

std::optional<VornScreenRect> frameOpt(const Json& o, std::string_view key)
{
    if (!VornJson::has(o, key)) {
        return std::nullopt;
    }
    try {
        return VornScreenRect::fromJson(o.at(std::string(key)));
    } catch (const VornSuiteRecordError& e) {
        fail(std::string(key) + "." + e.key(), e.problem());
    }
}

} // namespace

VornAgendaLiveStatus VornAgendaLiveStatus::make(VornAgendaLiveStatus v)
{
    v.openTodayCount = std::max<std::int64_t>(v.openTodayCount, 0);
    v.completedTodayCount = std::max<std::int64_t>(v.completedTodayCount, 0);
    v.overdueCount = std::max<std::int64_t>(v.overdueCount, 0);
    v.inProgressCount = std::max<std::int64_t>(v.inProgressCount, 0);
    v.plannedMinutesToday = std::max<std::int64_t>(v.plannedMinutesToday, 0);
    v.dailyCapacityMinutes = std::max<std::int64_t>(v.dailyCapacityMinutes, 30);
    v.nextBestTaskMinutes = std::max<std::int64_t>(v.nextBestTaskMinutes, 5);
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
    s.openTodayCount = int64Or(o, "openTodayCount", 0);
    s.completedTodayCount = int64Or(o, "completedTodayCount", 0);
    s.overdueCount = int64Or(o, "overdueCount", 0);
    s.inProgressCount = int64Or(o, "inProgressCount", 0);
    s.plannedMinutesToday = int64Or(o, "plannedMinutesToday", 0);
    s.dailyCapacityMinutes = int64Or(o, "dailyCapacityMinutes", 360);
    s.nextBestTaskID = optionalString(o, "nextBestTaskID");
    s.nextBestTaskTitle = optionalString(o, "nextBestTaskTitle");
    s.nextBestTaskMinutes = int64Or(o, "nextBestTaskMinutes", 25);
    s.miniPanelFrame = frameOpt(o, "miniPanelFrame");
    s.studioWindowFrame = frameOpt(o, "studioWindowFrame");
    s.isCalmDockedInside = boolOr(o, "isCalmDockedInside", false);
    return make(std::move(s));
}

VornAgendaLiveStatus VornAgendaLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
