/*
 * Runs the feedback form from typing to receipt, with one state struct as the source for what is
 * shown. The constructor fills in the missing services, builds the header and form, then calls the
 * refresh methods, which copy the state into the widgets. Edits and clicks write to the state.
 * Sending copies it into a submission for a worker thread, and the outcome returns through the
 * application's queue to finishSubmission, which stores a receipt or an error. showFace then picks
 * the form or a newly built receipt card, and sendAnotherNote leads back to the form.
 */
#include "vornkit/desktop/feedback/VornFeedbackSheet.h"

#include <thread>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornProductPalette.h"
#include "vornkit/desktop/emblems/VornBrandMark.h"
#include "vornkit/desktop/feedback/VornFeedbackLook.h"
#include "vornkit/desktop/feedback/VornFeedbackLookCard.h"
#include "vornkit/desktop/feedback/VornFeedbackLookGlassButton.h"
#include "vornkit/desktop/feedback/VornFeedbackLookProminentButton.h"
#include "vornkit/desktop/feedback/VornFeedbackLookScrollPage.h"
#include "vornkit/desktop/feedback/VornFeedbackScreenshotsCard.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/language/VornText.h"
#include "vornkit/net/http/VornCurlHttpClient.h"

namespace Look = VornFeedbackLook;

namespace {

// A floor and not a fixed height: the layout may still make the details editor taller.
constexpr int detailsMinimumHeight = 105;

// Reads the bytes as UTF-8, the counterpart of the toStdString calls that fill the state, so
// Turkish letters survive the trip both ways.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Set once on the sheet, this style reaches the text fields below it, as Qt style sheets apply to
// descendants. The selectors name the field classes, so labels and buttons are left alone.
QString fieldStyle()
{
    // The arguments must stay in marker order: text, fill, border, selection, then the border used
    // while a field has focus.
    return QStringLiteral("QLineEdit, QPlainTextEdit { color: %1; background: %2; border: 1px solid %3;"
                          " border-radius: 6px; padding: 4px 6px; selection-background-color: %4; }"
                          "QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid %5; }")
        .arg(Look::css(VornGlassTokens::textPrimary()), Look::css(VornGlassTokens::surface1()),
             Look::css(VornGlassTokens::borderSubtle()), Look::css(VornGlassTokens::surface3()), Look::css(VornGlassTokens::borderStrong()));
}

} // namespace

// Order matters here: the services are completed first, the widgets are built next, and the
// refresh calls come last because they use the kind buttons, error row and send button that
// buildComposerForm creates.
VornFeedbackSheet::VornFeedbackSheet(std::string appName, VornAppVersion version, VornProductPalette palette,
                                     VornLanguage language, std::optional<std::string> baseURL,
                                     std::function<void()> onClose, QWidget* parent, Services services)
    : QWidget(parent), m_appName(std::move(appName)), m_version(std::move(version)), m_palette(palette), m_accent(VornProductPalettes::accentColor(palette)),
      m_language(language), m_baseURL(std::move(baseURL)), m_onClose(std::move(onClose)),
      m_services(std::move(services))
{
    // The default captures nothing from the sheet, so a copy of it can go on running on the worker
    // thread after the sheet is destroyed.
    if (!m_services.submit) {
        m_services.submit = [](const VornFeedbackSubmission& submission) {
            return VornFeedbackService::submit(submission, VornCurlHttpClient::shared());
        };
    }
    // Only a pointer is kept, so an opener passed in stays owned by the caller and has to live as
    // long as the sheet can be clicked. From here on the pointer is not null, which the browser
    // button relies on when it dereferences it.
    if (m_services.opener == nullptr) {
        m_services.opener = &Look::desktopBrowser();
    }

    setMinimumSize(minimumSheetWidth, minimumSheetHeight);
    setLayoutDirection(isRTL(language) ? Qt::RightToLeft : Qt::LeftToRight);
    setStyleSheet(fieldStyle());

    auto* page = Look::ScrollPage::fill(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(headerRow());
    // Holds the form or the receipt card in the same place, between the header and the stretch, so
    // swapping them leaves the rest of the page as it is.
    m_faces = new QVBoxLayout;
    m_faces->setContentsMargins(0, 0, 0, 0);
    m_form = buildComposerForm();
    m_faces->addWidget(m_form);
    column->addLayout(m_faces);
    column->addStretch(1);

    // Escape exists only when there is something to call. The context includes child widgets,
    // since the focus is usually in one of the text fields, yet keeps the key from acting when the
    // focus is elsewhere in the window.
    if (m_onClose) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, [this] { m_onClose(); });
    }
    refreshKinds();
    refreshMessages();
    refreshSending();
}

