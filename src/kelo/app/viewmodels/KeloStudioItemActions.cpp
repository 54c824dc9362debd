/*
 * Carries out the user's edits of vault items and their attachments. An edit changes the document
 * through `changeDocument` or `changeStoredItem`, which record it and bring index and lists up to
 * date; then the selection is settled against the new lists and `saveRequested` is emitted. The
 * vault file itself is not written here. The signal carries true where data is taken out for good
 * (permanent deletion, emptying the trash, removing an attachment) and false for the other edits.
 * Duplicating and favouriting go through `upsertItem`, which looks after the password history.
 * Exporting an attachment writes a file the user chose and leaves the document alone.
 */
#include "kelo/app/viewmodels/KeloStudioItems.h"

#include <algorithm>
#include <utility>

#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornFileName.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace {

// Proposed for an attachment whose stored name leaves no file name of its own ("", "..", "/").
constexpr std::string_view fallbackAttachmentName = "attachment";

} // namespace

// ---- Items.


void KeloStudioItems::upsertItem(const VaultItem& item)
{
    m_context.touchActivity();
    // The caller's `updatedAt` is overwritten, and one stamp serves the item, its password change
    // and the history entry, so the three agree exactly.
    VaultItem copy = item;
    const VaultItem::Date stamp = m_context.nowDate();
    copy.updatedAt = stamp;
    bool added = false;

    changeDocument(
        [&](VaultDocument& document) {
            // The id alone decides: a match is replaced where it lies and keeps its place in the
            // document, an unknown id goes in at the front.
            auto stored = std::find_if(document.items.begin(), document.items.end(),
                                       [&](const VaultItem& candidate) { return candidate.id == copy.id; });
            if (stored != document.items.end()) {
                // Canonically equal passwords are one password, as the item's own equality has it.
                if (stored->password.empty() || VornUnicodeText::canonicallyEqual(stored->password, copy.password)) {
                    // History comes from the stored item, whatever the caller's copy holds, so
                    // saving a draft opened earlier cannot drop entries added since. An empty
                    // stored password leaves nothing worth remembering and takes this branch too.
                    copy.passwordHistory = stored->passwordHistory;
                    copy.passwordChangedAt = stored->passwordChangedAt;
                } else {
                    std::vector<PasswordHistoryEntry> history = stored->passwordHistory;
                    PasswordHistoryEntry entry;
                    entry.id = VornUUID::random(*m_context.random());
                    entry.value = stored->password;
                    entry.changedAt = stamp;
                    // Newest first, so the resize below cuts the oldest entry: a history already
                    // at `maxPasswordHistory` grows by one here and loses its last.
                    history.insert(history.begin(), std::move(entry));
                    if (history.size() > VaultItem::maxPasswordHistory) {
                        history.resize(VaultItem::maxPasswordHistory);
                    }
                    copy.passwordHistory = std::move(history);
                    copy.passwordChangedAt = stamp;
                }
                *stored = copy;
            } else {
                // A new item keeps the history it arrives with; a duplicate therefore carries over
                // that of its source.
                document.items.insert(document.items.begin(), copy);
                added = true;
            }
        },
        copy.id);
    // A new item made on an item page is shown there, not kept out of sight by the search that was typed before.
    // A tool page that makes one (a generated key) stays where it is.
    if (added && !m_destination.isToolPage()) {
        // Works only after `changeDocument` has returned: revealing looks the item up in the
        // document and in the remade lists.
        revealItem(copy.id);
    } else {
        setSelectedItemID(copy.id);
    }
    // Sent with the item as stored, its final stamp and history included, not as the caller passed
    // it.
    emit itemStored(copy);
    emit saveRequested(false);
}

void KeloStudioItems::duplicateItem(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    VaultItem copy = item;
    // The fresh id is what makes `upsertItem` insert the copy instead of replacing the source.
    copy.id = VornUUID::random(*m_context.random());
    copy.title = item.title + " (Copy)";
    // A duplicate of a trashed item starts out live.
    copy.deletedAt.reset();
    copy.createdAt = m_context.nowDate();
    copy.updatedAt = copy.createdAt;
    upsertItem(copy);
    m_context.showToast(m_context.t("Duplicated '" + item.title + "'", "'" + item.title + "' çoğaltıldı"), false);
}

