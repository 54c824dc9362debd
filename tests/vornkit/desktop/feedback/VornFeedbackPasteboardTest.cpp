/*
 * Puts an image on the clipboard and checks the name and type of the screenshot read back from it.
 */
#include "vornkit/desktop/feedback/VornFeedbackPasteboard.h"

#include <chrono>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "FeedbackTestSupport.h"
#include "ManualClock.h"

namespace {

TEST(VornFeedbackPasteboardTest, AClipboardImageIsNamedByTheCallersClock)
{
    feedbackTestApplication();
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    // The clock is fixed, so the whole seconds in the file name are predictable.
    const ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1'234'567'890)));

    const auto screenshot = VornFeedbackPasteboard::readScreenshotFromPasteboard(clock);
    ASSERT_TRUE(screenshot.has_value());
    EXPECT_EQ(screenshot->filename, "clipboard-1234567890.png");
    EXPECT_EQ(screenshot->mimeType, "image/png");
    // The clipboard outlives this test within the process.
    QGuiApplication::clipboard()->clear();
}

} // namespace
