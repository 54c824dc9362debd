// Log lines: a log file of any content is read back without failing, one entry per line that decodes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzScratch.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/logging/VornAppLogger.h"
#include "vornkit/logging/VornLogSink.h"

namespace {

class SilentSink : public VornLogSink {
public:
    void write(VornLogLevel, std::string_view, std::string_view) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)VornLogEntry::fromJsonLine(std::string_view(reinterpret_cast<const char*>(data), size));
    static VornAppLogger logger("Fuzz", fuzzScratchFolder(), 1024 * 1024, 1, VornSystemClock::shared(), {},
                                 std::make_shared<SilentSink>());
    writeFuzzFile(logger.currentLogFile(), data, size);
    for (const VornLogEntry& entry : logger.recentEntries(1000, VornLogLevel::debug)) {
        (void)entry.plainTextLine();
    }
    (void)logger.exportPlainText(1000, VornLogLevel::info);
    return 0;
}
