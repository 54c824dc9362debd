/*
 * Holds what the generator page shows and draws a new value whenever its settings change. The
 * setters store their setting and call regenerate, which picks the generator by mode;
 * replaceGenerated then files the old value in the history.
 */
#include "kelo/app/views/tools/PasswordGeneratorUIState.h"

#include "kelo/core/crypto/PasswordGenerator.h"

// The first value needs the random source and the options, so those members must stay declared
// before m_generated.
PasswordGeneratorUIState::PasswordGeneratorUIState(VornRandomSource& random)
    : m_random(random),
      m_passOptions(defaultLength, true, true, true, true, true),
      m_phraseOptions(defaultWordCount, "-", true, true, VornLanguage::en),
      m_generated(PasswordGenerator::generatePassword(m_passOptions, m_random))
{
}

void PasswordGeneratorUIState::setMode(Mode mode)
{
    m_mode = mode;
    regenerate();
}

void PasswordGeneratorUIState::setPassOptions(const PasswordGeneratorOptions& options)
{
    m_passOptions = options;
    regenerate();
}

void PasswordGeneratorUIState::setPhraseOptions(const PassphraseGeneratorOptions& options)
{
    m_phraseOptions = options;
    regenerate();
}

void PasswordGeneratorUIState::regenerate()
{
    // The new value is drawn first; if that throws, display and history stay as they were.
    replaceGenerated(m_mode == Mode::passphrase ? PasswordGenerator::generatePassphrase(m_phraseOptions, m_random)
                                                : PasswordGenerator::generatePassword(m_passOptions, m_random));
}

void PasswordGeneratorUIState::replaceGenerated(std::string value)
{
    if (!m_generated.empty() && (m_history.empty() || m_history.front() != m_generated)) {
        m_history.insert(m_history.begin(), m_generated);
        // A thirteenth entry drops the oldest, at the back.
        if (m_history.size() > maxHistory) {
            m_history.resize(maxHistory);
        }
    }
    m_generated = std::move(value);
}