void KeloStudioItems::toggleFavorite(const VaultItem& item)
{
    // The flip starts from the stored item, not the caller's, which may be older: writing that one
    // back would undo edits made since. The password is unchanged, so the history stays as it is,
    // but the item gets a new `updatedAt` and becomes the selected one.
    const VaultItem* stored = findItem(item.id);
    if (stored == nullptr || stored->isTrashed()) {
        return;
    }
    VaultItem flipped = *stored;
    flipped.isFavorite = !flipped.isFavorite;
    upsertItem(flipped);
}

void KeloStudioItems::moveToTrash(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    m_context.touchActivity();
    if (findItem(item.id) == nullptr) {
        return;
    }
    // Trashing only sets `deletedAt`; the item stays in the document with all its data, which is
    // what lets `restoreFromTrash` undo it by clearing the date.
    changeStoredItem(item.id, [&](VaultItem& stored) { stored.deletedAt = m_context.nowDate(); });
    // Comes after the change, when the list has been made again and its first entry is a current
    // one. Another item's selection is left alone.
    if (m_selectedItemID == item.id) {
        selectFirstFilteredItem();
    }
    emit saveRequested(false);
    m_context.showToast(m_context.t("Moved '" + item.title + "' to Trash (auto-purges in 30 days)",
                                    "'" + item.title + "' Çöp Kutusu'na taşındı (30 gün sonra silinir)"),
                        false);
}

void KeloStudioItems::restoreFromTrash(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    m_context.touchActivity();
    if (findItem(item.id) == nullptr) {
        return;
    }
    changeStoredItem(item.id, [](VaultItem& stored) { stored.deletedAt.reset(); });
    // On the trash page the restored item has just left the list, so the selection moves to the
    // first one remaining; on another page the restored item itself is selected.
    if (m_destination == KeloSidebarDestination::trash()) {
        selectFirstFilteredItem();
    } else {
        setSelectedItemID(item.id);
    }
    emit saveRequested(false);
    m_context.showToast(
        m_context.t("Restored '" + item.title + "' from Trash", "'" + item.title + "' Çöp Kutusu'ndan geri yüklendi"),
        false);
}

void KeloStudioItems::permanentlyDeleteItem(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    m_context.touchActivity();
    // Passing the id lets the change be recorded and indexed for this one item, without comparing
    // the whole document.
    changeDocument(
        [&](VaultDocument& document) {
            std::erase_if(document.items, [&](const VaultItem& candidate) { return candidate.id == item.id; });
        },
        item.id);
    if (m_selectedItemID == item.id) {
        selectFirstFilteredItem();
    }
    emit saveRequested(true);
    m_context.showToast(
        m_context.t("Permanently deleted '" + item.title + "'", "'" + item.title + "' kalıcı olarak silindi"), false);
}

// Deleting takes two steps: a live item goes to the trash, and a trashed one is removed for good.
// The item as passed in decides which, not the stored one.
void KeloStudioItems::deleteItem(const VaultItem& item)
{
    if (item.isTrashed()) {
        permanentlyDeleteItem(item);
    } else {
        moveToTrash(item);
    }
}

void KeloStudioItems::emptyTrash()
{
    m_context.touchActivity();
    // Read before the change, because the counts are made again with the lists; afterwards it
    // could no longer tell the toast how many items went.
    const std::int64_t removed = m_trashedCount;
    if (removed < 1) {
        return;
    }
    // No single id is given, since several items may go: the recording then compares the document
    // before and after and notes each removed item.
    changeDocument(
        [&](VaultDocument& document) {
            std::erase_if(document.items, [](const VaultItem& candidate) { return candidate.isTrashed(); });
        },
        std::nullopt);
    // The trash page has nothing left to select.
    if (m_destination == KeloSidebarDestination::trash()) {
        setSelectedItemID(std::nullopt);
    }
    emit saveRequested(true);
    const std::string count = std::to_string(removed);
    m_context.showToast(
        m_context.t("Emptied Trash (" + count + " items removed)", "Çöp Kutusu boşaltıldı (" + count + " öğe silindi)"),
        false);
}

