#pragma once

#include <functional>

#include <QList>
#include <QMessageBox>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "kelo/app/views/kit/KeloStudioScreens.h"

class ClipboardShieldBannerOverlay;
class KeloStudioViewModel;
class KeloUnlockedStudioView;
class LockAndOnboardingView;
class QDialog;
class QVariantAnimation;
class VornToastBanner;

// The whole content of the studio window: the lock and onboarding screen while the vault is locked, the
// unlocked studio while it is open, and over both the clipboard countdown and the toast. It opens the editor,
// import and export, rotate-password and vault-changed-on-disk sheets window-modal while their view-model flags are set, clears a
// flag when the user closes its sheet, and closes a sheet when the view model clears its flag. The lock screen
// is made anew at every lock, so it keeps no typed password; the unlocked studio is made once and kept hidden
// while locked, emptied of the session's items, secrets and tool pages.
class MainKeloStudioView : public QWidget {
public:
    static constexpr int overlayBottomPadding = 16;
    static constexpr int overlaySpacing = 8;
    static constexpr int toastAnimationMs = 180;
    static constexpr double titlebarFullscreenLeading = 16;
    static constexpr double titlebarTrafficLightGap = 14;
    // A closed sheet is torn down after the studio's next paint, or after this long when nothing is painted.
    static constexpr int sheetTeardownFallbackMs = 250;

    MainKeloStudioView(KeloStudioViewModel& viewModel, KeloStudioScreens screens, QWidget* parent = nullptr);
    ~MainKeloStudioView() override;

    // Exactly one of the two is present.
    [[nodiscard]] LockAndOnboardingView* lockScreen() const noexcept { return m_lockScreen; }
    [[nodiscard]] KeloUnlockedStudioView* unlockedStudio() const noexcept { return m_unlocked; }
    [[nodiscard]] ClipboardShieldBannerOverlay* clipboardOverlay() const noexcept { return m_clipboardOverlay; }
    // Present while a toast shows.
    [[nodiscard]] VornToastBanner* toast() const noexcept { return m_toast; }
    [[nodiscard]] QDialog* itemEditorSheet() const noexcept { return m_editorSheet; }
    [[nodiscard]] QDialog* importExportSheet() const noexcept { return m_importExportSheet; }
    [[nodiscard]] QDialog* rotatePasswordSheet() const noexcept { return m_rotateSheet; }
    // Present while the view model asks what to do with a change another program's file refused.
    [[nodiscard]] QDialog* vaultChangedSheet() const noexcept { return m_conflictSheet; }
    // The question before a lock or quit the user asked for, while a change no write can take is held.
    [[nodiscard]] QDialog* lockQuestionSheet() const noexcept { return m_lockQuestionSheet; }
    // Present while the studio says which drafts a lock could not write.
    [[nodiscard]] QMessageBox* unsavedDraftNotice() const noexcept { return m_draftNotice; }
    // The question about changes kept for another file of the vault, while it stands.
    [[nodiscard]] QMessageBox* keptChangeQuestion() const noexcept { return m_keptChangeQuestion; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using SheetFactory = std::function<QDialog*()>;

    void showStateScreen();
    // Builds the unlocked studio, hidden, while an unlock derives its key (once: it is kept from then on).
    void buildStudioAhead();
    void syncSheet(QPointer<QDialog>& slot, bool flag, const SheetFactory& make,
                   const std::function<void()>& clearFlag);
    void syncSheets();
    // Hides a closed sheet now and deletes it after the studio's next paint.
    void retireSheet(QDialog* sheet);
    void deleteRetiredSheets();
    void refreshToast();
    // Says which drafts an earlier lock could not write, until the user has read it.
    void showUnsavedDraftNotice();
    void showKeptChangeQuestion();
    void placeOverlays();
    // Header bars start where the window's own buttons leave room (on Linux: the full-screen margin).
    void applyTitlebarMetrics();

    KeloStudioViewModel& m_viewModel;
    KeloStudioScreens m_screens;
    QWidget* m_content = nullptr;
    LockAndOnboardingView* m_lockScreen = nullptr;
    KeloUnlockedStudioView* m_unlocked = nullptr;
    // The unlocked studio, also while it is hidden behind the lock screen.
    KeloUnlockedStudioView* m_keptStudio = nullptr;
    ClipboardShieldBannerOverlay* m_clipboardOverlay = nullptr;
    VornToastBanner* m_toast = nullptr;
    QVariantAnimation* m_toastSlide = nullptr;
    QVariantAnimation* m_overlaySlide = nullptr;
    QPointer<QDialog> m_editorSheet;
    QPointer<QDialog> m_importExportSheet;
    QPointer<QDialog> m_rotateSheet;
    QPointer<QDialog> m_conflictSheet;
    QPointer<QDialog> m_lockQuestionSheet;
    QPointer<QMessageBox> m_draftNotice;
    QPointer<QMessageBox> m_keptChangeQuestion;
    QList<QPointer<QDialog>> m_retiringSheets;
    bool m_titlebarObserved = false;
};
