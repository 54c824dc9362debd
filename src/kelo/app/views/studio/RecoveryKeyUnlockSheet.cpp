/*
 * Lets the user open a vault with its recovery key and choose a new master password in the same
 * step. The constructor builds one of two forms: with a recovery keyslot it makes the three fields
 * and the submit button, without one only a notice and Cancel. Each edit runs refresh, which
 * derives the key status, button state and error text from the fields and two members,
 * m_recovering and m_errorMessage. submit moves the secrets into buffers and hands them to the
 * session, whose callback either accepts the dialog or shows the error and leaves it open for
 * another try.
 */
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"
#include "kelo/app/views/kit/KeloSheetFrame.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "kelo/app/views/studio/KeloVaultFileMenu.h"
#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

// A field on glass, added to `block`. The recovery key is a secret too: no input method keeps it.
QLineEdit* keloRecoveryField(const QString& placeholder, bool secret, QVBoxLayout* block, QDialog& sheet)
{
    QLineEdit* field = KeloSheetFrame::addField(placeholder, secret, block, sheet);
    // This call replaces the field's whole set of hints, so all three are given together. They
    // apply to the key field as well, which is made with secret set to false.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return field;
}

} // namespace

// Widgets that belong to the recovery form are made only when the keyslot exists, so the other
// methods test m_key, m_new, m_keyStatus or m_submit for null before using them. The signals that
// lead to refresh are connected after m_error is built, since refresh always writes to it.
RecoveryKeyUnlockSheet::RecoveryKeyUnlockSheet(KeloStudioSession& session, KeloStudioVaultFiles& vaultFiles,
                                               KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
    , m_settingsAndLinks(settingsAndLinks)
{
    namespace Style = KeloStudioStyle;
    const VornLanguage language = settingsAndLinks.language();
    const auto tr = Style::textIn(language);
    const QString title = tr("Recover Vault with Offline Recovery Key", "Çevrimdışı Kurtarma Anahtarı ile Kasayı Kurtar");
    setWindowTitle(title);
    constexpr int contentWidth = sheetWidth - 2 * KeloSheetFrame::margin;
    QVBoxLayout* column = KeloSheetFrame::column(*this, sheetWidth);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    const QFont headline = Style::font(Style::headline, QFont::DemiBold);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("key.shield.fill"), QFontMetrics(headline).height(),
                                             Qt::white, devicePixelRatioF()));
    header->addWidget(symbol);
    auto* titleLabel = Style::plainLabel(title, headline, Qt::white, this);
    titleLabel->setWordWrap(true);
    header->addWidget(titleLabel, 1);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    close->setIcon(VornSymbolIcon::icon(QStringLiteral("xmark.circle.fill"), VornGlassTokens::textSecondary()));
    close->setIconSize(QSize(18, 18));
    close->setCursor(Qt::PointingHandCursor);
    close->setAccessibleName(tr("Close", "Kapat"));
    header->addWidget(close);
    column->addLayout(header);

    const QFont fieldLabel = Style::font(Style::caption2, QFont::DemiBold);
    // The file name as every vault surface shows it, inside a translated sentence.
    const std::string fileName = KeloVaultFileMenu::fileName(vaultFiles, vaultFiles.activeVaultURL()).toStdString();
    if (session.unlockMethods().hasRecoveryKeyslot()) {
        auto* intro = Style::plainLabel(
            tr("Paste your VORN-XXXX recovery key to unwrap the encrypted .vornrecovery keyslot, verify your vault, "
               "and set a brand-new master password.",
               "Şifreli .vornrecovery anahtar yuvasını açmak, kasanızı doğrulamak ve yeni bir ana parola belirlemek "
               "için VORN-XXXX kurtarma anahtarınızı girin."),
            Style::font(Style::caption), VornGlassTokens::textSecondary(), this);
        intro->setWordWrap(true);
        // A wrapped label's height depends on its width, so the width is fixed to the sheet's
        // inner width.
        intro->setFixedWidth(contentWidth);
        column->addWidget(intro);

        auto* keyBlock = new QVBoxLayout();
        keyBlock->setSpacing(4);
        auto* keyRow = new QHBoxLayout();
        keyRow->addWidget(Style::plainLabel(tr("Recovery Key", "Kurtarma Anahtarı"), fieldLabel,
                                            VornGlassTokens::textSecondary(), this));
        keyRow->addStretch(1);
        // Starts empty; refresh picks its text and colour once something is typed.
        m_keyStatus = Style::plainLabel(QString(), Style::font(Style::caption2, QFont::Normal, true),
                                        VornGlassTokens::success(), this);
        keyRow->addWidget(m_keyStatus);
        keyBlock->addLayout(keyRow);
        m_key = keloRecoveryField(QStringLiteral("VORN-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX"), false, keyBlock,
                                  *this);
        m_key->setAccessibleName(tr("Recovery Key", "Kurtarma Anahtarı"));
        m_key->setFont(Style::font(Style::caption + 1, QFont::Normal, true));
        column->addLayout(keyBlock);

        auto* newBlock = new QVBoxLayout();
        newBlock->setSpacing(4);
        newBlock->addWidget(Style::plainLabel(tr("New Master Password", "Yeni Ana Parola"), fieldLabel,
                                              VornGlassTokens::textSecondary(), this));
        m_new = keloRecoveryField(tr("Set new master password…", "Yeni ana parola belirleyin…"), true, newBlock, *this);
        m_preview = new IsolatedPasswordStrengthPreview(QString(), language, this);
        newBlock->addWidget(m_preview);
        column->addLayout(newBlock);

        auto* confirmBlock = new QVBoxLayout();
        confirmBlock->setSpacing(4);
        confirmBlock->addWidget(Style::plainLabel(tr("Confirm New Master Password", "Yeni Ana Parolayı Doğrula"),
                                                  fieldLabel, VornGlassTokens::textSecondary(), this));
        m_confirm = keloRecoveryField(tr("Repeat new master password…", "Yeni ana parolayı tekrar girin…"), true,
                                      confirmBlock, *this);
        column->addLayout(confirmBlock);
    } else {
        // The file name opens the Turkish sentence but falls inside the English one, so each
        // language gets a whole sentence instead of shared pieces.
        const std::string en = "No companion .vornrecovery keyslot exists for " + fileName +
                               ". Vaults created in v1.1.0+ or regenerated in Settings automatically include an "
                               "encrypted .vornrecovery file.";
        const std::string turkish = fileName +
                                    " için .vornrecovery kurtarma dosyası bulunamadı. v1.1.0+ ile oluşturulan veya "
                                    "Ayarlar'dan kurtarma anahtarı yenilenen kasalarda otomatik oluşturulur.";
        m_missing = Style::plainLabel(Style::text(en, turkish, language), Style::font(Style::caption),
                                      VornGlassTokens::warning(), this);
        m_missing->setWordWrap(true);
        m_missing->setFixedWidth(contentWidth);
        // These margins lie inside the fixed width, so the text wraps 20 pixels narrower than the
        // tinted box.
        m_missing->setContentsMargins(10, 10, 10, 10);
        m_missing->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
                                     .arg(Style::css(Style::withOpacity(VornGlassTokens::warning(), 0.12))));
        column->addWidget(m_missing);
    }

    m_error = Style::plainLabel(QString(), Style::font(Style::caption2), VornGlassTokens::danger(), this);
    m_error->setWordWrap(true);
    m_error->setFixedWidth(contentWidth);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new KeloSymbolGlassButton(QString(), tr("Cancel", "İptal"), false, this);
    m_cancel->setAccessibleName(tr("Cancel", "İptal"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Return in a field could
    // then press Cancel and close the sheet.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    if (session.unlockMethods().hasRecoveryKeyslot()) {
        const QString submitText = tr("Recover & Reset Password", "Kurtar & Parolayı Sıfırla");
        // Qt reads a single "&" in button text as a shortcut marker, and this label contains one,
        // so it goes through literalButtonText. The accessible name takes the plain string.
        m_submit = new KeloSymbolPrimaryButton(QString(), Style::literalButtonText(submitText), this);
        m_submit->setAccessibleName(submitText);
        // Return in a field starts no recovery.
        m_submit->setAutoDefault(false);
        buttons->addWidget(m_submit);
        QObject::connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
        // Any of the three fields can change whether submitting is allowed, so each one triggers
        // the full refresh.
        for (QLineEdit* field : {m_key, m_new, m_confirm}) {
            QObject::connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
        }
        QObject::connect(m_new, &QLineEdit::textChanged, m_preview, &IsolatedPasswordStrengthPreview::setPassword);
    }
    column->addLayout(buttons);

    // Cancel and the header's close button stay usable while a recovery runs, so the sheet can go
    // before its result arrives; the callback in submit allows for that.
    QObject::connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(close, &QToolButton::clicked, this, &QDialog::reject);
    if (m_key != nullptr) {
        // The sheet opens ready for the key; the header's close button would otherwise take the focus first.
        QWidget::setTabOrder(m_confirm, close);
        m_key->setFocus(Qt::OtherFocusReason);
    }
    // With the fields still empty, this first pass hides the key status and disables the submit
    // button.
    refresh();
}

