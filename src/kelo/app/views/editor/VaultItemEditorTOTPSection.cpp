/*
 * Edits the draft's one-time-password seed, typed by hand or read from a QR code on the clipboard
 * or in an image file. Typing goes straight into the shared draft. Both scan buttons collect their
 * input first and hand startScan a closure that owns it; the closure runs as a child process job,
 * and its outcome is posted back to the editor state. The widgets are then redrawn by refresh from
 * the draft, the state's feedback and m_scanning, which keeps a second scan from starting while
 * one runs.
 */
#include "kelo/app/views/editor/VaultItemEditorTOTPSection.h"

#include <cstdint>
#include <vector>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/LiveTOTPLeafBadge.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "kelo/core/services/QRCodeReaderProcess.h"
#include "kelo/core/services/QRCodeReaderProtocol.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/language/VornText.h"

namespace Controls = VaultItemEditorControls;

namespace {

// The clipboard's encoded images, copied on the GUI thread (the clipboard lives there) and decoded later by the QR
// reader program. Fetching a format from another program can cost a conversion, so only a few are taken, PNG first,
// then TIFF, then the rest, and none above the reader's size limit.
std::vector<std::vector<std::uint8_t>> clipboardImages(const QMimeData* mimeData)
{
    std::vector<std::vector<std::uint8_t>> images;
    // No clipboard data gives an empty list, not an error; the caller starts its scan with that
    // list all the same.
    if (mimeData == nullptr) {
        return images;
    }
    // Copies the bytes out, so the list stays valid after the clipboard changes. Empty and
    // oversized data is dropped here, for the encoded formats and for the PNG made below alike.
    const auto take = [&images](const QByteArray& bytes) {
        if (!bytes.isEmpty() && static_cast<std::uint64_t>(bytes.size()) <= QRCodeReaderProtocol::maximumImageBytes) {
            images.emplace_back(bytes.begin(), bytes.end());
        }
    };
    // Formats offered as image/bmp, text/html, image/tiff, image/png end up as image/png,
    // image/tiff, image/bmp: the preferred two first, then other images in the order offered, with
    // text left out and nothing listed twice.
    QStringList ordered;
    const QStringList offered = mimeData->formats();
    for (const QString& preferred : {QStringLiteral("image/png"), QStringLiteral("image/tiff")}) {
        if (offered.contains(preferred)) {
            ordered.append(preferred);
        }
    }
    for (const QString& format : offered) {
        if (format.startsWith(QStringLiteral("image/")) && !ordered.contains(format)) {
            ordered.append(format);
        }
    }
    for (const QString& format : ordered) {
        // Counts images taken, not formats tried: a format that came back empty or too large uses
        // up no place. The check stands before data() so that no further format is fetched once
        // the list is full.
        if (images.size() == QRCodeReaderProtocol::maximumImages) {
            break;
        }
        take(mimeData->data(format));
    }
    // An image this process put there itself arrives decoded; it travels to the reader as PNG like any other.
    if (images.empty() && mimeData->hasFormat(QStringLiteral("application/x-qt-image")) && mimeData->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mimeData->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer writes into png, which is taken only if the image exists and encoding
        // succeeded; otherwise the list stays empty.
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")) {
            take(png);
        }
    }
    return images;
}

} // namespace

VaultItemEditorTOTPSection::VaultItemEditorTOTPSection(VaultItemEditorUIState& state, KeloStudioContext& context,
                                                       KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : VaultItemEditorSection(state, settingsAndLinks, 8, parent)
{
    // The widgets below get the card as parent and are destroyed with it.
    VornGlassCard* card = m_card;
    QVBoxLayout* stack = m_card->contentLayout();

    auto* header = new QHBoxLayout();
    m_label = Controls::fieldLabel({}, card);
    m_label->setWordWrap(true);
    m_badge = new LiveTOTPLeafBadge(std::string(), true, *context.clock(), card);
    m_badge->setObjectName(QStringLiteral("editor.totp.badge"));
    header->addWidget(m_label, 1);
    header->addWidget(m_badge);
    stack->addLayout(header);

    m_seedField = Controls::lineEdit(
        QStringLiteral("editor.totp.seed"),
        QStringLiteral("otpauth://totp/Issuer:user?secret=MQYSQ1XP1RBU5LUP or raw Base32 secret"),
        KeloStudioStyle::caption, card);
    stack->addWidget(m_seedField);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_clipboardButton = Controls::glassButton(QStringLiteral("editor.totp.scanClipboard"), true, card);
    m_fileButton = Controls::glassButton(QStringLiteral("editor.totp.scanFile"), false, card);
    m_clipboardButton->setIcon(VornSymbolIcon::icon(QStringLiteral("qrcode.viewfinder"), VornGlassTokens::textPrimary()));
    m_fileButton->setIcon(
        VornSymbolIcon::icon(QStringLiteral("photo.badge.magnifyingglass"), VornGlassTokens::textPrimary()));
    buttons->addWidget(m_clipboardButton);
    buttons->addWidget(m_fileButton);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    m_feedback = KeloStudioStyle::plainLabel({}, KeloStudioStyle::font(KeloStudioStyle::caption2 + 1),
                                             VornGlassTokens::success(), card);
    m_feedback->setObjectName(QStringLiteral("editor.totp.feedback"));
    m_feedback->setWordWrap(true);
    stack->addWidget(m_feedback);

    // textEdited fires for the user's typing only, not when the program sets the text, so refresh
    // can write the draft into the field without the change coming back here as an edit.
    connect(m_seedField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.editDraft([&](VaultItem& draft) { draft.totpURI = Controls::utf8(text); });
    });
    connect(m_clipboardButton, &QPushButton::clicked, this, [this] { scanFromClipboard(); });
    connect(m_fileButton, &QPushButton::clicked, this, [this] { scanFromImageFile(); });
    // Comes last because refresh touches all the widgets made above; the label and feedback were
    // created without text and get their words and visibility here.
    refresh();
}

