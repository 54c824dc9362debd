#pragma once

#include <optional>
#include <string>

#include <QObject>

// The settings page's form state, shared by the page, its two confirmation sheets and its command-line card.
// Lives as long as the page; a sheet's late result reaches it only while it exists. Whoever changes a field
// calls `announce()` once afterwards.
class KeloSettingsUIState : public QObject {
    Q_OBJECT

public:
    enum class Tab { security, versionAndLogs };

    using QObject::QObject;

    Tab tab = Tab::security;
    bool showTouchIDEnrollSheet = false;
    std::optional<std::string> enrollError;
    bool isEnrolling = false;
    bool showRegenerateRecoverySheet = false;
    std::optional<std::string> recoveryError;
    bool isRegeneratingRecovery = false;
    int cliStatusNonce = 0;

    void announce() { emit changed(); }

signals:
    void changed();
};
