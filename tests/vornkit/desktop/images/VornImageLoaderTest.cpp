/*
 * Checks how images are read into a VornRGBAImage from files, byte buffers and the clipboard, and
 * how they convert to and from QImage. The tests build a synthetic picture, encode it in memory
 * where needed, pass it in by one of these routes and compare the result pixel by pixel. Input
 * that is absent, broken or too large has to give an empty optional. The clipboard is shared by
 * the whole process, so it is emptied before each test.
 */
#include "vornkit/desktop/images/VornImageLoader.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/desktop/images/VornQImageConversion.h"

namespace {

QGuiApplication& application()
{
    // Qt refers to argc and argv as long as the application exists, hence static. The object
    // itself is made on the first call and reused, as a process can have only one.
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_images";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// A small picture whose every pixel is different, so a wrong row stride or channel order shows.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red follows the column, green the row and blue their sum. In a picture of 37 × 21
            // the last pixel, x = 36 and y = 20, is red 252, green 220 and blue 56. Red does not
            // wrap before x = 37.
            image.setPixelColor(x, y, QColor(x * 7 % 256, y * 11 % 256, (x + y) % 256, 255));
        }
    }
    return image;
}

std::vector<std::uint8_t> encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    // Copies the bytes out through the vector's range constructor, since the byte array is local.
    return {bytes.begin(), bytes.end()};
}

// Size and well-formedness are asserted first because the loops index the buffer unchecked. The
// assertions leave this helper at the first wrong pixel, which avoids one message per pixel.
void expectSamePixels(const VornRGBAImage& image, const QImage& reference)
{
    ASSERT_EQ(image.width, static_cast<std::uint32_t>(reference.width()));
    ASSERT_EQ(image.height, static_cast<std::uint32_t>(reference.height()));
    ASSERT_TRUE(image.isWellFormed());
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const QColor colour = reference.pixelColor(static_cast<int>(x), static_cast<int>(y));
            const std::size_t at = image.offset(x, y);
            ASSERT_EQ(image.pixels[at], colour.red()) << x << "," << y;
            ASSERT_EQ(image.pixels[at + 1], colour.green()) << x << "," << y;
            ASSERT_EQ(image.pixels[at + 2], colour.blue()) << x << "," << y;
            ASSERT_EQ(image.pixels[at + 3], colour.alpha()) << x << "," << y;
        }
    }
}

class VornImageLoaderTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        (void)application();
        // The clipboard belongs to the application object, so application() has to run before this
        // line.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    }
};

} // namespace

TEST_F(VornImageLoaderTest, ReadsAPNGFileIntoRGBA)
{
    // Odd width: rows of the decoded image are padded, the buffer's are not.
    const QImage picture = gradient(37, 21);
    const auto path = root() / "picture.png";
    VornTestFiles::writeBytes(path, encoded(picture, "PNG"));

    const std::optional<VornRGBAImage> image = VornImageLoader().imageFromFile(path);
    ASSERT_TRUE(image);
    expectSamePixels(*image, picture);
}

TEST_F(VornImageLoaderTest, DecidesTheFormatFromContentNotName)
{
    const QImage picture = gradient(8, 8);
    const auto path = root() / "looks-like.jpg";
    // PNG bytes under a .jpg name: a loader that trusted the extension would pick the wrong
    // decoder.
    VornTestFiles::writeBytes(path, encoded(picture, "PNG"));
    const std::optional<VornRGBAImage> image = VornImageLoader().imageFromFile(path);
    ASSERT_TRUE(image);
    expectSamePixels(*image, picture);
}

TEST_F(VornImageLoaderTest, FilesThatAreNotImagesGiveNothing)
{
    const auto text = root() / "notes.png";
    VornTestFiles::writeText(text, "this is not an image\n");
    const auto empty = root() / "empty.png";
    VornTestFiles::writeText(empty, "");
    std::vector<std::uint8_t> truncated = encoded(gradient(40, 40), "PNG");
    // A third of the file still starts with a valid PNG signature, so the format is recognised and
    // the failure comes from the missing rest.
    truncated.resize(truncated.size() / 3);
    const auto cut = root() / "cut.png";
    VornTestFiles::writeBytes(cut, truncated);
    const auto folder = makeFolder("folder.png");

    const VornImageLoader loader;
    // The last entry is wrapped in a path so that the list has a single element type.
    for (const auto& path : {text, empty, cut, folder, root() / "missing.png",
                             std::filesystem::path(VornTestFiles::dataPath("qr/not-an-image.png"))}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(loader.imageFromFile(path));
    }
}

