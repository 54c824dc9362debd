/*
 * Exercises the path from text to QR image, back to payloads and on to a one-time password setup.
 * Most images are drawn in memory by the service itself and then scanned, so a test needs no
 * picture files, and drawing and reading check each other. File and clipboard access is replaced
 * by a fake source whose images a test sets beforehand. The chooser, extractFirstOTPURI, is mostly
 * tested on plain lists of strings, and the last test joins scanner and chooser.
 */
#include "kelo/core/services/QRCodeService.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelo/core/services/QRCodeError.h"

namespace {

// Later tests expect this secret, issuer and account name as literals, so a change here has to be
// repeated there.
constexpr std::string_view sampleURI =
    "otpauth://totp/Example:alice@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Example";

// Returns a value, so it cannot use the ASSERT macros, which need a void function. On failure it
// records the error and gives back an empty image, which scanQRCodes then rejects with
// invalidImage.
VornRGBAImage render(std::string_view text, double size)
{
    std::optional<VornRGBAImage> image = QRCodeService::generateQRCodeImage(text, size);
    if (!image) {
        ADD_FAILURE() << "no image for size " << size;
        return {};
    }
    return *image;
}

// Needs full opacity as well, so a transparent pixel never counts as white, whatever its colour.
bool isWhite(const VornRGBAImage& image, std::uint32_t x, std::uint32_t y)
{
    const std::size_t at = image.offset(x, y);
    return image.pixels[at] == 255 && image.pixels[at + 1] == 255 && image.pixels[at + 2] == 255 &&
           image.pixels[at + 3] == 255;
}

// Copies `part` into `canvas` with its top-left corner at (left, top).
void paste(VornRGBAImage& canvas, const VornRGBAImage& part, std::uint32_t left, std::uint32_t top)
{
    for (std::uint32_t y = 0; y < part.height; ++y) {
        // Rows are copied one by one because the canvas may be wider than the part: on a 440 pixel
        // canvas, the next row of a 220 pixel part starts 440 pixels further on. Nothing checks
        // bounds here, so the caller must make the canvas large enough.
        std::copy_n(part.pixels.begin() + static_cast<std::ptrdiff_t>(part.offset(0, y)),
                    part.width * VornRGBAImage::bytesPerPixel,
                    canvas.pixels.begin() + static_cast<std::ptrdiff_t>(canvas.offset(left, top + y)));
    }
}

// Runs the body and returns the case of the QRCodeError it throws. When nothing is thrown, the
// recorded failure decides the test, so the returned invalidImage cannot make a test pass that
// expects just that case. Exceptions of other types go through to the test framework.
template <typename Body>
QRCodeError::Case errorCaseOf(Body body)
{
    try {
        body();
    } catch (const QRCodeError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no QRCodeError thrown";
    return QRCodeError::Case::invalidImage;
}

// Both images start out unset, which stands for an unreadable file and a clipboard without an
// image.
class FakeImageSource final : public VornRGBAImageSource {
public:
    std::optional<VornRGBAImage> fileImage;
    std::optional<VornRGBAImage> clipboardImage;
    // Mutable because imageFromFile is const in the interface but has to record the path it was
    // given.
    mutable std::filesystem::path askedPath;

    std::optional<VornRGBAImage> imageFromFile(const std::filesystem::path& path) const override
    {
        askedPath = path;
        return fileImage;
    }
    std::optional<VornRGBAImage> imageFromClipboard() const override { return clipboardImage; }
};

} // namespace

TEST(QRCodeServiceTest, RenderedCodesScanBackAtEverySize)
{
    // A code needs more than a pixel a module to be read back, so the smallest canvases carry short texts.
    struct Case {
        std::string text;
        std::vector<double> sizes;
    };
    // Sizes 10 and 40 are both drawn on the smallest canvas of 64 pixels. The last text checks
    // that characters outside ASCII survive the round trip.
    const std::vector<Case> cases = {
        {"JBSWY3DP", {10, 40, 64, 95, 96, 120, 220}},
        {std::string(sampleURI), {95, 96, 120, 220, 400}},
        {"https://example.com/a?b=c", {64, 96, 220}},
        {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIG0 user@host", {120, 220, 400}},
        {"Şifre ğüçö 秘密", {96, 220}},
    };
    for (const Case& c : cases) {
        for (const double size : c.sizes) {
            SCOPED_TRACE(std::to_string(size) + " " + c.text);
            // Caught inside the loop, so that one size that cannot be read is reported with its
            // message and the remaining sizes still run.
            try {
                EXPECT_EQ(QRCodeService::scanQRCodes(render(c.text, size)), std::vector<std::string>{c.text});
            } catch (const QRCodeError& error) {
                ADD_FAILURE() << error.what();
            }
        }
    }
}

namespace {

// An otpauth URI of exactly `length` characters (at least 80), padded in the account name.
std::string otpURIOfLength(std::size_t length)
{
    const std::string head = "otpauth://totp/Example:";
    const std::string tail = "?secret=JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI&issuer=Example";
    std::string account;
    // The fixed parts take 23 and 55 characters, 78 together, so a length of 100 adds 22 letters,
    // a to v. Beyond 26 letters the alphabet starts again.
    for (std::size_t i = 0; head.size() + account.size() + tail.size() < length; ++i) {
        account += static_cast<char>('a' + i % 26);
    }
    return head + account + tail;
}

// Pixels a module: the width of the top-left finder pattern's dark top edge, which is seven modules.
std::uint32_t pixelsPerModule(const VornRGBAImage& image)
{
    // Row by row, the first pixel that is not white is the corner of the top-left finder pattern.
    // Its top edge is followed by a light module, which ends the run: 14 dark pixels mean 2 pixels
    // a module. An image that is white throughout gives 0.
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (!isWhite(image, x, y)) {
                std::uint32_t run = 0;
                while (x + run < image.width && !isWhite(image, x + run, y)) {
                    ++run;
                }
                return run / 7;
            }
        }
    }
    return 0;
}

} // namespace

