// The detail pane over a new version of the item it shows: the page and the cards whose content did not change
// stay, the others are made again in their place, every text is the new version's, and the actions of a kept card
// act on the item as stored now. Another item, a change of kind or of the display flags makes the page again.
#include <chrono>
#include <functional>
#include <map>
#include <typeinfo>

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include "VaultBrowseTestSupport.h"
#include "kelo/app/views/browse/VaultBrowseLookPlainButton.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultFieldRow.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/kit/StrengthMeterBar.h"

namespace {

class VaultItemDetailPageReuseTest : public VaultBrowseFixture {
protected:
    void select(const VaultItem& item)
    {
        model->items().setSelectedItemID(item.id);
        VornQtTestSupport::settle();
    }

    void store(const VaultItem& item)
    {
        model->items().upsertItem(item);
        VornQtTestSupport::settle();
    }

    // The list and the pane side by side in a shown window, as in the studio.
    struct SideBySide {
        explicit SideBySide(const VaultItemDetailPageReuseTest& test)
            : list(test.listView())
            , detail(test.detailView())
        {
            auto* row = new QHBoxLayout(&window);
            row->addWidget(&list);
            row->addWidget(&detail, 1);
            window.resize(1000, 900);
            window.show();
        }

        QWidget window;
        VaultItemListView list;
        VaultItemDetailView detail;
    };

    // The page's cards top to bottom, by accessible name.
    [[nodiscard]] static std::vector<std::pair<QString, QWidget*>> cards(const VaultItemDetailView& detail)
    {
        std::vector<std::pair<QString, QWidget*>> column;
        QLayout* layout = detail.content() == nullptr ? nullptr : detail.content()->layout();
        for (int i = 0; layout != nullptr && i < layout->count(); ++i) {
            if (QWidget* card = layout->itemAt(i)->widget()) {
                column.emplace_back(card->accessibleName(), card);
            }
        }
        return column;
    }

    [[nodiscard]] static std::map<QString, QWidget*> byName(const VaultItemDetailView& detail)
    {
        std::map<QString, QWidget*> named;
        for (const auto& [name, card] : cards(detail)) {
            named[name] = card;
        }
        return named;
    }

    [[nodiscard]] static std::vector<QString> names(const VaultItemDetailView& detail)
    {
        std::vector<QString> column;
        for (const auto& entry : cards(detail)) {
            column.push_back(entry.first);
        }
        return column;
    }

    [[nodiscard]] static QString notesText(QWidget* root)
    {
        for (auto* text : widgetsOf<VaultBrowseLook::WrappedText>(root)) {
            if (text->accessibleName() == QStringLiteral("Notes")) {
                return text->text();
            }
        }
        return {};
    }

