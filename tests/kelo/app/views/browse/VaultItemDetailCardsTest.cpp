// The detail pane's header and attachments cards on their own, over the parts they take: every action reaches the
// items or the editor, copies go to the clipboard, and an item in the trash offers nothing that would change it.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "VaultBrowseTestSupport.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookClampedText.h"
#include "kelo/app/views/browse/VaultItemDetailAttachmentsCard.h"
#include "kelo/app/views/browse/VaultItemDetailHeaderCard.h"

namespace {

// Builds each card directly over an item and the fixture's model, with no detail pane around it.
// The tests find buttons and menu actions by their visible words, trigger them, and then read the
// result from the item document, the editor sheet or the clipboard. A card is handed its item as
// an argument, while its actions write to the model, so a test that checks a changed item stores
// it first and reads it back afterwards. Labels depend on the model's language, which has to be
// set before the card under test is made.
class VaultItemDetailCardsTest : public VaultBrowseFixture {
protected:
    // The pointer leads into the document's own list, so the tests look the item up again after
    // each action instead of holding on to it. An unknown id gives null.
    [[nodiscard]] const VaultItem* stored(const VornUUID& id) const
    {
        for (const VaultItem& item : model->items().document().items) {
            if (item.id == id) {
                return &item;
            }
        }
        return nullptr;
    }