TEST(QRCodeServiceTest, LongURIsScanBackUpToTheLargestTheCanvasHolds)
{
    for (const double size : {220.0, 300.0, 400.0}) {
        std::size_t longest = 0;
        // Has no upper limit of its own: it ends when generateQRCodeImage gives no image because
        // the text no longer fits. The lengths rise in hundreds, so reaching 700 means that all
        // seven lengths up to it were drawn.
        for (std::size_t length = 100;; length += 100) {
            const std::string uri = otpURIOfLength(length);
            const std::optional<VornRGBAImage> image = QRCodeService::generateQRCodeImage(uri, size);
            if (!image) {
                break;
            }
            SCOPED_TRACE(std::to_string(size) + " px, " + std::to_string(length) + " characters");
            const std::uint32_t modulePixels = pixelsPerModule(*image);
            // A module narrower than one pixel could not be drawn whole. The division by 7 rounds
            // down, so a top edge of fewer than 7 pixels gives 0 and stops the test here.
            ASSERT_GE(modulePixels, 1U);
            try {
                EXPECT_EQ(QRCodeService::scanQRCodes(*image), std::vector<std::string>{uri});
            } catch (const QRCodeError& error) {
                ADD_FAILURE() << error.what();
            }
            longest = length;
        }
        SCOPED_TRACE(size);
        // The lengths that did not scan when modules were drawn at a fractional scale.
        EXPECT_GE(longest, 700U);
    }
}

TEST(QRCodeServiceTest, CanvasAndMarginFollowTheRequestedSize)
{
    struct Case {
        double size;
        long long canvas;
        long long margin;
    };
    // The canvas is the size rounded to a whole pixel, but at least 64: 64.5 gives 65, while 63.4
    // and even -3 give 64. The margin is about a twelfth of the canvas, but at least 8: 220 / 12
    // is 18.3 and gives 18, while 64 / 12 is 5.3 and gives 8.
    const Case cases[] = {{10, 64, 8},    {40, 64, 8},    {63.4, 64, 8},  {64.5, 65, 8}, {95, 95, 8},
                          {95.5, 96, 8},  {96, 96, 8},    {120, 120, 10}, {220, 220, 18}, {-3, 64, 8},
                          {1000, 1000, 83}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(QRCodeService::canvasPixels(c.size), c.canvas);
        EXPECT_EQ(QRCodeService::marginPixels(c.size), c.margin);
        const VornRGBAImage image = render("https://example.com", c.size);
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(c.canvas));
        EXPECT_EQ(image.height, static_cast<std::uint32_t>(c.canvas));
        EXPECT_TRUE(image.isWellFormed());
    }
}

