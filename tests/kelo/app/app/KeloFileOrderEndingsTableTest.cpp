// The view model's fixtures first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "kelo/app/viewmodels/KeloStudioFileOrderTable.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include "KeloShellTestSupport.h"
#include "VornQtTestSupport.h"
#include "kelo/app/app/VornKeloAppDelegate.h"
#include "vornkit/desktop/hotkeys/VornDesktopHotkeys.h"
#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"
#include "vornkit/suite/VornSuiteCommandBus.h"
#include "vornkit/suite/VornSuiteLocalNotifier.h"

namespace {

namespace fs = std::filesystem;

// The table of the file's steps with the ways a session ends that a person or the system starts: a lock the user
// asks for, quit, SIGTERM, a vault switch and a vault file opened from outside, each through the entry the
// application itself uses (the delegate, the session's requested lock, the switcher), and where a question is asked
// with the password changed elsewhere, answered as a user would to go on.
class KeloFileOrderEndingsTableTest : public KeloFileOrderTable::KeloStudioFileOrderTableTest {
protected:
    void SetUp() override
    {
        VornQtTestSupport::application();
        KeloFileOrderTable::KeloStudioFileOrderTableTest::SetUp();
        journal = std::make_shared<std::vector<std::string>>();
    }

    void TearDown() override
    {
        endDelegate();
        VornQtTestSupport::settle();
        KeloFileOrderTable::KeloStudioFileOrderTableTest::TearDown();
    }

    // A delegate over a new vault holding "Shared", unlocked; `model` is the delegate's own view model.
    void startCell() override
    {
        endDelegate();
        model.reset();
        fs::remove_all(vaultFolder);
        fs::create_directories(vaultFolder);
        VornKeloAppEnvironment environment;
        environment.vaultStore = store;
        environment.settingsStore = settingsStore;
        environment.studioPorts = ports();
        environment.hotkeyManager = std::make_unique<VornGlobalHotkeyManager>(
            std::make_unique<FakeShellHotkeyBackend>(journal), VornDesktopHotkeys::mainThreadScheduler());
        environment.systemEvents = std::make_unique<FakeShellSystemEvents>(journal);
        environment.suiteNotifier = std::make_shared<VornSuiteLocalNotifier>();
        environment.commandBus = std::make_shared<VornSuiteCommandBus>(root() / "suite");
        environment.isTrayAvailable = [] { return false; };
        delegate = std::make_unique<VornKeloAppDelegate>(std::move(environment));
        quits = 0;
        delegate->setQuitAction([this] { ++quits; });
        // Not owned here: the delegate owns its view model, and endDelegate lets go of it first.
        model.reset(&delegate->viewModel());
        createVault();
        model->items().upsertItem(item(VaultItemKind::login, "Shared"));
        flushSaves();
        original = vault();
        elsewhere = vaultFolder.parent_path() / "switched-to" / "work.vornvault";
        askedWhileUnlocked = false;
    }

    void endDelegate()
    {
        if (delegate) {
            static_cast<void>(model.release());
            delegate.reset();
        }
    }

    [[nodiscard]] QString urlOf(const fs::path& file) const
    {
        return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
    }

    // The question a lock the user asked for puts when the file's password changed elsewhere, answered with the
    // password the file has now ("Merge and Lock", "Merge and Quit", "Merge and Switch").
    void answerWithTheCurrentPassword()
    {
        if (model->session().lockNeedsAnswer()) {
            // Nothing is decided for the user before the answer.
            EXPECT_TRUE(model->session().isUnlocked());
            EXPECT_EQ(quits, 0);
            EXPECT_EQ(vault(), original);
            model->session().mergeWithPassword(m_password);
            settleBackground();
        }
        EXPECT_FALSE(model->session().lockNeedsAnswer()) << "the answer was taken";
    }

    // The switch happened, to a locked session of the other file; then back, locked, to look at the vault.
    void expectSwitchedAndComeBack()
    {
        EXPECT_FALSE(model->session().isUnlocked());
        EXPECT_EQ(vault(), elsewhere);
        model->vaultFiles().switchVaultFile(original);
        EXPECT_EQ(vault(), original);
    }

    // A change may be left to the next unlock's notice only where the session had already ended when the user
    // asked: a lock nobody could answer wrote what it could.
    std::function<bool()> onlyWhereNobodyWasAsked()
    {
        return [this] { return !askedWhileUnlocked; };
    }

    void rotateElsewhereThenAsk(const std::function<void()>& ask)
    {
        otherInstanceRotates();
        askedWhileUnlocked = model->session().isUnlocked();
        ask();
    }

    void terminate()
    {
        // The signal's event loop ends and the termination waits for the file's work on this thread; a session
        // still open lets the step go on as its lock begins, one already ended as the termination does.
        if (!model->session().isUnlocked()) {
            letTheStepGoOn();
        }
        delegate->applicationWillTerminate();
    }

