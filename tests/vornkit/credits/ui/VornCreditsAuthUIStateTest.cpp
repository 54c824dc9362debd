/*
 * Checks what the sign-in area shows and when its inputs count as filled. layout is computed from
 * an account snapshot plus the fold flags held in the UI state, so the tests build snapshots for
 * each stage of a browser or device sign-in and compare the resulting buttons, progress row and
 * code row. The others cover the choice of the page to open for a device code, the life of a
 * pasted connection code, and the rule that white space alone is no token or key.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "vornkit/ai/ui/VornAIUnifiedSettingsUIState.h"
#include "vornkit/credits/VornDevicePollResult.h"
#include "vornkit/credits/ui/VornCreditsAuthUIState.h"

namespace {

// The two addresses are the only parts that vary: complete already carries the user code, plain is
// the page where it is typed in.
VornDeviceSignInStart deviceStart(std::string complete, std::string plain)
{
    VornDeviceSignInStart start;
    start.deviceCode = "dev-1";
    start.userCode = "AB-CD";
    start.verificationURIComplete = std::move(complete);
    start.verificationURI = std::move(plain);
    return start;
}

TEST(VornCreditsAuthUIStateTest, LayoutFollowsTheSignInUnderWay)
{
    VornCreditsCardSnapshot idle;
    // Each stage is a copy of an earlier one, so isSigningIn carries over into both waiting
    // snapshots.
    VornCreditsCardSnapshot browserStarting = idle;
    browserStarting.isSigningIn = true;
    VornCreditsCardSnapshot browserWaiting = browserStarting;
    browserWaiting.pendingConnectURL = "https://zarquelon.com/baglan?x=1";
    VornCreditsCardSnapshot deviceWaiting = browserStarting;
    deviceWaiting.pendingDeviceSignIn = deviceStart("https://p.example/device?code=AB-CD", "https://p.example/device");
    // A stale connect page from the browser sign-in never shows beside a device code.
    deviceWaiting.pendingConnectURL = "https://zarquelon.com/baglan?x=1";

    struct Case {
        const char* name;
        VornCreditsCardSnapshot snapshot;
        // Also the expected value for the device button: the two are enabled and disabled
        // together, so that a second sign-in cannot start while one is under way.
        bool browserEnabled;
        bool spins;
        bool progress;
        bool deviceWait;
        std::optional<std::string> openBrowser;
        bool codeRow;
    };
    // The browser button spins only while no device record is present. Once one arrives, the
    // progress row switches to the device wait, the code row appears and the connect address is
    // withheld.
    const Case cases[] = {
        {"idle", idle, true, false, false, false, std::nullopt, false},
        // Just after Device Code is tapped the start record has not arrived: it reads as the browser progress.
        {"starting", browserStarting, false, true, true, false, std::nullopt, false},
        {"browser", browserWaiting, false, true, true, false, "https://zarquelon.com/baglan?x=1", false},
        {"device", deviceWaiting, false, false, true, true, std::nullopt, true},
    };
    const VornCreditsAuthUIState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VornCreditsAuthLayout layout = state.layout(c.snapshot);
        EXPECT_FALSE(layout.showsSwitchAccountToggle);
        EXPECT_TRUE(layout.showsControls);
        EXPECT_EQ(layout.browserButtonEnabled, c.browserEnabled);
        EXPECT_EQ(layout.deviceButtonEnabled, c.browserEnabled);
        EXPECT_EQ(layout.browserButtonSpins, c.spins);
        EXPECT_EQ(layout.showsProgressRow, c.progress);
        EXPECT_EQ(layout.progressIsDeviceWait, c.deviceWait);
        EXPECT_EQ(layout.openBrowserURL, c.openBrowser);
        EXPECT_EQ(layout.showsDeviceCodeRow, c.codeRow);
    }
    EXPECT_EQ(state.layout(deviceWaiting).deviceCode, "AB-CD");
    EXPECT_EQ(state.layout(deviceWaiting).deviceCodePage, "https://p.example/device?code=AB-CD");
}

TEST(VornCreditsAuthUIStateTest, SignedInFoldsEverythingUnderSwitchAccount)
{
    VornCreditsCardSnapshot signedIn;
    // Signed in, the controls are hidden behind the toggle until showReconnectOptions is set.
    // Signed out, they show whatever that flag says, as the idle case above proves.
    signedIn.isSignedIn = true;
    VornCreditsAuthUIState state;
    VornCreditsAuthLayout layout = state.layout(signedIn);
    EXPECT_TRUE(layout.showsSwitchAccountToggle);
    EXPECT_FALSE(layout.showsControls);
    state.showReconnectOptions = true;
    layout = state.layout(signedIn);
    EXPECT_TRUE(layout.showsSwitchAccountToggle);
    EXPECT_TRUE(layout.showsControls);
}

TEST(VornCreditsAuthUIStateTest, DeviceCodePageTakesTheFirstOpenableAddress)
{
    struct Case {
        const char* complete;
        const char* plain;
        std::optional<std::string> page;
    };
    // The complete address is preferred because it spares the user typing the code. Text that is
    // empty or no web address is skipped in favour of the plain one, and if neither will do there
    // is no page.
    const Case cases[] = {
        {"https://p.example/device?code=AB", "https://p.example/device", "https://p.example/device?code=AB"},
        {"", "https://p.example/device", "https://p.example/device"},
        {"not a url", "https://p.example/device", "https://p.example/device"},
        // Only web addresses reach the browser.
        {"file:///etc/passwd", "javascript:alert(1)", std::nullopt},
        {"", "", std::nullopt},
    };
    // Both addresses go into the trace, since either one can decide the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.complete) + " | " + c.plain);
        EXPECT_EQ(VornCreditsAuthUIState::deviceCodePage(deviceStart(c.complete, c.plain)), c.page);
    }
}

TEST(VornCreditsAuthUIStateTest, ConnectionCodeSaveNeedsTextAndFoldsOnlyOnSuccess)
{
    VornCreditsAuthUIState state;
    for (const char* blank : {"", " ", "\n\t ", "\r\n"}) {
        state.manualTokenInput = VornSecureBuffer(std::string_view(blank));
        EXPECT_FALSE(state.canSaveManualToken()) << '"' << blank << '"';
    }
    state.manualTokenInput = VornSecureBuffer(std::string_view("  vrn_abc \n"));
    EXPECT_TRUE(state.canSaveManualToken());

    // All three folds are opened first, so that the checks can tell a failed save, which leaves
    // them open, from a successful one, which closes them.
    state.showOtherOptions = state.showManualToken = state.showReconnectOptions = true;
    state.finishManualSave(false);
    // The text must come back exactly as typed, spaces included, so that the user can try again
    // without pasting once more.
    EXPECT_EQ(state.manualTokenInput, "  vrn_abc \n");
    EXPECT_TRUE(state.showOtherOptions && state.showManualToken && state.showReconnectOptions);

    // Belongs to the device code row, not to the pasted code, so a successful manual save must
    // leave it set.
    state.copiedCode = true;
    state.finishManualSave(true);
    EXPECT_EQ(state.manualTokenInput, "");
    EXPECT_FALSE(state.showOtherOptions || state.showManualToken || state.showReconnectOptions);
    EXPECT_TRUE(state.copiedCode);
}

} // namespace

TEST(VornCreditsAuthUIStateTest, PresenceOfATypedCodeOrKeyIgnoresWhiteSpaceOnly)
{
    struct Case {
        const char* text;
        bool present;
    };
    // The third row holds an ideographic space, a no-break space and a line separator. In UTF-8
    // each takes several bytes, so a check that looks at single ASCII bytes would take them for
    // text.
    const Case cases[] = {
        {"", false},     {" \n\t\r", false}, {"\u3000\u00A0\u2028", false},
        {"k", true},     {"  vrn_abc \n", true},
    };
    for (const Case& c : cases) {
        VornCreditsAuthUIState auth;
        auth.manualTokenInput = VornSecureBuffer(std::string_view(c.text));
        // The AI settings state goes through the same cases so that both screens agree on what
        // counts as filled in.
        VornAIUnifiedSettingsUIState ai;
        ai.apiKeyInput = VornSecureBuffer(std::string_view(c.text));
        EXPECT_EQ(auth.hasToken(), c.present) << '"' << c.text << '"';
        EXPECT_EQ(ai.hasAPIKey(), c.present) << '"' << c.text << '"';
    }
    // A poll result has a token only when it was approved with one; an expired result reports
    // none.
    EXPECT_TRUE(VornDevicePollResult::approved(VornSecureBuffer(std::string_view("t"))).hasToken());
    EXPECT_FALSE(VornDevicePollResult::of(VornDevicePollResult::Kind::expired).hasToken());
}