TEST(QRCodeServiceTest, CodeIsDrawnWithHardEdgesInsideAWhiteMargin)
{
    for (const double size : {40.0, 120.0, 220.0}) {
        SCOPED_TRACE(size);
        const VornRGBAImage image = render(sampleURI, size);
        const auto margin = static_cast<std::uint32_t>(QRCodeService::marginPixels(size));
        // The bounds start inverted, so the first dark pixel sets all four. The finder patterns in
        // three corners touch every side of the code, so the box around the dark pixels is exactly
        // the code without its quiet zone.
        std::uint32_t minX = image.width, minY = image.height, maxX = 0, maxY = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const std::size_t at = image.offset(x, y);
                const std::uint8_t value = image.pixels[at];
                // A grey value would mean that modules were scaled with smoothing or do not begin
                // on whole pixels.
                ASSERT_TRUE(value == 0 || value == 255) << "grey pixel at " << x << "," << y;
                ASSERT_EQ(image.pixels[at + 1], value);
                ASSERT_EQ(image.pixels[at + 2], value);
                ASSERT_EQ(image.pixels[at + 3], 255);
                if (value == 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        }
        EXPECT_TRUE(isWhite(image, 0, 0));
        EXPECT_TRUE(isWhite(image, image.width - 1, image.height - 1));
        // Dark modules start after the margin and the code's quiet zone, and the code is centred.
        EXPECT_GT(minX, margin);
        EXPECT_GT(minY, margin);
        EXPECT_LT(maxX, image.width - margin);
        EXPECT_LT(maxY, image.height - margin);
        // The gaps are unsigned, so the smaller is taken from the larger; the other way round
        // would wrap to a huge number. A difference of 1 is allowed because an odd number of spare
        // pixels cannot be split evenly: dark columns 30 to 188 of 220 leave 30 on the left and 31
        // on the right.
        EXPECT_LE(minX > image.width - 1 - maxX ? minX - (image.width - 1 - maxX) : image.width - 1 - maxX - minX, 1U);
        EXPECT_EQ(minX, minY);
    }
}

