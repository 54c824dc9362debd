#include "SystemSources.h"
#include "VornHeapScan.h"
#include "VornQtTestSupport.h"

#include "kelo/app/viewmodels/KeloStudioViewModelFixture.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QtTest/QTest>
#include <QtGui/QTextDocument>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"

namespace {

class VaultItemEditorSecretFieldsTest : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        VornQtTestSupport::application();
        KeloStudioViewModelFixture::SetUp();
        makeModel();
        createVault();
    }

    void TearDown() override
    {
        sheet.reset();
        KeloStudioViewModelFixture::TearDown();
    }

    VaultItemEditorSheet& openSheet()
    {
        sheet = std::make_unique<VaultItemEditorSheet>(model->context(), model->items(), model->editorSheet(),
                                                       model->settingsAndLinks(), model->editorSheet().editingItem(),
                                                       model->editorSheet().draftNewItemKind());
        sheet->show();
        VornQtTestSupport::settle();
        return *sheet;
    }

    void clickAll(const char* name)
    {
        for (QPushButton* button : sheet->findChildren<QPushButton*>(QString::fromUtf8(name))) {
            if (button->isVisibleTo(sheet.get()) && button->isEnabled()) {
                button->click();
                VornQtTestSupport::settle();
                return;
            }
        }
    }

    std::unique_ptr<VaultItemEditorSheet> sheet;
};

} // namespace

// Every one-line field of the editor, for every kind with a custom field and a .env row added, wipes what it held:
// any of them may hold a password, a card number, a CVV, a PIN, a token, a one-time-code seed or a .env value.
TEST_F(VaultItemEditorSecretFieldsTest, EveryLineFieldOfEveryKindIsASecretField)
{
    for (const VaultItemKind kind : VaultItemKinds::allCases) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        model->editorSheet().beginNewItem(kind);
        openSheet();
        clickAll("editor.fields.add");
        clickAll("editor.env.add");
        const QList<QLineEdit*> fields = sheet->findChildren<QLineEdit*>();
        ASSERT_FALSE(fields.isEmpty());
        for (QLineEdit* field : fields) {
            EXPECT_NE(dynamic_cast<VornSecretLineEdit*>(field), nullptr) << field->objectName().toStdString();
        }
        sheet->reject();
        sheet.reset();
    }
}

// A password overwritten in the editor leaves no copy in memory once the vault is locked: neither the text the field
// held nor the one it showed.
TEST_F(VaultItemEditorSecretFieldsTest, AnOverwrittenPasswordIsGoneAfterTheLock)
{
    constexpr std::string_view head = "Qz7-canary-";
    constexpr std::string_view tail = "old-pass-Wk4";
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Bank", SecretEnvironment::personal, *clock, *random);
    item.password = std::string(head) + std::string(tail);
    model->items().upsertItem(item);
    flushSaves();
    VaultItemEditorUIState::wipeSecrets(item);

    model->editorSheet().beginEditItem(*model->items().storedItem(item.id));
    openSheet();
    QLineEdit* password = nullptr;
    for (QLineEdit* field : sheet->findChildren<QLineEdit*>(QStringLiteral("editor.password"))) {
        if (field->isVisibleTo(sheet.get())) {
            password = field;
        }
    }
    ASSERT_NE(password, nullptr);
    ASSERT_EQ(password->text().size(), static_cast<qsizetype>(head.size() + tail.size()));
    password->setFocus();
    password->selectAll();
    QTest::keyClicks(password, QStringLiteral("brand new"));
    VornQtTestSupport::settle();

    model->session().lockVault(std::string("test"));
    VornQtTestSupport::settle();
    sheet.reset();
    flushSaves();
    VornQtTestSupport::settle();
    EXPECT_EQ(VornHeapScan::find(head, tail).utf16, 0U);
}

// However the sheet ends, its fields keep no text: not what they show, not their undo steps. The studio tears a
// closed sheet down only once it has painted, and until a lock when it is not painted meanwhile.
TEST_F(VaultItemEditorSecretFieldsTest, AClosedSheetKeepsNoTextInItsFields)
{
    struct Ending {
        const char* name;
        std::function<void(KeloStudioViewModel&, VaultItemEditorSheet&)> close;
    };
    const Ending endings[] = {
        {"saved", [](KeloStudioViewModel&, VaultItemEditorSheet& shown) { shown.saveButton()->click(); }},
        // As the studio closes its sheet when a lock lowers the flag.
        {"locked",
         [](KeloStudioViewModel& vm, VaultItemEditorSheet& shown) {
             vm.session().lockVault(std::string("test"));
             shown.close();
         }},
    };
    for (const Ending& ending : endings) {
        for (const VaultItemKind kind : {VaultItemKind::sshKey, VaultItemKind::paymentCard, VaultItemKind::envSecret}) {
            SCOPED_TRACE(std::string(ending.name) + " " + std::string(rawValue(kind)));
            if (!model->session().isUnlocked()) {
                unlock();
            }
            VaultItem item = VaultItem::makeNew(kind, "Kept", SecretEnvironment::personal, *clock, *random);
            item.password = "stored-secret";
            item.card.edit().number = "4929318846275513";
            item.envEntries = {EnvEntry{VornUUID::random(), "TOKEN", "env-secret", true, ""}};
            model->items().upsertItem(item);
            flushSaves();
            model->editorSheet().beginEditItem(*model->items().storedItem(item.id));
            openSheet();
            clickAll("editor.env.paste");
            // Every multi-line editor typed into, so each has text and undo steps.
            for (QPlainTextEdit* editor : sheet->findChildren<QPlainTextEdit*>()) {
                if (editor->isVisibleTo(sheet.get())) {
                    editor->setFocus();
                    QTest::keyClicks(editor, QStringLiteral("typed secret"));
                }
            }
            VornQtTestSupport::settle();
            ending.close(*model, *sheet);
            VornQtTestSupport::settle();
            ASSERT_NE(sheet, nullptr);
            EXPECT_FALSE(sheet->isVisible());
            for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
                EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
                EXPECT_FALSE(field->isUndoAvailable()) << field->objectName().toStdString();
            }
            for (QPlainTextEdit* editor : sheet->findChildren<QPlainTextEdit*>()) {
                EXPECT_TRUE(editor->document()->isEmpty()) << editor->objectName().toStdString();
                EXPECT_FALSE(editor->document()->isUndoAvailable()) << editor->objectName().toStdString();
                EXPECT_FALSE(editor->document()->isRedoAvailable()) << editor->objectName().toStdString();
            }
            sheet.reset();
        }
    }
}
