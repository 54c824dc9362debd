#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "vornkit/desktop/design/VornProductPalette.h"
#include "vornkit/desktop/feedback/VornFeedbackSheetState.h"

#include "vornkit/feedback/VornFeedbackService.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class VornFeedbackScreenshotsCard;
class VornURLOpener;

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

    void submitFeedback();
    void sendAnotherNote();

    // The controls, for hosts and tests.
    [[nodiscard]] QPushButton* kindButton(VornFeedbackKind kind) const;
    [[nodiscard]] QLineEdit* emailField() const noexcept { return m_email; }
    [[nodiscard]] QLineEdit* nameField() const noexcept { return m_name; }
    [[nodiscard]] QLineEdit* subjectField() const noexcept { return m_subject; }
    [[nodiscard]] QPlainTextEdit* detailsEditor() const noexcept { return m_details; }
    [[nodiscard]] QPushButton* sendButton() const noexcept { return m_send; }
    [[nodiscard]] QPushButton* closeButton() const noexcept { return m_close; }
    [[nodiscard]] QPushButton* openInBrowserButton() const noexcept { return m_openInBrowser; }
    [[nodiscard]] VornFeedbackScreenshotsCard* screenshotsCard() const noexcept { return m_screenshots; }
    [[nodiscard]] QLabel* errorLabel() const noexcept { return m_errorText; }
    [[nodiscard]] QWidget* composerForm() const noexcept { return m_form; }
    [[nodiscard]] QWidget* receiptCard() const noexcept { return m_receiptCard; }
    [[nodiscard]] QPushButton* sendAnotherButton() const noexcept { return m_sendAnother; }
    [[nodiscard]] QPushButton* doneButton() const noexcept { return m_done; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QWidget* headerRow();
    [[nodiscard]] QWidget* buildComposerForm();
    [[nodiscard]] QWidget* kindCard();
    [[nodiscard]] QWidget* fieldsCard();
    [[nodiscard]] QWidget* footer();
    [[nodiscard]] QWidget* buildReceiptCard(const VornFeedbackReceipt& receipt);
    [[nodiscard]] QString text(std::string_view en, std::string_view tr) const;

    void finishSubmission(std::optional<VornFeedbackReceipt> receipt, std::string error);
    void refreshKinds();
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
    VornFeedbackScreenshotsCard* m_screenshots = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_openInBrowser = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_sendAnother = nullptr;
    QPushButton* m_done = nullptr;
};
