#include "SystemSources.h"
#include "VornQtTestSupport.h"

#include "kelo/app/viewmodels/KeloStudioViewModelFixture.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <atomic>
#include <set>
#include <thread>
#include <fstream>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include "kelo/app/views/editor/VaultItemEditorAttachmentsSection.h"
#include "kelo/app/views/editor/VaultItemEditorControls.h"
#include "kelo/app/views/editor/VaultItemEditorKindSection.h"
#include "kelo/app/views/editor/VaultItemEditorSSHBlock.h"
#include "kelo/app/views/editor/VaultItemEditorTOTPSection.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"
#include "vornkit/desktop/design/VornToastBanner.h"
#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"
#include "kelo/app/views/kit/LiveTOTPLeafBadge.h"
#include "kelo/core/services/QRCodeService.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"
#include "vornkit/desktop/images/VornQImageConversion.h"
#include "vornkit/language/VornText.h"

// The editor against the real view model and real vault files: what is typed through the sheet is what the
// reopened vault holds.
class VaultItemEditorSheetTest : public KeloStudioViewModelFixture {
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
        // The test program lives in another folder than the build's reader.
        sheet->uiState().setQRReaderProgram(VORNKELO_QR_READER_PATH);
        sheet->show();
        VornQtTestSupport::settle();
        return *sheet;
    }

    // The `index`-th control of that name the user can see now.
    template <typename T>
    T* control(const char* name, int index = 0)
    {
        int seen = 0;
        for (T* candidate : sheet->findChildren<T*>(QString::fromUtf8(name))) {
            if (candidate->isVisibleTo(sheet.get()) && seen++ == index) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no visible control " << name << " #" << index;
        return nullptr;
    }

    void type(const char* name, const std::string& text, int index = 0)
    {
        QLineEdit* field = control<QLineEdit>(name, index);
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromStdString(text));
    }

    // Answers the question the sheet asks before it discards a changed draft.
    void answerDiscardQuestion(const char* buttonName)
    {
        QMessageBox* question = sheet->discardQuestion();
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(question->isVisible());
        auto* button = question->findChild<QPushButton*>(QString::fromUtf8(buttonName));
        ASSERT_NE(button, nullptr);
        button->click();
        VornQtTestSupport::settle();
    }

    // Leaves through the named button, discarding what was typed.
    void closeDiscarding(const char* name)
    {
        click(name);
        answerDiscardQuestion("editor.discard");
    }

    void write(const char* name, const std::string& text)
    {
        QPlainTextEdit* editor = control<QPlainTextEdit>(name);
        ASSERT_NE(editor, nullptr);
        editor->setPlainText(QString::fromStdString(text));
    }

    void pick(const char* name, int index)
    {
        QComboBox* combo = control<QComboBox>(name);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    void click(const char* name, int index = 0)
    {
        QAbstractButton* button = control<QAbstractButton>(name, index);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        VornQtTestSupport::settle();
    }

    [[nodiscard]] std::optional<VaultItem> storedByTitle(const VaultDocument& document, const std::string& title) const
    {
        const auto found = std::find_if(document.items.begin(), document.items.end(),
                                        [&](const VaultItem& item) { return item.title == title; });
        return found == document.items.end() ? std::nullopt : std::optional<VaultItem>(*found);
    }

    [[nodiscard]] VaultItem stored(const std::string& title)
    {
        flushSaves();
        const std::optional<VaultItem> item = storedByTitle(readVaultFile(), title);
        EXPECT_TRUE(item.has_value()) << title;
        return item.value_or(VaultItem());
    }

    std::filesystem::path writeFile(const std::string& name, std::size_t bytes, char fill = 'x')
    {
        const std::filesystem::path path = makeFolder("files-" + name) / name;
        std::ofstream out(path, std::ios::binary);
        out << std::string(bytes, fill);
        return path;
    }

    static QByteArray pngOf(const std::string& payload)
    {
        const std::optional<VornRGBAImage> image = QRCodeService::generateQRCodeImage(payload, 240);
        EXPECT_TRUE(image.has_value());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        VornQImageConversion::toQImage(*image).save(&buffer, "PNG");
        return png;
    }

    void waitForScan()
    {
        ASSERT_TRUE(waitUntil([&] { return !sheet->totpSection()->isScanning(); }));
        VornQtTestSupport::settle();
    }

    // The visible strength preview (the classes of the design helpers are not meta-object types).
    IsolatedPasswordStrengthPreview* strengthPreview()
    {
        for (QWidget* candidate : sheet->findChildren<QWidget*>(QStringLiteral("editor.password.strength"))) {
            if (candidate->parentWidget()->isVisibleTo(sheet.get())) {
                return static_cast<IsolatedPasswordStrengthPreview*>(candidate);
            }
        }
        ADD_FAILURE() << "no visible password row";
        return nullptr;
    }

    std::unique_ptr<VaultItemEditorSheet> sheet;
};

