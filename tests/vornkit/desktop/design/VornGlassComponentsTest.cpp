/*
 * Checks the glass widgets in two ways: by the values they report, such as colours, size hints and
 * angles, and by the pixels they paint. Most pixel checks draw a widget over black, where white at
 * opacity a becomes grey 255·a, and a layer b over a layer a becomes a + b·(1 − a). Checks that
 * depend on focus, animation, graphics effects or the screen use shown windows instead. Later
 * tests cover kept drawings, their memory and an optional gallery of images.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "VornHeapPeak.h"
#include "vornkit/desktop/design/VornArcSpinner.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassInputField.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornToastBanner.h"

namespace {

using DesignTestSupport::greyOf;
using DesignTestSupport::renderOver;

// Qt widgets need an application object, so the shared one is fetched before each test. It is
// created on the first call and reused afterwards.
class VornGlassComponentsTest : public ::testing::Test {
protected:
    void SetUp() override { DesignTestSupport::application(); }
};

// Tries all four combinations of active and pressed. Active chooses the colours and pressed
// chooses the opacity, and neither may affect the other.
TEST_F(VornGlassComponentsTest, GlassButtonFillAndHairlineFollowActiveWhilePressOnlyDims)
{
    struct Case {
        bool active;
        bool pressed;
        const QColor& fill;
        const QColor& hairline;
        double opacity;
    };
    using namespace VornGlassTokens;
    for (const Case& c : {Case{true, true, surface3(), borderStrong(), 0.78}, Case{false, true, surface2(), borderSubtle(), 0.78},
             Case{true, false, surface3(), borderStrong(), 1.0}, Case{false, false, surface2(), borderSubtle(), 1.0}}) {
        // A new button for each case, so no state is left over from the previous one.
        VornGlassButton button(QStringLiteral("Copy"));
        button.setActive(c.active);
        button.setDown(c.pressed);
        const auto look = button.appearance();
        EXPECT_EQ(look.fill, c.fill) << c.active << c.pressed;
        EXPECT_EQ(look.hairline, c.hairline) << c.active << c.pressed;
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
    }
}

// Confirms that the reported look really reaches the pixels, for the resting, active and pressed
// button in turn.
TEST_F(VornGlassComponentsTest, GlassButtonPaintsItsFillAndHairlineOverTheGround)
{
    VornGlassButton button(QStringLiteral("Copy"));
    button.resize(button.sizeHint());
    const int middle = button.height() / 2;
    // Left padding column: fill only; the outermost column is the hairline over the fill.
    QImage resting = renderOver(button);
    // Column 4 lies in the 11 pixels of padding left of the text, so no glyph can disturb it. A
    // fill of 0.10 gives grey 26.
    EXPECT_NEAR(qRed(resting.pixel(4, middle)), greyOf(0.10), 2);
    // The hairline of 0.14 covers the 0.90 that the fill leaves open: 0.10 + 0.14 · 0.90 = 0.226,
    // which is grey 58.
    EXPECT_NEAR(qRed(resting.pixel(0, middle)), greyOf(0.10 + 0.14 * 0.90), 3);

    button.setActive(true);
    QImage active = renderOver(button);
    EXPECT_NEAR(qRed(active.pixel(4, middle)), greyOf(0.16), 2);

    button.setDown(true);
    QImage pressed = renderOver(button);
    // Pressing scales the opacity of the active fill: 0.16 · 0.78 = 0.1248, so grey falls from 41
    // to 32.
    EXPECT_NEAR(qRed(pressed.pixel(4, middle)), greyOf(0.16 * 0.78), 2);
}

// Gives the same button focus twice, for different reasons, and compares the same pixel.
TEST_F(VornGlassComponentsTest, GlassButtonShowsAFocusRingOnlyForKeyboardFocus)
{
    QWidget window;
    auto* button = new VornGlassButton(QStringLiteral("Copy"), &window);
    button->resize(button->sizeHint());
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only inside the active window, so nothing below would hold
    // before this wait succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const int middle = button->height() / 2;
    button->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(button->hasFocus());
    const int clicked = qRed(renderOver(*button).pixel(2, middle));
    // Without this the button would keep its focus, and the second setFocus would not be a new
    // focus event with the Tab reason.
    button->clearFocus();
    button->setFocus(Qt::TabFocusReason);
    const int tabbed = qRed(renderOver(*button).pixel(2, middle));
    // After a mouse click the pixel is still the plain fill of 0.10, so no ring was drawn there.
    EXPECT_NEAR(clicked, greyOf(0.10), 2);
    EXPECT_GT(tabbed, clicked + 20);
}

TEST_F(VornGlassComponentsTest, GlassButtonKeepsOneLineAndItsPadding)
{
    VornGlassButton button(QStringLiteral("Kasaya kaydet"));
    const QFontMetricsF metrics(button.font());
    // The design gives 12.5 in its own points, which are converted to Qt's before they are
    // compared.
    EXPECT_DOUBLE_EQ(button.font().pointSizeF(), 12.5 * VornGlassTokens::qtPointsPerDesignPoint);
    EXPECT_EQ(button.font().weight(), QFont::Medium);
    // 22 is the padding of 11 on the left and right, and the 12 below is the padding above and
    // under the text together. Rounding up keeps a fractional text width from being cut off.
    EXPECT_EQ(button.sizeHint().width(), static_cast<int>(std::ceil(metrics.horizontalAdvance(button.text()) + 22)));
    EXPECT_EQ(button.sizeHint().height(), static_cast<int>(std::ceil(metrics.height() + 12)));
    // The button may be squeezed below its preferred width by a layout, so its minimum must be
    // smaller than its hint.
    EXPECT_LT(button.minimumSizeHint().width(), button.sizeHint().width());
}

// A button that draws another label says how wide it is and gets the room inside the paddings and the ink of
// its kind of button; the ground, the sizing and the focus ring stay the design's.
template <typename Button>
class GlassComponentsOwnLabelButton : public Button {
public:
    using Button::Button;
    // Both are mutable because paintLabel is const, and they hold what the latest painting passed
    // in.
    mutable QRectF paintedRect;
    mutable QColor paintedInk;

protected:
    // A fixed width makes the expected sizes independent of the font and of the text given to the
    // constructor.
    [[nodiscard]] double labelWidth() const override { return 100; }
    // Records the room and the ink instead of drawing, so the test can compare them exactly.
    void paintLabel(QPainter&, const QRectF& rect, const QColor& ink) const override
    {
        paintedRect = rect;
        paintedInk = ink;
    }
};

TEST_F(VornGlassComponentsTest, ButtonsWithTheirOwnLabelKeepTheDesignsSizeRoomAndInk)
{
    // This text would give a different width; the hint must come from labelWidth() instead.
    GlassComponentsOwnLabelButton<VornGlassButton> glass(QStringLiteral("ignored text of another width"));
    GlassComponentsOwnLabelButton<VornPrimaryButton> primary(QStringLiteral("x"));
    const QFontMetricsF glassMetrics(glass.font());
    // 100 for the label and 22 for the padding make 122. The primary button below has wider
    // padding, 28, and comes to 128.
    EXPECT_EQ(glass.sizeHint(), QSize(100 + 22, static_cast<int>(std::ceil(glassMetrics.height() + 12))));
    const QFontMetricsF primaryMetrics(primary.font());
    EXPECT_EQ(primary.sizeHint(), QSize(100 + 28, static_cast<int>(std::ceil(primaryMetrics.height() + 14))));

    // The rect and ink are filled in only by painting, so each button is rendered before they are
    // read.
    glass.resize(glass.sizeHint());
    (void)renderOver(glass);
    // The room starts after the left padding, 22 / 2 = 11, and takes the full height; the label
    // centres itself if it wants to.
    EXPECT_EQ(glass.paintedRect, QRectF(11, 0, 100, glass.height()));
    EXPECT_EQ(glass.paintedInk, VornGlassTokens::textPrimary());
    primary.resize(primary.sizeHint());
    (void)renderOver(primary);
    EXPECT_EQ(primary.paintedRect, QRectF(14, 0, 100, primary.height()));
    // Masking off the alpha leaves the colour, which must be black. The opacity is checked apart,
    // with a small tolerance because QColor stores alpha as an integer.
    EXPECT_EQ(primary.paintedInk.rgb() & 0xFFFFFFu, 0u);
    EXPECT_NEAR(primary.paintedInk.alphaF(), VornPrimaryButton::textOpacity, 0.001);
}

// The spinner must stand still before it is shown, turn while it is visible and stop again when
// hidden.
TEST_F(VornGlassComponentsTest, ArcSpinnerTurnsOnlyWhileShownAndDrawsThreeQuarters)
{
    QWidget window;
    window.resize(40, 40);
    auto* spinner = new VornArcSpinner(20, Qt::white, 2, 1, &window);
    EXPECT_EQ(spinner->sizeHint(), QSize(20, 20));
    EXPECT_EQ(spinner->size(), QSize(20, 20));
    // The window has not been shown, so even three step times must leave the angle at 0.
    QTest::qWait(3 * VornArcSpinner::stepMs);
    EXPECT_EQ(spinner->angle(), 0);

    const QImage still = renderOver(*spinner);
    // At rest the arc runs from three o'clock over the top to six o'clock: the lower right quarter is open.
    for (const QPoint& onArc : {QPoint(18, 10), QPoint(10, 1), QPoint(1, 10), QPoint(10, 18)}) {
        EXPECT_GT(qRed(still.pixel(onArc)), 120) << onArc.x() << "," << onArc.y();
    }
    // This point is about 8.5 pixels from the centre at (10, 10), as far out as the points on the
    // arc. It is dark because the arc is open there, not because it misses the ring.
    EXPECT_LT(qRed(still.pixel(16, 16)), 40);

    window.show();
    // Waits for the first turn for up to 2 seconds instead of a fixed time, so a slow machine does
    // not fail the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner->angle() != 0; }, 2000));
    spinner->hide();
    // Read after hide(), so a step taken just before hiding is already included.
    const int stopped = spinner->angle();
    QTest::qWait(3 * VornArcSpinner::stepMs);
    EXPECT_EQ(spinner->angle(), stopped);
    // The angle moves in whole steps, so it must stop at a multiple of the step.
    EXPECT_EQ(stopped % VornArcSpinner::stepDegrees, 0);
}

// Checks scale and fill at rest, after a full press and after release; the change is animated, so
// each end state needs a wait.
TEST_F(VornGlassComponentsTest, PrimaryButtonShrinksAndDimsOnlyWhilePressed)
{
    VornPrimaryButton button(QStringLiteral("Unlock"));
    button.resize(button.sizeHint());
    button.show();
    EXPECT_DOUBLE_EQ(button.currentScale(), 1.0);
    EXPECT_DOUBLE_EQ(button.currentFillOpacity(), 0.96);
    const QImage rest = renderOver(button);
    // A fill of 0.96 over black gives grey 245.
    EXPECT_NEAR(qRed(rest.pixel(3, button.height() / 2)), greyOf(0.96), 2);

    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_LT(button.pressProgress(), 1.0); // eases in, no jump
    // The extra 80 ms leave room for timers that fire late; the exact end values below hold only
    // when the animation has finished.
    QTest::qWait(VornPrimaryButton::pressDurationMs + 80);
    EXPECT_DOUBLE_EQ(button.currentScale(), 0.98);
    EXPECT_DOUBLE_EQ(button.currentFillOpacity(), 0.82);
    const QImage pressed = renderOver(button);
    // The shrunken shape leaves most of the outermost column uncovered.
    EXPECT_LT(qRed(pressed.pixel(0, button.height() / 2)), qRed(rest.pixel(0, button.height() / 2)) / 2);
    // Measured at column 6, not 3, to stay well inside the smaller shape. An opacity of 0.82 gives
    // grey 209.
    EXPECT_NEAR(qRed(pressed.pixel(6, button.height() / 2)), greyOf(0.82), 3);

    QTest::mouseRelease(&button, Qt::LeftButton);
    QTest::qWait(VornPrimaryButton::pressDurationMs + 80);
    // The release is eased as well, and must come back to exactly zero.
    EXPECT_DOUBLE_EQ(button.pressProgress(), 0.0);
}

// Checks the inset by the label's geometry and the surface by its pixels.
TEST_F(VornGlassComponentsTest, CardInsetsItsContentAndPaintsTheFaintestSurface)
{
    VornGlassCard card(12, 10);
    auto* label = new QLabel(QStringLiteral("Inside"));
    card.setContent(label);
    card.resize(200, 80);
    // The card is never shown, so its layout is run by hand; without this the label would not have
    // its final geometry yet.
    card.contentLayout()->activate();
    EXPECT_EQ(label->geometry().topLeft(), QPoint(12, 12));
    // QRect::right() is the last column inside the rectangle, hence the extra 1: 200 − 12 − 1 =
    // 187.
    EXPECT_EQ(label->geometry().right(), 200 - 12 - 1);

    const QImage image = renderOver(card);
    // Row 40 is half of the height, away from the rounded corners. A fill of 0.06 gives grey 15.
    EXPECT_NEAR(qRed(image.pixel(5, 40)), greyOf(0.06), 2);
    // Hairline over fill again: 0.06 + 0.14 · 0.94 = 0.1916, which is grey 49.
    EXPECT_NEAR(qRed(image.pixel(0, 40)), greyOf(0.06 + 0.14 * 0.94), 3);
    // Drawn over transparency, because over black an unpainted corner could not be told from a
    // dark one.
    EXPECT_EQ(qAlpha(renderOver(card, Qt::transparent).pixel(0, 0)), 0); // rounded corner
}

// The ground is an ordinary child widget that must cover its whole parent without getting in the
// way of the mouse.
TEST_F(VornGlassComponentsTest, GroundFillsItsParentAndLetsClicksThrough)
{
    QWidget window;
    window.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Behind"), &window);
    button->setGeometry(10, 10, 80, 30);
    // Created after the button, yet the button must still be found under the mouse below.
    auto* ground = new VornGroundBackground(VornProductPalette::deepEmerald, &window);
    EXPECT_EQ(ground->geometry(), window.rect());
    window.show();
    // No layout holds the ground, so it has to follow the size of its parent by itself.
    window.resize(420, 260);
    EXPECT_EQ(ground->geometry(), QRect(0, 0, 420, 260));

    EXPECT_TRUE(ground->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(window.childAt(20, 20), button);
    // Only the ground lies here. childAt passes over widgets that are transparent for the mouse,
    // so it finds nothing.
    EXPECT_EQ(window.childAt(300, 200), nullptr);

    const QImage image = ground->grab().toImage();
    const QColor bottomRight = VornProductPalettes::groundStops(VornProductPalette::deepEmerald).bottomRight;
    const QColor corner = image.pixelColor(image.width() - 1, image.height() - 1);
    // The tolerance of 2 allows for the last pixel lying slightly before the end of the gradient
    // and for rounding.
    EXPECT_NEAR(corner.red(), bottomRight.red(), 2);
    EXPECT_NEAR(corner.green(), bottomRight.green(), 2);
    EXPECT_NEAR(corner.blue(), bottomRight.blue(), 2);
    // The top-left stop, lifted by the glow.
    EXPECT_GT(image.pixelColor(1, 1).green(), VornProductPalettes::groundStops(VornProductPalette::deepEmerald).topLeft.green());
}

// The ground keeps its drawing between repaints: a new size or palette must never show the old one, and a repaint
// of a small area must copy the same pixels the whole drawing has there.
TEST_F(VornGlassComponentsTest, GroundRepaintsShowTheCurrentSizeAndPalette)
{
    // The reference picture: painted straight into an image of the wanted size, with no widget and
    // no repaint involved.
    const auto drawn = [](QSize size, VornProductPalette palette) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        VornGroundBackground::paint(painter, QRectF(QPointF(), QSizeF(size)), palette);
        return image;
    };
    // Gives the largest difference in any colour channel of any pixel. Images of different size
    // count as 255, the greatest possible difference, so a stale size fails too. Alpha is not
    // compared.
    const auto largestDifference = [](const QImage& shown, const QImage& expected) {
        const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
        const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
        if (a.size() != b.size())
            return 255;
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        }
        return largest;
    };
    QWidget window;
    window.resize(300, 200);
    auto* ground = new VornGroundBackground(VornProductPalette::deepEmerald, &window);
    window.show();
    // A difference of 1 is allowed for rounding, since the two pictures reach their pixels by
    // different ways.
    EXPECT_LE(largestDifference(ground->grab().toImage(), drawn({300, 200}, VornProductPalette::deepEmerald)), 1);

    window.resize(420, 260);
    EXPECT_LE(largestDifference(ground->grab().toImage(), drawn({420, 260}, VornProductPalette::deepEmerald)), 1);

    ground->setPalette(VornProductPalette::deepCrimson);
    // Kept for the three checks that follow, as neither the size nor the palette changes again.
    const QImage crimson = drawn({420, 260}, VornProductPalette::deepCrimson);
    EXPECT_LE(largestDifference(ground->grab().toImage(), crimson), 1);
    // The part is compared with the same cut out of the whole picture. A repaint that began the
    // gradient anew at the corner of the area would differ.
    const QRect area(50, 40, 60, 30);
    EXPECT_LE(largestDifference(ground->grab(area).toImage(), crimson.copy(area)), 1);

    // Hidden and shown again: drawn anew, the same.
    window.hide();
    window.show();
    EXPECT_LE(largestDifference(ground->grab().toImage(), crimson), 1);
}

// The helper dresses a plain QLineEdit, so the test looks at its palette and pixels rather than at
// a class of its own.
TEST_F(VornGlassComponentsTest, InputFieldShowsTheGlassSurfaceAndPrimaryText)
{
    QLineEdit field;
    vornGlassInputField(&field, 8, 10, 7);
    field.resize(220, 32);
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), VornGlassTokens::textMuted());
    const QImage empty = renderOver(field);
    // Row 16 is the middle of the 32 pixel height, and column 5 lies between the edge and the
    // start of the text.
    EXPECT_NEAR(qRed(empty.pixel(5, 16)), greyOf(0.10), 2);
    EXPECT_GT(qRed(empty.pixel(0, 16)), greyOf(0.10) + 10) << "the hairline";

    // Solid blocks fill their cells, so the middle row meets full ink wherever the text begins,
    // which ordinary letters would not promise.
    field.setText(QStringLiteral("██████"));
    const QImage filled = renderOver(field);
    // Searches the first 20 columns for the brightest pixel instead of assuming the exact column
    // where the text starts.
    int brightest = 0;
    for (int x = 0; x < 20; ++x)
        brightest = std::max(brightest, qRed(filled.pixel(x, 16)));
    // Text of 0.96 over the 0.10 fill gives 0.10 + 0.96 · 0.90 = 0.964, or grey 246.
    EXPECT_NEAR(brightest, greyOf(0.10 + 0.96 * 0.90), 12) << "the text starts inside the padding";
    // Column 8 must stay below grey 77, so the text has not begun there yet. Together with the
    // check above, its start lies between columns 9 and 19.
    EXPECT_LT(qRed(filled.pixel(8, 16)), greyOf(0.3));
}

// Checks the reported symbol and colour first, then searches a shown error toast for pixels of
// that colour.
TEST_F(VornGlassComponentsTest, ToastShowsTheWarningTriangleForErrorsAndTheCheckOtherwise)
{
    VornToastBanner error(QStringLiteral("Could not save"), true);
    EXPECT_EQ(error.symbolName(), "exclamationmark.triangle.fill");
    EXPECT_EQ(error.symbolColour(), VornGlassTokens::warning());
    EXPECT_NE(error.symbolColour(), VornGlassTokens::danger());
    VornToastBanner done(QStringLiteral("Copied"), false);
    EXPECT_EQ(done.symbolName(), "checkmark.circle.fill");
    EXPECT_EQ(done.symbolColour(), VornGlassTokens::success());

    // The icon really is drawn in its colour: look for warning-coloured pixels in the icon column. The shadow is a
    // graphics effect, which draws only inside a shown window.
    QWidget host;
    host.setStyleSheet(QStringLiteral("background: black;"));
    // 40 pixels more in each direction leave 20 on every side of the toast, so its shadow has room
    // to be drawn.
    host.resize(error.sizeHint() + QSize(40, 40));
    auto* shown = new VornToastBanner(error.message(), true, &host);
    shown->setGeometry(QRect(QPoint(20, 20), shown->sizeHint()));
    host.show();
    QApplication::processEvents();
    // Cut to the toast's own area, so the coordinates below count from its corner and not from the
    // host's.
    const QImage image = host.grab().toImage().copy(shown->geometry());
    const int iconLeft = static_cast<int>(VornToastBanner::horizontalPadding);
    int warningPixels = 0;
    int dangerPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Only the 14 columns after the left padding are searched, which keeps the message text
        // out of the count.
        for (int x = iconLeft; x < iconLeft + 14; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Green tells the two colours apart: 155 to 213 counts as warning and 71 to 129 as
            // danger, so no pixel can count for both.
            if (std::abs(pixel.red() - 255) < 30 && std::abs(pixel.green() - 184) < 30 && pixel.blue() < 120)
                ++warningPixels;
            if (std::abs(pixel.red() - 255) < 30 && std::abs(pixel.green() - 100) < 30 && pixel.blue() > 90)
                ++dangerPixels;
        }
    }
    EXPECT_EQ(dangerPixels, 0);
    // Anti-aliased edges may fall outside the ranges, so a modest number of matching pixels is
    // enough.
    EXPECT_GT(warningPixels, 20);
    EXPECT_LT(qRed(image.pixel(image.width() / 2, image.height() / 2 + 7)), 40) << "dark capsule, not a light one";
    // A longer message must give a wider toast than "Copied".
    EXPECT_GT(VornToastBanner(QStringLiteral("Copied to the clipboard"), false).sizeHint().width(), done.sizeHint().width());
    EXPECT_EQ(error.accessibleName(), "Could not save");
}

// What the screen shows is the window's backing store, not a fresh render: its pixels after a toast went must be
// the ground's again, shadow included.
TEST_F(VornGlassComponentsTest, AToastThatGoesLeavesNoShadowOnScreen)
{
    QWidget host;
    host.resize(400, 200);
    QPalette light = host.palette();
    // A light ground makes a leftover dark shadow show up as changed pixels; on black it could go
    // unnoticed.
    light.setColor(QPalette::Window, QColor(200, 200, 200));
    host.setPalette(light);
    host.setAutoFillBackground(true);
    host.show();
    // Runs the event loop ten times, so that repaints which themselves ask for more work are
    // finished, then takes the picture from the screen. RGB32 leaves alpha out of the comparison.
    const auto onScreen = [&host] {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        return host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = onScreen();
    auto* toast = new VornToastBanner(QStringLiteral("Copied"), false, &host);
    toast->setGeometry(100, 120, 200, 40);
    toast->show();
    // Proves that the toast did change the screen. Otherwise the final check would also pass if
    // the toast had never been drawn.
    ASSERT_NE(onScreen(), before);
    // Deleted while visible, so the parent must repaint the shadow's area too, which reaches
    // beyond the toast's own rectangle.
    delete toast;
    const QImage after = onScreen();
    // Counting the pixels, instead of comparing the images, tells on failure how much was left
    // behind.
    int changed = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x)
            changed += after.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(changed, 0);
}

// Covers names, shapes and the fallback: a name without a drawing still gives a visible picture.
TEST_F(VornGlassComponentsTest, SymbolsDrawTheirShapeInTheGivenColourAndUnknownNamesAPlaceholder)
{
    EXPECT_TRUE(VornSymbolIcon::hasSymbol(QStringLiteral("checkmark.circle.fill")));
    EXPECT_TRUE(VornSymbolIcon::hasSymbol(QStringLiteral("exclamationmark.triangle.fill")));
    // Refused by their form alone: slashes, a capital letter, an empty name, two dots in a row and
    // a dot in front.
    for (const char* bad : {"../icons/checkmark.circle.fill", "Checkmark", "", "a..b", "a/b", ".hidden"})
        EXPECT_FALSE(VornSymbolIcon::isSymbolName(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(VornSymbolIcon::hasSymbol(QStringLiteral("no.such.symbol")));

    const QColor red(255, 0, 0);
    const QImage check = VornSymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), 48, red).toImage();
    EXPECT_EQ(check.pixelColor(10, 24), red);                 // disc
    EXPECT_EQ(qAlpha(check.pixel(22, 30)), 0);               // the check is cut out
    EXPECT_EQ(qAlpha(check.pixel(1, 1)), 0);                 // outside the disc

    const QImage placeholder = VornSymbolIcon::pixmap(QStringLiteral("no.such.symbol"), 48, red).toImage();
    // Counts the pixels that have any paint at all among the 48 × 48. The count shows that
    // something is there, and the empty centre shows that it is only an outline.
    int painted = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            painted += qAlpha(placeholder.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(painted, 40);
    EXPECT_EQ(qAlpha(placeholder.pixel(24, 24)), 0); // an outline, never a solid block
}

// A symbol is rendered once per size and kept, then coloured for each colour asked: every colour and size shows
// its own, in any order, with the same shape.
TEST_F(VornGlassComponentsTest, KeptSymbolsKeepEachSizeAndColourApart)
{
    const QString name = QStringLiteral("checkmark.circle.fill");
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    // The order changes one thing at a time: first the colour, then the size, then the colour
    // back. A drawing kept under size or colour alone would turn up in the wrong place.
    const QImage redLarge = VornSymbolIcon::pixmap(name, 48, red).toImage();
    const QImage blueLarge = VornSymbolIcon::pixmap(name, 48, blue).toImage();
    const QImage blueSmall = VornSymbolIcon::pixmap(name, 24, blue).toImage();
    const QImage redSmall = VornSymbolIcon::pixmap(name, 24, red).toImage();
    ASSERT_EQ(redLarge.size(), QSize(48, 48));
    ASSERT_EQ(blueSmall.size(), QSize(24, 24));
    EXPECT_EQ(redLarge.pixelColor(10, 24), red);
    EXPECT_EQ(blueLarge.pixelColor(10, 24), blue);
    // The point (10, 24) of the large symbol at half the size, so it lies in the same part of the
    // disc.
    EXPECT_EQ(blueSmall.pixelColor(5, 12), blue);
    EXPECT_EQ(redSmall.pixelColor(5, 12), red);
    // Pairs the two colours of each size. Equal alpha at every pixel means equal shape; the
    // assertion is fatal, so a mismatch stops at the first pixel instead of reporting thousands.
    for (const auto& [one, other] : {std::pair(&redLarge, &blueLarge), std::pair(&redSmall, &blueSmall)}) {
        for (int y = 0; y < one->height(); ++y)
            for (int x = 0; x < one->width(); ++x)
                ASSERT_EQ(qAlpha(one->pixel(x, y)), qAlpha(other->pixel(x, y))) << x << "," << y;
    }
}

// Kept symbols hold their pixels and nothing more: an image painted on keeps its paint engine, several kilobytes
// apiece, unless the drawing is kept apart from it. Forgetting them gives every byte back.
TEST_F(VornGlassComponentsTest, KeptSymbolsHoldOnlyTheirPixelsUntilForgotten)
{
    const QString name = QStringLiteral("checkmark.circle.fill");
    // Canvas and painter are made before the measuring starts, so their own memory is not counted.
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    VornSymbolIcon::paint(painter, QRectF(0, 0, 8, 8), name, Qt::white); // the renderer, loaded once
    // Drops the drawing made by the warm-up, so that the count starts with no kept symbols while
    // whatever was loaded once stays loaded.
    VornSymbolIcon::forgetDrawings();

    constexpr int sides = 40;
    std::int64_t pixelBytes = 0;
    const auto kept = VornHeapPeak::during([&] {
        // Sides 10 to 49 are 40 different sizes, so each paint adds new drawings and finds none
        // already kept.
        for (int side = 10; side < 10 + sides; ++side) {
            VornSymbolIcon::paint(painter, QRectF(0, 0, side, side), name, Qt::red);
            // Four bytes per pixel and two images per size: side 10 adds 2 · 10 · 10 · 4 = 800
            // bytes, and all 40 sizes together 321,120.
            pixelBytes += 2 * std::int64_t {side} * side * 4; // its shape, and the shape in red
        }
    });
    if (!kept)
        GTEST_SKIP() << "no heap hooks in this build";
    // A map entry, a key and an image header per drawing.
    constexpr std::int64_t bookkeepingPerImage = 1024;
    // The lower bound shows that the drawings really are kept. The upper one allows 80 images of
    // 1,024 bytes each, 81,920 in all, which a paint engine of several kilobytes per image would
    // exceed.
    EXPECT_GE(kept->end, pixelBytes);
    EXPECT_LE(kept->end, pixelBytes + 2 * sides * bookkeepingPerImage);

    const auto forgotten = VornHeapPeak::during([] { VornSymbolIcon::forgetDrawings(); });
    // The end value is the change over the call, so freeing shows as a negative number. It must
    // fall by at least the bytes of all the pixels.
    EXPECT_LE(forgotten->end, -pixelBytes);
}

// Writes a gallery of every component when VORNKELO_SHOTS_DIR is set, for a person to look at.
TEST_F(VornGlassComponentsTest, RendersAGalleryForReview)
{
    // An unset and an empty variable are treated alike: the test is skipped and writes nothing.
    const QByteArray folder = qgetenv("VORNKELO_SHOTS_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VORNKELO_SHOTS_DIR not set";
    // Also creates missing parent folders, and does no harm if the folder is already there.
    QDir().mkpath(QString::fromUtf8(folder));
    for (const bool turkish : {false, true}) {
        // One window per language. It becomes the owner of everything placed in it, so each round
        // cleans up after itself.
        QWidget window;
        // Created first, so the widgets added later are stacked above it. It is not put into the
        // layout, as it fits itself to the window.
        new VornGroundBackground(VornProductPalette::deepEmerald, &window);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        auto* card = new VornGlassCard(16, 14);
        auto* title = new QLabel(turkish ? QStringLiteral("Kasa ayarları") : QStringLiteral("Vault settings"));
        title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.96); font-weight: 600;"));
        card->contentLayout()->addWidget(title);
        auto* field = new QLineEdit;
        field->setPlaceholderText(turkish ? QStringLiteral("Ana parola") : QStringLiteral("Master password"));
        vornGlassInputField(field);
        card->contentLayout()->addWidget(field);
        auto* filled = new QLineEdit(QStringLiteral("correct horse battery staple"));
        vornGlassInputField(filled);
        card->contentLayout()->addWidget(filled);
        auto* chips = new QWidget;
        // The long label in the English list gives the wrapping something to deal with, above all
        // at the smaller window size.
        auto* river = new VornRiverLayout(chips, 8, 8);
        for (const QString& name : turkish ? QStringList{"Tümü", "Sık kullanılanlar", "Girişler", "Kartlar", "Notlar", "SSH anahtarları", "API anahtarları"}
                                           : QStringList{"All", "Favourites", "Logins", "Cards", "Notes", "SSH keys", "API keys", "A rather long chip label"}) {
            auto* chip = new VornGlassButton(name);
            chip->setActive(name == "All" || name == "Tümü");
            river->addWidget(chip);
        }
        card->contentLayout()->addWidget(chips);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(new VornGlassButton(turkish ? QStringLiteral("Vazgeç") : QStringLiteral("Cancel")));
        auto* pressed = new VornGlassButton(turkish ? QStringLiteral("Basılı") : QStringLiteral("Pressed"));
        // Shows the pressed look without a mouse, so it stays that way for the picture.
        pressed->setDown(true);
        buttons->addWidget(pressed);
        buttons->addWidget(new VornPrimaryButton(turkish ? QStringLiteral("Kilidi aç") : QStringLiteral("Unlock")));
        card->contentLayout()->addLayout(buttons);
        column->addWidget(card);
        auto* toasts = new QHBoxLayout;
        toasts->addWidget(new VornToastBanner(turkish ? QStringLiteral("Panoya kopyalandı") : QStringLiteral("Copied to clipboard"), false));
        toasts->addWidget(new VornToastBanner(turkish ? QStringLiteral("Kaydedilemedi: disk dolu") : QStringLiteral("Could not save: disk full"), true));
        toasts->addStretch();
        column->addLayout(toasts);
        auto* empty = new VornGlassCard(16, 14);
        // An empty card has no content to give it height, so a minimum keeps it visible.
        empty->setMinimumHeight(40);
        column->addWidget(empty);
        window.resize(520, 420);
        window.show();
        // Lets the layout and the first painting happen before the window is grabbed.
        QApplication::processEvents();
        window.grab().save(QString::fromUtf8(folder) + (turkish ? "/glass-components-tr.png" : "/glass-components-en.png"));
        // The second picture shows the same widgets with less room. With two sizes and two
        // languages, a run writes four files.
        window.resize(360, 300);
        QApplication::processEvents();
        window.grab().save(QString::fromUtf8(folder) + (turkish ? "/glass-components-tr-min.png" : "/glass-components-en-min.png"));
    }
}

} // namespace
