/*
 * Builds the password change form, decides when its submit button may be pressed, and hands the
 * passwords to the session. An edit in a field passes through refresh(), which joins canSubmit()
 * with the session's own rotating flag; the session's change signal leads there too. submit()
 * tests the same two conditions again, empties the fields and starts the rotation. Nothing here
 * closes the sheet after a submit: only Cancel is wired to a close.
 */
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/RotateMasterPasswordSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"
#include "kelo/app/views/kit/KeloSheetFrame.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornSecretField.h"

// The context and session are kept by reference, so both must outlive the sheet. The settings are
// read only here, for the language; the texts do not follow a later change of it.
RotateMasterPasswordSheet::RotateMasterPasswordSheet(KeloStudioContext& context, KeloStudioSession& session,
                                                     KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_session(session)
{
    namespace Style = KeloStudioStyle;
    const VornLanguage language = settingsAndLinks.language();
    const auto tr = Style::textIn(language);
    setWindowTitle(tr("Rotate Master Password", "Ana Parolayı Değiştir"));
    QVBoxLayout* column = KeloSheetFrame::column(*this, sheetWidth);
    auto* title = Style::plainLabel(tr("Rotate Master Password", "Ana Parolayı Değiştir"),
                                    Style::font(Style::headline, QFont::DemiBold), Qt::white, this);
    column->addWidget(title);
    auto* explanation = Style::plainLabel(
        tr("Re-encrypts your entire .vornvault with a fresh 32-byte salt, fresh nonce, and backup snapshot.",
           "Tüm .vornvault kasanızı yeni 32-baytlık salt, yeni nonce ve yedek anlık görüntüyle yeniden şifreler."),
        Style::font(Style::caption), VornGlassTokens::textSecondary(), this);
    explanation->setWordWrap(true);
    explanation->setFixedWidth(sheetWidth - 2 * KeloSheetFrame::margin);
    column->addWidget(explanation);

    m_current = KeloSheetFrame::addField(tr("Current master password", "Mevcut ana parola"), true, column, *this);
    m_new = KeloSheetFrame::addField(tr("New master password", "Yeni ana parola"), true, column, *this);
    // Starts on an empty password and is fed by the new field's textChanged below. Created between
    // the two addField calls because the column stacks widgets in the order they are added.
    m_preview = new IsolatedPasswordStrengthPreview(QString(), language, this);
    column->addWidget(m_preview);
    m_confirm = KeloSheetFrame::addField(tr("Confirm new master password", "Yeni ana parolayı doğrula"), true, column,
                                         *this);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new KeloSymbolGlassButton(QString(), tr("Cancel", "İptal"), false, this);
    m_cancel->setAccessibleName(tr("Cancel", "İptal"));
    // Qt reads a single & in button text as a shortcut marker, so the label goes through
    // literalButtonText while the accessible name takes the plain string.
    m_submit = new KeloSymbolPrimaryButton(QString(), Style::literalButtonText(tr("Rotate & Re-Encrypt",
                                                                                  "Değiştir & Yeniden Şifrele")),
                                           this);
    m_submit->setAccessibleName(tr("Rotate & Re-Encrypt", "Değiştir & Yeniden Şifrele"));
    // Return in a field submits nothing here.
    m_submit->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);

    QObject::connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    for (QLineEdit* field : {m_current, m_new, m_confirm}) {
        // Typing here is activity: the idle lock must not close the vault under a half-typed password change.
        QObject::connect(field, &QLineEdit::textChanged, this, [this] {
            // Runs for the three fields alike, since the current password counts in canSubmit() as
            // much as the new pair.
            m_context.touchActivity();
            refresh();
        });
    }
    QObject::connect(m_new, &QLineEdit::textChanged, m_preview, &IsolatedPasswordStrengthPreview::setPassword);
    // A rotation that starts or ends changes no text, so the button needs this signal as well as
    // the fields'.
    QObject::connect(&session, &KeloStudioSession::isRotatingMasterPasswordChanged, this, [this] { refresh(); });
    // The connections fire only on a change; this first call disables the button while the fields
    // are empty.
    refresh();
}

// The confirmation needs no empty check of its own, as it must equal a new password that is not
// empty. For example, é typed as one code point matches e followed by a combining acute accent.
// The new password is not compared with the current one.
bool RotateMasterPasswordSheet::canSubmit() const
{
    // Canonically equivalent spellings of one password count as equal.
    return !m_current->text().isEmpty() && !m_new->text().isEmpty() &&
           VornSecretField::canonicallyEqual(*m_new, *m_confirm);
}

bool RotateMasterPasswordSheet::isRotating() const
{
    return m_session.isRotatingMasterPassword();
}

void RotateMasterPasswordSheet::refresh()
{
    m_submit->setEnabled(canSubmit() && !isRotating());
}

void RotateMasterPasswordSheet::submit()
{
    // Tested before anything is taken, so a call in the wrong state leaves the typed text in
    // place.
    if (!canSubmit() || isRotating()) {
        return;
    }
    // Taken, not read: the passwords must not wait in the fields for the sheet to close. A wrong current password
    // is typed again.
    const VornSecureBuffer current = VornSecretField::take(*m_current);
    const VornSecureBuffer fresh = VornSecretField::take(*m_new);
    (void)VornSecretField::take(*m_confirm);
    // Both views point into the local buffers above, which end with this method, so they must not
    // be kept beyond the call.
    m_session.rotateMasterPassword(current.view(), fresh.view());
}