VornFeedbackSheet::~VornFeedbackSheet() = default;

QString VornFeedbackSheet::text(std::string_view en, std::string_view tr) const
{
    return Look::text(en, tr, m_language);
}

// The close button is made only when a close callback was given; otherwise m_close stays null, and
// closeButton() returns null to its caller.
QWidget* VornFeedbackSheet::headerRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new VornBrandMark(28, VornBrandMarkStyle::forAppName(m_appName), row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = Look::label(text("We continuously improve our programs by listening to you",
                                   "Sizi dinleyerek programlarımızı sürekli geliştiriyoruz"),
                              16, QFont::Bold, Qt::white, row);
    title->setWordWrap(true);
    texts->addWidget(title);
    // Both variants are joined with the app name at run time, so vornText chooses between them and
    // q converts the result.
    auto* subtitle = Look::label(
        q(vornText("Spotted a bug in " + m_appName +
                       ", have a feature wish, or a new app idea? Share your email and an optional screenshot.",
                   m_appName + " içinde bir hata mı gördünüz, özellik öneriniz ya da yeni bir program fikriniz mi var? "
                               "E-postanız ve ekran görüntüsüyle bize yazın.",
                   m_language)),
        Look::caption, QFont::Normal, VornGlassTokens::textSecondary(), row);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    if (m_onClose) {
        m_close = new QPushButton(Look::symbolGlyph("xmark.circle.fill"), row);
        m_close->setFlat(true);
        m_close->setCursor(Qt::PointingHandCursor);
        m_close->setAccessibleName(text("Close", "Kapat"));
        m_close->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                              " font-size: 18px; padding: 2px; }")
                                   .arg(Look::css(VornGlassTokens::textSecondary())));
        connect(m_close, &QPushButton::clicked, this, [this] { m_onClose(); });
        layout->addWidget(m_close, 0, Qt::AlignTop);
    }
    return row;
}

// Stacks the kind, the fields, the screenshots, the error row and the footer. The form is built
// once and later only hidden or shown, which is how the typed text outlasts a visit to the receipt
// card.
QWidget* VornFeedbackSheet::buildComposerForm()
{
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(kindCard());
    column->addWidget(fieldsCard());
    // The card gets m_state by reference and changes its screenshots and error directly; the
    // signal connected below is what makes the sheet redraw the error row after such a change.
    m_screenshots = new VornFeedbackScreenshotsCard(m_state, m_language, m_services.readPasteboard,
                                                    m_services.chooseImageFiles, form);
    connect(m_screenshots, &VornFeedbackScreenshotsCard::errorChanged, this, [this] { refreshMessages(); });
    column->addWidget(m_screenshots);

    QColor errorFill = VornGlassTokens::danger();
    errorFill.setAlphaF(0.22F);
    m_errorRow = new VornAIGlassBox(10, errorFill, Qt::transparent, form);
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(10, 10, 10, 10);
    errorLayout->setSpacing(8);
    errorLayout->addWidget(Look::label(Look::symbolGlyph("exclamationmark.triangle.fill"), Look::caption, QFont::Normal,
                                       VornGlassTokens::warning(), m_errorRow),
                           0, Qt::AlignTop);
    // Starts empty because refreshMessages sets both the text and the visibility of the row.
    m_errorText = Look::label(QString(), Look::caption, QFont::Normal, Qt::white, m_errorRow);
    m_errorText->setWordWrap(true);
    errorLayout->addWidget(m_errorText, 1);
    column->addWidget(m_errorRow);

    column->addWidget(footer());
    return form;
}

