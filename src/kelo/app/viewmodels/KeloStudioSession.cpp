#include "kelo/app/viewmodels/KeloStudioSession.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <limits>
#include <utility>

#include <QtCore/QPointer>

#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/models/VaultEncodingError.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "kelo/core/services/VaultDemoFactory.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace {

// Thrown by a create that finds something at the chosen path: a vault is never created over another file.
class VaultFileOccupiedError final : public std::runtime_error {
public:
    VaultFileOccupiedError()
        : std::runtime_error("A file already exists at the chosen vault path")
    {
    }
};

// Claims the path for a new vault: creates it empty, exclusively, without following a link. Refuses when
// anything is there or the path cannot be examined. The new vault is later renamed over this empty file.
void reserveNewVaultFile(const std::filesystem::path& vault)
{
    const int descriptor = ::open(vault.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (errno == EEXIST || errno == ELOOP) {
            throw VaultFileOccupiedError();
        }
        throw std::system_error(errno, std::generic_category(), "Cannot create the vault file");
    }
    ::close(descriptor);
}

// Thrown by an unlock whose vault was replaced under it at every attempt.
class VaultKeptChangingError final : public std::runtime_error {
public:
    VaultKeptChangingError()
        : std::runtime_error("The vault file kept changing while it was opened")
    {
    }
};

