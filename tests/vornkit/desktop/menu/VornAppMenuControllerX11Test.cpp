#include "vornkit/desktop/menu/VornAppMenuController.h"

#include <string>

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

// On a real X server text fields take the desktop's emacs-style keys (Ctrl+E, Ctrl+K, ...) for themselves.
namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_menu_x11";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

class VornAppMenuControllerX11Test : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        application();
    }
};

// A text field uses Ctrl+E (end of line), Ctrl+K and others itself; an enabled menu item with that key wins, one
// that steps aside while text is edited does not, and a disabled one leaves the key to the field.
TEST_F(VornAppMenuControllerX11Test, EnabledMenuKeysWinOverTheFocusedTextField)
{
    int edits = 0;
    int trashed = 0;
    bool editEnabled = true;
    VornMenuElement::Item edit;
    edit.title = [] { return std::string("Edit Selected Item"); };
    edit.keyEquivalent = "e";
    edit.modifiers = Qt::ControlModifier;
    edit.isEnabled = [&] { return editEnabled; };
    edit.action = [&] { ++edits; };
    VornMenuElement::Item trash;
    trash.title = [] { return std::string("Move to Trash"); };
    trash.keyEquivalent = "k";
    trash.modifiers = Qt::ControlModifier;
    trash.skipWhenEditingText = true;
    trash.action = [&] { ++trashed; };
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    VornAppMenuConfiguration config;
    config.appName = "VornKelo";
    config.language = [] { return VornLanguage::en; };
    config.customMenus = {VornCustomMenu(std::string("Vault"), {VornMenuElement::item(edit), VornMenuElement::item(trash)})};
    VornAppMenuController controller(config);

    QMainWindow window;
    controller.installInto(window.menuBar());
    auto* field = new QLineEdit(QStringLiteral("github"), &window);
    window.setCentralWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    field->setCursorPosition(0);

    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(field->cursorPosition(), 0);

    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(trashed, 0);

    editEnabled = false;
    field->setText(QStringLiteral("github"));
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(field->cursorPosition(), 6);
}

// A sheet blocks the window that holds the menus: the keys of Quit and of the items that work in sheets act in a
// sheet they are lent to, checked as from the menus; other keys do not, and a sheet not lent them acts on none.
TEST_F(VornAppMenuControllerX11Test, QuitAndSheetKeysActInASheetTheyAreLentTo)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    int quits = 0;
    int locks = 0;
    int edits = 0;
    bool unlocked = true;
    VornMenuElement::Item lock;
    lock.title = [] { return std::string("Lock Vault Now"); };
    lock.keyEquivalent = "l";
    lock.isEnabled = [&] { return unlocked; };
    lock.action = [&] { ++locks; };
    lock.worksInSheets = true;
    VornMenuElement::Item edit;
    edit.title = [] { return std::string("Edit Selected Item"); };
    edit.keyEquivalent = "e";
    edit.action = [&] { ++edits; };
    VornAppMenuConfiguration config;
    config.appName = "VornKelo";
    config.language = [] { return VornLanguage::en; };
    config.onQuit = [&] { ++quits; };
    config.customMenus = {VornCustomMenu(std::string("Vault"), {VornMenuElement::item(lock), VornMenuElement::item(edit)})};
    VornAppMenuController controller(config);

    QMainWindow window;
    controller.installInto(window.menuBar());
    window.setCentralWidget(new QLineEdit(&window));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A sheet's keys reach it once it is the active window and its field has the focus.
    const auto sheetWithField = [&](bool lent) {
        auto* sheet = new QDialog(&window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        auto* field = new QLineEdit(sheet);
        (new QVBoxLayout(sheet))->addWidget(field);
        if (lent)
            controller.lendKeysTo(*sheet);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 10000));
        return field;
    };

    QLineEdit* field = sheetWithField(false);
    for (const Qt::Key key : {Qt::Key_L, Qt::Key_Q, Qt::Key_E})
        QTest::keyClick(field, key, Qt::ControlModifier);
    EXPECT_EQ(locks + quits + edits, 0) << "the window's menus are out of reach";
    field->window()->close();

    field = sheetWithField(true);
    QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(locks, 1);
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(edits, 0) << "only the keys lent act";
    // Checked as from the menu: a disabled item's key does nothing.
    unlocked = false;
    for (QMenu* menu : controller.menus())
        controller.menuNeedsUpdate(menu);
    QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(locks, 1);
    field->window()->close();
}

} // namespace
