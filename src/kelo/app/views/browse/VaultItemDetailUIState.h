#pragma once

#include <optional>
#include <vector>

#include <QObject>

#include "kelo/core/services/EnvDiffEntry.h"

// The detail pane's display flags for the item it shows: revealed secrets, open QR popovers, the open history
// list and the last .env comparison. One instance lives as long as the pane; every card reads and writes it,
// and the pane resets it when the selection moves to another item. Every assignment announces `changed`.
class VaultItemDetailUIState final : public QObject {
    Q_OBJECT

public:
    explicit VaultItemDetailUIState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] bool revealSecret() const noexcept { return m_revealSecret; }
    void setRevealSecret(bool value) { assign(m_revealSecret, value); }
    [[nodiscard]] bool revealEnvValues() const noexcept { return m_revealEnvValues; }
    void setRevealEnvValues(bool value) { assign(m_revealEnvValues, value); }
    [[nodiscard]] bool revealSSHPrivateKey() const noexcept { return m_revealSSHPrivateKey; }
    void setRevealSSHPrivateKey(bool value) { assign(m_revealSSHPrivateKey, value); }
    [[nodiscard]] bool revealCardCVV() const noexcept { return m_revealCardCVV; }
    void setRevealCardCVV(bool value) { assign(m_revealCardCVV, value); }
    [[nodiscard]] bool showHistory() const noexcept { return m_showHistory; }
    void setShowHistory(bool value) { assign(m_showHistory, value); }
    [[nodiscard]] bool showTOTPQR() const noexcept { return m_showTOTPQR; }
    void setShowTOTPQR(bool value) { assign(m_showTOTPQR, value); }
    [[nodiscard]] bool showURLQR() const noexcept { return m_showURLQR; }
    void setShowURLQR(bool value) { assign(m_showURLQR, value); }
    [[nodiscard]] bool showSSHQR() const noexcept { return m_showSSHQR; }
    void setShowSSHQR(bool value) { assign(m_showSSHQR, value); }
    // None: no comparison made (an empty list is a comparison that found no keys).
    [[nodiscard]] const std::optional<std::vector<EnvDiffEntry>>& envDiffResults() const noexcept
    {
        return m_envDiffResults;
    }
    void setEnvDiffResults(std::optional<std::vector<EnvDiffEntry>> results)
    {
        m_envDiffResults = std::move(results);
        emit changed();
    }

    // Every flag false and no comparison, each through its setter.
    void reset()
    {
        setRevealSecret(false);
        setRevealEnvValues(false);
        setRevealSSHPrivateKey(false);
        setRevealCardCVV(false);
        setShowHistory(false);
        setShowTOTPQR(false);
        setShowURLQR(false);
        setShowSSHQR(false);
        setEnvDiffResults(std::nullopt);
    }

signals:
    void changed();

private:
    void assign(bool& field, bool value)
    {
        field = value;
        emit changed();
    }

    bool m_revealSecret = false;
    bool m_revealEnvValues = false;
    bool m_revealSSHPrivateKey = false;
    bool m_revealCardCVV = false;
    bool m_showHistory = false;
    bool m_showTOTPQR = false;
    bool m_showURLQR = false;
    bool m_showSSHQR = false;
    std::optional<std::vector<EnvDiffEntry>> m_envDiffResults;
};