TEST_F(VornImageLoaderTest, FileAboveTheByteLimitIsNotDecoded)
{
    const std::vector<std::uint8_t> bytes = encoded(gradient(30, 30), "PNG");
    const auto path = root() / "picture.png";
    VornTestFiles::writeBytes(path, bytes);

    // The limit applies to the encoded size and is inclusive: one byte less than the file refuses
    // it, the exact size lets it through.
    EXPECT_FALSE(VornImageLoader({.maxEncodedBytes = bytes.size() - 1}).imageFromFile(path));
    EXPECT_TRUE(VornImageLoader({.maxEncodedBytes = bytes.size()}).imageFromFile(path));
}

TEST_F(VornImageLoaderTest, ImageAboveThePixelLimitIsNotDecoded)
{
    const std::vector<std::uint8_t> bytes = encoded(gradient(30, 20), "PNG");
    // 30 × 20 is 600 pixels, so 599 refuses the image and 600 accepts it.
    EXPECT_FALSE(VornImageLoader::decode(bytes, {.maxPixels = 599}));
    EXPECT_TRUE(VornImageLoader::decode(bytes, {.maxPixels = 600}));
}

TEST_F(VornImageLoaderTest, HeaderClaimingAHugeImageIsRefusedBeforeDecoding)
{
    // A PNG whose header announces 100000 × 100000 pixels, followed by nothing: only the header is read.
    const std::vector<std::uint8_t> bytes = VornTestFiles::readBytes(VornTestFiles::dataPath("qr/huge-header.png"));
    // The announced size is 10,000,000,000 pixels, a product that does not fit in 32 bits. The
    // default limits have to catch it.
    EXPECT_FALSE(VornImageLoader::decode(bytes, {}));
}

TEST_F(VornImageLoaderTest, ReadsAnImageThisProcessPutOnTheClipboard)
{
    const QImage picture = gradient(12, 9);
    QGuiApplication::clipboard()->setImage(picture, QClipboard::Clipboard);
    const std::optional<VornRGBAImage> image = VornImageLoader().imageFromClipboard();
    ASSERT_TRUE(image);
    expectSamePixels(*image, picture);
}

TEST_F(VornImageLoaderTest, PrefersEncodedPNGOnTheClipboard)
{
    const QImage png = gradient(10, 10);
    // setMimeData hands the object over to the clipboard, so it is not deleted here.
    auto* mime = new QMimeData;
    const std::vector<std::uint8_t> bytes = encoded(png, "PNG");
    mime->setData("image/png", QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    // This entry cannot be decoded, so a correct picture can only have come from the PNG data.
    mime->setData("image/bmp", QByteArray("not really a bitmap"));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);

    const std::optional<VornRGBAImage> image = VornImageLoader().imageFromClipboard();
    ASSERT_TRUE(image);
    expectSamePixels(*image, png);
}

TEST_F(VornImageLoaderTest, ClipboardWithoutAnImageGivesNothing)
{
    const VornImageLoader loader;
    EXPECT_FALSE(loader.imageFromClipboard());

    QGuiApplication::clipboard()->setText("JBSWY3DPEHPK3PXP", QClipboard::Clipboard);
    EXPECT_FALSE(loader.imageFromClipboard());

    auto* mime = new QMimeData;
    // The data is announced as PNG but cannot be decoded; the result is the same as for a
    // clipboard without an image.
    mime->setData("image/png", QByteArray("garbage"));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    EXPECT_FALSE(loader.imageFromClipboard());
}

TEST_F(VornImageLoaderTest, ClipboardImageAboveThePixelLimitGivesNothing)
{
    QGuiApplication::clipboard()->setImage(gradient(40, 40), QClipboard::Clipboard);
    // 40 × 40 is 1600 pixels. The limit applies here too, although the clipboard got a ready image
    // and not encoded bytes.
    EXPECT_FALSE(VornImageLoader({.maxPixels = 1599}).imageFromClipboard());
    EXPECT_TRUE(VornImageLoader({.maxPixels = 1600}).imageFromClipboard());
}

TEST_F(VornImageLoaderTest, ConversionRoundTripsThroughQImage)
{
    // The low alpha makes the round trip strict. Going through premultiplied colour would store
    // red 10 at alpha 40 as 2 and bring it back as about 13.
    VornRGBAImage image = VornRGBAImage::filled(5, 3, 10, 20, 30, 40);
    // Changes red in the last column of the last row, so a flipped or shifted picture no longer
    // compares equal.
    image.pixels[image.offset(4, 2)] = 250;
    const std::optional<VornRGBAImage> back = VornQImageConversion::toRGBA(VornQImageConversion::toQImage(image));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, image);

    VornRGBAImage malformed = image;
    // 5 × 3 pixels of four bytes need 60 bytes; with 59 the conversion must give a null image
    // instead of reading past the end.
    malformed.pixels.pop_back();
    EXPECT_TRUE(VornQImageConversion::toQImage(malformed).isNull());
    EXPECT_FALSE(VornQImageConversion::toRGBA(QImage()));
}