TEST_F(VaultItemEditorSheetTest, CreatesAndEditsAnItemOfEveryKindAndTheVaultReopensWithIt)
{
    for (VaultItemKind kind : VaultItemKinds::allCases) {
        const std::string name(rawValue(kind));
        SCOPED_TRACE(name);
        model->editorSheet().beginNewItem(kind);
        openSheet();
        EXPECT_EQ(sheet->headerTitle().toStdString(), "New " + VaultItemKinds::singularTitle(kind, VornLanguage::en));
        EXPECT_FALSE(sheet->saveButton()->isEnabled());
        type("editor.title", "Item " + name);
        type("editor.tags", "prod,  , dev,,2fa  ");
        VaultItem expected = sheet->uiState().draft();
        expected.title = "Item " + name;
        expected.tags = {"prod", "dev", "2fa"};
        switch (kind) {
        case VaultItemKind::login:
        case VaultItemKind::apiToken:
            type("editor.login.username", "ada@example.com");
            type("editor.password", "correct horse battery");
            type("editor.login.url", "https://github.com");
            expected.username = "ada@example.com";
            expected.password = "correct horse battery";
            expected.url = "https://github.com";
            EXPECT_TRUE(strengthPreview()->showsMeter());
            break;
        case VaultItemKind::envSecret:
            click("editor.env.add");
            click("editor.env.add");
            type("editor.env.key", "API_KEY", 0);
            type("editor.env.value", "s3cr3t", 0);
            type("editor.env.value", "orphan value", 1);
            click("editor.env.paste");
            write("editor.env.pasteText", "# db\nDATABASE_URL=postgres://x\n");
            click("editor.env.parse");
            break;
        case VaultItemKind::sshKey:
            type("editor.ssh.host", "ssh://deploy@build");
            type("editor.ssh.keyType", "rsa");
            expected.url = "ssh://deploy@build";
            expected.ssh.edit().keyType = "rsa";
            break;
        case VaultItemKind::database:
            pick("editor.database.engine", 1);
            type("editor.database.host", "db.internal");
            type("editor.database.port", "6543");
            type("editor.database.name", "billing");
            type("editor.database.username", "app");
            type("editor.password", "pw");
            expected.database.edit().engine = "mysql";
            expected.database.edit().host = "db.internal";
            expected.database.edit().port = 6543;
            expected.database.edit().name = "billing";
            expected.username = "app";
            expected.password = "pw";
            break;
        case VaultItemKind::secureNote:
            EXPECT_FALSE(sheet->kindSection()->isVisibleTo(sheet.get()));
            break;
        case VaultItemKind::paymentCard:
            type("editor.card.holder", "ADA L");
            type("editor.card.number", "4111 1111 1111 1111");
            type("editor.card.expiry", "09/30");
            type("editor.card.cvv", "321");
            expected.card.edit().holder = "ADA L";
            expected.card.edit().number = "4111 1111 1111 1111";
            expected.card.edit().expiry = "09/30";
            expected.card.edit().cvv = "321";
            break;
        case VaultItemKind::passkey:
            type("editor.passkey.rpid", "github.com");
            type("editor.passkey.username", "ada");
            type("editor.passkey.credential", "cred_123");
            type("editor.passkey.url", "https://github.com/login");
            expected.passkey.edit().rpID = "github.com";
            expected.username = "ada";
            expected.passkey.edit().credentialID = "cred_123";
            expected.url = "https://github.com/login";
            break;
        }
        write("editor.notes", "line one\nline two");
        expected.notes = "line one\nline two";
        click("editor.favorite");
        expected.isFavorite = true;
        if (kind == VaultItemKind::envSecret) {
            expected.envEntries = sheet->uiState().draft().envEntries;
            expected.envEntries.erase(expected.envEntries.begin() + 1); // key left empty: dropped on save
        }
        click("editor.save");
        EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
        EXPECT_EQ(sheet->result(), QDialog::Accepted);

        VaultItem saved = stored("Item " + name);
        expected.updatedAt = saved.updatedAt;
        EXPECT_EQ(saved, expected);
        if (kind == VaultItemKind::envSecret) {
            ASSERT_EQ(saved.envEntries.size(), 2U);
            EXPECT_EQ(saved.envEntries[1].key, "DATABASE_URL");
            EXPECT_EQ(saved.envEntries[1].comment, "db");
        }

        // Edit it again: another environment and title, and nothing else changes.
        model->editorSheet().beginEditItem(saved);
        openSheet();
        EXPECT_EQ(sheet->headerTitle().toStdString(), "Edit Secret");
        EXPECT_EQ(control<QLineEdit>("editor.tags")->text().toStdString(), "prod, dev, 2fa");
        pick("editor.environment", 3);
        type("editor.title", "Edited " + name);
        click("editor.save");
        VaultItem edited = stored("Edited " + name);
        EXPECT_EQ(edited.environment, SecretEnvironment::production);
        EXPECT_EQ(edited.id, saved.id);
        saved.title = edited.title;
        saved.environment = edited.environment;
        saved.updatedAt = edited.updatedAt;
        EXPECT_EQ(edited, saved);
    }
    flushSaves();
    EXPECT_EQ(readVaultFile().items.size(), VaultItemKinds::allCases.size());
}

TEST_F(VaultItemEditorSheetTest, SwitchingTheKindKeepsTypedValuesAndFollowsInTheHeader)
{
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    type("editor.login.username", "ada");
    type("editor.password", "pw1");
    EXPECT_EQ(sheet->headerTitle().toStdString(), "New Login");
    pick("editor.kind", 3);
    EXPECT_EQ(sheet->headerTitle().toStdString(), "New Database");
    EXPECT_EQ(control<QLineEdit>("editor.database.username")->text().toStdString(), "ada");
    pick("editor.kind", 5);
    EXPECT_FALSE(sheet->kindSection()->isVisibleTo(sheet.get()));
    EXPECT_GE(control<QPlainTextEdit>("editor.notes")->minimumHeight(), 150);
    pick("editor.kind", 0);
    EXPECT_EQ(control<QLineEdit>("editor.login.username")->text().toStdString(), "ada");
    EXPECT_EQ(control<QLineEdit>("editor.password")->text().toStdString(), "pw1");
    EXPECT_EQ(control<QPlainTextEdit>("editor.notes")->minimumHeight(), 75);
    type("editor.title", "   ");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    type("editor.title", " Spaced ");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // Return in a field presses no button.
    QTest::keyClick(control<QLineEdit>("editor.title"), Qt::Key_Return);
    VornQtTestSupport::settle();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->uiState().showBulkEnvBox());
    EXPECT_EQ(sheet->uiState().draft().password, "pw1");

    // Letters in the port field never reach the draft.
    pick("editor.kind", 3);
    type("editor.database.port", "abc");
    EXPECT_EQ(sheet->uiState().draft().database->port, 5432);
}

TEST_F(VaultItemEditorSheetTest, CancelDiscardsTheDraftAndWipesItsSecrets)
{
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    type("editor.title", "Bank");
    type("editor.password", "first");
    click("editor.save");
    const VaultItem saved = stored("Bank");

    model->editorSheet().beginEditItem(saved);
    openSheet();
    type("editor.password", "changed secret");
    type("editor.title", "Renamed");
    closeDiscarding("editor.cancel");
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_TRUE(sheet->uiState().draft().password.empty());
    EXPECT_TRUE(control<QLineEdit>("editor.password") == nullptr ||
                control<QLineEdit>("editor.password")->text().isEmpty());
    EXPECT_EQ(stored("Bank"), saved);

    // The close button does the same, and a new sheet starts a new item.
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    const VornUUID firstID = sheet->uiState().draft().id;
    type("editor.title", "Never");
    closeDiscarding("editor.close");
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    EXPECT_NE(sheet->uiState().draft().id, firstID);
    flushSaves();
    EXPECT_FALSE(storedByTitle(readVaultFile(), "Never").has_value());
}

