/*
 * Asks what to do with a held change when the vault is to be locked or the program quit and the
 * file's password is no longer the known one. Cancel rejects the dialog, Discard calls the
 * session's lockDiscardingChange(), and Merge goes through a VaultCurrentPasswordField to the
 * session's mergeWithPassword(). Discard and Merge do not close the sheet here; they only call the
 * session. applyWords() fills in the explanation and both action buttons from lockQuestionQuits(),
 * once while the sheet is built and again when that flag changes.
 */
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/VaultLockQuestionSheet.h"

#include <string>
#include <string_view>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloSheetFrame.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "kelo/app/views/studio/VaultCurrentPasswordField.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

VaultLockQuestionSheet::VaultLockQuestionSheet(KeloStudioContext& context, KeloStudioSession& session,
                                               KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
{
    namespace Style = KeloStudioStyle;
    const auto tr = Style::textIn(settingsAndLinks.language());
    // The frame's margin is taken off both sides, so that the labels and the password field share
    // one width inside the column.
    const int textWidth = sheetWidth - 2 * KeloSheetFrame::margin;
    setObjectName(QStringLiteral("lockQuestion"));
    setWindowTitle(tr("Unsaved Change", "Kaydedilmemiş Değişiklik"));
    QVBoxLayout* column = KeloSheetFrame::column(*this, sheetWidth);
    column->addWidget(Style::plainLabel(tr("Unsaved Change", "Kaydedilmemiş Değişiklik"),
                                        Style::font(Style::headline, QFont::DemiBold), Qt::white, this));
    // A wrapped label in a fixed-size sheet is given one line's height unless told its own.
    const auto wrapTo = [textWidth](QLabel* label) {
        // Wrapping comes before the height is asked for, since an unwrapped label would answer
        // with its unwrapped height. The height fits only the text held now, which suits the
        // message because it is not changed later.
        label->setWordWrap(true);
        label->setFixedWidth(textWidth);
        label->setFixedHeight(label->heightForWidth(textWidth));
    };

    // An empty result selects the sentence without names. With names "Mail", the English text
    // begins "Your change to Mail is not in the vault file yet", while the Turkish one begins with
    // the name; each language therefore gets a whole sentence rather than a shared pattern.
    const std::string names = session.heldChangeNames(3);
    // Item titles are outside text: shown with their controls spelled out.
    const QString what =
        names.empty()
            ? tr("Your change is not in the vault file yet, and it cannot be written there: the file's master "
                 "password was changed by another program.",
                 "Değişikliğiniz henüz kasa dosyasında değil ve oraya yazılamıyor: dosyanın ana parolası başka bir "
                 "program tarafından değiştirildi.")
            : VornWidgetText::itemText(settingsAndLinks.t(
                  "Your change to " + names +
                      " is not in the vault file yet, and it cannot be written there: the file's master password "
                      "was changed by another program.",
                  names + " üzerindeki değişikliğiniz henüz kasa dosyasında değil ve oraya yazılamıyor: dosyanın "
                          "ana parolası başka bir program tarafından değiştirildi."));
    m_message = Style::plainLabel(what, Style::font(Style::callout), Qt::white, this);
    m_message->setObjectName(QStringLiteral("lockQuestion.message"));
    wrapTo(m_message);
    column->addWidget(m_message);

    // Created empty and without wrapTo, because applyWords() sets the text and measures the height
    // each time. The width has to be fixed here, as applyWords() reads it back through width().
    m_explanation = Style::plainLabel(QString(), Style::font(Style::caption), VornGlassTokens::textSecondary(), this);
    m_explanation->setObjectName(QStringLiteral("lockQuestion.explanation"));
    m_explanation->setWordWrap(true);
    m_explanation->setFixedWidth(textWidth);
    column->addWidget(m_explanation);

    // Built in every case, unlike the buttons' words, so the accessors below need no null check.
    // The prefix gives the parts the names lockQuestion.password and lockQuestion.error.
    m_currentPassword = new VaultCurrentPasswordField(context, tr("Current master password", "Geçerli ana parola"),
                                                      QStringLiteral("lockQuestion"), textWidth, *column, *this);

    auto* buttons = new QHBoxLayout();
    m_cancel = new KeloSymbolGlassButton(QString(), tr("Cancel", "İptal"), false, this);
    m_cancel->setObjectName(QStringLiteral("lockQuestion.cancel"));
    m_cancel->setAccessibleName(tr("Cancel", "İptal"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    // Discard and Merge start without text. They must exist before applyWords() runs, since it
    // writes to both and to the explanation without checking the pointers.
    m_discard = new KeloSymbolGlassButton(QString(), QString(), false, this);
    m_discard->setObjectName(QStringLiteral("lockQuestion.discard"));
    buttons->addWidget(m_discard);
    m_merge = new KeloSymbolPrimaryButton(QString(), QString(), this);
    m_merge->setObjectName(QStringLiteral("lockQuestion.merge"));
    buttons->addWidget(m_merge);
    // In the words of what the user asked for; a quit asked for while it stands turns it into the quit's.
    applyWords(settingsAndLinks);
    // The settings are captured by reference for as long as the sheet lives, so they must outlive
    // it. The connection ends with the sheet, which is its receiver.
    QObject::connect(&session, &KeloStudioSession::lockQuestionQuitsChanged, this,
                     [this, &settingsAndLinks] { applyWords(settingsAndLinks); });
    column->addLayout(buttons);
    // No button is the default: Return in the field merges only through its own handler, and Esc stays Cancel.
    for (QPushButton* button : {m_cancel, m_discard, m_merge}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Return typed after
        // the password could then press one of them, Discard included.
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Cancel, Esc and the window's close keep the vault open with the change held; the studio lowers the question.
    QObject::connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only a deliberate click discards.
    QObject::connect(m_discard, &QPushButton::clicked, this, [this] { m_session.lockDiscardingChange(); });
    // The sheet goes once the merge has written and the vault locked.
    m_currentPassword->mergeThrough(*m_merge,
                                    [this](std::string_view password) { m_session.mergeWithPassword(password); });
    // Puts the cursor in the field so that the password can be typed at once. Merge stays disabled
    // until there is text, as mergeThrough left it.
    m_currentPassword->field()->setFocus(Qt::OtherFocusReason);
}

// Not null once the constructor has finished; the field belongs to the sheet and goes with it.
QLineEdit* VaultLockQuestionSheet::passwordField() const noexcept
{
    return m_currentPassword->field();
}

// The label exists from the start but stays hidden until a password is refused.
QLabel* VaultLockQuestionSheet::errorLabel() const noexcept
{
    return m_currentPassword->errorLabel();
}

// May run again while the user is typing: it changes only words and sizes, so a half-typed
// password and the enabled state of the buttons are kept.
void VaultLockQuestionSheet::applyWords(KeloStudioSettingsAndLinks& settingsAndLinks)
{
    namespace Style = KeloStudioStyle;
    const auto tr = Style::textIn(settingsAndLinks.language());
    // Read from the session on each call rather than stored. A sheet opened for a lock reads
    // "Merge and Lock"; when the flag turns true, the next call makes it "Merge and Quit".
    const bool quits = m_session.lockQuestionQuits();
    m_explanation->setText(
        quits ? tr("Enter the file's current master password to merge your change into it before the program quits; "
                   "nothing is written under the old one. Or discard your change and quit.",
                   "Program kapanmadan önce değişikliğinizi dosyayla birleştirmek için dosyanın geçerli ana "
                   "parolasını girin; eski parolayla hiçbir şey yazılmaz. Ya da değişikliğinizi atıp çıkın.")
              : tr("Enter the file's current master password to merge your change into it before the vault is "
                   "locked; nothing is written under the old one. Or discard your change and lock.",
                   "Kasa kilitlenmeden önce değişikliğinizi dosyayla birleştirmek için dosyanın geçerli ana "
                   "parolasını girin; eski parolayla hiçbir şey yazılmaz. Ya da değişikliğinizi atıp kilitleyin."));
    // The height fixed for the former text would cut off a longer one, so it is measured again
    // after setText. width() is already right during construction, because setFixedWidth resizes
    // the label at once.
    m_explanation->setFixedHeight(m_explanation->heightForWidth(m_explanation->width()));
    const QString discardText = quits ? tr("Discard Change and Quit", "Değişikliği At ve Çık")
                                      : tr("Discard Change and Lock", "Değişikliği At ve Kilitle");
    m_discard->setText(discardText);
    // Set together with the visible text, so that a screen reader does not go on announcing a lock
    // when the button now quits.
    m_discard->setAccessibleName(discardText);
    const QString mergeText =
        quits ? tr("Merge and Quit", "Birleştir ve Çık") : tr("Merge and Lock", "Birleştir ve Kilitle");
    m_merge->setText(Style::literalButtonText(mergeText));
    m_merge->setAccessibleName(mergeText);
    // The new labels may need another width; this tells the layout to ask both buttons for their
    // size again.
    m_discard->updateGeometry();
    m_merge->updateGeometry();
}
