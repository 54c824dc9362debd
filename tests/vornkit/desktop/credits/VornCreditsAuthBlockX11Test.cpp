/*
 * Drives the sign-in block of the credits card with a fake source: each test writes the account
 * state into the fake, lets the block read it, and checks which parts show, what they say and
 * which calls the fake recorded. Parts are found by object name, so those names belong to the
 * tested behaviour. A state change made after a block exists is followed by refresh(), or by the
 * answer to a pending save, before its effect is checked.
 */
#include <memory>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeCreditsCardSource.h"
#include "VornQtTestSupport.h"
#include "vornkit/desktop/credits/VornCreditsAuthBlock.h"
#include "vornkit/desktop/design/VornGlassButton.h"

namespace {

const QColor authAccent(0x8B, 0x7C, 0xFF);

// The complete address comes before the plain one. Both are strings, so swapping them would still
// compile and only show as a wrong page being opened.
VornDeviceSignInStart authDeviceStart(std::string code, std::string complete, std::string plain)
{
    VornDeviceSignInStart start;
    start.deviceCode = "dev";
    start.userCode = std::move(code);
    start.verificationURIComplete = std::move(complete);
    start.verificationURI = std::move(plain);
    return start;
}

class VornCreditsAuthBlockX11Test : public testing::Test {
protected:
    void SetUp() override { VornQtTestSupport::application(); }

    // EXPECT rather than ASSERT, since a fatal assertion can stand only in a function that returns
    // void. A missing part, or one of another type than T, is reported by its name and comes back
    // as null.
    template <typename T>
    static T* part(QWidget& block, const char* name)
    {
        auto* found = block.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // isVisibleTo asks whether the part would show if the block did, so the answer does not depend
    // on the block itself being on screen.
    static bool shown(QWidget& block, const char* name) { return part<QWidget>(block, name)->isVisibleTo(&block); }
    // With no position given, QTest clicks the centre of the widget. settle() then runs before the
    // caller looks at the result.
    static void click(QWidget& block, const char* name)
    {
        QTest::mouseClick(part<QWidget>(block, name), Qt::LeftButton);
        VornQtTestSupport::settle();
    }

    // Blocks are locals of the tests and refer to these two, so the fixture outlives them.
    // GoogleTest builds a new fixture for each test, so no state or recorded call carries over.
    FakeCreditsCardSource source;
    RecordingOpener browser;
};

// Follows a pasted code through a refused and an accepted save: the field is emptied and the
// options fold only when the answer is true.
TEST_F(VornCreditsAuthBlockX11Test, SignedOutOffersTheBrowserAndAPastedCodeThatSavesOnlyOnTheAccountsWord)
{
    VornCreditsAuthBlock block(source, authAccent, VornLanguage::en, &browser);
    VornQtTestSupport::shot(block, "auth-signed-out-en", 380);
    EXPECT_FALSE(shown(block, "switchAccount"));
    EXPECT_TRUE(shown(block, "browserSignIn"));
    EXPECT_FALSE(shown(block, "progressRow"));
    EXPECT_FALSE(shown(block, "deviceCodeRow"));
    EXPECT_FALSE(shown(block, "otherOptionsPanel"));
    EXPECT_EQ(part<QPushButton>(block, "browserSignIn")->accessibleName(), "Sign In via Browser ↗");

    click(block, "browserSignIn");
    EXPECT_TRUE(source.called("browserSignIn"));

    // The options are nested two deep: the first click opens the panel, and the code row inside it
    // stays closed until its own button is clicked.
    click(block, "otherOptions");
    EXPECT_TRUE(shown(block, "otherOptionsPanel"));
    EXPECT_FALSE(shown(block, "connectionCodeRow"));
    click(block, "connectionCode");
    EXPECT_TRUE(shown(block, "connectionCodeRow"));
    EXPECT_TRUE(part<VornGlassButton>(block, "connectionCode")->isActive());
    auto* field = part<QLineEdit>(block, "connectionCodeField");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->placeholderText(), "Paste zarquelon.com connection code (vrn_…)…");
    auto* save = part<QPushButton>(block, "saveConnectionCode");
    EXPECT_FALSE(save->isEnabled());
    // Spaces alone do not count as a code, so saving stays disabled. They remain in the field, and
    // the next keys are added after them.
    QTest::keyClicks(field, "   ");
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClicks(field, "vrn_abc ");
    EXPECT_TRUE(save->isEnabled());
    // Return in the field saves nothing.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(source.savedTokens.empty());
    VornQtTestSupport::shot(block, "auth-connection-code-en", 380);

