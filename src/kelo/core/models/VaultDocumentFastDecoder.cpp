#include "kelo/core/models/VaultDocumentFastDecoder.h"

#include <simdjson.h>

#include <stdexcept>

#include "kelo/core/models/VaultRecordReading.h"

namespace VaultDocumentFastDecoder {

std::optional<VaultDocument> decode(const std::uint8_t* bytes, std::size_t size, std::size_t readable,
                                    const VornClock& clock, VornRandomSource& random, const VaultItemVisitor* visitItem)
{
    using VaultRecordReading::Pass;
    if (readable < size + padding) {
        throw std::logic_error("fast decoding needs padding after the text");
    }
    const char* const text = reinterpret_cast<const char*>(bytes);
    // Strings are then taken as they stand; the exact decoding names the fault in text that is not UTF-8.
    if (!simdjson::validate_utf8(text, size)) {
        return std::nullopt;
    }
    try {
        VaultStrictJsonReader in(text, text + size, text + readable, VaultStrictJsonReader::Reading::onePass);
        VaultDecodingBudget budget(size);
        VaultRecordReading::Context context{{&clock, &random}, visitItem, &budget, {}};
        VaultRecordReading::Fault fault;
        VaultDocument document = VaultRecordReading::record<Pass::onePass, VaultDocument>(in, context, fault);
        // Nothing but white space may follow the document.
        if (!in.atEnd()) {
            return std::nullopt;
        }
        return document;
    } catch (const VaultStrictJsonReader::Unusual&) {
        return std::nullopt;
    }
}

} // namespace VaultDocumentFastDecoder