    // Every label, wrapped text and plain button's label under `root`, sorted.
    [[nodiscard]] static std::vector<QString> sortedTexts(QWidget* root)
    {
        std::vector<QString> texts;
        for (QLabel* label : root->findChildren<QLabel*>()) {
            texts.push_back(label->text());
        }
        for (auto* text : widgetsOf<VaultBrowseLook::WrappedText>(root)) {
            texts.push_back(text->text());
        }
        for (auto* button : widgetsOf<VaultBrowseLook::PlainButton>(root)) {
            texts.push_back(button->label());
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    [[nodiscard]] static QAction* menuAction(QWidget* card, const QString& text)
    {
        for (auto* more : card->findChildren<QToolButton*>()) {
            for (QAction* action : more->menu() == nullptr ? QList<QAction*>() : more->menu()->actions()) {
                if (action->text() == text) {
                    return action;
                }
            }
        }
        return nullptr;
    }
};

// Each edit of the shown login, and which of the cards present before and after it are the same widgets.
TEST_F(VaultItemDetailPageReuseTest, ANewVersionKeepsThePageAndOnlyTheCardsItDidNotChange)
{
    struct Case {
        const char* name;
        std::function<void(VaultItem&)> edit;
        std::vector<QString> kept;
        std::vector<QString> madeAgain;
    };
    const std::vector<Case> cases = {
        // The notes and the dates are texts set in their cards.
        {"notes", [](VaultItem& item) { item.notes = "first line\nsecond line"; },
         {"Header", "Live TOTP", "Login", "Custom Fields", "Attachments", "Notes", "Password History", "Dates"}, {}},
        {"title", [](VaultItem& item) { item.title = "Renamed login"; },
         {"Live TOTP", "Custom Fields", "Attachments", "Notes", "Password History", "Dates"}, {"Header", "Login"}},
        {"favourite", [](VaultItem& item) { item.isFavorite = !item.isFavorite; },
         {"Live TOTP", "Login", "Custom Fields", "Attachments", "Notes", "Password History", "Dates"}, {"Header"}},
        // The login card takes a new password in its password block, the folded history its new count.
        {"password", [](VaultItem& item) { item.password = "a new password 42!"; },
         {"Header", "Live TOTP", "Login", "Custom Fields", "Attachments", "Notes", "Password History", "Dates"}, {}},
        {"username", [](VaultItem& item) { item.username = "someone.else@example.com"; },
         {"Header", "Live TOTP", "Custom Fields", "Attachments", "Notes", "Password History", "Dates"}, {"Login"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaultItemDetailView detail = detailView();
        VaultItem login = demoItem(VaultItemKind::login);
        login.notes = "old notes";
        login.password = "an earlier password";
        store(login);
        select(login);
        QWidget* page = detail.content();
        ASSERT_NE(page, nullptr);
        const std::map<QString, QWidget*> before = byName(detail);

        VaultItem edited = *model->items().selectedItem();
        c.edit(edited);
        // A minute on: the new version has its own time of change.
        clock->advance(std::chrono::minutes(1));
        store(edited);

        EXPECT_EQ(detail.content(), page);
        const std::map<QString, QWidget*> after = byName(detail);
        for (const QString& name : c.kept) {
            ASSERT_TRUE(before.contains(name) && after.contains(name)) << name.toStdString();
            EXPECT_EQ(after.at(name), before.at(name)) << name.toStdString();
        }
        for (const QString& name : c.madeAgain) {
            ASSERT_TRUE(before.contains(name) && after.contains(name)) << name.toStdString();
            EXPECT_NE(after.at(name), before.at(name)) << name.toStdString();
        }
        // Whatever was kept or made again, the page shows what a page made for the new version shows, in the
        // same order.
        const VaultItem shown = *model->items().selectedItem();
        const std::vector<QString> column = names(detail);
        // A kept live code card shows the code of its last tick, which the test's clock does not drive.
        ASSERT_NE(detail.liveCodeCard(), nullptr);
        detail.liveCodeCard()->tick();
        const std::vector<QString> texts = sortedTexts(page);
        EXPECT_TRUE(notesText(page).contains(QString::fromUtf8(shown.notes.substr(0, 5))));
        select(demoItem(VaultItemKind::database));
        select(shown);
        EXPECT_NE(detail.content(), page);
        EXPECT_EQ(names(detail), column);
        EXPECT_EQ(sortedTexts(detail.content()), texts);
    }
}

// A card that joins or leaves with the edit takes its place in the column; a change of kind makes the kind's card.
TEST_F(VaultItemDetailPageReuseTest, CardsThatComeOrGoTakeTheirPlaceAndAnotherKindGetsItsCard)
{
    VaultItemDetailView detail = detailView();
    VaultItem login = demoItem(VaultItemKind::login);
    login.notes.clear();
    store(login);
    select(login);
    ASSERT_FALSE(byName(detail).contains(QStringLiteral("Notes")));

    VaultItem edited = *model->items().selectedItem();
    edited.notes = "now with notes";
    edited.password += "!";
    store(edited);
    std::vector<QString> column = names(detail);
    const auto at = [&](const char* name) {
        return std::find(column.begin(), column.end(), QString::fromUtf8(name)) - column.begin();
    };
    ASSERT_LT(at("Notes"), static_cast<std::ptrdiff_t>(column.size()));
    ASSERT_LT(at("Password History"), static_cast<std::ptrdiff_t>(column.size()));
    EXPECT_LT(at("Login"), at("Notes"));
    EXPECT_LT(at("Notes"), at("Password History"));
    EXPECT_LT(at("Password History"), at("Dates"));

    edited = *model->items().selectedItem();
    edited.kind = VaultItemKind::secureNote;
    store(edited);
    const std::map<QString, QWidget*> named = byName(detail);
    EXPECT_FALSE(named.contains(QStringLiteral("Login")));
    EXPECT_TRUE(named.contains(QStringLiteral("Secure Note")));
    // A secure note shows its notes in its own card.
    EXPECT_FALSE(named.contains(QStringLiteral("Notes")));
}

// The header kept across an edit of the notes: Edit, Duplicate and Favorite act on the version stored now.
TEST_F(VaultItemDetailPageReuseTest, AKeptHeadersActionsActOnTheCurrentVersion)
{
    VaultItemDetailView detail = detailView();
    const VaultItem login = demoItem(VaultItemKind::login);
    select(login);
    QWidget* header = byName(detail)[QStringLiteral("Header")];
    ASSERT_NE(header, nullptr);

    VaultItem edited = *model->items().selectedItem();
    edited.notes = "written after the header was made";
    store(edited);
    ASSERT_EQ(byName(detail)[QStringLiteral("Header")], header);

    button(header, QStringLiteral("Edit"))->click();
    ASSERT_TRUE(model->editorSheet().editingItem().has_value());
    EXPECT_EQ(model->editorSheet().editingItem()->notes, edited.notes);
    model->editorSheet().setShowItemEditorSheet(false);

    const std::size_t count = model->items().document().items.size();
    QAction* duplicate = menuAction(header, QStringLiteral("Duplicate"));
    ASSERT_NE(duplicate, nullptr);
    duplicate->trigger();
    ASSERT_EQ(model->items().document().items.size(), count + 1);
    const VaultItem& copy = model->items().document().items.front();
    EXPECT_NE(copy.id, login.id);
    EXPECT_EQ(copy.notes, edited.notes);

    // The duplicate took the selection; back on the login, its header is the one kept, and the favourite keeps
    // the notes written since.
    select(login);
    header = byName(detail)[QStringLiteral("Header")];
    edited = *model->items().selectedItem();
    edited.notes = "and once more";
    store(edited);
    ASSERT_EQ(byName(detail)[QStringLiteral("Header")], header);
    button(header, QStringLiteral("Favorite"))->click();
    const std::optional<VaultItem> stored = model->items().storedItem(login.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->notes, "and once more");
    EXPECT_NE(stored->isFavorite, login.isFavorite);
}

// A kind's card kept across a change of password: the cards that show it copy, rate and enable for the new one,
// never the old; the others read as they did. Each kept card reads like one made for the new version.
TEST_F(VaultItemDetailPageReuseTest, AKeptKindCardShowsAndCopiesOnlyTheNewPassword)
{
    struct Case {
        VaultItemKind kind;
        const char* card;
        bool showsPassword;
    };
    const std::vector<Case> cases = {
        {VaultItemKind::login, "Login", true},
        {VaultItemKind::database, "Database", true},
        {VaultItemKind::apiToken, "API Token", true},
        {VaultItemKind::sshKey, "SSH Key", false},
        {VaultItemKind::paymentCard, "Payment Card", false},
    };
    const std::vector<std::string> passwords = {"", "correct horse battery staple 91!", "abc", ""};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        VaultItemDetailView detail = detailView();
        const VaultItem original = demoItem(c.kind);
        select(original);
        const QString name = QString::fromUtf8(c.card);
        QWidget* card = byName(detail)[name];
        ASSERT_NE(card, nullptr);
        for (const std::string& password : passwords) {
            SCOPED_TRACE(password);
            VaultItem edited = *model->items().selectedItem();
            edited.password = password;
            store(edited);
            ASSERT_EQ(byName(detail)[name], card);
            auto* block = firstOf<VaultSecretPasswordBlock>(card);
            ASSERT_EQ(block != nullptr, c.showsPassword);
            // One copy per press, of this password only: the kept card's writes are a fresh card's.
            const auto copied = [&](VaultSecretPasswordBlock* from) {
                const std::int64_t before = clipboard->changeCount();
                from->copyButton()->click();
                EXPECT_EQ(clipboard->text(), password);
                return clipboard->changeCount() - before;
            };
            std::int64_t keptWrites = 0;
            if (block != nullptr) {
                EXPECT_EQ(block->copyButton()->isEnabled(), !password.empty());
                EXPECT_EQ(block->revealButton()->isEnabled(), !password.empty());
                keptWrites = password.empty() ? 0 : copied(block);
            }
            // Its mask and its strength line alike.
            const std::vector<QString> texts = sortedTexts(card);
            select(demoItem(VaultItemKind::secureNote));
            select(edited);
            card = byName(detail)[name];
            EXPECT_EQ(sortedTexts(card), texts);
            if (block != nullptr && !password.empty()) {
                EXPECT_EQ(copied(firstOf<VaultSecretPasswordBlock>(card)), keptWrites);
            }
        }
    }
}

// Records where each widget of the pane was when it was painted.
class PaintRecorder final : public QObject {
public:
    struct Paint {
        QPointer<QWidget> widget;
        QRect geometry;
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            paints.push_back({widget, QRect(widget->mapTo(widget->window(), QPoint()), widget->size())});
        }
        return QObject::eventFilter(watched, event);
    }
};

// A new version that changes the cards' heights (longer notes, a stronger password, a history entry) is painted in
// its final places only: never first in the old geometry with the new texts, then again. The strength bar shows
// the new score at once, as on a card made for the new version.
TEST_F(VaultItemDetailPageReuseTest, AChangedPageIsPaintedOnlyWhereItEnds)
{
    // Beside the list, as in the studio: the list repaints for the edit before the pane takes it.
    SideBySide shown(*this);
    VaultItemDetailView& detail = shown.detail;
    VaultItem login = demoItem(VaultItemKind::login);
    login.password = "abc";
    login.notes = "short";
    store(login);
    select(login);
    ASSERT_NE(detail.content(), nullptr);

    PaintRecorder recorder;
    QApplication::instance()->installEventFilter(&recorder);
    VaultItem edited = *model->items().selectedItem();
    edited.password = "a new password 42!";
    edited.notes = "first line\nsecond line\nthird line, long enough to wrap at this width of the pane, and on";
    store(edited);
    QApplication::instance()->removeEventFilter(&recorder);

    ASSERT_EQ(notesText(detail.content()), QString::fromStdString(edited.notes));
    const StrengthMeterBar* meter = firstOf<StrengthMeterBar>(detail.content());
    ASSERT_NE(meter, nullptr);
    EXPECT_GT(meter->result().score, 50);
    EXPECT_EQ(meter->shownScore(), static_cast<double>(meter->result().score));
    int painted = 0;
    for (const PaintRecorder::Paint& paint : recorder.paints) {
        if (paint.widget.isNull() || !paint.widget->isVisible() || !detail.isAncestorOf(paint.widget)) {
            continue;
        }
        ++painted;
        const QRect now(paint.widget->mapTo(paint.widget->window(), QPoint()), paint.widget->size());
        const auto shown = [](const QRect& r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height());
        };
        EXPECT_EQ(shown(paint.geometry), shown(now)) << typeid(*paint.widget).name() << " "
                                       << paint.widget->accessibleName().toStdString();
    }
    EXPECT_GT(painted, 0);
    // And each text is as tall as it needs to be at its width, the longer notes too.
    for (auto* text : widgetsOf<VaultBrowseLook::WrappedText>(detail.content())) {
        EXPECT_EQ(text->height(), text->heightForWidth(text->width())) << text->accessibleName().toStdString();
    }

    // A new password alone keeps the bar, which shows the new score at once too.
    VaultItem weaker = *model->items().selectedItem();
    weaker.password = "abcd";
    store(weaker);
    EXPECT_EQ(firstOf<StrengthMeterBar>(detail.content()), meter);
    EXPECT_LT(meter->result().score, 50);
    EXPECT_EQ(meter->shownScore(), static_cast<double>(meter->result().score));
}

// Another item's page, made anew beside the list, is painted once: every widget of it shown when the window is next
// painted, none left to ask for a paint of its own after that.
TEST_F(VaultItemDetailPageReuseTest, AnotherItemsNewPageIsPaintedOnce)
{
    SideBySide shown(*this);
    VaultItemDetailView& detail = shown.detail;
    select(demoItem(VaultItemKind::login));
    ASSERT_NE(detail.content(), nullptr);

    PaintRecorder recorder;
    QApplication::instance()->installEventFilter(&recorder);
    select(demoItem(VaultItemKind::database));
    QApplication::instance()->removeEventFilter(&recorder);

    std::map<QWidget*, int> paints;
    for (const PaintRecorder::Paint& paint : recorder.paints) {
        if (!paint.widget.isNull() && detail.content()->isAncestorOf(paint.widget)) {
            ++paints[paint.widget.data()];
        }
    }
    EXPECT_FALSE(paints.empty());
    for (const auto& [widget, count] : paints) {
        EXPECT_EQ(count, 1) << typeid(*widget).name() << " " << widget->accessibleName().toStdString();
    }
}

// A change of the display flags (a reveal) or of the selection makes every card again.
TEST_F(VaultItemDetailPageReuseTest, RevealOrAnotherItemMakesThePageAgain)
{
    VaultItemDetailView detail = detailView();
    const VaultItem login = demoItem(VaultItemKind::login);
    select(login);
    QWidget* page = detail.content();
    QWidget* header = byName(detail)[QStringLiteral("Header")];
    detail.uiState().setRevealSecret(true);
    VornQtTestSupport::settle();
    EXPECT_NE(detail.content(), page);
    EXPECT_NE(byName(detail)[QStringLiteral("Header")], header);

    page = detail.content();
    select(demoItem(VaultItemKind::apiToken));
    EXPECT_NE(detail.content(), page);
    EXPECT_TRUE(byName(detail).contains(QStringLiteral("Header")));
}

} // namespace
