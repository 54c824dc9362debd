/*
 * Checks where floating panels are placed, how their controller shows, toggles and dismisses them,
 * how a panel is dragged by its content, and what a tear-off region reports. The tests use the
 * offscreen platform and feed screens and pointer in through provider callbacks, so expected
 * positions are plain arithmetic on fixed rectangles. Callbacks write into counters or one list of
 * strings, which lets a test compare the order of events and not just their number. Mouse input is
 * sent straight to a widget while the pointer's screen position comes from a provider, so both
 * have to be set for each step, the pointer first.
 */
#include <vector>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "vornkit/desktop/panels/VornDraggableFloatingPanel.h"
#include "vornkit/desktop/panels/VornFloatingPanelController.h"
#include "vornkit/desktop/panels/VornFloatingPanelPlacement.h"
#include "vornkit/desktop/panels/VornTearOffDragRegion.h"

namespace {

using PanelTestSupport::sendMouse;
using Screen = VornFloatingPanelPlacement::Screen;

class VornFloatingPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform has to be chosen before the first QApplication is built, because its
        // constructor reads this variable. The application is created once per process, so later
        // tests only get the existing one back.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        PanelTestSupport::application("test_vornkit_desktop_panels");
    }
};

// Converts a y-up free area (origin bottom left of a screen `height` tall) to Qt's y-down rectangle.
QRectF flipped(double x, double y, double width, double height, double screenHeight)
{
    // The top edge in y-down terms is the screen height less the area's upper y-up edge:
    // flipped(0, 100, 1440, 400, 500) starts at 500 - (100 + 400) = 0 and ends at 400, leaving the
    // 100 at the bottom outside.
    return {x, screenHeight - (y + height), width, height};
}

TEST_F(VornFloatingPanelTest, CentresAboveTheMiddleButClearOfTheBottom)
{
    struct Case {
        QRectF available;
        QPointF expected;
    };
    // The panel is centred and then lifted by 40: x is (1440 - 600) / 2 = 420, and the first
    // bottom edge is (875 - 460) / 2 + 40 = 247.5. The third gives 100 + (400 - 460) / 2 + 40 =
    // 110, closer than 24 to the area's bottom at 100, so it becomes 124 even though the panel
    // then sticks out at the top.
    const QSizeF size(600, 460);
    // y-up bottom edges 247.5, 60 (stands) and 110 raised to 124, as top-left corners in y-down coordinates.
    for (const Case& c : {Case{flipped(0, 0, 1440, 875, 875), {420, 875 - (247.5 + 460)}},
                          Case{flipped(0, 0, 1440, 500, 500), {420, 500 - (60 + 460)}},
                          Case{flipped(0, 100, 1440, 400, 500), {420, 500 - (124 + 460)}}}) {
        EXPECT_EQ(VornFloatingPanelPlacement::centredTopLeft(c.available, size), c.expected) << c.available.y();
    }
    // A second screen to the right centres on itself.
    EXPECT_EQ(VornFloatingPanelPlacement::centredTopLeft(QRectF(1440, 30, 1920, 1050), QSizeF(400, 300)),
              QPointF(1440 + 960 - 200, 30 + 525 - 150 - 40));
}

TEST_F(VornFloatingPanelTest, PicksTheScreenUnderThePointerThenThePrimaryThenTheFirst)
{
    // The second rectangle of each pair is the free area, which lies within the full screen in the
    // first.
    const std::vector<Screen> screens = {{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)},
                                         {QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1040)}};
    using VornFloatingPanelPlacement::screenUnderPointer;
    EXPECT_EQ(screenUnderPointer(screens, {2000, 500}, 0), 1U);
    EXPECT_EQ(screenUnderPointer(screens, {100, 100}, 1), 0U);
    EXPECT_EQ(screenUnderPointer(screens, {1440, 10}, 0), 1U); // the shared edge belongs to the right screen
    // Off every screen the index passed as primary decides, here 1; without one the first screen
    // is taken, and an empty list gives no index at all.
    EXPECT_EQ(screenUnderPointer(screens, {-50, -50}, 1), 1U);
    EXPECT_EQ(screenUnderPointer(screens, {-50, -50}, std::nullopt), 0U);
    EXPECT_EQ(screenUnderPointer({}, {0, 0}, 0), std::nullopt);
}