// Judges only the typed text. The vault is not consulted, so a key can pass here and still be
// refused by the session.
bool RecoveryKeyUnlockSheet::keyIsValid() const
{
    if (m_key == nullptr) {
        return false;
    }
    // The buffer returned by read is a temporary that lives until the end of this statement, so
    // its view holds for the whole validate call.
    return RecoveryKeyCodec::validate(VornSecretField::read(*m_key).view());
}

bool RecoveryKeyUnlockSheet::passwordsMatch() const
{
    // Two empty fields are equal but do not count as a match. The comparison is exact, so "Abc1"
    // and "Abc1 " differ. m_confirm needs no null test, being made together with m_new.
    return m_new != nullptr && !m_new->text().isEmpty() && m_new->text() == m_confirm->text();
}

bool RecoveryKeyUnlockSheet::canSubmit() const
{
    // The keyslot is asked for again on each call, not remembered from construction. m_recovering
    // keeps a second recovery from starting while one is under way.
    return keyIsValid() && m_session.unlockMethods().hasRecoveryKeyslot() && passwordsMatch() && !m_recovering;
}

// Safe to call at any time, as it only derives what is shown from the current state. The language
// is read anew, but only the key status follows it; the other texts keep the language the sheet
// was built in.
void RecoveryKeyUnlockSheet::refresh()
{
    namespace Style = KeloStudioStyle;
    const VornLanguage language = m_settingsAndLinks.language();
    if (m_keyStatus != nullptr) {
        const bool typed = !m_key->text().isEmpty();
        const bool valid = keyIsValid();
        // An untouched field shows no status, so the user is not told of an invalid key before
        // typing one.
        m_keyStatus->setVisible(typed);
        m_keyStatus->setText(valid ? Style::text("Checksum valid", "Sağlama geçerli", language)
                                   : Style::text("Invalid checksum", "Geçersiz anahtar", language));
        Style::setTextColour(m_keyStatus, valid ? VornGlassTokens::success() : VornGlassTokens::danger());
    }
    if (m_submit != nullptr) {
        // During a recovery canSubmit is false, so the button is disabled and busy together.
        m_submit->setEnabled(canSubmit());
        m_submit->setBusy(m_recovering);
    }
    // Editing a field does not clear the message: it stays until the next submit resets it.
    m_error->setVisible(m_errorMessage.has_value());
    m_error->setText(m_errorMessage.value_or(QString()));
}

