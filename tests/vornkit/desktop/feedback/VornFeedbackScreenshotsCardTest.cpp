/*
 * Drives the screenshots card on its own, without the sheet around it, and checks after the
 * actions what the shared state, the tiles and the errorChanged signal show. The fixture's lambda
 * reads the pasteboard member at call time, so a test decides what the next paste finds by
 * assigning to it. The file chooser gives back no value, which stands for a cancelled panel.
 */
#include "vornkit/desktop/feedback/VornFeedbackScreenshotsCard.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "FeedbackTestSupport.h"
#include "vornkit/feedback/VornFeedbackService.h"

namespace {

class VornFeedbackScreenshotsCardTest : public ::testing::Test {
protected:
    void SetUp() override { feedbackTestApplication(); }

    // Declared before the card, which writes into state and reads pasteboard through its lambda.
    // Members are destroyed in reverse order, so both outlive the card.
    VornFeedbackSheetState state;
    std::optional<VornFeedbackScreenshot> pasteboard;
    VornFeedbackScreenshotsCard card {state, VornLanguage::tr, [this] { return pasteboard; },
                                      [] { return std::optional<std::vector<std::filesystem::path>>(); }};
    QSignalSpy errorChanged {&card, &VornFeedbackScreenshotsCard::errorChanged};
};

TEST_F(VornFeedbackScreenshotsCardTest, ShowsItsOwnHintAndReportsEveryErrorItSetsOrClears)
{
    card.show();
    EXPECT_FALSE(card.hintLabel()->isVisible());

    card.pasteFromClipboard(); // nothing there: a hint, and the error is cleared
    EXPECT_TRUE(card.hintLabel()->isVisible());
    EXPECT_EQ(card.hintLabel()->text().toStdString(), *state.statusHint);
    EXPECT_EQ(errorChanged.count(), 1);

    // One byte over the limit is enough for a refusal.
    pasteboard = VornFeedbackScreenshot {VornUUID::random(), "clip.png", "image/png",
                                         std::string(VornFeedbackService::maxScreenshotBytes + 1, 'x')};
    card.pasteFromClipboard();
    EXPECT_TRUE(state.errorMessage);
    EXPECT_EQ(errorChanged.count(), 2);

    pasteboard->data = "x";
    card.pasteFromClipboard();
    ASSERT_EQ(card.tiles().size(), 1U);
    EXPECT_FALSE(state.errorMessage);
    EXPECT_EQ(errorChanged.count(), 3);

    card.removeScreenshot(state.screenshots.front().id); // leaves the error alone
    EXPECT_TRUE(card.tiles().empty());
    EXPECT_EQ(errorChanged.count(), 3);

    state.errorMessage = "earlier";
    card.pickScreenshotsFromDisk(); // cancelled: the error is cleared all the same
    EXPECT_FALSE(state.errorMessage);
    EXPECT_EQ(errorChanged.count(), 4);
}

} // namespace
