/*
 * Draws VornBrandMark into images and checks single pixels to tell its styles apart: the suite
 * mark made of three pieces, the emblem of a given app, and the emblem of the running app with the
 * suite mark as its fallback. renderMark supplies the images, and shownIdentity tells which emblem
 * a mark settled on. The running app is taken from the desktop file name, a process-wide setting
 * that the test sets and empties again. The contact sheet at the end is for the eye and checks
 * only that its pictures could be saved.
 */
#include "vornkit/desktop/emblems/VornBrandMark.h"

#include <cstdlib>

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <gtest/gtest.h>

#include "VornEmblemTestSupport.h"
#include "vornkit/desktop/emblems/VornAppEmblemView.h"
#include "vornkit/desktop/emblems/VornEmblemRenderer.h"

namespace {

namespace G = VornBrandMarkGeometry;

QImage renderMark(double size, VornBrandMarkStyle style)
{
    VornBrandMark mark(size, style);
    // Takes the size the widget gave itself, so a mark of the wrong size shows up in the image
    // size too.
    QImage image(mark.size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency means that alpha 0 later says nothing was painted there.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's own ground out of the picture,
    // which would otherwise fill the gaps.
    mark.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class VornBrandMarkTest : public ::testing::Test {
protected:
    void SetUp() override { VornEmblemTestSupport::application(); }
};

TEST_F(VornBrandMarkTest, GeometryHasThreeEightPointPiecesInTheViewBox)
{
    EXPECT_EQ(G::viewBoxSize, 64);
    ASSERT_EQ(G::allPieces().size(), 3U);
    EXPECT_EQ(G::allPieces()[0], G::topRightPiece());
    EXPECT_EQ(G::allPieces()[1], G::leftPiece());
    EXPECT_EQ(G::allPieces()[2], G::bottomRightPiece());
    // The coordinates are compared exactly, first point of one piece and last of another, so that
    // a shifted or reordered outline is noticed.
    EXPECT_EQ(G::topRightPiece().front(), std::make_pair(31.95, 3.93));
    EXPECT_EQ(G::bottomRightPiece().back(), std::make_pair(16.33, 47.27));
    for (const auto& piece : G::allPieces()) {
        EXPECT_EQ(piece.size(), 8U);
    }
}

TEST_F(VornBrandMarkTest, SuiteMarkDrawsThePiecesAtTheirCoordinatesScaledToTheSize)
{
    // Inside the left piece, and in the gap between the pieces near the top left.
    const QImage full = renderMark(64, VornBrandMarkStyle::zarquelSuite());
    // At size 64 one unit of the view box is one pixel, so the points below can be read as view
    // box coordinates.
    EXPECT_EQ(full.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(full.pixel(8, 45)), 255);
    EXPECT_EQ(qAlpha(full.pixel(4, 4)), 0);
    EXPECT_EQ(qAlpha(full.pixel(32, 42)), 255);
    EXPECT_EQ(qAlpha(full.pixel(56, 20)), 0);

    // The same places at half the scale: (8, 45) becomes (4, 22) and (56, 20) becomes (28, 10).
    const QImage half = renderMark(32, VornBrandMarkStyle::zarquelSuite());
    EXPECT_EQ(qAlpha(half.pixel(4, 22)), 255);
    EXPECT_EQ(qAlpha(half.pixel(28, 10)), 0);
    // The silver shading darkens toward the bottom right.
    EXPECT_GT(qRed(full.pixel(40, 12)), qRed(full.pixel(55, 50)));
}

TEST_F(VornBrandMarkTest, AppStyleShowsTheEmblemNeverTheSuiteMark)
{
    const VornBrandMark own(32, VornBrandMarkStyle::app(VornAppIdentity::vornKelo));
    EXPECT_EQ(own.shownIdentity(), VornAppIdentity::vornKelo);
    const QImage emblem = renderMark(32, VornBrandMarkStyle::app(VornAppIdentity::vornKelo));
    const QImage suite = renderMark(32, VornBrandMarkStyle::zarquelSuite());
    EXPECT_NE(emblem, suite);
    // The keyhole's stem is transparent in the emblem.
    EXPECT_EQ(qAlpha(emblem.pixel(16, 19)), 0);
    // Beside the stem the emblem is painted; the bound of 200 leaves room for paint that is not
    // quite opaque.
    EXPECT_GT(qAlpha(emblem.pixel(11, 12)), 200);
}

TEST_F(VornBrandMarkTest, CurrentAppFallsBackToTheSuiteMarkOutsideTheSuite)
{
    // Emptied first, so the outcome does not depend on what an earlier test left set.
    QGuiApplication::setDesktopFileName(QString());
    const VornBrandMark unknown(32, VornBrandMarkStyle::currentApp());
    EXPECT_EQ(unknown.shownIdentity(), std::nullopt);
    // Compares whole images, since a missing identity alone would not prove that the suite mark is
    // drawn in its place.
    EXPECT_EQ(renderMark(32, VornBrandMarkStyle::currentApp()), renderMark(32, VornBrandMarkStyle::zarquelSuite()));

    QGuiApplication::setDesktopFileName("com.zarquelon.vornkelo");
    EXPECT_EQ(VornBrandMark(32, VornBrandMarkStyle::currentApp()).shownIdentity(), VornAppIdentity::vornKelo);
    EXPECT_EQ(renderMark(32, VornBrandMarkStyle::currentApp()),
              renderMark(32, VornBrandMarkStyle::app(VornAppIdentity::vornKelo)));
    QGuiApplication::setDesktopFileName(QString());
}

// Writes the contact sheet of every emblem and the brand mark when VORNKELO_SHOTS_DIR names a folder.
TEST_F(VornBrandMarkTest, ContactSheet)
{
    const char* folder = std::getenv("VORNKELO_SHOTS_DIR");
    if (folder == nullptr) {
        GTEST_SKIP() << "VORNKELO_SHOTS_DIR not set";
    }
    QWidget sheet;
    QPalette palette = sheet.palette();
    // The deep emerald ground the application's windows use.
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.063F, 0.247F, 0.239F));
    palette.setColor(QPalette::WindowText, Qt::white);
    sheet.setPalette(palette);
    sheet.setAutoFillBackground(true);
    auto* sections = new QVBoxLayout(&sheet);
    sections->setSpacing(14);
    // Adds one grid with every identity to the given layout. Row and column come from the index:
    // with 38 to a row, index 64 lands in row 1, column 26; with 10 to a row, in row 6, column 4.
    const auto addGrid = [&](QBoxLayout* into, double size, int perRow, bool labelled) {
        auto* grid = new QGridLayout;
        grid->setSpacing(labelled ? 10 : 6);
        for (const VornAppIdentity identity : VornAppIdentities::allCases()) {
            const int index = static_cast<int>(VornAppIdentities::caseIndex(identity));
            // Has no parent yet. The cells get one when the grid is added to a layout that belongs
            // to a widget, and that widget then deletes them.
            auto* cell = new QWidget;
            auto* column = new QVBoxLayout(cell);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new VornAppEmblemView(identity, size, false), 0, Qt::AlignCenter);
            if (labelled) {
                const std::string_view raw = VornAppIdentities::rawValue(identity);
                // The length is passed along because a string_view need not end in a null
                // character.
                auto* label = new QLabel(QString::number(index) + " " +
                                         QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignCenter);
                column->addWidget(label);
            }
            grid->addWidget(cell, index / perRow, index % perRow, Qt::AlignCenter);
        }
        into->addLayout(grid);
    };
    addGrid(sections, 16, 38, false);
    addGrid(sections, 32, 38, false);
    addGrid(sections, 128, 10, true);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(16);
    marks->addWidget(new VornBrandMark(20, VornBrandMarkStyle::app(VornAppIdentity::vornKelo)));
    marks->addWidget(new VornBrandMark(64, VornBrandMarkStyle::app(VornAppIdentity::vornKelo)));
    marks->addWidget(new VornBrandMark(20, VornBrandMarkStyle::zarquelSuite()));
    marks->addWidget(new VornBrandMark(64, VornBrandMarkStyle::zarquelSuite()));
    marks->addWidget(new VornBrandMark(128, VornBrandMarkStyle::zarquelSuite()));
    auto* tinted = new VornAppEmblemView(VornAppIdentity::vornKelo, 64, true);
    // palette() cannot be changed in place, so a copy is altered and set back; only this one view
    // gets the green.
    QPalette tint = tinted->palette();
    tint.setColor(QPalette::WindowText, QColor(62, 230, 168));
    tinted->setPalette(tint);
    marks->addWidget(tinted);
    marks->addStretch();
    sections->addLayout(marks);
    // The sheet is never shown, so its layout has to be given a size before it is grabbed.
    sheet.adjustSize();
    // Also true when the folder already exists; without a folder the saves below would be
    // pointless, so the test stops here.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(sheet.grab().save(QDir(folder).filePath("emblems.png")));
    // The 16 and 32 point emblems enlarged pixel for pixel, to judge them at the size they are shown.
    for (const auto& [size, zoom] : {std::pair{16.0, 4}, std::pair{32.0, 2}}) {
        QWidget plate;
        plate.setPalette(palette);
        plate.setAutoFillBackground(true);
        auto* rows = new QVBoxLayout(&plate);
        // Thirteen to a row makes six rows for the 76 emblems, eleven of them in the last.
        addGrid(rows, size, 13, false);
        plate.adjustSize();
        const QPixmap shot = plate.grab();
        // A whole-number zoom with the fast transformation repeats pixels without blending them.
        // Both sizes come out at 64 pixels an emblem: 16 times 4 and 32 times 2.
        EXPECT_TRUE(shot.scaled(shot.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .save(QDir(folder).filePath(QString("emblems-%1px-x%2.png").arg(size).arg(zoom))));
    }
}

} // namespace