// ---- Attachments.

void KeloStudioItems::presentAddAttachmentPanel(const VornUUID& itemID)
{
    // Without a file dialog port there is no way to ask, and the call does nothing.
    if (!m_context.ports().fileDialogs) {
        return;
    }
    VornFileDialogs::OpenRequest request;
    request.title =
        m_context.t("Attach File to Encrypted Vault (Max 10 MB)", "Şifreli Kasaya Dosya Ekle (Maks. 10 MB)");
    const std::optional<Path> chosen = m_context.ports().fileDialogs->chooseFile(request);
    if (chosen) {
        addAttachment(*chosen, itemID);
    }
}

void KeloStudioItems::addAttachment(const Path& file, const VornUUID& itemID)
{
    // Checked before the file is read, so a closed session or an unknown item costs no work and
    // shows no toast.
    if (!m_sessionOpen || findItem(itemID) == nullptr) {
        return;
    }
    m_context.touchActivity();
    VaultAttachment attachment;
    try {
        // `make` reports a file it cannot take by throwing. The document is still untouched then,
        // so showing the error is enough and no save is asked for.
        attachment = VaultAttachment::make(file, *m_context.clock(), *m_context.random());
    } catch (...) {
        m_context.showToast(m_context.describe(std::current_exception()), true);
        return;
    }
    // Name and size are taken now because the attachment is moved into the item two lines on. That
    // move is sound because `changeStoredItem` runs its callback at most once, for the first item
    // with the id.
    const std::string name = attachment.filename;
    const std::string size = VornByteFormatter::format(attachment.sizeBytes);
    changeStoredItem(itemID, [&](VaultItem& stored) { stored.attachments.push_back(std::move(attachment)); });
    emit saveRequested(false);
    m_context.showToast(m_context.t("Encrypted & attached '" + name + "' (" + size + ")",
                                    "'" + name + "' şifrelenerek eklendi (" + size + ")"),
                        false);
}

void KeloStudioItems::removeAttachment(const VornUUID& attachmentID, const VornUUID& itemID)
{
    if (!m_sessionOpen || findItem(itemID) == nullptr) {
        return;
    }
    m_context.touchActivity();
    // The attachment is looked for in this one item only, so another item holding an attachment
    // with the same id keeps it.
    changeStoredItem(itemID, [&](VaultItem& stored) {
        std::erase_if(stored.attachments,
                      [&](const VaultAttachment& attachment) { return attachment.id == attachmentID; });
    });
    emit saveRequested(true);
    m_context.showToast(m_context.t("Removed attachment", "Ek dosya kaldırıldı"), false);
}

void KeloStudioItems::exportAttachment(const VaultAttachment& attachment)
{
    m_context.touchActivity();
    if (!m_context.ports().fileDialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = m_context.t("Export Encrypted Attachment", "Şifreli Ek Dosyayı Kaydet");
    // The stored name came with the vault, from whoever made it: it proposes a file name in the user's home folder,
    // never a folder of its own.
    request.proposedName = VornFileName::plain(attachment.filename, fallbackAttachmentName);
    request.folder = m_context.ports().homeDirectory;
    const std::optional<Path> target = m_context.ports().fileDialogs->chooseSaveLocation(request);
    // No target means the user cancelled the panel; an empty path is treated the same way.
    if (!target || target->empty()) {
        return;
    }
    try {
        // A failed write ends in an error toast, and the success toast below is not reached.
        VaultStore::atomicWritePrivate(attachment.data, *target, VornPrivateFile::FolderOwner::user);
    } catch (...) {
        m_context.showToast(m_context.describe(std::current_exception()), true);
        return;
    }
    // The toast names the file as written, which the user may have renamed in the panel.
    const std::string written = VornVisibleText::line(target->filename().string());
    m_context.showToast(m_context.t("Saved '" + written + "' with 0600 permissions",
                                    "'" + written + "' 0600 izinleriyle kaydedildi"),
                        false);
}
