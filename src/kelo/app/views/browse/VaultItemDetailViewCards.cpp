/*
 * Decides which cards an item gets, makes them, and works out which can stay when a new version of
 * the item arrives. For a new page the pane asks cardShows and then makeCard; for a new version it
 * asks cardShows, then cardUnchanged, then updateCardTexts, and calls makeCard only for a wanted
 * card that none of these could keep. Display flags come from m_uiState, and m_shownItem is the
 * version the kept cards stand for. The object names set while building are what updateCardTexts
 * searches by later, so the two sides must agree on them.
 */
#include "kelo/app/views/browse/VaultItemDetailView.h"

#include <algorithm>
#include <optional>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTextEdit>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultAPITokenDetailCard.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookAdaptiveRow.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPlainButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPrimaryButton.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolView.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/DetailTOTPLiveCard.h"
#include "kelo/app/views/browse/VaultItemDetailAttachmentsCard.h"
#include "kelo/app/views/browse/VaultItemDetailHeaderCard.h"
#include "kelo/app/views/browse/VaultFieldRow.h"
#include "kelo/app/views/browse/VaultItemDetailDevCards.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/browse/VaultLoginDetailCard.h"
#include "kelo/app/views/browse/VaultPasskeyDetailCard.h"
#include "kelo/app/views/browse/VaultPaymentCardDetailView.h"
#include "kelo/app/views/browse/VaultSecureNoteDetailCard.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/language/VornLanguageLayout.h"

