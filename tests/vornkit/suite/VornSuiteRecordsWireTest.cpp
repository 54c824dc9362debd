#include <string>

#include <gtest/gtest.h>

#include "VornWireFixture.h"
#include "vornkit/suite/VornAgendaLiveStatus.h"
#include "vornkit/suite/VornCalmLiveStatus.h"
#include "vornkit/suite/VornFaderLiveStatus.h"
#include "vornkit/suite/VornGaugeLiveStatus.h"
#include "vornkit/suite/VornHeapLiveStatus.h"
#include "vornkit/suite/VornLiveActivityTile.h"
#include "vornkit/suite/VornReapLiveStatus.h"
#include "vornkit/suite/VornSuiteCommandEnvelope.h"
#include "vornkit/suite/VornTuneLiveStatus.h"

namespace {

template <class Record>
std::string reencoded(std::string_view text)
{
    return Record::decode(text).encode();
}

// The fixture holds files as the suite's apps write them: each record is read and written back byte for byte, and
// a sparse or lenient file comes back in the one spelling the writer uses (defaults filled in, nulls left out).
TEST(VornSuiteRecordsWireTest, RecordsComeBackAsTheBytesTheSuiteWrites)
{
    VornWireFixture::expectEach("suite/wire-records.txt", {
        {"VornHeapLiveStatus", reencoded<VornHeapLiveStatus>},
        {"VornGaugeLiveStatus", reencoded<VornGaugeLiveStatus>},
        {"VornTuneLiveStatus", reencoded<VornTuneLiveStatus>},
        {"VornReapLiveStatus", reencoded<VornReapLiveStatus>},
        {"VornFaderLiveStatus", reencoded<VornFaderLiveStatus>},
        {"VornCalmLiveStatus", reencoded<VornCalmLiveStatus>},
        {"VornAgendaLiveStatus", reencoded<VornAgendaLiveStatus>},
        {"VornLiveActivityTile", reencoded<VornLiveActivityTile>},
        {"VornSuiteCommandEnvelope", reencoded<VornSuiteCommandEnvelope>},
    });
}

} // namespace
