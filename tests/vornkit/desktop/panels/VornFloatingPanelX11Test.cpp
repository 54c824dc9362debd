/*
 * Checks floating panels against a live X server: placement on the pointer's screen, stacking
 * above another window, and hiding or staying when focus moves. The stacking order is read from
 * the server itself, not from Qt's own view of its windows. Exposure, activation and pointer moves
 * take effect asynchronously, so each is waited for before the next step relies on it. The tests
 * need a DISPLAY and Qt's xcb platform.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "PanelTestSupport.h"
#include "vornkit/desktop/panels/VornFloatingPanelController.h"
#include "vornkit/desktop/panels/VornFloatingPanelPlacement.h"

namespace {

// Top-level X windows from the bottom of the stack to the top.
std::vector<xcb_window_t> stackingOrder()
{
    // Null on any platform but X11, which is why SetUp insists on xcb before a test gets here.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The X server lists a window's children from bottom to top. The call waits for the answer and
    // gives null on failure, which leaves the order empty.
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    std::vector<xcb_window_t> order;
    if (reply != nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(reply);
        order.assign(children, children + xcb_query_tree_children_length(reply));
        // The caller owns the reply, and `children` points into it, so the ids are copied out
        // before it is freed.
        std::free(reply);
    }
    return order;
}

// A higher index is nearer the top. A window that is not a direct child of the root gives -1 and
// so ranks below those found.
std::ptrdiff_t stackIndex(const QWidget& widget)
{
    const auto order = stackingOrder();
    const auto found = std::find(order.begin(), order.end(), static_cast<xcb_window_t>(widget.winId()));
    return found == order.end() ? -1 : found - order.begin();
}

class VornFloatingPanelX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before the application exists, since Qt ends the whole process when xcb cannot
        // connect. A failed assertion here also keeps the test body from running.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
        PanelTestSupport::application("test_vornkit_desktop_panels_x11");
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        // Created only now, as a widget needs a running QApplication.
        owned = std::make_unique<QWidget>();
        owned->setWindowTitle(QStringLiteral("Main window"));
        owned->setGeometry(100, 100, 640, 480);
        owned->show();
        owned->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owned.get()));
    }

    std::unique_ptr<QWidget> owned;
    QWidget& window() { return *owned; }
};

TEST_F(VornFloatingPanelX11Test, ShowsAboveTheWindowOnThePointersScreenAndHidesWhenFocusMoves)
{
    int dismissals = 0;
    VornFloatingPanelController controller(QSize(420, 260), true, [&] { ++dismissals; });
    QCursor::setPos(700, 500);
    // Gives the server time to move the pointer before the controller chooses a screen by it.
    QTest::qWait(50);
    controller.show(true, std::nullopt, [] {
        auto* field = new QLineEdit;
        field->setPlaceholderText(QStringLiteral("Search"));
        return field;
    });
    VornDraggableFloatingPanel* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The panel has to hold the focus first; otherwise it could not lose it further down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isActiveWindow(); }, 3000));

    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    ASSERT_NE(screen, nullptr);
    // Worked out from the actual screen, whose size differs between machines, and rounded to whole
    // pixels for the comparison.
    const QPointF expected =
        VornFloatingPanelPlacement::centredTopLeft(QRectF(screen->availableGeometry()), QSizeF(420, 260));
    EXPECT_EQ(panel->geometry().topLeft(), expected.toPoint());
    EXPECT_GT(stackIndex(*panel), stackIndex(window())) << "the panel is stacked above the window";

    // Another window taking focus sends the panel away.
    window().activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isVisible(); }, 3000));
    EXPECT_EQ(dismissals, 1);

    // Without dismissal on focus loss it stays.
    VornFloatingPanelController sticky(QSize(300, 200), false, [&] { ++dismissals; });
    sticky.show(true, std::nullopt, [] { return new QLabel(QStringLiteral("Stays")); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sticky.panel()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sticky.panel()->isActiveWindow(); }, 3000));
    window().activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().isActiveWindow(); }, 3000));
    // The window is already active here; the extra pause lets a late hide show itself before the
    // panel is checked.
    QTest::qWait(100);
    EXPECT_TRUE(sticky.isVisible());
    // Both controllers count into the same variable, so it must still hold the one dismissal of
    // the first.
    EXPECT_EQ(dismissals, 1);
    EXPECT_GT(stackIndex(*sticky.panel()), stackIndex(window())) << "kept above although the window has focus";
}

} // namespace
