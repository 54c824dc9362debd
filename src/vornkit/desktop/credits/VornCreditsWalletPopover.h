#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "vornkit/credits/ui/VornCreditsCardSource.h"
#include "vornkit/credits/ui/VornCreditsWalletPopoverUIState.h"
#include "vornkit/language/VornLanguage.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class VornAppBudgetEditorBlock;
class VornCreditsAuthBlock;
class VornMiniSpinner;
class VornURLOpener;

// The credits wallet: health and refresh, the balance, the running app's budget summary and cap editor, the
// portal links, refresh and sign-out, the sign-in block, and the account's last error. Signed out (or signed in
// before a profile arrived) it shows the invitation, the sign-in block and the portal links. It only reads the
// account and starts its actions.
class VornCreditsWalletPopover : public QWidget {
    Q_OBJECT

public:
    static constexpr int contentWidth = 352;
    static constexpr int padding = 14;

    // No language: follow the interface language at every redraw. `opener` (the desktop's browser when null)
    // must outlive the popover.
    VornCreditsWalletPopover(VornCreditsCardSource& source, QColor accentColor, std::optional<VornLanguage> language,
                             VornURLOpener* opener = nullptr, QWidget* parent = nullptr);
    ~VornCreditsWalletPopover() override;

    [[nodiscard]] VornLanguage language() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] QString t(std::string_view en, std::string_view tr) const;
    void scheduleRefresh();
    void addSignedIn(QVBoxLayout& body, const VornCreditsCardSnapshot& snapshot);
    void addSignedOut(QVBoxLayout& body);
    void addAuthBlock(QVBoxLayout& body, bool signedInGroup);

    VornCreditsCardSource& m_source;
    QColor m_accent;
    std::optional<VornLanguage> m_languageOverride;
    VornURLOpener* m_opener;
    VornCreditsWalletPopoverUIState m_uiState;
    int m_observer = 0;
    bool m_refreshQueued = false;

    QVBoxLayout* m_layout = nullptr;
    QLabel* m_dot = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_refreshHolder = nullptr;
    QPushButton* m_refreshButton = nullptr;
    VornMiniSpinner* m_refreshSpinner = nullptr;
    QWidget* m_body = nullptr;
    // Kept across redraws so typed caps and a pasted code survive an account update; the sign-in block starts
    // afresh when the popover moves between its signed-in and signed-out groups.
    QPointer<VornAppBudgetEditorBlock> m_budgetEditor;
    VornLanguage m_budgetEditorLanguage = VornLanguage::en;
    QPointer<VornCreditsAuthBlock> m_authBlock;
    bool m_authBlockSignedInGroup = false;
};
