/*
 * Runs real text recognition on pictures painted with Qt and checks the text, the boxes and the
 * error for an unknown language. Boxes come back as fractions of the picture with the origin at
 * the lower left, while Qt paints from the top left, so the expected limits are flipped. The last
 * test covers only the mapping from language codes to model names and needs no picture.
 */
#include "vornkit/desktop/vision/VornTesseractTextRecognizer.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "VisionTestApplication.h"
#include "vornkit/desktop/vision/VornVisionError.h"
#include "vornkit/desktop/vision/VornVisionServices.h"

namespace {

// "A" above "B", black on white, in a large DejaVu Sans.
QImage twoLines()
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(96);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 40, 400, 130), Qt::AlignCenter, "A");
    // This band covers y = 230 to 360 from the top, so counted from the bottom it lies between 0.1
    // and 0.425 of the height, clear of the 0.5 line that the test uses to tell the letters apart.
    painter.drawText(QRect(0, 230, 400, 130), Qt::AlignCenter, "B");
    return image;
}

class VornTesseractTextRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override { visionTestApplication(); }
};

TEST_F(VornTesseractTextRecognizerTest, ReadsTwoLinesWithBoxesFromTheLowerLeft)
{
    const auto result = VornVisionServices::recognizeText(twoLines(), {"en-US"}, true);

    ASSERT_EQ(result.lines.size(), 2u) << result.fullText();
    EXPECT_EQ(result.fullText(), "A\nB");
    const auto& a = result.lines[0];
    const auto& b = result.lines[1];
    // "A" stands higher in the picture, so its box starts further up from the bottom edge.
    EXPECT_GT(a.boundingBox.y(), b.boundingBox.y());
    EXPECT_GE(b.boundingBox.y(), 0.0);
    EXPECT_LE(a.boundingBox.y() + a.boundingBox.height(), 1.0);
    // The letter "A" is drawn between y = 40 and y = 170 from the top: 0.575 to 0.9 from the bottom.
    EXPECT_GT(a.boundingBox.y(), 0.5);
    EXPECT_LT(b.boundingBox.y() + b.boundingBox.height(), 0.5);
    // The letters are centred, so the box must lie between 0.3 and 0.7 of the width, here pixels
    // 120 to 280.
    EXPECT_GT(a.boundingBox.x(), 0.3);
    EXPECT_LT(a.boundingBox.x() + a.boundingBox.width(), 0.7);
    for (const auto& line : result.lines) {
        EXPECT_GT(line.confidence, 0.5F);
        // Confidence is a fraction; a percentage passed on unscaled would break this limit.
        EXPECT_LE(line.confidence, 1.0F);
    }
}

TEST_F(VornTesseractTextRecognizerTest, ABlankImageHasNoLines)
{
    QImage blank(200, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto result = VornVisionServices::recognizeText(blank, {}, false);
    EXPECT_TRUE(result.lines.empty());
    EXPECT_EQ(result.fullText(), "");
}

TEST_F(VornTesseractTextRecognizerTest, ALanguageWithoutAModelFailsAfterEveryAttempt)
{
    try {
        (void)VornVisionServices::recognizeText(twoLines(), {"xx-unknown"}, true);
        ADD_FAILURE() << "no error";
    } catch (const VornVisionError& e) {
        EXPECT_EQ(e.errorCase(), VornVisionError::Case::recognitionUnavailable);
    }
}

TEST(VornTesseractModelNamesTest, MapsLanguageCodesToModelNames)
{
    struct Case {
        std::vector<std::string> languages;
        const char* models;
    };
    // No language falls back to English. Both "-" and "_" separate the region, the order is kept,
    // and repeats are not merged: zh-Hans and zh-CN each add chi_sim. A code that is already a
    // model name, such as deu, passes unchanged.
    const Case cases[] = {
        {{}, "eng"},
        {{"en-US"}, "eng"},
        {{"tr", "en_GB"}, "tur+eng"},
        {{"zh-Hant", "zh-Hans", "zh-CN", "pt-BR"}, "chi_tra+chi_sim+chi_sim+por"},
        {{"deu"}, "deu"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VornTesseractTextRecognizer::modelNames(c.languages), c.models);
    }
}

} // namespace
