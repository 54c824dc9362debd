/*
 * Holds what the studio's parts share: the stores and ports, the worker pools, the toast, the time
 * of last activity and the clipboard copies. The constructor refuses missing essentials, fills the
 * other ports with defaults and only then builds the services that rely on them. Jobs run on the
 * pools and hand results back through postToSelf. Item secrets and one-time codes are both copied
 * through copySecret, which ends in a toast. Before the members go, the destructor waits until the
 * pools and the vault's file work are idle.
 */
#include "kelo/app/viewmodels/KeloStudioContext.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include <QtCore/QPointer>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloProcessClipboard.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "kelo/core/services/VaultItemCopySecret.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/core/VornThreadHandOff.h"
#include "vornkit/desktop/clipboard/VornQtTimer.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/keychain/VornMemoryKeychain.h"
#include "vornkit/language/VornText.h"

namespace {

// A fingerprint check that is never available: the default when the application gives none.
class UnavailablePresenceCheck final : public VornPresenceCheck {
public:
    Availability availability() override { return {}; }
    Result verify(const std::string&) override { return {}; }
};

} // namespace

KeloStudioContext::KeloStudioContext(std::shared_ptr<VaultStore> vaultStore,
                                     std::shared_ptr<KeloSettingsStore> settingsStore, KeloStudioPorts ports)
    : m_vaultStore(std::move(vaultStore))
    , m_settingsStore(std::move(settingsStore))
    , m_ports(std::move(ports))
{
    // The program's composition root chooses the stores, the clock and the random source.
    if (!m_vaultStore || !m_settingsStore || !m_ports.clock || !m_ports.random) {
        // Thrown before any pool or service exists. A constructor that throws runs no destructor,
        // so finishBackgroundWork never meets the members still null here.
        throw std::invalid_argument("KeloStudioViewModel: a store, the clock or the random source is missing");
    }
    // From here on each missing port gets a stand-alone default. This must come before the
    // services below, which dereference the ports.
    if (!m_ports.clipboard) {
        m_ports.clipboard = std::make_shared<KeloProcessClipboard>();
    }
    if (!m_ports.timers) {
        m_ports.timers = std::make_shared<VornQtTimer>();
    }
    if (!m_ports.keychain) {
        m_ports.keychain = std::make_shared<VornMemoryKeychain>();
    }
    if (!m_ports.presence) {
        m_ports.presence = std::make_shared<UnavailablePresenceCheck>();
    }
    if (!m_ports.telemetryBus) {
        m_ports.telemetryBus = std::make_shared<VornSuiteTelemetryBus>();
    }
    if (m_ports.homeDirectory.empty()) {
        m_ports.homeDirectory = VornPaths::homeDirectory();
    }
    // Kept as a replaceable function; the default opens the vault through the store passed to it,
    // not through m_vaultStore.
    if (!m_ports.openVault) {
        m_ports.openVault = [](const VaultStore& store, const Path& vault, std::string_view password) {
            return store.loadVaultWithSessionKey(vault, password);
        };
    }
    // The unlock object is built on the two ports themselves, not on shared pointers to them. The
    // deleter therefore holds a share of each, so they outlive the object even when someone keeps
    // it longer than this context.
    m_biometric = std::shared_ptr<VaultBiometricUnlock>(
        new VaultBiometricUnlock(*m_ports.keychain, *m_ports.presence),
        [keychain = m_ports.keychain, presence = m_ports.presence](VaultBiometricUnlock* unlock) { delete unlock; });

    m_settingsWriter = std::make_unique<QThreadPool>();
    // One thread, so two settings writes never overlap.
    m_settingsWriter->setMaxThreadCount(1);
    m_workers = std::make_unique<QThreadPool>();
    m_workers->setMaxThreadCount(4);

    m_clipboardService = std::make_unique<SecureClipboardService>(*m_ports.clipboard, *m_ports.timers);
    m_persistenceCoordinator = std::make_unique<VaultPersistenceCoordinator>();
    m_logger = m_ports.logger ? m_ports.logger : VornAppLogger::shared(std::string(applicationName));
    m_lastActivityDate = now();
}

KeloStudioContext::~KeloStudioContext()
{
    // Runs while every member is still alive, so jobs that use the stores, pools or this object
    // can end normally.
    finishBackgroundWork();
}

void KeloStudioContext::finishBackgroundWork()
{
    // Only the final wind-down drops the toast's timer; waitForBackgroundWork alone leaves a shown
    // toast its remaining time.
    m_toastTask.reset();
    waitForBackgroundWork();
}

void KeloStudioContext::waitForBackgroundWork()
{
    // Work hands work on (a pool task hands a step to the vault file, a step hands the list's index to the pool):
    // waited for until a round finds none of it left.
    for (;;) {
        // Blocks the calling thread, and must not be called from a job on either pool, as
        // waitForDone would then wait for its own caller.
        m_persistenceCoordinator->waitForIdle();
        m_vaultStore->waitForFileWork();
        m_workers->waitForDone();
        m_settingsWriter->waitForDone();
        // Looks again because a later wait can refill an earlier one: a pool task ending during
        // its wait may queue file work after waitForFileWork has returned. That work fails this
        // test and gets another round.
        if (m_vaultStore->isFileWorkDone() && m_workers->activeThreadCount() == 0 &&
            m_settingsWriter->activeThreadCount() == 0) {
            return;
        }
    }
}

