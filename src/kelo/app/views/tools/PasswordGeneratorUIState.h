#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kelo/core/crypto/PassphraseGeneratorOptions.h"
#include "kelo/core/crypto/PasswordGeneratorOptions.h"
#include "vornkit/core/VornRandomSource.h"

// The generator page's form state: the mode, both option records, the value on display and the values it
// replaced (newest first, at most `maxHistory`, never empty, never two equal neighbours). In memory only.
class PasswordGeneratorUIState {
public:
    enum class Mode { password, passphrase };

    static constexpr std::size_t maxHistory = 12;
    static constexpr std::int64_t defaultLength = 20;
    static constexpr std::int64_t defaultWordCount = 5;

    // Makes the first value with the default password options. Every value is drawn from `random`, which must
    // outlive this object.
    explicit PasswordGeneratorUIState(VornRandomSource& random);

    [[nodiscard]] Mode mode() const noexcept { return m_mode; }
    [[nodiscard]] const PasswordGeneratorOptions& passOptions() const noexcept { return m_passOptions; }
    [[nodiscard]] const PassphraseGeneratorOptions& phraseOptions() const noexcept { return m_phraseOptions; }
    [[nodiscard]] const std::string& generated() const noexcept { return m_generated; }
    [[nodiscard]] const std::vector<std::string>& history() const noexcept { return m_history; }

    // Every change of an option or of the mode makes a new value.
    void setMode(Mode mode);
    void setPassOptions(const PasswordGeneratorOptions& options);
    void setPhraseOptions(const PassphraseGeneratorOptions& options);
    // A new value in the current mode; the one on display moves to the front of the history.
    void regenerate();
    // Replaces the value on display as `regenerate` does, with a given value (tests, and the generator's result).
    void replaceGenerated(std::string value);
    void clearHistory() { m_history.clear(); }

private:
    VornRandomSource& m_random;
    Mode m_mode = Mode::password;
    PasswordGeneratorOptions m_passOptions;
    PassphraseGeneratorOptions m_phraseOptions;
    std::string m_generated;
    std::vector<std::string> m_history;
};