// Every way out without saving asks before it drops a changed draft, and asks nothing for an unchanged one.
TEST_F(VaultItemEditorSheetTest, LeavingAChangedDraftAsksFirstAndAnUnchangedOneClosesAtOnce)
{
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    type("editor.title", "Kept");
    click("editor.save");
    const VaultItem saved = stored("Kept");

    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const std::vector<Way> ways = {
        {"Esc in a field", [&] { QTest::keyClick(control<QLineEdit>("editor.password"), Qt::Key_Escape); }},
        {"Esc in the notes", [&] { QTest::keyClick(control<QPlainTextEdit>("editor.notes"), Qt::Key_Escape); }},
        {"the window's close", [&] { sheet->close(); }},
        {"Cancel", [&] { control<QAbstractButton>("editor.cancel")->click(); }},
        {"the close button", [&] { control<QAbstractButton>("editor.close")->click(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Unchanged (a key added and left empty changes nothing Save would store): closes at once.
        model->editorSheet().beginEditItem(saved);
        openSheet();
        click("editor.fields.add");
        way.leave();
        VornQtTestSupport::settle();
        EXPECT_EQ(sheet->discardQuestion(), nullptr);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(model->editorSheet().showItemEditorSheet());

        // Changed: asked; keeping goes on with the draft as it was, discarding closes and stores nothing.
        model->editorSheet().beginEditItem(saved);
        openSheet();
        type("editor.password", "typed secret");
        way.leave();
        VornQtTestSupport::settle();
        ASSERT_NE(sheet->discardQuestion(), nullptr);
        EXPECT_TRUE(sheet->isVisible());
        answerDiscardQuestion("editor.keepEditing");
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(model->editorSheet().showItemEditorSheet());
        EXPECT_EQ(sheet->uiState().draft().password, "typed secret");
        // Esc in the question is not a choice to discard.
        way.leave();
        VornQtTestSupport::settle();
        ASSERT_NE(sheet->discardQuestion(), nullptr);
        QTest::keyClick(sheet->discardQuestion(), Qt::Key_Escape);
        VornQtTestSupport::settle();
        EXPECT_TRUE(sheet->discardQuestion() == nullptr || !sheet->discardQuestion()->isVisible());
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(model->editorSheet().showItemEditorSheet());
        EXPECT_EQ(sheet->uiState().draft().password, "typed secret");
        way.leave();
        VornQtTestSupport::settle();
        answerDiscardQuestion("editor.discard");
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
        EXPECT_TRUE(sheet->uiState().draft().password.empty());
        EXPECT_EQ(stored("Kept"), saved);
    }

    // Text in the paste box counts; a lock closes the sheet without asking, also while it asks.
    model->editorSheet().beginNewItem(VaultItemKind::envSecret);
    openSheet();
    click("editor.env.paste");
    write("editor.env.pasteText", "A=1");
    click("editor.cancel");
    ASSERT_NE(sheet->discardQuestion(), nullptr);
    model->session().lockVault(std::string("test"));
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
    sheet->close(); // as the studio closes a sheet whose flag went down
    VornQtTestSupport::settle();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->discardQuestion() == nullptr || !sheet->discardQuestion()->isVisible());
}

// A lock the user asks for (the tray's) while the sheet holds a change asks first: save and lock, discard and lock,
// or stay; Esc stays. A lock that cannot wait asks nothing and stores the draft.
TEST_F(VaultItemEditorSheetTest, ALockTheUserAsksForPutsTheDraftToTheUserFirst)
{
    struct Answer {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool locks;
        bool stores;
    };
    const auto click = [](const char* button) {
        return [button](QMessageBox& question) {
            auto* found = question.findChild<QPushButton*>(QString::fromUtf8(button));
            ASSERT_NE(found, nullptr) << button;
            found->click();
        };
    };
    const std::vector<Answer> answers = {
        {"Cancel", click("editor.lock.cancel"), false, false},
        {"Esc", [](QMessageBox& question) { QTest::keyClick(&question, Qt::Key_Escape); }, false, false},
        {"Discard and Lock", click("editor.lock.discard"), true, false},
        {"Save and Lock", click("editor.lock.save"), true, true},
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        if (!model->session().isUnlocked()) {
            unlock();
        }
        const std::string title = std::string("Draft at lock, ") + answer.name;
        model->editorSheet().beginNewItem(VaultItemKind::login);
        openSheet();
        type("editor.title", title);
        type("editor.password", "typed before the lock");
        model->session().requestLock("menu bar action");
        VornQtTestSupport::settle();
        ASSERT_NE(sheet->lockQuestion(), nullptr);
        ASSERT_TRUE(sheet->lockQuestion()->isVisible());
        EXPECT_TRUE(model->session().isUnlocked());
        answer.answer(*sheet->lockQuestion());
        VornQtTestSupport::settle();
        // A saved draft is on its way to the disk: the lock first looks whether the file still takes it.
        flushSaves();
        model->context().waitForBackgroundWork();
        VornQtTestSupport::settle();
        EXPECT_EQ(model->session().isUnlocked(), !answer.locks);
        if (!answer.locks) {
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->uiState().draft().title, title);
            EXPECT_EQ(sheet->uiState().draft().password, "typed before the lock");
            closeDiscarding("editor.cancel");
        }
        EXPECT_FALSE(sheet->isVisible());
        flushSaves();
        EXPECT_EQ(storedByTitle(readVaultFile(), title).has_value(), answer.stores);
    }

    if (!model->session().isUnlocked()) {
        unlock();
    }
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    type("editor.title", "Draft at sleep");
    bool maySleep = false;
    model->session().lockVaultBeforeSleep("system sleep", [&] { maySleep = true; });
    VornQtTestSupport::settle();
    EXPECT_EQ(sheet->lockQuestion(), nullptr);
    EXPECT_EQ(sheet->discardQuestion(), nullptr);
    EXPECT_FALSE(model->session().isUnlocked());
    // Written before the machine may sleep.
    ASSERT_TRUE(waitUntil([&] { return maySleep; }));
    EXPECT_TRUE(storedByTitle(readVaultFile(), "Draft at sleep").has_value());
}

// A quit the user asks for (the tray's Quit, the menu's, Ctrl+Q) while the sheet holds a change: one question in
// the quit's own words, never the sheet's "Discard your changes?" first; Cancel and Esc stay (nothing quits), the
// other answers save or discard and quit. When the file was given another password elsewhere, the saved draft is
// then asked about as any held change is, and the quit waits for that answer.
TEST_F(VaultItemEditorSheetTest, AQuitTheUserAsksForPutsTheDraftToTheUserOnceInItsOwnWords)
{
    struct Answer {
        const char* name;
        const char* button;
        bool quits;
        bool stores;
    };
    const std::vector<Answer> answers = {
        {"Cancel", "editor.lock.cancel", false, false},
        {"Esc", nullptr, false, false},
        {"Discard and Quit", "editor.lock.discard", true, false},
        {"Save and Quit", "editor.lock.save", true, true},
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        if (!model->session().isUnlocked()) {
            unlock();
        }
        const std::string title = std::string("Draft at quit, ") + answer.name;
        model->editorSheet().beginNewItem(VaultItemKind::login);
        openSheet();
        type("editor.title", title);
        int quits = 0;
        model->requestQuit([&quits] { ++quits; });
        VornQtTestSupport::settle();
        EXPECT_EQ(sheet->discardQuestion(), nullptr);
        ASSERT_NE(sheet->lockQuestion(), nullptr);
        QMessageBox& question = *sheet->lockQuestion();
        EXPECT_EQ(question.text(), QStringLiteral("Save your changes before quitting?"));
        EXPECT_EQ(question.findChild<QPushButton*>(QStringLiteral("editor.lock.save"))->text(),
                  QStringLiteral("Save and Quit"));
        EXPECT_EQ(question.findChild<QPushButton*>(QStringLiteral("editor.lock.discard"))->text(),
                  QStringLiteral("Discard and Quit"));
        if (answer.button != nullptr) {
            question.findChild<QPushButton*>(QString::fromUtf8(answer.button))->click();
        } else {
            QTest::keyClick(&question, Qt::Key_Escape);
        }
        flushSaves();
        ASSERT_TRUE(waitUntil([&] { return quits > 0 || !answer.quits; }));
        model->context().waitForBackgroundWork();
        VornQtTestSupport::settle();
        EXPECT_EQ(quits, answer.quits ? 1 : 0);
        EXPECT_EQ(model->session().isUnlocked(), !answer.quits);
        EXPECT_EQ(sheet->discardQuestion(), nullptr);
        if (!answer.quits) {
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->uiState().draft().title, title);
            closeDiscarding("editor.cancel");
            // A quit called off stays off: a later lock does not carry it out.
            model->session().requestLock("toolbar button");
            flushSaves();
            model->context().waitForBackgroundWork();
            VornQtTestSupport::settle();
            EXPECT_FALSE(model->session().isUnlocked());
            EXPECT_EQ(quits, 0);
        }
        flushSaves();
        EXPECT_EQ(storedByTitle(readVaultFile(), title).has_value(), answer.stores);
    }

    // Turkish words for the same question.
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    unlock();
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    type("editor.title", "Taslak");
    model->requestQuit([] {});
    VornQtTestSupport::settle();
    ASSERT_NE(sheet->lockQuestion(), nullptr);
    EXPECT_EQ(sheet->lockQuestion()->text(), QStringLiteral("Çıkmadan önce değişiklikleriniz kaydedilsin mi?"));
    EXPECT_EQ(sheet->lockQuestion()->findChild<QPushButton*>(QStringLiteral("editor.lock.save"))->text(),
              QStringLiteral("Kaydet ve Çık"));
    sheet->lockQuestion()->findChild<QPushButton*>(QStringLiteral("editor.lock.cancel"))->click();
    VornQtTestSupport::settle();
    closeDiscarding("editor.cancel");
    model->settingsAndLinks().setLanguage(VornLanguage::en);

    // Saved at the quit into a file given another password elsewhere: the lock's question, and no quit yet.
    auto other = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                              VaultStore::Ports{systemClock(), systemRandom()});
    const VaultBiometricUnlock biometric(*keychain, *presence);
    static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                          .rotateMasterPasswordAndRecoveryKey(model->vaultFiles().activeVaultURL(), "correct horse",
                                                              "new horse", false));
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    type("editor.title", "Saved into a re-sealed file");
    int quits = 0;
    model->requestQuit([&quits] { ++quits; });
    VornQtTestSupport::settle();
    ASSERT_NE(sheet->lockQuestion(), nullptr);
    sheet->lockQuestion()->findChild<QPushButton*>(QStringLiteral("editor.lock.save"))->click();
    ASSERT_TRUE(waitUntil([&] { return model->session().lockNeedsAnswer(); }));
    EXPECT_TRUE(model->session().isUnlocked());
    EXPECT_EQ(quits, 0);
    model->session().mergeWithPassword("new horse");
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_FALSE(model->session().isUnlocked());
    EXPECT_TRUE(storedByTitle(readVaultFile("new horse"), "Saved into a re-sealed file").has_value());
}

