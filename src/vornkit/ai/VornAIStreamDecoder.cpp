/*
 * Turns the lines of a streamed reply into text pieces for a handler and tells the caller when the
 * reply is over. Each line is trimmed and sent to one of two readers, chosen by provider. Lines
 * that carry no readable object are passed over without ending the stream. Once a reader reports
 * the end, the decoder stays finished and ignores further lines.
 */
#include "vornkit/ai/VornAIStreamDecoder.h"

#include "vornkit/ai/VornAIText.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps the length, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// The header figures are a starting point that billing data in later events replaces.
VornAIStreamDecoder::VornAIStreamDecoder(VornAIProvider provider, VornAIReplies::BillingBalance headerBalance)
    : m_provider(provider), m_balance(headerBalance)
{
}

bool VornAIStreamDecoder::treatLine(std::string_view line, const PieceHandler& onPiece)
{
    if (m_finished) {
        return false;
    }
    const std::string text = VornAIText::trimmed(line);
    const bool goOn = m_provider == VornAIProvider::ollamaLocal ? treatOllamaLine(text, onPiece)
                                                                  : treatEventLine(text, onPiece);
    if (!goOn) {
        m_finished = true;
    }
    return goOn;
}

bool VornAIStreamDecoder::treatEventLine(std::string_view line, const PieceHandler& onPiece)
{
    std::string payload;
    if (line.empty() || startsWith(line, ":") || startsWith(line, "event:") || startsWith(line, "id:") ||
        startsWith(line, "retry:")) {
        return true;
    }
    if (startsWith(line, "data:")) {
        payload = VornAIText::trimmed(line.substr(5));
    } else if (startsWith(line, "{")) {
        // A bare JSON object without the "data:" prefix is accepted as an event too.
        payload = std::string(line);
    } else {
        return true;
    }
    // The end mark is not a JSON object, so it must be tested before parsing, which would skip it
    // and let the stream run on.
    if (payload == "[DONE]") {
        return false;
    }
    const auto object = VornAIReplies::parseObject(payload);
    if (!object) {
        return true;
    }
    if (m_provider == VornAIProvider::zarquelOnCredits) {
        const auto found = VornAIReplies::extractBillingBalance(nullptr, &*object);
        // Figures are taken over one by one, so an event with only one of them keeps the other
        // from before.
        if (found.availableUSD) {
            m_balance.availableUSD = found.availableUSD;
        }
        if (found.creditsAvailable) {
            m_balance.creditsAvailable = found.creditsAvailable;
        }
    }
    if (auto piece = VornAIReplies::extractOpenAIStreamDelta(*object); piece && !piece->empty()) {
        onPiece(std::move(*piece));
    }
    return true;
}

bool VornAIStreamDecoder::treatOllamaLine(std::string_view line, const PieceHandler& onPiece)
{
    if (line.empty()) {
        return true;
    }
    const auto object = VornAIReplies::parseObject(line);
    if (!object) {
        return true;
    }
    if (auto piece = VornAIReplies::extractOllamaStreamDelta(*object); piece && !piece->empty()) {
        onPiece(std::move(*piece));
    }
    // Looked at after the piece is handed over, so text in the closing object is not lost. Only
    // the boolean true ends the reply; the string "true" does not.
    const auto done = object->find("done");
    return !(done != object->end() && done->is_boolean() && done->get<bool>());
}
