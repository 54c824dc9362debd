#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/VaultChangedOnDiskSheet.h"

#include <optional>
#include <string>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloSheetFrame.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornWidgetText.h"

VaultChangedOnDiskSheet::VaultChangedOnDiskSheet(KeloStudioContext& context, KeloStudioSession& session,
                                                 KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_session(session)
{
    namespace Style = KeloStudioStyle;
    const auto tr = Style::textIn(settingsAndLinks.language());
    const bool canKeepCopy = session.diskChanges().vaultConflict() && session.diskChanges().vaultConflict()->canKeepCopy;
    const int textWidth = sheetWidth - 2 * KeloSheetFrame::margin;
    setWindowTitle(tr("Vault Changed on Disk", "Kasa Diskte Değişti"));
    QVBoxLayout* column = KeloSheetFrame::column(*this, sheetWidth);
    column->addWidget(Style::plainLabel(tr("Vault Changed on Disk", "Kasa Diskte Değişti"),
                                        Style::font(Style::headline, QFont::DemiBold), Qt::white, this));

    const QString what = session.diskChanges().vaultConflict() ? QString::fromStdString(session.diskChanges().vaultConflict()->message) : QString();
    m_message = Style::plainLabel(what + QStringLiteral("."), Style::font(Style::callout), Qt::white, this);
    // A wrapped label in a fixed-size sheet is given one line's height unless told its own.
    const auto wrapTo = [textWidth](QLabel* label) {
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
        m_password = KeloSheetFrame::addField(tr("Current master password", "Geçerli ana parola"), true, column, *this);
        m_password->setObjectName(QStringLiteral("vaultChanged.password"));
        m_error = Style::plainLabel(QString(), Style::font(Style::caption), VornGlassTokens::danger(), this);
        m_error->setObjectName(QStringLiteral("vaultChanged.error"));
        m_error->setWordWrap(true);
        m_error->setFixedWidth(textWidth);
        m_error->hide();
        column->addWidget(m_error);
    }

    auto* buttons = new QHBoxLayout();
    m_later = new KeloSymbolGlassButton(QString(), tr("Decide Later", "Sonra Karar Ver"), false, this);
    m_later->setAccessibleName(tr("Decide Later", "Sonra Karar Ver"));
    buttons->addWidget(m_later);
    buttons->addStretch(1);
    if (canKeepCopy) {
        m_keepCopy = new KeloSymbolGlassButton(QString(), tr("Keep My Version as a Copy", "Sürümümü Kopya Olarak Sakla"),
                                               false, this);
        m_keepCopy->setAccessibleName(tr("Keep My Version as a Copy", "Sürümümü Kopya Olarak Sakla"));
        m_keepCopy->setAutoDefault(false);
        buttons->addWidget(m_keepCopy);
    }
    const QString mergeText =
        canKeepCopy ? tr("Merge My Changes", "Değişikliklerimi Birleştir") : tr("Open & Merge", "Aç ve Birleştir");
    m_merge = new KeloSymbolPrimaryButton(QString(), Style::literalButtonText(mergeText), this);
    m_merge->setAccessibleName(mergeText);
    m_merge->setAutoDefault(false);
    m_later->setAutoDefault(false);
    buttons->addWidget(m_merge);
    column->addLayout(buttons);

    // Each choice closes the sheet; the view model's outcome (a toast, the sheet again) says what happened.
    QObject::connect(m_later, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(m_merge, &QPushButton::clicked, this, [this] {
        if (m_password != nullptr) {
            mergeWithPassword();
            return;
        }
        m_session.diskChanges().mergeWithVaultOnDisk();
        accept();
    });
    if (m_password != nullptr) {
        m_merge->setEnabled(false);
        QObject::connect(m_password, &QLineEdit::textChanged, this,
                         [this] { m_merge->setEnabled(!m_merging && !m_password->text().isEmpty()); });
        QObject::connect(m_password, &QLineEdit::returnPressed, this, [this] { mergeWithPassword(); });
        // A password the file does not open with comes back as the context's error toast: said here, where the
        // user looks, and the sheet takes another. A merge that succeeds ends the conflict, and the sheet with it.
        QObject::connect(&context, &KeloStudioContext::toastMessageChanged, this, [this] { showError(); });
        m_password->setFocus(Qt::OtherFocusReason);
    }
    if (m_keepCopy != nullptr) {
        QObject::connect(m_keepCopy, &QPushButton::clicked, this, [this] {
            m_session.diskChanges().keepVersionAsCopy();
            accept();
        });
    }
}

VaultChangedOnDiskSheet::~VaultChangedOnDiskSheet()
{
    if (m_password != nullptr) {
        (void)VornSecretField::take(*m_password);
    }
}

void VaultChangedOnDiskSheet::mergeWithPassword()
{
    if (m_merging || m_password->text().isEmpty()) {
        return;
    }
    const VornSecureBuffer password = VornSecretField::take(*m_password);
    m_merging = true;
    m_merge->setEnabled(false);
    // Cleared, so that the same refusal said again is seen as new.
    m_context.setToastMessage(std::nullopt);
    m_session.diskChanges().mergeWithVaultOnDisk(password.view());
}

void VaultChangedOnDiskSheet::showError()
{
    const std::optional<std::string>& message = m_context.toastMessage();
    if (!m_merging || !message || !m_context.toastIsError()) {
        return;
    }
    m_merging = false;
    m_error->setText(VornWidgetText::itemText(*message));
    m_error->setFixedHeight(m_error->heightForWidth(m_error->width()));
    m_error->show();
    adjustSize();
    m_merge->setEnabled(!m_password->text().isEmpty());
    m_password->setFocus(Qt::OtherFocusReason);
}
