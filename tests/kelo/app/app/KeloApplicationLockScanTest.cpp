// The whole application in this process, built as its program builds it, through a user's session: after the
// lock no secret of the vault is left anywhere in the process's memory, in UTF-8 or in UTF-16.
#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "ScopedEnvironmentVariable.h"
#include "VornHeapScan.h"
#include "VornQtTestSupport.h"
#include "VornTestEnvironment.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include "kelo/app/app/VornKeloAppDelegate.h"
#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSystemClock.h"

// The program overwrites every block it frees (the freed-block wipe, which this test program links too where glibc's
// allocator is used); under AddressSanitizer, whose allocator takes glibc's place, its own fill does the same, so
// this program checks the behaviour the program has.
extern "C" const char* __asan_default_options()
{
    return "free_fill_byte=0:max_free_fill_size=2147483647";
}

namespace {

using VornHeapScan::Canary;

// ASCII only: the scan looks for UTF-16 as the halves widened.
constexpr Canary scanPlanted[] = {
    {"login password", "kscan-pass-", "t2hj6klmq"},
    {"login user name", "kscan-user-", "r5tb7nqaw"},
    {"login notes", "kscan-notes-", "p3vd8fgsx"},
    {"one-time code secret", "KSCANTOTPSEC", "RETQWZMN"},
    {"custom field", "kscan-field-", "b6yu2wioe"},
    {"password history", "kscan-old-pass-", "a1sd5fghr"},
    {".env value", "kscan-env-", "c7vb9nmqt"},
    {"SSH private key", "kscan-ssh-key-", "d2fg6hjky"},
    {"database user name", "kscan-dbuser-", "w3er5tyuu"},
    {"database password", "kscan-dbpass-", "q9we3rtyi"},
    {"API token", "kscan-token-", "z8xc4vbno"},
    {"API key id", "kscan-keyid-", "l0kj7hgfp"},
    {"secure note", "kscan-secnote-", "m4nc1zxea"},
    {"card number", "4929318", "846275513"},
    {"card CVV", "kscan-cvv-", "g5hj2klzs"},
    {"card holder", "kscan-holder-", "e8rt4yuid"},
    {"passkey credential", "kscan-passkey-", "v6bn3mqwf"},
    {"passkey password", "kscan-pkpass-", "y7ui8opag"},
};

// What the session types into the editor, each in halves, key by key.
constexpr Canary scanTyped[] = {
    {"note typed in the editor", "kscan-typed-note-", "h3k8zqvbn"},
    {"private key typed in the editor", "kscan-typed-key-", "j9m2wxcvb"},
    {"card number typed in the editor", "5312904", "771836422"},
    {".env value pasted in the editor", "kscan-typed-env-", "u4p7rtyhk"},
};

constexpr const char* scanMasterPassword = "scan master horse";

const Canary& scanCanary(std::string_view field)
{
    for (const Canary& c : scanPlanted) {
        if (c.field == field) {
            return c;
        }
    }
    for (const Canary& c : scanTyped) {
        if (c.field == field) {
            return c;
        }
    }
    throw std::logic_error("no such canary");
}

// Only the process that writes the vault puts the halves together; it ends before the application starts.
std::string scanWhole(std::string_view field)
{
    const Canary& c = scanCanary(field);
    return std::string(c.first) + c.second;
}

VaultDocument scanPlantedDocument()
{
    const VornClock& clock = VornSystemClock::shared();
    VornRandomSource& random = VornSystemRandomSource::shared();
    VaultDocument document;
    document.vaultName = "Scan Vault";
    document.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    document.updatedAt = document.createdAt;
    document.folders = {"Personal"};
    const auto add = [&](VaultItemKind kind, const char* title, const std::function<void(VaultItem&)>& fill) {
        VaultItem item = VaultItem::makeNew(kind, title, SecretEnvironment::personal, clock, random);
        fill(item);
        document.items.push_back(std::move(item));
    };
    add(VaultItemKind::login, "Scan Login", [&](VaultItem& item) {
        item.username = scanWhole("login user name");
        item.password = scanWhole("login password");
        item.url = "https://login.example";
        item.totpURI = "otpauth://totp/scan?secret=" + scanWhole("one-time code secret");
        item.notes = scanWhole("login notes");
        item.customFields = {CustomSecretField{VornUUID::random(random), "pin", scanWhole("custom field"), true}};
        item.passwordHistory = {PasswordHistoryEntry{VornUUID::random(random), scanWhole("password history"),
                                                     item.createdAt}};
    });
    add(VaultItemKind::envSecret, "Scan Env", [&](VaultItem& item) {
        item.envEntries = {EnvEntry{VornUUID::random(random), "SCAN_TOKEN", scanWhole(".env value"), true, ""}};
    });
    add(VaultItemKind::sshKey, "Scan SSH", [&](VaultItem& item) {
        item.ssh.edit().privateKey =
            "-----BEGIN OPENSSH PRIVATE KEY-----\n" + scanWhole("SSH private key") + "\n-----END OPENSSH PRIVATE KEY-----\n";
    });
    add(VaultItemKind::database, "Scan Database", [&](VaultItem& item) {
        item.username = scanWhole("database user name");
        item.password = scanWhole("database password");
    });
    add(VaultItemKind::apiToken, "Scan Token", [&](VaultItem& item) {
        item.username = scanWhole("API key id");
        item.password = scanWhole("API token");
    });
    add(VaultItemKind::secureNote, "Scan Note", [&](VaultItem& item) { item.notes = scanWhole("secure note"); });
    add(VaultItemKind::paymentCard, "Scan Card", [&](VaultItem& item) {
        item.card.edit().number = scanWhole("card number");
        item.card.edit().cvv = scanWhole("card CVV");
        item.card.edit().holder = scanWhole("card holder");
        item.card.edit().expiry = "12/31";
    });
    add(VaultItemKind::passkey, "Scan Passkey", [&](VaultItem& item) {
        item.username = "passkey-user";
        item.password = scanWhole("passkey password");
        item.passkey.edit().rpID = "login.example";
        item.passkey.edit().credentialID = scanWhole("passkey credential");
    });
    return document;
}

// Written by a child process at the application's own vault path, so no copy of a planted secret is made here.
bool writeScanVault()
{
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 1;
        try {
            VaultStore store(std::nullopt, VornKeloAppDelegate::kdfRounds, VornKeloAppDelegate::maxBackups,
                             VaultStore::Ports{VornSystemClock::shared(), VornSystemRandomSource::shared()});
            (void)store.createAndSaveVault(scanPlantedDocument(), scanMasterPassword);
            status = 0;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "writing the planted vault failed: %s\n", error.what());
        }
        ::_exit(status);
    }
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class KeloApplicationLockScanTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        VornQtTestSupport::application();
        ASSERT_TRUE(writeScanVault());
        // As the application's program builds it: the desktop's own ports, its real vault and settings files.
        m_delegate = std::make_unique<VornKeloAppDelegate>(VornKeloAppEnvironment::desktop());
        m_delegate->applicationDidFinishLaunching();
        m_delegate->openStudioWindow();
        window().resize(1280, 860);
        settle();
    }

    void TearDown() override
    {
        m_delegate.reset();
        settle();
        VornTempHomeTest::TearDown();
    }

    KeloStudioViewModel& model() const { return m_delegate->viewModel(); }
    QMainWindow& window() const { return *m_delegate->studioWindowController()->window(); }
    MainKeloStudioView* root() const { return dynamic_cast<MainKeloStudioView*>(window().centralWidget()); }

    // The application's views have no meta-object of their own: they are found by type.
    template <typename Widget>
    Widget* shown() const
    {
        for (QWidget* widget : window().findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<Widget*>(widget); found != nullptr && widget->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    // Posted events, deferred deletes and the view model's workers, until a few passes find nothing to do.
    void settle() const
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (int quiet = 0, rounds = 0; quiet < 3 && rounds < 400; ++rounds) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            quiet = dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : quiet + 1;
        }
        if (m_delegate) {
            model().context().waitForBackgroundWork();
            model().persistenceCoordinator().waitForIdle();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    bool settleUntil(const std::function<bool()>& done) const
    {
        for (int round = 0; round < 600 && !done(); ++round) {
            QTest::qWait(20);
            settle();
        }
        return done();
    }

    static void typeHalves(QWidget* target, const Canary& c)
    {
        QTest::keyClicks(target, QString::fromLatin1(c.first));
        QTest::keyClicks(target, QString::fromLatin1(c.second));
    }

    void unlockByTyping()
    {
        LockAndOnboardingView* lockScreen = root() != nullptr ? root()->lockScreen() : nullptr;
        ASSERT_NE(lockScreen, nullptr);
        QLineEdit* field = lockScreen->unlockPasswordField();
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(field, QString::fromLatin1(scanMasterPassword));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return model().session().isUnlocked(); }));
        ASSERT_TRUE(settleUntil([&] { return model().tools().didezoriroReport().has_value(); }));
    }

    // The detail pane's buttons whose name starts so, as they are now.
    std::vector<QAbstractButton*> detailButtons(const QString& prefix) const
    {
        std::vector<QAbstractButton*> found;
        auto* detail = shown<VaultItemDetailView>();
        if (detail == nullptr) {
            return found;
        }
        for (QAbstractButton* button : detail->findChildren<QAbstractButton*>()) {
            const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
            if (button->isVisible() && button->isEnabled() && name.startsWith(prefix)) {
                found.push_back(button);
            }
        }
        return found;
    }

    // Every row of the list clicked in turn; each item's secrets revealed and each of its copy buttons pressed.
    void browseEveryItem()
    {
        auto* list = shown<VaultItemListView>();
        ASSERT_NE(list, nullptr);
        QListView* rows = list->rowList();
        const int count = rows->model()->rowCount();
        ASSERT_EQ(count, static_cast<int>(VaultItemKinds::allCases.size()));
        for (int row = 0; row < count; ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            rows->scrollTo(index);
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(index).center());
            settle();
            ASSERT_TRUE(model().items().selectedItem().has_value());
            m_kindsShown.insert(model().items().selectedItem()->kind);
            for (int pressed = 0; pressed < 6; ++pressed) {
                const std::vector<QAbstractButton*> reveal = detailButtons(QStringLiteral("Reveal"));
                if (reveal.empty()) {
                    break;
                }
                reveal.front()->click();
                ++m_reveals;
                settle();
            }
            const std::size_t copies = detailButtons(QStringLiteral("Copy")).size();
            for (std::size_t at = 0; at < copies; ++at) {
                const std::vector<QAbstractButton*> copy = detailButtons(QStringLiteral("Copy"));
                if (at < copy.size()) {
                    copy[at]->click();
                    ++m_copies;
                    settle();
                }
            }
        }
        EXPECT_EQ(m_kindsShown.size(), VaultItemKinds::allCases.size());
    }

    void search()
    {
        auto* list = shown<VaultItemListView>();
        ASSERT_NE(list, nullptr);
        QLineEdit* field = list->searchField();
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(field, QString::fromLatin1(scanCanary("login user name").first));
        settle();
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        settle();
    }

    // The item of that title selected, the editor opened with its Edit button, `edit` done, and Save pressed.
    void editThroughSheet(const char* title, const std::function<void(QDialog&)>& edit)
    {
        const KeloItemList& listed = model().items().filteredItems();
        for (const VaultItem& item : listed) {
            if (item.title == title) {
                model().items().setSelectedItemID(item.id);
            }
        }
        settle();
        const std::vector<QAbstractButton*> editButtons = detailButtons(QStringLiteral("Edit"));
        ASSERT_FALSE(editButtons.empty()) << title;
        editButtons.front()->click();
        settle();
        QPointer<QDialog> sheet = root()->itemEditorSheet();
        ASSERT_FALSE(sheet.isNull()) << title;
        ASSERT_TRUE(sheet->isVisible()) << title;
        edit(*sheet);
        settle();
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("editor.save"));
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isEnabled()) << title;
        const std::int64_t saved = model().persistenceCoordinator().totalSavedCount();
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(settleUntil([&] {
            return !model().editorSheet().showItemEditorSheet() &&
                   model().persistenceCoordinator().totalSavedCount() > saved;
        })) << title;
    }

    template <typename Field>
    static Field* field(QDialog& sheet, const char* name)
    {
        for (Field* found : sheet.findChildren<Field*>(QString::fromLatin1(name))) {
            if (found->isVisibleTo(&sheet)) {
                return found;
            }
        }
        return nullptr;
    }

    // The field's whole text replaced by the canary, typed.
    static void retype(QWidget* target, const Canary& c)
    {
        ASSERT_NE(target, nullptr) << c.field;
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        typeHalves(target, c);
    }

    void editInTheSheet()
    {
        editThroughSheet("Scan Note", [](QDialog& sheet) {
            retype(field<QPlainTextEdit>(sheet, "editor.notes"), scanCanary("note typed in the editor"));
        });
        editThroughSheet("Scan SSH", [](QDialog& sheet) {
            retype(field<QPlainTextEdit>(sheet, "editor.ssh.privateKey"), scanCanary("private key typed in the editor"));
        });
        editThroughSheet("Scan Card", [](QDialog& sheet) {
            retype(field<QLineEdit>(sheet, "editor.card.number"), scanCanary("card number typed in the editor"));
        });
        editThroughSheet("Scan Env", [this](QDialog& sheet) {
            auto* paste = sheet.findChild<QAbstractButton*>(QStringLiteral("editor.env.paste"));
            ASSERT_NE(paste, nullptr);
            paste->click();
            settle();
            auto* editor = field<QPlainTextEdit>(sheet, "editor.env.pasteText");
            ASSERT_NE(editor, nullptr);
            editor->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(editor, QStringLiteral("SCAN_PASTED="));
            typeHalves(editor, scanCanary(".env value pasted in the editor"));
            auto* parse = sheet.findChild<QAbstractButton*>(QStringLiteral("editor.env.parse"));
            ASSERT_NE(parse, nullptr);
            parse->click();
            // The planted entry and the pasted one.
            ASSERT_TRUE(settleUntil(
                [&] { return sheet.findChildren<QLineEdit*>(QStringLiteral("editor.env.key")).size() > 1; }));
        });
    }

    std::unique_ptr<VornKeloAppDelegate> m_delegate;
    std::set<VaultItemKind> m_kindsShown;
    int m_reveals = 0;
    int m_copies = 0;

