#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "kelo/core/models/VaultItem.h"

class KeloStudioContext;
class KeloStudioItems;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

// The quick-search panel's content: an unlock form while the vault is locked, else a search over the vault's
// live items whose highlighted row Return copies (secret, Shift: user name, Alt: one-time code) and Ctrl+O
// opens in the studio. Its query, password and highlight start empty with every new view.
class QuickSearchHUDView final : public QWidget {
public:
    static constexpr QSize panelSize {600, 460};

    QuickSearchHUDView(KeloStudioContext& context, KeloStudioSession& session, KeloStudioItems& items,
                       KeloStudioSettingsAndLinks& settingsAndLinks, std::function<void()> onDismiss,
                       std::function<void()> onOpenStudio, QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<VaultItem>& results() const noexcept { return m_results; }
    [[nodiscard]] int selectedIndex() const noexcept { return m_selectedIndex; }
    [[nodiscard]] std::optional<VaultItem> selectedItem() const;
    void setQuery(const QString& query);
    void moveSelection(int delta);

    [[nodiscard]] QLineEdit* queryField() const noexcept { return m_queryField; }
    [[nodiscard]] QLineEdit* passwordField() const noexcept { return m_passwordField; }

    // The panel's key handling, whatever field has the focus; true when the key was used.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeLockedContent();
    QWidget* makeFooter();
    void applyLockState(bool focus);
    void rebuildResults();
    void updateHighlight(bool scroll);
    void submitUnlock();
    void copyByModifiers(const VaultItem& item, Qt::KeyboardModifiers modifiers);
    void openInStudio();
    void renderLockError();

    KeloStudioContext& m_context;
    KeloStudioSession& m_session;
    KeloStudioItems& m_items;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::function<void()> m_onDismiss;
    std::function<void()> m_onOpenStudio;
    std::vector<VaultItem> m_results;
    int m_selectedIndex = 0;

    QLineEdit* m_queryField = nullptr;
    QLabel* m_lockedTitle = nullptr;
    QStackedWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::vector<QWidget*> m_rowWidgets;
    QLineEdit* m_passwordField = nullptr;
    QLabel* m_lockError = nullptr;
    QVariantAnimation* m_scrollAnimation = nullptr;
};
