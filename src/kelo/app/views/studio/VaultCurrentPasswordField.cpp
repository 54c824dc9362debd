#include "kelo/app/views/studio/VaultCurrentPasswordField.h"

#include <optional>
#include <string>
#include <utility>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/views/kit/KeloSheetFrame.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornWidgetText.h"

VaultCurrentPasswordField::VaultCurrentPasswordField(KeloStudioContext& context, const QString& placeholder,
                                                     const QString& namePrefix, int textWidth, QVBoxLayout& column,
                                                     QDialog& sheet)
    : QWidget(&sheet)
    , m_context(context)
    , m_sheet(sheet)
{
    namespace Style = KeloStudioStyle;
    // Spaced as the sheet's own column, so that the field and its error line stand as they would in it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(column.spacing());
    m_field = KeloSheetFrame::addField(placeholder, true, layout, sheet);
    m_field->setObjectName(namePrefix + QStringLiteral(".password"));
    m_error = Style::plainLabel(QString(), Style::font(Style::caption), VornGlassTokens::danger(), this);
    m_error->setObjectName(namePrefix + QStringLiteral(".error"));
    m_error->setWordWrap(true);
    m_error->setFixedWidth(textWidth);
    m_error->hide();
    layout->addWidget(m_error);
    column.addWidget(this);
}

VaultCurrentPasswordField::~VaultCurrentPasswordField()
{
    // The field emptied as the sheet goes is no edit for the button to follow.
    QObject::disconnect(m_field, nullptr, this, nullptr);
    (void)VornSecretField::take(*m_field);
}

void VaultCurrentPasswordField::mergeThrough(QPushButton& button, Merge merge)
{
    m_button = &button;
    m_merge = std::move(merge);
    m_button->setEnabled(false);
    QObject::connect(m_button, &QPushButton::clicked, this, [this] { this->merge(); });
    QObject::connect(m_field, &QLineEdit::returnPressed, this, [this] { this->merge(); });
    QObject::connect(m_field, &QLineEdit::textChanged, this, [this] { enableButton(); });
    // Whether a toast is an error is set before its text, so the text's change carries both: a refusal that follows
    // a toast of another kind is said, and a toast of another kind is not taken for a refusal.
    QObject::connect(&m_context, &KeloStudioContext::toastMessageChanged, this, [this] { showError(); });
}

void VaultCurrentPasswordField::merge()
{
    if (m_merging || m_field->text().isEmpty()) {
        return;
    }
    const VornSecureBuffer password = VornSecretField::take(*m_field);
    m_merging = true;
    m_button->setEnabled(false);
    // Cleared, so that the same refusal said again is seen as new.
    m_context.setToastMessage(std::nullopt);
    m_merge(password.view());
}

void VaultCurrentPasswordField::showError()
{
    const std::optional<std::string>& message = m_context.toastMessage();
    if (!m_merging || !message || !m_context.toastIsError()) {
        return;
    }
    m_merging = false;
    m_error->setText(VornWidgetText::itemText(*message));
    m_error->setFixedHeight(m_error->heightForWidth(m_error->width()));
    m_error->show();
    m_sheet.adjustSize();
    enableButton();
    m_field->setFocus(Qt::OtherFocusReason);
}

void VaultCurrentPasswordField::enableButton()
{
    m_button->setEnabled(!m_merging && !m_field->text().isEmpty());
}
