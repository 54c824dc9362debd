/*
 * Decodes a vault document by reading its text straight into records, and decides which error is
 * reported. read() notes a fault in the records instead of throwing it, so the syntax is checked
 * to the end of the text, and settled() then ranks the faults. When the budget refuses,
 * refuseBeyondBudget reads the text once more without one, to see whether it has a fault of its
 * own.
 */
#include "kelo/core/models/VaultDocumentExactDecoder.h"

#include <simdjson.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "kelo/core/models/VaultRecordReading.h"
#include "vornkit/json/VornJsonSax.h"
#include "vornkit/json/VornJsonStream.h"

namespace VaultDocumentExactDecoder {
namespace {

using VaultRecordReading::Pass;

// With unequal limits the reader could accept nesting the parser refuses, or refuse text in which
// the parser finds no error to name.
static_assert(VaultStrictJsonReader::maximumOpenContainers == VornJson::detail::maximumDepth + 1,
              "the exact reading nests as deep as the tree parser");

// The tree parser's error for text the reader found not to be JSON, which builds nothing to find it.
[[noreturn]] void notJSON(std::string_view text)
{
    try {
        VornJson::validate(text);
    } catch (const VornJson::Error& e) {
        throw VaultDecodingError(VaultDecodingError::Case::notJSON, "", e.problem());
    } catch (const nlohmann::json::exception& e) {
        // Only the library's error id goes into the message, because its own wording can quote the
        // text being parsed.
        throw VaultDecodingError(VaultDecodingError::Case::notJSON, "", "JSON library error " + std::to_string(e.id));
    }
    // The reader refused what the parser takes: the text is still refused, as not JSON.
    throw VaultDecodingError(VaultDecodingError::Case::notJSON, "", "not valid JSON");
}

struct Outcome {
    VaultDocument document;
    VaultRecordReading::Fault fault;
    bool syntaxFault = false;
};

// The document and its fault, if any; only the budget's refusal is thrown.
template <Pass P>
Outcome read(const char* text, std::size_t size, std::size_t readable, VaultRecordReading::Context& context)
{
    Outcome outcome;
    if (!simdjson::validate_utf8(text, size)) {
        outcome.syntaxFault = true;
        return outcome;
    }
    try {
        VaultStrictJsonReader in(text, text + size, text + readable, VaultRecordReading::readingOf<P>);
        if (in.peek() == '{') {
            outcome.document = VaultRecordReading::record<P, VaultDocument>(in, context, outcome.fault);
        } else {
            VaultCoding::Json value = VaultRecordReading::standIn(in);
            // Valid JSON that is not an object, such as [1], is a record fault. Noting it lets the
            // check for trailing text still run, so [1] x ends as not JSON.
            try {
                VaultCoding::requireObject(value, "");
            } catch (const VaultDecodingError& error) {
                outcome.fault = error;
            }
            VaultRecordReading::wipe(value);
        }
        if (!in.atEnd()) {
            VaultStrictJsonReader::unusual();
        }
    } catch (const VaultStrictJsonReader::Unusual&) {
        outcome = Outcome{};
        outcome.syntaxFault = true;
    }
    return outcome;
}

// A fault of the syntax anywhere comes before any of the records.
VaultDocument settled(Outcome outcome, std::string_view text)
{
    if (outcome.syntaxFault) {
        notJSON(text);
    }
    if (outcome.fault) {
        throw *outcome.fault;
    }
    // A member of a parameter is not moved implicitly on return; without std::move the whole
    // document would be copied.
    return std::move(outcome.document);
}

} // namespace

VaultDocument decode(const std::uint8_t* bytes, std::size_t size, std::size_t readable, const VornClock& clock,
                     VornRandomSource& random, const VaultItemVisitor* visitItem)
{
    if (readable < size + padding) {
        throw std::logic_error("exact decoding needs padding after the text");
    }
    const char* const text = reinterpret_cast<const char*>(bytes);
    VaultDecodingBudget budget(size);
    VaultRecordReading::Context context{{&clock, &random}, visitItem, &budget, {}};
    Outcome outcome;
    try {
        outcome = read<Pass::exact>(text, size, readable, context);
    } catch (const VaultDecodingError& refusal) {
        // This call throws on every path, so `outcome` is filled whenever settled() is reached
        // below.
        refuseBeyondBudget(bytes, size, readable, clock, random, refusal);
    }
    return settled(std::move(outcome), std::string_view(text, size));
}

void refuseBeyondBudget(const std::uint8_t* bytes, std::size_t size, std::size_t readable, const VornClock& clock,
                        VornRandomSource& random, const VaultDecodingError& refusal)
{
    if (readable < size + padding) {
        throw std::logic_error("exact decoding needs padding after the text");
    }
    const char* const text = reinterpret_cast<const char*>(bytes);
    // The visitor is left null so that items an earlier reading handed over are not handed over
    // again.
    VaultRecordReading::Context context{{&clock, &random}, nullptr, nullptr, {}};
    (void)settled(read<Pass::faultsOnly>(text, size, readable, context), std::string_view(text, size));
    throw refusal;
}

} // namespace VaultDocumentExactDecoder