    click(block, "saveConnectionCode");
    ASSERT_EQ(source.savedTokens.size(), 1U);
    // The source gets the text exactly as typed, with three spaces in front and one behind. Blanks
    // matter to the block only when it decides whether saving is enabled.
    EXPECT_EQ(source.savedTokens[0], "   vrn_abc ");
    // A refusal keeps the row open and the text in place, so the code can be corrected or sent
    // again, as the second click does.
    source.answerSave(false);
    EXPECT_TRUE(shown(block, "connectionCodeRow"));
    EXPECT_EQ(field->text(), "   vrn_abc ");

    click(block, "saveConnectionCode");
    ASSERT_EQ(source.savedTokens.size(), 2U);
    // Set before the answer, because the checks below expect the signed-in layout with no
    // refresh() in between.
    source.state.isSignedIn = true;
    source.answerSave(true);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(shown(block, "switchAccount"));
    EXPECT_FALSE(part<QWidget>(block, "browserSignIn")->isVisibleTo(&block));
    // The expectation is false for the two flags joined by "or", so both must have been cleared.
    EXPECT_FALSE(block.uiState().showOtherOptions || block.uiState().showManualToken);

    // An answer that comes after the block is gone is dropped.
    auto gone = std::make_unique<VornCreditsAuthBlock>(source, authAccent, VornLanguage::en, &browser);
    gone->show();
    // The source is still signed in from the steps above, so the sign-in choices are folded behind
    // switchAccount and have to be opened first.
    click(*gone, "switchAccount");
    click(*gone, "otherOptions");
    click(*gone, "connectionCode");
    QTest::keyClicks(part<QLineEdit>(*gone, "connectionCodeField"), "vrn_x");
    click(*gone, "saveConnectionCode");
    // The block is destroyed while its save is still waiting. The answer that follows has no
    // expectation of its own: the test passes if it reaches nothing that is gone.
    gone.reset();
    source.answerSave(true);
}

// Walks one block through the stages of a sign-in by changing the fake's state and calling
// refresh(): running without an address, with a browser address, with a device code, and idle
// again.
TEST_F(VornCreditsAuthBlockX11Test, ShowsTheRunningSignInAndTheDeviceCode)
{
    VornCreditsAuthBlock block(source, authAccent, VornLanguage::en, &browser);
    block.show();
    click(block, "otherOptions");

    // Device Code tapped, its start record not here yet: the browser progress shows.
    source.state.isSigningIn = true;
    block.refresh();
    EXPECT_TRUE(shown(block, "progressRow"));
    EXPECT_EQ(part<QLabel>(block, "progressText")->text(), "Complete sign-in in your browser…");
    // A running sign-in blocks the two buttons that would start another one, but a connection code
    // can still be pasted.
    EXPECT_FALSE(part<QPushButton>(block, "browserSignIn")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(block, "deviceSignIn")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(block, "connectionCode")->isEnabled());
    EXPECT_FALSE(shown(block, "openBrowser"));

    // The button that opens the browser needs an address, so it appears only once the pending
    // address is set.
    source.state.pendingConnectURL = "https://zarquelon.com/baglan?code_challenge=x";
    block.refresh();
    EXPECT_TRUE(shown(block, "openBrowser"));
    VornQtTestSupport::shot(block, "auth-browser-running-en", 380);
    click(block, "openBrowser");
    // The whole list is compared, so the page must have been opened exactly once.
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://zarquelon.com/baglan?code_challenge=x"});
    click(block, "cancelSignIn");
    EXPECT_TRUE(source.called("cancelSignIn"));

    // pendingConnectURL is still set from the step above. The device record wins over it: the text
    // changes and openBrowser disappears.
    source.state.pendingDeviceSignIn =
        authDeviceStart("WXYZ-1234", "https://zarquelon.com/device?code=WXYZ-1234", "https://zarquelon.com/device");
    block.refresh();
    EXPECT_EQ(part<QLabel>(block, "progressText")->text(), "Waiting for device approval in browser…");
    EXPECT_FALSE(shown(block, "openBrowser"));
    EXPECT_TRUE(shown(block, "deviceCodeRow"));
    EXPECT_EQ(part<QLabel>(block, "deviceCode")->text(), "WXYZ-1234");
    VornQtTestSupport::shot(block, "auth-device-code-en", 380);

    click(block, "copyCode");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WXYZ-1234");
    EXPECT_EQ(part<QPushButton>(block, "copyCode")->accessibleName(), "Copied");
    click(block, "openCodePage");
    EXPECT_EQ(browser.opened().back(), "https://zarquelon.com/device?code=WXYZ-1234");

    // A new code keeps "Copied"; an unusable complete address falls back to the plain one.
    source.state.pendingDeviceSignIn = authDeviceStart("NEW-CODE", "", "https://zarquelon.com/device");
    block.refresh();
    EXPECT_EQ(part<QPushButton>(block, "copyCode")->accessibleName(), "Copied");
    click(block, "openCodePage");
    EXPECT_EQ(browser.opened().back(), "https://zarquelon.com/device");
    // With both addresses empty there is no page to open, but the code can still be copied and
    // typed in elsewhere.
    source.state.pendingDeviceSignIn = authDeviceStart("NEW-CODE", "", "");
    block.refresh();
    EXPECT_FALSE(shown(block, "openCodePage"));
    EXPECT_TRUE(shown(block, "copyCode"));

    // The sign-in ends (failed or cancelled): the idle layout again.
    source.state.isSigningIn = false;
    source.state.pendingDeviceSignIn.reset();
    source.state.pendingConnectURL.reset();
    block.refresh();
    EXPECT_FALSE(shown(block, "progressRow"));
    EXPECT_FALSE(shown(block, "deviceCodeRow"));
    EXPECT_TRUE(part<QPushButton>(block, "browserSignIn")->isEnabled());
    click(block, "deviceSignIn");
    EXPECT_TRUE(source.called("deviceSignIn"));
}

// Starts signed in, so the block comes up folded, then opens every level to read the Turkish
// texts.
TEST_F(VornCreditsAuthBlockX11Test, TurkishAndSignedInSwitchAccount)
{
    source.state.isSignedIn = true;
    VornCreditsAuthBlock block(source, authAccent, VornLanguage::tr, &browser);
    VornQtTestSupport::shot(block, "auth-signed-in-folded-tr", 380);
    EXPECT_TRUE(shown(block, "switchAccount"));
    EXPECT_EQ(part<QWidget>(block, "switchAccount")->accessibleName(), "Hesap Değiştir");
    EXPECT_FALSE(part<QWidget>(block, "browserSignIn")->isVisibleTo(&block));

    // The order matters: switchAccount uncovers the sign-in choices, otherOptions opens the panel
    // among them, and connectionCode opens the row inside that panel.
    click(block, "switchAccount");
    click(block, "otherOptions");
    click(block, "connectionCode");
    EXPECT_EQ(part<QPushButton>(block, "browserSignIn")->accessibleName(), "Tarayıcı Üzerinden Giriş Yap ↗");
    EXPECT_EQ(part<QWidget>(block, "otherOptions")->accessibleName(),
              "Diğer giriş yöntemleri (Cihaz Kodu, Bağlantı Kodu)");
    EXPECT_EQ(part<QPushButton>(block, "deviceSignIn")->accessibleName(), "Cihaz Koduyla Bağlan");
    EXPECT_EQ(part<QPushButton>(block, "connectionCode")->accessibleName(), "Bağlantı Kodu Gir");
    EXPECT_EQ(part<QLineEdit>(block, "connectionCodeField")->placeholderText(),
              "zarquelon.com bağlantı kodunu yapıştırın (vrn_…)…");
    EXPECT_EQ(part<QPushButton>(block, "saveConnectionCode")->accessibleName(), "Kaydet");
    source.state.isSigningIn = true;
    source.state.pendingDeviceSignIn = authDeviceStart("AB-CD", "https://zarquelon.com/device", "");
    block.refresh();
    EXPECT_EQ(part<QLabel>(block, "progressText")->text(), "Tarayıcıda cihaz onayı bekleniyor…");
    // Nothing was copied in this block yet, so the button still offers to copy.
    EXPECT_EQ(part<QPushButton>(block, "copyCode")->accessibleName(), "Kopyala");
    EXPECT_EQ(part<QPushButton>(block, "cancelSignIn")->accessibleName(), "İptal");
    VornQtTestSupport::shot(block, "auth-open-tr", 380);
    VornQtTestSupport::shot(block, "auth-open-tr-narrow", 250);

    // A language change rewrites the texts of the existing parts; no refresh() is needed and the
    // running sign-in stays as it is.
    block.setLanguage(VornLanguage::en);
    EXPECT_EQ(part<QPushButton>(block, "cancelSignIn")->accessibleName(), "Cancel");
}

} // namespace