void VaultItemEditorTOTPSection::scanFromClipboard()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // The captures are evaluated now, on the GUI thread, and held by value. The job therefore
    // works on the clipboard as it was at the click and reads neither the clipboard nor the
    // section.
    startScan([images = clipboardImages(clipboard != nullptr ? clipboard->mimeData() : nullptr),
               program = m_state.qrReaderProgram()] {
        return QRCodeReaderProcess(program).scanClipboardImages(images);
    });
}

void VaultItemEditorTOTPSection::scanFromImageFile()
{
    VornFileDialogs::OpenRequest request;
    request.title = vornText("Select 2FA QR Image", "2FA QR Görseli Seç", std::nullopt, m_settingsAndLinks.language());
    request.nameFilters = {"*.png", "*.jpg", "*.jpeg", "*.heic", "*.tif", "*.tiff", "*.webp", "*.bmp", "*.gif"};
    const std::optional<std::filesystem::path> chosen = m_settingsAndLinks.chooseFileToOpen(request);
    // A cancelled dialog leaves the draft, the earlier feedback and the buttons as they were.
    if (!chosen) {
        return;
    }
    startScan([file = *chosen, program = m_state.qrReaderProgram()] {
        return QRCodeReaderProcess(program).scanImageFile(file);
    });
}

void VaultItemEditorTOTPSection::startScan(std::function<std::vector<std::string>()> scan)
{
    if (m_scanning) {
        return;
    }
    // Raised before refresh, which reads it to switch both buttons off.
    m_scanning = true;
    refresh();
    // Becomes null when the section is destroyed, which can happen before the result arrives. The
    // state and settings are plain pointers used without such a check, so they must still exist
    // when the posted closure runs.
    QPointer<VaultItemEditorTOTPSection> self(this);
    VaultItemEditorUIState* state = &m_state;
    KeloStudioSettingsAndLinks* settingsAndLinks = &m_settingsAndLinks;
    // The reader may take its full time limit: closing the editor meanwhile drops the result instead of waiting.
    state->runChildProcessJob([state, settingsAndLinks, self, scan = std::move(scan)](const VaultItemEditorUIState::Post& post) {
        std::vector<std::string> payloads;
        std::exception_ptr failure;
        // An exception is kept and carried to the posted closure. Were it to leave the job here,
        // nothing would be posted, m_scanning would stay raised and the buttons would stay off.
        try {
            payloads = scan();
        } catch (...) {
            failure = std::current_exception();
        }
        post([state, settingsAndLinks, self, payloads = std::move(payloads), failure] {
            // The language is read when the result arrives, so a switch made during the scan
            // already applies. An empty payload list is no failure and goes to the state like any
            // other.
            if (failure) {
                state->setQRScanFeedback(KeloErrorText::describe(failure, settingsAndLinks->language()), true);
            } else {
                state->applyScannedOTPPayloads(payloads, settingsAndLinks->language());
            }
            if (self) {
                // A refresh set off by the state calls above would still have seen the flag
                // raised, so it is lowered first and the section refreshed again to turn the
                // buttons back on.
                self->m_scanning = false;
                self->refresh();
            }
        });
    });
}

void VaultItemEditorTOTPSection::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    const VaultItem& draft = m_state.draft();
    m_label->setText(Controls::localized("2FA / TOTP Seed or otpauth:// URI (Optional)",
                                         "2FA / TOTP Anahtarı veya otpauth:// URI (İsteğe Bağlı)", language));
    // Takes the label's words, so it has to follow the label's setText to match the current
    // language.
    m_seedField->setAccessibleName(m_label->text());
    Controls::setButtonText(m_clipboardButton, Controls::localized("Scan QR from Clipboard", "Panodan QR Tara", language));
    Controls::setButtonText(m_fileButton, Controls::localized("Scan QR Image…", "Görselden QR Tara…", language));
    m_clipboardButton->setEnabled(!m_scanning);
    m_fileButton->setEnabled(!m_scanning);
    Controls::setText(m_seedField, draft.totpURI);

    // A draft holding only spaces counts as having no seed: the badge is hidden and handed an
    // empty string, which also replaces the seed it had before. The draft itself keeps the spaces.
    const bool hasSeed = !VornUnicodeText::isBlank(draft.totpURI);
    m_badge->setVisible(hasSeed);
    m_badge->setTotpURI(hasSeed ? draft.totpURI : std::string());

    const std::optional<std::string>& feedback = m_state.qrScanFeedback();
    m_feedback->setVisible(feedback.has_value());
    // Without feedback the label is emptied as well as hidden, so an old message does not linger
    // in it.
    m_feedback->setText(Controls::qtext(feedback.value_or(std::string())));
    KeloStudioStyle::setTextColour(m_feedback,
                                   m_state.qrScanIsError() ? VornGlassTokens::danger() : VornGlassTokens::success());
}