// Adds one button per kind in the order of allVornFeedbackKinds. kindButton looks buttons up by
// the kind's numeric value, so that list has to follow the enum's values, counted from zero.
QWidget* VornFeedbackSheet::kindCard()
{
    auto* card = new Look::Card(14, 14, 10, this);
    card->column()->addWidget(Look::label(text("What is this about?", "Konu türü"), Look::caption, QFont::DemiBold,
                                          VornGlassTokens::textSecondary(), card));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int index = 0;
    for (const VornFeedbackKind kind : allVornFeedbackKinds) {
        auto* button = new QPushButton(card);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(q(title(kind, m_language)));
        // A click on a checkable button flips its own check mark, so clicking the selected kind
        // would clear it. Refreshing all buttons from the state puts the mark back and removes it
        // from the previous choice.
        connect(button, &QPushButton::clicked, this, [this, kind] {
            m_state.kind = kind;
            refreshKinds();
        });
        // Fills two columns row by row: index 0 lands at row 0, column 0, and index 3 at row 1,
        // column 1.
        grid->addWidget(button, index / 2, index % 2);
        m_kindButtons.push_back(button);
        ++index;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    card->column()->addLayout(grid);
    return card;
}

QWidget* VornFeedbackSheet::fieldsCard()
{
    auto* card = new Look::Card(14, 14, 12, this);
    // Puts a caption above its control and reuses the caption as the accessible name. The returned
    // layout has no parent yet, so the caller must add it to another layout, which then takes
    // ownership.
    const auto field = [card](const QString& label, QWidget* control) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(Look::label(label, Look::caption, QFont::DemiBold, VornGlassTokens::textSecondary(), card));
        column->addWidget(control);
        control->setAccessibleName(label);
        return column;
    };
    m_email = new QLineEdit(card);
    m_email->setPlaceholderText(text("you@example.com", "siz@ornek.com.tr"));
    // textEdited fires for the user's typing but not for setText or clear. Code that changes a
    // line edit itself must therefore update the state as well, as sendAnotherNote does for the
    // title.
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& value) { m_state.email = value.toStdString(); });
    m_name = new QLineEdit(card);
    m_name->setPlaceholderText(text("Optional", "Opsiyonel"));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& value) { m_state.senderName = value.toStdString(); });
    m_subject = new QLineEdit(card);
    m_subject->setPlaceholderText(text("Summarize in one line…", "Konuyu tek cümlede özetleyin…"));
    connect(m_subject, &QLineEdit::textEdited, this, [this](const QString& value) { m_state.subject = value.toStdString(); });
    m_details = new QPlainTextEdit(card);
    m_details->setMinimumHeight(detailsMinimumHeight);
    QFont detailsFont = m_details->font();
    detailsFont.setPointSizeF(10);
    m_details->setFont(detailsFont);
    // Unlike textEdited, textChanged also fires for changes made by code, so clearing the editor
    // writes an empty message to the state. The signal carries no text, hence the read from the
    // editor.
    connect(m_details, &QPlainTextEdit::textChanged, this,
            [this] { m_state.message = m_details->toPlainText().toStdString(); });

    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addLayout(field(text("Your Email *", "E-posta Adresiniz *"), m_email), 1);
    pair->addLayout(field(text("Name (optional)", "Adınız (opsiyonel)"), m_name), 1);
    card->column()->addLayout(pair);
    card->column()->addLayout(field(text("Short Title *", "Kısa Başlık *"), m_subject));
    card->column()->addLayout(field(text("Details *", "Detaylar / Fikriniz *"), m_details));
    return card;
}

QWidget* VornFeedbackSheet::footer()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_openInBrowser = new Look::GlassButton(Look::withSymbol("safari", text("Open in Browser", "Tarayıcıda Aç")), false,
                                            row, Look::caption);
    // The kind is read at the moment of the click, so the page is opened for the current selection
    // and not the one at build time. The typed fields are not passed along.
    connect(m_openInBrowser, &QPushButton::clicked, this, [this] {
        VornFeedbackService::openInBrowser(m_appName, m_version, m_state.kind, m_language, m_baseURL,
                                           *m_services.opener);
    });
    layout->addWidget(m_openInBrowser);
    layout->addStretch(1);
    auto* identity = Look::label(q(m_appName + " v" + m_version.shortVersion), Look::caption2, QFont::Normal,
                                 VornGlassTokens::textMuted(), row, true);
    identity->setObjectName(QStringLiteral("appIdentity"));
    layout->addWidget(identity);
    // Created without a caption; refreshSending supplies it, together with the enabled state.
    m_send = new Look::ProminentButton(QString(), m_accent, row);
    connect(m_send, &QPushButton::clicked, this, [this] { submitFeedback(); });
    layout->addWidget(m_send);
    return row;
}

