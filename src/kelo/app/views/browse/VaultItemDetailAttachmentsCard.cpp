/*
 * Builds, once in the constructor, the card that lists an item's attachments. Everything shown is
 * read from the item at that moment and nothing here listens for later changes, so a changed item
 * needs a new card. Clicks go outwards: checksum copies to the context; adding, saving and
 * removing to the items part, with the ids or values they need copied into each handler. A single
 * trashed flag decides in two places whether the set of attachments can be changed.
 */
#include "kelo/app/views/browse/VaultItemDetailAttachmentsCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolLabel.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolView.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

VaultItemDetailAttachmentsCard::VaultItemDetailAttachmentsCard(const VaultItem& item, KeloStudioContext& context,
                                                               KeloStudioItems& items,
                                                               KeloStudioSettingsAndLinks& settingsAndLinks,
                                                               QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    using VaultBrowseLook::qt;

    contentLayout()->setSpacing(10);
    setAccessibleName(qt(settingsAndLinks.t("Attachments", "Ekler")));
    // Read once for both the add button and the remove button of each row, so the two can't
    // disagree. Copying a checksum and saving a file stay available in the trash.
    const bool trashed = item.isTrashed();
    auto* heading = new QHBoxLayout();
    heading->addWidget(new VaultBrowseLook::SymbolLabel(
                           "paperclip", qt(VaultBrowseText::attachmentsTitle(item.attachments.size(), settingsAndLinks.language())),
                           VaultBrowseLook::caption, QFont::Bold, VaultBrowseLook::accent(), this),
                       1);
    if (!trashed) {
        auto* add = new VaultBrowseLook::GlassButton("plus", qt(settingsAndLinks.t("Add File…", "Dosya Ekle…")), true,
                                                     this, VaultBrowseLook::caption2);
        // The id is copied because item is a reference that need not outlive the constructor,
        // while a click may come much later. With items as the context object, Qt drops the
        // connection if items is destroyed first.
        connect(add, &QPushButton::clicked, &items, [&items, id = item.id] { items.presentAddAttachmentPanel(id); });
        heading->addWidget(add, 0, Qt::AlignVCenter);
    }
    contentLayout()->addLayout(heading);
    // An empty list ends the constructor at the hint, so a part meant for both states has to be
    // added above this point.
    if (item.attachments.empty()) {
        QLabel* hint = VaultBrowseLook::label(
            qt(settingsAndLinks.t(
                "Attach certificates (.pem, .p12), recovery codes, or documents (up to 10 MB) — encrypted "
                "inside .vornvault.",
                "Sertifika (.pem, .p12), kurtarma kodu veya belge ekleyin (maks. 10 MB) — .vornvault "
                "içinde şifrelenir.")),
            VaultBrowseLook::caption2, QFont::Normal, VornGlassTokens::textMuted(), false, this);
        hint->setWordWrap(true);
        contentLayout()->addWidget(hint);
        return;
    }
    for (const VaultAttachment& attachment : item.attachments) {
        auto* row = new VornGlassCard(9, 8, this);
        row->setAccessibleName(VornWidgetText::itemText(attachment.filename));
        auto* line = new QHBoxLayout();
        line->setSpacing(10);
        row->contentLayout()->addLayout(line);
        line->addWidget(new VaultBrowseLook::SymbolView("doc.fill", 16, VaultBrowseLook::accent(), row));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        // Eliding in the middle keeps both the start of a long name and its extension visible.
        texts->addWidget(VaultBrowseLook::elidedLabel(VornWidgetText::itemText(attachment.filename), VaultBrowseLook::callout, QFont::Medium,
                                                      Qt::white, false, Qt::ElideMiddle, row));
        texts->addWidget(VaultBrowseLook::elidedLabel(
            qt(VaultBrowseText::attachmentFacts(attachment.sizeBytes, attachment.sha256)), VaultBrowseLook::caption2,
            QFont::Normal, VornGlassTokens::textMuted(), true, Qt::ElideRight, row));
        line->addLayout(texts, 1);
        auto* checksum = new VaultBrowseLook::GlassButton("number", QString(), false, row, VaultBrowseLook::caption2);
        checksum->setToolTip(qt(settingsAndLinks.t("Copy SHA-256 checksum", "SHA-256 özetini kopyala")));
        // The button has a symbol but no text, so the tooltip doubles as its name for a screen
        // reader.
        checksum->setAccessibleName(checksum->toolTip());
        // Copies the whole stored digest, not the facts line beside it, which may be cut off at
        // the right.
        connect(checksum, &QPushButton::clicked, &context,
                [&context, digest = attachment.sha256] { context.copyPlain(digest, "SHA-256"); });
        line->addWidget(checksum);
        auto* save = new VaultBrowseLook::GlassButton("square.and.arrow.down", qt(settingsAndLinks.t("Save", "Kaydet")),
                                                      true, row, VaultBrowseLook::caption2);
        // Captures a copy of the whole attachment, since exportAttachment takes the record and not
        // an id. The loop variable refers into the item and must not be captured by reference.
        connect(save, &QPushButton::clicked, &items, [&items, attachment] { items.exportAttachment(attachment); });
        line->addWidget(save);
        if (!trashed) {
            auto* remove = new VaultBrowseLook::GlassButton("trash", QString(), false, row, VaultBrowseLook::caption2);
            remove->setSymbolColour(VornGlassTokens::danger());
            remove->setAccessibleName(qt(settingsAndLinks.t("Remove attachment", "Eki kaldır")));
            // removeAttachment takes the attachment's id first and the item's second; the named
            // captures keep the two apart.
            connect(remove, &QPushButton::clicked, &items,
                    [&items, attachmentID = attachment.id, itemID = item.id] {
                        items.removeAttachment(attachmentID, itemID);
                    });
            line->addWidget(remove);
        }
        contentLayout()->addWidget(row);
    }
}