TEST(QRCodeServiceTest, RenderingGivesNoImageForUnusableInput)
{
    EXPECT_FALSE(QRCodeService::generateQRCodeImage("", 220));
    // The byte C3 announces a two-byte UTF-8 character, but 28 is not a continuation byte, so the
    // text is invalid.
    EXPECT_FALSE(QRCodeService::generateQRCodeImage(std::string("\xC3\x28", 2), 220));
    EXPECT_FALSE(QRCodeService::generateQRCodeImage("abc", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(QRCodeService::generateQRCodeImage("abc", std::numeric_limits<double>::infinity()));
    // Sizes far out of range give no image at all, although canvasPixels would clamp them, and
    // although a slightly negative size such as -3 is still drawn.
    EXPECT_FALSE(QRCodeService::generateQRCodeImage("abc", 1e12));
    EXPECT_FALSE(QRCodeService::generateQRCodeImage("abc", -1e12));
    // 1e300 fits no integer type, so the limits have to be applied while the size is still a
    // double; converting it first would be undefined behaviour.
    EXPECT_EQ(QRCodeService::canvasPixels(1e300), QRCodeService::maximumCanvasPixels);
    EXPECT_EQ(QRCodeService::canvasPixels(-1e300), QRCodeService::minimumCanvasPixels);
    // More than a version 40 code holds at level M.
    EXPECT_FALSE(QRCodeService::generateQRCodeImage(std::string(4000, 'x'), 220));
}

TEST(QRCodeServiceTest, ImageWithoutACodeThrowsNoQRCodeFound)
{
    // The buffer is well formed, so the error has to be noQRCodeFound and not invalidImage.
    const VornRGBAImage blank = VornRGBAImage::filled(200, 200, 255, 255, 255);
    EXPECT_EQ(errorCaseOf([&] { (void)QRCodeService::scanQRCodes(blank); }), QRCodeError::Case::noQRCodeFound);
}

TEST(QRCodeServiceTest, TwoCodesSideBySideGiveTwoPayloads)
{
    const VornRGBAImage left = render(sampleURI, 220);
    const VornRGBAImage right = render("JBFHX9CSUMMI2IFV", 220);
    VornRGBAImage both = VornRGBAImage::filled(left.width + right.width, left.height, 255, 255, 255);
    paste(both, left, 0, 0);
    paste(both, right, left.width, 0);

    std::vector<std::string> payloads = QRCodeService::scanQRCodes(both);
    // Sorted so that the test does not depend on the order in which the scanner finds the codes.
    std::sort(payloads.begin(), payloads.end());
    EXPECT_EQ(payloads, (std::vector<std::string>{"JBFHX9CSUMMI2IFV", std::string(sampleURI)}));
}

TEST(QRCodeServiceTest, PayloadsAreTrimmedAndBlankOnesCountAsNone)
{
    EXPECT_EQ(QRCodeService::scanQRCodes(render("  \n JBFHX9CSUMMI2IFV \t", 220)),
              std::vector<std::string>{"JBFHX9CSUMMI2IFV"});
    // This image does hold a readable code, but its payload is empty after trimming and is
    // dropped, which leaves the same result as no code.
    EXPECT_EQ(errorCaseOf([&] { (void)QRCodeService::scanQRCodes(render("   \n  ", 220)); }),
              QRCodeError::Case::noQRCodeFound);
}

TEST(QRCodeServiceTest, DarkCodeOnTransparentBackgroundIsRead)
{
    VornRGBAImage image = render(sampleURI, 220);
    // White becomes fully transparent black, as many screenshots and exported PNGs store it.
    for (std::size_t i = 0; i < image.pixels.size(); i += VornRGBAImage::bytesPerPixel) {
        // Looking at red alone is enough, because a rendered image holds only black and white.
        // Afterwards light and dark pixels share the colour black and differ only in alpha, so a
        // scanner that ignored alpha would see one black square.
        if (image.pixels[i] == 255) {
            image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = image.pixels[i + 3] = 0;
        }
    }
    EXPECT_EQ(QRCodeService::scanQRCodes(image), std::vector<std::string>{std::string(sampleURI)});
}

TEST(QRCodeServiceTest, MalformedBufferThrowsInvalidImage)
{
    VornRGBAImage shortBuffer = VornRGBAImage::filled(10, 10, 255, 255, 255);
    // One byte short of what width and height call for; reading the last pixel would run past the
    // end of the buffer.
    shortBuffer.pixels.pop_back();
    const VornRGBAImage empty;
    for (const VornRGBAImage* image : std::vector<const VornRGBAImage*>{&shortBuffer, &empty}) {
        EXPECT_EQ(errorCaseOf([&] { (void)QRCodeService::scanQRCodes(*image); }), QRCodeError::Case::invalidImage);
    }
}

TEST(QRCodeServiceTest, FilesAndClipboardGoThroughTheImageSource)
{
    FakeImageSource source;
    EXPECT_EQ(errorCaseOf([&] { (void)QRCodeService::scanQRCodes("/tmp/not-an-image.txt", source); }),
              QRCodeError::Case::invalidImage);
    // The path has to reach the source unchanged, even when no image comes back.
    EXPECT_EQ(source.askedPath, std::filesystem::path("/tmp/not-an-image.txt"));
    EXPECT_EQ(errorCaseOf([&] { (void)QRCodeService::scanQRCodesFromClipboard(source); }),
              QRCodeError::Case::clipboardHasNoImage);

    // File and clipboard get different images, so a scan that asked the wrong one would give the
    // wrong result.
    source.fileImage = render(sampleURI, 120);
    source.clipboardImage = VornRGBAImage::filled(80, 80, 255, 255, 255);
    EXPECT_EQ(QRCodeService::scanQRCodes("/tmp/code.png", source), std::vector<std::string>{std::string(sampleURI)});
    // An image on the clipboard without a code is a different failure from no image at all.
    EXPECT_EQ(errorCaseOf([&] { (void)QRCodeService::scanQRCodesFromClipboard(source); }),
              QRCodeError::Case::noQRCodeFound);
}

TEST(QRCodeServiceTest, ChoosesTheOTPPayload)
{
    const std::string uri(sampleURI);
    const std::string otherURI = "otpauth://totp/Other:bob?secret=GEZDGNBVGY3TQOJQ&issuer=Other";
    struct Case {
        const char* name;
        std::vector<std::string> payloads;
        std::string raw;
        std::string secret;
    };
    // A valid URI that starts without white space wins wherever it stands in the list. Only when
    // there is none does list order decide between bare secrets and indented URIs. Entries that
    // cannot be used are passed over: the digit 1 in secret=1 is not in the Base32 alphabet. The
    // raw text comes back exactly as given, while the secret loses spaces and hyphens and is put
    // in upper case.
    const std::vector<Case> cases = {
        {"uri after bare secret wins", {"GEZDGNBVGY3TQOJQ", uri}, uri, "JBFHX9CSUMMI2IFV"},
        {"bare secret after invalid uri", {"otpauth://totp/x?secret=1", "gezd gnbv-gy3t qojq"}, "gezd gnbv-gy3t qojq",
         "GEZDGNBVGY3TQOJQ"},
        {"indented uri competes in list order", {"GEZDGNBVGY3TQOJQ", " " + uri}, "GEZDGNBVGY3TQOJQ",
         "GEZDGNBVGY3TQOJQ"},
        {"indented uri alone keeps its white space", {"not base32: 0189", "  " + uri + "\n"}, "  " + uri + "\n",
         "JBFHX9CSUMMI2IFV"},
        {"first of two uris", {"plain text", otherURI, uri}, otherURI, "GEZDGNBVGY3TQOJQ"},
        {"upper-case scheme", {"OTPAUTH://totp/X?secret=JBFHX9CSUMMI2IFV"}, "OTPAUTH://totp/X?secret=JBFHX9CSUMMI2IFV",
         "JBFHX9CSUMMI2IFV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRCodeService::OTPPayload payload = QRCodeService::extractFirstOTPURI(c.payloads);
        EXPECT_EQ(payload.raw, c.raw);
        EXPECT_EQ(payload.config.secretBase32, c.secret);
    }
}

TEST(QRCodeServiceTest, BareSecretGetsTheDefaultSetup)
{
    const QRCodeService::OTPPayload payload = QRCodeService::extractFirstOTPURI({" jbsw y3dp-ehpk 3pxp "});
    EXPECT_EQ(payload.raw, " jbsw y3dp-ehpk 3pxp ");
    // Compares the whole configuration, so a changed default in any field shows up here.
    EXPECT_EQ(payload.config, (OTPConfiguration{"JBFHX9CSUMMI2IFV", "", "", OTPAlgorithm::sha1, 6, 30, false, 0}));
}

TEST(QRCodeServiceTest, NoUsablePayloadThrowsNoValidOTPPayload)
{
    // Covers an empty list, unrelated texts, blank entries, a URI without a secret and a string of
    // digits that Base32 does not use.
    const std::vector<std::vector<std::string>> lists = {
        {}, {"not base32: 0189", "https://example.com"}, {"   ", ""}, {"otpauth://totp/x"}, {"0189"}};
    for (const auto& payloads : lists) {
        SCOPED_TRACE(payloads.size());
        EXPECT_EQ(errorCaseOf([&] { (void)QRCodeService::extractFirstOTPURI(payloads); }),
                  QRCodeError::Case::noValidOTPPayload);
    }
}

TEST(QRCodeServiceTest, ScannedSetupRoundTripsThroughTheChooser)
{
    const VornRGBAImage code = render(sampleURI, 220);
    // The chooser gets the scanner's list as it is, so this checks that a scanned payload needs no
    // further treatment between the two calls.
    const QRCodeService::OTPPayload payload = QRCodeService::extractFirstOTPURI(QRCodeService::scanQRCodes(code));
    EXPECT_EQ(payload.raw, sampleURI);
    EXPECT_EQ(payload.config.issuer, "Example");
    EXPECT_EQ(payload.config.accountName, "alice@example.com");
}
