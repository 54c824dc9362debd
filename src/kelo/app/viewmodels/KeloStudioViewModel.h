#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "kelo/app/viewmodels/KeloStudioCommands.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"

#include <QtCore/QObject>

// The application's one state object, made of parts that each publish their own fields: the settings and links,
// the editor sheet, the items, the session, the vault files, the tool pages and the commands. The parts share one
// context (services, settings, workers, toast, clipboard copies). Lives on the thread that made it (the GUI
// thread) and is used only there; background work runs on the context's thread pool and comes back through
// queued calls bound to the context, so nothing arrives after it is gone. Screens take the parts they use.
//
// The parts are made in that order and each gets, by constructor, only the parts made before it that it calls:
// the items call no part; the session calls the items and the settings; the vault files and the tools call the
// session and the items and listen to the session's announcements; the commands call the parts they route to.
// The session, the vault files and the tools also get the items' document access, the one way besides the items'
// public operations to lend, change or stamp the open document.
//
// Published fields: every assignment, also of an unchanged value, stores the value and then emits the field's
// own `<field>Changed()` from its part. The view model never throws towards a screen: failures become toasts,
// the lock screen's message or a result callback.
class KeloStudioViewModel final : public QObject {
    Q_OBJECT

public:
    // Loads the settings and the language, chooses the active vault and starts locked. Both stores and the
    // ports' clock and random source are required (std::invalid_argument otherwise); nothing else can fail.
    KeloStudioViewModel(std::shared_ptr<VaultStore> vaultStore, std::shared_ptr<KeloSettingsStore> settingsStore,
                        KeloStudioPorts ports, QObject* parent = nullptr);
    // Releases what it holds; waits for background jobs already running. Does not lock (see
    // prepareForTermination); the session key zeroises itself when its last holder lets go.
    ~KeloStudioViewModel() override;

    KeloStudioViewModel(const KeloStudioViewModel&) = delete;
    KeloStudioViewModel& operator=(const KeloStudioViewModel&) = delete;

    // ---- The parts and what they share.
    [[nodiscard]] KeloStudioContext& context() const noexcept { return *m_context; }
    [[nodiscard]] KeloStudioSession& session() const noexcept { return *m_session; }
    [[nodiscard]] KeloStudioVaultFiles& vaultFiles() const noexcept { return *m_vaultFiles; }
    [[nodiscard]] KeloStudioItems& items() const noexcept { return *m_items; }
    [[nodiscard]] KeloStudioEditorSheet& editorSheet() const noexcept { return *m_editorSheet; }
    [[nodiscard]] KeloStudioTools& tools() const noexcept { return *m_tools; }
    [[nodiscard]] KeloStudioSettingsAndLinks& settingsAndLinks() const noexcept { return *m_settingsAndLinks; }
    [[nodiscard]] KeloStudioCommands& commands() const noexcept { return *m_commands; }

    // ---- Services, kept for the object's whole life.
    [[nodiscard]] VaultStore& vaultStore() const noexcept { return *m_context->vaultStore(); }
    [[nodiscard]] SecureClipboardService& clipboardService() const noexcept { return m_context->clipboardService(); }
    [[nodiscard]] VaultPersistenceCoordinator& persistenceCoordinator() const noexcept
    {
        return m_context->persistenceCoordinator();
    }
    [[nodiscard]] const std::shared_ptr<VornAppLogger>& logger() const noexcept { return m_context->logger(); }
    [[nodiscard]] const VornClock& clock() const noexcept { return *m_context->clock(); }
    // Ports of the tool actions; set by the application (or a test) right after creation.
    void setToolPorts(KeloStudioToolPorts ports) { m_context->setToolPorts(std::move(ports)); }

    // Stops the idle check, locks with "app termination" (the editor's draft saved first where the file still
    // opens with the session's key), waits for the writes and removes the live tile. The wait is bounded (another
    // process may hold the vault's folder): the editor's draft is noted on disk before its write starts, in a
    // folder no writer of the vault holds, and the note is taken back once the write is done. Returns whether
    // every write was done within the bound; when not, the caller ends the process without waiting for them.
    bool prepareForTermination();
    // A quit the user asked for: asked as a lock they asked for is (the editor's draft, then a change no write
    // can take), with the quit's own words; `quit` runs once the vault is locked, never when the user stays.
    void requestQuit(std::function<void()> quit);

private:
    // Whether a draft may be saved now: the vault file is gone or still opens with the session's key.
    [[nodiscard]] bool canWriteEditorDraft() const;
    // At every lock: stores the editor's draft, or notes it for the next unlock when it cannot be written.
    void keepEditorDraft();
    // Waits for every write started so far (saves, the lock's write, settings) until `deadline`; whether they
    // were all done.
    [[nodiscard]] bool waitForWritesUntil(std::chrono::steady_clock::time_point deadline);

    bool m_terminating = false;
    // A draft was stored at the termination's lock: the log says whether it was written.
    bool m_draftOnItsWay = false;
    // Waits for the writes at termination; joined before the parts go.
    std::thread m_writesWaiter;

    // Made first, destroyed last: the parts hold it.
    std::unique_ptr<KeloStudioContext> m_context;
    std::unique_ptr<KeloStudioSettingsAndLinks> m_settingsAndLinks;
    std::unique_ptr<KeloStudioEditorSheet> m_editorSheet;
    std::unique_ptr<KeloStudioItems> m_items;
    std::unique_ptr<KeloStudioSession> m_session;
    std::unique_ptr<KeloStudioVaultFiles> m_vaultFiles;
    std::unique_ptr<KeloStudioTools> m_tools;
    std::unique_ptr<KeloStudioCommands> m_commands;
};