// Builds a new card for each receipt, so its texts need no refresh method. It also sets
// m_sendAnother and m_done, which point into this card and are valid only while it is the one on
// show.
QWidget* VornFeedbackSheet::buildReceiptCard(const VornFeedbackReceipt& receipt)
{
    auto* card = new Look::Card(20, 14, 12, this);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* seal = Look::label(Look::symbolGlyph("checkmark.seal.fill"), 16, QFont::Normal, VornGlassTokens::success(), card);
    top->addWidget(seal);
    top->addWidget(Look::label(text("Thank you for sharing!", "Zaman ayırıp yazdığınız için teşekkürler!"),
                               Look::headline, QFont::DemiBold, Qt::white, card),
                   1);
    card->column()->addLayout(top);
    auto* message = Look::label(q(receipt.message), Look::callout, QFont::Normal, VornGlassTokens::textSecondary(), card);
    message->setObjectName(QStringLiteral("receiptMessage"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->column()->addWidget(message);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    auto* chip = new VornAIGlassBox(8, VornGlassTokens::surface2(), Qt::transparent, card);
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(10, 5, 10, 5);
    auto* reference = Look::label(text("Reference", "Takip Kodu") + QStringLiteral(": ") + q(receipt.referenceCode),
                                  Look::caption, QFont::Bold, VornGlassTokens::textPrimary(), chip, true);
    reference->setObjectName(QStringLiteral("receiptReference"));
    reference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chipLayout->addWidget(reference);
    chips->addWidget(chip);
    // With no attachments the count is left out altogether; with 2, the label reads "📷 2".
    if (receipt.attachmentsCount >= 1) {
        auto* count = Look::label(q("📷 " + std::to_string(receipt.attachmentsCount)), Look::caption, QFont::Normal,
                                  VornGlassTokens::textSecondary(), card);
        count->setObjectName(QStringLiteral("receiptAttachments"));
        chips->addWidget(count);
    }
    chips->addStretch(1);
    card->column()->addLayout(chips);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 4, 0, 0);
    m_sendAnother = new Look::GlassButton(text("Send Another Note", "Yeni Bildirim Gönder"), false, card, Look::caption);
    connect(m_sendAnother, &QPushButton::clicked, this, [this] { sendAnotherNote(); });
    actions->addWidget(m_sendAnother);
    actions->addStretch(1);
    // Reset first, so that without a close callback doneButton() reports null.
    m_done = nullptr;
    if (m_onClose) {
        m_done = new Look::ProminentButton(text("Done", "Tamam"), m_accent, card);
        connect(m_done, &QPushButton::clicked, this, [this] { m_onClose(); });
        actions->addWidget(m_done);
    }
    card->column()->addLayout(actions);
    return card;
}

// Needs the buttons made by kindCard; at() throws std::out_of_range when the kind's value has no
// button.
QPushButton* VornFeedbackSheet::kindButton(VornFeedbackKind kind) const
{
    return m_kindButtons.at(static_cast<std::size_t>(kind));
}

// Fills the whole widget rectangle rather than just the exposed part, so the background is laid
// out for the full sheet on each repaint. Child widgets are drawn on top afterwards.
void VornFeedbackSheet::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    VornGroundBackground::paint(painter, QRectF(rect()), m_palette);
}

