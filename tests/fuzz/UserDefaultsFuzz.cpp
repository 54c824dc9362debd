// The user-defaults file: whatever it holds, every reader answers without failing.
#include <cstddef>
#include <cstdint>

#include "FuzzScratch.h"
#include "vornkit/defaults/VornUserDefaults.h"

// Each key is asked for as every type in turn, so a stored value is also read as types it does not
// have.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const VornUserDefaults defaults("fuzz", fuzzScratchFolder());
    // The path comes from defaults, so that object must exist before the file is written.
    writeFuzzFile(defaults.filePath(), data, size);
    (void)defaults.dictionary();
    for (const char* key : {"language", "a", ""}) {
        (void)defaults.contains(key);
        (void)defaults.string(key);
        (void)defaults.boolean(key);
        (void)defaults.integer(key);
        (void)defaults.number(key);
    }
    return 0;
}
