/*
 * Tests the credits wallet popover and the header pill that opens it. The first group runs them on
 * a fake source: a test fills in a snapshot, publishes it or refreshes by hand, and reads labels,
 * buttons and recorded calls. The last test puts the real account store behind the same popover,
 * with canned gateway answers, and has to wait for results that arrive later. Labels are looked up
 * again after a change rather than kept, because some exist only in certain states.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../../credits/CreditsTestSupport.h"
#include "FakeCreditsCardSource.h"
#include "ManualClock.h"
#include "VornQtTestSupport.h"
#include "vornkit/credits/VornCreditsAccountStore.h"
#include "vornkit/credits/ui/VornCreditsAccountStoreSource.h"
#include "vornkit/desktop/credits/VornAppBudgetEditorBlock.h"
#include "vornkit/desktop/credits/VornAppBudgetSummaryBlock.h"
#include "vornkit/desktop/credits/VornCreditsAuthBlock.h"
#include "vornkit/desktop/credits/VornCreditsHeaderPill.h"
#include "vornkit/desktop/credits/VornCreditsWalletPopover.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"

namespace {

const QColor walletAccent(0x8B, 0x7C, 0xFF);

// Kind and app are the same for every warning made here; the tests vary only severity and message.
VornBudgetWarning walletTestWarning(std::string severity, std::string message)
{
    VornBudgetWarning w;
    w.kind = "daily";
    w.severity = std::move(severity);
    w.app = "VornKelo";
    w.message = std::move(message);
    return w;
}

// Gives null without reporting a failure, because the tests also use it to show that a label does
// not exist.
QLabel* walletLabel(QWidget& root, const char* name)
{
    return root.findChild<QLabel*>(QString::fromLatin1(name));
}

class VornCreditsWalletX11Test : public VornTempHomeTest {
protected:
    // An override replaces the base SetUp, so it has to be called by hand. It runs before the
    // application is created.
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        VornQtTestSupport::application();
    }

    FakeCreditsCardSource source;
    RecordingOpener browser;
};

// Covers the wallet without an account, and the in-between state where the account is signed in
// but has no profile.
TEST_F(VornCreditsWalletX11Test, SignedOutPopoverInvitesAndOffersGlassPortalLinks)
{
    VornCreditsWalletPopover popover(source, walletAccent, VornLanguage::en, &browser);
    VornQtTestSupport::shot(popover, "wallet-signed-out-en", VornCreditsWalletPopover::contentWidth);
    // No button has been clicked yet: the popover asks for this refresh by itself.
    EXPECT_TRUE(source.called("refreshIfStale 300"));
    EXPECT_EQ(popover.width(), VornCreditsWalletPopover::contentWidth);
    ASSERT_NE(walletLabel(popover, "connectText"), nullptr);
    // Only the first 30 characters are compared, which is why the expected text stops in the
    // middle of a word.
    EXPECT_EQ(walletLabel(popover, "connectText")->text().left(30), "Connect your zarquelon.com acc");
    EXPECT_NE(popover.findChild<VornCreditsAuthBlock*>(), nullptr);
    // Null means the card was not built at all, which is stricter than being hidden.
    EXPECT_EQ(popover.findChild<QWidget*>(QStringLiteral("balanceCard")), nullptr);
    EXPECT_EQ(popover.findChild<QWidget*>(QStringLiteral("errorRow")), nullptr);
    auto* topUp = popover.findChild<QPushButton*>(QStringLiteral("topUp"));
    ASSERT_NE(topUp, nullptr);
    // Signed out, topUp is a glass button; the signed-in test expects a primary one under the same
    // name. The lookup by QPushButton finds either kind, and the cast tells them apart.
    EXPECT_NE(dynamic_cast<VornGlassButton*>(topUp), nullptr);
    QTest::mouseClick(topUp, Qt::LeftButton);
    QTest::mouseClick(popover.findChild<QPushButton*>(QStringLiteral("managePortal")), Qt::LeftButton);
    // The recorded call carries the language, so this also proves that the popover's language is
    // handed on to the portal links.
    EXPECT_TRUE(source.called("topUp en"));
    EXPECT_TRUE(source.called("budgets en"));

    // Signed in but the profile has not come yet: still the signed-out group.
    source.state.isSignedIn = true;
    // The error row does not depend on a profile: the message appears beside the invitation to
    // connect.
    source.state.lastError = "The gateway could not be reached.";
    source.publish();
    EXPECT_NE(walletLabel(popover, "connectText"), nullptr);
    ASSERT_NE(walletLabel(popover, "errorText"), nullptr);
    EXPECT_EQ(walletLabel(popover, "errorText")->text(), "The gateway could not be reached.");

    VornCreditsWalletPopover turkish(source, walletAccent, VornLanguage::tr, &browser);
    // The second popover was built while the state still said signed in with an error. These
    // changes are not published, so turkish is told to read them by refresh().
    source.state.isSignedIn = false;
    source.state.lastError.reset();
    turkish.refresh();
    VornQtTestSupport::shot(turkish, "wallet-signed-out-tr", VornCreditsWalletPopover::contentWidth);
    EXPECT_EQ(walletLabel(turkish, "connectText")->text().left(26), "Tek seferde zarquelon.com ");
    EXPECT_EQ(turkish.findChild<QPushButton*>(QStringLiteral("topUp"))->accessibleName(), "Kredi Yükle ↗");
}

// Moves one signed-in popover through idle, refreshing and failed, checking which parts exist,
// which are merely hidden and which are disabled.
TEST_F(VornCreditsWalletX11Test, SignedInPopoverShowsBalanceBudgetsActionsAndError)
{
    // The balance is in micros and the second number is the micros in one credit: 12,500,000 /
    // 1,000,000 = 12.5 credits. The dollar line reads $12.50, as a million micros also make one
    // dollar.
    source.state = fakeSignedInWallet(12'500'000, 1'000'000);
    // With nothing held, the label for held credits is not created; the check below expects null.
    source.state.profile->heldMicros = 0;
    VornAppBudgetStatus budget;
    budget.app = "VornKelo";
    budget.dailyLimitCredits = 10;
    // 8 of 10 credits is the 80% that the warning text below speaks of.
    budget.spentTodayCredits = 8;
    budget.spentMonthCredits = 40;
    budget.nearLimit = true;
    source.state.currentAppBudget = budget;
    source.state.budgetWarnings = {walletTestWarning("warning", "VornKelo has used 80% of its daily cap.")};
    VornCreditsWalletPopover popover(source, walletAccent, VornLanguage::en, &browser);
    VornQtTestSupport::shot(popover, "wallet-signed-in-en", VornCreditsWalletPopover::contentWidth);
    ASSERT_NE(walletLabel(popover, "balance"), nullptr);
    EXPECT_EQ(walletLabel(popover, "balance")->text(), "12.5 cr");
    EXPECT_EQ(walletLabel(popover, "dollars")->text(), "≈ $12.50");
    EXPECT_EQ(walletLabel(popover, "email")->text(), "ada@example.com");
    EXPECT_EQ(walletLabel(popover, "held"), nullptr);
    EXPECT_NE(popover.findChild<VornAppBudgetSummaryBlock*>(), nullptr);
    EXPECT_EQ(popover.findChild<VornAppBudgetEditorBlock*>(), nullptr) << "no editor without the account's budget port";
    // Once signed in, topping up becomes the main action and takes the primary button's look.
    EXPECT_NE(dynamic_cast<VornPrimaryButton*>(popover.findChild<QPushButton*>(QStringLiteral("topUp"))), nullptr);
    EXPECT_EQ(popover.findChild<QLabel*>(QStringLiteral("connectText")), nullptr);
    auto* auth = popover.findChild<VornCreditsAuthBlock*>();
    ASSERT_NE(auth, nullptr);
    EXPECT_TRUE(auth->findChild<QWidget*>(QStringLiteral("switchAccount"))->isVisible());

    QTest::mouseClick(popover.findChild<QPushButton*>(QStringLiteral("signOut")), Qt::LeftButton);
    QTest::mouseClick(popover.findChild<QPushButton*>(QStringLiteral("refresh")), Qt::LeftButton);
    EXPECT_TRUE(source.called("signOut"));
    EXPECT_TRUE(source.called("refresh"));

    // One micro is the smallest held amount. It is enough to bring the label back, although 1 /
    // 1,000,000 of a credit is written as 0: the label depends on the micros, not on the rounded
    // text.
    source.state.profile->heldMicros = 1;
    source.state.isRefreshing = true;
    // An error that is present but empty is a different state from no error at all; both must
    // leave out the row.
    source.state.lastError = "";
    source.publish();
    ASSERT_NE(walletLabel(popover, "held"), nullptr);
    EXPECT_EQ(walletLabel(popover, "held")->text(), "· Held: 0");
    EXPECT_EQ(popover.findChild<QWidget*>(QStringLiteral("errorRow")), nullptr) << "an empty error shows nothing";
    // During a refresh the two buttons behave differently: the one among the actions stays in
    // place but disabled, while the one in the header is hidden.
    EXPECT_FALSE(popover.findChild<QPushButton*>(QStringLiteral("refresh"))->isEnabled());
    EXPECT_FALSE(popover.findChild<QPushButton*>(QStringLiteral("headerRefresh"))->isVisible());

    source.state.isRefreshing = false;
    source.state.lastError = "Your credits balance is too low for this request. Top up at zarquelon.com and try again.";
    source.publish();
    ASSERT_NE(walletLabel(popover, "errorText"), nullptr);
    EXPECT_TRUE(popover.findChild<QPushButton*>(QStringLiteral("headerRefresh"))->isVisible());
    VornQtTestSupport::shot(popover, "wallet-signed-in-error-en", VornCreditsWalletPopover::contentWidth);

    // Built from the state as it stands, so the one held micro is still there. Turkish writes the
    // decimal point as a comma.
    VornCreditsWalletPopover turkish(source, walletAccent, VornLanguage::tr, &browser);
    VornQtTestSupport::shot(turkish, "wallet-signed-in-tr", VornCreditsWalletPopover::contentWidth);
    EXPECT_EQ(walletLabel(turkish, "balance")->text(), "12,5 kr");
    EXPECT_EQ(walletLabel(turkish, "held")->text(), "· Bloke: 0");
    EXPECT_EQ(turkish.findChild<QPushButton*>(QStringLiteral("signOut"))->accessibleName(), "Çıkış");
}

// Takes the pill from signed out to a critical balance, then opens and closes its popover in each
// way the pill supports here: click, closing the window, toggling and Escape.
TEST_F(VornCreditsWalletX11Test, PillShowsBalanceAndWarningAndOpensTheWallet)
{
    QWidget header;
    header.resize(420, 40);
    // The header is the pill's parent and deletes it when the test ends.
    auto* pill = new VornCreditsHeaderPill(source, walletAccent, VornLanguage::en, &browser, &header);
    header.show();
    VornQtTestSupport::settle();
    EXPECT_TRUE(source.called("refreshIfStale 300"));
    EXPECT_EQ(pill->labelText(), "Credits");
    EXPECT_FALSE(pill->showsWarningSymbol());
    EXPECT_EQ(VornQtTestSupport::shownToolTip(pill->toolTip()).text, "Connect your zarquelon.com shared credits wallet");
    VornQtTestSupport::shot(*pill, "pill-signed-out-en", pill->sizeHint().width());
    // Kept for comparison: the pill must grow when the longer balance text and the warning symbol
    // come in.
    const int signedOutWidth = pill->sizeHint().width();

    source.state = fakeSignedInWallet(12'500'000, 1'000'000);
    source.state.profile->lowBalance = true;
    // Two warnings are present, but the tooltip checked below quotes only the first, after the
    // balance and the email address.
    source.state.budgetWarnings = {walletTestWarning("critical", "Monthly cap reached."),
                                   walletTestWarning("warning", "second")};
    source.state.health = VornCreditsHealth::critical;
    source.publish();
    EXPECT_EQ(pill->labelText(), "12.5 cr");
    EXPECT_TRUE(pill->showsWarningSymbol());
    EXPECT_EQ(VornQtTestSupport::shownToolTip(pill->toolTip()).text, "12.5 cr · ada@example.com — Monthly cap reached.");
    EXPECT_GT(pill->sizeHint().width(), signedOutWidth);
    VornQtTestSupport::shot(*pill, "pill-critical-en", pill->sizeHint().width());

    QTest::mouseClick(pill, Qt::LeftButton);
    VornQtTestSupport::settle();
    ASSERT_TRUE(pill->isPopoverPresented());
    ASSERT_NE(pill->popover(), nullptr);
    EXPECT_TRUE(pill->popover()->isVisible());
    EXPECT_EQ(pill->popover()->language(), VornLanguage::en);
    EXPECT_EQ(walletLabel(*pill->popover(), "balance")->text(), "12.5 cr");
    // The wallet opens below the pill.
    EXPECT_GE(pill->popover()->mapToGlobal(QPoint(0, 0)).y(), pill->mapToGlobal(QPoint(0, pill->height())).y());
    QWidget* popup = pill->popover()->window();
    // Closes the window directly, without going through the pill. The pill has to notice this and
    // drop its popover, otherwise the next toggle would try to close instead of open.
    popup->close();
    VornQtTestSupport::settle();
    EXPECT_FALSE(pill->isPopoverPresented());
    EXPECT_EQ(pill->popover(), nullptr);
    pill->togglePopover();
    VornQtTestSupport::settle();
    EXPECT_TRUE(pill->isPopoverPresented());
    pill->togglePopover();
    VornQtTestSupport::settle();
    EXPECT_FALSE(pill->isPopoverPresented());
    // Escape closes it too.
    pill->togglePopover();
    VornQtTestSupport::settle();
    ASSERT_NE(pill->popover(), nullptr);
    // The key goes to the popover's window, not to the pill, since that is where a user's key
    // press would arrive.
    QTest::keyClick(pill->popover()->window(), Qt::Key_Escape);
    VornQtTestSupport::settle();
    EXPECT_FALSE(pill->isPopoverPresented());

    // Built after the state was published, so its label must come from the source's present state
    // and not from a later notice.
    VornCreditsHeaderPill turkish(source, walletAccent, VornLanguage::tr, &browser);
    EXPECT_EQ(turkish.labelText(), "12,5 kr");
    VornQtTestSupport::shot(turkish, "pill-critical-tr", turkish.sizeHint().width());
    // A default snapshot has neither account nor warnings, so publishing it must take the pill
    // back to its invitation and remove the symbol.
    source.state = VornCreditsCardSnapshot{};
    source.publish();
    EXPECT_EQ(turkish.labelText(), "Kredi");
    EXPECT_EQ(VornQtTestSupport::shownToolTip(turkish.toolTip()).text, "zarquelon.com ortak kredi cüzdanınızı bağlayın");
    EXPECT_FALSE(turkish.showsWarningSymbol());
}

TEST_F(VornCreditsWalletX11Test, PillAndWalletFollowTheInterfaceLanguage)
{
    // The language is shared by the whole process. It is set to a known value here and put back to
    // English at the end, so that tests running later do not inherit Turkish.
    VornLanguages::setCurrent(VornLanguage::en);
    VornQtTestSupport::settle();
    // 7,250 micros at 1,000 per credit make 7.25 credits.
    source.state = fakeSignedInWallet(7'250, 1000);
    // With nullopt in place of a language, the pill follows the current interface language, and so
    // does the popover it opens. Both must change while the popover is open.
    VornCreditsHeaderPill pill(source, walletAccent, std::nullopt, &browser);
    pill.show();
    pill.togglePopover();
    VornQtTestSupport::settle();
    ASSERT_NE(pill.popover(), nullptr);
    EXPECT_EQ(pill.labelText(), "7.25 cr");
    VornLanguages::setCurrent(VornLanguage::tr);
    VornQtTestSupport::settle();
    EXPECT_EQ(pill.labelText(), "7,25 kr");
    EXPECT_EQ(walletLabel(*pill.popover(), "balance")->text(), "7,25 kr");
    pill.togglePopover();
    VornLanguages::setCurrent(VornLanguage::en);
    VornQtTestSupport::settle();
}

// The real account store against a gateway on 127.0.0.1: a pasted connection code in the wallet signs in and
// the balance arrives; the device sign-in shows its code.
class VornCreditsWalletGatewayX11Test : public CreditsTest {
protected:
    // The base SetUp runs first, as in the fixture above; the Qt application must exist before a
    // test creates widgets.
    void SetUp() override
    {
        CreditsTest::SetUp();
        VornQtTestSupport::application();
    }

    // Tries up to 400 times with a pause of 10 ms, so it gives up after at least 4 seconds.
    // settle() runs between tries on the calling thread, and the pause leaves time for other
    // threads. The last call covers a result that came during the final pause.
    template <typename Predicate>
    static bool eventuallyOnUI(Predicate predicate)
    {
        for (int i = 0; i < 400; ++i) {
            if (predicate())
                return true;
            VornQtTestSupport::settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return predicate();
    }

    // Handed to the store by the test; as a fixture member it outlives the store, which is a local
    // there.
    ManualClock m_clock;
};

// Starts a device sign-in, cancels it, then signs in with a pasted code in the same popover. The
// gateway's answers are laid down before the store exists.
TEST_F(VornCreditsWalletGatewayX11Test, PastedCodeSignsInAndTheDeviceCodeShows)
{
    // 2,500,000 micros at 1,000 per credit are the 2,500 credits expected below, and 1,500 held
    // micros are 1.5.
    gateway().answer("GET /v1/me", 200,
                     R"({"available_micros":2500000,"held_micros":1500,"credit_unit_micros":1000,"email":"u@example.com"})");
    gateway().answer("GET /v1/ai/models", 200, R"({"providers":[]})");
    gateway().answer(
        "POST /v1/device/code", 200,
        R"({"device_code":"dev-1","user_code":"QX-77","verification_uri":"https://p.example/device","verification_uri_complete":"https://p.example/device?code=QX-77","expires_in":600,"interval":5})");
    // Approval never comes, so the device sign-in stays open with its code on show until the test
    // cancels it.
    gateway().answer("POST /v1/device/token", 400, R"({"error":"authorization_pending"})");
    // The wait function ignores the seconds it is given and waits on the cancellation object
    // instead, for 30 seconds at most. That limit is well beyond the roughly 4 seconds the test
    // polls, so the sign-in has to end through cancelSignIn.
    VornCreditsAccountStore store(manager(), m_clock,
                                  VornCreditsAccountStore::Options{std::chrono::milliseconds(180000),
                                                                   [](std::chrono::seconds, VornCreditsSignInCancellation& c) {
                                                                       return c.waitFor(std::chrono::seconds(30));
                                                                   }});
    // Adapts the store to the interface the popover reads. The popover is declared last and so is
    // destroyed first, before the opener, source and store it uses.
    VornCreditsAccountStoreSource source(store);
    RecordingOpener browser;
    VornCreditsWalletPopover popover(source, walletAccent, VornLanguage::en, &browser);
    popover.show();
    VornQtTestSupport::settle();

    auto* auth = popover.findChild<VornCreditsAuthBlock*>();
    ASSERT_NE(auth, nullptr);
    QTest::mouseClick(auth->findChild<QWidget*>(QStringLiteral("otherOptions")), Qt::LeftButton);
    QTest::mouseClick(auth->findChild<QWidget*>(QStringLiteral("deviceSignIn")), Qt::LeftButton);
    // The code arrives some time after the click. Visibility is checked as well as text, since the
    // label may exist before it is shown.
    ASSERT_TRUE(eventuallyOnUI([&] {
        auto* code = popover.findChild<QLabel*>(QStringLiteral("deviceCode"));
        return code != nullptr && code->isVisible() && code->text() == "QX-77";
    }));
    VornQtTestSupport::shot(popover, "wallet-device-code-live-en", VornCreditsWalletPopover::contentWidth);
    QTest::mouseClick(popover.findChild<QWidget*>(QStringLiteral("cancelSignIn")), Qt::LeftButton);
    // The cancelled sign-in must really have ended before the pasted code starts another one.
    ASSERT_TRUE(eventuallyOnUI([&] { return !source.snapshot().isSigningIn; }));

    // Looked up again, so that the rest of the test does not rely on a pointer from before the
    // state changes. otherOptions is not clicked a second time, as that would be a toggle.
    auth = popover.findChild<VornCreditsAuthBlock*>();
    QTest::mouseClick(auth->findChild<QWidget*>(QStringLiteral("connectionCode")), Qt::LeftButton);
    VornQtTestSupport::settle();
    auto* field = auth->findChild<QLineEdit*>(QStringLiteral("connectionCodeField"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, " vrn_live_token ");
    QTest::mouseClick(auth->findChild<QWidget*>(QStringLiteral("saveConnectionCode")), Qt::LeftButton);
    // The balance label does not exist until the profile has arrived, so each try must allow for
    // null.
    ASSERT_TRUE(eventuallyOnUI([&] {
        auto* balance = popover.findChild<QLabel*>(QStringLiteral("balance"));
        return balance != nullptr && balance->text() == "2,500 cr";
    }));
    // The blanks typed around the code are gone in the saved token.
    EXPECT_EQ(manager().savedToken(), "vrn_live_token");
    EXPECT_EQ(popover.findChild<QLabel*>(QStringLiteral("held"))->text(), "· Held: 1.5");
    // The editor appears with the real store behind the popover; with the fake source above it was
    // absent.
    EXPECT_NE(popover.findChild<VornAppBudgetEditorBlock*>(), nullptr);
    VornQtTestSupport::shot(popover, "wallet-live-signed-in-en", VornCreditsWalletPopover::contentWidth);
    // Called while the store, source and popover are all still alive; they go out of scope right
    // after.
    store.waitForSignInThreads();
}

} // namespace
