#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/EnvEntry.h"

// Blots out the secret values of an env bundle in a command's output, as "[REDACTED:KEY]". Only entries marked
// secret whose value has at least 4 characters count; longer values are replaced first, so a secret that
// contains a shorter one disappears whole. Matching is case-sensitive; a value is found as stored and in its
// composed (NFC) and decomposed (NFD) spellings. Only a secret's bytes change: the rest of the output is kept
// exactly as written.
//
// For streamed output, `feed` holds back the last bytes of each piece (the longest secret's length minus one)
// until the next piece arrives, so a secret split across two pieces is still found; `finish` releases the rest.
class OutputRedactor {
public:
    static constexpr std::size_t minimumSecretCharacters = 4;

    explicit OutputRedactor(std::span<const EnvEntry> entries);

    // The whole text redacted.
    [[nodiscard]] std::string redact(std::string_view text) const;

    // Streaming: takes the next piece, returns the redacted text that is safe to pass on now (possibly empty).
    [[nodiscard]] std::string feed(std::string_view piece);
    // Streaming: the redacted rest held back so far; the redactor is then empty again.
    [[nodiscard]] std::string finish();

    [[nodiscard]] bool hasSecrets() const noexcept { return !m_secrets.empty(); }

private:
    struct Secret {
        std::string value; // one spelling of the value
        std::string marker;
    };

    std::vector<Secret> m_secrets; // longest first
    std::size_t m_holdBytes = 0;
    std::string m_pending;
};
