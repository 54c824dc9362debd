// The question whether to leave the item being edited for a vault file from outside, and the question a lock or
// quit the user asked for puts to them, never stand together: a lock's question takes the place of a switch question
// (the lock ends the session the switch was asked about), and a vault file that comes while a lock asks waits for
// its answer.
#include "KeloShellTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SystemSources.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/views/studio/VaultLockQuestionSheet.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"

namespace {

namespace fs = std::filesystem;

// A window that asks the user something: a message box, or the lock's sheet about a change no write can take.
bool isQuestionWindow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget != nullptr && widget->isWindow() &&
           (qobject_cast<const QMessageBox*>(widget) != nullptr || widget->objectName() == QStringLiteral("lockQuestion"));
}

std::vector<QWidget*> questionsShown()
{
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (isQuestionWindow(widget) && widget->isVisible())
            shown.push_back(widget);
    return shown;
}

// The most questions that stood at once, counted at every question shown.
class QuestionsAtOnce final : public QObject {
public:
    QuestionsAtOnce() { QApplication::instance()->installEventFilter(this); }
    ~QuestionsAtOnce() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && isQuestionWindow(watched))
            most = std::max(most, questionsShown().size());
        return false;
    }

    std::size_t most = 0;
};

// The button a user reads as `text` (the lock's sheet draws its buttons' texts with a symbol; their names are the words).
QAbstractButton* buttonOf(QWidget& question, const QString& text)
{
    for (QAbstractButton* button : question.findChildren<QAbstractButton*>())
        if (button->isVisible() && (button->text() == text || button->accessibleName() == text))
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

class KeloOneQuestionAtATimeTest : public KeloShellFixture {
protected:
    void SetUp() override
    {
        KeloShellFixture::SetUp();
        screens = keloStudioScreens();
        makeDelegate().applicationDidFinishLaunching();
        createAndUnlock();
        home = vm().vaultFiles().activeVaultURL();
        other = vaultFolder / "Downloads" / "other.vornvault";
    }

    [[nodiscard]] QString url(const fs::path& path) const
    {
        return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString();
    }

    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            vm().persistenceCoordinator().waitForIdle();
            vm().context().waitForBackgroundWork();
            VornQtTestSupport::settle();
        }
    }

    // Back to the vault at home, unlocked, with nothing asked and no editor.
    void backHome()
    {
        settle();
        for (QWidget* question : questionsShown())
            question->close();
        vm().editorSheet().setShowItemEditorSheet(false);
        settle();
        if (vm().session().isUnlocked() && vm().vaultFiles().activeVaultURL() != home)
            vm().session().lockDiscardingChange();
        if (vm().vaultFiles().activeVaultURL() != home)
            vm().vaultFiles().switchVaultFile(home);
        if (!vm().session().isUnlocked()) {
            vm().session().unlockVault(password);
            ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
        }
        settle();
    }

    // The editor open on a new login whose title the user has typed.
    void editDraft(const QString& title)
    {
        vm().editorSheet().beginNewItem(VaultItemKind::login);
        VornQtTestSupport::settle();
        QLineEdit* field = nullptr;
        for (QLineEdit* candidate : delegate->studioWindowController()->window()->findChildren<QLineEdit*>(
                 QStringLiteral("editor.title")))
            if (candidate->isVisible())
                field = candidate;
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, title);
        ASSERT_TRUE(vm().editorSheet().pendingDraft().has_value());
    }

    // The vault's file re-sealed under another password by another program, so the session's next save is refused
    // and held: a lock the user asks for then asks what to do with it.
    void holdAChangeNoWriteCanTake()
    {
        settle();
        VaultStore elsewhere(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                   VaultStore::Ports{systemClock(), systemRandom()});
        const VaultBiometricUnlock biometric(*keychain, *presence);
        static_cast<void>(VaultMasterPasswordRotation(elsewhere, biometric)
                              .rotateMasterPasswordAndRecoveryKey(home, password, password + " again", false));
        password += " again";
        addLogin("Held");
        settle();
        ASSERT_TRUE(waitUntil([&] { return vm().session().diskChanges().holdsUnsavedChange(); }));
    }

    [[nodiscard]] std::size_t linesSaying(const std::string& words) const
    {
        const std::vector<std::string> lines = delegateLog("lifecycle");
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(words) != std::string::npos; }));
    }

    // The one question standing.
    QWidget* theOneQuestion()
    {
        const std::vector<QWidget*> shown = questionsShown();
        EXPECT_EQ(shown.size(), 1U);
        return shown.size() == 1 ? shown.front() : nullptr;
    }

    fs::path home;
    fs::path other;
    std::string password = "correct horse";
};

