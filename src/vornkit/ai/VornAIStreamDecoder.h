#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vornkit/ai/VornAIProvider.h"
#include "vornkit/ai/VornAIReplies.h"

// Reads the lines of a streamed chat reply: Server-Sent Events for the hosted providers, one JSON object per
// line for Ollama. Pure: it holds only the balance figures seen so far and whether the reply has ended.
class VornAIStreamDecoder {
public:
    using PieceHandler = std::function<void(std::string piece)>;

    VornAIStreamDecoder(VornAIProvider provider, VornAIReplies::BillingBalance headerBalance = {});

    // Treats one line (line ends already removed). Returns false once the reply has ended ("[DONE]", or an
    // Ollama object with "done" true); later lines must not be fed.
    bool treatLine(std::string_view line, const PieceHandler& onPiece);

    [[nodiscard]] bool isFinished() const noexcept { return m_finished; }
    [[nodiscard]] const VornAIReplies::BillingBalance& balance() const noexcept { return m_balance; }

private:
    bool treatEventLine(std::string_view line, const PieceHandler& onPiece);
    bool treatOllamaLine(std::string_view line, const PieceHandler& onPiece);

    VornAIProvider m_provider;
    VornAIReplies::BillingBalance m_balance;
    bool m_finished = false;
};