TEST_F(VornFloatingPanelTest, ControllerShowsOnThePointersScreenAndRebuildsContentEachTime)
{
    int dismissals = 0;
    int built = 0;
    // The flag asks for dismissal on focus loss, and the callback runs on each hide, whether it
    // comes from hide(), toggle() or Escape.
    VornFloatingPanelController controller(QSize(400, 300), true, [&] { ++dismissals; });
    // These providers take the place of the real desktop. The pointer at x 2500 lies on the second
    // screen, which spans 1440 to 3360, although the primary is the first.
    controller.screensProvider = [] {
        return std::vector<Screen>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900)},
                                   {QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1040)}};
    };
    controller.primaryScreenProvider = [] { return std::optional<std::size_t>(0); };
    controller.pointerProvider = [] { return QPoint(2500, 700); };

    controller.hide(); // never shown: creates nothing, still tells
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(controller.isVisible());

    // Hands back a new label per call and counts the calls, so a reused widget would show up as a
    // count that is too low.
    auto content = [&] {
        ++built;
        return new QLabel(QStringLiteral("content %1").arg(built));
    };
    controller.show(true, std::nullopt, content);
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_TRUE(controller.isVisible());
    // Centred in the second screen's free area, 1920 by 1040: x is 1440 + 960 - 200 = 2200 and y
    // is 520 - 150 - 40 = 330. Using the full height of 1080 would give 350 instead.
    EXPECT_EQ(controller.panel()->pos(), QPoint(1440 + 960 - 200, 520 - 150 - 40));
    EXPECT_EQ(controller.panel()->size(), QSize(400, 300));
    EXPECT_TRUE(controller.panel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(controller.panel()->windowFlags().testFlag(Qt::FramelessWindowHint));
    VornDraggableFloatingPanel* first = controller.panel();
    // A QPointer turns null when its widget is destroyed, which a raw pointer could not tell.
    QPointer<QWidget> firstContent = controller.content();

    controller.toggle(true, std::nullopt, content); // visible: hides and tells
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(dismissals, 2);
    controller.toggle(false, std::nullopt, content); // hidden: shows where it was, tells nothing
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(dismissals, 2);
    // The panel itself is kept between shows; only its content is replaced, and the old content is
    // destroyed. Code outside must not hold on to a content pointer across a show.
    EXPECT_EQ(controller.panel(), first);
    EXPECT_EQ(controller.panel()->pos(), QPoint(1440 + 960 - 200, 330));
    EXPECT_TRUE(firstContent.isNull());
    EXPECT_EQ(built, 2);

    // Anchored: the bottom-left corners meet, whatever the centring flag says.
    controller.show(true, QRect(100, 700, 50, 20), content);
    // The anchor's lower edge is 700 + 20 = 720 and the panel is 300 tall, so its top is at 420.
    // QRect::bottom() would be 719, one less than the edge meant here.
    EXPECT_EQ(controller.panel()->pos(), QPoint(100, 720 - 300));

    // The key goes to the content rather than to the panel, so this also covers Escape reaching
    // the panel from a widget inside it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(controller.content(), &escape);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(dismissals, 3);
}

// Sets up a visible panel with a button, a text field and a slider. The panel's callbacks and the
// button's click share one list, so a test can see both what happened and in which order.
class DraggablePanelTest : public VornFloatingPanelTest {
protected:
    void SetUp() override
    {
        VornFloatingPanelTest::SetUp();
        panel = std::make_unique<VornDraggableFloatingPanel>();
        // The layout makes the panel the parent of the three widgets, so they are destroyed with
        // it and the raw pointers are valid only as long as it lives.
        auto* layout = new QVBoxLayout(panel.get());
        button = new QPushButton(QStringLiteral("Press"));
        field = new QLineEdit;
        slider = new QSlider(Qt::Horizontal);
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addWidget(slider);
        layout->addStretch();
        panel->resize(240, 200);
        // Expected x values in the drag tests count from this 300.
        panel->move(300, 200);
        panel->show();
        // The panel asks here for the pointer's screen position, so `pointer` must be updated
        // before the matching event is sent.
        panel->screenMouseLocationProvider = [this] { return pointer; };
        panel->onDragBegan = [this](const QRect&) { events.push_back("began"); };
        panel->onDragMoved = [this](const QRect& frame) { events.push_back("moved " + std::to_string(frame.x())); };
        panel->onDragEnded = [this](const QPoint& origin) { events.push_back("ended " + std::to_string(origin.x())); };
        panel->onDragCancelled = [this] { events.push_back("cancelled"); };
        panel->onEscapePressed = [this] { events.push_back("escape"); };
        QObject::connect(button, &QPushButton::clicked, [this] { events.push_back("clicked"); });
    }

