#include "vornkit/desktop/menu/VornAppMenuController.h"

#include <string>

#include <QApplication>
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

} // namespace