// A lock or quit the user asks for while the draft has no title, which Save refuses: the question says so, its
// save answer is off and pressing it changes nothing; the vault is never left open without a word. Cancel keeps
// the draft to finish; discarding locks or quits.
TEST_F(VaultItemEditorSheetTest, ALockOrQuitWithADraftSaveRefusesSaysWhyAndNeverClosesInSilence)
{
    struct Way {
        const char* name;
        bool quit;
        const char* informative;
    };
    for (const Way way : {Way{"lock", false, "cannot be saved without a title"},
                          Way{"quit", true, "cannot be saved without a title"}}) {
        for (const bool discard : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (discard ? ", discarded" : ", cancelled"));
            if (!model->session().isUnlocked()) {
                unlock();
            }
            const std::size_t itemsBefore = readVaultFile().items.size();
            model->editorSheet().beginNewItem(VaultItemKind::login);
            openSheet();
            type("editor.password", "typed without a title");
            int quits = 0;
            if (way.quit) {
                model->requestQuit([&quits] { ++quits; });
            } else {
                model->session().requestLock("vornkelo://lock");
            }
            VornQtTestSupport::settle();
            ASSERT_NE(sheet->lockQuestion(), nullptr);
            QMessageBox& question = *sheet->lockQuestion();
            EXPECT_NE(question.informativeText().toStdString().find(way.informative), std::string::npos)
                << question.informativeText().toStdString();
            auto* save = question.findChild<QPushButton*>(QStringLiteral("editor.lock.save"));
            ASSERT_NE(save, nullptr);
            EXPECT_FALSE(save->isEnabled());
            save->click();
            VornQtTestSupport::settle();
            // Nothing happened: the question still stands, the vault is open, nothing was written.
            ASSERT_EQ(sheet->lockQuestion(), &question);
            EXPECT_TRUE(question.isVisible());
            EXPECT_TRUE(model->session().isUnlocked());
            question.findChild<QPushButton*>(QString::fromLatin1(discard ? "editor.lock.discard" : "editor.lock.cancel"))
                ->click();
            VornQtTestSupport::settle();
            flushSaves();
            model->context().waitForBackgroundWork();
            VornQtTestSupport::settle();
            EXPECT_EQ(model->session().isUnlocked(), !discard);
            EXPECT_EQ(quits, way.quit && discard ? 1 : 0);
            if (!discard) {
                EXPECT_TRUE(sheet->isVisible());
                EXPECT_EQ(sheet->uiState().draft().password, "typed without a title");
                closeDiscarding("editor.cancel");
            }
            flushSaves();
            EXPECT_EQ(readVaultFile().items.size(), itemsBefore);
        }
    }
}

TEST_F(VaultItemEditorSheetTest, TypingRightAfterOpeningGoesToTheTitle)
{
    for (const VaultItemKind kind : {VaultItemKind::login, VaultItemKind::secureNote}) {
        model->editorSheet().beginNewItem(kind);
        openSheet();
        QApplication::setActiveWindow(sheet.get());
        VornQtTestSupport::settle();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), QStringLiteral("editor.title"));
        QTest::keyClicks(focused, QStringLiteral("Typed"));
        EXPECT_EQ(sheet->uiState().draft().title, "Typed");
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        sheet->done(QDialog::Rejected);
    }
}