void RecoveryKeyUnlockSheet::submit()
{
    // The button's state dates from the last refresh, so the conditions are checked once more at
    // the click.
    if (!canSubmit()) {
        return;
    }
    // Set before the password fields are emptied, so a refresh caused by that change still sees a
    // recovery in progress.
    m_recovering = true;
    m_errorMessage.reset();
    refresh();
    // The key stays, so a mistyped one can be corrected (its field wipes it when the sheet goes); the new master
    // password is taken at once, not left in the fields until then.
    const VornSecureBuffer key = VornSecretField::read(*m_key);
    // Since both password fields are emptied, a failed attempt leaves the submit button disabled
    // until the new password has been typed twice again, even if the key was right.
    const VornSecureBuffer password = VornSecretField::take(*m_new);
    (void)VornSecretField::take(*m_confirm);
    // The callback holds this guarded pointer, which turns null when the sheet is deleted, in
    // place of a raw this.
    QPointer<RecoveryKeyUnlockSheet> self(this);
    // Both views point into buffers local to submit, so they are valid only until it returns,
    // while the callback may come later.
    m_session.recoverVaultWithRecoveryKey(
        key.view(), password.view(),
        [self](bool success, std::optional<std::string> message) {
            // The sheet may be gone by then (the window closed, the vault switched).
            if (self.isNull()) {
                return;
            }
            // Cleared before either refresh below, otherwise the button would stay busy and
            // disabled after the attempt ended.
            self->m_recovering = false;
            if (success) {
                self->refresh();
                // Closes the dialog with the accepted result, which sets a finished recovery apart
                // from Cancel and the close button.
                self->accept();
                return;
            }
            self->m_errorMessage = VornWidgetText::itemText(message.value_or(std::string()));
            self->refresh();
        });
}
