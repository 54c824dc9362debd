#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "kelo/app/app/KeloSystemEvents.h"
#include "kelo/app/viewmodels/KeloStudioPorts.h"
#include "kelo/app/viewmodels/KeloStudioToolPorts.h"
#include "kelo/app/views/kit/KeloStudioScreens.h"
#include "kelo/core/services/KeloURLCommand.h"
#include "vornkit/suite/VornSuiteCommandBus.h"

class KeloSettingsStore;
class KeloStudioViewModel;
class KeloStudioWindowController;
class MenuBarKeloController;
class QuickSearchHUDController;
class VaultStore;
class VornGlobalHotkeyManager;
class VornPrimarySelectionGuard;
class VornTextDragGuard;
class VornSuiteNotifier;

// What the delegate runs on. The program passes `desktop()`; tests replace the parts they fake. An empty field
// gets the real thing.
struct VornKeloAppEnvironment {
    // Empty: the default vault folder, 310000 key-derivation rounds, ten backups.
    std::shared_ptr<VaultStore> vaultStore;
    // Empty: settings.json in the default folder.
    std::shared_ptr<KeloSettingsStore> settingsStore;
    KeloStudioPorts studioPorts;
    KeloStudioToolPorts toolPorts;
    // Empty: the X11 hot keys of the session. Shared, so that a file that only names the manager can still make
    // and drop an environment.
    std::shared_ptr<VornGlobalHotkeyManager> hotkeyManager;
    // Empty: logind and the screen savers over D-Bus.
    std::unique_ptr<KeloSystemEvents> systemEvents;
    // The suite's announcements. Empty: session-bus signals.
    std::shared_ptr<VornSuiteNotifier> suiteNotifier;
    // The suite's command mailbox. Empty: the shared one.
    std::shared_ptr<VornSuiteCommandBus> commandBus;
    // Whether the desktop shows tray icons. Empty: asks Qt.
    std::function<bool()> isTrayAvailable;
    KeloStudioScreens screens;

    // The system clock and random source, the desktop's clipboard, timers, browser, file panels, keyring and
    // fingerprint reader, and every page.
    [[nodiscard]] static VornKeloAppEnvironment desktop();
};

// Owns the application's object graph: stores, view model, the studio window, tray and quick-search
// controllers, the global hot key, the sleep and screen-lock observers and the suite command listener. Starts them
// when launching finishes, routes opened URLs and vault files, and tears everything down in a fixed order at the
// end: hot keys, command listener, observers, quick-search panel, then the vault is locked once its pending save
// is written and the live tile withdrawn, and last the tray item.
class VornKeloAppDelegate final : public QObject {
public:
    static constexpr std::uint32_t kdfRounds = 310'000;
    static constexpr int maxBackups = 10;
    // Different requests from outside (links, vault files) carried out in one turn of the event loop; later ones in
    // that turn are dropped, a lock excepted, and counted in one log line.
    static constexpr int maximumOutsideRequestsPerTurn = 64;

    explicit VornKeloAppDelegate(VornKeloAppEnvironment environment = VornKeloAppEnvironment::desktop(),
                                 QObject* parent = nullptr);
    ~VornKeloAppDelegate() override;

    [[nodiscard]] KeloStudioViewModel& viewModel() const noexcept { return *m_viewModel; }

    void applicationDidFinishLaunching();
    // vornkelo:// URLs go to the view model; .vornvault files open in the studio; anything else is dropped. Of a run
    // of search links only the last is carried out, once the event loop turns (or before the next other command).
    // Within one turn a request equal to the one carried out just before it is dropped (its effect is there
    // already), and at most maximumOutsideRequestsPerTurn are carried out; the order of the others is kept.
    // A vault file that arrives while an item is being edited is opened only if the user says so; the vault already
    // open, under any of its names, is not opened again (nothing is switched, nothing asked). One question at a time:
    // a file that arrives while a lock or quit the user asked for asks about the item being edited waits for that
    // answer. Once the vault is locked it is opened; if the user stays in the editor, they are asked about the file
    // next; if they stay in the vault otherwise (they cancel the question about a change no write can take), it is
    // let go.
    void openURLs(const QStringList& uris);
    // A reopen request (a second start without documents): the studio window comes forward.
    bool applicationShouldHandleReopen();
    // Closing the last window keeps the application running in the tray.
    [[nodiscard]] static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    void applicationWillTerminate();

