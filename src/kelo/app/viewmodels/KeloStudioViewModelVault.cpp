/*
 * Runs a vault session from unlock, creation or recovery to the lock, with item changes, saves and
 * password changes between. finishUnlock opens a session and closeSession ends it, so key and
 * document change together; a rotation alone swaps the key inside an open session. Unlocks,
 * creates, recoveries and locks raise m_sessionGeneration, and a key that comes back under an
 * older number is wiped. Changes go through changeDocument or changeStoredItem, then persistVault,
 * which raises m_documentRevision and hands document and key to the save coordinator. The revision
 * shows a finished rotation whether edits came in meanwhile.
 */
#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <utility>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/models/VaultEncodingError.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "kelo/core/services/VaultDemoFactory.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

// Thrown by a create that finds something at the chosen path: a vault is never created over another file.
class VaultFileOccupiedError final : public std::runtime_error {
public:
    // The user does not see this text: createNewVault recognises the type and shows a translated
    // message.
    VaultFileOccupiedError() : std::runtime_error("A file already exists at the chosen vault path") {}
};

// Claims the path for a new vault: creates it empty, exclusively, without following a link. Refuses when
// anything is there or the path cannot be examined. The new vault is later renamed over this empty file.
void reserveNewVaultFile(const std::filesystem::path& vault)
{
    // O_CREAT with O_EXCL makes looking and creating one step, so two creates cannot both claim
    // the path; it also refuses a symbolic link, even one that leads nowhere. Mode 0600 leaves the
    // file to its owner, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int descriptor = ::open(vault.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        // Both codes mean that something is already at the path. Other failures, such as a missing
        // folder or no permission, keep their errno and are described as system errors.
        if (errno == EEXIST || errno == ELOOP) {
            throw VaultFileOccupiedError();
        }
        throw std::system_error(errno, std::generic_category(), "Cannot create the vault file");
    }
    ::close(descriptor);
}

// Removes the reservation of a create that failed, only while it is still the empty file it made.
void releaseNewVaultFile(const std::filesystem::path& vault) noexcept
{
    // lstat looks at a link itself, which then fails the test for a regular file. A file with
    // content stays, since it is no longer the empty reservation. Failures are ignored: this runs
    // while another error is being handled and must not throw.
    struct stat info {};
    if (::lstat(vault.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        ::unlink(vault.c_str());
    }
}

// The item of the document that cannot be written as the vault's JSON, with where in it; none when all can.
std::optional<std::pair<const VaultItem*, std::string>> firstUnencodableItem(const VaultDocument& document)
{
    // Writes each item to its own throwaway writer and cares only whether that throws, so the
    // reported path starts at the item. Exceptions of other types pass through. The returned
    // pointer leads into the given document and is good only until that changes.
    for (const VaultItem& item : document.items) {
        try {
            VaultJsonWriter counter;
            item.writeJson(counter);
        } catch (const VaultEncodingError& error) {
            return std::make_pair(&item, error.path());
        }
    }
    return std::nullopt;
}

// An exception_ptr can be examined only by throwing it again. It must not be null, because
// rethrowing a null one is undefined.
bool isZeroizedKeyError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VaultCryptoError& e) {
        return e.errorCase() == VaultCryptoError::Case::sessionKeyZeroized;
    } catch (...) {
        return false;
    }
}

} // namespace

void KeloStudioViewModel::retireKey(const std::shared_ptr<VaultSessionKey>& key) noexcept
{
    // Null is allowed, so a failure path can call this before any key was made. The wipe reaches
    // each holder of the pointer, including saves still queued with it; a caller must wait for
    // those first or save again under another key.
    if (key) {
        key->zeroize();
    }
}

