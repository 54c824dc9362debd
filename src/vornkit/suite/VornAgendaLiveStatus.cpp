/*
 * Normalises the task app's snapshot and converts it to and from JSON. One field table drives both
 * directions, so key names cannot differ between writing and reading. Reading runs parseObject,
 * decodeFields and then make, which raises values that are too low; writing encodes the members as
 * they stand, without passing through make.
 */
#include "vornkit/suite/VornAgendaLiveStatus.h"

#include <algorithm>
#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

const auto& agendaLiveStatusFields()
{
    using VornJsonFields::field;
    using S = VornAgendaLiveStatus;
    // Built once, on first use. The defaults given here repeat the member initialisers in the
    // struct, such as 360 for dailyCapacityMinutes and 25 for nextBestTaskMinutes, so change both
    // places together.
    static const auto table = VornJsonFields::table<S>(
        "", field("timestamp", &S::timestamp), field("senderPID", &S::senderPID),
        field("openTodayCount", &S::openTodayCount, 0), field("completedTodayCount", &S::completedTodayCount, 0),
        field("overdueCount", &S::overdueCount, 0), field("inProgressCount", &S::inProgressCount, 0),
        field("plannedMinutesToday", &S::plannedMinutesToday, 0),
        field("dailyCapacityMinutes", &S::dailyCapacityMinutes, 360), field("nextBestTaskID", &S::nextBestTaskID),
        field("nextBestTaskTitle", &S::nextBestTaskTitle), field("nextBestTaskMinutes", &S::nextBestTaskMinutes, 25),
        field("miniPanelFrame", &S::miniPanelFrame), field("studioWindowFrame", &S::studioWindowFrame),
        field("isCalmDockedInside", &S::isCalmDockedInside, false));
    return table;
}

} // namespace

// Applies lower bounds only; large values pass unchanged. Counts stop at 0, the daily capacity at
// 30 and the next task's minutes at 5, so a capacity of 10 becomes 30.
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
    // The qualified name is needed: inside this member, a plain isFresh would find the member
    // itself.
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornAgendaLiveStatus::toJson() const
{
    return encodeFields(*this, agendaLiveStatusFields());
}

std::string VornAgendaLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornAgendaLiveStatus VornAgendaLiveStatus::fromJson(const Json& value)
{
    return make(decodeFields(value, agendaLiveStatusFields()));
}

VornAgendaLiveStatus VornAgendaLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
