/*
 * Edits the fields common to all kinds of item: two pickers side by side, then title and tags.
 * User input flows from the widgets into the editor state, and refresh() carries state and
 * translated texts back to the widgets. The handlers use signals that Qt emits for user actions
 * only, so a refresh does not write to the draft again. Both directions rely on each picker's rows
 * being in the order of its allCases list.
 */
#include "kelo/app/views/editor/VaultItemEditorCommonSection.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "vornkit/desktop/design/VornGlassCard.h"

namespace Controls = VaultItemEditorControls;

VaultItemEditorCommonSection::VaultItemEditorCommonSection(VaultItemEditorUIState& state,
                                                           KeloStudioSettingsAndLinks& settingsAndLinks,
                                                           QWidget* parent)
    : VaultItemEditorSection(state, settingsAndLinks, Controls::rowSpacing, parent)
{
    VornGlassCard* card = m_card;
    QVBoxLayout* stack = m_card->contentLayout();

    m_kindLabel = Controls::fieldLabel({}, card);
    m_kindPicker = Controls::picker(QStringLiteral("editor.kind"), card);
    // Row i stands for allCases[i], which the handler and refresh() both count on; sorting the
    // picker or inserting a row would select the wrong kind. The text is empty until refresh()
    // supplies the translation. fromUtf8 gets no length, so the raw value must be null-terminated.
    for (VaultItemKind kind : VaultItemKinds::allCases) {
        m_kindPicker->addItem(QString(), QString::fromUtf8(rawValue(kind).data()));
    }
    m_environmentLabel = Controls::fieldLabel({}, card);
    m_environmentPicker = Controls::picker(QStringLiteral("editor.environment"), card);
    for (SecretEnvironment environment : SecretEnvironments::allCases) {
        m_environmentPicker->addItem(QString(), QString::fromUtf8(rawValue(environment).data()));
    }
    auto* pickers = new QHBoxLayout();
    pickers->setSpacing(Controls::rowSpacing);
    QWidget* kindColumn = Controls::labelled(m_kindLabel, m_kindPicker, card);
    QWidget* environmentColumn = Controls::labelled(m_environmentLabel, m_environmentPicker, card);
    kindColumn->setFixedWidth(pickerWidth);
    environmentColumn->setFixedWidth(pickerWidth);
    pickers->addWidget(kindColumn);
    pickers->addWidget(environmentColumn);
    // Both columns have a fixed width of 190, so this stretch absorbs the rest and keeps them
    // together at the left.
    pickers->addStretch(1);
    stack->addLayout(pickers);

    m_titleLabel = Controls::fieldLabel({}, card);
    m_titleField = Controls::lineEdit(QStringLiteral("editor.title"), {}, 0, card);
    stack->addWidget(Controls::labelled(m_titleLabel, m_titleField, card));
    m_tagsLabel = Controls::fieldLabel({}, card);
    m_tagsField = Controls::lineEdit(QStringLiteral("editor.tags"), QStringLiteral("prod, dev, 2fa"), 0, card);
    stack->addWidget(Controls::labelled(m_tagsLabel, m_tagsField, card));

    // activated fires when the user picks a row, not on setCurrentIndex. With currentIndexChanged,
    // the selection made by refresh() would come back here as an edit.
    connect(m_kindPicker, &QComboBox::activated, this, [this](int index) {
        // Turns the row back into a kind: row 2 gives allCases.at(2). at() throws on an index
        // outside the list instead of reading past it.
        const auto kind = VaultItemKinds::allCases.at(static_cast<std::size_t>(index));
        m_state.editDraft([kind](VaultItem& draft) { draft.kind = kind; });
    });
    connect(m_environmentPicker, &QComboBox::activated, this, [this](int index) {
        const auto environment = SecretEnvironments::allCases.at(static_cast<std::size_t>(index));
        m_state.editDraft([environment](VaultItem& draft) { draft.environment = environment; });
    });
    // textEdited, unlike textChanged, stays silent when the program sets the text, so filling the
    // field in refresh() does not count as typing.
    connect(m_titleField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.editDraft([&](VaultItem& draft) { draft.title = Controls::utf8(text); });
    });
    // Tags go to the state as the raw line, not through editDraft, and refresh() reads that same
    // line back with tagsText().
    connect(m_tagsField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.setTagsText(Controls::utf8(text)); });
    refresh();
}

// Can run repeatedly, as it changes existing widgets and creates none. Call it after a change of
// language or draft.
void VaultItemEditorCommonSection::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    const VaultItem& draft = m_state.draft();
    m_kindLabel->setText(Controls::localized("Category", "Kategori", language));
    m_environmentLabel->setText(Controls::localized("Environment", "Ortam", language));
    m_titleLabel->setText(Controls::localized("Title", "Başlık", language));
    m_tagsLabel->setText(Controls::localized("Tags (comma-separated)", "Etiketler (virgülle ayrılmış)", language));
    m_titleField->setPlaceholderText(
        Controls::localized("e.g. GitHub Production, Stripe API…", "örn. GitHub Prod, Stripe API…", language));
    // Accessible names are read from the labels, so this block must stay below the setText calls
    // or it would pick up the previous language.
    m_kindPicker->setAccessibleName(m_kindLabel->text());
    m_environmentPicker->setAccessibleName(m_environmentLabel->text());
    m_titleField->setAccessibleName(m_titleLabel->text());
    m_tagsField->setAccessibleName(m_tagsLabel->text());

    // Renames rows in place instead of clearing the picker, which keeps the row order. The row
    // equal to the draft's kind becomes the current one in the same pass.
    for (std::size_t i = 0; i < VaultItemKinds::allCases.size(); ++i) {
        const VaultItemKind kind = VaultItemKinds::allCases[i];
        m_kindPicker->setItemText(static_cast<int>(i),
                                  Controls::qtext(VaultItemKinds::singularTitle(kind, language)));
        if (kind == draft.kind) {
            m_kindPicker->setCurrentIndex(static_cast<int>(i));
        }
    }
    for (std::size_t i = 0; i < SecretEnvironments::allCases.size(); ++i) {
        const SecretEnvironment environment = SecretEnvironments::allCases[i];
        m_environmentPicker->setItemText(static_cast<int>(i),
                                         Controls::qtext(SecretEnvironments::title(environment, language)));
        if (environment == draft.environment) {
            m_environmentPicker->setCurrentIndex(static_cast<int>(i));
        }
    }
    // Title and tags come from different places: the title from the draft, the tags from the
    // state's own text.
    Controls::setText(m_titleField, draft.title);
    Controls::setText(m_tagsField, m_state.tagsText());
}
