#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QWidget>

#include "vornkit/credits/ui/VornCreditsAuthUIState.h"
#include "vornkit/language/VornLanguage.h"

class QLabel;
class QLineEdit;
class VornAIClickableBox;
class VornCreditsBrowserButton;
class VornGlassButton;
class VornMiniSpinner;
class VornPrimaryButton;
class VornURLOpener;

// The block through which the user connects the credits account: the browser sign-in with its progress, a waiting
// device code with Copy and Open, and under "Other sign-in options" the device-code sign-in and a pasted connection
// code. Signed in, all of it folds under "Switch Account". Every step is the account's; the block shows no error
// (the host shows the account's last error). The host calls `refresh` when the account publishes a change.
class VornCreditsAuthBlock : public QWidget {
    Q_OBJECT

public:
    // `opener` (the desktop's browser when null) must outlive the block.
    VornCreditsAuthBlock(VornCreditsCardSource& source, QColor accentColor, VornLanguage language,
                         VornURLOpener* opener = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] const VornCreditsAuthUIState& uiState() const noexcept { return m_state; }
    [[nodiscard]] VornLanguage language() const noexcept { return m_language; }
    void setLanguage(VornLanguage language);
    void refresh();

private:
    [[nodiscard]] QString t(std::string_view en, std::string_view tr) const;
    void copyCode();
    void saveToken();

    VornCreditsCardSource& m_source;
    QColor m_accent;
    VornLanguage m_language;
    VornURLOpener* m_opener;
    VornCreditsAuthUIState m_state;
    // What the last refresh showed; the buttons act on it.
    VornCreditsAuthLayout m_shown;

    VornAIClickableBox* m_switchToggle = nullptr;
    QLabel* m_switchChevron = nullptr;
    QLabel* m_switchText = nullptr;
    QWidget* m_controls = nullptr;
    VornCreditsBrowserButton* m_browser = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progressText = nullptr;
    VornGlassButton* m_openBrowser = nullptr;
    VornGlassButton* m_cancel = nullptr;
    QWidget* m_codeRow = nullptr;
    QLabel* m_code = nullptr;
    VornGlassButton* m_copy = nullptr;
    VornGlassButton* m_openCode = nullptr;
    VornAIClickableBox* m_otherToggle = nullptr;
    QLabel* m_otherChevron = nullptr;
    QLabel* m_otherText = nullptr;
    QWidget* m_options = nullptr;
    VornGlassButton* m_deviceCode = nullptr;
    VornGlassButton* m_connectionCode = nullptr;
    QWidget* m_tokenRow = nullptr;
    QLineEdit* m_tokenField = nullptr;
    VornPrimaryButton* m_saveToken = nullptr;
};