// A switch question stands when a lock link comes: the lock's question takes its place, and whatever its answer the
// file is not opened; Cancel leaves nothing standing. The same whichever question the lock asks (the editor's draft,
// or a change no write can take).
TEST_F(KeloOneQuestionAtATimeTest, ALockLinkReplacesTheSwitchQuestion)
{
    enum class Asks { aboutTheDraft, aboutAHeldChange };
    for (const Asks asks : {Asks::aboutTheDraft, Asks::aboutAHeldChange}) {
        const bool draft = asks == Asks::aboutTheDraft;
        for (const QString& answer : {QStringLiteral("Cancel"), draft ? QStringLiteral("Discard and Lock")
                                                                      : QStringLiteral("Discard Change and Lock")}) {
            SCOPED_TRACE((draft ? "the draft / " : "a held change / ") + answer.toStdString());
            backHome();
            if (draft) {
                editDraft(QStringLiteral("Draft of mine"));
            } else {
                holdAChangeNoWriteCanTake();
                vm().editorSheet().beginNewItem(VaultItemKind::login);
                settle();
            }
            const QuestionsAtOnce watch;
            const std::size_t notOpenedBefore = linesSaying("was not opened");
            delegate->openURLs({url(other)});
            settle();
            QMessageBox* switchQuestion = delegate->switchVaultQuestion();
            ASSERT_NE(switchQuestion, nullptr);
            EXPECT_EQ(theOneQuestion(), switchQuestion);

            delegate->openURLs({QStringLiteral("vornkelo://lock")});
            settle();
            EXPECT_EQ(delegate->switchVaultQuestion(), nullptr);
            QWidget* lockQuestion = theOneQuestion();
            ASSERT_NE(lockQuestion, nullptr);
            EXPECT_EQ(lockQuestion->objectName(),
                      draft ? QStringLiteral("editor.lockQuestion") : QStringLiteral("lockQuestion"));
            EXPECT_EQ(linesSaying("was not opened"), notOpenedBefore + 1);

            QAbstractButton* button = buttonOf(*lockQuestion, answer);
            ASSERT_NE(button, nullptr);
            button->click();
            settle();
            EXPECT_TRUE(questionsShown().empty());
            EXPECT_EQ(watch.most, 1U);
            EXPECT_EQ(vm().vaultFiles().activeVaultURL(), home);
            EXPECT_EQ(delegate->switchVaultQuestion(), nullptr);
            if (answer == QStringLiteral("Cancel")) {
                EXPECT_TRUE(vm().session().isUnlocked());
                EXPECT_TRUE(vm().editorSheet().showItemEditorSheet());
            } else {
                EXPECT_FALSE(vm().session().isUnlocked());
                EXPECT_FALSE(vm().editorSheet().showItemEditorSheet());
            }
        }
    }
}

// A vault file comes while the lock the user asked for asks about the item being edited: it waits. The lock goes
// through and the file opens; the user stays in the editor and is asked about the file then, and that question's
// own Cancel keeps them there. A lock that then asks about a change no write can take and is cancelled lets the
// file go: asking again would put the same question to them for a file it does not name.
TEST_F(KeloOneQuestionAtATimeTest, AFileFromOutsideWaitsForTheLocksAnswer)
{
    struct Case {
        const char* name;
        bool holdsChange;
        std::vector<QString> answers; // to the questions in the order they come
        bool locked;
        bool switched;
    };
    const std::vector<Case> cases = {
        {"discard: locked, then opened", false, {QStringLiteral("Discard and Lock")}, true, true},
        {"save: locked, then opened", false, {QStringLiteral("Save and Lock")}, true, true},
        {"cancel, then keep editing", false, {QStringLiteral("Cancel"), QStringLiteral("Keep Editing")}, false, false},
        {"cancel, then switch", false, {QStringLiteral("Cancel"), QStringLiteral("Switch")}, true, true},
        {"save, then discard the held change", true,
         {QStringLiteral("Save and Lock"), QStringLiteral("Discard Change and Lock")}, true, true},
        {"save, then cancel the held change", true, {QStringLiteral("Save and Lock"), QStringLiteral("Cancel")}, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backHome();
        if (c.holdsChange)
            holdAChangeNoWriteCanTake();
        editDraft(QStringLiteral("Draft of mine"));
        const QuestionsAtOnce watch;
        delegate->openURLs({QStringLiteral("vornkelo://lock")});
        settle();
        QWidget* question = theOneQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->objectName(), QStringLiteral("editor.lockQuestion"));

        delegate->openURLs({url(other)});
        settle();
        EXPECT_EQ(theOneQuestion(), question) << "the file waits behind the lock's question";
        EXPECT_EQ(delegate->switchVaultQuestion(), nullptr);
        EXPECT_EQ(delegate->vaultFileAwaitingLockAnswer(), std::optional<fs::path>(other));
        // A second file meanwhile is not carried along.
        delegate->openURLs({url(vaultFolder / "third.vornvault")});
        EXPECT_EQ(delegate->vaultFileAwaitingLockAnswer(), std::optional<fs::path>(other));

        for (const QString& answer : c.answers) {
            SCOPED_TRACE(answer.toStdString());
            question = theOneQuestion();
            ASSERT_NE(question, nullptr);
            QAbstractButton* button = buttonOf(*question, answer);
            ASSERT_NE(button, nullptr);
            button->click();
            settle();
            if (answer == QStringLiteral("Cancel") && !c.holdsChange) {
                // Back in the editor: now the file is asked about.
                ASSERT_NE(delegate->switchVaultQuestion(), nullptr);
                EXPECT_EQ(theOneQuestion(), delegate->switchVaultQuestion());
                EXPECT_EQ(delegate->switchVaultQuestion()->text(),
                          QStringLiteral("Switch to ") + QString::fromStdString(other.string()) + QStringLiteral("?"));
            }
        }
        EXPECT_TRUE(questionsShown().empty());
        EXPECT_EQ(watch.most, 1U);
        EXPECT_FALSE(delegate->vaultFileAwaitingLockAnswer().has_value());
        EXPECT_EQ(!vm().session().isUnlocked(), c.locked);
        EXPECT_EQ(vm().vaultFiles().activeVaultURL(), c.switched ? other : home);
        EXPECT_EQ(vm().editorSheet().showItemEditorSheet(), !c.locked && !c.holdsChange);
    }
    EXPECT_EQ(linesSaying("the lock it waited for was cancelled"), 1U);
}

} // namespace