VaultItem* KeloStudioViewModel::findItem(const VornUUID& id)
{
    // The pointer leads into the current document and must not be kept across a change or a lock.
    // Changes belong in changeDocument or changeStoredItem, because a save or an audit may be
    // sharing the document.
    for (VaultItem& item : m_document->items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

void KeloStudioViewModel::selectFirstFilteredItem()
{
    // Reads the filtered list, so that must already match the document; when it is empty the
    // selection is cleared.
    setSelectedItemID(m_filteredItems.empty() ? std::nullopt : std::optional<VornUUID>(m_filteredItems.front().id));
}

std::shared_ptr<VaultSessionKey> KeloStudioViewModel::currentSessionKey() const
{
    // A share of the key, not a copy: once the session retires it, the holder has a wiped key.
    return m_isUnlocked ? m_sessionKey : nullptr;
}

// ---- Unlock.

void KeloStudioViewModel::unlockVault(std::string_view masterPassword)
{
    // Opens the vault on a worker and enters the session in the posted part. An empty password is
    // turned away before the generation is raised, so it does not disturb an unlock already
    // running.
    if (masterPassword.empty()) {
        setLockErrorMessage(t("Enter your master password.", "Ana parolanızı girin."));
        return;
    }
    setLockErrorMessage(std::nullopt);
    setIsUnlocking(true);
    const Path url = m_activeVaultURL;
    // Raised, not just read: a second unlock makes the first one obsolete. If the first took
    // number 5 and the second 6, the result carrying 5 is dropped and its key wiped.
    const std::uint64_t generation = ++m_sessionGeneration;
    // The demo password is published: a vault it opens is flagged every time until the password is rotated.
    const bool demoPassword = !m_demoVaultPassword.empty() && masterPassword == m_demoVaultPassword;
    // The caller's view is valid only during this call, so the worker gets its own copy in a
    // secure buffer.
    auto password = std::make_shared<VornSecureBuffer>(masterPassword);
    runInBackground([this, store = m_vaultStore, opener = m_ports.openVault, url, password, generation, demoPassword]() {
        try {
            auto opened = std::make_shared<VaultCryptoEngine::DocumentOpenResult>(opener(*store, url, password->view()));
            // A recovery key made by a password change and not yet confirmed is shown again.
            auto pendingKey = std::make_shared<std::optional<VornSecureBuffer>>(
                VaultRecoveryKeyslot(*store).pendingRecoveryKey(url, *opened->sessionKey));
            postToSelf([this, opened, pendingKey, url, generation, demoPassword]() {
                if (generation != m_sessionGeneration) {
                    // Locked, switched or superseded meanwhile: this key never becomes the session's.
                    retireKey(opened->sessionKey);
                    return;
                }
                // Counted before the document is moved into finishUnlock; the log line needs the
                // number afterwards.
                const std::size_t itemCount = opened->document.items.size();
                setVaultExists(true);
                recordRecentVault(url);
                finishUnlock(std::move(opened->document), opened->sessionKey);
                if (pendingKey->has_value()) {
                    setHasRecoveryKeyslot(true);
                    setGeneratedRecoveryKey(std::move(*pendingKey));
                }
                if (demoPassword) {
                    setDemoPasswordBanner(m_demoVaultPassword);
                }
                m_logger->info("Vault unlocked (" + std::to_string(itemCount) + " items)", "vault");
            });
        } catch (...) {
            postUnlockFailure(std::current_exception(), generation, "Vault unlock failed");
        }
    });
}

// The common entry into a session for unlock, create and recovery. Key and document come first,
// then the caches built from them, then the selection and the runner's bundle, which read those
// caches, and last the audit, the tile and a save if one is needed.
void KeloStudioViewModel::finishUnlock(VaultDocument document, std::shared_ptr<VaultSessionKey> sessionKey)
{
    // The key of a session still open is wiped here. The comparison matters: if the same key
    // object came in again, wiping it would leave the new session without a usable key.
    if (m_sessionKey && m_sessionKey != sessionKey) {
        retireKey(m_sessionKey);
    }
    m_sessionKey = std::move(sessionKey);

    // Done before the document is set, so expired items never reach the lists, the selection or
    // the audit.
    const std::int64_t purged = document.purgeExpiredTrash(now(), trashRetentionDays);
    setDocument(std::move(document));
    setIsUnlocked(true);
    setIsUnlocking(false);
    setLockErrorMessage(std::nullopt);
    recomputeAllCaches();

    selectFirstFilteredItem();
    // Takes the first bundle from the cached list, or none, so an id from an earlier vault does
    // not stay chosen.
    setEnvRunnerItemID(m_envSecretItems.empty() ? std::nullopt
                                                : std::optional<VornUUID>(m_envSecretItems.front().id));

    touchActivity();
    syncAutoLockTimerState();
    // Needs setIsUnlocked(true) from above, because the audit returns at once for a locked vault.
    refreshDidezoriroAudit(false);
    refreshSSHStudio();
    publishLiveTile();

    if (purged > 0) {
        m_logger->info("Auto-purged " + std::to_string(purged) + " trashed items older than 30 days", "trash");
        // Saved only when something was purged; an unlock that changes nothing does not rewrite
        // the vault file.
        persistVault(false);
    }
}

void KeloStudioViewModel::recordRecentVault(const Path& url)
{
    // Adds the vault to the recent list and remembers it as the active one. Settings are written
    // only when the list or the saved path really changes, so unlocking the same vault again
    // writes nothing.
    std::vector<std::string> paths;
    paths.reserve(m_recentVaultURLs.size());
    for (const Path& recent : m_recentVaultURLs) {
        paths.push_back(recent.string());
    }
    std::vector<Path> normalized = normalizeRecentVaultURLs(paths, url);
    // The saved active vault may lag behind the active file while that had no vault yet.
    if (normalized != m_recentVaultURLs || m_settings.activeVaultPath != url.string()) {
        setRecentVaultURLs(std::move(normalized));
        persistSettings();
    }
}

// ---- Create.

void KeloStudioViewModel::createNewVault(std::string_view vaultName, std::string_view masterPassword,
                                         bool loadDemoItems, std::optional<std::string> shownPasswordHint)
{
    // Prepares the document here. The worker then claims the path, writes the vault and adds its
    // recovery keyslot, in that order, and the posted part opens the session without a second
    // unlock.
    if (masterPassword.empty()) {
        setLockErrorMessage(t("Master password cannot be empty.", "Ana parola boş olamaz."));
        return;
    }
    setLockErrorMessage(std::nullopt);
    setIsUnlocking(true);
    const Path url = m_activeVaultURL;
    const std::string name = VornUnicodeText::trimmed(vaultName);

    VaultDocument document;
    if (loadDemoItems) {
        document = VaultDemoFactory::makeDemoDocument(now(), *m_clock, *m_random);
    } else {
        document = makePlaceholderDocument();
    }
    // A blank name keeps the one that came with the demo or placeholder document.
    if (!name.empty()) {
        document.vaultName = name;
    }

    const std::uint64_t generation = ++m_sessionGeneration;
    auto password = std::make_shared<VornSecureBuffer>(masterPassword);
    // Shared by the worker, which reads it, and the posted part, which moves it out. The two do
    // not overlap, since posting is the worker's last step.
    auto payload = std::make_shared<VaultDocument>(std::move(document));
    runInBackground([this, store = m_vaultStore, random = m_random, url, password, payload, generation, loadDemoItems,
                     hint = std::move(shownPasswordHint)]() {
        std::shared_ptr<VaultSessionKey> key;
        // True only while the path holds the empty file made here; the failure branch may remove
        // the file in that state alone.
        bool reserved = false;
        try {
            // Comes before the reservation, because open creates the file but not a missing
            // folder.
            VaultStore::ensurePrivateDirectory(url.parent_path());
            reserveNewVaultFile(url);
            reserved = true;
            VaultStore::CreatedVault created = store->createAndSaveVault(*payload, password->view(), url, false);
            // From here on the path holds a real vault. If the keyslot below fails, the vault must
            // stay, so the reservation no longer counts as ours to remove.
            reserved = false;
            // Kept outside the try block, so the failure branch can wipe it when the keyslot step
            // throws.
            key = created.sessionKey;
            auto recoveryKey = std::make_shared<VornSecureBuffer>(RecoveryKeyCodec::generate(*random));
            // Written before the key is shown, so a recovery key the user sees already has its
            // keyslot on disk.
            VaultRecoveryKeyslot(*store).saveRecoveryKeyslot(password->view(), recoveryKey->view(), url);
            postToSelf([this, payload, key, recoveryKey, url, generation, loadDemoItems, hint]() {
                if (generation != m_sessionGeneration) {
                    retireKey(key);
                    // The vault was written although its session is not opened. The active path
                    // may be another one by now, so the question is asked for that path and not
                    // for url.
                    setVaultExists(m_vaultStore->vaultExists(m_activeVaultURL));
                    return;
                }
                setVaultExists(true);
                recordRecentVault(url);
                finishUnlock(std::move(*payload), key);
                setHasRecoveryKeyslot(true);
                setGeneratedRecoveryKey(std::move(*recoveryKey));
                // For the instant demo vault this is its password; for a create without a hint it
                // clears a banner left from before.
                setDemoPasswordBanner(hint);
                showToast(loadDemoItems ? t("Demo Vault created & encrypted (AES-256-GCM)",
                                            "Demo Kasa oluşturuldu ve şifrelendi (AES-256-GCM)")
                                        : t("Vault created & encrypted (AES-256-GCM)",
                                            "Kasa oluşturuldu ve şifrelendi (AES-256-GCM)"),
                          false);
                // Only the file name is logged, not the folder it lies in.
                m_logger->info("Created encrypted vault + recovery keyslot at " + url.filename().string(), "vault");
            });
        } catch (...) {
            // Kept as a pointer, because the posted part runs after this handler has ended.
            const std::exception_ptr error = std::current_exception();
            if (reserved) {
                releaseNewVaultFile(url);
            }
            retireKey(key);
            postToSelf([this, error, generation]() {
                if (generation != m_sessionGeneration) {
                    return;
                }
                setIsUnlocking(false);
                // A vault written before a later step failed is there now; the lock screen offers to unlock it.
                setVaultExists(m_vaultStore->vaultExists(m_activeVaultURL));
                std::string message;
                try {
                    // Thrown again to choose the text by type. VaultFileOccupiedError exists only
                    // in this source, so the general error text cannot know it.
                    std::rethrow_exception(error);
                } catch (const VaultFileOccupiedError&) {
                    message = t("A file already exists at this location. Choose another name or open that vault.",
                                "Bu konumda zaten bir dosya var. Başka bir ad seçin ya da o kasayı açın.");
                } catch (...) {
                    message = KeloErrorText::describe(error, m_language);
                }
                setLockErrorMessage(std::move(message));
            });
        }
    });
}

void KeloStudioViewModel::createInstantDemoVault()
{
    // One copy serves as password and as hint, so the banner shows exactly what opens the vault.
    const std::string password = m_demoVaultPassword;
    createNewVault(VaultDemoFactory::vaultName, password, true, password);
}

// ---- Switch, lock, save.

void KeloStudioViewModel::switchVaultFile(const Path& url)
{
    // Locking must come before the path changes. A rotation still running is finished inside the
    // lock and may save once more, and that save takes m_activeVaultURL, which has to be the old
    // file still.
    lockVault(std::string("switch vault"));
    setActiveVaultURL(url);
    setVaultExists(m_vaultStore->vaultExists(url));
    setHasRecoveryKeyslot(VaultRecoveryKeyslot(*m_vaultStore).hasRecoveryKeyslot(url));
    // Cleared at once, so the old file's enrolment is not shown for the new one while the refresh
    // below is on its way.
    setTouchIDEnrolledForVault(false);
    // A file with no vault yet (a path from the command line, a new file name) is remembered only once a vault is
    // created there: until then the saved active vault and the recent list keep pointing at real vaults.
    if (m_vaultExists) {
        recordRecentVault(url);
        persistSettings();
    }
    refreshBiometricStatusAsync();
}

void KeloStudioViewModel::lockVault(std::optional<std::string> reason)
{
    // The session is closed when this returns; only the wiping of the key is left to the
    // background. A vault that was already locked gives no key and starts no task.
    std::shared_ptr<VaultSessionKey> key = closeSession(reason);
    if (key) {
        // Saves asked for before the lock still write with the live key; only then is it wiped.
        runInBackground([coordinator = m_persistenceCoordinator.get(), key]() {
            // This uses a plain pointer to the coordinator, so the coordinator must live until the
            // background work has ended.
            coordinator->waitForIdle();
            key->zeroize();
        });
    }
}

void KeloStudioViewModel::lockVaultBeforeSleep(std::string reason)
{
    const std::shared_ptr<VaultSessionKey> key = closeSession(reason);
    // The machine may sleep as soon as this returns: the saves queued so far are written with the key, then it
    // is wiped here, not in a task that might run after the machine woke up again.
    m_persistenceCoordinator->waitForIdle();
    retireKey(key);
}

// Ends the session and returns its key still usable, because queued saves may need it; the caller
// must wipe it once they are written. It can also be called with no session open, for example
// before switching files: the state is reset in the same way and the result is null.
std::shared_ptr<VaultSessionKey> KeloStudioViewModel::closeSession(const std::optional<std::string>& reason)
{
    // Must come before the generation is raised below, or finishRotation would take its own result
    // for that of another session and throw the new key away.
    if (m_rotationInFlight) {
        // A rotation is short; its new key and the edits made meanwhile must reach the disk before the lock.
        finishRotation();
    }
    m_autoLockTimer.reset();
    if (m_didezoriroTask) {
        m_didezoriroTask->cancel();
        m_didezoriroTask.reset();
    }
    m_auditSession.reset();
    if (m_activeEnvCancellation) {
        // The handle is left in place. The run's posted result finds the generation changed,
        // recognises its own handle and clears it together with the running flag.
        m_activeEnvCancellation->cancel();
    }
    // Every result still on its way belongs to the session that ends here.
    ++m_sessionGeneration;

    std::shared_ptr<VaultSessionKey> key = std::move(m_sessionKey);
    m_sessionKey.reset();

    // A placeholder, not a null pointer: findItem and the command handlers use m_document without
    // testing it.
    setDocument(makePlaceholderDocument());
    setIsUnlocked(false);
    setIsUnlocking(false);
    setSelectedItemID(std::nullopt);
    setDidezoriroReport(std::nullopt);
    setEnvRunnerOutput(std::string());
    setSearchQuery(std::string());
    setDemoPasswordBanner(std::nullopt);
    // The recovery key is shown while a session is open, never after; one not yet confirmed is read back from
    // the keyslot's companion at the next unlock.
    wipeGeneratedRecoveryKey();
    setShowItemEditorSheet(false);
    setShowImportExportSheet(false);
    setShowRotatePasswordSheet(false);
    // Comes after the document and the search query are reset, so the lists and the count that
    // goes into the tile below hold nothing from the closed vault.
    recomputeAllCaches();
    m_clipboardService->clearNowIfOwned();
    publishLiveTile();
    if (reason) {
        m_logger->info("Vault locked (" + *reason + ")", "security");
    }
    return key;
}

std::string KeloStudioViewModel::describeSaveFailure(const std::exception_ptr& error) const
{
    try {
        // Searches the document as it is now, not as it was when the save failed. If the item was
        // corrected meanwhile, or the vault locked, no item is found and the general text is used.
        std::rethrow_exception(error);
    } catch (const VaultEncodingError&) {
        // The path alone ("items[3].notes") means nothing to the user, and the index may have moved since.
        if (const auto blocking = firstUnencodableItem(*m_document)) {
            // The title may itself hold the invalid bytes, so it is repaired before it goes into
            // the message.
            const std::string title = VornUtf8::repaired(blocking->first->title);
            return t("Not saved: the item “" + title + "” holds text that is not valid UTF-8 (" +
                         blocking->second + "). Edit or delete it, and the vault saves again.",
                     "Kaydedilmedi: “" + title + "” öğesinde geçerli UTF-8 olmayan metin var (" +
                         blocking->second + "). Düzenleyin ya da silin, kasa yeniden kaydedilir.");
        }
    } catch (...) {
    }
    return KeloErrorText::describe(error, m_language);
}

void KeloStudioViewModel::persistVault(bool createBackup)
{
    // The last step of each item change. Without a key nothing can be encrypted, so a call on a
    // locked vault neither stamps the document nor saves it.
    if (!m_sessionKey) {
        return;
    }
    // Stamped where it lies and shared with the save worker, never copied for it.
    ++m_documentRevision;
    emit willChange();
    // If an audit or an earlier save still shares the document, writableDocument copies it first,
    // so those go on reading the state they were given.
    writableDocument().updatedAt = nowDate();
    emit documentChanged();

    std::shared_ptr<VaultSessionKey> key = m_sessionKey;
    // The save gets document, key and path as they are at this moment, so a later lock or switch
    // cannot send it to another file. The future is kept only to learn of a failure.
    auto pending = std::make_shared<std::future<std::vector<std::uint8_t>>>(m_persistenceCoordinator->save(
        std::shared_ptr<const VaultDocument>(m_document), key, m_activeVaultURL, m_vaultStore, createBackup));
    runInBackground([this, pending]() {
        try {
            (void)pending->get();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            postToSelf([this, error]() {
                // Only a rotation or recovery wipes a key while saves under it may still be queued; the rotation
                // saves the document again with the new key, also when a lock takes its outcome in.
                if (isZeroizedKeyError(error)) {
                    return;
                }
                // There is no generation check here: a save that failed is reported even when the
                // vault has been locked since.
                showToast(describeSaveFailure(error), true);
            });
        }
    });

    refreshDidezoriroAudit(false);
    publishLiveTile();
}

// ---- Items.

void KeloStudioViewModel::beginNewItem(VaultItemKind kind)
{
    touchActivity();
    setDraftNewItemKind(kind);
    // Cleared before the sheet opens, so an item left from an earlier edit does not appear in the
    // form for a new one.
    setEditingItem(std::nullopt);
    setShowItemEditorSheet(true);
}

void KeloStudioViewModel::beginEditItem(const VaultItem& item)
{
    // An item in the trash is not edited; it has to be restored first.
    if (item.isTrashed()) {
        return;
    }
    touchActivity();
    setDraftNewItemKind(item.kind);
    setEditingItem(item);
    setShowItemEditorSheet(true);
}

// Stores an item by its id, replacing the one that has it or adding a new one, then selects it and
// saves. When replacing, the password history is worked out here from the stored item, so whatever
// history the caller's copy carries is overwritten.
void KeloStudioViewModel::upsertItem(const VaultItem& item)
{
    touchActivity();
    VaultItem copy = item;
    // One stamp serves the item, the history entry and the password date, so the three agree
    // exactly.
    const VaultItem::Date stamp = nowDate();
    copy.updatedAt = stamp;

    changeDocument(
        [&](VaultDocument& document) {
            auto stored = std::find_if(document.items.begin(), document.items.end(),
                                       [&](const VaultItem& candidate) { return candidate.id == copy.id; });
            if (stored != document.items.end()) {
                // Canonically equal passwords are one password, as the item's own equality has it.
                if (stored->password.empty() || VornUnicodeText::canonicallyEqual(stored->password, copy.password)) {
                    // Also the way for an item that had no password before: an empty value makes
                    // no history entry.
                    copy.passwordHistory = stored->passwordHistory;
                    copy.passwordChangedAt = stored->passwordChangedAt;
                } else {
                    std::vector<PasswordHistoryEntry> history = stored->passwordHistory;
                    PasswordHistoryEntry entry;
                    entry.id = VornUUID::random(*m_random);
                    entry.value = stored->password;
                    // The time at which the old password was replaced, not the time it was first
                    // set.
                    entry.changedAt = stamp;
                    // Newest first: with B stored and A in the history, saving C gives the history
                    // B, A.
                    history.insert(history.begin(), std::move(entry));
                    // The list can be one over its limit after the insert; resize cuts from the
                    // end, which is the oldest entry.
                    if (history.size() > VaultItem::maxPasswordHistory) {
                        history.resize(VaultItem::maxPasswordHistory);
                    }
                    copy.passwordHistory = std::move(history);
                    copy.passwordChangedAt = stamp;
                }
                *stored = copy;
            } else {
                // A new item goes to the front and keeps the history it came with, so a duplicate
                // carries that of its original.
                document.items.insert(document.items.begin(), copy);
            }
        },
        copy.id);
    setSelectedItemID(copy.id);
    // The first bundle stored becomes the runner's choice; a choice already made is not changed.
    if (copy.kind == VaultItemKind::envSecret && !m_envRunnerItemID) {
        setEnvRunnerItemID(copy.id);
    }
    persistVault(false);
}

void KeloStudioViewModel::duplicateItem(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    VaultItem copy = item;
    // The new id is what makes upsertItem add an item; with the old one it would replace the
    // original.
    copy.id = VornUUID::random(*m_random);
    copy.title = item.title + " (Copy)";
    // A copy of an item in the trash starts as an active item.
    copy.deletedAt.reset();
    copy.createdAt = nowDate();
    copy.updatedAt = copy.createdAt;
    upsertItem(copy);
    showToast(t("Duplicated '" + item.title + "'", "'" + item.title + "' çoğaltıldı"), false);
}

void KeloStudioViewModel::toggleFavorite(const VaultItem& item)
{
    // Starts from the stored item, not from the one handed in: that may be older, and upsertItem
    // would write its old fields back.
    const VaultItem* stored = findItem(item.id);
    if (stored == nullptr || stored->isTrashed()) {
        return;
    }
    VaultItem flipped = *stored;
    flipped.isFavorite = !flipped.isFavorite;
    upsertItem(flipped);
}

// Only sets the deletion date. The item stays in the document, with its data, until a purge at
// unlock, emptyTrash or permanentlyDeleteItem removes it.
void KeloStudioViewModel::moveToTrash(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    touchActivity();
    // An id that is not in the document ends here, without a save or a toast.
    if (findItem(item.id) == nullptr) {
        return;
    }
    changeStoredItem(item.id, [&](VaultItem& stored) { stored.deletedAt = nowDate(); });
    // Another item's selection is left alone. This follows the change, so the list it picks from
    // should no longer show the trashed item.
    if (m_selectedItemID == item.id) {
        selectFirstFilteredItem();
    }
    persistVault(false);
    showToast(t("Moved '" + item.title + "' to Trash (auto-purges in 30 days)",
                "'" + item.title + "' Çöp Kutusu'na taşındı (30 gün sonra silinir)"),
              false);
}

void KeloStudioViewModel::restoreFromTrash(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    touchActivity();
    if (findItem(item.id) == nullptr) {
        return;
    }
    changeStoredItem(item.id, [](VaultItem& stored) { stored.deletedAt.reset(); });
    // In the trash view the restored item leaves the list, so the first one still shown is
    // selected; in other views the restored item itself is.
    if (m_destination == KeloSidebarDestination::trash()) {
        selectFirstFilteredItem();
    } else {
        setSelectedItemID(item.id);
    }
    persistVault(false);
    showToast(t("Restored '" + item.title + "' from Trash", "'" + item.title + "' Çöp Kutusu'ndan geri yüklendi"),
              false);
}

void KeloStudioViewModel::permanentlyDeleteItem(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    touchActivity();
    changeDocument(
        [&](VaultDocument& document) {
            std::erase_if(document.items, [&](const VaultItem& candidate) { return candidate.id == item.id; });
        },
        item.id);
    if (m_selectedItemID == item.id) {
        selectFirstFilteredItem();
    }
    // Asks for a backup with this save, unlike moveToTrash, whose change restoreFromTrash can
    // undo.
    persistVault(true);
    showToast(t("Permanently deleted '" + item.title + "'", "'" + item.title + "' kalıcı olarak silindi"), false);
}

void KeloStudioViewModel::deleteItem(const VaultItem& item)
{
    // Deleting takes two steps: the first call moves the item to the trash, a second one with the
    // item now trashed removes it for good. The choice is made by the item handed in, so callers
    // should pass its current state.
    if (item.isTrashed()) {
        permanentlyDeleteItem(item);
    } else {
        moveToTrash(item);
    }
}

void KeloStudioViewModel::emptyTrash()
{
    touchActivity();
    // Read before the items are erased, since this count follows the document and the toast needs
    // the old value.
    const std::int64_t removed = m_trashedCount;
    if (removed < 1) {
        return;
    }
    changeDocument([&](VaultDocument& document) {
        std::erase_if(document.items, [](const VaultItem& candidate) { return candidate.isTrashed(); });
    });
    // The selected item was one of those just erased; in other views the selection is an item that
    // remains.
    if (m_destination == KeloSidebarDestination::trash()) {
        setSelectedItemID(std::nullopt);
    }
    persistVault(true);
    const std::string count = std::to_string(removed);
    showToast(t("Emptied Trash (" + count + " items removed)", "Çöp Kutusu boşaltıldı (" + count + " öğe silindi)"),
              false);
}

// ---- Attachments.

void KeloStudioViewModel::presentAddAttachmentPanel(const VornUUID& itemID)
{
    if (!m_ports.fileDialogs) {
        return;
    }
    VornFileDialogs::OpenRequest request;
    // The limit in the title is not tested in this method; addAttachment shows whatever error
    // VaultAttachment::make throws.
    request.title = t("Attach File to Encrypted Vault (Max 10 MB)", "Şifreli Kasaya Dosya Ekle (Maks. 10 MB)");
    const std::optional<Path> chosen = m_ports.fileDialogs->chooseFile(request);
    if (chosen) {
        addAttachment(*chosen, itemID);
    }
}

void KeloStudioViewModel::addAttachment(const Path& file, const VornUUID& itemID)
{
    // Everything from this check to the change runs in one call on the same thread, so the item
    // found here is still there when the attachment is added.
    if (!m_isUnlocked || findItem(itemID) == nullptr) {
        return;
    }
    touchActivity();
    VaultAttachment attachment;
    try {
        attachment = VaultAttachment::make(file, *m_clock, *m_random);
    } catch (...) {
        showToast(KeloErrorText::describe(std::current_exception(), m_language), true);
        return;
    }
    // Name and size are taken now, because the attachment is moved into the document before the
    // toast is built.
    const std::string name = attachment.filename;
    const std::string size = VornByteFormatter::format(attachment.sizeBytes);
    changeStoredItem(itemID, [&](VaultItem& stored) { stored.attachments.push_back(std::move(attachment)); });
    persistVault(false);
    showToast(t("Encrypted & attached '" + name + "' (" + size + ")",
                "'" + name + "' şifrelenerek eklendi (" + size + ")"),
              false);
}

void KeloStudioViewModel::removeAttachment(const VornUUID& attachmentID, const VornUUID& itemID)
{
    if (!m_isUnlocked || findItem(itemID) == nullptr) {
        return;
    }
    touchActivity();
    changeStoredItem(itemID, [&](VaultItem& stored) {
        std::erase_if(stored.attachments, [&](const VaultAttachment& attachment) { return attachment.id == attachmentID; });
    });
    // Attachments have no trash of their own, so the save asks for a backup, as
    // permanentlyDeleteItem does.
    persistVault(true);
    showToast(t("Removed attachment", "Ek dosya kaldırıldı"), false);
}

void KeloStudioViewModel::exportAttachment(const VaultAttachment& attachment)
{
    touchActivity();
    if (!m_ports.fileDialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = t("Export Encrypted Attachment", "Şifreli Ek Dosyayı Kaydet");
    request.proposedName = attachment.filename;
    // The attachment is a reference and is read again after the dialog closes, so the caller must
    // keep it valid until this method returns.
    const std::optional<Path> target = m_ports.fileDialogs->chooseSaveLocation(request);
    if (!target) {
        return;
    }
    try {
        VaultStore::atomicWritePrivate(attachment.data, *target, VornPrivateFile::FolderOwner::user);
    } catch (...) {
        showToast(KeloErrorText::describe(std::current_exception(), m_language), true);
        return;
    }
    showToast(t("Saved '" + attachment.filename + "' with 0600 permissions",
                "'" + attachment.filename + "' 0600 izinleriyle kaydedildi"),
              false);
}

// ---- Recovery key.

void KeloStudioViewModel::recoverVaultWithRecoveryKey(std::string_view recoveryKey, std::string_view newMasterPassword,
                                                      ResultCallback onResult)
{
    // Opens the vault with the recovery key, seals it under the new password and enters a session,
    // from the lock screen or over an open one. Blank input is answered at once through onResult;
    // later outcomes reach the callback from the posted part or are handed to postFailure.
    if (VornUnicodeText::isBlank(recoveryKey)) {
        onResult(false, t("Enter your VORN-XXXX recovery key.", "VORN-XXXX kurtarma anahtarınızı girin."));
        return;
    }
    if (newMasterPassword.empty()) {
        onResult(false, t("Enter a new master password.", "Yeni bir ana parola girin."));
        return;
    }
    const Path url = m_activeVaultURL;
    // Raising the number also makes an unlock or a rotation still running obsolete, so its key
    // cannot replace the one this recovery brings.
    const std::uint64_t generation = ++m_sessionGeneration;
    // An open session's saves wait while the file is re-sealed; its key is retired with the old password.
    VaultRotationPendingSaves pending{m_persistenceCoordinator.get(), m_sessionKey};
    auto key = std::make_shared<VornSecureBuffer>(recoveryKey);
    auto password = std::make_shared<VornSecureBuffer>(newMasterPassword);
    runInBackground([this, store = m_vaultStore, biometric = m_biometric, url, key, password, pending, generation,
                     onResult]() {
        try {
            auto resealed = std::make_shared<VaultMasterPasswordRotation::ResealedVault>(
                VaultMasterPasswordRotation(*store, *biometric)
                    .recoverVaultAndResetMasterPassword(url, key->view(), password->view(), true, pending));
            postToSelf([this, resealed, url, generation, onResult]() {
                // Unlike an unlock that is dropped, this one has already changed the file. The
                // caller must be told, since the old password no longer opens the vault.
                if (generation != m_sessionGeneration) {
                    retireKey(resealed->sessionKey);
                    onResult(false, t("The vault was locked before recovery finished. Its master password is now the "
                                      "new one: unlock with it, then make a new recovery key.",
                                      "Kurtarma bitmeden kasa kilitlendi. Ana parolası artık yenisi: onunla kilidi "
                                      "açın, sonra yeni bir kurtarma anahtarı üretin."));
                    return;
                }
                recordRecentVault(url);
                finishUnlock(std::move(resealed->document), resealed->sessionKey);
                setHasRecoveryKeyslot(true);
                setGeneratedRecoveryKey(std::move(resealed->newRecoveryKey));
                // The vault now has the new master password, so a banner with the demo password
                // would be out of date.
                setDemoPasswordBanner(std::nullopt);
                showToast(t("Vault recovered & master password reset successfully",
                            "Kasa kurtarıldı ve ana parola başarıyla yenilendi"),
                          false);
                m_logger->info("Recovered vault via offline recovery keyslot", "security");
                onResult(true, std::nullopt);
            });
        } catch (...) {
            postFailure(std::current_exception(), onResult);
        }
    });
}

void KeloStudioViewModel::regenerateRecoveryKey(std::string_view currentMasterPassword, ResultCallback onResult)
{
    if (!m_isUnlocked || currentMasterPassword.empty()) {
        onResult(false, t("Enter your current master password.", "Mevcut ana parolanızı girin."));
        return;
    }
    const Path url = m_activeVaultURL;
    // Read but not raised: the session goes on, and other work begun in it keeps its claim to be
    // taken in.
    const std::uint64_t generation = m_sessionGeneration;
    auto password = std::make_shared<VornSecureBuffer>(currentMasterPassword);
    runInBackground([this, store = m_vaultStore, biometric = m_biometric, url, password, generation, onResult]() {
        try {
            auto key = std::make_shared<VornSecureBuffer>(
                VaultMasterPasswordRotation(*store, *biometric).regenerateRecoveryKey(url, password->view()));
            postToSelf([this, key, generation, onResult]() {
                if (generation != m_sessionGeneration) {
                    // The key is shown only inside the session that asked for it.
                    onResult(false, t("The vault was locked before the new recovery key could be shown. Unlock it "
                                      "and make a new one.",
                                      "Yeni kurtarma anahtarı gösterilemeden kasa kilitlendi. Kilidi açıp yeni bir "
                                      "anahtar üretin."));
                    return;
                }
                setHasRecoveryKeyslot(true);
                setGeneratedRecoveryKey(std::move(*key));
                showToast(t("Generated new Recovery Key & updated .vornrecovery",
                            "Yeni Kurtarma Anahtarı üretildi ve .vornrecovery güncellendi"),
                          false);
                m_logger->info("Regenerated offline recovery keyslot", "security");
                onResult(true, std::nullopt);
            });
        } catch (...) {
            postFailure(std::current_exception(), onResult);
        }
    });
}

// ---- Rotation.

struct KeloStudioViewModel::RotationInFlight {
    // Filled through the promise in rotateMasterPassword. finishRotation takes it with get, which
    // waits for the worker and can be called only once.
    std::future<std::shared_ptr<VaultMasterPasswordRotation::ResealedVault>> outcome;
    // This and the revision below are noted at the start. A changed generation means the session
    // has ended or been replaced; a changed revision means there are edits to save under the new
    // key.
    std::uint64_t generation = 0;
    std::uint64_t revision = 0;
    // Compared by pointer with m_sessionKey at the end, to make sure the session still uses the
    // key this rotation replaces.
    std::shared_ptr<VaultSessionKey> retiringKey;
};

void KeloStudioViewModel::rotateMasterPassword(std::string_view currentPassword, std::string_view newPassword)
{
    if (!m_isUnlocked) {
        return;
    }
    // A second rotation would take the place of m_rotationInFlight, and the posted part of the
    // first would then find another pointer and leave its outcome unused.
    if (m_isRotatingMasterPassword) {
        return;
    }
    if (newPassword.empty()) {
        showToast(t("New master password cannot be empty.", "Yeni ana parola boş olamaz."), true);
        return;
    }
    touchActivity();
    publish(m_isRotatingMasterPassword, true, &KeloStudioViewModel::isRotatingMasterPasswordChanged);
    const Path url = m_activeVaultURL;
    const bool updateKeychain = m_settings.enableTouchID && m_touchIDAvailable;
    // Saves wait while the file is re-sealed, and the old key is wiped before they run: none of them can write
    // the vault back under the old password. What they carried is saved again with the new key.
    VaultRotationPendingSaves pending{m_persistenceCoordinator.get(), m_sessionKey};
    // A promise, not only a posted result, so that closeSession can wait for the outcome directly
    // on the model's thread, where a posted part could not run while it waits.
    auto promise = std::make_shared<std::promise<std::shared_ptr<VaultMasterPasswordRotation::ResealedVault>>>();
    auto rotation = std::make_shared<RotationInFlight>();
    rotation->outcome = promise->get_future();
    rotation->generation = m_sessionGeneration;
    rotation->revision = m_documentRevision;
    rotation->retiringKey = m_sessionKey;
    // Stored before the worker starts, so a lock at any time from here on finds the rotation and
    // finishes it.
    m_rotationInFlight = rotation;
    auto current = std::make_shared<VornSecureBuffer>(currentPassword);
    auto next = std::make_shared<VornSecureBuffer>(newPassword);
    runInBackground([this, store = m_vaultStore, biometric = m_biometric, hook = m_ports.passwordChangeStep, url,
                     updateKeychain, pending, promise, rotation, current, next]() {
        try {
            promise->set_value(std::make_shared<VaultMasterPasswordRotation::ResealedVault>(
                VaultMasterPasswordRotation(*store, *biometric, hook)
                    .rotateMasterPasswordAndRecoveryKey(url, current->view(), next->view(), updateKeychain, pending)));
        } catch (...) {
            // A failure takes the same way as a result: get throws it again inside finishRotation,
            // which decides whether to show it.
            promise->set_exception(std::current_exception());
        }
        postToSelf([this, rotation]() {
            // A lock may have taken the outcome in already.
            if (m_rotationInFlight == rotation) {
                finishRotation();
            }
        });
    });
}

// Takes in the outcome for whoever comes first, the posted part of the rotation or a lock.
// m_rotationInFlight is emptied before anything else, so the later one finds nothing to do. Called
// by a lock before the worker is done, it blocks in get until the file has been re-sealed or the
// attempt has failed.
void KeloStudioViewModel::finishRotation()
{
    const std::shared_ptr<RotationInFlight> rotation = std::move(m_rotationInFlight);
    m_rotationInFlight.reset();
    if (!rotation) {
        return;
    }
    publish(m_isRotatingMasterPassword, false, &KeloStudioViewModel::isRotatingMasterPasswordChanged);
    std::shared_ptr<VaultMasterPasswordRotation::ResealedVault> resealed;
    try {
        resealed = rotation->outcome.get();
    } catch (...) {
        if (rotation->generation == m_sessionGeneration) {
            // Nothing changed on disk: the vault stays open with its old key.
            showToast(KeloErrorText::describe(std::current_exception(), m_language), true);
        }
        return;
    }
    if (rotation->generation != m_sessionGeneration || m_sessionKey != rotation->retiringKey) {
        // Another session took over meanwhile (a recovery): the new key never becomes the session's.
        retireKey(resealed->sessionKey);
        return;
    }
    retireKey(m_sessionKey);
    m_sessionKey = resealed->sessionKey;
    // Example: the rotation starts at revision 12 and one save makes it 13. The document in memory
    // is then the newer one and is kept, while the re-sealed copy, read at the start, is not used.
    // With 12 still current the re-sealed document is taken over.
    const bool editedMeanwhile = m_documentRevision != rotation->revision;
    if (!editedMeanwhile) {
        setDocument(std::move(resealed->document));
    }
    setDemoPasswordBanner(std::nullopt);
    setShowRotatePasswordSheet(false);
    if (resealed->newRecoveryKey) {
        setHasRecoveryKeyslot(true);
        setGeneratedRecoveryKey(std::move(resealed->newRecoveryKey));
    }
    recomputeAllCaches();
    refreshBiometricStatusAsync();
    showToast(t("Master password & recovery key rotated", "Ana parola ve kurtarma anahtarı yenilendi"), false);
    m_logger->info("Rotated vault master password + recovery keyslot", "security");
    if (editedMeanwhile) {
        // Saves of changes made while the file was re-sealed, or before this result arrived, were refused under
        // the retired key: the document is saved again under the new one.
        persistVault(false);
    }
}

void KeloStudioViewModel::confirmRecoveryKeySaved()
{
    touchActivity();
    // While a rotation runs the companion belongs to it; the key it makes is confirmed on its own.
    if (m_generatedRecoveryKey && m_sessionKey && !m_rotationInFlight) {
        static_cast<void>(VaultRecoveryKeyslot(*m_vaultStore)
                              .confirmRecoveryKey(m_activeVaultURL, *m_sessionKey, m_generatedRecoveryKey->view()));
    }
    // Wiped whether or not the keyslot was told. A key left unconfirmed is found again by
    // unlockVault through pendingRecoveryKey.
    wipeGeneratedRecoveryKey();
}

// ---- Fingerprint unlock.

void KeloStudioViewModel::unlockWithTouchID()
{
    // Only fetches the stored master password after the check; the vault itself is opened by
    // unlockVault, so both ways of unlocking end in the same code.
    if (!m_touchIDAvailable) {
        setLockErrorMessage(t("Fingerprint unlock is unavailable on this computer.",
                                "Bu bilgisayarda parmak iziyle kilit açma kullanılamıyor."));
        return;
    }
    setLockErrorMessage(std::nullopt);
    setIsUnlocking(true);
    const Path url = m_activeVaultURL;
    const std::string reason = t("Unlock your VornKelo encrypted vault", "Şifreli VornKelo kasanızın kilidini açın");
    const std::uint64_t generation = ++m_sessionGeneration;
    // The check blocks until the user answers, so it never runs on this thread.
    runInBackground([this, biometric = m_biometric, url, reason, generation]() {
        try {
            auto password = std::make_shared<VornSecureBuffer>(
                biometric->authenticateAndRetrieveBiometricPassword(url, reason));
            postToSelf([this, password, url, generation]() {
                if (generation != m_sessionGeneration || m_activeVaultURL != url) {
                    return;
                }
                // unlockVault copies the password into its own buffer before it returns, so this
                // one may go with the lambda. It also raises the generation, which is why the
                // comparison has to come first.
                unlockVault(password->view());
            });
        } catch (...) {
            postUnlockFailure(std::current_exception(), generation, {});
        }
    });
}

void KeloStudioViewModel::enrollTouchID(std::string_view masterPassword, ResultCallback onResult)
{
    if (!m_isUnlocked || masterPassword.empty()) {
        onResult(false, t("Enter your current master password.", "Mevcut ana parolanızı girin."));
        return;
    }
    const Path url = m_activeVaultURL;
    auto password = std::make_shared<VornSecureBuffer>(masterPassword);
    runInBackground([this, store = m_vaultStore, biometric = m_biometric, url, password, onResult]() {
        try {
            (void)store->loadVault(url, password->view());
            // The load above is a test of the password. If it throws, this line is not reached,
            // and no password that fails to open the vault gets into the keyring.
            biometric->storeBiometricMasterPassword(password->view(), url);
            postToSelf([this, url, onResult]() {
                // Copied from the settings as they are now, not as they were when enrolment began,
                // so other changes made meanwhile are kept.
                KeloSettings updated = m_settings;
                updated.enableTouchID = true;
                setSettings(std::move(updated));
                // The user may have switched files while the worker ran; the enrolment belongs to
                // url, so the flag is set only if that is still the active vault.
                if (m_activeVaultURL == url) {
                    setTouchIDEnrolledForVault(true);
                }
                persistSettings();
                showToast(t("Fingerprint unlock enabled for this vault",
                            "Bu kasa için parmak iziyle kilit açma etkinleştirildi"), false);
                onResult(true, std::nullopt);
            });
        } catch (...) {
            postFailure(std::current_exception(), onResult);
        }
    });
}

// Turns the setting off and saves it first, then removes the keyring entry of the vault active at
// the call. In this order fingerprint unlock stays switched off even when the entry cannot be
// removed, and the toast tells which of the two happened.
void KeloStudioViewModel::disableTouchID()
{
    const Path url = m_activeVaultURL;
    KeloSettings updated = m_settings;
    updated.enableTouchID = false;
    setSettings(std::move(updated));
    setTouchIDEnrolledForVault(false);
    persistSettings();
    runInBackground([this, biometric = m_biometric, url]() {
        biometric->removeBiometricMasterPassword(url);
        // The keyring answers nothing about a removal: ask it whether the item is really gone.
        const bool removed = !biometric->hasBiometricCredentialNonBlocking(url);
        postToSelf([this, removed]() {
            if (removed) {
                showToast(t("Fingerprint unlock disabled & keyring entry removed",
                            "Parmak iziyle kilit açma kapatıldı ve anahtarlık kaydı silindi"),
                          false);
            } else {
                showToast(t("Fingerprint unlock is off, but its keyring entry could not be removed.",
                            "Parmak iziyle kilit açma kapatıldı, ancak anahtarlık kaydı silinemedi."),
                          true);
            }
        });
    });
}
