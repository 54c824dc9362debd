// Language pack files as the catalog and the overrides read them, plain or LZFSE-compressed, and the
// templates they carry compiled and applied to their own strings. Only the documented errors may leave.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vornkit/compression/VornLZFSE.h"
#include "vornkit/compression/VornLZFSEError.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/localization/CompiledTemplate.h"
#include "vornkit/localization/VornLocalizationPackFile.h"

namespace {

void readPack(std::span<const std::uint8_t> json)
{
    if (const auto entries = VornLocalizationPackFile::decodeCatalogEntries(json)) {
        std::size_t tried = 0;
        for (const auto& [source, target] : entries->templates) {
            const auto compiled = CompiledTemplate::compile(source, target);
            if (!compiled) {
                continue;
            }
            (void)compiled->apply(target);
            for (const auto& [text, translation] : entries->strings) {
                (void)compiled->apply(text);
                if (++tried > 64) {
                    return;
                }
            }
        }
    }
    try {
        (void)VornLocalizationPackFile::decodeOverrides(json);
    } catch (const VornJson::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    readPack(bytes);
    if (size >= 4 && data[0] == 'b' && data[1] == 'v' && data[2] == 'x') {
        try {
            const std::vector<std::uint8_t> json = VornLZFSE::decompress(bytes, 1024U * 1024U);
            readPack(json);
        } catch (const VornLZFSEError&) {
        }
    }
    return 0;
}
