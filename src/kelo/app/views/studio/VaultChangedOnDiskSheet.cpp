/*
 * Shows a save conflict in one of two forms, chosen once in the constructor from the conflict's
 * canKeepCopy. If a copy can be kept, the merge and copy buttons act on the session's disk changes
 * and close the sheet at once. Otherwise a VaultCurrentPasswordField is added, and it drives the
 * merge button and passes the typed password on; that path does not close the sheet here.
 * m_currentPassword and m_keepCopy record the form: one of them is set and the other stays null.
 */
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/VaultChangedOnDiskSheet.h"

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

VaultChangedOnDiskSheet::VaultChangedOnDiskSheet(KeloStudioContext& context, KeloStudioSession& session,
                                                 KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
{
    namespace Style = KeloStudioStyle;
    const auto tr = Style::textIn(settingsAndLinks.language());
    // The conflict is tested before it is read; with none, this is false and the password form is
    // built. The value is not read again, so a later change in the conflict does not alter a sheet
    // already built.
    const bool canKeepCopy = session.diskChanges().vaultConflict() && session.diskChanges().vaultConflict()->canKeepCopy;
    const int textWidth = sheetWidth - 2 * KeloSheetFrame::margin;
    setWindowTitle(tr("Vault Changed on Disk", "Kasa Diskte Değişti"));
    QVBoxLayout* column = KeloSheetFrame::column(*this, sheetWidth);
    column->addWidget(Style::plainLabel(tr("Vault Changed on Disk", "Kasa Diskte Değişti"),
                                        Style::font(Style::headline, QFont::DemiBold), Qt::white, this));

    // The full stop is added below, so the conflict's message has to come without one.
    const QString what = session.diskChanges().vaultConflict() ? QString::fromStdString(session.diskChanges().vaultConflict()->message) : QString();
    m_message = Style::plainLabel(what + QStringLiteral("."), Style::font(Style::callout), Qt::white, this);
    // A wrapped label in a fixed-size sheet is given one line's height unless told its own.
    const auto wrapTo = [textWidth](QLabel* label) {
        // Wrapping must be on before the height is asked for, or the label would answer with its
        // unwrapped height. The height is fixed for the text held at this moment, so the text has
        // to be set first.
        label->setWordWrap(true);
        label->setFixedWidth(textWidth);
        label->setFixedHeight(label->heightForWidth(textWidth));
    };
    wrapTo(m_message);
    column->addWidget(m_message);

    auto* explanation = Style::plainLabel(
        canKeepCopy ? tr("Your change is not saved yet and is still here. Merge it into the file as it is now (an "
                         "item changed on both sides is kept twice, nothing is dropped), or keep your version as a "
                         "separate copy beside it.",
                         "Değişikliğiniz henüz kaydedilmedi ve hâlâ burada. Dosyanın şimdiki hâliyle birleştirin (iki "
                         "tarafta da değişen bir öğe iki kez saklanır, hiçbir şey atılmaz) ya da kendi sürümünüzü "
                         "yanında ayrı bir kopya olarak saklayın.")
                    : tr("Its master password was changed elsewhere. Enter the current master password to merge your "
                         "change into the file; nothing is written under the old one.",
                         "Ana parolası başka bir yerde değiştirildi. Değişikliğinizi dosyayla birleştirmek için "
                         "geçerli ana parolayı girin; eski parolayla hiçbir şey yazılmaz."),
        Style::font(Style::caption), VornGlassTokens::textSecondary(), this);
    wrapTo(explanation);
    column->addWidget(explanation);

    if (!canKeepCopy) {
        // The field adds itself to the column, so creating it here places it under the explanation
        // and above the buttons. The prefix names its parts vaultChanged.password and
        // vaultChanged.error.
        m_currentPassword =
            new VaultCurrentPasswordField(context, tr("Current master password", "Geçerli ana parola"),
                                          QStringLiteral("vaultChanged"), textWidth, *column, *this);
    }

    auto* buttons = new QHBoxLayout();
    m_later = new KeloSymbolGlassButton(QString(), tr("Decide Later", "Sonra Karar Ver"), false, this);
    m_later->setAccessibleName(tr("Decide Later", "Sonra Karar Ver"));
    buttons->addWidget(m_later);
    // The stretch keeps Decide Later at the left, apart from the buttons that act.
    buttons->addStretch(1);
    if (canKeepCopy) {
        // Left null in the password form, which also skips its connection further down.
        m_keepCopy = new KeloSymbolGlassButton(QString(), tr("Keep My Version as a Copy", "Sürümümü Kopya Olarak Sakla"),
                                               false, this);
        m_keepCopy->setAccessibleName(tr("Keep My Version as a Copy", "Sürümümü Kopya Olarak Sakla"));
        m_keepCopy->setAutoDefault(false);
        buttons->addWidget(m_keepCopy);
    }
    const QString mergeText =
        canKeepCopy ? tr("Merge My Changes", "Değişikliklerimi Birleştir") : tr("Open & Merge", "Aç ve Birleştir");
    // Qt would take the & of "Open & Merge" for a shortcut marker, hence literalButtonText for the
    // label and the plain string for the accessible name.
    m_merge = new KeloSymbolPrimaryButton(QString(), Style::literalButtonText(mergeText), this);
    m_merge->setAccessibleName(mergeText);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
    // one. In the password form Return already has its own handler in the field, so one key press
    // would act twice.
    m_merge->setAutoDefault(false);
    m_later->setAutoDefault(false);
    buttons->addWidget(m_merge);
    column->addLayout(buttons);

    // Each choice closes the sheet; the view model's outcome (a toast, the sheet again) says what happened.
    QObject::connect(m_later, &QPushButton::clicked, this, &QDialog::reject);
    // mergeThrough disables the merge button until the field holds text, then routes both its
    // click and Return to the lambda. The password is a view that is valid only during the call,
    // so it is passed straight on.
    if (m_currentPassword != nullptr) {
        // A merge that succeeds ends the conflict, and the sheet with it; a refused password leaves it for another.
        m_currentPassword->mergeThrough(
            *m_merge, [this](std::string_view password) { m_session.diskChanges().mergeWithVaultOnDisk(password); });
        m_currentPassword->field()->setFocus(Qt::OtherFocusReason);
    } else {
        // No password is needed in this form. accept() follows whatever the merge came to, as no
        // result is looked at here.
        QObject::connect(m_merge, &QPushButton::clicked, this, [this] {
            m_session.diskChanges().mergeWithVaultOnDisk();
            accept();
        });
    }
    // The copy is asked for first and the sheet closed after it, in the same order as the merge
    // above.
    if (m_keepCopy != nullptr) {
        QObject::connect(m_keepCopy, &QPushButton::clicked, this, [this] {
            m_session.diskChanges().keepVersionAsCopy();
            accept();
        });
    }
}

// Null in the form that offers a copy, so callers must check before use.
QLineEdit* VaultChangedOnDiskSheet::passwordField() const noexcept
{
    return m_currentPassword != nullptr ? m_currentPassword->field() : nullptr;
}

// Null under the same condition as passwordField().
QLabel* VaultChangedOnDiskSheet::errorLabel() const noexcept
{
    return m_currentPassword != nullptr ? m_currentPassword->errorLabel() : nullptr;
}
