#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "kelo/app/viewmodels/KeloSidebarDestination.h"
#include "kelo/app/views/kit/KeloStudioScreens.h"

class KeloElidedLabel;
class KeloSidebarView;
class KeloStudioViewModel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolButton;

// The studio while a vault is open: the top bar, the status line of a change not on disk, the instant-demo
// password hint and the once-shown recovery key, then the sidebar beside the page of the current destination. The list and detail pair stays while the
// destination moves between item pages; a tool page is made anew when it is chosen. The root view keeps one
// studio across locks: `closeSession` drops the tool page at a lock, `openSession` shows the chosen page again.
class KeloUnlockedStudioView : public QWidget {
public:
    enum class PageKind { items, didezoriro, generator, sshAndEnv, settings };

    KeloUnlockedStudioView(KeloStudioViewModel& viewModel, const KeloStudioScreens& screens, QWidget* parent = nullptr);

    void closeSession();
    void openSession();

    [[nodiscard]] static PageKind pageKindFor(const KeloSidebarDestination& destination);
    [[nodiscard]] PageKind pageKind() const noexcept { return m_pageKind; }
    [[nodiscard]] QWidget* page() const noexcept { return m_page; }
    [[nodiscard]] KeloSidebarView* sidebar() const noexcept { return m_sidebar; }
    [[nodiscard]] QPushButton* newItemButton() const noexcept { return m_newItem; }
    [[nodiscard]] QPushButton* spotlightButton() const noexcept { return m_spotlight; }
    [[nodiscard]] QPushButton* importExportButton() const noexcept { return m_importExport; }
    [[nodiscard]] QPushButton* lockButton() const noexcept { return m_lock; }
    // Shown while the session holds a change that is not on disk.
    [[nodiscard]] QWidget* unsavedStatusLine() const noexcept { return m_unsavedStatus; }
    [[nodiscard]] QLabel* unsavedStatusText() const noexcept { return m_unsavedText; }
    [[nodiscard]] QWidget* demoBanner() const noexcept { return m_demoBanner; }
    [[nodiscard]] QLabel* demoBannerText() const noexcept { return m_demoText; }
    [[nodiscard]] QPushButton* rotateNowButton() const noexcept { return m_rotateNow; }
    [[nodiscard]] QToolButton* dismissDemoButton() const noexcept { return m_dismissDemoTool; }
    [[nodiscard]] QWidget* recoveryBanner() const noexcept { return m_recoveryBanner; }
    [[nodiscard]] QLineEdit* recoveryKeyField() const noexcept { return m_recoveryKey; }
    [[nodiscard]] QPushButton* copyRecoveryKeyButton() const noexcept { return m_copyKey; }
    [[nodiscard]] QPushButton* savedRecoveryKeyButton() const noexcept { return m_savedKey; }

private:
    QWidget* buildTopBar();
    QWidget* buildUnsavedStatusLine();
    QWidget* buildDemoBanner();
    QWidget* buildRecoveryBanner();
    void showPageFor(const KeloSidebarDestination& destination);
    void retranslate();
    void refreshBanners();

    KeloStudioViewModel& m_viewModel;
    KeloStudioScreens m_screens;
    std::vector<std::function<void()>> m_translations;
    PageKind m_pageKind = PageKind::items;
    QHBoxLayout* m_body = nullptr;
    QWidget* m_page = nullptr;
    KeloSidebarView* m_sidebar = nullptr;
    KeloElidedLabel* m_vaultName = nullptr;
    QPushButton* m_newItem = nullptr;
    QPushButton* m_spotlight = nullptr;
    QPushButton* m_importExport = nullptr;
    QPushButton* m_lock = nullptr;
    QWidget* m_unsavedStatus = nullptr;
    QLabel* m_unsavedText = nullptr;
    QWidget* m_demoBanner = nullptr;
    QLabel* m_demoText = nullptr;
    QPushButton* m_rotateNow = nullptr;
    QToolButton* m_dismissDemoTool = nullptr;
    QWidget* m_recoveryBanner = nullptr;
    QLabel* m_recoveryTitle = nullptr;
    QLineEdit* m_recoveryKey = nullptr;
    QPushButton* m_copyKey = nullptr;
    QPushButton* m_savedKey = nullptr;
};
