#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/VaultChangedOnDiskSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloSheetFrame.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

VaultChangedOnDiskSheet::VaultChangedOnDiskSheet(KeloStudioSession& session,
                                                 KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
{
    namespace Style = KeloStudioStyle;
    const auto tr = Style::textIn(settingsAndLinks.language());
    const bool canKeepCopy = session.vaultConflict() && session.vaultConflict()->canKeepCopy;
    const int textWidth = sheetWidth - 2 * KeloSheetFrame::margin;
    setWindowTitle(tr("Vault Changed on Disk", "Kasa Diskte Değişti"));
    QVBoxLayout* column = KeloSheetFrame::column(*this, sheetWidth);
    column->addWidget(Style::plainLabel(tr("Vault Changed on Disk", "Kasa Diskte Değişti"),
                                        Style::font(Style::headline, QFont::DemiBold), Qt::white, this));

    const QString what = session.vaultConflict() ? QString::fromStdString(session.vaultConflict()->message) : QString();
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
        canKeepCopy ? tr("Your change was not saved and is still here. Reload the file and apply your change again, "
                         "or keep your version as a separate copy beside it.",
                         "Değişikliğiniz kaydedilmedi ve hâlâ burada. Dosyayı yeniden yükleyip değişikliğinizi yeniden "
                         "yapın ya da kendi sürümünüzü yanında ayrı bir kopya olarak saklayın.")
                    : tr("Its master password was changed elsewhere, so your change cannot be saved. Lock the vault "
                         "and unlock it with the current master password, then apply your change again.",
                         "Ana parolası başka bir yerde değiştirildiği için değişikliğiniz kaydedilemiyor. Kasayı "
                         "kilitleyip geçerli ana parolayla açın, sonra değişikliğinizi yeniden yapın."),
        Style::font(Style::caption), VornGlassTokens::textSecondary(), this);
    wrapTo(explanation);
    column->addWidget(explanation);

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
    const QString reloadText =
        canKeepCopy ? tr("Reload from Disk", "Diskten Yeniden Yükle") : tr("Lock & Unlock Again", "Kilitle ve Yeniden Aç");
    m_reload = new KeloSymbolPrimaryButton(QString(), Style::literalButtonText(reloadText), this);
    m_reload->setAccessibleName(reloadText);
    m_reload->setAutoDefault(false);
    m_later->setAutoDefault(false);
    buttons->addWidget(m_reload);
    column->addLayout(buttons);

    // Each choice closes the sheet; the view model's outcome (a toast, the lock screen) says what happened.
    QObject::connect(m_later, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(m_reload, &QPushButton::clicked, this, [this] {
        m_session.reloadVaultFromDisk();
        accept();
    });
    if (m_keepCopy != nullptr) {
        QObject::connect(m_keepCopy, &QPushButton::clicked, this, [this] {
            m_session.keepVersionAsCopy();
            accept();
        });
    }
}