    // Presses on `target`, moves the pointer by each step in turn, and optionally releases.
    void drag(QWidget* target, std::vector<int> steps, bool release)
    {
        const QPoint local(5, 5);
        pointer = QPointF(target->mapToGlobal(local));
        sendMouse(target, QEvent::MouseButtonPress, local, Qt::LeftButton);
        // Steps are offsets from the press, not from the step before: {5, 9} ends 9 to the right,
        // not 14.
        const QPointF start = pointer;
        for (const int dx : steps) {
            pointer = start + QPointF(dx, 0);
            // No button changes during a move, hence NoButton, while the left one is still listed
            // as held.
            sendMouse(target, QEvent::MouseMove, local + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
        }
        // After the release no button is held. An empty step list releases where it pressed, as
        // back() must not be called on an empty vector.
        if (release)
            sendMouse(target, QEvent::MouseButtonRelease, local + QPoint(steps.empty() ? 0 : steps.back(), 0),
                      Qt::NoButton);
    }

    std::unique_ptr<VornDraggableFloatingPanel> panel;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    QSlider* slider = nullptr;
    QPointF pointer;
    std::vector<std::string> events;
};

TEST_F(DraggablePanelTest, ShortMovesStayWithTheContentAndClickIt)
{
    // Offsets of 1 and 3 are too short to begin a drag, so the button gets both press and release
    // and counts them as a click.
    drag(button, {1, 3}, true);
    EXPECT_EQ(panel->pos(), QPoint(300, 200));
    EXPECT_EQ(events, (std::vector<std::string>{"clicked"}));
}

TEST_F(DraggablePanelTest, FivePixelDragMovesThePanelAndTheReleaseClicksNothing)
{
    // The first move that is long enough already counts in full from the press: the panel goes to
    // 300 + 5 = 305, then 300 + 9 = 309, without losing the first pixels.
    drag(button, {5, 9}, true);
    EXPECT_EQ(panel->pos(), QPoint(309, 200));
    EXPECT_EQ(events, (std::vector<std::string>{"began", "moved 305", "moved 309", "ended 309"}));
    // The button saw the press before the drag took over, so it has to be let up again without a
    // click.
    EXPECT_FALSE(button->isDown());
}

TEST_F(DraggablePanelTest, ControlsThatDragThemselvesNeverMoveThePanel)
{
    // A text field selects text and a slider moves its handle with the same gesture. Both offsets
    // would be long enough to drag the panel from elsewhere.
    for (QWidget* control : std::vector<QWidget*>{field, slider}) {
        drag(control, {6, 20}, true);
        EXPECT_EQ(panel->pos(), QPoint(300, 200));
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(DraggablePanelTest, EscapeDuringADragCancelsItFirst)
{
    // Leaving out the release keeps the drag running while the key arrives.
    drag(panel.get(), {10}, false);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &escape);
    // One key press does both: the drag is cancelled first, then Escape is reported. Without a
    // drag only the second happens, as the next part checks.
    EXPECT_EQ(events, (std::vector<std::string>{"began", "moved 310", "cancelled", "escape"}));
    EXPECT_FALSE(panel->isDragging());

    events.clear();
    QApplication::sendEvent(panel.get(), &escape);
    EXPECT_EQ(events, (std::vector<std::string>{"escape"}));

    events.clear();
    drag(panel.get(), {10}, false);
    panel->hide(); // being hidden abandons the drag too
    EXPECT_EQ(events.back(), "cancelled");
}

TEST_F(VornFloatingPanelTest, TearOffReportsLeavingComingBackAndTheDropInOrder)
{
    QWidget host;
    host.setGeometry(100, 100, 300, 200);
    std::vector<std::string> events;
    // The region belongs to `host` as its child, so no delete is needed.
    auto* region = new VornTearOffDragRegion([&](bool outside) { events.push_back(outside ? "out" : "in"); },
                                             [&](QPointF at) { events.push_back("dropped " + std::to_string(int(at.x()))); },
                                             &host);
    region->setGeometry(0, 0, 300, 40);
    host.show();
    QPointF pointer;
    region->screenMouseLocationProvider = [&] { return pointer; };
    const QRect frame = host.frameGeometry();
    // The event's local point stays at (5, 5) throughout; only the provider's pointer moves, so
    // the region has to judge by the screen position.
    auto moveTo = [&](QPointF at) {
        pointer = at;
        sendMouse(region, QEvent::MouseMove, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    };

    // Staying within the host plus its margin reports nothing.
    pointer = QPointF(frame.left() + 10, frame.top() + 10);
    sendMouse(region, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    // Four pixels past the edge is still within the margin, while the 40 used below is outside it.
    moveTo(QPointF(frame.right() + 4, frame.top() + 10));
    sendMouse(region, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
    EXPECT_TRUE(events.empty());

    // Out, back, out again and released outside.
    pointer = QPointF(frame.left() + 10, frame.top() + 10);
    sendMouse(region, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    moveTo(QPointF(frame.right() + 40, frame.top() + 10));
    moveTo(QPointF(frame.right() - 20, frame.top() + 10));
    moveTo(QPointF(frame.right() + 60, frame.top() + 10));
    sendMouse(region, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
    // A release outside first reports coming back in and only then the drop, so whatever was shown
    // for being outside is undone before the drop is handled. With a right edge at 399 the drop is
    // at 459.
    EXPECT_EQ(events, (std::vector<std::string>{"out", "in", "out", "in",
                                                "dropped " + std::to_string(frame.right() + 60)}));
    EXPECT_FALSE(region->isTracking());
}

} // namespace