// Removes the reservation of a create that failed, only while it is still the empty file it made.
void releaseNewVaultFile(const std::filesystem::path& vault) noexcept
{
    struct stat info { };
    if (::lstat(vault.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        ::unlink(vault.c_str());
    }
}

// The item of the document that cannot be written as the vault's JSON, with where in it; none when all can.
std::optional<std::pair<const VaultItem*, std::string>> firstUnencodableItem(const VaultDocument& document)
{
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

} // namespace

KeloStudioSession::KeloStudioSession(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                                     KeloStudioItems& items, KeloStudioDocumentAccess& documentAccess,
                                     QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_settingsAndLinks(settingsAndLinks)
    , m_items(items)
    , m_documentAccess(documentAccess)
    , m_unlockMethods(std::make_unique<KeloStudioUnlockMethods>(context))
    , m_diskChanges(std::make_unique<KeloStudioDiskChanges>(*this))
    , m_demoVaultPassword(defaultDemoVaultPassword())
{
    connect(&m_items, &KeloStudioItems::saveRequested, this, &KeloStudioSession::persistVault);
    connect(&m_settingsAndLinks, &KeloStudioSettingsAndLinks::settingsSaved, this,
            &KeloStudioSession::syncAutoLockTimerState);
}

KeloStudioSession::~KeloStudioSession() = default;

std::string KeloStudioSession::defaultDemoVaultPassword()
{
    // Thirteen characters, assembled at run time; the demo vault says plainly that it is for trying the app.
    std::string password = "Vorn";
    password += "Kelo";
    password += "-Demo";
    return password;
}

VornRandomSource& KeloStudioSession::randomSource() const noexcept
{
    return *m_context.random();
}

// ---- Published setters.

void KeloStudioSession::postUnlockFailure(std::exception_ptr error, std::uint64_t generation, std::string logLine,
                                          std::shared_ptr<VornSecureBuffer> retryPassword)
{
    m_context.postToSelf([this, error = std::move(error), generation, logLine = std::move(logLine),
                          retryPassword = std::move(retryPassword)]() {
        endFolderWait();
        if (generation != m_sessionGeneration) {
            return;
        }
        if (retryPassword && m_recoveryInFlight) {
            // The reset under way may change what this password opens: it is tried again once the reset is done.
            m_unlockAfterRecovery = retryPassword;
            return;
        }
        setIsUnlocking(false);
        try {
            std::rethrow_exception(error);
        } catch (const VaultKeptChangingError&) {
            setLockErrorMessage(m_context.t("The vault file was replaced again while it was being opened. Try again.",
                                            "Kasa dosyası açılırken yeniden değiştirildi. Yeniden deneyin."));
        } catch (...) {
            setLockErrorMessage(m_context.describe(error));
        }
        if (!logLine.empty()) {
            m_context.logger()->warn(logLine, "vault");
        }
    });
}

void KeloStudioSession::setIsUnlocked(bool value)
{
    m_documentAccess.setSessionOpen(value);
    publish(m_isUnlocked, value, &KeloStudioSession::isUnlockedChanged);
}

void KeloStudioSession::setIsUnlocking(bool value)
{
    publish(m_isUnlocking, value, &KeloStudioSession::isUnlockingChanged);
}

void KeloStudioSession::setLockErrorMessage(std::optional<std::string> message)
{
    publish(m_lockErrorMessage, std::move(message), &KeloStudioSession::lockErrorMessageChanged);
}

void KeloStudioSession::setGeneratedRecoveryKey(std::optional<VornSecureBuffer> key)
{
    // The old key's buffer wipes itself when replaced. A key set here was checked against no keyslot.
    m_generatedRecoveryKeyslot.reset();
    publish(m_generatedRecoveryKey, std::move(key), &KeloStudioSession::generatedRecoveryKeyChanged);
}

void KeloStudioSession::setDemoPasswordBanner(std::optional<std::string> banner)
{
    publish(m_demoPasswordBanner, std::move(banner), &KeloStudioSession::demoPasswordBannerChanged);
}

void KeloStudioSession::setShowRotatePasswordSheet(bool value)
{
    publish(m_showRotatePasswordSheet, value, &KeloStudioSession::showRotatePasswordSheetChanged);
}

void KeloStudioSession::setFolderWaitMessage(std::optional<std::string> message)
{
    publish(m_folderWaitMessage, std::move(message), &KeloStudioSession::folderWaitMessageChanged);
}

VornPrivateFile::FolderWaitScope KeloStudioSession::boundFolderWaits(
    std::uint64_t generation, std::shared_ptr<const VornPrivateFile::FolderWaitCut> cut)
{
    return VornPrivateFile::FolderWaitScope(m_context.ports().folderWait, folderWaitObserver(generation), std::move(cut));
}

VornPrivateFile::FolderWaitScope::Observer KeloStudioSession::folderWaitObserver(std::uint64_t generation)
{
    return [this, generation](const Path& folder) {
        m_context.postToSelf([this, generation, folder]() {
            if (generation != m_sessionGeneration) {
                return;
            }
            const std::string name = folder.string();
            setFolderWaitMessage(m_context.t("Waiting for another VornKelo process writing in “" + name + "”…",
                                             "“" + name + "” klasöründe yazan başka bir VornKelo işlemi bekleniyor…"));
            if (m_isUnlocked) {
                m_context.showToast(*m_folderWaitMessage, false);
            }
        });
    };
}

void KeloStudioSession::endFolderWait()
{
    if (m_folderWaitMessage.has_value()) {
        setFolderWaitMessage(std::nullopt);
    }
}

std::string KeloStudioSession::folderBusyMessage() const
{
    const Path folder = m_vaultURL.parent_path();
    return m_context.t("Another VornKelo process is still writing in “" + folder.string() +
                           "”. Nothing was changed; try again when it has finished.",
                       "“" + folder.string() +
                           "” klasöründe başka bir VornKelo işlemi hâlâ yazıyor. Hiçbir şey değiştirilmedi; o işlem "
                           "bitince yeniden deneyin.");
}

void KeloStudioSession::retireKey(const std::shared_ptr<VaultSessionKey>& key) noexcept
{
    if (key) {
        key->zeroize();
    }
}

std::shared_ptr<VaultSessionKey> KeloStudioSession::currentSessionKey() const
{
    return m_isUnlocked ? m_sessionKey : nullptr;
}

// ---- Unlock.

std::uint64_t KeloStudioSession::beginUnlockGeneration() noexcept
{
    const std::uint64_t generation = beginSessionGeneration();
    // An unlock does not end a reset under way: the reset's outcome still opens the vault when it comes.
    if (m_recoveryInFlight) {
        m_recoveryInFlight->generation = generation;
    }
    return generation;
}

void KeloStudioSession::unlockVault(std::string_view masterPassword)
{
    if (masterPassword.empty()) {
        setLockErrorMessage(m_context.t("Enter your master password.", "Ana parolanızı girin."));
        return;
    }
    setLockErrorMessage(std::nullopt);
    setIsUnlocking(true);
    startUnlock(std::make_shared<VornSecureBuffer>(masterPassword), beginUnlockGeneration());
}

void KeloStudioSession::startUnlock(std::shared_ptr<VornSecureBuffer> password, std::uint64_t generation)
{
    const Path url = m_vaultURL;
    // The demo password is published: a vault it opens is flagged every time, as long as it is the password.
    const bool demoPassword = isDemoPassword(password->view());
    const KeloSortMode sortMode = m_items.sortMode();
    // Opened after every step of the file asked for so far, a lock's write of an ended session too: it reads
    // what they left.
    m_context.vaultStore()->vaultFile(url)->postWhereThePathLeads([this, store = m_context.vaultStore(),
                                                  opener = m_context.ports().openVault, url, password, generation,
                                                  demoPassword, sortMode]() {
        VaultFile::reach(url, VaultFile::Step::open, VaultFile::Point::read);
        // The look-up cleans and rewrites files beside the vault: another writer there is waited for, not for ever.
        VornPrivateFile::FolderWaitScope folderWaits = boundFolderWaits(generation);
        try {
            std::shared_ptr<VaultCryptoEngine::DocumentOpenResult> opened;
            std::shared_ptr<VaultPendingRecoveryKey::Lookup> pending;
            {
                // No password change of this process replaces the vault between the open and the look-up.
                const std::lock_guard changes(m_recoveryFilesMutex);
                for (int attempt = 1;; ++attempt) {
                    opened = std::make_shared<VaultCryptoEngine::DocumentOpenResult>(
                        opener(*store, url, password->view()));
                    // A new recovery key not yet confirmed is shown again, once it is known to open the keyslot.
                    pending = std::make_shared<VaultPendingRecoveryKey::Lookup>(
                        VaultPendingRecoveryKey(*store).lookUp(url, *opened->sessionKey, password->view()));
                    if (!pending->staleSession) {
                        break;
                    }
                    // Replaced since it was opened (another process changed its password): opened again, with
                    // the same password, which may no longer open it.
                    retireKey(opened->sessionKey);
                    if (attempt == maximumOpenAttempts) {
                        throw VaultKeptChangingError();
                    }
                }
            }
            // The list's search texts are folded off the GUI thread, and its items put in the list's order; the
            // file's next step need not wait for that.
            m_context.runInBackground([this, opened, pending, url, generation, demoPassword, password, sortMode]() {
                auto index = std::make_shared<KeloItemIndex>();
                index->rebuild(opened->document.items);
                (void)index->order(opened->document.items, sortMode);
                m_context.postToSelf([this, opened, pending, index, url, generation, demoPassword, password]() {
                    endFolderWait();
                    if (generation != m_sessionGeneration) {
                        // Locked, switched or superseded meanwhile: this key never becomes the session's.
                        retireKey(opened->sessionKey);
                        return;
                    }
                    if (m_recoveryInFlight) {
                        // A reset under way replaces the vault this key opened: opened again once it is done.
                        retireKey(opened->sessionKey);
                        m_unlockAfterRecovery = password;
                        return;
                    }
                    const std::size_t itemCount = opened->document.items.size();
                    emit vaultFileOpened(url);
                    finishUnlock(std::move(opened->document), opened->sessionKey, std::move(*index));
                    showPendingRecoveryKey(*pending);
                    if (demoPassword) {
                        setDemoPasswordBanner(m_demoVaultPassword);
                    }
                    m_context.logger()->info("Vault unlocked (" + std::to_string(itemCount) + " items)", "vault");
                });
            });
        } catch (...) {
            postUnlockFailure(std::current_exception(), generation, "Vault unlock failed", password);
        }
    });
}

void KeloStudioSession::finishUnlock(VaultDocument document, std::shared_ptr<VaultSessionKey> sessionKey,
                                     std::optional<KeloItemIndex> index)
{
    if (m_sessionKey && m_sessionKey != sessionKey) {
        retireKey(m_sessionKey);
    }
    m_sessionKey = std::move(sessionKey);

    KeloStudioItems& items = m_items;
    const std::int64_t purged = document.purgeExpiredTrash(m_context.now(), KeloStudioItems::trashRetentionDays);
    if (purged > 0) {
        index.reset(); // made for the items before the purge
    }
    items.setDocument(std::move(document), std::move(index));
    setIsUnlocked(true);
    setIsUnlocking(false);
    setLockErrorMessage(std::nullopt);
    items.recomputeAllCaches();

    items.selectFirstFilteredItem();

    m_context.touchActivity();
    syncAutoLockTimerState();
    m_diskChanges->begin(m_context.vaultStore()->vaultFile(m_vaultURL));
    emit unlocked();
    showNoticeForNextUnlock();
    // What an earlier lock of this vault kept unwritten goes in now, in the file's order.
    takeInKeptChanges(true);

    if (purged > 0) {
        m_context.logger()->info("Auto-purged " + std::to_string(purged) + " trashed items older than 30 days",
                                 "trash");
        persistVault(false);
    }
}

// ---- Create.

void KeloStudioSession::createNewVault(std::string_view vaultName, std::string_view masterPassword, bool loadDemoItems,
                                       std::optional<std::string> shownPasswordHint)
{
    if (masterPassword.empty()) {
        setLockErrorMessage(m_context.t("Master password cannot be empty.", "Ana parola boş olamaz."));
        return;
    }
    setLockErrorMessage(std::nullopt);
    setIsUnlocking(true);
    const Path url = m_vaultURL;
    const std::string name = VornUnicodeText::trimmed(vaultName);

    VaultDocument document;
    if (loadDemoItems) {
        document = VaultDemoFactory::makeDemoDocument(m_context.now(), *m_context.clock(), *m_context.random());
    } else {
        document = m_documentAccess.makePlaceholderDocument();
    }
    if (!name.empty()) {
        document.vaultName = name;
    }

    const std::uint64_t generation = beginSessionGeneration();
    auto password = std::make_shared<VornSecureBuffer>(masterPassword);
    auto payload = std::make_shared<VaultDocument>(std::move(document));
    m_context.vaultStore()->vaultFile(url)->postWhereThePathLeads([this, store = m_context.vaultStore(),
                                                  biometric = m_context.biometric(),
                                                  hook = m_context.ports().passwordChangeStep, url, password, payload,
                                                  generation, loadDemoItems,
                                                  hint = std::move(shownPasswordHint)]() {
        std::shared_ptr<VaultSessionKey> key;
        bool reserved = false;
        try {
            VaultStore::ensurePrivateDirectory(url.parent_path());
            reserveNewVaultFile(url);
            reserved = true;
            VaultStore::CreatedVault created = store->createAndSaveVault(*payload, password->view(), url, false);
            reserved = false;
            key = created.sessionKey;
            // Pending like every other new key: a lock or a quit before "I Saved It" shows it again at the next
            // unlock.
            auto issued = std::make_shared<VaultMasterPasswordRotation::IssuedRecoveryKey>([&] {
                const std::lock_guard changes(m_recoveryFilesMutex);
                return VaultMasterPasswordRotation(*store, *biometric, hook)
                    .issueRecoveryKey(url, password->view(), *key);
            }());
            m_context.postToSelf([this, payload, key, issued, url, generation, loadDemoItems, hint]() {
                if (generation != m_sessionGeneration) {
                    retireKey(key);
                    emit vaultFileMayHaveChanged();
                    return;
                }
                emit vaultFileOpened(url);
                finishUnlock(std::move(*payload), key);
                showRecoveryKey(std::move(issued->key), issued->keyslot);
                setDemoPasswordBanner(hint);
                m_context.showToast(loadDemoItems ? m_context.t("Demo Vault created & encrypted (AES-256-GCM)",
                                                                "Demo Kasa oluşturuldu ve şifrelendi (AES-256-GCM)")
                                                  : m_context.t("Vault created & encrypted (AES-256-GCM)",
                                                                "Kasa oluşturuldu ve şifrelendi (AES-256-GCM)"),
                                    false);
                m_context.logger()->info("Created encrypted vault + recovery keyslot at " +
                                             VornVisibleText::line(url.filename().string()),
                                         "vault");
            });
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (reserved) {
                releaseNewVaultFile(url);
            }
            retireKey(key);
            m_context.postToSelf([this, error, generation]() {
                if (generation != m_sessionGeneration) {
                    return;
                }
                setIsUnlocking(false);
                // A vault written before a later step failed is there now; the lock screen offers to unlock it.
                emit vaultFileMayHaveChanged();
                std::string message;
                try {
                    std::rethrow_exception(error);
                } catch (const VaultFileOccupiedError&) {
                    message =
                        m_context.t("A file already exists at this location. Choose another name or open that vault.",
                                    "Bu konumda zaten bir dosya var. Başka bir ad seçin ya da o kasayı açın.");
                } catch (...) {
                    message = m_context.describe(error);
                }
                setLockErrorMessage(std::move(message));
            });
        }
    });
}

void KeloStudioSession::createInstantDemoVault()
{
    const std::string password = m_demoVaultPassword;
    createNewVault(VaultDemoFactory::vaultName, password, true, password);
}

// ---- Switch, lock, save.

std::string KeloStudioSession::describeSaveFailure(const std::exception_ptr& error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const VaultEncodingError&) {
        // The path alone ("items[3].notes") means nothing to the user, and the index may have moved since.
        if (const auto blocking = firstUnencodableItem(m_items.document())) {
            const std::string title = VornUtf8::repaired(blocking->first->title);
            return m_context.t("Not saved: the item “" + title + "” holds text that is not valid UTF-8 (" +
                                   blocking->second + "). Edit or delete it, and the vault saves again.",
                               "Kaydedilmedi: “" + title + "” öğesinde geçerli UTF-8 olmayan metin var (" +
                                   blocking->second + "). Düzenleyin ya da silin, kasa yeniden kaydedilir.");
        }
    } catch (...) {
    }
    return m_context.describe(error);
}

void KeloStudioSession::persistVault(bool createBackup)
{
    if (!m_sessionKey) {
        return;
    }
    if (!m_diskChanges->saveMayStart()) {
        return;
    }
    // Stamped where it lies and shared with the save worker, never copied for it.
    m_documentAccess.stampDocument();
    const std::uint64_t ticket = m_items.markPendingChangesSaving();

    std::shared_ptr<VaultSessionKey> key = m_sessionKey;
    m_diskChanges->saveStarted();
    // The worker reports through the event loop: no thread waits on the save.
    const std::uint64_t generation = m_sessionGeneration;
    // In its place among the file's work, and only over a document of the session's basis.
    VaultPersistenceCoordinator::InOrder order{m_diskChanges->file(), std::nullopt};
    if (order.file) {
        order.basis = m_diskChanges->basis();
    }
    m_context.persistenceCoordinator().save(
        m_documentAccess.sharedDocument(), key, m_vaultURL, m_context.vaultStore(), createBackup,
        [this, generation, ticket, failures = m_diskChanges->saveFailureCount()](const std::exception_ptr& error) {
            if (error) {
                ++*failures;
            }
            m_context.postToSelf([this, error, generation, ticket]() {
                m_diskChanges->saveFinished(error, generation, ticket);
            });
        },
        VaultPersistenceCoordinator::FolderWaits{m_context.ports().folderWait, folderWaitObserver(generation), m_waitCut},
        std::move(order));

    emit saved();
    if (m_keptChangesLeft) {
        // What the unlock could not take in goes once this save is written, in the file's order.
        takeInKeptChanges();
    }
}

void KeloStudioSession::mergeWithPassword(std::string_view password)
{
    m_diskChanges->mergeWithPassword(password);
}

void KeloStudioSession::refreshBiometricStatusAsync()
{
    const Path url = m_vaultURL;
    m_context.runInBackground([this, store = m_context.vaultStore(), biometric = m_context.biometric(), url]() {
        const bool available = biometric->isTouchIDAvailable();
        const bool enrolled = available && biometric->hasBiometricCredentialNonBlocking(url);
        const bool keyslot = VaultRecoveryKeyslot(*store).hasRecoveryKeyslot(url);
        m_context.postToSelf([this, url, available, enrolled, keyslot]() {
            // A probe of a vault that is no longer the active one says nothing about the active one.
            if (m_vaultURL != url) {
                return;
            }
            m_unlockMethods->setTouchIDAvailable(available);
            m_unlockMethods->setTouchIDEnrolledForVault(enrolled);
            m_unlockMethods->setHasRecoveryKeyslot(keyslot);
        });
    });
}

void KeloStudioSession::syncAutoLockTimerState()
{
    m_autoLockTimer.reset();
    if (!m_isUnlocked || m_context.settings().autoLockMinutes <= 0) {
        return;
    }
    QPointer<KeloStudioSession> self(this);
    m_autoLockTimer = m_context.ports().timers->scheduleRepeating(autoLockCheckInterval, [self]() {
        if (self) {
            self->checkAutoLockIdleTimeout();
        }
    });
}

void KeloStudioSession::checkAutoLockIdleTimeout()
{
    const std::int64_t minutes = m_context.settings().autoLockMinutes;
    if (!m_isUnlocked || minutes <= 0) {
        m_autoLockTimer.reset();
        return;
    }
    // Compared in minutes when the limit in seconds would not fit: such a limit is never reached.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(m_context.now() - m_context.lastActivityDate()).count();
    constexpr std::int64_t secondsPerMinute = 60;
    if (minutes > std::numeric_limits<std::int64_t>::max() / secondsPerMinute) {
        return;
    }
    if (elapsed >= minutes * secondsPerMinute) {
        lockVault("idle timeout (" + std::to_string(minutes) + "m)");
    }
}