    // The action of the header's menu button with this text.
    [[nodiscard]] static QAction* menuAction(QWidget* card, const QString& text)
    {
        // Takes the first tool button under the card, so a second one placed ahead of the menu
        // button would make this return null or search the wrong menu.
        auto* more = card->findChild<QToolButton*>();
        if (more == nullptr || more->menu() == nullptr) {
            return nullptr;
        }
        for (QAction* action : more->menu()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    [[nodiscard]] static VaultAttachment attachment(const std::string& filename, const std::string& sha256)
    {
        VaultAttachment file;
        file.id = VornUUID::random(systemRandom());
        file.filename = filename;
        file.mimeType = "application/x-pem-file";
        file.sizeBytes = 4;
        // The digest is the caller's and is not computed from the four bytes below, so a test can
        // tell the stored value from a freshly hashed one.
        file.sha256 = sha256;
        file.data = {'c', 'e', 'r', 't'};
        return file;
    }
};

TEST_F(VaultItemDetailCardsTest, HeaderShowsTheItemAndItsActionsReachTheItemsAndTheEditor)
{
    VaultItem login = demoItem(VaultItemKind::login);
    login.tags = {"work", "git"};
    // The tags so far exist only in the local copy; storing it keeps the model's item in step with
    // the one the card is given.
    model->items().upsertItem(login);
    VaultItemDetailHeaderCard card(login, model->items(), model->editorSheet(), model->settingsAndLinks());
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Header"));
    auto* title = card.findChild<VaultBrowseLook::ClampedText*>(QStringLiteral("detail-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->accessibleName(), VaultBrowseLook::qt(login.title));
    std::vector<QString> chips;
    // Gathers the text of every label in the card, not just the tags, hence the checks look for
    // presence and not for an exact list.
    for (QLabel* label : card.findChildren<QLabel*>()) {
        chips.push_back(label->text());
    }
    EXPECT_NE(std::find(chips.begin(), chips.end(), QStringLiteral("#work")), chips.end());
    EXPECT_NE(std::find(chips.begin(), chips.end(), QStringLiteral("#git")), chips.end());

    const bool wasFavourite = login.isFavorite;
    button(&card, QStringLiteral("Favorite"))->click();
    ASSERT_NE(stored(login.id), nullptr);
    EXPECT_EQ(stored(login.id)->isFavorite, !wasFavourite);

    button(&card, QStringLiteral("Edit"))->click();
    EXPECT_TRUE(model->editorSheet().showItemEditorSheet());
    ASSERT_TRUE(model->editorSheet().editingItem().has_value());
    // Only the id is compared, because the favourite click has already made the stored item differ
    // from the local login.
    EXPECT_EQ(model->editorSheet().editingItem()->id, login.id);

    const std::size_t count = model->items().document().items.size();
    QAction* duplicate = menuAction(&card, QStringLiteral("Duplicate"));
    ASSERT_NE(duplicate, nullptr);
    duplicate->trigger();
    EXPECT_EQ(model->items().document().items.size(), count + 1);

    QAction* trash = menuAction(&card, QStringLiteral("Move to Trash"));
    ASSERT_NE(trash, nullptr);
    trash->trigger();
    // Trashing marks the item and leaves it in the document, so it can still be looked up. The
    // count of one also shows that the duplicate made above was not trashed with it.
    EXPECT_TRUE(stored(login.id)->isTrashed());
    EXPECT_EQ(model->items().trashedCount(), 1);
}

// A 256-character title takes two lines at most, the second cut with an ellipsis, and its tooltip holds all of it;
// a short title is one line as written, and one a little too long for the room beside its pill two, both shown.
TEST_F(VaultItemDetailCardsTest, HeaderClampsALongTitleToTwoLines)
{
    struct Case {
        const char* name;
        std::string title;
        qsizetype lines;
        bool elided;
        int width = 700;
    };
    std::string words;
    // Ten characters a turn stops at 260; the resize then cuts to 256, which ends the title inside
    // a word, at "Analyt".
    while (words.size() < 256) {
        words += "Analytics ";
    }
    words.resize(256);
    const Case cases[] = {
        {"short", "Analytics DB", 1, false},
        {"long words", words, 2, true},
        {"no blanks", std::string(256, 'W'), 2, true},
        {"narrow", "GitHub \u2014 Personal & OSS", 2, false, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaultItem login = demoItem(VaultItemKind::login);
        login.title = c.title;
        VaultItemDetailHeaderCard card(login, model->items(), model->editorSheet(), model->settingsAndLinks());
        card.resize(c.width, 220);
        card.show();
        // Line breaks depend on the width, so the layout must have run at the size set above
        // before the lines are read.
        VornQtTestSupport::settle();
        auto* title = card.findChild<VaultBrowseLook::ClampedText*>(QStringLiteral("detail-title"));
        ASSERT_NE(title, nullptr);
        const QStringList lines = title->shownLines();
        EXPECT_EQ(lines.size(), c.lines);
        // The emptiness test comes first because back() on an empty list is undefined; a title
        // with no lines counts as not elided.
        EXPECT_EQ(!lines.isEmpty() && lines.back().endsWith(QChar(0x2026)), c.elided);
        EXPECT_EQ(title->height(), title->heightForWidth(title->width()));
        // Checked for the titles that fit as well as for the cut ones.
        EXPECT_EQ(VornQtTestSupport::shownToolTip(title->toolTip()).text, VaultBrowseLook::qt(c.title));
        VornQtTestSupport::shot(card, (std::string("detail-header-") + c.name).c_str(), c.width);
    }
}

TEST_F(VaultItemDetailCardsTest, HeaderOfATrashedItemHasNoActionsAndFollowsTheLanguage)
{
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    const VaultItem ssh = demoItem(VaultItemKind::sshKey);
    VaultItemDetailHeaderCard live(ssh, model->items(), model->editorSheet(), model->settingsAndLinks());
    // Finding these on the live card proves the Turkish labels are right; otherwise a misspelt one
    // would let the null checks below pass.
    EXPECT_NE(button(&live, QStringLiteral("Düzenle")), nullptr);
    EXPECT_NE(button(&live, QStringLiteral("Favori")), nullptr);
    EXPECT_NE(menuAction(&live, QStringLiteral("Çoğalt")), nullptr);

    model->items().moveToTrash(ssh);
    // The local ssh item is still untrashed, so the trashed state has to be read back from the
    // model.
    const VaultItem trashed = *stored(ssh.id);
    VaultItemDetailHeaderCard card(trashed, model->items(), model->editorSheet(), model->settingsAndLinks());
    EXPECT_EQ(button(&card, QStringLiteral("Düzenle")), nullptr);
    EXPECT_EQ(button(&card, QStringLiteral("Favori")), nullptr);
    EXPECT_EQ(button<QToolButton>(&card, QStringLiteral("Daha Fazla")), nullptr);
}

TEST_F(VaultItemDetailCardsTest, AttachmentsCopyTheChecksumPlainlyAndRemoveFromTheStoredItem)
{
    VaultItem database = demoItem(VaultItemKind::database);
    const std::string digest(64, 'a');
    database.attachments = {attachment("server.pem", digest)};
    model->items().upsertItem(database);
    VaultItemDetailAttachmentsCard card(database, model->context(), model->items(), model->settingsAndLinks());
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Attachments"));
    EXPECT_NE(button(&card, QStringLiteral("Add File…")), nullptr);

    auto* checksum = button(&card, QStringLiteral("Copy SHA-256 checksum"));
    ASSERT_NE(checksum, nullptr);
    checksum->click();
    EXPECT_EQ(clipboard->text(), digest);
    // A checksum is no secret, so it is copied without the concealed mark.
    EXPECT_FALSE(clipboardIsConcealed());

    auto* remove = button(&card, QStringLiteral("Remove attachment"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    // The removal is expected as soon as the click returns, and the item itself must outlive its
    // attachment.
    ASSERT_NE(stored(database.id), nullptr);
    EXPECT_TRUE(stored(database.id)->attachments.empty());
}

TEST_F(VaultItemDetailCardsTest, AttachmentsOfATrashedItemCanOnlyBeSavedAndAnEmptyListExplains)
{
    VaultItem note = demoItem(VaultItemKind::secureNote);
    note.attachments = {attachment("codes.txt", std::string(64, 'b'))};
    // Any set time makes the item trashed. This note is never stored, so the card can learn of it
    // only from the item it is given.
    note.deletedAt = note.updatedAt;
    VaultItemDetailAttachmentsCard trashed(note, model->context(), model->items(), model->settingsAndLinks());
    EXPECT_EQ(button(&trashed, QStringLiteral("Add File…")), nullptr);
    EXPECT_EQ(button(&trashed, QStringLiteral("Remove attachment")), nullptr);
    // Copying changes nothing in the item, so it stays available in the trash.
    EXPECT_NE(button(&trashed, QStringLiteral("Copy SHA-256 checksum")), nullptr);

    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    note.attachments.clear();
    // Clearing the time makes the note live again, which brings the add button back on the second
    // card.
    note.deletedAt.reset();
    VaultItemDetailAttachmentsCard empty(note, model->context(), model->items(), model->settingsAndLinks());
    EXPECT_NE(button(&empty, QStringLiteral("Dosya Ekle…")), nullptr);
    bool explains = false;
    for (QLabel* label : empty.findChildren<QLabel*>()) {
        explains = explains || label->text().startsWith(QStringLiteral("Sertifika (.pem, .p12)"));
    }
    EXPECT_TRUE(explains);
}

} // namespace
