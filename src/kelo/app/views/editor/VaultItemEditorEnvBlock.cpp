#include "kelo/app/views/editor/VaultItemEditorEnvBlock.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/app/views/studio/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/utilities/VornPlainText.h"

namespace Controls = VaultItemEditorControls;

VaultItemEditorEnvBlock::VaultItemEditorEnvBlock(VaultItemEditorUIState& state, KeloStudioViewModel& viewModel,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_viewModel(viewModel)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = Controls::sectionCard(Controls::rowSpacing, this);
    outer->addWidget(m_card);
    QVBoxLayout* stack = m_card->contentLayout();

    auto* header = new QHBoxLayout();
    m_header = Controls::fieldLabel({}, m_card);
    m_pasteButton = Controls::glassButton(QStringLiteral("editor.env.paste"), false,
                                          m_card);
    m_addButton = Controls::primaryButton(QStringLiteral("editor.env.add"), m_card);
    header->addWidget(m_header);
    header->addStretch(1);
    header->addWidget(m_pasteButton);
    header->addWidget(m_addButton);
    stack->addLayout(header);

    m_pasteBox = new QWidget(m_card);
    auto* pasteLayout = new QVBoxLayout(m_pasteBox);
    pasteLayout->setContentsMargins(0, 0, 0, 0);
    pasteLayout->setSpacing(6);
    m_pasteEditor = Controls::textEditor(QStringLiteral("editor.env.pasteText"), KeloStudioStyle::callout, 0.28,
                                         m_pasteBox);
    m_pasteEditor->setFixedHeight(pasteBoxHeight);
    m_parseButton = Controls::glassButton(QStringLiteral("editor.env.parse"), true, m_pasteBox);
    pasteLayout->addWidget(m_pasteEditor);
    pasteLayout->addWidget(m_parseButton, 0, Qt::AlignLeft);
    stack->addWidget(m_pasteBox);

    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    stack->addLayout(m_rowsLayout);

    connect(m_pasteButton, &QPushButton::clicked, this,
            [this] { m_state.setShowBulkEnvBox(!m_state.showBulkEnvBox()); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_state.addEnvEntry(); });
    connect(m_parseButton, &QPushButton::clicked, this, [this] { m_state.appendBulkEnvPaste(); });
    connect(m_pasteEditor, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = Controls::utf8(m_pasteEditor->toPlainText());
        if (text != m_state.bulkEnvPaste()) {
            m_state.setBulkEnvPaste(text);
        }
    });
    refresh();
}

void VaultItemEditorEnvBlock::rebuildRows()
{
    // Later, not now: the row's own remove button may be the one whose click got here.
    for (Row& row : m_rows) {
        m_rowsLayout->removeWidget(row.widget);
        row.widget->hide();
        row.widget->deleteLater();
    }
    m_rows.clear();
    const VornLanguage language = m_viewModel.language();
    for (const EnvEntry& entry : m_state.draft().envEntries) {
        Row row{entry.id, new QWidget(m_card), nullptr, nullptr, nullptr};
        auto* layout = new QHBoxLayout(row.widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        row.key = Controls::lineEdit(QStringLiteral("editor.env.key"), QStringLiteral("KEY_NAME"),
                                     KeloStudioStyle::caption, row.widget);
        row.key->setFixedWidth(keyFieldWidth);
        row.key->setAccessibleName(QStringLiteral("KEY_NAME"));
        row.value = Controls::lineEdit(QStringLiteral("editor.env.value"), QStringLiteral("value"),
                                       KeloStudioStyle::caption, row.widget);
        row.value->setAccessibleName(QStringLiteral("value"));
        row.secret = Controls::bareToggle(QStringLiteral("editor.env.secret"), row.widget);
        const QString secretTip = Controls::localized("Mask & redact as secret", "Sır olarak gizle & maskele", language);
        row.secret->setToolTip(secretTip);
        row.secret->setAccessibleName(secretTip);
        QToolButton* remove = Controls::symbolButton(QStringLiteral("editor.env.remove"),
                                                     QStringLiteral("minus.circle.fill"), VornGlassTokens::danger(), 16,
                                                     row.widget);
        remove->setAccessibleName(Controls::localized("Remove", "Kaldır", language));
        layout->addWidget(row.key);
        layout->addWidget(row.value, 1);
        layout->addWidget(row.secret);
        layout->addWidget(remove);

        const VornUUID id = entry.id;
        const auto editEntry = [this, id](const std::function<void(EnvEntry&)>& change) {
            m_state.editDraft([&](VaultItem& draft) {
                for (EnvEntry& candidate : draft.envEntries) {
                    if (candidate.id == id) {
                        change(candidate);
                    }
                }
            });
        };
        connect(row.key, &QLineEdit::textEdited, this,
                [editEntry](const QString& text) { editEntry([&](EnvEntry& e) { e.key = Controls::utf8(text); }); });
        connect(row.value, &QLineEdit::textEdited, this,
                [editEntry](const QString& text) { editEntry([&](EnvEntry& e) { e.value = Controls::utf8(text); }); });
        connect(row.secret, &QCheckBox::clicked, this,
                [editEntry](bool on) { editEntry([on](EnvEntry& e) { e.isSecret = on; }); });
        connect(remove, &QToolButton::clicked, this, [this, id] { m_state.removeEnvEntry(id); });
        m_rowsLayout->addWidget(row.widget);
        m_rows.push_back(row);
    }
}

void VaultItemEditorEnvBlock::refresh()
{
    const VornLanguage language = m_viewModel.language();
    const std::vector<EnvEntry>& entries = m_state.draft().envEntries;
    const std::string count = VornPlainText::decimal(entries.size());
    m_header->setText(Controls::localized(".env Entries (" + count + ")", ".env Değişkenleri (" + count + ")", language));
    Controls::setButtonText(m_pasteButton, Controls::localized("Paste Raw .env", "Ham .env Yapıştır", language));
    Controls::setButtonText(m_addButton, Controls::localized("Add Key", "Anahtar Ekle", language));
    Controls::setButtonText(m_parseButton, Controls::localized("Parse & Append Entries", "Ayrıştır ve Ekle", language));
    m_pasteEditor->setAccessibleName(m_pasteButton->accessibleName());
    m_pasteBox->setVisible(m_state.showBulkEnvBox());
    Controls::setText(m_pasteEditor, m_state.bulkEnvPaste());

    bool sameRows = m_rows.size() == entries.size();
    for (std::size_t i = 0; sameRows && i < entries.size(); ++i) {
        sameRows = m_rows[i].id == entries[i].id;
    }
    if (!sameRows || m_rowsLanguage != language) {
        m_rowsLanguage = language;
        rebuildRows();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Controls::setText(m_rows[i].key, entries[i].key);
        Controls::setText(m_rows[i].value, entries[i].value);
        m_rows[i].secret->setChecked(entries[i].isSecret);
    }
}