// Stored outside text that reorders itself on screen is marked in every field that shows it, stays exactly as
// stored, and can still be edited.
TEST_F(VaultItemEditorSheetTest, EveryFieldMarksDirectionControlsAndKeepsTheTextExact)
{
    const std::string hidden = "KEY\u202eYEK";
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Title\u2066x\u2069", SecretEnvironment::personal,
                                        systemClock(), systemRandom());
    for (std::string* text : {&item.username, &item.password, &item.url, &item.totpURI, &item.notes,
                              &item.ssh.edit().privateKey, &item.ssh.edit().publicKey, &item.ssh.edit().keyType,
                              &item.database.edit().host, &item.database.edit().name, &item.database.edit().engine,
                              &item.card.edit().number, &item.card.edit().expiry, &item.card.edit().cvv,
                              &item.card.edit().holder, &item.passkey.edit().rpID, &item.passkey.edit().credentialID}) {
        *text = hidden;
    }
    item.tags = {hidden};
    EnvEntry entry;
    entry.id = VornUUID::random(systemRandom());
    entry.key = entry.value = hidden;
    item.envEntries.push_back(entry);
    CustomSecretField field;
    field.id = VornUUID::random(systemRandom());
    field.label = field.value = hidden;
    item.customFields.push_back(field);
    std::set<std::string> checked;
    for (const VaultItemKind kind : VaultItemKinds::allCases) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        item.kind = kind;
        model->editorSheet().setEditingItem(item);
        model->editorSheet().setShowItemEditorSheet(true);
        openSheet();
        int marked = 0;
        for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
            if (!field->isVisibleTo(sheet.get()) || field->text().isEmpty()) {
                continue;
            }
            SCOPED_TRACE(field->objectName().toStdString());
            const bool holds = field->text().contains(QChar(0x202E)) || field->text().contains(QChar(0x2066));
            const auto* mark = field->findChild<QAction*>(QString::fromUtf8(VaultItemEditorControls::hiddenMarksName));
            EXPECT_EQ(mark != nullptr && mark->isVisible(), holds);
            if (holds) {
                EXPECT_TRUE(field->toolTip().contains(QStringLiteral("U+")));
                checked.insert(field->objectName().toStdString());
                ++marked;
            }
        }
        for (QPlainTextEdit* editor : sheet->findChildren<QPlainTextEdit*>()) {
            if (!editor->isVisibleTo(sheet.get()) || editor->toPlainText().isEmpty()) {
                continue;
            }
            SCOPED_TRACE(editor->objectName().toStdString());
            EXPECT_EQ(editor->toPlainText().toStdString(), hidden);
            const auto* mark = editor->findChild<QLabel*>(QString::fromUtf8(VaultItemEditorControls::hiddenMarksName));
            ASSERT_NE(mark, nullptr);
            EXPECT_TRUE(mark->isVisibleTo(sheet.get()));
            checked.insert(editor->objectName().toStdString());
            ++marked;
        }
        EXPECT_GE(marked, 4); // title, tags, a custom field's label and value, and the notes at least
        sheet->done(QDialog::Rejected);
    }
    for (const char* name : {"editor.title", "editor.tags", "editor.env.key", "editor.env.value", "editor.notes",
                             "editor.ssh.privateKey", "editor.password"}) {
        EXPECT_TRUE(checked.contains(name)) << name;
    }

    // Saved unchanged: byte for byte what was stored. Edited: the mark follows the text.
    item.kind = VaultItemKind::envSecret;
    model->editorSheet().setEditingItem(item);
    model->editorSheet().setShowItemEditorSheet(true);
    openSheet();
    EXPECT_EQ(control<QLineEdit>("editor.env.key")->text().toStdString(), hidden);
    type("editor.env.key", "PLAIN_KEY");
    const auto* keyMark =
        control<QLineEdit>("editor.env.key")->findChild<QAction*>(QString::fromUtf8(VaultItemEditorControls::hiddenMarksName));
    EXPECT_TRUE(keyMark == nullptr || !keyMark->isVisible());
    click("editor.save");
    const VaultItem saved = stored(item.title);
    EXPECT_EQ(saved.envEntries.front().key, "PLAIN_KEY");
    EXPECT_EQ(saved.envEntries.front().value, hidden);
    EXPECT_EQ(saved.notes, hidden);
    EXPECT_EQ(saved.username, hidden);
}

// Pictures of the marked fields, the discard question and the question before a lock, in English and Turkish, saved only when
// VORNKELO_SHOTS_DIR names a folder.
TEST_F(VaultItemEditorSheetTest, RendersTheMarksAndTheDiscardQuestionForScreenshots)
{
    const char* folder = std::getenv("VORNKELO_SHOTS_DIR");
    const auto save = [folder](QWidget& widget, const std::string& name) {
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (folder != nullptr) {
            std::filesystem::create_directories(folder);
            image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
    };
    VaultItem item = VaultItem::makeNew(VaultItemKind::envSecret, "Deploy \u202eyek\u202c keys",
                                        SecretEnvironment::production, systemClock(), systemRandom());
    EnvEntry entry;
    entry.id = VornUUID::random(systemRandom());
    entry.key = "KEY\u202eYEK";
    entry.value = "value";
    item.envEntries.push_back(entry);
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        const std::string suffix = language == VornLanguage::tr ? "-tr" : "-en";
        model->settingsAndLinks().setLanguage(language);
        model->editorSheet().setEditingItem(item);
        model->editorSheet().setShowItemEditorSheet(true);
        openSheet();
        sheet->resize(VaultItemEditorSheet::minimumWidth, VaultItemEditorSheet::minimumHeight);
        VornQtTestSupport::settle();
        save(*sheet, "editor-hidden-marks" + suffix);
        type("editor.tags", "changed");
        QTest::keyClick(control<QLineEdit>("editor.tags"), Qt::Key_Escape);
        VornQtTestSupport::settle();
        ASSERT_NE(sheet->discardQuestion(), nullptr);
        save(*sheet->discardQuestion(), "editor-discard-question" + suffix);
        answerDiscardQuestion("editor.keepEditing");
        model->session().requestLock("menu bar action");
        VornQtTestSupport::settle();
        ASSERT_NE(sheet->lockQuestion(), nullptr);
        save(*sheet->lockQuestion(), "editor-lock-question" + suffix);
        sheet->lockQuestion()->findChild<QPushButton*>(QStringLiteral("editor.lock.cancel"))->click();
        VornQtTestSupport::settle();
        model->requestQuit([] {});
        VornQtTestSupport::settle();
        ASSERT_NE(sheet->lockQuestion(), nullptr);
        save(*sheet->lockQuestion(), "editor-quit-question" + suffix);
        sheet->lockQuestion()->findChild<QPushButton*>(QStringLiteral("editor.lock.cancel"))->click();
        VornQtTestSupport::settle();
        closeDiscarding("editor.cancel");
        // A draft Save refuses: the question says why, and its save answer is off.
        model->editorSheet().beginNewItem(VaultItemKind::login);
        openSheet();
        type("editor.password", "no title yet");
        model->session().requestLock("menu bar action");
        VornQtTestSupport::settle();
        ASSERT_NE(sheet->lockQuestion(), nullptr);
        save(*sheet->lockQuestion(), "editor-lock-question-untitled" + suffix);
        sheet->lockQuestion()->findChild<QPushButton*>(QStringLiteral("editor.lock.cancel"))->click();
        VornQtTestSupport::settle();
        closeDiscarding("editor.cancel");
    }
    model->settingsAndLinks().setLanguage(VornLanguage::en);
}

TEST_F(VaultItemEditorSheetTest, SetsUpTOTPFromAnOtpauthURIWithALiveCode)
{
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    auto* badge = static_cast<LiveTOTPLeafBadge*>(sheet->findChild<QWidget*>(QStringLiteral("editor.totp.badge")));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisibleTo(sheet.get()));
    type("editor.totp.seed", "not base32 !");
    EXPECT_FALSE(badge->currentSnapshot().has_value());
    const std::string uri = "otpauth://totp/GitHub:ada?secret=JBSWY3DPEHPK3PXP&issuer=GitHub";
    type("editor.totp.seed", uri);
    EXPECT_TRUE(badge->isVisibleTo(sheet.get()));
    ASSERT_TRUE(badge->currentSnapshot().has_value());
    EXPECT_EQ(badge->currentSnapshot()->code.size(), 6U);
    type("editor.title", "GitHub");
    click("editor.save");
    EXPECT_EQ(stored("GitHub").totpURI, uri);
}

