// One question at a time on a real X server: the question a lock link asks over the item editor stands in place of
// the switch question that stood before it, as the window the user answers, and a vault file opened while it stands
// is asked about only once it is answered. Pictures go to VORNKELO_SHOTS_DIR when it names a folder.
#include "KeloShellTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelo/app/app/KeloStudioScreenMakers.h"

namespace {

int visibleMessageBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    return count;
}

class KeloOneQuestionX11Test : public KeloShellFixture {
protected:
    // The one shown: a sheet or question closed before may still wait to be torn down.
    template <typename T>
    T* shownNamed(const QString& name)
    {
        for (T* candidate : delegate->studioWindowController()->window()->findChildren<T*>(name))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
};

TEST_F(KeloOneQuestionX11Test, TheLocksQuestionStandsAloneOverTheEditor)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    screens = keloStudioScreens();
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    const std::filesystem::path other = vaultFolder / "Downloads" / "work vault.vornvault";
    const QString otherURL = QUrl::fromLocalFile(QString::fromStdString(other.string())).toString();
    const auto wait = [](const std::function<bool()>& done) { return waitUntil(done, std::chrono::seconds(30)); };

    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        const std::string suffix = language == VornLanguage::tr ? "-tr" : "-en";
        SCOPED_TRACE(suffix);
        vm().settingsAndLinks().setLanguage(language);
        vm().editorSheet().beginNewItem(VaultItemKind::login);
        VornQtTestSupport::settle();
        auto* title = shownNamed<QLineEdit>(QStringLiteral("editor.title"));
        ASSERT_NE(title, nullptr);
        QTest::keyClicks(title, QStringLiteral("Draft of mine"));

        app.openURLs({otherURL});
        QMessageBox* switchQuestion = app.switchVaultQuestion();
        ASSERT_NE(switchQuestion, nullptr);
        EXPECT_TRUE(wait([&] { return switchQuestion->isActiveWindow(); }));
        x11ScreenShot("x11-switch-question" + suffix);

        // A lock link: its question takes the switch question's place.
        app.openURLs({QStringLiteral("vornkelo://lock")});
        VornQtTestSupport::settle();
        auto* lockQuestion = shownNamed<QMessageBox>(QStringLiteral("editor.lockQuestion"));
        ASSERT_NE(lockQuestion, nullptr);
        EXPECT_TRUE(wait([&] { return lockQuestion->isActiveWindow(); }));
        EXPECT_EQ(visibleMessageBoxes(), 1);
        x11ScreenShot("x11-lock-question-after-switch-question" + suffix);

        // The file again while the lock asks: it waits; Cancel brings the editor back and the file's question.
        app.openURLs({otherURL});
        VornQtTestSupport::settle();
        EXPECT_EQ(visibleMessageBoxes(), 1);
        lockQuestion->escapeButton()->click();
        EXPECT_TRUE(wait([&] { return app.switchVaultQuestion() != nullptr; }));
        ASSERT_NE(app.switchVaultQuestion(), nullptr);
        EXPECT_TRUE(wait([&] { return app.switchVaultQuestion()->isActiveWindow(); }));
        EXPECT_EQ(visibleMessageBoxes(), 1);
        x11ScreenShot("x11-switch-question-after-lock-cancelled" + suffix);
        app.switchVaultQuestion()->escapeButton()->click();
        VornQtTestSupport::settle();
        EXPECT_EQ(visibleMessageBoxes(), 0);
        EXPECT_TRUE(vm().session().isUnlocked());
        vm().editorSheet().setShowItemEditorSheet(false);
        VornQtTestSupport::settle();
    }
    vm().settingsAndLinks().setLanguage(VornLanguage::en);
}

} // namespace