    void openStudioWindow();
    void toggleQuickSearch();
    // Every quit the user asks for (the menus' Quit, Ctrl+Q): an open editor's draft and a change no write can
    // take are put to them first, as for a lock they ask for; then the vault locks and the application ends.
    // A signal or the session's end never comes here: nobody waits on a question then.
    void requestQuit();
    // What ends the application once a requested quit has locked; the event loop's end unless a test says.
    void setQuitAction(std::function<void()> quit) { m_quitAction = std::move(quit); }
    // Run when the termination's writes were not done within its bound (their notes are on disk): ends the
    // process without waiting for them. Empty: the shutdown goes on and waits.
    void setLeaveUnfinishedWrites(std::function<void()> leave) { m_leaveUnfinishedWrites = std::move(leave); }

    [[nodiscard]] KeloStudioWindowController* studioWindowController() const noexcept { return m_studioWindow.get(); }
    [[nodiscard]] MenuBarKeloController* menuBarController() const noexcept { return m_menuBar.get(); }
    [[nodiscard]] QuickSearchHUDController* quickSearchController() const noexcept { return m_quickSearch.get(); }
    [[nodiscard]] bool hasRegisteredHotkey() const noexcept { return m_hotkeyRegistered; }
    [[nodiscard]] bool hasTerminated() const noexcept { return m_terminated; }
    // The open question whether to leave the item being edited for a vault file from outside, if any. It goes,
    // unanswered, when the session it was asked in ends, and when a lock or quit asks a question of its own: that
    // lock ends the session the question is about, and one question stands at a time.
    [[nodiscard]] QMessageBox* switchVaultQuestion() const noexcept { return m_switchVaultQuestion.data(); }
    // A vault file from outside that waits for the answer to a lock's question, if any.
    [[nodiscard]] const std::optional<std::filesystem::path>& vaultFileAwaitingLockAnswer() const noexcept
    {
        return m_vaultFileAwaitingLockAnswer;
    }

private:
    void registerGlobalHotkey();
    void registerSleepAndScreenLockObservers();
    void registerSuiteCommandBus();
    // `ready`: the machine may sleep once it is called (a sleep); none for a screen lock.
    void lockForSystemEvent(const char* reason, std::function<void()> ready);
    void openVaultFileFromOutside(const std::filesystem::path& vault);
    // Whether a lock or quit the user asked for is asking them (about the editor's draft, or about a change no
    // write can take).
    [[nodiscard]] bool lockQuestionStands() const;
    // Closes the switch question, unanswered; `why` goes to the log.
    void withdrawSwitchVaultQuestion(const std::string& why);
    // What moved on for a file waiting for a lock's answer.
    enum class LockAnswerStep { sessionChanged, editorQuestionAnswered, lockQuestionClosed };
    void awaitLockAnswer(const std::filesystem::path& vault);
    // Looked at once the event loop turns, when what the step started has happened.
    void postLockAnswerStep(LockAnswerStep step);
    void takeLockAnswerStep(LockAnswerStep step);
    // A link's command or a vault file to open.
    using OutsideRequest = std::variant<KeloURLCommand, std::filesystem::path>;
    void runPendingSearch();
    void carryOutFromOutside(OutsideRequest request);
    void endOutsideRequestTurn();

    VornKeloAppEnvironment m_environment;
    std::unique_ptr<KeloStudioViewModel> m_viewModel;
    std::unique_ptr<VornPrimarySelectionGuard> m_primarySelectionGuard;
    std::unique_ptr<VornTextDragGuard> m_textDragGuard;
    std::unique_ptr<KeloStudioWindowController> m_studioWindow;
    std::function<void()> m_quitAction;
    std::function<void()> m_leaveUnfinishedWrites;
    std::unique_ptr<QuickSearchHUDController> m_quickSearch;
    std::unique_ptr<MenuBarKeloController> m_menuBar;
    std::shared_ptr<VornGlobalHotkeyManager> m_hotkeyManager;
    std::unique_ptr<KeloSystemEvents> m_systemEvents;
    std::unique_ptr<VornTimerPort> m_busTimers;
    std::unique_ptr<VornSuiteCommandBus::Listener> m_suiteCommandListener;
    QPointer<QMessageBox> m_switchVaultQuestion;
    std::optional<std::filesystem::path> m_vaultFileAwaitingLockAnswer;
    std::optional<KeloURLCommand> m_pendingSearch;
    // This turn's requests from outside: the last carried out, how many were, how many were dropped.
    std::optional<OutsideRequest> m_lastOutsideRequest;
    int m_outsideRequestsThisTurn = 0;
    std::size_t m_droppedOutsideRequests = 0;
    bool m_outsideTurnEndPosted = false;
    bool m_observingSystemEvents = false;
    bool m_hotkeyRegistered = false;
    bool m_launched = false;
    bool m_terminated = false;
};
