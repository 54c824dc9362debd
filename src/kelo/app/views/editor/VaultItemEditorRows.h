#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/language/VornLanguage.h"

// The rows a card of the editor lists for entries of the draft, one row an entry, in a stack of their own.
// The rows are made again only when the entries (their ids, in order) or the language change.
class VaultItemEditorRowStack {
public:
    explicit VaultItemEditorRowStack(int spacing);

    [[nodiscard]] QVBoxLayout* layout() const noexcept { return m_layout; }
    [[nodiscard]] bool matches(const std::vector<VornUUID>& ids, VornLanguage language) const;
    // Takes the rows out and deletes them later, not now: a row's own remove button may be the one whose click
    // got here. The rows added next are in `language`.
    void clear(VornLanguage language);
    void add(const VornUUID& id, QWidget* row);

private:
    QVBoxLayout* m_layout;
    std::vector<VornUUID> m_ids;
    std::vector<QWidget*> m_rows;
    // The language the rows were built in; another one rebuilds them.
    VornLanguage m_language = VornLanguage::en;
};

// A card's rows of key and value pairs (custom fields, .env entries): two fields shown in clear, a switch and a
// remove button per entry, each editing its own entry of the draft by id.
template <class Entry>
class VaultItemEditorPairRows {
public:
    struct Fields {
        std::vector<Entry> VaultItem::*entries;
        std::string Entry::*key;
        std::string Entry::*value;
        bool Entry::*flag;
        void (VaultItemEditorUIState::*remove)(const VornUUID&);
    };
    struct Look {
        QString keyName;
        QString valueName;
        QString flagName;
        QString removeName;
        int keyWidth;
        double monospacedPoints;
        // Appended to both fields' style sheet.
        QString extraStyle;
        int rowSpacing;
    };
    struct Texts {
        QString keyPlaceholder;
        QString valuePlaceholder;
        QString flagTip;
        // What a screen reader names the two fields: a placeholder may be a sample, not a name.
        QString keyName;
        QString valueName;
    };

    VaultItemEditorPairRows(VaultItemEditorUIState& state, QWidget* owner, Fields fields, Look look,
                            std::function<Texts(VornLanguage)> texts)
        : m_state(state)
        , m_owner(owner)
        , m_fields(fields)
        , m_look(std::move(look))
        , m_texts(std::move(texts))
        , m_stack(m_look.rowSpacing)
    {
    }

    [[nodiscard]] QVBoxLayout* layout() const noexcept { return m_stack.layout(); }

    void refresh(VornLanguage language)
    {
        const std::vector<Entry>& entries = m_state.draft().*m_fields.entries;
        std::vector<VornUUID> ids;
        ids.reserve(entries.size());
        for (const Entry& entry : entries) {
            ids.push_back(entry.id);
        }
        if (!m_stack.matches(ids, language)) {
            rebuild(language);
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            VaultItemEditorControls::setText(m_rows[i].key, entries[i].*m_fields.key);
            VaultItemEditorControls::setText(m_rows[i].value, entries[i].*m_fields.value);
            m_rows[i].flag->setChecked(entries[i].*m_fields.flag);
        }
    }

private:
    struct Row {
        QLineEdit* key;
        QLineEdit* value;
        QCheckBox* flag;
    };

    void rebuild(VornLanguage language)
    {
        namespace Controls = VaultItemEditorControls;
        m_stack.clear(language);
        m_rows.clear();
        const Texts texts = m_texts(language);
        for (const Entry& entry : m_state.draft().*m_fields.entries) {
            auto* widget = new QWidget(m_owner);
            auto* layout = new QHBoxLayout(widget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            Row row{};
            row.key = Controls::lineEdit(m_look.keyName, texts.keyPlaceholder, m_look.monospacedPoints, widget);
            row.key->setFixedWidth(m_look.keyWidth);
            row.key->setAccessibleName(texts.keyName);
            row.value = Controls::lineEdit(m_look.valueName, texts.valuePlaceholder, m_look.monospacedPoints, widget);
            row.value->setAccessibleName(texts.valueName);
            if (!m_look.extraStyle.isEmpty()) {
                for (QLineEdit* field : {row.key, row.value}) {
                    field->setStyleSheet(field->styleSheet() + m_look.extraStyle);
                }
            }
            row.flag = Controls::bareToggle(m_look.flagName, widget);
            row.flag->setToolTip(texts.flagTip);
            row.flag->setAccessibleName(texts.flagTip);
            QToolButton* remove = Controls::symbolButton(m_look.removeName, QStringLiteral("minus.circle.fill"),
                                                         VornGlassTokens::danger(), 16, widget);
            remove->setAccessibleName(Controls::localized("Remove", "Kaldır", language));
            layout->addWidget(row.key);
            layout->addWidget(row.value, 1);
            layout->addWidget(row.flag);
            layout->addWidget(remove);

            const VornUUID id = entry.id;
            VaultItemEditorUIState* state = &m_state;
            const Fields fields = m_fields;
            const auto editEntry = [state, fields, id](const std::function<void(Entry&)>& change) {
                state->editDraft([&](VaultItem& draft) {
                    for (Entry& candidate : draft.*fields.entries) {
                        if (candidate.id == id) {
                            change(candidate);
                        }
                    }
                });
            };
            QObject::connect(row.key, &QLineEdit::textEdited, m_owner, [editEntry, fields](const QString& text) {
                editEntry([&](Entry& e) { e.*fields.key = Controls::utf8(text); });
            });
            QObject::connect(row.value, &QLineEdit::textEdited, m_owner, [editEntry, fields](const QString& text) {
                editEntry([&](Entry& e) { e.*fields.value = Controls::utf8(text); });
            });
            QObject::connect(row.flag, &QCheckBox::clicked, m_owner, [editEntry, fields](bool on) {
                editEntry([&](Entry& e) { e.*fields.flag = on; });
            });
            QObject::connect(remove, &QToolButton::clicked, m_owner,
                             [state, fields, id] { (state->*fields.remove)(id); });
            m_stack.add(id, widget);
            m_rows.push_back(row);
        }
    }

    VaultItemEditorUIState& m_state;
    QWidget* m_owner;
    Fields m_fields;
    Look m_look;
    std::function<Texts(VornLanguage)> m_texts;
    VaultItemEditorRowStack m_stack;
    std::vector<Row> m_rows;
};
