#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/VaultRecoveryCommit.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornClipboardPort.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornTimerPort.h"
#include "vornkit/keychain/VornKeychain.h"
// Qt defines `emit` as a keyword; the log sink has a member of that name, so the keyword is set aside here.
#pragma push_macro("emit")
#undef emit
#include "vornkit/logging/VornAppLogger.h"
#pragma pop_macro("emit")
#include "vornkit/presence/VornPresenceCheck.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/suite/VornSuiteTelemetryBus.h"
#include "vornkit/system/VornFileDialogs.h"
#include "vornkit/system/VornURLOpener.h"

// Everything the studio view model reaches outside its own process state. The application hands in the real
// desktop ports; tests hand in fakes. A port left empty gets a harmless default (see each field), so a
// view model can always be built. New ports are added here as fields with defaults, so callers keep compiling.
struct KeloStudioPorts {
    // Opens a vault file with its master password. Empty: the store's own reader. Tests slow it down to race
    // a vault switch or a lock against an unlock.
    using VaultOpener = std::function<VaultCryptoEngine::DocumentOpenResult(
        const VaultStore& store, const std::filesystem::path& vault, std::string_view masterPassword)>;

    // The system clipboard. Empty: a clipboard that lives only inside this process.
    std::shared_ptr<VornClipboardPort> clipboard;
    // Repeating timers on the view model's event loop (idle check, clipboard countdown, toasts). Empty: Qt timers.
    std::shared_ptr<VornTimerPort> timers;
    // Every "now" the view model reads (activity, idle limit, trash purge, stamps). Required.
    std::shared_ptr<const VornClock> clock;
    // Identifiers of new items and attachments, generated passwords and keys. Required.
    std::shared_ptr<VornRandomSource> random;
    // Opens web addresses (http and https only). Empty: nothing is ever opened.
    std::shared_ptr<VornURLOpener> urlOpener;
    // Open and save panels. Empty: every panel counts as cancelled.
    std::shared_ptr<VornFileDialogs> fileDialogs;
    // The keyring holding the fingerprint unlock items. Empty: a keyring in memory.
    std::shared_ptr<VornKeychain> keychain;
    // The fingerprint check. Empty: never available.
    std::shared_ptr<VornPresenceCheck> presence;
    // The application's runtime log. Empty: VornAppLogger::shared("VornKelo").
    std::shared_ptr<VornAppLogger> logger;
    // The suite's telemetry bus, where the application's live tile lives. Empty: the bus in the suite's shared
    // folder, without notifications.
    std::shared_ptr<VornSuiteTelemetryBus> telemetryBus;
    VaultOpener openVault;
    // Called between the steps of a password change that replace vault and keyslot, on the worker. Empty:
    // nothing. Tests hold a rotation there to race edits and locks against it.
    VaultRecoveryCommit::StepHook passwordChangeStep;
    // How long an unlock, a new recovery key or "I Saved It" waits for another process of the program writing in
    // the vault's folder before it gives up.
    std::chrono::milliseconds folderWait = VornPrivateFile::defaultFolderWait;
    // How long the termination waits for the writes it started before it leaves them, the editor's draft noted:
    // within the process's own bound on its shutdown, with room for the note and the rest of the shutdown.
    std::chrono::milliseconds terminationWriteBound{8'000};
    // The home folder: the runner's first working folder, where "~" leads and the command-line link goes.
    // Empty: the user's.
    std::filesystem::path homeDirectory;
};
