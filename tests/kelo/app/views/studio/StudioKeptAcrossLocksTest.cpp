/*
 * Locks and unlocks a whole studio window and checks that the same studio widget comes back while
 * nothing of the session can still be read from its widgets. A test drives the model, settles the
 * events, then searches the children of the window by type or by text. The second test halts an
 * unlock halfway, to look at the studio while it is made but not yet opened.
 */
#include "KeloStudioScreenFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QTextEdit>

#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/app/views/studio/KeloUnlockedStudioView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/tools/PasswordGeneratorView.h"

// The unlocked studio is made once and kept hidden behind the lock screen: what the session showed must not stay in
// any of its widgets, and the next unlock shows the vault in the same studio again.
class StudioKeptAcrossLocksTest : public KeloStudioScreenFixture {
protected:
    // The window was built on the fixture's model, so it goes before the fixture is torn down,
    // with the events it leaves behind settled in between.
    void TearDown() override
    {
        view.reset();
        VornQtTestSupport::settle();
        KeloStudioScreenFixture::TearDown();
    }

    // Goes by C++ type, so a class without a meta-object of its own is found too, shown or hidden.
    // Gives the first match or null, which lets a test show that a page is gone.
    template <typename Widget>
    Widget* find() const
    {
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<Widget*>(widget)) {
                return found;
            }
        }
        return nullptr;
    }

    // Every text any widget of the window holds, shown or hidden.
    QStringList widgetTexts() const
    {
        QStringList texts;
        // Rows of an item view are drawn from its model and are not child widgets, so this walk
        // can miss them; the tests check the list's row count separately.
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            texts << widget->accessibleName() << widget->toolTip();
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                texts << label->text();
            } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
                // text() gives the real characters even while the field shows dots, so a password
                // left behind in a masked field would be found.
                texts << field->text();
            } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
                texts << text->toPlainText();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                texts << button->text();
            }
        }
        return texts;
    }

    bool anyTextContains(const QString& needle) const
    {
        const QStringList texts = widgetTexts();
        return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(needle); });
    }

    std::unique_ptr<MainKeloStudioView> view;
};

TEST_F(StudioKeptAcrossLocksTest, ALockLeavesNoItemOrToolPageInTheKeptStudioAndTheNextUnlockShowsTheVault)
{
    makeModel();
    createVault();
    VaultItem login = VaultItem::makeNew(VaultItemKind::login, "Harbour Gate", SecretEnvironment::personal, *clock,
                                         systemRandom());
    login.username = "keeper@harbour.example";
    login.password = "tide-7731-secret";
    login.notes = "the spare key is under the third bollard";
    model->items().upsertItem(login);
    flushSaves();
    model->items().setSelectedItemID(login.id);
    view = std::make_unique<MainKeloStudioView>(*model, keloStudioScreens());
    view->resize(minimumWidth, minimumHeight);
    view->show();
    VornQtTestSupport::settle();
    KeloUnlockedStudioView* studio = view->unlockedStudio();
    ASSERT_NE(studio, nullptr);
    auto* detail = find<VaultItemDetailView>();
    ASSERT_NE(detail, nullptr);
    // Revealing puts the password itself into a widget. Without it the search below would miss the
    // password, as the last check after the next unlock shows.
    detail->uiState().setRevealSecret(true);
    VornQtTestSupport::settle();
    const QStringList sessionTexts = {QStringLiteral("Harbour Gate"), QStringLiteral("keeper@harbour.example"),
                                      QStringLiteral("tide-7731-secret"), QStringLiteral("third bollard")};
    for (const QString& text : sessionTexts) {
        // The search must be seen to find these texts first; otherwise their absence after the
        // lock would prove nothing.
        ASSERT_TRUE(anyTextContains(text)) << text.toStdString();
    }
    auto* list = find<VaultItemListView>();
    ASSERT_NE(list, nullptr);

    model->session().lockVault(std::nullopt);
    VornQtTestSupport::settle();
    ASSERT_NE(view->lockScreen(), nullptr);
    // The accessor gives null while locked although the widget lives on: the pointer taken before
    // the lock is still used on the next line.
    EXPECT_EQ(view->unlockedStudio(), nullptr);
    EXPECT_FALSE(studio->isVisible());
    for (const QString& text : sessionTexts) {
        EXPECT_FALSE(anyTextContains(text)) << text.toStdString();
    }
    EXPECT_EQ(list->rowList()->model()->rowCount(), 0);
    EXPECT_TRUE(detail->showsEmptyInspector());

    unlock();
    VornQtTestSupport::settle();
    EXPECT_EQ(view->unlockedStudio(), studio);
    EXPECT_TRUE(studio->isVisible());
    model->items().setSelectedItemID(login.id);
    VornQtTestSupport::settle();
    EXPECT_EQ(list->rowList()->model()->rowCount(), 1);
    EXPECT_FALSE(detail->uiState().revealSecret());
    EXPECT_TRUE(anyTextContains(QStringLiteral("Harbour Gate")));
    EXPECT_TRUE(anyTextContains(QStringLiteral("third bollard")));
    // The item is back with its notes, but the reveal ended with the lock, so the password is in
    // no widget text until it is revealed again.
    EXPECT_FALSE(anyTextContains(QStringLiteral("tide-7731-secret")));

    // A tool page keeps its own state (a generated password): it goes with the lock and comes back made anew.
    model->items().setDestination(KeloSidebarDestination::generator());
    VornQtTestSupport::settle();
    ASSERT_NE(find<PasswordGeneratorView>(), nullptr);
    model->session().lockVault(std::nullopt);
    VornQtTestSupport::settle();
    EXPECT_EQ(find<PasswordGeneratorView>(), nullptr);
    unlock();
    VornQtTestSupport::settle();
    EXPECT_EQ(view->unlockedStudio(), studio);
    // The destination is not set a second time: it outlived the lock, while the page that belongs
    // to it was gone in between.
    EXPECT_NE(find<PasswordGeneratorView>(), nullptr);
}

