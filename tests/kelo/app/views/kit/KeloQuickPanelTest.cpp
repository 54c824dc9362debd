/*
 * Checks the helpers that tie quick-panel content to an owner object and shape the floating panel.
 * `closingThen` and `contentFactory` return callables that run later, so they are called both
 * while the owner lives and after it is gone.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QObject>
#include <QWidget>

#include "kelo/app/views/kit/KeloQuickPanel.h"

#include "VornQtTestSupport.h"

namespace {

TEST(KeloQuickPanelTest, LeavingClosesThePanelBeforeTheNextStep)
{
    QObject owner;
    std::vector<std::string> steps;
    const auto close = [&] { steps.emplace_back("close"); };
    KeloQuickPanel::closingThen(&owner, close, [&] { steps.emplace_back("next"); })();
    EXPECT_EQ(steps, (std::vector<std::string> {"close", "next"}));
    steps.clear();
    // The next step may be empty: the panel still closes and nothing else is called.
    KeloQuickPanel::closingThen(&owner, close, {})();
    EXPECT_EQ(steps, (std::vector<std::string> {"close"}));
}

TEST(KeloQuickPanelTest, ContentAndItsCallbacksDoNothingOnceTheOwnerIsGone)
{
    auto owner = std::make_unique<QObject>();
    int made = 0;
    int closed = 0;
    int next = 0;
    const auto factory = KeloQuickPanel::contentFactory(owner.get(), [&]() -> QWidget* {
        ++made;
        return nullptr;
    });
    const auto leave = KeloQuickPanel::closingThen(owner.get(), [&] { ++closed; }, [&] { ++next; });
    (void)factory();
    EXPECT_EQ(made, 1);
    // Both callables outlive the owner here. `made` stays at 1 from the first call, while `closed`
    // and `next` stay at 0.
    owner.reset();
    (void)factory();
    leave();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(next, 0);
}

TEST(KeloQuickPanelTest, FinishingNamesThePanelAndCutsItsCorners)
{
    VornQtTestSupport::application();
    VornFloatingPanelController panels(QSize(200, 120), false, {});
    KeloQuickPanel::finishPanel(panels, QStringLiteral("Panel"), 16);
    // Finishing before the first show must neither fail nor create a panel.
    EXPECT_EQ(panels.panel(), nullptr);

    panels.show(true, std::nullopt, [] { return new QWidget(); });
    KeloQuickPanel::finishPanel(panels, QStringLiteral("Panel"), 16);
    QWidget* panel = panels.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Panel"));
    const QRegion mask = panel->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(panel->width() - 1, panel->height() - 1)));
    EXPECT_TRUE(mask.contains(panel->rect().center()));
    // The middle of the top edge stays inside, so the mask cuts the corners without shrinking the
    // panel.
    EXPECT_TRUE(mask.contains(QPoint(panel->width() / 2, 0)));
    panels.hide();
}

} // namespace
