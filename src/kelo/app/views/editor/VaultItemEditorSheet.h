#pragma once

#include <memory>
#include <optional>

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include "kelo/core/models/VaultItem.h"

class KeloStudioContext;
class KeloStudioEditorSheet;
class KeloStudioItems;
class KeloStudioSettingsAndLinks;
class QCheckBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QToolButton;
class VaultItemEditorAttachmentsSection;
class VaultItemEditorCommonSection;
class VaultItemEditorCustomFieldsSection;
class VaultItemEditorKindSection;
class VaultItemEditorNotesSection;
class VaultItemEditorTOTPSection;
class VaultItemEditorUIState;
class VornToastBanner;

// The sheet that creates an item of any kind or edits one. It works on a draft of its own; Save hands the
// cleaned draft to the items, which store and save it. Cancel, the close button, Esc and closing the window ask
// first when the draft has changes, then discard it and wipe the secrets it held. While it shows it lends its draft
// to the view model, which stores it (or names it at the next unlock) when a lock closes the sheet; a lock the
// user asked for is put to the user first. Every way out clears the editor sheet's flag. Typing starts in the
// title field.
class VaultItemEditorSheet final : public QDialog {
public:
    static constexpr int preferredWidth = 620;
    static constexpr int preferredHeight = 640;
    static constexpr int minimumWidth = 560;
    static constexpr int minimumHeight = 420;

    VaultItemEditorSheet(KeloStudioContext& context, KeloStudioItems& items, KeloStudioEditorSheet& editorSheet,
                         KeloStudioSettingsAndLinks& settingsAndLinks, std::optional<VaultItem> existingItem,
                         VaultItemKind initialKind, QWidget* parent = nullptr);
    ~VaultItemEditorSheet() override;

    [[nodiscard]] VaultItemEditorUIState& uiState() const noexcept { return *m_state; }
    [[nodiscard]] VaultItemEditorKindSection* kindSection() const noexcept { return m_kind; }
    [[nodiscard]] VaultItemEditorTOTPSection* totpSection() const noexcept { return m_totp; }
    [[nodiscard]] VaultItemEditorAttachmentsSection* attachmentsSection() const noexcept { return m_attachments; }
    [[nodiscard]] QPushButton* saveButton() const noexcept { return m_saveButton; }
    [[nodiscard]] QPushButton* cancelButton() const noexcept { return m_cancelButton; }
    [[nodiscard]] QString headerTitle() const;

    // Save's action: the cleaned draft to the items, then the sheet closes.
    void saveItem();
    void done(int result) override;
    // Every way the user leaves without saving; asks first while the draft has changes.
    void reject() override;
    // The question that asked before discarding, while it is shown.
    [[nodiscard]] QMessageBox* discardQuestion() const noexcept;
    // The question a lock the user asked for puts while the draft has changes (save, discard, or stay), while
    // it is shown.
    [[nodiscard]] QMessageBox* lockQuestion() const noexcept;
    // The context's current toast as this sheet shows it (the studio's own toast sits under the sheet).
    [[nodiscard]] VornToastBanner* toast() const noexcept { return m_toast; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToast();
    void placeToast();
    void refresh();
    void refreshTexts();
    void askBeforeDiscarding();
    void askBeforeLock();
    // The lock question's words: lock or quit, and why a draft Save refuses cannot be saved.
    void applyLockQuestionWords(QMessageBox& box);
    void emptyFields();

    KeloStudioContext& m_context;
    KeloStudioItems& m_items;
    KeloStudioEditorSheet& m_editorSheet;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::optional<VaultItem> m_existingItem;
    VaultItemKind m_initialKind;
    std::unique_ptr<VaultItemEditorUIState> m_state;
    bool m_saved = false;

    QWidget* m_body = nullptr;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_closeButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    VaultItemEditorCommonSection* m_common = nullptr;
    VaultItemEditorKindSection* m_kind = nullptr;
    VaultItemEditorTOTPSection* m_totp = nullptr;
    VaultItemEditorCustomFieldsSection* m_fields = nullptr;
    VaultItemEditorAttachmentsSection* m_attachments = nullptr;
    VaultItemEditorNotesSection* m_notes = nullptr;
    QCheckBox* m_favorite = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    VornToastBanner* m_toast = nullptr;
    QPointer<QMessageBox> m_discardQuestion;
    QPointer<QMessageBox> m_lockQuestion;
    // Whether the view model may still ask this sheet for its draft.
    bool m_lendsDraft = true;
};
