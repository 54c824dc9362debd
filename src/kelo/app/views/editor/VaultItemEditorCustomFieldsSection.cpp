/*
 * Lays out the custom fields card and hands its rows to a VaultItemEditorPairRows bound to the
 * draft's customFields. The add button changes only the editor state; refresh() puts the current
 * texts and rows on the widgets, and the constructor ends with it.
 */
#include "kelo/app/views/editor/VaultItemEditorCustomFieldsSection.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "vornkit/desktop/design/VornGlassCard.h"

namespace Controls = VaultItemEditorControls;

// The base class is set up first, so m_card and m_state are ready for the members built here. The
// member pointers tell the shared row code which list to show, which members of an entry to edit
// and how to remove one.
VaultItemEditorCustomFieldsSection::VaultItemEditorCustomFieldsSection(VaultItemEditorUIState& state,
                                                                       KeloStudioSettingsAndLinks& settingsAndLinks,
                                                                       QWidget* parent)
    : VaultItemEditorSection(state, settingsAndLinks, 8, parent)
    , m_header(Controls::fieldLabel({}, m_card))
    , m_addButton(Controls::glassButton(QStringLiteral("editor.fields.add"), false, m_card))
    , m_rows(state, m_card,
             {&VaultItem::customFields, &CustomSecretField::label, &CustomSecretField::value,
              &CustomSecretField::isConcealed, &VaultItemEditorUIState::removeCustomField},
             {.keyName = QStringLiteral("editor.fields.label"),
              .valueName = QStringLiteral("editor.fields.value"),
              .flagName = QStringLiteral("editor.fields.concealed"),
              .removeName = QStringLiteral("editor.fields.remove"),
              .keyWidth = labelFieldWidth,
              .monospacedPoints = 0,
              // A smaller size than the main fields, so a usual label fits the narrow label column.
              .extraStyle = QStringLiteral(" QLineEdit { font-size: 11pt; }"),
              .rowSpacing = 8},
             [](VornLanguage language) {
                 // The same two words fill the first two and the last two texts; the .env block
                 // passes different wordings there.
                 const QString label = Controls::localized("Label", "Etiket", language);
                 const QString value = Controls::localized("Value", "Değer", language);
                 return VaultItemEditorPairRows<CustomSecretField>::Texts{
                     label, value, Controls::localized("Conceal value", "Değeri gizle", language), label, value};
             })
{
    // The heading goes in before the rows and so stays above them.
    stack()->addLayout(Controls::headerRow(m_header, {m_addButton}));
    stack()->addLayout(m_rows.layout());
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_state.addCustomField(); });
    // The heading and the button were created empty and get their first texts here.
    refresh();
}

// Safe to repeat: it sets texts on widgets that already exist, so a language change needs nothing
// more than another call.
void VaultItemEditorCustomFieldsSection::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    m_header->setText(Controls::localized("Custom Fields", "Özel Alanlar", language));
    Controls::setButtonText(m_addButton, Controls::localized("Add Field", "Alan Ekle", language));
    m_rows.refresh(language);
}
