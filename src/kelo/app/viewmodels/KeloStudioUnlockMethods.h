#pragma once

#include <QtCore/QObject>

class KeloStudioContext;

// The ways into the active vault besides its master password, as last probed: its recovery keyslot and
// fingerprint unlock. Published for the lock screen, the quick panels and the settings; set by the session's
// probes, its recovery-key and fingerprint operations, and a switch of vault file.
class KeloStudioUnlockMethods final : public QObject {
    Q_OBJECT

public:
    explicit KeloStudioUnlockMethods(const KeloStudioContext& context);

    [[nodiscard]] bool hasRecoveryKeyslot() const noexcept { return m_hasRecoveryKeyslot; }
    void setHasRecoveryKeyslot(bool value);
    [[nodiscard]] bool touchIDAvailable() const noexcept { return m_touchIDAvailable; }
    void setTouchIDAvailable(bool value);
    [[nodiscard]] bool touchIDEnrolledForVault() const noexcept { return m_touchIDEnrolledForVault; }
    void setTouchIDEnrolledForVault(bool value);
    // Fingerprint unlock is offered: available, enrolled for this vault and switched on in the settings.
    [[nodiscard]] bool offersTouchIDUnlock() const noexcept;

signals:
    void hasRecoveryKeyslotChanged();
    void touchIDAvailableChanged();
    void touchIDEnrolledForVaultChanged();

private:
    friend class KeloStudioViewModel;

    const KeloStudioContext& m_context;
    bool m_hasRecoveryKeyslot = false;
    bool m_touchIDAvailable = false;
    bool m_touchIDEnrolledForVault = false;
};
