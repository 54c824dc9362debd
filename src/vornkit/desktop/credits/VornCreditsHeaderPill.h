#pragma once

#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include "vornkit/credits/ui/VornCreditsCardSource.h"
#include "vornkit/credits/ui/VornCreditsHeaderPillUIState.h"
#include "vornkit/language/VornLanguage.h"

class VornCreditsWalletPopover;
class VornURLOpener;

// A capsule for an app's header bar: the health dot, the available credits (or "Credits") and a warning symbol
// when something needs attention, with the balance, account and first budget warning as its tooltip. A click opens
// the wallet in a popup below it; a click outside closes it.
class VornCreditsHeaderPill : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double dotSize = 7;
    static constexpr double spacing = 5;
    static constexpr double horizontalPadding = 9;
    static constexpr double verticalPadding = 4.5;

    // No language: follow the interface language at every redraw. `opener` (the desktop's browser when null)
    // must outlive the pill.
    VornCreditsHeaderPill(VornCreditsCardSource& source, QColor accentColor, std::optional<VornLanguage> language,
                          VornURLOpener* opener = nullptr, QWidget* parent = nullptr);
    ~VornCreditsHeaderPill() override;

    [[nodiscard]] VornLanguage language() const;
    [[nodiscard]] bool isPopoverPresented() const noexcept { return m_uiState.isPopoverPresented; }
    // The wallet while it is shown.
    [[nodiscard]] VornCreditsWalletPopover* popover() const { return m_wallet.data(); }
    [[nodiscard]] QString labelText() const;
    [[nodiscard]] bool showsWarningSymbol() const;
    void togglePopover();
    void refresh();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPopover();
    void closePopover();

    VornCreditsCardSource& m_source;
    QColor m_accent;
    std::optional<VornLanguage> m_languageOverride;
    VornURLOpener* m_opener;
    VornCreditsHeaderPillUIState m_uiState;
    VornCreditsCardSnapshot m_snapshot;
    int m_observer = 0;
    QPointer<QWidget> m_popup;
    QPointer<VornCreditsWalletPopover> m_wallet;
};
