#pragma once

#include <functional>
#include <string>

#include <QWidget>

class KeloStudioContext;
class KeloStudioItems;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QToolButton;

// The tray popover's content, 340 × 450: the lock state, the clipboard countdown, the locked block (fingerprint
// or unlock in the studio) or a search with one-click copies and the live one-time codes of favourites, the
// quick buttons and the studio button. Its search starts empty with every new view.
class MenuBarKeloPopoverView final : public QWidget {
public:
    static constexpr QSize popoverSize {340, 450};
    static constexpr int listMaximumHeight = 195;

    MenuBarKeloPopoverView(KeloStudioContext& context, KeloStudioSession& session, KeloStudioItems& items,
                           KeloStudioSettingsAndLinks& settingsAndLinks, std::function<void()> onOpenStudio,
                           std::function<void()> onOpenSpotlight, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const noexcept { return m_search; }
    [[nodiscard]] QToolButton* lockButton() const noexcept { return m_lockButton; }
    // Rows shown under the search (results or favourites).
    [[nodiscard]] int listedRowCount() const noexcept { return m_listedRows; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeLockedSection();
    QWidget* makeUnlockedSection();
    QWidget* makeFooter();
    void renderState();
    void renderList();
    void copyFirstResult();

    KeloStudioContext& m_context;
    KeloStudioSession& m_session;
    KeloStudioItems& m_items;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::function<void()> m_onOpenStudio;
    std::function<void()> m_onOpenSpotlight;

    QLabel* m_status = nullptr;
    QToolButton* m_lockButton = nullptr;
    QStackedWidget* m_sections = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clearSearch = nullptr;
    QLabel* m_listHeading = nullptr;
    QLabel* m_listEmpty = nullptr;
    QWidget* m_listHost = nullptr;
    QVBoxLayout* m_listRows = nullptr;
    int m_listedRows = 0;
};