VaultItem::Date KeloStudioContext::nowDate() const
{
    // Rounds down to the whole second: 12:00:05.9 becomes 12:00:05, never 12:00:06.
    return std::chrono::floor<std::chrono::seconds>(now());
}

// ---- Background work.

void KeloStudioContext::runInBackground(std::function<void()> job)
{
    vornStartWorker(*m_workers, std::move(job));
}

void KeloStudioContext::runSettingsWrite(std::function<void()> job)
{
    vornStartWorker(*m_settingsWriter, std::move(job));
}

void KeloStudioContext::postToSelf(std::function<void()> body)
{
    vornPostQueued(this, std::move(body));
}

void KeloStudioContext::postFailure(std::exception_ptr error, ResultCallback onResult)
{
    // The error is put into words inside the posted body, so the text uses the language in force
    // when the result is delivered. `onResult` must hold a function, since it is called untested.
    postToSelf(
        [this, error = std::move(error), onResult = std::move(onResult)]() { onResult(false, describe(error)); });
}

// ---- Language.

std::string KeloStudioContext::t(std::string_view en, std::string_view tr) const
{
    return vornText(en, tr, std::nullopt, m_language);
}

std::string KeloStudioContext::describe(const std::exception_ptr& error) const
{
    return KeloErrorText::describe(error, language());
}

void KeloStudioContext::touchActivity()
{
    m_lastActivityDate = now();
}

// ---- The toast.

void KeloStudioContext::setToastMessage(std::optional<std::string> message)
{
    publish(*this, m_toastMessage, std::move(message), &KeloStudioContext::toastMessageChanged);
}

void KeloStudioContext::setToastIsError(bool value)
{
    publish(*this, m_toastIsError, value, &KeloStudioContext::toastIsErrorChanged);
}

void KeloStudioContext::showToast(std::string message, bool isError)
{
    m_toastTask.reset();
    // The kind first: whoever hears of the new message reads the kind that goes with it, not the last toast's.
    setToastIsError(isError);
    setToastMessage(std::move(message));
    // Only the newest toast's timer exists, so only it can hide the toast.
    QPointer<KeloStudioContext> self(this);
    // The port is asked for a repeating timer, so the callback ends it itself after the first
    // firing.
    m_toastTask = m_ports.timers->scheduleRepeating(toastLifetime, [self]() {
        // The QPointer turns null once the context is destroyed, so a late firing does nothing.
        if (!self) {
            return;
        }
        self->setToastMessage(std::nullopt);
        // Comes last: dropping the task may release the very callable that is running, and `self`
        // with it.
        self->m_toastTask.reset();
    });
}

// ---- Clipboard copies.

void KeloStudioContext::copySecret(std::string_view value, std::string_view label)
{
    // Asking for a copy counts as activity even when the value is empty and nothing is copied.
    touchActivity();
    if (value.empty()) {
        return;
    }
    const std::int64_t seconds = m_settings.clipboardClearSeconds;
    // The setting is 64 bits wide and the service takes an int: -5 becomes 0, and 3000000000
    // becomes the largest int instead of wrapping.
    const int clampedSeconds = static_cast<int>(std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<int>::max()));
    m_clipboardService->copyConcealed(value, label, clampedSeconds);
    const std::string count = std::to_string(seconds);
    showToast(t("Copied " + std::string(label) + " (concealed · auto-clears in " + count + "s)",
                std::string(label) + " kopyalandı (gizli · " + count + "sn sonra silinir)"),
              false);
}

void KeloStudioContext::copyItemSecret(const VaultItem& item, std::string_view label)
{
    std::string secret;
    try {
        secret = effectiveCopySecret(item);
    } catch (...) {
        // copySecret is not reached on this path, so the activity is noted here.
        touchActivity();
        showToast(describe(std::current_exception()), true);
        return;
    }
    // An empty secret ends quietly inside copySecret, leaving the clipboard and the toast as they
    // were.
    copySecret(secret, label);
    // The clipboard has its own copy now.
    vornSecureWipe(secret);
}

void KeloStudioContext::copyPlain(std::string_view value, std::string_view label)
{
    touchActivity();
    if (value.empty()) {
        return;
    }
    // No label or clearing time is passed, unlike copySecret, and the toast promises no clearing.
    m_clipboardService->copyPlain(value);
    showToast(t("Copied " + std::string(label), std::string(label) + " kopyalandı"), false);
}

void KeloStudioContext::copyTOTP(const VaultItem& item)
{
    std::string code;
    // Reading the configuration and computing the code may both throw; either failure gives the
    // same toast and leaves the clipboard alone.
    try {
        const OTPConfiguration configuration = OTPEngine::parseURIOrSecret(item.totpURI);
        // Computed for the moment of the copy, not taken from a code already on screen.
        code = OTPEngine::snapshot(configuration, now()).code;
    } catch (...) {
        showToast(t("Invalid TOTP configuration", "Geçersiz TOTP yapılandırması"), true);
        return;
    }
    // Goes the concealed way, so the code is cleared like other secrets; an item titled "Mail" is
    // announced as "Mail 2FA".
    copySecret(code, item.title + " 2FA");
}
