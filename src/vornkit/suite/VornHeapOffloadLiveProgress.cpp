/*
 * Converts the progress of a memory-offload run to and from JSON and offers a factory that brings
 * two of its numbers into range. The factory and the conversions are independent: neither toJson
 * nor fromJson calls make.
 */
#include "vornkit/suite/VornHeapOffloadLiveProgress.h"

#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

VornHeapOffloadLiveProgress VornHeapOffloadLiveProgress::make(VornHeapOffloadLiveProgress values)
{
    // At least one step lets a reader divide by the total. The step index is not adjusted, even if
    // it exceeds the total.
    values.totalSteps = std::max<std::int64_t>(values.totalSteps, 1);
    // NaN needs its own test, since it would fail both range comparisons and pass through.
    if (std::isnan(values.fractionCompleted) || values.fractionCompleted < 0) {
        values.fractionCompleted = 0;
    } else if (values.fractionCompleted > 1) {
        values.fractionCompleted = 1;
    }
    return values;
}

namespace {

const auto& heapOffloadLiveProgressFields()
{
    using VornJsonFields::field;
    using P = VornHeapOffloadLiveProgress;
    static const auto table = VornJsonFields::table<P>(
        "", field("timestamp", &P::timestamp), field("isRunning", &P::isRunning),
        field("isCompletedSummary", &P::isCompletedSummary), field("stepIndex", &P::stepIndex),
        field("totalSteps", &P::totalSteps), field("fractionCompleted", &P::fractionCompleted),
        field("phaseTitleEN", &P::phaseTitleEN), field("phaseTitleTR", &P::phaseTitleTR),
        field("detailEN", &P::detailEN), field("detailTR", &P::detailTR), field("allocatedBytes", &P::allocatedBytes),
        field("targetBytes", &P::targetBytes), field("frozenAppNames", &P::frozenAppNames),
        field("livePressure", &P::livePressure));
    return table;
}

} // namespace

Json VornHeapOffloadLiveProgress::toJson() const
{
    return encodeFields(*this, heapOffloadLiveProgressFields());
}

VornHeapOffloadLiveProgress VornHeapOffloadLiveProgress::fromJson(const Json& value)
{
    return decodeFields(value, heapOffloadLiveProgressFields());
}
