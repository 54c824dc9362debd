/*
 * Checks a layout that fills rows from left to right and wraps, first as plain arithmetic and then
 * on real widgets. The static measure and place take item sizes, the item gap and the line gap,
 * and need no application object. The last test runs the same rules through a QLayout, where
 * margins and hidden widgets also count.
 */
#include "vornkit/desktop/design/VornRiverLayout.h"

#include <vector>

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include "DesignTestSupport.h"

namespace {

std::vector<QSizeF> threeOf40()
{
    return {{40, 20}, {40, 20}, {40, 20}};
}

TEST(VornRiverLayoutTest, EmptyLayoutTakesTheProposedWidthAndNoHeight)
{
    // With nothing to lay out, a proposed width is handed back as it is, and an open width becomes
    // 0.
    EXPECT_EQ(VornRiverLayout::measure({}, 200.0, 8, 6), QSizeF(200, 0));
    EXPECT_EQ(VornRiverLayout::measure({}, std::nullopt, 8, 6), QSizeF(0, 0));
    EXPECT_TRUE(VornRiverLayout::place({}, QRectF(0, 0, 100, 100), 8, 6).empty());
}

TEST(VornRiverLayoutTest, OpenWidthKeepsEveryItemInOneRow)
{
    const std::vector<QSizeF> sizes = {{30, 10}, {50, 24}, {20, 12}};
    // 30 + 8 + 50 + 8 + 20; the row is as tall as its tallest item.
    EXPECT_EQ(VornRiverLayout::measure(sizes, std::nullopt, 8, 6), QSizeF(116, 24));
}

TEST(VornRiverLayoutTest, WrapsExactlyWhenTheNextItemWouldPassTheWidth)
{
    struct Case {
        double width;
        double expectedHeight;
    };
    // 40 + 8 + 40 + 8 + 40 = 136 fits 136 exactly; at 135 the third item moves down, at 87 the second too.
    for (const Case c : {Case{136, 20}, Case{135, 20 + 6 + 20}, Case{88, 46}, Case{87, 20 + 6 + 20 + 6 + 20}}) {
        const QSizeF size = VornRiverLayout::measure(threeOf40(), c.width, 8, 6);
        // The measured width is the proposed one, not that of the longest row: at 135 the rows
        // reach only 88, yet 135 comes back.
        EXPECT_EQ(size, QSizeF(c.width, c.expectedHeight)) << "width " << c.width;
    }
}

TEST(VornRiverLayoutTest, PlacementToleratesHalfAPointOfOvershoot)
{
    // The row needs 136, so 135.5 is over by exactly 0.5 and still fits, while 135.4 is over by
    // 0.6 and wraps.
    const auto inOneRow = VornRiverLayout::place(threeOf40(), QRectF(0, 0, 135.5, 100), 8, 6);
    ASSERT_EQ(inOneRow.size(), 3U);
    EXPECT_EQ(inOneRow[2], QRectF(96, 0, 40, 20));

    const auto wrapped = VornRiverLayout::place(threeOf40(), QRectF(0, 0, 135.4, 100), 8, 6);
    EXPECT_EQ(wrapped[2], QRectF(0, 26, 40, 20));
}

TEST(VornRiverLayoutTest, OversizedItemGetsARowOfItsOwnAndTheNextStartsANewRow)
{
    const std::vector<QSizeF> sizes = {{30, 10}, {300, 16}, {30, 12}, {30, 14}};
    // The last two items share a row, 30 + 4 + 30 = 64, and only the taller one, 14, adds to the
    // height.
    EXPECT_EQ(VornRiverLayout::measure(sizes, 100.0, 4, 5), QSizeF(100, 10 + 5 + 16 + 5 + 14));

    const auto frames = VornRiverLayout::place(sizes, QRectF(10, 20, 100, 200), 4, 5);
    ASSERT_EQ(frames.size(), 4U);
    EXPECT_EQ(frames[0], QRectF(10, 20, 30, 10));
    EXPECT_EQ(frames[1], QRectF(10, 35, 300, 16)); // never shrunk, overflows to the right
    // Frames start from the rectangle's corner: 20 + 10 + 5 + 16 + 5 = 56.
    EXPECT_EQ(frames[2], QRectF(10, 56, 30, 12));
    EXPECT_EQ(frames[3], QRectF(44, 56, 30, 14)); // top-aligned with its row
    // An oversized item alone in a narrow layout still measures as one row.
    EXPECT_EQ(VornRiverLayout::measure(std::vector<QSizeF>{{300, 16}}, 100.0, 4, 5), QSizeF(100, 16));
}

TEST(VornRiverLayoutTest, LaysOutWidgetsAndAnswersHeightForWidth)
{
    // Qt needs the application object before the first QWidget is built.
    DesignTestSupport::application();
    QWidget host;
    auto* layout = new VornRiverLayout(&host, 8, 6);
    layout->setContentsMargins(4, 4, 4, 4);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QStringLiteral("chip %1").arg(i));
        button->setFixedSize(40, 20);
        layout->addWidget(button);
        buttons.push_back(button);
    }
    // The host is never shown, so isVisible() would be false for all four buttons; only explicit
    // hiding may drop one from the layout.
    buttons[1]->hide();

    EXPECT_TRUE(layout->hasHeightForWidth());
    // Hidden items take no room: three visible chips, 136 wide in one row plus the margins.
    EXPECT_EQ(layout->sizeHint(), QSize(136 + 8, 20 + 8));
    EXPECT_EQ(layout->heightForWidth(144), 28);
    // Margins come off first: 143 leaves 135, one short of the 136 that three chips need.
    EXPECT_EQ(layout->heightForWidth(143), 20 + 6 + 20 + 8);
    // The widest chip plus both side margins, 40 + 8.
    EXPECT_EQ(layout->minimumSize().width(), 48);

    // Inside the margins 92 remains, so two chips take 88 and the third drops to y = 4 + 20 + 6 =
    // 30.
    host.resize(100, 200);
    layout->activate();
    layout->setGeometry(host.rect());
    EXPECT_EQ(buttons[0]->geometry(), QRect(4, 4, 40, 20));
    EXPECT_EQ(buttons[2]->geometry(), QRect(52, 4, 40, 20));
    EXPECT_EQ(buttons[3]->geometry(), QRect(4, 30, 40, 20));

    layout->setItemSpacing(2);
    layout->setLineSpacing(10);
    // The rectangle is unchanged, so the new gaps must take effect without a resize: x = 4 + 40 +
    // 2 and y = 4 + 20 + 10.
    layout->setGeometry(host.rect());
    EXPECT_EQ(buttons[2]->geometry(), QRect(46, 4, 40, 20));
    EXPECT_EQ(buttons[3]->geometry(), QRect(4, 34, 40, 20));
}

} // namespace
