#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include "kelo/app/views/studio/RotateMasterPasswordSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kelo/app/views/studio/IsolatedPasswordStrengthPreview.h"
#include "kelo/app/views/studio/KeloStudioStyle.h"
#include "kelo/app/views/studio/KeloSymbolButton.h"
#include "kelo/app/views/studio/KeloGlassFieldRow.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"

namespace {

// A password field on glass, added to `column`.
QLineEdit* keloRotateSecretField(const QString& placeholder, QVBoxLayout* column, QWidget* parent)
{
    auto* row = new KeloGlassFieldRow(true, false, 8, 10, 7, parent);
    QLineEdit* field = row->lineEdit();
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    column->addWidget(row);
    return field;
}

} // namespace

RotateMasterPasswordSheet::RotateMasterPasswordSheet(KeloStudioViewModel& viewModel, QWidget* parent)
    : QDialog(parent)
    , m_viewModel(viewModel)
{
    namespace Style = KeloStudioStyle;
    const VornLanguage language = viewModel.language();
    const auto tr = [language](std::string_view en, std::string_view turkish) {
        return Style::text(en, turkish, language);
    };
    setWindowTitle(tr("Rotate Master Password", "Ana Parolayı Değiştir"));
    setFixedWidth(sheetWidth);
    new VornGroundBackground(VornProductPalette::deepEmerald, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* title = Style::plainLabel(tr("Rotate Master Password", "Ana Parolayı Değiştir"),
                                    Style::font(Style::headline, QFont::DemiBold), Qt::white, this);
    column->addWidget(title);
    auto* explanation = Style::plainLabel(
        tr("Re-encrypts your entire .vornvault with a fresh 32-byte salt, fresh nonce, and backup snapshot.",
           "Tüm .vornvault kasanızı yeni 32-baytlık salt, yeni nonce ve yedek anlık görüntüyle yeniden şifreler."),
        Style::font(Style::caption), VornGlassTokens::textSecondary(), this);
    explanation->setWordWrap(true);
    explanation->setFixedWidth(sheetWidth - 44);
    column->addWidget(explanation);

    m_current = keloRotateSecretField(tr("Current master password", "Mevcut ana parola"), column, this);
    m_new = keloRotateSecretField(tr("New master password", "Yeni ana parola"), column, this);
    m_preview = new IsolatedPasswordStrengthPreview(QString(), language, this);
    column->addWidget(m_preview);
    m_confirm = keloRotateSecretField(tr("Confirm new master password", "Yeni ana parolayı doğrula"), column, this);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new KeloSymbolGlassButton(QString(), tr("Cancel", "İptal"), false, this);
    m_cancel->setAccessibleName(tr("Cancel", "İptal"));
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
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    }
    QObject::connect(m_new, &QLineEdit::textChanged, m_preview, &IsolatedPasswordStrengthPreview::setPassword);
    // A failed rotation ends in an error toast; a successful one closes the sheet.
    const auto outcome = [this] {
        if (m_rotating && m_viewModel.toastMessage().has_value() && m_viewModel.toastIsError()) {
            m_rotating = false;
            refresh();
        }
    };
    QObject::connect(&viewModel, &KeloStudioViewModel::toastMessageChanged, this, outcome);
    QObject::connect(&viewModel, &KeloStudioViewModel::toastIsErrorChanged, this, outcome);
    refresh();
}

bool RotateMasterPasswordSheet::canSubmit() const
{
    const QString fresh = m_new->text();
    // Canonically equivalent spellings of one password count as equal.
    return !m_current->text().isEmpty() && !fresh.isEmpty() &&
           fresh.normalized(QString::NormalizationForm_C) == m_confirm->text().normalized(QString::NormalizationForm_C);
}

void RotateMasterPasswordSheet::refresh()
{
    m_submit->setEnabled(canSubmit() && !m_rotating);
}

void RotateMasterPasswordSheet::submit()
{
    if (!canSubmit() || m_rotating) {
        return;
    }
    m_rotating = true;
    refresh();
    QByteArray current = m_current->text().toUtf8();
    QByteArray fresh = m_new->text().toUtf8();
    m_viewModel.rotateMasterPassword(std::string_view(current.constData(), current.size()),
                                     std::string_view(fresh.constData(), fresh.size()));
    current.fill('\0');
    fresh.fill('\0');
}