TEST_F(VaultItemEditorSheetTest, SetsUpTOTPFromARenderedQRImageFileAndTheClipboard)
{
    const std::string uri = "otpauth://totp/ACME:ada@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME";
    const QByteArray png = pngOf(uri);
    const std::filesystem::path image = makeFolder("qr") / "code.png";
    {
        std::ofstream out(image, std::ios::binary);
        out.write(png.constData(), png.size());
    }

    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    dialogs->nextOpen = image;
    click("editor.totp.scanFile");
    waitForScan();
    EXPECT_EQ(dialogs->titles.back(), "Select 2FA QR Image");
    EXPECT_EQ(sheet->uiState().draft().totpURI, uri);
    EXPECT_EQ(sheet->uiState().draft().title, "ACME");
    EXPECT_EQ(sheet->uiState().draft().username, "ada@example.com");
    EXPECT_EQ(control<QLabel>("editor.totp.feedback")->text().toStdString(), "Imported 2FA TOTP (ACME)");
    EXPECT_FALSE(sheet->uiState().qrScanIsError());

    // A file that is not an image is refused, and the imported seed stays.
    dialogs->nextOpen = writeFile("notes.png", 64);
    click("editor.totp.scanFile");
    waitForScan();
    EXPECT_TRUE(sheet->uiState().qrScanIsError());
    EXPECT_EQ(control<QLabel>("editor.totp.feedback")->text().toStdString(), "Could not decode the selected image.");
    EXPECT_EQ(sheet->uiState().draft().totpURI, uri);

    // Cancelling the panel changes nothing.
    click("editor.totp.scanFile");
    EXPECT_TRUE(sheet->uiState().qrScanIsError());

    // The clipboard: first without an image, then with the code as PNG.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("just text"));
    click("editor.totp.scanClipboard");
    waitForScan();
    EXPECT_EQ(sheet->uiState().qrScanFeedback().value_or(""),
              "Clipboard does not contain an image. Take a screenshot of the 2FA QR code first.");

    const std::string second = "otpauth://totp/Other:bob?secret=KRSXG5CTMVRXEZLU&issuer=Other";
    auto* mime = new QMimeData();
    mime->setData(QStringLiteral("image/png"), pngOf(second));
    clipboard->setMimeData(mime);
    click("editor.totp.scanClipboard");
    waitForScan();
    EXPECT_FALSE(sheet->uiState().qrScanIsError());
    EXPECT_EQ(sheet->uiState().draft().totpURI, second);
    EXPECT_EQ(sheet->uiState().draft().title, "ACME");
    click("editor.save");
    EXPECT_EQ(stored("ACME").totpURI, second);
    clipboard->clear();
}

