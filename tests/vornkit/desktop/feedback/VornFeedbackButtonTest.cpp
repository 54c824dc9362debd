/*
 * Builds feedback buttons in both styles, checks their text, tooltip and accessible name, and
 * follows clicks to the addresses they open. The buttons get a recording opener instead of a
 * browser, so the test can parse the recorded strings back into host, path and query.
 */
#include "vornkit/desktop/feedback/VornFeedbackButton.h"

#include <gtest/gtest.h>

#include "FeedbackTestSupport.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/net/VornURL.h"

namespace {

class VornFeedbackButtonTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        // This override replaces the base fixture's SetUp, so it has to call it explicitly, and
        // does so before the application is created.
        VornTempHomeTest::SetUp();
        feedbackTestApplication();
    }
    RecordingURLOpener opener;
    const VornAppVersion version {"1.2.0", "120"};
    // Keeps a base address set in the surrounding environment from changing the host that the
    // first click expects. As a member it is in place before SetUp runs.
    ScopedEnvironmentVariable noEnvironmentBase {"ZARQUELON_FEEDBACK_BASE_URL", nullptr};
};

TEST_F(VornFeedbackButtonTest, CompactIconHasNoTextAndCarriesTheTooltipAsItsName)
{
    VornFeedbackButton compact("VornKelo", version, VornFeedbackKind::feature, VornLanguage::en,
                               VornFeedbackButtonStyle::compactIcon, std::nullopt, nullptr, &opener);
    EXPECT_TRUE(compact.text().isEmpty());
    EXPECT_EQ(compact.toolTip(), "Listening to you — Report a bug or share an idea");
    EXPECT_EQ(compact.accessibleName(), compact.toolTip());
    EXPECT_EQ(compact.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    VornFeedbackButton pill("VornKelo", version, VornFeedbackKind::feature, VornLanguage::tr,
                            VornFeedbackButtonStyle::labeledPill, std::nullopt, nullptr, &opener);
    EXPECT_TRUE(pill.text().endsWith("Geri Bildirim && Fikir Gönder")); // "&" is no mnemonic
    EXPECT_EQ(pill.toolTip(), "Sizi dinliyoruz — Hata bildir veya fikir paylaş");
    // The pill shows its label, which Qt offers to assistive tools when no accessible name is set.
    EXPECT_TRUE(pill.accessibleName().isEmpty());
}

TEST_F(VornFeedbackButtonTest, ClickOpensThePageForItsValuesAtTheResolvedOrGivenBase)
{
    VornFeedbackButton plain("VornKelo", version, VornFeedbackKind::bug, VornLanguage::tr,
                             VornFeedbackButtonStyle::compactIcon, std::nullopt, nullptr, &opener);
    plain.click();
    VornFeedbackButton based("VornKelo", version, VornFeedbackKind::feature, VornLanguage::en,
                             VornFeedbackButtonStyle::labeledPill, std::string("https://fb.example/"), nullptr, &opener);
    based.click();
    // Stops the test here if a click was not recorded, since the lines below index both entries.
    ASSERT_EQ(opener.opened.size(), 2U);
    const auto first = VornURL::parse(opener.opened[0]);
    EXPECT_EQ(first->host, "zarquelon.com");
    EXPECT_EQ(first->path, "/tr/geri-bildirim");
    EXPECT_EQ(first->firstQueryValue("type"), "bug");
    EXPECT_EQ(first->firstQueryValue("version"), "1.2.0");
    const auto second = VornURL::parse(opener.opened[1]);
    EXPECT_EQ(second->host, "fb.example");
    EXPECT_EQ(second->path, "/en/feedback");
    EXPECT_EQ(second->firstQueryValue("type"), "feature");
}

} // namespace