// The cards of the detail pane's page, each made from the item alone, so the pane can make one again on its own.
namespace {

using VaultBrowseLook::qt;

// The password history's toggle, which a kept card's new count is set on.
QString historyToggleName()
{
    // passwordHistoryCard sets this name and updateCardTexts searches by it. If the two differed,
    // the toggle would not be found and a folded card would be made again for each new count.
    return QStringLiteral("history-toggle");
}

// In the interface language: month names and the clock's form are the language's, not the desktop's.
QString detailDateText(const VaultItem::Date& date, VornLanguage language)
{
    // The raw count is passed on as seconds, so this holds only while Date ticks in seconds. The
    // result is in the machine's local time zone.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(date.time_since_epoch().count());
    const QLocale locale = vornLocale(language);
    // The order day, month, year is fixed and only the month's name follows the locale: 5 March
    // 2024 begins "5 Mar 2024" in English. The time takes the locale's own short form.
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// The common frame of the glass cards built here. The parent owns the card through Qt, and spacing
// is the gap between the rows later added to its content layout.
VornGlassCard* detailCard(QWidget* parent, int padding, int spacing)
{
    auto* card = new VornGlassCard(padding, 14, parent);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

} // namespace

// Makes one card from the given version as a child of page, so it is deleted with the page if not
// earlier. The caller asks cardShows first and puts the result in the column and in m_cards; only
// the live code card is recorded here. prepareAhead uses this too, for cards that are never shown.
QWidget* VaultItemDetailView::makeCard(Card card, const VaultItem& item, QWidget* page)
{
    switch (card) {
    case Card::banner:
        return trashedBanner(item, page);
    case Card::header:
        return new VaultItemDetailHeaderCard(item, m_items, m_editorSheet, m_settingsAndLinks, page);
    case Card::liveCode: {
        // The QR callback only raises a flag. syncPopover reads it at the end of a rebuild and
        // opens the popup, which therefore belongs to the pane and not to this card.
        auto* liveCard = new DetailTOTPLiveCard(
            item, m_settingsAndLinks.language(), *m_context.clock(), [this] { m_uiState->setShowTOTPQR(true); },
            [this, id = item.id] {
                // The item is fetched by id at the click, because this card is kept for as long as
                // totpURI stays the same: after a change of title the captured version would be
                // out of date. If the item is no longer stored, nothing is copied.
                if (const std::optional<VaultItem> current = m_items.storedItem(id)) {
                    m_context.copyTOTP(*current);
                }
            },
            page);
        // Lets liveCodeCard() find the card. Since a sample page could overwrite this pointer as
        // well, prepareAhead saves it beforehand and puts it back.
        m_liveCard = liveCard;
        return liveCard;
    }
    case Card::kind:
        return kindCard(item, page);
    case Card::customFields:
        return customFieldsCard(item, page);
    case Card::attachments:
        return new VaultItemDetailAttachmentsCard(item, m_context, m_items, m_settingsAndLinks, page);
    case Card::notes:
        return notesCard(item, page);
    case Card::history:
        return passwordHistoryCard(item, page);
    case Card::footer:
        return metadataFooterCard(item, page);
    }
    return nullptr;
}

// Depends on the item alone, so building, updating and the sample page all get the same answer. A
// card that is not wanted leaves a null entry in m_cards, and updatePage does not count it when it
// works out positions in the column.
bool VaultItemDetailView::cardShows(Card card, const VaultItem& item)
{
    switch (card) {
    case Card::banner:
        return item.isTrashed();
    case Card::liveCode:
        return VaultBrowseText::showsLiveTOTPCard(item);
    case Card::customFields:
        return !item.customFields.empty();
    case Card::attachments:
        return VaultBrowseText::showsAttachmentsCard(item);
    case Card::notes:
        return VaultBrowseText::showsNotesCard(item);
    case Card::history:
        return !item.passwordHistory.empty();
    // These three belong to every item, so a page never has fewer than three cards.
    case Card::header:
    case Card::kind:
    case Card::footer:
        return true;
    }
    return false;
}

// Compares the version a card was made from with the new one; true keeps the widget as it is. When
// a card starts to show or capture another field, that field must be added here, or a kept card
// goes on using the old value. If only updatedAt changes, for instance, the footer differs while
// the header and kind cards stay. Display flags and the language are not compared, since a change
// of those makes every card again.
bool VaultItemDetailView::cardUnchanged(Card card, const VaultItem& before, const VaultItem& after)
{
    // Byte for byte, not canonically: a kept card shows and copies the texts it was made with.
    switch (card) {
    // updateCardTexts has no branch for the banner either, so it is made again on each update of a
    // trashed item.
    case Card::banner:
        // Its purge line counts days from now.
        return false;
    case Card::header:
        // Only whether the item is in the trash counts here, not since when; the kind card
        // compares deletedAt itself.
        return before.kind == after.kind && before.title == after.title && before.environment == after.environment &&
               before.url == after.url && before.isTrashed() == after.isTrashed() &&
               before.isFavorite == after.isFavorite && before.tags == after.tags;
    case Card::liveCode:
        return before.totpURI == after.totpURI;
    // The ssh, database, card and passkey parts are compared by value whatever the kind, so all
    // four must be dereferenceable in both versions, even for a login. Notes count for a secure
    // note only: when a login's notes change, its kind card stays and just the notes card is
    // updated.
    case Card::kind:
        // What the kind cards show, and what their actions read from the version they were made with.
        return before.kind == after.kind && before.title == after.title && before.username == after.username &&
               before.password == after.password && before.url == after.url && before.totpURI == after.totpURI &&
               std::equal(before.envEntries.begin(), before.envEntries.end(), after.envEntries.begin(),
                          after.envEntries.end(),
                          [](const EnvEntry& a, const EnvEntry& b) {
                              // With both ends given, std::equal also reports lists of different
                              // length as unequal, so an added or removed entry is noticed. Order
                              // matters too: A, B against B, A fails at the first pair, and the
                              // card is made again in the new order.
                              return a.id == b.id && a.key == b.key && a.value == b.value &&
                                     a.isSecret == b.isSecret && a.comment == b.comment;
                          }) &&
               *before.ssh == *after.ssh && *before.database == *after.database && *before.card == *after.card &&
               *before.passkey == *after.passkey && before.environment == after.environment &&
               before.deletedAt == after.deletedAt &&
               (after.kind != VaultItemKind::secureNote || before.notes == after.notes);
    case Card::customFields:
        return std::equal(before.customFields.begin(), before.customFields.end(), after.customFields.begin(),
                          after.customFields.end(), [](const CustomSecretField& a, const CustomSecretField& b) {
                              // The copy handler in customFieldsCard captures the label, the value
                              // and isConcealed, so a change in one of them needs a new handler as
                              // well as a new text.
                              return a.id == b.id && a.label == b.label && a.value == b.value &&
                                     a.isConcealed == b.isConcealed;
                          });
    case Card::attachments:
        return before.isTrashed() == after.isTrashed() &&
               std::equal(before.attachments.begin(), before.attachments.end(), after.attachments.begin(),
                          after.attachments.end(), [](const VaultAttachment& a, const VaultAttachment& b) {
                              // The chain stops at the first difference, so the attachment's bytes
                              // are compared only when id, name, type, size and hash already
                              // agree.
                              return a.id == b.id && a.filename == b.filename && a.mimeType == b.mimeType &&
                                     a.sizeBytes == b.sizeBytes && a.sha256 == b.sha256 && a.data == b.data &&
                                     a.addedAt == b.addedAt;
                          });
    case Card::notes:
        return before.notes == after.notes;
    case Card::history:
        return std::equal(before.passwordHistory.begin(), before.passwordHistory.end(),
                          after.passwordHistory.begin(), after.passwordHistory.end(),
                          [](const PasswordHistoryEntry& a, const PasswordHistoryEntry& b) {
                              // A password change that adds an entry, say from 2 to 3, already
                              // fails on length. updateCardTexts can then still keep the card if
                              // it is folded.
                              return a.id == b.id && a.value == b.value && a.changedAt == b.changedAt;
                          });
    case Card::footer:
        return before.createdAt == after.createdAt && before.updatedAt == after.updatedAt;
    }
    return false;
}

// Called by updatePage once cardUnchanged has said no, and while m_shownItem is still the earlier
// version; it is replaced only after all cards are done. True leaves the card in its place with
// the new texts. False makes the caller remove it and build another, which is also the way out
// when a named child is not found.
bool VaultItemDetailView::updateCardTexts(Card card, QWidget* shown, const VaultItem& item)
{
    if (card == Card::notes) {
        // The notes card's one text is a WrappedText, which has no meta-object of its own.
        auto* notes = static_cast<VaultBrowseLook::WrappedText*>(shown->findChild<QTextEdit*>(QStringLiteral("detail-notes")));
        if (notes == nullptr) {
            return false;
        }
        // The text goes through itemLines just as in notesCard, so an updated card reads the same
        // as a new one. The cast above is unchecked, so the name "detail-notes" must stay on a
        // WrappedText.
        notes->setText(VornWidgetText::itemLines(item.notes));
        return true;
    }
    if (card == Card::kind) {
        // A new password alone. A kind's card shows the password only in its password block, which takes the new
        // one; a card without that block never reads it.
        VaultItem samePassword = item;
        // With the shown password put into the copy, the comparison sees every difference except
        // that one. If only the password changed, the versions compare equal and the block gets
        // the new secret; if the title changed as well, they differ and the whole card is made
        // again.
        samePassword.password = m_shownItem->password;
        if (!cardUnchanged(card, *m_shownItem, samePassword)) {
            return false;
        }
        // The block has no meta-object of its own.
        if (auto* password = static_cast<VaultSecretPasswordBlock*>(
                shown->findChild<QWidget*>(QString::fromUtf8(VaultSecretPasswordBlock::objectNameInCard)))) {
            password->setSecret(item.password);
        }
        return true;
    }
    // An open card also holds a row for each entry, with its value, date and copy handler, so it
    // falls through to the final false and is made again.
    if (card == Card::history && !m_uiState->showHistory()) {
        // Folded, the card shows only its title with the count; its toggle reads nothing of the item.
        auto* toggle = static_cast<VaultBrowseLook::PlainButton*>(
            shown->findChild<QPushButton*>(historyToggleName()));
        if (toggle == nullptr) {
            return false;
        }
        // An entry edited without a change in the count passes here too; the title is then simply
        // set to the same text again.
        toggle->setLabel(qt(VaultBrowseText::historyTitle(item.passwordHistory.size(), m_settingsAndLinks.language())));
        return true;
    }
    if (card == Card::footer) {
        // Both labels are looked up before either is changed, so a false return never leaves the
        // footer half updated.
        auto* created = shown->findChild<QLabel*>(QStringLiteral("detail-created"));
        auto* updated = shown->findChild<QLabel*>(QStringLiteral("detail-updated"));
        if (created == nullptr || updated == nullptr) {
            return false;
        }
        // These two texts must be put together as in metadataFooterCard, or the footer would read
        // differently after an update than after a rebuild.
        created->setText(qt(m_settingsAndLinks.t("Created", "Oluşturuldu")) + QStringLiteral(": ") +
                         detailDateText(item.createdAt, m_settingsAndLinks.language()));
        updated->setText(qt(m_settingsAndLinks.t("Updated", "Güncellendi")) + QStringLiteral(": ") +
                         detailDateText(item.updatedAt, m_settingsAndLinks.language()));
        return true;
    }
    return false;
}

// Puts the message and the two buttons into separate containers, so that AdaptiveRow can arrange
// them as two units.
QWidget* VaultItemDetailView::trashedBanner(const VaultItem& item, QWidget* parent)
{
    VornGlassCard* card = detailCard(parent, 14, 0);
    card->setAccessibleName(qt(m_settingsAndLinks.t("In the Trash", "Çöp Kutusunda")));
    auto* message = new QWidget(card);
    auto* row = new QHBoxLayout(message);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* actions = new QWidget(card);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    // Both containers are still empty at this point. The symbol, texts and buttons are added to
    // their layouts below.
    card->contentLayout()->addWidget(new VaultBrowseLook::AdaptiveRow(message, actions, 12, card));
    row->addWidget(new VaultBrowseLook::SymbolView("trash.fill", 20, VornGlassTokens::danger(), card));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* title =
        VaultBrowseLook::label(qt(m_settingsAndLinks.t("This item is in Trash", "Bu öğe Çöp Kutusu'nda")),
                               VaultBrowseLook::callout, QFont::Bold, Qt::white, false, card);
    title->setWordWrap(true);
    texts->addWidget(title);
    // The number of days is worked out once, while the card is built, which is why cardUnchanged
    // never lets the banner stay.
    QLabel* line = VaultBrowseLook::label(
        qt(VaultBrowseText::trashPurgeLine(VaultBrowseText::purgeDays(item, m_context.now()),
                                           m_settingsAndLinks.language())),
        VaultBrowseLook::caption, QFont::Normal, VornGlassTokens::textSecondary(), false, card);
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto* restore = new VaultBrowseLook::PrimaryButton(
        "arrow.uturn.backward", qt(m_settingsAndLinks.t("Restore", "Geri Yükle")), card);
    // Only the id is captured, so the click restores the version stored at that moment, not the
    // one the banner was built from. If the item is gone, the click does nothing. A rebuild
    // requested by the change is queued, so this button is not replaced during its own click.
    connect(restore, &QPushButton::clicked, &m_items, [this, id = item.id] {
        if (const std::optional<VaultItem> current = m_items.storedItem(id)) {
            m_items.restoreFromTrash(*current);
        }
    });
    buttons->addWidget(restore);
    auto* remove = new VaultBrowseLook::GlassButton(
        "trash.slash", qt(m_settingsAndLinks.t("Delete Forever", "Kalıcı Sil")), false, card);
    // The same lookup by id as for Restore: the stored version is the one deleted, and an item
    // that is already gone is left alone.
    connect(remove, &QPushButton::clicked, &m_items, [this, id = item.id] {
        if (const std::optional<VaultItem> current = m_items.storedItem(id)) {
            m_items.permanentlyDeleteItem(*current);
        }
    });
    buttons->addWidget(remove);
    return card;
}

// Picks the card class from the item's kind. Passkey leaves the switch and reaches the return
// below it, as would a value outside the enum, so the result is never null. The secure note and
// passkey cards are not given m_uiState, so no display flag reaches them from here.
QWidget* VaultItemDetailView::kindCard(const VaultItem& item, QWidget* parent)
{
    switch (item.kind) {
    case VaultItemKind::login:
        return new VaultLoginDetailCard(item, m_context, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::envSecret:
        return new VaultEnvBundleDetailCard(item, m_context, m_vaultFiles, m_items, m_tools, m_settingsAndLinks,
                                            *m_uiState, parent);
    case VaultItemKind::sshKey:
        return new VaultSSHKeyDetailCard(item, m_context, m_tools, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::database:
        return new VaultDatabaseDetailCard(item, m_context, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::apiToken:
        return new VaultAPITokenDetailCard(item, m_context, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::secureNote:
        return new VaultSecureNoteDetailCard(item, m_context, m_settingsAndLinks, parent);
    case VaultItemKind::paymentCard:
        return new VaultPaymentCardDetailView(item, m_context, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::passkey:
        break;
    }
    return new VaultPasskeyDetailCard(item, m_context, m_settingsAndLinks, parent);
}

// ---- Common cards.

QWidget* VaultItemDetailView::customFieldsCard(const VaultItem& item, QWidget* parent)
{
    VornGlassCard* card = detailCard(parent, 16, 10);
    card->setAccessibleName(qt(m_settingsAndLinks.t("Custom Fields", "Özel Alanlar")));
    card->contentLayout()->addWidget(
        VaultBrowseLook::label(qt(m_settingsAndLinks.t("Custom Fields", "Özel Alanlar")),
                               VaultBrowseLook::caption, QFont::Bold, VornGlassTokens::textSecondary(), false, card));
    // Rows keep the item's order, and cardShows has already ruled out an empty list. The third
    // argument is true only for a concealed field while revealSecret is off; a plain field gets
    // false either way.
    for (const CustomSecretField& field : item.customFields) {
        // The copy follows whether the field is concealed, not whether it is revealed now.
        card->contentLayout()->addWidget(new VaultFieldRow(
            field.label, field.value, field.isConcealed && !m_uiState->revealSecret(), m_settingsAndLinks.language(),
            [this, label = field.label, value = VaultBrowseText::heldForCopy(field.value), concealed = field.isConcealed] {
                // The handler holds its own value and label, because field refers into an item
                // that need not exist any more when the button is clicked.
                if (concealed) {
                    m_context.copySecret(value->view(), label);
                } else {
                    m_context.copyPlain(value->view(), label);
                }
            },
            card));
    }
    return card;
}

QWidget* VaultItemDetailView::notesCard(const VaultItem& item, QWidget* parent)
{
    VornGlassCard* card = detailCard(parent, 16, 6);
    card->setAccessibleName(qt(m_settingsAndLinks.t("Notes", "Notlar")));
    card->contentLayout()->addWidget(VaultBrowseLook::label(qt(m_settingsAndLinks.t("Notes", "Notlar")),
                                                            VaultBrowseLook::caption, QFont::Bold,
                                                            VornGlassTokens::textSecondary(), false, card));
    auto* notes = new VaultBrowseLook::WrappedText(VornWidgetText::itemLines(item.notes), VaultBrowseLook::font(VaultBrowseLook::callout),
                                                   VornGlassTokens::textPrimary(), true, card);
    notes->setAccessibleName(qt(m_settingsAndLinks.t("Notes", "Notlar")));
    // updateCardTexts finds the text by this name. Without it, each edit of the notes would make
    // the card again.
    notes->setObjectName(QStringLiteral("detail-notes"));
    card->contentLayout()->addWidget(notes);
    return card;
}

// Builds the card folded or open according to showHistory, which is read once. The card never
// refolds itself; a change of the flag brings a new card.
QWidget* VaultItemDetailView::passwordHistoryCard(const VaultItem& item, QWidget* parent)
{
    VornGlassCard* card = detailCard(parent, 14, 6);
    card->setAccessibleName(qt(m_settingsAndLinks.t("Password History", "Parola Geçmişi")));
    const bool expanded = m_uiState->showHistory();
    auto* toggle = new VaultBrowseLook::PlainButton(
        expanded ? "chevron.down" : "chevron.right",
        qt(VaultBrowseText::historyTitle(item.passwordHistory.size(), m_settingsAndLinks.language())),
        VaultBrowseLook::caption, VornGlassTokens::textSecondary(), card);
    toggle->setObjectName(historyToggleName());
    // The click only flips the flag. The full rebuild that follows makes the card with the other
    // chevron, and with or without the rows.
    connect(toggle, &QPushButton::clicked, m_uiState, [this] { m_uiState->setShowHistory(!m_uiState->showHistory()); });
    card->contentLayout()->addWidget(toggle, 0, Qt::AlignLeft);
    // Folded, no row is built and no old password is held by a copy handler. updateCardTexts
    // relies on this when it sets nothing but the count.
    if (!expanded) {
        return card;
    }
    for (const PasswordHistoryEntry& entry : item.passwordHistory) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 4, 0, 0);
        // The reveal flag affects only the text shown. The copy button further down holds the
        // entry's own value, so it copies the full password in either state.
        row->addWidget(VaultBrowseLook::label(VornWidgetText::itemText(VaultBrowseText::historyValue(entry.value, m_uiState->revealSecret())),
                                              VaultBrowseLook::caption, QFont::Normal, VornGlassTokens::textSecondary(),
                                              true, card),
                       1);
        row->addWidget(VaultBrowseLook::label(detailDateText(entry.changedAt, m_settingsAndLinks.language()), VaultBrowseLook::caption2, QFont::Normal,
                                              VornGlassTokens::textMuted(), true, card));
        auto* copy = new VaultBrowseLook::PlainButton("doc.on.doc", QString(), VaultBrowseLook::caption2,
                                                      VornGlassTokens::textSecondary(), card);
        copy->setAccessibleName(qt(m_settingsAndLinks.t("Copy Previous Password", "Önceki Parolayı Kopyala")));
        // The value is held by the handler because entry is a reference into the item passed in. A
        // changed entry gets a new handler, as an open history card is made again when the history
        // differs.
        connect(copy, &QPushButton::clicked, &m_context,
                [this, value = VaultBrowseText::heldForCopy(entry.value)] {
                    m_context.copySecret(value->view(), "Previous Password");
                });
        row->addWidget(copy);
        card->contentLayout()->addLayout(row);
    }
    return card;
}

// A plain widget, not a glass card, with two labels that updateCardTexts can set in place when
// only the dates have moved on.
QWidget* VaultItemDetailView::metadataFooterCard(const VaultItem& item, QWidget* parent)
{
    auto* footer = new QWidget(parent);
    footer->setAccessibleName(qt(m_settingsAndLinks.t("Dates", "Tarihler")));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(4, 0, 4, 0);
    QLabel* created =
        VaultBrowseLook::label(qt(m_settingsAndLinks.t("Created", "Oluşturuldu")) + QStringLiteral(": ") +
                                   detailDateText(item.createdAt, m_settingsAndLinks.language()),
                               VaultBrowseLook::caption2, QFont::Normal, VornGlassTokens::textMuted(), true);
    QLabel* updated =
        VaultBrowseLook::label(qt(m_settingsAndLinks.t("Updated", "Güncellendi")) + QStringLiteral(": ") +
                                   detailDateText(item.updatedAt, m_settingsAndLinks.language()),
                               VaultBrowseLook::caption2, QFont::Normal, VornGlassTokens::textMuted(), true);
    // updateCardTexts looks for both names beneath the footer. findChild searches all levels, so
    // the labels can sit inside the AdaptiveRow instead of directly in the footer.
    created->setObjectName(QStringLiteral("detail-created"));
    updated->setObjectName(QStringLiteral("detail-updated"));
    row->addWidget(new VaultBrowseLook::AdaptiveRow(created, updated, 12, footer));
    return footer;
}