TEST_F(VaultItemEditorSheetTest, AnImageThatAbortsTheQRDetectorFailsTheScanAndKeepsTheDraft)
{
    const std::filesystem::path hostile = VornTestFiles::dataPath("qr/qr-library-abort.png");
    const std::string uri = "otpauth://totp/ACME:ada@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME";
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    type("editor.title", "Kept");
    type("editor.totp.seed", uri);
    QFile file(QString::fromStdString(hostile.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const std::string failed = "The image could not be read: the image reader stopped on it.";
    dialogs->nextOpen = hostile;
    click("editor.totp.scanFile");
    waitForScan();
    EXPECT_TRUE(sheet->uiState().qrScanIsError());
    EXPECT_EQ(control<QLabel>("editor.totp.feedback")->text().toStdString(), failed);

    auto* mime = new QMimeData();
    mime->setData(QStringLiteral("image/png"), bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
    sheet->uiState().setQRScanFeedback("before", false);
    click("editor.totp.scanClipboard");
    waitForScan();
    EXPECT_TRUE(sheet->uiState().qrScanIsError());
    EXPECT_EQ(sheet->uiState().qrScanFeedback().value_or(""), failed);
    QGuiApplication::clipboard()->clear();

    // Still here, with the draft as it was, and it saves.
    EXPECT_EQ(sheet->uiState().draft().totpURI, uri);
    EXPECT_EQ(sheet->uiState().draft().title, "Kept");
    click("editor.save");
    EXPECT_EQ(stored("Kept").totpURI, uri);
}

TEST_F(VaultItemEditorSheetTest, AddsAndRemovesCustomFieldsAndAttachments)
{
    model->editorSheet().beginNewItem(VaultItemKind::apiToken);
    openSheet();
    type("editor.title", "Stripe");
    click("editor.fields.add");
    click("editor.fields.add");
    click("editor.fields.add");
    type("editor.fields.label", "Account", 0);
    type("editor.fields.value", "acct_1", 0);
    type("editor.fields.label", "Middle", 1);
    type("editor.fields.label", "PIN", 2);
    type("editor.fields.value", "0000", 2);
    click("editor.fields.concealed", 2);
    click("editor.fields.remove", 1);
    ASSERT_EQ(sheet->uiState().draft().customFields.size(), 2U);
    click("editor.fields.add");
    type("editor.fields.value", "value without label", 2);

    const std::filesystem::path exact = writeFile("exact.bin", VaultAttachment::maxFileSizeBytes);
    const std::filesystem::path small = writeFile("a-file-with-a-rather-long-name-that-must-stay-on-one-line.txt", 5);
    for (const auto& path : {exact, small, small}) {
        dialogs->nextOpen = path;
        click("editor.attachments.add");
        ASSERT_TRUE(waitUntil([&] { return !sheet->attachmentsSection()->isReading(); }));
        VornQtTestSupport::settle();
    }
    EXPECT_EQ(dialogs->titles.back(), "Attach File to Encrypted Vault (Max 10 MB)");
    ASSERT_EQ(sheet->uiState().draft().attachments.size(), 3U);
    EXPECT_NE(sheet->uiState().draft().attachments[1].id, sheet->uiState().draft().attachments[2].id);

    for (const auto& path : {writeFile("big.bin", VaultAttachment::maxFileSizeBytes + 1), writeFile("empty.txt", 0)}) {
        dialogs->nextOpen = path;
        click("editor.attachments.add");
        ASSERT_TRUE(waitUntil([&] { return !sheet->attachmentsSection()->isReading(); }));
        VornQtTestSupport::settle();
        EXPECT_TRUE(model->context().toastIsError());
    }
    EXPECT_EQ(model->context().toastMessage().value_or(""), "Cannot attach an empty file.");
    EXPECT_TRUE(sheet->toast()->isVisible());
    EXPECT_EQ(sheet->toast()->message().toStdString(), "Cannot attach an empty file.");
    EXPECT_EQ(sheet->uiState().draft().attachments.size(), 3U);
    click("editor.attachments.remove", 2);
    ASSERT_EQ(sheet->uiState().draft().attachments.size(), 2U);
    EXPECT_NE(control<QWidget>("editor.attachments.name", 0), nullptr);
    click("editor.save");

    const VaultItem saved = stored("Stripe");
    ASSERT_EQ(saved.customFields.size(), 2U);
    EXPECT_EQ(saved.customFields[0].label, "Account");
    EXPECT_EQ(saved.customFields[1].label, "PIN");
    EXPECT_TRUE(saved.customFields[1].isConcealed);
    ASSERT_EQ(saved.attachments.size(), 2U);
    EXPECT_EQ(saved.attachments[0].sizeBytes, VaultAttachment::maxFileSizeBytes);
    EXPECT_EQ(saved.attachments[1].filename, "a-file-with-a-rather-long-name-that-must-stay-on-one-line.txt");
    EXPECT_EQ(saved.attachments[1].data, (std::vector<std::uint8_t>(5, 'x')));
}

// Rows of pairs stay the same fields while the entries keep their ids, so typing keeps the cursor; removing one
// row or changing the language makes them anew, with the others' values and the new language's texts.
TEST_F(VaultItemEditorSheetTest, PairRowsStayWhileTypingAndAreMadeAnewForRemovalAndLanguage)
{
    model->editorSheet().beginNewItem(VaultItemKind::envSecret);
    openSheet();
    click("editor.env.add");
    click("editor.env.add");
    click("editor.env.add");
    type("editor.env.key", "FIRST", 0);
    type("editor.env.key", "SECOND", 1);
    QLineEdit* third = control<QLineEdit>("editor.env.value", 2);
    ASSERT_NE(third, nullptr);
    QTest::keyClicks(third, QStringLiteral("abcd"));
    third->setCursorPosition(2);
    QTest::keyClicks(third, QStringLiteral("X"));
    EXPECT_EQ(control<QLineEdit>("editor.env.value", 2), third);
    EXPECT_EQ(third->text().toStdString(), "abXcd");
    EXPECT_EQ(third->cursorPosition(), 3);
    EXPECT_EQ(sheet->uiState().draft().envEntries[2].value, "abXcd");

    // New entries start secret; the second is made plain before the first goes.
    click("editor.env.secret", 1);
    click("editor.env.remove", 0);
    VornQtTestSupport::settle();
    const std::vector<EnvEntry>& entries = sheet->uiState().draft().envEntries;
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_FALSE(entries[0].isSecret);
    EXPECT_TRUE(entries[1].isSecret);
    EXPECT_EQ(control<QLineEdit>("editor.env.key", 0)->text().toStdString(), "SECOND");
    EXPECT_FALSE(control<QCheckBox>("editor.env.secret", 0)->isChecked());
    EXPECT_TRUE(control<QCheckBox>("editor.env.secret", 1)->isChecked());
    EXPECT_EQ(control<QLineEdit>("editor.env.value", 1)->text().toStdString(), "abXcd");
    EXPECT_EQ(sheet->findChildren<QLineEdit*>(QStringLiteral("editor.env.key")).size(), 2);

    click("editor.fields.add");
    type("editor.fields.label", "PIN", 0);
    QLineEdit* label = control<QLineEdit>("editor.fields.label", 0);
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    QLineEdit* relabelled = control<QLineEdit>("editor.fields.label", 0);
    ASSERT_NE(relabelled, nullptr);
    EXPECT_NE(relabelled, label);
    EXPECT_EQ(relabelled->text().toStdString(), "PIN");
    EXPECT_EQ(relabelled->placeholderText().toStdString(), "Etiket");
    EXPECT_EQ(control<QCheckBox>("editor.fields.concealed", 0)->accessibleName().toStdString(), "Değeri gizle");
    EXPECT_EQ(control<QLineEdit>("editor.env.key", 1)->text().toStdString(), "");
    EXPECT_EQ(control<QCheckBox>("editor.env.secret", 0)->toolTip().toStdString(), "Sır olarak gizle & maskele");
}

TEST_F(VaultItemEditorSheetTest, GeneratesARealSSHKeyInlineAndReportsAFailure)
{
    model->editorSheet().beginNewItem(VaultItemKind::sshKey);
    openSheet();
    EXPECT_EQ(sheet->headerTitle().toStdString(), "New SSH Key");
    EXPECT_EQ(sheet->uiState().draft().ssh->keyType, "ed25519");
    type("editor.ssh.keyType", "rsa");
    // The real generator, held until the busy state has been seen: a fast ssh-keygen would otherwise finish while
    // the click's events are still being handled.
    std::atomic<bool> released {false};
    sheet->uiState().setSSHKeyMaker([&released](SSHKeyType type, const std::string& comment) {
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return SSHKeyAndEnvService::generateSSHKeyPair(type, comment, "");
    });
    click("editor.ssh.generate");
    EXPECT_FALSE(sheet->kindSection()->sshBlock()->generateButton()->isEnabled());
    released = true;
    ASSERT_TRUE(waitUntil([&] { return !sheet->uiState().isGeneratingSSH(); }));
    VornQtTestSupport::settle();
    const VaultItem first = sheet->uiState().draft();
    EXPECT_EQ(first.title, "SSH Key (ED25519)");
    EXPECT_EQ(first.ssh->keyType, "ed25519");
    EXPECT_EQ(first.ssh->privateKey.rfind("-----BEGIN OPENSSH PRIVATE KEY-----", 0), 0U);
    EXPECT_NE(first.ssh->publicKey.find("vornkelo@mac"), std::string::npos);
    EXPECT_EQ(first.ssh->fingerprint, SSHKeyAndEnvService::computeOpenSSHFingerprint(first.ssh->publicKey).value());
    EXPECT_TRUE(sheet->kindSection()->sshBlock()->generateButton()->isEnabled());
    EXPECT_EQ(control<QLineEdit>("editor.ssh.publicKey")->text().toStdString(), first.ssh->publicKey);

    // A public key typed by hand that does not parse leaves no stale fingerprint behind.
    type("editor.ssh.publicKey", "ssh-ed25519");
    EXPECT_TRUE(sheet->uiState().draft().ssh->fingerprint.empty());
    type("editor.ssh.publicKey", first.ssh->publicKey);
    EXPECT_EQ(sheet->uiState().draft().ssh->fingerprint, first.ssh->fingerprint);

    // A generator that fails ends the busy state with an error toast and keeps the key.
    sheet->uiState().setSSHKeyMaker([](SSHKeyType, const std::string&) -> GeneratedSSHKeyPair {
        throw SSHAndEnvError::sshKeygenUnavailable();
    });
    click("editor.ssh.generate");
    ASSERT_TRUE(waitUntil([&] { return !sheet->uiState().isGeneratingSSH(); }));
    VornQtTestSupport::settle();
    EXPECT_TRUE(model->context().toastIsError());
    EXPECT_EQ(model->context().toastMessage().value_or(""), "/usr/bin/ssh-keygen was not found.");
    EXPECT_EQ(sheet->uiState().draft(), first);

    click("editor.save");
    const VaultItem saved = stored("SSH Key (ED25519)");
    EXPECT_EQ(saved.ssh->privateKey, first.ssh->privateKey);
    EXPECT_EQ(saved.ssh->publicKey, first.ssh->publicKey);
    EXPECT_EQ(saved.ssh->fingerprint, first.ssh->fingerprint);
}

TEST_F(VaultItemEditorSheetTest, PasswordGeneratorFillsTwentyTwoUnambiguousCharacters)
{
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    type("editor.password", "old");
    click("editor.password.generate");
    const std::string password = sheet->uiState().draft().password;
    EXPECT_EQ(password.size(), 22U);
    EXPECT_EQ(password.find_first_of("0O1lI|`'\""), std::string::npos);
    EXPECT_EQ(control<QLineEdit>("editor.password")->text().toStdString(), password);
    type("editor.password", "");
    EXPECT_FALSE(strengthPreview()->showsMeter());
    type("editor.password", " ");
    EXPECT_TRUE(strengthPreview()->showsMeter());
}

TEST_F(VaultItemEditorSheetTest, ShowsItsTextsInTurkish)
{
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    EXPECT_EQ(sheet->headerTitle().toStdString(), "Yeni Giriş");
    EXPECT_EQ(sheet->saveButton()->accessibleName().toStdString(), "Kasaya Kaydet");
    EXPECT_EQ(sheet->cancelButton()->accessibleName().toStdString(), "İptal");
    model->settingsAndLinks().setLanguage(VornLanguage::en);
    EXPECT_EQ(sheet->headerTitle().toStdString(), "New Login");
}

// Pictures of the sheet for every kind, in English and Turkish and at the narrowest size, filled as a user would
// fill it; saved only when VORNKELO_SHOTS_DIR names a folder. The whole column is saved too, since the window shows
// only its top.
TEST_F(VaultItemEditorSheetTest, RendersEveryKindForScreenshots)
{
    const char* folder = std::getenv("VORNKELO_SHOTS_DIR");
    const auto save = [&](QWidget& widget, const std::string& name) {
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (folder != nullptr) {
            std::filesystem::create_directories(folder);
            image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
    };
    struct Look {
        const char* suffix;
        VornLanguage language;
        int width;
        int height;
    };
    for (const Look& look : {Look{"", VornLanguage::en, VaultItemEditorSheet::preferredWidth,
                                  VaultItemEditorSheet::preferredHeight},
                             Look{"-tr", VornLanguage::tr, VaultItemEditorSheet::preferredWidth,
                                  VaultItemEditorSheet::preferredHeight},
                             Look{"-narrow", VornLanguage::tr, VaultItemEditorSheet::minimumWidth,
                                  VaultItemEditorSheet::minimumHeight}}) {
        model->settingsAndLinks().setLanguage(look.language);
        for (VaultItemKind kind : VaultItemKinds::allCases) {
            const std::string name = std::string(rawValue(kind)) + look.suffix;
            SCOPED_TRACE(name);
            model->editorSheet().beginNewItem(kind);
            openSheet();
            sheet->resize(look.width, look.height);
            type("editor.title", "Production " + std::string(rawValue(kind)) + " with a rather long title");
            type("editor.tags", "prod, billing, 2fa");
            if (kind == VaultItemKind::login || kind == VaultItemKind::apiToken || kind == VaultItemKind::database) {
                type("editor.password", "Tr0ub4dor&3-horse-staple");
            }
            if (kind == VaultItemKind::envSecret) {
                click("editor.env.add");
                type("editor.env.key", "STRIPE_SECRET_KEY");
                type("editor.env.value", "sk_live_51Hxyz");
                click("editor.env.paste");
            }
            if (kind == VaultItemKind::sshKey) {
                type("editor.ssh.publicKey",
                     "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl ada@host");
            }
            type("editor.totp.seed", "otpauth://totp/ACME:ada?secret=JBSWY3DPEHPK3PXP&issuer=ACME");
            click("editor.fields.add");
            type("editor.fields.label", "Recovery email");
            type("editor.fields.value", "ada@example.com");
            sheet->uiState().setQRScanFeedback("QR code detected, but it does not contain an otpauth:// URI or valid "
                                               "Base32 secret.",
                                               true);
            sheet->uiState().appendAttachment(VaultAttachment::create(
                VornUUID::random(), "customer-database-export-2026-12-14-final-version.csv", "text/csv", std::nullopt,
                std::nullopt, std::vector<std::uint8_t>(2048, 'a'), {}));
            write("editor.notes", "Rotate quarterly.\nOwner: platform team.");
            if (kind == VaultItemKind::secureNote) {
                model->context().showToast(
                    vornText("Attachment is too large (12.6 MB). Maximum allowed size per file is 10.5 MB.",
                             "Ek dosya çok büyük (12.6 MB). Dosya başına izin verilen en fazla boyut "
                             "10.5 MB.",
                             std::nullopt, look.language),
                    true);
            }
            QTest::qWait(260); // the strength bar eases to its score
            VornQtTestSupport::settle();
            save(*sheet, name);
            auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("editor.scroll"));
            ASSERT_NE(scroll, nullptr);
            QWidget* column = scroll->widget();
            const QSize full(scroll->viewport()->width(), column->sizeHint().height());
            column->resize(full);
            VornQtTestSupport::settle();
            QImage image(full, QImage::Format_ARGB32);
            image.fill(QColor(0x10, 0x2A, 0x22));
            column->render(&image);
            if (folder != nullptr) {
                image.save(QString::fromStdString(std::string(folder) + "/" + name + "-full.png"));
            }
            sheet->reject();
        }
    }
    model->settingsAndLinks().setLanguage(VornLanguage::en);
}

TEST_F(VaultItemEditorSheetTest, ClosingWhileAKeyIsMadeLeavesTheVaultUntouched)
{
    model->editorSheet().beginNewItem(VaultItemKind::sshKey);
    openSheet();
    type("editor.title", "Half made");
    auto started = std::make_shared<std::atomic<bool>>(false);
    sheet->uiState().setSSHKeyMaker([started](SSHKeyType type, const std::string& comment) {
        started->store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return SSHKeyAndEnvService::generateSSHKeyPair(type, comment, "");
    });
    click("editor.ssh.generate");
    ASSERT_TRUE(waitUntil([&] { return started->load(); }));
    closeDiscarding("editor.close");
    sheet.reset();
    VornQtTestSupport::settle();
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
    flushSaves();
    EXPECT_TRUE(readVaultFile().items.empty());
}

TEST_F(VaultItemEditorSheetTest, ClosingDuringAQRScanNeitherWaitsForTheReaderNorTakesItsResult)
{
    // A reader that takes its time, as one decoding a hostile image up to its limit does.
    const std::filesystem::path folder = makeFolder("slow-reader");
    const std::filesystem::path started = folder / "started";
    const std::filesystem::path finished = folder / "finished";
    const std::filesystem::path reader = folder / "reader";
    {
        std::ofstream out(reader);
        out << "#!/bin/sh\ntouch '" << started.string() << "'\nsleep 3\ntouch '" << finished.string()
            << "'\nexit 1\n";
    }
    std::filesystem::permissions(reader, std::filesystem::perms::owner_all);

    model->editorSheet().beginNewItem(VaultItemKind::login);
    openSheet();
    sheet->uiState().setQRReaderProgram(reader);
    dialogs->nextOpen = writeFile("code.png", 64);
    click("editor.totp.scanFile");
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(started); }));
    click("editor.close");
    sheet.reset();
    // The editor is gone while the reader still runs.
    EXPECT_FALSE(std::filesystem::exists(finished));
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
    // Its end later finds nobody to report to.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(finished); }));
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
}

TEST_F(VaultItemEditorSheetTest, APreparedItemTheVaultDoesNotHoldIsEditedAndAdded)
{
    VaultItem prepared = VaultItem::makeNew(VaultItemKind::login, "Generated login", SecretEnvironment::personal,
                                            systemClock(), systemRandom());
    prepared.password = "from the generator";
    model->editorSheet().setDraftNewItemKind(VaultItemKind::login);
    model->editorSheet().setEditingItem(prepared);
    model->editorSheet().setShowItemEditorSheet(true);
    openSheet();
    EXPECT_EQ(sheet->headerTitle().toStdString(), "Edit Secret");
    EXPECT_EQ(control<QLineEdit>("editor.password")->text().toStdString(), "from the generator");
    click("editor.save");
    const VaultItem saved = stored("Generated login");
    EXPECT_EQ(saved.id, prepared.id);
    EXPECT_EQ(saved.environment, SecretEnvironment::personal);
    EXPECT_EQ(model->items().selectedItemID(), std::optional<VornUUID>(prepared.id));
}