TEST_F(StudioKeptAcrossLocksTest, TheStudioIsLaidOutAndDrawnAheadWhileTheKeyIsDerivedAndKeepsNothingOfItsSamples)
{
    makeModel();
    createVault();
    VaultItem login = VaultItem::makeNew(VaultItemKind::login, "Harbour Gate", SecretEnvironment::personal, *clock,
                                         systemRandom());
    model->items().upsertItem(login);
    flushSaves();
    model->session().lockVault(std::nullopt);
    view = std::make_unique<MainKeloStudioView>(*model, keloStudioScreens());
    view->resize(minimumWidth, minimumHeight);
    view->show();
    VornQtTestSupport::settle();
    // A window opened on a locked vault has no studio yet, so the one found below was made during
    // the unlock.
    ASSERT_EQ(find<KeloUnlockedStudioView>(), nullptr);

    holdNextOpens();
    model->session().unlockVault("correct horse");
    // Once the held open has been called, the unlock is under way but cannot finish before
    // letOpensGo, which leaves a steady moment to examine the hidden studio.
    ASSERT_TRUE(waitUntil([&] { return openCalls.load() == 1; }));
    VornQtTestSupport::settle();
    auto* studio = find<KeloUnlockedStudioView>();
    ASSERT_NE(studio, nullptr);
    EXPECT_FALSE(studio->isVisible());
    // At the size it opens at, so opening it lays nothing out again.
    EXPECT_EQ(studio->geometry(), view->rect());
    auto* detail = find<VaultItemDetailView>();
    auto* list = find<VaultItemListView>();
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(detail->showsEmptyInspector());
    EXPECT_EQ(detail->content(), nullptr);
    EXPECT_EQ(list->rowList()->model()->rowCount(), 0);
    EXPECT_FALSE(anyTextContains(QStringLiteral("Sample")));

    letOpensGo();
    ASSERT_TRUE(waitUntil([&] { return model->session().isUnlocked() && view->unlockedStudio() != nullptr; }));
    VornQtTestSupport::settle();
    EXPECT_EQ(view->unlockedStudio(), studio);
    model->items().setSelectedItemID(login.id);
    VornQtTestSupport::settle();
    EXPECT_EQ(list->rowList()->model()->rowCount(), 1);
    EXPECT_TRUE(anyTextContains(QStringLiteral("Harbour Gate")));
    EXPECT_FALSE(anyTextContains(QStringLiteral("Sample")));
}