private:
    // No keyring, no notifications, no other instance: nothing of this session leaves the process.
    ScopedEnvironmentVariable m_noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vornkelo-scan-bus"};
};

TEST_F(KeloApplicationLockScanTest, AFullSessionThenALockLeavesNoSecretOfTheVault)
{
    // A block the process frees no longer holds what it held. The text sits far into the block: the allocator's
    // own bookkeeping overwrites a freed block's first bytes, and the scan's own small blocks may be carved from
    // its start.
    {
        constexpr std::size_t size = 64 * 1024;
        constexpr std::size_t at = 48 * 1024;
        // Held where the optimiser must keep it, so the block is really made and freed.
        static char* volatile block = nullptr;
        block = static_cast<char*>(std::malloc(size));
        std::strcpy(block + at, "kscan-freed-");
        std::strcat(block + at, "n5m6b7v8c");
        std::free(block);
        block = nullptr;
        EXPECT_EQ(VornHeapScan::find("kscan-freed-", "n5m6b7v8c").total(), 0U) << "freed blocks are not filled";
    }

    unlockByTyping();
    if (HasFatalFailure()) {
        return;
    }
    browseEveryItem();
    // The login's password, the .env values, the private key, the database password, the token, the card number
    // and its CVV; and at least one copy in each kind.
    EXPECT_GE(m_reveals, 7);
    EXPECT_GE(m_copies, static_cast<int>(VaultItemKinds::allCases.size()));
    search();
    // While unlocked the scan finds each secret: it can fail.
    for (const Canary& c : scanPlanted) {
        EXPECT_GT(VornHeapScan::find(c).total(), 0U) << c.field << " not seen while unlocked";
    }
    editInTheSheet();
    if (HasFatalFailure()) {
        return;
    }
    // The edited items shown again, so the detail pane holds what the editor saved.
    browseEveryItem();
    for (const Canary& c : scanTyped) {
        EXPECT_GT(VornHeapScan::find(c).total(), 0U) << c.field << " not seen while unlocked";
    }

    m_delegate->openURLs({QStringLiteral("vornkelo://lock")});
    ASSERT_TRUE(settleUntil([&] { return !model().session().isUnlocked(); }));
    settle();
    QTest::qWait(50);
    settle();

    const auto expectGone = [](const Canary& c) {
        const VornHeapScan::Hits hits = VornHeapScan::find(c);
        EXPECT_EQ(hits.utf8, 0U) << c.field << " left in memory after the lock";
        EXPECT_EQ(hits.utf16, 0U) << c.field << " left in memory after the lock (UTF-16)";
    };
    for (const Canary& c : scanPlanted) {
        expectGone(c);
    }
    for (const Canary& c : scanTyped) {
        expectGone(c);
    }
}

} // namespace
