/*
 * Shows and edits the draft's password in one row. Typing and the generate button both write to
 * the draft only; refresh() then copies the draft into the field and rates the field's text. The
 * owner therefore has to call refresh() after a draft change for the field and the strength bar to
 * follow.
 */
#include "kelo/app/views/editor/VaultItemEditorPasswordRow.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/core/crypto/PasswordGenerator.h"

namespace Controls = VaultItemEditorControls;

VaultItemEditorPasswordRow::VaultItemEditorPasswordRow(VaultItemEditorUIState& state, KeloStudioContext& context,
                                                       KeloStudioSettingsAndLinks& settingsAndLinks, LabelText label,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_context(context)
    , m_settingsAndLinks(settingsAndLinks)
    , m_labelText(std::move(label))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* header = new QHBoxLayout();
    m_label = Controls::fieldLabel({}, this);
    m_generateButton = new QPushButton(this);
    m_generateButton->setObjectName(QStringLiteral("editor.password.generate"));
    m_generateButton->setFlat(true);
    m_generateButton->setCursor(Qt::PointingHandCursor);
    m_generateButton->setFont(KeloStudioStyle::font(KeloStudioStyle::caption2 + 1, QFont::DemiBold));
    m_generateButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                        .arg(KeloStudioStyle::css(KeloPalette::accent())));
    header->addWidget(m_label);
    header->addStretch(1);
    header->addWidget(m_generateButton);
    stack->addLayout(header);

    m_field = Controls::lineEdit(QStringLiteral("editor.password"), {}, KeloStudioStyle::callout, this);
    stack->addWidget(m_field);
    m_strength = new IsolatedPasswordStrengthPreview(QString(), settingsAndLinks.language(), this);
    m_strength->setObjectName(QStringLiteral("editor.password.strength"));
    stack->addWidget(m_strength);

    connect(m_generateButton, &QPushButton::clicked, this, [this] { generate(); });
    // textEdited fires for the user's typing but not for setText, so refresh() can fill the field
    // without causing another edit of the draft.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.editDraft([&](VaultItem& draft) { draft.password = Controls::utf8(text); });
    });
    // Sets the caption, button text and placeholder, which were all created empty above.
    refresh();
}

void VaultItemEditorPasswordRow::generate()
{
    // The length is the header's constant, so a change there must also reach the button text in
    // refresh(), which spells out 22.
    const PasswordGeneratorOptions options(generatedLength, true, true, true, true, true);
    std::string password = PasswordGenerator::generatePassword(options, *m_context.random());
    // Only the draft is changed here; the field shows the new password at the next refresh(). The
    // string is moved, so it must not be used after this call.
    m_state.editDraft([&](VaultItem& draft) { draft.password = std::move(password); });
}

void VaultItemEditorPasswordRow::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    // The caption is asked for anew each time so that it follows a language change. The function
    // must not be empty, since calling an empty std::function throws.
    m_label->setText(m_labelText());
    Controls::setButtonText(m_generateButton, Controls::localized("Generate 22-char", "22 Karakter Üret", language));
    m_field->setPlaceholderText(Controls::localized("Enter or generate secret…", "Sır girin veya üretin…", language));
    m_field->setAccessibleName(m_label->text());
    Controls::setText(m_field, m_state.draft().password);
    m_strength->setLanguage(language);
    // Reads the field, so it has to come after the field's text is set; earlier it would rate the
    // previous password.
    m_strength->setPassword(m_field->text());
}
