#include "vornkit/suite/VornHeapOffloadLiveProgress.h"

#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

VornHeapOffloadLiveProgress VornHeapOffloadLiveProgress::make(VornHeapOffloadLiveProgress values)
{
    values.totalSteps = std::max<std::int64_t>(values.totalSteps, 1);
    if (std::isnan(values.fractionCompleted) || values.fractionCompleted < 0) {
        values.fractionCompleted = 0;
    } else if (values.fractionCompleted > 1) {
        values.fractionCompleted = 1;
    }
    return values;
}

Json VornHeapOffloadLiveProgress::toJson() const
{
    return Json {{"timestamp", dateText(timestamp)},
                 {"isRunning", isRunning},
                 {"isCompletedSummary", isCompletedSummary},
                 {"stepIndex", stepIndex},
                 {"totalSteps", totalSteps},
                 {"fractionCompleted", finite(fractionCompleted, "offloadProgress.fractionCompleted")},
                 {"phaseTitleEN", phaseTitleEN},
                 {"phaseTitleTR", phaseTitleTR},
                 {"detailEN", detailEN},
                 {"detailTR", detailTR},
                 {"allocatedBytes", allocatedBytes},
                 {"targetBytes", targetBytes},
                 {"frozenAppNames", frozenAppNames},
                 {"livePressure", livePressure}};
}

VornHeapOffloadLiveProgress VornHeapOffloadLiveProgress::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    VornHeapOffloadLiveProgress p;
    p.timestamp = requireDate(o, "timestamp");
    p.isRunning = requireBool(o, "isRunning");
    p.isCompletedSummary = requireBool(o, "isCompletedSummary");
    p.stepIndex = requireInt64(o, "stepIndex");
    p.totalSteps = requireInt64(o, "totalSteps");
    p.fractionCompleted = requireDouble(o, "fractionCompleted");
    p.phaseTitleEN = requireString(o, "phaseTitleEN");
    p.phaseTitleTR = requireString(o, "phaseTitleTR");
    p.detailEN = requireString(o, "detailEN");
    p.detailTR = requireString(o, "detailTR");
    p.allocatedBytes = requireInt64(o, "allocatedBytes");
    p.targetBytes = requireInt64(o, "targetBytes");
    p.frozenAppNames = requireStringArray(o, "frozenAppNames");
    p.livePressure = requireString(o, "livePressure");
    return p;
}
