// Live tiles come from other processes: any input either decodes or gives VornSuiteRecordError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vornkit/suite/VornLiveActivityTile.h"
#include "vornkit/suite/VornSuiteRecordError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto tile = VornLiveActivityTile::decode(text);
        (void)VornLiveActivityTile::decode(tile.encode());
    } catch (const VornSuiteRecordError&) {
    }
    return 0;
}
