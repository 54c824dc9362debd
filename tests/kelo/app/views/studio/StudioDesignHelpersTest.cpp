/*
 * Checks the small studio widgets: strength meter, one-time code badges, environment pill,
 * clipboard banners and QR view, along with the palette and icons they draw on. Fixed results and
 * snapshots feed the plain widgets, while manual clocks and timers drive the live ones, so no case
 * waits for real time. Most cases read text, colours and sizes through accessors; one renders all
 * the helpers together in both languages. The widget application has to be in place before a
 * widget is built.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include "kelo/app/views/kit/ClipboardShieldBannerOverlay.h"
#include "kelo/app/views/kit/EnvironmentBadgePill.h"
#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/LiveTOTPLeafBadge.h"
#include "kelo/app/views/kit/LiveTOTPRingBadge.h"
#include "kelo/app/views/kit/MenuBarClipboardBanner.h"
#include "kelo/app/views/kit/QRCodePopoverView.h"
#include "kelo/app/views/kit/StrengthMeterBar.h"
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"
#include "kelo/core/services/SecureClipboardService.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

#include "ManualClock.h"
#include "kelo/app/viewmodels/KeloStudioTestSupport.h"
#include "VornQtTestSupport.h"
#include "VornWipeRecorder.h"

namespace {

// The level is derived from the score, so a case picks the score for the colour and the bits for
// the text. Both are independent: a score of 40 goes with 47.5 bits. The crack time is fixed in
// both languages.
PasswordStrengthResult strengthOf(std::int64_t score, double bits)
{
    return PasswordStrengthResult(score, bits, passwordStrengthLevelForScore(score), "3 years", "3 yıl", {}, {});
}

// Progress is the share of a 30-second period still left, so 20 seconds give 20 / 30, about 0.67.
// The code is the same for any remaining time, and the value is not clamped.
OTPCodeSnapshot snapshotWith(std::int64_t remaining)
{
    OTPCodeSnapshot snapshot;
    snapshot.code = "123456";
    snapshot.remainingSeconds = remaining;
    snapshot.period = 30;
    snapshot.progress = static_cast<double>(remaining) / 30.0;
    return snapshot;
}

} // namespace

// Pins the colours that the meter and pill cases below compare against. Weak passwords and the
// personal environment have colours of their own; the other levels and environments reuse a shared
// token or the accent, so a changed token must carry over to them.
TEST(KeloPaletteTest, ColoursFollowLevelsAndEnvironments)
{
    VornQtTestSupport::application();
    EXPECT_EQ(KeloPalette::accent(), vornColorFromHex(0x47E6C1));
    EXPECT_EQ(KeloPalette::color(PasswordStrengthLevel::critical), VornGlassTokens::danger());
    EXPECT_EQ(KeloPalette::color(PasswordStrengthLevel::weak), vornColorFromHex(0xFF8A5C));
    EXPECT_EQ(KeloPalette::color(PasswordStrengthLevel::fair), VornGlassTokens::warning());
    EXPECT_EQ(KeloPalette::color(PasswordStrengthLevel::strong), VornGlassTokens::success());
    EXPECT_EQ(KeloPalette::color(PasswordStrengthLevel::fortress), KeloPalette::accent());
    EXPECT_EQ(KeloPalette::color(SecretEnvironment::personal), vornColorFromHex(0x7CA4FF));
    EXPECT_EQ(KeloPalette::color(SecretEnvironment::development), KeloPalette::accent());
    EXPECT_EQ(KeloPalette::color(SecretEnvironment::staging), VornGlassTokens::warning());
    EXPECT_EQ(KeloPalette::color(SecretEnvironment::production), VornGlassTokens::danger());
}

TEST(StrengthMeterBarTest, FillNeverVanishesAndSpansAtFullScore)
{
    EXPECT_DOUBLE_EQ(StrengthMeterBar::fillWidth(300, 0), 4);
    // A score of 1 would give 300 * 1 / 100 = 3, below the minimum of 4, so it is raised. A score
    // of 50 gives 150 and is left alone.
    EXPECT_DOUBLE_EQ(StrengthMeterBar::fillWidth(300, 1), 4);
    EXPECT_DOUBLE_EQ(StrengthMeterBar::fillWidth(300, 50), 150);
    EXPECT_DOUBLE_EQ(StrengthMeterBar::fillWidth(300, 100), 300);
}

TEST(StrengthMeterBarTest, EntropyRoundsHalvesAwayFromZeroInBothLanguages)
{
    VornQtTestSupport::application();
    StrengthMeterBar bar(strengthOf(40, 47.5), VornLanguage::en);
    EXPECT_EQ(bar.detailText(), QStringLiteral("48 bits · 3 years"));
    // 47.5 bits are shown as 48 and 47.4 as 47, so the fraction is rounded and not cut off.
    bar.setResult(strengthOf(40, 47.4));
    EXPECT_EQ(bar.detailText(), QStringLiteral("47 bits · 3 years"));
    // Switching the language rebuilds the text from the result already held: the time turns
    // Turkish while the 47 bits stay.
    bar.setLanguage(VornLanguage::tr);
    EXPECT_EQ(bar.detailText(), QStringLiteral("47 bits · 3 yıl"));
    EXPECT_EQ(bar.levelColour(), KeloPalette::color(PasswordStrengthLevel::weak));
}

TEST(StrengthMeterBarTest, PreviewHidesForEmptyPasswordAndRatesEachChange)
{
    VornQtTestSupport::application();
    QWidget host;
    auto* preview = new IsolatedPasswordStrengthPreview(QString(), VornLanguage::en, &host);
    // A child counts as visible only when its parent is shown too, so without this the later
    // visibility checks could not pass.
    host.show();
    VornQtTestSupport::settle();
    EXPECT_FALSE(preview->isVisible());

    preview->setPassword(QStringLiteral("a"));
    EXPECT_TRUE(preview->isVisible());
    // The meter must hold exactly what the analyzer gives for the same text; comparing whole
    // results also catches a rating left over from the previous password.
    EXPECT_EQ(preview->meter()->result(), PasswordStrengthAnalyzer::analyze("a"));
    preview->setPassword(QStringLiteral("Correct-Horse-Battery-Staple-42"));
    EXPECT_EQ(preview->meter()->result(), PasswordStrengthAnalyzer::analyze("Correct-Horse-Battery-Staple-42"));
    preview->setPassword(QString());
    EXPECT_FALSE(preview->isVisible());
}

TEST(IsolatedPasswordStrengthPreviewTest, TheTextItRatesIsHandedOverInAWipingBuffer)
{
    VornQtTestSupport::application();
    IsolatedPasswordStrengthPreview preview(QString(), VornLanguage::en);
    // 203 characters, long enough for the copy to need a heap block that stands out by its size.
    const QString password = QString(200, QLatin1Char('k')) + QStringLiteral("Q7%");
    const VornWipeRecorder recorder;
    preview.setPassword(password);
    // The list is taken before the last check, whose `toStdString` makes an ordinary copy of the
    // password that must not be among the blocks examined.
    const std::vector<VornWipeRecorder::Block> blocks = recorder.released();
    // This also holds for an empty list, so the search below is needed to prove that the
    // password's copy was seen at all.
    EXPECT_TRUE(std::all_of(blocks.begin(), blocks.end(), [](const auto& block) { return block.zero; }));
    // The UTF-8 copy is sized for the longest encoding before the text is written into it; nothing the rater
    // keeps of a password with four distinct characters comes close to that size.
    const auto utf8Copy = std::find_if(blocks.begin(), blocks.end(), [&](const auto& block) {
        // The limit is 2 * 203 = 406 bytes. A buffer with room for three bytes per UTF-16 unit has
        // at least 609 and passes, while an exact copy of this ASCII text, 203 bytes, does not.
        return block.size >= 2 * static_cast<std::size_t>(password.size());
    });
    EXPECT_NE(utf8Copy, blocks.end());
    EXPECT_EQ(preview.meter()->result(), PasswordStrengthAnalyzer::analyze(password.toStdString()));
}

// Six and five seconds sit on either side of the limit, so a comparison that is off by one fails
// here. The second half also shows that a new snapshot recolours ring, code and seconds on an
// existing badge.
TEST(LiveTOTPRingBadgeTest, TurnsToWarningAtFiveSecondsLeft)
{
    VornQtTestSupport::application();
    LiveTOTPRingBadge badge(snapshotWith(6), false);
    EXPECT_FALSE(badge.isWarning());
    EXPECT_EQ(badge.ringColour(), KeloPalette::accent());
    EXPECT_EQ(badge.codeColour(), QColor(Qt::white));
    EXPECT_EQ(badge.secondsColour(), VornGlassTokens::textPrimary());

    badge.setSnapshot(snapshotWith(5));
    EXPECT_TRUE(badge.isWarning());
    EXPECT_EQ(badge.ringColour(), VornGlassTokens::warning());
    EXPECT_EQ(badge.codeColour(), VornGlassTokens::warning());
    EXPECT_EQ(badge.secondsColour(), VornGlassTokens::warning());
}

TEST(LiveTOTPRingBadgeTest, CompactBadgeIsSmallerAndHasNoSeconds)
{
    VornQtTestSupport::application();
    // Both badges get the same snapshot, so every difference comes from the compact flag.
    LiveTOTPRingBadge compact(snapshotWith(20), true);
    LiveTOTPRingBadge full(snapshotWith(20), false);
    EXPECT_FALSE(compact.showsSeconds());
    EXPECT_TRUE(full.showsSeconds());
    EXPECT_EQ(compact.ringDiameter(), 14);
    EXPECT_EQ(compact.ringLineWidth(), 2);
    EXPECT_EQ(compact.codePointSize(), 11.5);
    EXPECT_EQ(full.ringDiameter(), 30);
    EXPECT_LT(compact.sizeHint().height(), full.sizeHint().height());
}

TEST(LiveTOTPLeafBadgeTest, TicksFromTheInjectedClock)
{
    VornQtTestSupport::application();
    // RFC 6238 SHA-1 secret "12345678901234567890" in Base32.
    const std::string uri = "otpauth://totp/Test?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8";
    // The URI names no period, so the default of 30 seconds applies. Second 59 is 29 seconds into
    // its step, which leaves the 1 second expected below. Eight digits are asked for because the
    // RFC's test codes have eight, not the default six.
    ManualClock clock(ManualClock::TimePoint(std::chrono::seconds(59)));
    LiveTOTPLeafBadge badge(uri, false, clock);
    ASSERT_TRUE(badge.currentSnapshot().has_value());
    EXPECT_EQ(badge.currentSnapshot()->code, "94287082");
    EXPECT_EQ(badge.currentSnapshot()->remainingSeconds, 1);

    clock.set(ManualClock::TimePoint(std::chrono::seconds(1111111109)));
    // The badge is ticked by hand after the clock moves. The new code starts with a zero, which
    // would be lost if the code were handled as a number.
    badge.tick();
    EXPECT_EQ(badge.currentSnapshot()->code, "07081804");
    // The inner ring draws the code, so it must receive the same snapshot that the leaf holds.
    EXPECT_EQ(badge.ringBadge()->snapshot().code, "07081804");
}

TEST(LiveTOTPLeafBadgeTest, MalformedURIShowsNothingAndKeepsTicking)
{
    VornQtTestSupport::application();
    ManualClock clock;
    QWidget host;
    // Base32 uses only A to Z and 2 to 7, so neither the exclamation marks nor the digits 0, 1, 8
    // and 9 can be decoded.
    for (const std::string uri : {"", "otpauth://totp/x?secret=!!!", "secret 0189"}) {
        SCOPED_TRACE(uri);
        auto* badge = new LiveTOTPLeafBadge(uri, true, clock, &host);
        host.show();
        VornQtTestSupport::settle();
        EXPECT_FALSE(badge->currentSnapshot().has_value());
        EXPECT_FALSE(badge->ringBadge()->isVisible());
        clock.advance(std::chrono::seconds(1));
        // A tick without a usable secret must leave the badge empty and not fail, since ticks go
        // on whatever the URI holds.
        badge->tick();
        EXPECT_FALSE(badge->currentSnapshot().has_value());
    }
}

TEST(EnvironmentBadgePillTest, LabelsAndColours)
{
    VornQtTestSupport::application();
    const std::pair<SecretEnvironment, const char*> cases[] = {
        {SecretEnvironment::personal, "PERSONAL"},
        {SecretEnvironment::development, "DEV"},
        {SecretEnvironment::staging, "STAGING"},
        {SecretEnvironment::production, "PROD"},
    };
    for (const auto& [environment, label] : cases) {
        EnvironmentBadgePill pill(environment);
        EXPECT_EQ(pill.labelText(), QString::fromLatin1(label));
        // The pill is compared with the palette, not with literal colours, so a palette change
        // needs an edit only in the palette case.
        EXPECT_EQ(pill.colour(), KeloPalette::color(environment));
    }
}

TEST(ClipboardBannerTextTest, LinesJoinLabelAndSecondsWithoutSpaceBeforeUnit)
{
    VornQtTestSupport::application();
    ManualTimers timers;
    RecordingClipboard board;
    // The service uses the board and the timers, and the banners use its state. Declaring them in
    // this order destroys the host with its banners first.
    SecureClipboardService service(board, timers);
    QWidget host;
    int cleared = 0;
    auto* overlay = new ClipboardShieldBannerOverlay(service.bannerState(), VornLanguage::en, [&] { ++cleared; }, &host);
    auto* compact = new MenuBarClipboardBanner(service.bannerState(), VornLanguage::en, [&] { ++cleared; }, &host);
    host.show();
    VornQtTestSupport::settle();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(compact->isVisible());

    service.copyConcealed("hunter2", "API Token", 12);
    // No event loop runs between the copy and this check, so the banners have to follow the state
    // change at once.
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->lineText(), QStringLiteral("Clipboard Shield: API Token auto-clears in 12s"));
    EXPECT_EQ(compact->lineText(), QStringLiteral("Clipboard clears in 12s"));
    // The copy is still active, so both lines are rebuilt with the same label and 12 seconds; only
    // the wording and the unit, "s" or "sn", change.
    overlay->setLanguage(VornLanguage::tr);
    compact->setLanguage(VornLanguage::tr);
    EXPECT_EQ(overlay->lineText(), QStringLiteral("Pano Kalkanı: API Token 12sn içinde temizlenecek"));
    EXPECT_EQ(compact->lineText(), QStringLiteral("Pano 12sn içinde silinir"));
    EXPECT_EQ(overlay->clearButton()->text(), QStringLiteral("Şimdi Temizle"));

    // The buttons only run the callback they were given. Here it just counts, so the copy stays
    // active until the service itself clears it below, and that is what hides the banners.
    QTest::mouseClick(overlay->clearButton(), Qt::LeftButton);
    QTest::mouseClick(compact->clearButton(), Qt::LeftButton);
    EXPECT_EQ(cleared, 2);
    service.clearNowIfOwned();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(compact->isVisible());
}

TEST(QRCodePopoverViewTest, RendersPayloadOrSaysItCannot)
{
    VornQtTestSupport::application();
    QRCodePopoverView good("GitHub", "", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV", VornLanguage::en);
    EXPECT_TRUE(good.hasImage());
    EXPECT_EQ(good.size(), QSize(270, 310));
    // Without a payload the view is still built, but it has no image.
    QRCodePopoverView empty("GitHub", "alice@example.com", "", VornLanguage::en);
    EXPECT_FALSE(empty.hasImage());
}

// Puts every helper on one dark column per language and hands it to `shot`. It has no expectations
// of its own, so a change in looks has to be judged by eye.
TEST(StudioDesignHelpersShotTest, AllHelpersOnTheGround)
{
    VornQtTestSupport::application();
    ManualTimers timers;
    RecordingClipboard board;
    SecureClipboardService service(board, timers);
    // Banners stay hidden while nothing is copied, so the copy has to come first for them to
    // appear in the picture.
    service.copyConcealed("hunter2", "GitHub Password", 18);
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        QWidget host;
        QPalette ground = host.palette();
        ground.setColor(QPalette::Window, QColor(0x0B, 0x21, 0x24));
        host.setPalette(ground);
        host.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&host);
        // The three scores show the minimum fill, a fill of about half and the full width.
        column->addWidget(new StrengthMeterBar(strengthOf(0, 3.2), language, &host));
        column->addWidget(new StrengthMeterBar(strengthOf(55, 47.5), language, &host));
        column->addWidget(new StrengthMeterBar(strengthOf(100, 130), language, &host));
        auto* badges = new QHBoxLayout();
        badges->addWidget(new LiveTOTPRingBadge(snapshotWith(20), false, &host));
        // Four and three seconds are within the five-second limit, so each badge size appears in
        // both normal and warning colours.
        badges->addWidget(new LiveTOTPRingBadge(snapshotWith(4), false, &host));
        badges->addWidget(new LiveTOTPRingBadge(snapshotWith(20), true, &host));
        badges->addWidget(new LiveTOTPRingBadge(snapshotWith(3), true, &host));
        for (const SecretEnvironment environment : SecretEnvironments::allCases) {
            badges->addWidget(new EnvironmentBadgePill(environment, &host));
        }
        column->addLayout(badges);
        // Centre alignment keeps the overlay at its own width; without it the layout would stretch
        // it across the column.
        column->addWidget(new ClipboardShieldBannerOverlay(service.bannerState(), language, [] {}, &host), 0,
                          Qt::AlignHCenter);
        column->addWidget(new MenuBarClipboardBanner(service.bannerState(), language, [] {}, &host));
        column->addWidget(new QRCodePopoverView("GitHub", "alice@example.com · a very long account subtitle here",
                                                "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV", language, &host),
                          0, Qt::AlignHCenter);
        column->addWidget(new QRCodePopoverView("Empty", "", "", language, &host), 0, Qt::AlignHCenter);
        VornQtTestSupport::shot(host, language == VornLanguage::en ? "helpers-en" : "helpers-tr", 420);
    }
}

TEST(StudioSymbolsTest, EverySymbolOfTheStudioScreensHasItsIcon)
{
    VornQtTestSupport::application();
    // "plus", "terminal.fill" and the passkey symbol come with the item screens' icons.
    const char* const symbols[] = {
        "shield.lefthalf.filled", "externaldrive.badge.person.crop", "plus.rectangle.on.folder",
        "folder.badge.gearshape", "exclamationmark.triangle.fill", "eye", "eye.slash", "lock.open.fill", "touchid",
        "checkmark.shield.fill", "cpu", "wifi.slash", "key.shield", "key.shield.fill", "wand.and.stars",
        "lock.shield.fill", "bolt.fill", "xmark.circle.fill", "magnifyingglass", "arrow.up.arrow.down", "lock.fill",
        "sparkles", "xmark", "doc.on.doc", "tray.full.fill", "star.fill", "trash.fill", "shield.checkered",
        "dice.fill", "gearshape.fill", "chevron.up.chevron.down", "person.badge.key.fill", "key.horizontal.fill",
        "cylinder.split.1x2.fill", "bolt.shield.fill", "doc.text.fill", "creditcard.fill",
    };
    for (const char* symbol : symbols) {
        // A failed expectation does not end the loop, so one run names every symbol that lacks an
        // icon.
        EXPECT_TRUE(VornSymbolIcon::hasSymbol(QString::fromLatin1(symbol))) << symbol;
    }
}
