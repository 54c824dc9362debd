/*
 * Lays out the .env card: a heading with two buttons, a paste box that can be folded away, and one
 * row per entry of the draft's envEntries. Button presses and typing go to the shared editor
 * state, and refresh() writes that state back onto the widgets. Pasted text is kept in the state
 * as bulkEnvPaste, apart from the entries, until the parse button asks the state to append it.
 */
#include "kelo/app/views/editor/VaultItemEditorEnvBlock.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/utilities/VornPlainText.h"

namespace Controls = VaultItemEditorControls;

// The rows are built here, before the widgets in the body, but their place on the card depends
// only on the order in which the layouts are added to stack().
VaultItemEditorEnvBlock::VaultItemEditorEnvBlock(VaultItemEditorUIState& state,
                                                 KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : VaultItemEditorSection(state, settingsAndLinks, Controls::rowSpacing, parent)
    , m_rows(state, m_card,
             {&VaultItem::envEntries, &EnvEntry::key, &EnvEntry::value, &EnvEntry::isSecret,
              &VaultItemEditorUIState::removeEnvEntry},
             {.keyName = QStringLiteral("editor.env.key"),
              .valueName = QStringLiteral("editor.env.value"),
              .flagName = QStringLiteral("editor.env.secret"),
              .removeName = QStringLiteral("editor.env.remove"),
              .keyWidth = keyFieldWidth,
              .monospacedPoints = KeloStudioStyle::caption,
              .extraStyle = {},
              .rowSpacing = 6},
             [](VornLanguage language) {
                 // The sample name and value are the same in both languages; only the descriptions
                 // are translated.
                 return VaultItemEditorPairRows<EnvEntry>::Texts{
                     QStringLiteral("KEY_NAME"), QStringLiteral("value"),
                     Controls::localized("Mask & redact as secret", "Sır olarak gizle & maskele", language),
                     Controls::localized("Variable name", "Değişken adı", language),
                     Controls::localized("Value", "Değer", language)};
             })
{
    m_header = Controls::fieldLabel({}, m_card);
    m_pasteButton = Controls::glassButton(QStringLiteral("editor.env.paste"), false, m_card);
    m_addButton = Controls::primaryButton(QStringLiteral("editor.env.add"), m_card);
    stack()->addLayout(Controls::headerRow(m_header, {m_pasteButton, m_addButton}));

    // The editor, its error line and the parse button share one container, so showing or hiding it
    // in refresh() covers all three.
    m_pasteBox = new QWidget(m_card);
    auto* pasteLayout = new QVBoxLayout(m_pasteBox);
    pasteLayout->setContentsMargins(0, 0, 0, 0);
    pasteLayout->setSpacing(6);
    m_pasteEditor = Controls::textEditor(QStringLiteral("editor.env.pasteText"), KeloStudioStyle::callout, 0.28,
                                         m_pasteBox);
    // A fixed height: a long paste scrolls inside the box instead of pushing the entries down.
    m_pasteEditor->setFixedHeight(pasteBoxHeight);
    m_pasteError = KeloStudioStyle::plainLabel({}, KeloStudioStyle::font(KeloStudioStyle::caption2 + 1),
                                               VornGlassTokens::danger(), m_pasteBox);
    m_pasteError->setObjectName(QStringLiteral("editor.env.pasteError"));
    m_pasteError->setWordWrap(true);
    m_parseButton = Controls::glassButton(QStringLiteral("editor.env.parse"), true, m_pasteBox);
    pasteLayout->addWidget(m_pasteEditor);
    pasteLayout->addWidget(m_pasteError);
    // Left alignment keeps the button at its own width; without it the layout would stretch it
    // across the box.
    pasteLayout->addWidget(m_parseButton, 0, Qt::AlignLeft);
    stack()->addWidget(m_pasteBox);
    stack()->addLayout(m_rows.layout());

    // The click only flips the flag in the state; the box itself is shown or hidden by refresh().
    connect(m_pasteButton, &QPushButton::clicked, this,
            [this] { m_state.setShowBulkEnvBox(!m_state.showBulkEnvBox()); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_state.addEnvEntry(); });
    connect(m_parseButton, &QPushButton::clicked, this, [this] { m_state.appendBulkEnvPaste(); });
    connect(m_pasteEditor, &QPlainTextEdit::textChanged, this, [this] {
        // The wiping buffer holds the text just for the length of this handler.
        const VornSecureBuffer text = Controls::secretText(*m_pasteEditor);
        // textChanged also fires when refresh() puts the state's text into the editor. The texts
        // are equal then, and stopping here keeps that from being reported back to the state as a
        // new edit.
        if (text.view() != m_state.bulkEnvPaste()) {
            m_state.setBulkEnvPaste(std::string(text.view()));
        }
    });
    refresh();
}

// Can be called at any time after construction. The paste button's texts must be set before the
// paste editor takes its name from them.
void VaultItemEditorEnvBlock::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    // The number comes from the draft, so adding, removing or parsing entries shows in the heading
    // at the next refresh.
    const std::string count = VornPlainText::decimal(m_state.draft().envEntries.size());
    m_header->setText(Controls::localized(".env Entries (" + count + ")", ".env Değişkenleri (" + count + ")", language));
    Controls::setButtonText(m_pasteButton, Controls::localized("Paste Raw .env", "Ham .env Yapıştır", language));
    Controls::setButtonText(m_addButton, Controls::localized("Add Key", "Anahtar Ekle", language));
    // A long paste is read in the background; meanwhile the button says so and takes no second press.
    const bool parsing = m_state.isParsingBulkEnvPaste();
    Controls::setButtonText(m_parseButton, parsing ? Controls::localized("Parsing…", "Ayrıştırılıyor…", language)
                                                   : Controls::localized("Parse & Append Entries", "Ayrıştır ve Ekle", language));
    m_parseButton->setEnabled(!parsing);
    // The editor has no caption of its own, so it borrows the name setButtonText() gave the button
    // that opens it, already in the current language.
    m_pasteEditor->setAccessibleName(m_pasteButton->accessibleName());
    m_pasteBox->setVisible(m_state.showBulkEnvBox());
    const std::optional<std::string>& pasteError = m_state.bulkEnvPasteError();
    m_pasteError->setVisible(pasteError.has_value());
    // Without an error the label is emptied as well as hidden, so no earlier message is left in
    // it.
    m_pasteError->setText(Controls::qtext(pasteError.value_or(std::string())));
    // While the user types, the state already holds the same text, so setText() leaves the editor
    // and its cursor alone.
    Controls::setText(m_pasteEditor, m_state.bulkEnvPaste());
    m_rows.refresh(language);
}
