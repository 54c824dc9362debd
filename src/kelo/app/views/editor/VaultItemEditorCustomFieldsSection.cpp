#include "kelo/app/views/editor/VaultItemEditorCustomFieldsSection.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

namespace Controls = VaultItemEditorControls;

VaultItemEditorCustomFieldsSection::VaultItemEditorCustomFieldsSection(VaultItemEditorUIState& state,
                                                                       KeloStudioViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_viewModel(viewModel)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    VornGlassCard* card = Controls::sectionCard(8, this);
    m_card = card;
    outer->addWidget(card);
    QVBoxLayout* stack = card->contentLayout();
    auto* header = new QHBoxLayout();
    m_header = Controls::fieldLabel({}, card);
    m_addButton = Controls::glassButton(QStringLiteral("editor.fields.add"), false, card);
    header->addWidget(m_header);
    header->addStretch(1);
    header->addWidget(m_addButton);
    stack->addLayout(header);
    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    stack->addLayout(m_rowsLayout);
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_state.addCustomField(); });
    refresh();
}

void VaultItemEditorCustomFieldsSection::rebuildRows()
{
    // Later, not now: the row's own remove button may be the one whose click got here.
    for (Row& row : m_rows) {
        m_rowsLayout->removeWidget(row.widget);
        row.widget->hide();
        row.widget->deleteLater();
    }
    m_rows.clear();
    const VornLanguage language = m_viewModel.language();
    for (const CustomSecretField& field : m_state.draft().customFields) {
        Row row{field.id, new QWidget(m_card), nullptr, nullptr, nullptr};
        auto* layout = new QHBoxLayout(row.widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        row.label = Controls::lineEdit(QStringLiteral("editor.fields.label"),
                                       Controls::localized("Label", "Etiket", language), 0, row.widget);
        row.label->setFixedWidth(labelFieldWidth);
        row.label->setAccessibleName(row.label->placeholderText());
        row.value = Controls::lineEdit(QStringLiteral("editor.fields.value"),
                                       Controls::localized("Value", "Değer", language), 0, row.widget);
        row.value->setAccessibleName(row.value->placeholderText());
        // A smaller size than the main fields, so a usual label fits the narrow label column.
        for (QLineEdit* field : {row.label, row.value}) {
            field->setStyleSheet(field->styleSheet() + QStringLiteral(" QLineEdit { font-size: 11pt; }"));
        }
        row.concealed = Controls::bareToggle(QStringLiteral("editor.fields.concealed"), row.widget);
        const QString tip = Controls::localized("Conceal value", "Değeri gizle", language);
        row.concealed->setToolTip(tip);
        row.concealed->setAccessibleName(tip);
        QToolButton* remove = Controls::symbolButton(QStringLiteral("editor.fields.remove"),
                                                     QStringLiteral("minus.circle.fill"), VornGlassTokens::danger(), 16,
                                                     row.widget);
        remove->setAccessibleName(Controls::localized("Remove", "Kaldır", language));
        layout->addWidget(row.label);
        layout->addWidget(row.value, 1);
        layout->addWidget(row.concealed);
        layout->addWidget(remove);

        const VornUUID id = field.id;
        const auto editField = [this, id](const std::function<void(CustomSecretField&)>& change) {
            m_state.editDraft([&](VaultItem& draft) {
                for (CustomSecretField& candidate : draft.customFields) {
                    if (candidate.id == id) {
                        change(candidate);
                    }
                }
            });
        };
        connect(row.label, &QLineEdit::textEdited, this, [editField](const QString& text) {
            editField([&](CustomSecretField& f) { f.label = Controls::utf8(text); });
        });
        connect(row.value, &QLineEdit::textEdited, this, [editField](const QString& text) {
            editField([&](CustomSecretField& f) { f.value = Controls::utf8(text); });
        });
        connect(row.concealed, &QCheckBox::clicked, this,
                [editField](bool on) { editField([on](CustomSecretField& f) { f.isConcealed = on; }); });
        connect(remove, &QToolButton::clicked, this, [this, id] { m_state.removeCustomField(id); });
        m_rowsLayout->addWidget(row.widget);
        m_rows.push_back(row);
    }
}

void VaultItemEditorCustomFieldsSection::refresh()
{
    const VornLanguage language = m_viewModel.language();
    m_header->setText(Controls::localized("Custom Fields", "Özel Alanlar", language));
    Controls::setButtonText(m_addButton, Controls::localized("Add Field", "Alan Ekle", language));
    const std::vector<CustomSecretField>& fields = m_state.draft().customFields;
    bool sameRows = m_rows.size() == fields.size();
    for (std::size_t i = 0; sameRows && i < fields.size(); ++i) {
        sameRows = m_rows[i].id == fields[i].id;
    }
    if (!sameRows || m_rowsLanguage != language) {
        m_rowsLanguage = language;
        rebuildRows();
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Controls::setText(m_rows[i].label, fields[i].label);
        Controls::setText(m_rows[i].value, fields[i].value);
        m_rows[i].concealed->setChecked(fields[i].isConcealed);
    }
}
