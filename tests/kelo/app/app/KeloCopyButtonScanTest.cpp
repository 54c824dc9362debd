// The application's detail pages as its program shows them, freed blocks filled as the program fills them: a copy
// button holds its secret in a wiping buffer, never as Qt text, so while a page's secrets are masked and nothing
// was copied no UTF-16 copy of them exists anywhere in the process (a QString held by a button would be one).
#include "KeloShellTestSupport.h"

#include <string>
#include <vector>

#include <QMainWindow>
#include <QPushButton>

#include "VornHeapScan.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"

namespace {

using VornHeapScan::Canary;

class KeloCopyButtonScanTest : public KeloShellFixture {};

TEST_F(KeloCopyButtonScanTest, MaskedSecretsBehindCopyButtonsAreNeverQtText)
{
    const Canary number{"card number", "4929318", "846275513"};
    const Canary cvv{"card CVV", "bscan-cvv-", "g5hj2klzs"};
    const Canary password{"login password", "bscan-pass-", "t2hj6klmq"};
    const Canary pin{"concealed custom field", "bscan-pin-", "w8xq3rtzp"};
    const Canary old{"old password", "bscan-old-", "p4vc8nmqe"};
    const auto whole = [](const Canary& c) { return std::string(c.first) + c.second; };

    screens = keloStudioScreens();
    makeDelegate().applicationDidFinishLaunching();
    delegate->openStudioWindow();
    createAndUnlock();
    VaultItem card = VaultItem::makeNew(VaultItemKind::paymentCard, "Expense card", SecretEnvironment::personal, *clock, systemRandom());
    card.card.edit().number = whole(number);
    card.card.edit().cvv = whole(cvv);
    card.card.edit().holder = "Ada";
    vm().items().upsertItem(card);
    VaultItem login = VaultItem::makeNew(VaultItemKind::login, "Forge", SecretEnvironment::personal, *clock, systemRandom());
    login.password = whole(password);
    login.customFields.push_back(CustomSecretField{VornUUID::random(), "pin", whole(pin), true});
    login.passwordHistory.push_back(PasswordHistoryEntry{VornUUID::random(), whole(old), login.createdAt});
    vm().items().upsertItem(login);
    vm().persistenceCoordinator().waitForIdle();
    VornQtTestSupport::settle();

    const struct {
        const VaultItem& item;
        std::vector<Canary> masked;
    } pages[] = {{card, {number, cvv}}, {login, {password, pin, old}}};
    for (const auto& page : pages) {
        vm().items().setDestination(KeloSidebarDestination::category(page.item.kind));
        vm().items().setSelectedItemID(page.item.id);
        VornQtTestSupport::settle();
        for (const Canary& c : page.masked) {
            EXPECT_EQ(VornHeapScan::find(c).utf16, 0U) << c.field << " is held as Qt text behind its copy button";
        }
    }

    // The scan sees Qt text: a revealed CVV is one.
    vm().items().setDestination(KeloSidebarDestination::category(VaultItemKind::paymentCard));
    vm().items().setSelectedItemID(card.id);
    VornQtTestSupport::settle();
    bool revealed = false;
    for (QPushButton* button : delegate->studioWindowController()->window()->findChildren<QPushButton*>()) {
        if (button->accessibleName() == QStringLiteral("Reveal CVV")) {
            button->click();
            revealed = true;
            break;
        }
    }
    ASSERT_TRUE(revealed);
    VornQtTestSupport::settle();
    EXPECT_GT(VornHeapScan::find(cvv).utf16, 0U);
}

} // namespace
