// Command slot files come from other processes: any input either decodes or gives VornSuiteRecordError, and
// what decodes encodes and decodes back to the same envelope.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vornkit/suite/VornSuiteCLIBridge.h"
#include "vornkit/suite/VornSuiteCommandEnvelope.h"
#include "vornkit/suite/VornSuiteRecordError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto envelope = VornSuiteCommandEnvelope::decode(text);
        if (VornSuiteCommandEnvelope::decode(envelope.encode()) != envelope) {
            std::abort();
        }
        if (const auto call = VornSuiteCLIBridge::invocation(envelope)) {
            // Outside text never becomes an option of the tool, whatever it held.
            for (std::size_t i = 1; i < call->arguments.size(); ++i) {
                const auto& argument = call->arguments[i];
                if (!argument.empty() && argument.front() == '-' && !argument.starts_with("--json") &&
                    argument != "--mode" && argument != "--name") {
                    std::abort();
                }
            }
        }
    } catch (const VornSuiteRecordError&) {
    }
    return 0;
}
