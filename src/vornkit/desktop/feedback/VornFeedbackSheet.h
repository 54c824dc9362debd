#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "vornkit/desktop/design/VornProductPalette.h"

#include "vornkit/feedback/VornFeedbackService.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class VornURLOpener;

// The form as the user has filled it; typed values are kept as typed (the service trims and checks them).
struct VornFeedbackSheetState {
    VornFeedbackKind kind = VornFeedbackKind::feature;
    std::string email;
    std::string senderName;
    std::string subject;
    std::string message;
    std::vector<VornFeedbackScreenshot> screenshots;
    bool isSubmitting = false;
    std::optional<std::string> errorMessage;
    std::optional<std::string> statusHint;
    std::optional<VornFeedbackReceipt> receipt;
};

// What the feedback sheet reaches outside itself; each one left empty takes the desktop's own.
struct VornFeedbackSheetServices {
    // Called off the main thread; throws VornFeedbackError (or any VornError) on failure.
    std::function<VornFeedbackReceipt(const VornFeedbackSubmission&)> submit;
    std::function<std::optional<VornFeedbackScreenshot>()> readPasteboard;
    // The chosen image files in order; nothing when the user cancelled.
    std::function<std::optional<std::vector<std::filesystem::path>>()> chooseImageFiles;
    VornURLOpener* opener = nullptr;
};

// The in-app feedback form: the kind, e-mail, name, title and details, up to five screenshots from the
// clipboard or image files, and a send button; once the service accepts, a receipt card with its reference
// takes the form's place. "Open in Browser" takes the web road instead. Never closes itself: `onClose` does.
class VornFeedbackSheet : public QWidget {
public:
    using Services = VornFeedbackSheetServices;

    static constexpr int minimumSheetWidth = 560;
    static constexpr int minimumSheetHeight = 540;

    VornFeedbackSheet(std::string appName, VornAppVersion version, VornProductPalette palette, VornLanguage language,
                      std::optional<std::string> baseURL, std::function<void()> onClose, QWidget* parent = nullptr,
                      VornFeedbackSheetServices services = VornFeedbackSheetServices());
    ~VornFeedbackSheet() override;

    [[nodiscard]] const VornFeedbackSheetState& state() const noexcept { return m_state; }

    void pasteFromClipboard();
    void pickScreenshotsFromDisk();
    void submitFeedback();
    void sendAnotherNote();
    void removeScreenshot(const VornUUID& id);

    // The controls, for hosts and tests.
    [[nodiscard]] QPushButton* kindButton(VornFeedbackKind kind) const;
    [[nodiscard]] QLineEdit* emailField() const noexcept { return m_email; }
    [[nodiscard]] QLineEdit* nameField() const noexcept { return m_name; }
    [[nodiscard]] QLineEdit* subjectField() const noexcept { return m_subject; }
    [[nodiscard]] QPlainTextEdit* detailsEditor() const noexcept { return m_details; }
    [[nodiscard]] QPushButton* sendButton() const noexcept { return m_send; }
    [[nodiscard]] QPushButton* closeButton() const noexcept { return m_close; }
    [[nodiscard]] QPushButton* openInBrowserButton() const noexcept { return m_openInBrowser; }
    [[nodiscard]] QPushButton* pasteButton() const noexcept { return m_paste; }
    [[nodiscard]] QPushButton* chooseButton() const noexcept { return m_choose; }
    [[nodiscard]] QLabel* errorLabel() const noexcept { return m_errorText; }
    [[nodiscard]] QLabel* statusHintLabel() const noexcept { return m_hint; }
    [[nodiscard]] QWidget* composerForm() const noexcept { return m_form; }
    [[nodiscard]] QWidget* receiptCard() const noexcept { return m_receiptCard; }
    [[nodiscard]] QPushButton* sendAnotherButton() const noexcept { return m_sendAnother; }
    [[nodiscard]] QPushButton* doneButton() const noexcept { return m_done; }
    [[nodiscard]] std::vector<QWidget*> screenshotTiles() const;

    // "image/jpeg" for jpg and jpeg, "image/webp", "image/gif", else "image/png"; letter case ignored.
    [[nodiscard]] static std::string mimeTypeForExtension(const std::filesystem::path& file);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QWidget* headerRow();
    [[nodiscard]] QWidget* buildComposerForm();
    [[nodiscard]] QWidget* kindCard();
    [[nodiscard]] QWidget* fieldsCard();
    [[nodiscard]] QWidget* screenshotsCard();
    [[nodiscard]] QWidget* footer();
    [[nodiscard]] QWidget* buildReceiptCard(const VornFeedbackReceipt& receipt);
    [[nodiscard]] QWidget* tile(const VornFeedbackScreenshot& shot);
    [[nodiscard]] QString text(std::string_view en, std::string_view tr) const;

    void addFiles(const std::vector<std::filesystem::path>& files);
    void finishSubmission(std::optional<VornFeedbackReceipt> receipt, std::string error);
    void refreshKinds();
    void refreshTiles();
    void refreshMessages();
    void refreshSending();
    void showFace();

    std::string m_appName;
    VornAppVersion m_version;
    VornProductPalette m_palette;
    QColor m_accent;
    VornLanguage m_language;
    std::optional<std::string> m_baseURL;
    std::function<void()> m_onClose;
    Services m_services;
    VornFeedbackSheetState m_state;

    QBoxLayout* m_faces = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_receiptCard = nullptr;
    std::vector<QPushButton*> m_kindButtons;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_paste = nullptr;
    QPushButton* m_choose = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_tilesArea = nullptr;
    QBoxLayout* m_tiles = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_openInBrowser = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_sendAnother = nullptr;
    QPushButton* m_done = nullptr;
};