    void openedFromOutsideWhileEditing()
    {
        if (model->session().isUnlocked()) {
            model->editorSheet().beginNewItem(VaultItemKind::login);
            const VaultItem draft = item(VaultItemKind::login, "Being edited");
            model->editorSheet().setDraftSource([draft] { return std::optional<VaultItem>(draft); });
        }
        delegate->openURLs({urlOf(elsewhere)});
    }

    void answerSwitch()
    {
        if (QMessageBox* question = delegate->switchVaultQuestion()) {
            QAbstractButton* go = nullptr;
            for (QAbstractButton* button : question->buttons()) {
                if (button->text() == QStringLiteral("Switch")) {
                    go = button;
                }
            }
            ASSERT_NE(go, nullptr);
            go->click();
            VornQtTestSupport::settle();
            settleBackground();
        }
        EXPECT_EQ(delegate->switchVaultQuestion(), nullptr);
    }

    std::unique_ptr<VornKeloAppDelegate> delegate;
    KeloShellJournal journal;
    int quits = 0;
    fs::path original;
    // Another vault file the user or the outside names; it need not exist.
    fs::path elsewhere;
    bool askedWhileUnlocked = false;
};

} // namespace

TEST_F(KeloFileOrderEndingsTableTest, EveryStepStoppedAtEveryPointMeetsEveryEndOfTheSessionAndNothingIsLost)
{
    const auto locked = [this] {
        EXPECT_FALSE(model->session().isUnlocked()) << "a lock the user asked for locks";
        EXPECT_FALSE(model->session().lockNeedsAnswer());
    };
    const auto quit = [this] {
        EXPECT_FALSE(model->session().isUnlocked());
        EXPECT_EQ(quits, 1) << "the quit went on";
    };
    const std::vector<KeloFileOrderTable::EventRow> events = {
        {"a lock the user asks for", [this] { model->session().requestLock(std::string("toolbar button")); }, locked},
        {"a lock the user asks for after a rotation elsewhere, answered Merge and Lock",
         [this] { rotateElsewhereThenAsk([this] { model->session().requestLock(std::string("toolbar button")); }); },
         [this, locked] {
             answerWithTheCurrentPassword();
             locked();
         },
         onlyWhereNobodyWasAsked()},
        // A lock link (another program, a shortcut): the user is there to answer for the change.
        {"a lock link after a rotation elsewhere, answered Merge and Lock",
         [this] { rotateElsewhereThenAsk([this] { delegate->openURLs({QStringLiteral("vornkelo://lock")}); }); },
         [this, locked] {
             answerWithTheCurrentPassword();
             locked();
         },
         onlyWhereNobodyWasAsked()},
        {"quit", [this] { delegate->requestQuit(); }, quit},
        {"quit after a rotation elsewhere, answered Merge and Quit",
         [this] { rotateElsewhereThenAsk([this] { delegate->requestQuit(); }); },
         [this, quit] {
             if (model->session().lockNeedsAnswer()) {
                 EXPECT_TRUE(model->session().lockQuestionQuits()) << "the question says quit";
             }
             answerWithTheCurrentPassword();
             quit();
         },
         onlyWhereNobodyWasAsked()},
        {"SIGTERM", [this] { terminate(); }, [this] { EXPECT_FALSE(model->session().isUnlocked()); }, {}, true},
        // Nobody answers a signal: what the file's secret no longer lets be written is named.
        {"SIGTERM after a rotation elsewhere",
         [this] {
             otherInstanceRotates();
             terminate();
         },
         [this] { EXPECT_FALSE(model->session().isUnlocked()); }, [] { return true; }, true},
        {"a vault switch", [this] { model->vaultFiles().switchVaultFile(elsewhere); },
         [this] { expectSwitchedAndComeBack(); }},
        {"a vault switch after a rotation elsewhere, answered to go on",
         [this] { rotateElsewhereThenAsk([this] { model->vaultFiles().switchVaultFile(elsewhere); }); },
         [this] {
             answerWithTheCurrentPassword();
             expectSwitchedAndComeBack();
         },
         onlyWhereNobodyWasAsked()},
        {"a vault file opened from outside", [this] { delegate->openURLs({urlOf(elsewhere)}); },
         [this] { expectSwitchedAndComeBack(); }},
        // The item being edited is discarded by the user's own answer to "Switch to …?".
        {"a vault file opened from outside while editing, answered Switch",
         [this] { openedFromOutsideWhileEditing(); },
         [this] {
             answerSwitch();
             expectSwitchedAndComeBack();
         }},
        {"a vault file opened from outside after a rotation elsewhere, answered to go on",
         [this] { rotateElsewhereThenAsk([this] { delegate->openURLs({urlOf(elsewhere)}); }); },
         [this] {
             answerWithTheCurrentPassword();
             expectSwitchedAndComeBack();
         },
         onlyWhereNobodyWasAsked()},
    };
    runTable(events);
}