// Clears the last error and marks the state as sending before the thread starts, so the button is
// already disabled while the request runs. finishSubmission undoes that mark.
void VornFeedbackSheet::submitFeedback()
{
    m_state.errorMessage.reset();
    m_state.isSubmitting = true;
    refreshMessages();
    refreshSending();

    // A full copy of the input, so the worker does not read m_state or the widgets, and edits made
    // while sending do not change what is sent.
    VornFeedbackSubmission submission;
    submission.appName = m_appName;
    submission.version = m_version;
    submission.kind = m_state.kind;
    submission.email = m_state.email;
    submission.senderName = m_state.senderName;
    submission.subject = m_state.subject;
    submission.message = m_state.message;
    submission.screenshots = m_state.screenshots;
    submission.language = m_language;
    submission.baseURL = m_baseURL;

    // The request runs on its own thread; its outcome comes back to the main thread, and is dropped when the
    // sheet is gone by then.
    QPointer<VornFeedbackSheet> self(this);
    // The thread is detached, so it may outlast the sheet; it therefore owns copies of the submit
    // function and the submission. The guarded pointer is only passed along here and is tested on
    // the main thread, where the sheet lives.
    std::thread([self, submit = m_services.submit, submission = std::move(submission)]() {
        std::optional<VornFeedbackReceipt> receipt;
        std::string error;
        try {
            // If this throws, receipt stays empty, and that emptiness is what finishSubmission
            // takes as failure.
            receipt = submit(submission);
        } catch (const VornError& failure) {
            error = failure.description();
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        vornPostToApplication([self, receipt = std::move(receipt), error = std::move(error)]() mutable {
            if (self) {
                self->finishSubmission(std::move(receipt), std::move(error));
            }
        });
    }).detach();
}

// Ends the sending state for either outcome. On failure the receipt stays empty, so showFace keeps
// the form with all its input and the user can try again; on success the stored receipt makes
// showFace replace the form.
void VornFeedbackSheet::finishSubmission(std::optional<VornFeedbackReceipt> receipt, std::string error)
{
    m_state.isSubmitting = false;
    if (receipt) {
        m_state.receipt = std::move(receipt);
    } else {
        m_state.errorMessage = std::move(error);
    }
    refreshSending();
    refreshMessages();
    showFace();
}

// Clears the receipt, title, details, screenshots and error but keeps the e-mail, name and kind
// for the next note. The receipt has to be reset before showFace, which would otherwise build the
// receipt card again.
void VornFeedbackSheet::sendAnotherNote()
{
    m_state.receipt.reset();
    m_state.subject.clear();
    m_state.message.clear();
    m_state.screenshots.clear();
    m_state.errorMessage.reset();
    m_subject->clear();
    m_details->clear();
    // The thumbnails are redrawn from the state, so the screenshots must already be cleared when
    // this runs.
    m_screenshots->refreshTiles();
    refreshMessages();
    showFace();
}

// Makes the visible face match m_state.receipt. An existing receipt card is removed first in
// either case, so repeated calls do not stack cards.
void VornFeedbackSheet::showFace()
{
    if (m_receiptCard != nullptr) {
        m_faces->removeWidget(m_receiptCard);
        m_receiptCard->hide();
        // This can run inside the click handler of a button on this very card, so deletion waits
        // for the event loop; deleting at once would destroy the button while its signal is still
        // being delivered. Hiding the card makes it vanish straight away.
        m_receiptCard->deleteLater();
        m_receiptCard = nullptr;
        // Both buttons belong to the card being deleted, so the accessors must stop returning them
        // now.
        m_sendAnother = nullptr;
        m_done = nullptr;
    }
    if (m_state.receipt) {
        m_form->hide();
        m_receiptCard = buildReceiptCard(*m_state.receipt);
        m_faces->addWidget(m_receiptCard);
    } else {
        m_form->show();
    }
}

// Rewrites every kind button, not just the clicked one, because the previous choice has to lose
// its mark and accent border too. setChecked does not emit clicked, so this does not call itself
// again.
void VornFeedbackSheet::refreshKinds()
{
    for (const VornFeedbackKind kind : allVornFeedbackKinds) {
        QPushButton* button = kindButton(kind);
        const bool selected = kind == m_state.kind;
        button->setChecked(selected);
        button->setText(Look::buttonText(Look::symbolGlyph(symbolName(kind)) + QStringLiteral("  ") + q(title(kind, m_language))));
        QColor edge = selected ? m_accent : VornGlassTokens::borderSubtle();
        if (selected) {
            edge.setAlphaF(0.85F);
        }
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2;"
                                             " border-radius: 10px; padding: 8px 10px; text-align: left;"
                                             " font-size: %3pt; font-weight: %4; }")
                                  .arg(Look::css(selected ? VornGlassTokens::surface3() : VornGlassTokens::surface1()), Look::css(edge),
                                       QString::number(Look::caption), selected ? QStringLiteral("600")
                                                                                : QStringLiteral("500")));
    }
}

// The row is hidden as a whole when there is no error, so its icon and padding take no space in
// the form.
void VornFeedbackSheet::refreshMessages()
{
    m_errorRow->setVisible(m_state.errorMessage.has_value());
    m_errorText->setText(q(m_state.errorMessage.value_or(std::string())));
}

// Follows isSubmitting alone: empty fields do not disable the button, and checking them is left to
// the submit service.
void VornFeedbackSheet::refreshSending()
{
    m_send->setEnabled(!m_state.isSubmitting);
    m_send->setText(m_state.isSubmitting ? QStringLiteral("\u25D4  ") + text("Sending…", "Gönderiliyor…")
                                         : text("Send Feedback", "Geri Bildirimi Gönder"));
}
