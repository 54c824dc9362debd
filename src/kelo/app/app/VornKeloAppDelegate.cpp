// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"

#include "kelo/app/app/VornKeloAppDelegate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>

#include <stdexcept>
#include <utility>

#include <malloc.h>

#include "kelo/app/app/KeloLogindSystemEvents.h"
#include "kelo/app/app/KeloOutsideRequestDialogs.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/KeloURLCommand.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/desktop/chrome/VornAppActivationDelegate.h"
#include "vornkit/desktop/chrome/VornLaunchLog.h"
#include "vornkit/desktop/clipboard/VornPrimarySelectionGuard.h"
#include "vornkit/desktop/clipboard/VornQtClipboard.h"
#include "vornkit/desktop/clipboard/VornQtTimer.h"
#include "vornkit/desktop/design/VornTextDragGuard.h"
#include "vornkit/desktop/hotkeys/VornDesktopHotkeys.h"
#include "vornkit/desktop/suite/VornSuiteDBusAppRuntime.h"
#include "vornkit/desktop/suite/VornSuiteDBusNotifier.h"
#include "vornkit/desktop/system/VornDesktopURLOpener.h"
#include "vornkit/desktop/system/VornQtFileDialogs.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/desktop/language/VornToolkitTranslations.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"
#include "vornkit/keychain/VornSecretServiceKeychain.h"
#include "vornkit/presence/VornFprintdPresenceCheck.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/version/VornAppVersion.h"

namespace {

// Shift+Ctrl+Alt+P: the P key and the shift, option and control flags.
const VornHotkeyDescriptor quickSearchHotkey {0x23, VornHotkeyDescriptor::shiftFlag | VornHotkeyDescriptor::optionFlag |
                                                        VornHotkeyDescriptor::controlFlag};

template <typename T>
std::shared_ptr<T> unownedShared(T& object)
{
    return std::shared_ptr<T>(&object, [](T*) {});
}

// Set before the view model starts its workers.
// - Arenas: once there are as many arenas as the cap, a thread that allocates for the first time shares one, and
//   the first one shared is the main arena. A worker placed there (the unlock's decoding, the audit) puts the
//   vault's items between the windows' long-lived objects, and a lock cannot give those pages back: 3-4 MB more
//   after every lock. The process runs about twenty threads that allocate (Qt's, GLib's, D-Bus's, the X
//   connection's reader, our workers); a cap of four pushed a worker into the main arena in three runs of nine on
//   X11. The cap stays above that count, so no thread shares the main arena; unused arenas cost nothing, and a
//   lock trims them all.
// - Thresholds: by default the allocator raises its mmap threshold to the largest block freed so far (the
//   window's 4 MB backing store, on the first resize), after which every list and buffer of a session comes from
//   the heap and is kept there. Fixed thresholds keep large blocks in mappings of their own, returned whole when
//   freed, and let the heap give back its free top.
// Qt copies each text it shows, lays out, edits or undoes, and frees those copies without wiping them, where the
// program cannot reach them: the program overwrites every block as it is freed instead (VornFreedBlockWipe.cpp,
// linked into it), so no such copy of a secret outlives its block and a lock leaves none. Under AddressSanitizer,
// whose allocator replaces glibc's, these calls do nothing; the test programs set the sanitizer's own fill.
void tuneAllocator()
{
    constexpr int arenas = 32;
    constexpr int ownMappingFrom = 128 * 1024;
    constexpr int trimFreeTopAbove = 128 * 1024;
    (void)::mallopt(M_ARENA_MAX, arenas);
    (void)::mallopt(M_MMAP_THRESHOLD, ownMappingFrom);
    (void)::mallopt(M_TRIM_THRESHOLD, trimFreeTopAbove);
}

} // namespace

VornKeloAppEnvironment VornKeloAppEnvironment::desktop()
{
    VornKeloAppEnvironment environment;
    environment.studioPorts.clipboard = std::make_shared<VornQtClipboard>();
    environment.studioPorts.timers = std::make_shared<VornQtTimer>();
    // The one place the application picks the real time and the system's random generator.
    environment.studioPorts.clock = unownedShared<const VornClock>(VornSystemClock::shared());
    environment.studioPorts.random = unownedShared<VornRandomSource>(VornSystemRandomSource::shared());
    environment.studioPorts.urlOpener = std::make_shared<VornDesktopURLOpener>();
    environment.studioPorts.fileDialogs = std::make_shared<VornQtFileDialogs>();
    environment.studioPorts.keychain = unownedShared<VornKeychain>(VornSecretServiceKeychain::shared());
    environment.studioPorts.presence = unownedShared<VornPresenceCheck>(VornFprintdPresenceCheck::shared());
    environment.toolPorts.suiteRuntime = std::make_shared<VornSuiteDBusAppRuntime>();
    environment.toolPorts.openDeepLink = [](const std::string& link, std::function<void(bool)> completion) {
        // Only the suite's own schemes: a sibling's deep link, never a web page or a file.
        const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
        if (!url.isValid() || !url.scheme().startsWith(QStringLiteral("vorn"))) {
            completion(false);
            return;
        }
        VornDesktopURLOpener::launch(link, std::move(completion));
    };
    environment.screens = keloStudioScreens();
    return environment;
}

VornKeloAppDelegate::VornKeloAppDelegate(VornKeloAppEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    tuneAllocator();
    const KeloStudioPorts& ports = m_environment.studioPorts;
    if (!ports.clock || !ports.random)
        throw std::invalid_argument("VornKeloAppDelegate: the environment names no clock or random source");
    std::shared_ptr<VaultStore> vaultStore = m_environment.vaultStore;
    if (!vaultStore)
        vaultStore = std::make_shared<VaultStore>(std::nullopt, kdfRounds, maxBackups,
                                                  VaultStore::Ports {*ports.clock, *ports.random});
    std::shared_ptr<KeloSettingsStore> settingsStore = m_environment.settingsStore;
    if (!settingsStore)
        settingsStore = std::make_shared<KeloSettingsStore>(std::nullopt, KeloSettingsStore::WarningSink {},
                                                            *ports.clock);
    m_viewModel = std::make_unique<KeloStudioViewModel>(vaultStore, settingsStore, m_environment.studioPorts);
    m_viewModel->setToolPorts(m_environment.toolPorts);
    m_hotkeyManager = std::move(m_environment.hotkeyManager);
    if (!m_hotkeyManager)
        m_hotkeyManager = VornDesktopHotkeys::makeGlobalHotkeyManager();
    m_systemEvents = std::move(m_environment.systemEvents);
    if (!m_systemEvents)
        m_systemEvents = std::make_unique<KeloLogindSystemEvents>();
}

VornKeloAppDelegate::~VornKeloAppDelegate()
{
    applicationWillTerminate();
}

void VornKeloAppDelegate::applicationDidFinishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;
    const VornAppVersion version = VornAppVersion::current("1.0.0", "100");
    VornLaunchLog::write(m_viewModel->logger(), "VornKelo",
                         VornAppActivationDelegate::launchMessage("VornKelo", version.shortVersion, version.buildNumber,
                                                                  VornAppActivationDelegate::systemVersion()));
    // A Linux desktop has no dock icon to hide and asks no permission for notifications: nothing to do for
    // either here or when the setting changes.

    // Before any window: text selected in them never reaches the primary selection.
    m_primarySelectionGuard = std::make_unique<VornPrimarySelectionGuard>();
    // Nor can it be dragged out, where any X client could read it.
    m_textDragGuard = std::make_unique<VornTextDragGuard>();

    QPointer<VornKeloAppDelegate> self(this);
    // Qt's own dialogs (the file dialog and its overwrite question) speak the interface language too.
    KeloStudioSettingsAndLinks& settingsAndLinks = m_viewModel->settingsAndLinks();
    VornToolkitTranslations::apply(settingsAndLinks.language());
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this,
            [&settingsAndLinks] { VornToolkitTranslations::apply(settingsAndLinks.language()); });

    m_studioWindow = std::make_unique<KeloStudioWindowController>(*m_viewModel, m_environment.screens);
    m_quickSearch = std::make_unique<QuickSearchHUDController>(
        m_viewModel->context(), m_viewModel->session(), m_viewModel->items(), m_viewModel->settingsAndLinks(), [self] {
            if (self)
                self->openStudioWindow();
        });
    m_menuBar = std::make_unique<MenuBarKeloController>(
        m_viewModel->context(), m_viewModel->session(), m_viewModel->items(), m_viewModel->settingsAndLinks(),
        [self] {
            if (self)
                self->openStudioWindow();
        },
        [self] {
            if (self)
                self->toggleQuickSearch();
        });

    m_menuBar->setOnQuit([self] {
        if (self)
            self->requestQuit();
    });
    // The questions of a lock or quit the user asked for stand in the studio window (over the editor), wherever
    // it was asked for: the tray, a link, the menu.
    // One question at a time: a lock's question takes the place of a standing switch question, whose session that
    // lock ends.
    connect(&m_viewModel->editorSheet(), &KeloStudioEditorSheet::lockQuestionRequested, this, [self] {
        if (!self)
            return;
        self->withdrawSwitchVaultQuestion("a lock or quit asked about the item being edited");
        self->openStudioWindow();
    });
    connect(&m_viewModel->session(), &KeloStudioSession::lockNeedsAnswerChanged, this, [self] {
        if (!self)
            return;
        if (self->m_viewModel->session().lockNeedsAnswer()) {
            self->withdrawSwitchVaultQuestion("a lock or quit asked about a change no write can take");
            self->openStudioWindow();
        } else {
            self->postLockAnswerStep(LockAnswerStep::lockQuestionClosed);
        }
    });
    connect(&m_viewModel->session(), &KeloStudioSession::isUnlockedChanged, this, [self] {
        if (self)
            self->postLockAnswerStep(LockAnswerStep::sessionChanged);
    });
    connect(&m_viewModel->editorSheet(), &KeloStudioEditorSheet::lockQuestionFinished, this, [self] {
        if (self)
            self->postLockAnswerStep(LockAnswerStep::editorQuestionAnswered);
    });

    m_viewModel->settingsAndLinks().setOnHideDockIconChanged([](bool) {});
    m_viewModel->settingsAndLinks().setOnOpenStudioRequested([self] {
        if (self)
            self->openStudioWindow();
    });
    m_viewModel->settingsAndLinks().setOnToggleQuickSearchHUD([self] {
        if (self)
            self->toggleQuickSearch();
    });

    registerGlobalHotkey();
    registerSleepAndScreenLockObservers();
    registerSuiteCommandBus();

    const bool trayAvailable = m_environment.isTrayAvailable ? m_environment.isTrayAvailable()
                                                             : QSystemTrayIcon::isSystemTrayAvailable();
    // Without a tray, "menu bar only" would leave no way in: the window is shown anyway.
    if (!m_viewModel->settingsAndLinks().settings().startInMenuBarOnly || !trayAvailable)
        openStudioWindow();
}

void VornKeloAppDelegate::openStudioWindow()
{
    if (m_studioWindow && !m_terminated)
        m_studioWindow->show();
}

void VornKeloAppDelegate::toggleQuickSearch()
{
    if (m_quickSearch && !m_terminated)
        m_quickSearch->toggle();
}

void VornKeloAppDelegate::registerGlobalHotkey()
{
    QPointer<VornKeloAppDelegate> self(this);
    const auto id = m_hotkeyManager->registerHotkey(quickSearchHotkey, [self] {
        if (self)
            self->toggleQuickSearch();
    });
    m_hotkeyRegistered = id.has_value();
    if (m_hotkeyRegistered)
        m_viewModel->logger()->info("Registered global Spotlight hotkey Shift+Ctrl+Alt+P", "hotkey");
}

void VornKeloAppDelegate::registerSleepAndScreenLockObservers()
{
    QPointer<VornKeloAppDelegate> self(this);
    m_systemEvents->start({
        .willSleep =
            [self](std::function<void()> ready) {
                if (self)
                    self->lockForSystemEvent("system sleep", std::move(ready));
                else
                    ready();
            },
        .screenLocked =
            [self] {
                if (self)
                    self->lockForSystemEvent("screen locked", {});
            },
    });
    m_observingSystemEvents = true;
}

void VornKeloAppDelegate::lockForSystemEvent(const char* reason, std::function<void()> ready)
{
    if (!m_viewModel->settingsAndLinks().settings().lockOnSleep || !m_viewModel->session().isUnlocked()) {
        if (ready)
            ready();
        return;
    }
    if (ready) {
        // The machine sleeps once saves under way are written and the key is wiped; this thread waits for none of it.
        m_viewModel->session().lockVaultBeforeSleep(reason, std::move(ready));
        return;
    }
    // Saves under way are written before the lock's own write, in the file's order.
    m_viewModel->session().lockVault(std::string(reason));
}

void VornKeloAppDelegate::registerSuiteCommandBus()
{
    if (!m_environment.suiteNotifier)
        m_environment.suiteNotifier = std::make_shared<VornSuiteDBusNotifier>();
    if (!m_environment.commandBus)
        m_environment.commandBus = unownedShared(VornSuiteCommandBus::shared());
    m_busTimers = std::make_unique<VornQtTimer>();
    QPointer<VornKeloAppDelegate> self(this);
    m_suiteCommandListener = m_environment.commandBus->startListening(
        VornSuiteApp::vornKelo, *m_environment.suiteNotifier, *m_busTimers, m_viewModel->clock(),
        [self](const VornSuiteCommandEnvelope& envelope) {
            if (self && !self->m_terminated)
                self->m_viewModel->commands().handleSuiteCommand(envelope);
        });
}

void VornKeloAppDelegate::openURLs(const QStringList& uris)
{
    for (const QString& text : uris) {
        const QUrl url(text);
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            if (!path.endsWith(QStringLiteral(".vornvault"), Qt::CaseInsensitive))
                continue;
            runPendingSearch();
            carryOutFromOutside(std::filesystem::path(path.toStdString()));
            continue;
        }
        auto command = KeloURLCommand::parse(text.toStdString());
        if (!command)
            continue;
        if (command->commandCase() == KeloURLCommand::Case::search) {
            // A flood of searches would redraw the list for each; only the last one shows anyway.
            if (!m_outsideTurnEndPosted) {
                m_outsideTurnEndPosted = true;
                vornPostQueued(this, [this] { endOutsideRequestTurn(); });
            }
            m_pendingSearch = std::move(*command);
            continue;
        }
        // Commands keep their order: a waiting search comes first.
        runPendingSearch();
        carryOutFromOutside(std::move(*command));
    }
}

void VornKeloAppDelegate::runPendingSearch()
{
    if (!m_pendingSearch)
        return;
    KeloURLCommand search = std::move(*m_pendingSearch);
    m_pendingSearch.reset();
    carryOutFromOutside(std::move(search));
}

void VornKeloAppDelegate::carryOutFromOutside(OutsideRequest request)
{
    if (m_terminated)
        return;
    if (!m_outsideTurnEndPosted) {
        m_outsideTurnEndPosted = true;
        vornPostQueued(this, [this] { endOutsideRequestTurn(); });
    }
    const auto* command = std::get_if<KeloURLCommand>(&request);
    const bool isLock = command != nullptr && command->commandCase() == KeloURLCommand::Case::lock;
    // Many different ones would keep the window from answering; a lock is never the one given up.
    if (m_outsideRequestsThisTurn >= maximumOutsideRequestsPerTurn && !isLock) {
        ++m_droppedOutsideRequests;
        return;
    }
    // The same request again within the turn finds its effect in place: a flood of one link costs one.
    if (m_lastOutsideRequest == request)
        return;
    ++m_outsideRequestsThisTurn;
    m_lastOutsideRequest = request;
    if (command != nullptr)
        m_viewModel->commands().handleURLCommand(*command);
    else
        openVaultFileFromOutside(std::get<std::filesystem::path>(request));
}

void VornKeloAppDelegate::endOutsideRequestTurn()
{
    runPendingSearch();
    if (m_droppedOutsideRequests > 0 && !m_terminated) {
        m_viewModel->logger()->info("Dropped " + std::to_string(m_droppedOutsideRequests) +
                                        " links and files from outside: more than " +
                                        std::to_string(maximumOutsideRequestsPerTurn) + " different ones at once",
                                    "lifecycle");
    }
    m_lastOutsideRequest.reset();
    m_outsideRequestsThisTurn = 0;
    m_droppedOutsideRequests = 0;
    m_outsideTurnEndPosted = false;
}

void VornKeloAppDelegate::openVaultFileFromOutside(const std::filesystem::path& vault)
{
    openStudioWindow();
    // The vault already open, under this name or another (a link to it): there is nothing to switch to, and a switch
    // would only lock it.
    if (VornPaths::isSameFile(vault, m_viewModel->vaultFiles().activeVaultURL()))
        return;
    if (!m_viewModel->editorSheet().showItemEditorSheet()) {
        m_viewModel->vaultFiles().switchVaultFile(vault);
        return;
    }
    // The switch would lock the vault and close the editor with its unsaved item: the user decides.
    if (m_switchVaultQuestion || m_vaultFileAwaitingLockAnswer) {
        m_viewModel->logger()->info("A vault file opened from outside was ignored while the last one is being asked about",
                                    "lifecycle");
        return;
    }
    if (lockQuestionStands()) {
        // The user is being asked about a lock they asked for: its answer comes first.
        awaitLockAnswer(vault);
        return;
    }
    QWidget* window = m_studioWindow ? m_studioWindow->window() : nullptr;
    std::unique_ptr<QMessageBox> question = KeloOutsideRequestDialogs::switchVaultQuestion(
        vault, m_viewModel->settingsAndLinks().language(), window);
    // Above the editor sheet, which is itself window-modal.
    question->setWindowModality(Qt::ApplicationModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    m_switchVaultQuestion = question.get();
    QPointer<VornKeloAppDelegate> self(this);
    QMessageBox* box = question.release();
    // The question belongs to the session it was asked in: once that ends (a lock from anywhere), there is no item
    // being edited to discard, and the question goes, unanswered.
    connect(&m_viewModel->session(), &KeloStudioSession::isUnlockedChanged, box, [self] {
        if (self && !self->m_viewModel->session().isUnlocked())
            self->withdrawSwitchVaultQuestion("the vault locked");
    });
    connect(box, &QMessageBox::finished, this, [self, box, vault] {
        if (!self || self->m_terminated || !KeloOutsideRequestDialogs::choseToSwitch(*box))
            return;
        // The answer was to discard the item being edited, as the question said: the switch's lock does not ask
        // about it again, and a change the session holds that no write can take is still asked about.
        KeloStudioEditorSheet& editor = self->m_viewModel->editorSheet();
        editor.setDraftSource({});
        editor.setShowItemEditorSheet(false);
        self->m_viewModel->vaultFiles().switchVaultFile(vault);
    });
    box->open();
}

bool VornKeloAppDelegate::lockQuestionStands() const
{
    return m_viewModel->editorSheet().isAskingBeforeLock() || m_viewModel->session().lockNeedsAnswer();
}

void VornKeloAppDelegate::withdrawSwitchVaultQuestion(const std::string& why)
{
    QMessageBox* box = m_switchVaultQuestion.data();
    if (box == nullptr || !box->isVisible())
        return;
    m_switchVaultQuestion.clear();
    m_viewModel->logger()->info(
        "A vault file opened from outside was not opened: " + why + " while the user was asked about it", "lifecycle");
    box->close();
}

void VornKeloAppDelegate::awaitLockAnswer(const std::filesystem::path& vault)
{
    m_vaultFileAwaitingLockAnswer = vault;
    m_viewModel->logger()->info("A vault file opened from outside waits for the answer to a lock's question",
                                "lifecycle");
}

void VornKeloAppDelegate::postLockAnswerStep(LockAnswerStep step)
{
    if (m_vaultFileAwaitingLockAnswer)
        vornPostQueued(this, [this, step] { takeLockAnswerStep(step); });
}

void VornKeloAppDelegate::takeLockAnswerStep(LockAnswerStep step)
{
    if (!m_vaultFileAwaitingLockAnswer || m_terminated)
        return;
    const auto release = [this] { return *std::exchange(m_vaultFileAwaitingLockAnswer, std::nullopt); };
    const KeloStudioSession& session = m_viewModel->session();
    // Locked (by the answer, or by anything else meanwhile): the file opens as one that comes now.
    // Back in the editor: the user is asked about the file now.
    if (!session.isUnlocked() || (!lockQuestionStands() && m_viewModel->editorSheet().showItemEditorSheet())) {
        openVaultFileFromOutside(release());
        return;
    }
    if (lockQuestionStands())
        return;
    // The editor's question was answered with save or discard: the lock goes on, and its end (or its own question
    // about a change no write can take) comes next.
    if (step != LockAnswerStep::lockQuestionClosed)
        return;
    // The user stayed in the vault. Asking now would put the question they just cancelled to them again, for a file
    // it does not name.
    release();
    m_viewModel->logger()->info(
        "A vault file opened from outside was not opened: the lock it waited for was cancelled", "lifecycle");
}

void VornKeloAppDelegate::requestQuit()
{
    if (m_terminated)
        return;
    QPointer<VornKeloAppDelegate> self(this);
    m_viewModel->requestQuit([self] {
        if (!self)
            return;
        if (self->m_quitAction)
            self->m_quitAction();
        else
            // Not quit(): the questions are answered, and no window may refuse to close now.
            QCoreApplication::exit(0);
    });
}

bool VornKeloAppDelegate::applicationShouldHandleReopen()
{
    openStudioWindow();
    return true;
}

void VornKeloAppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_vaultFileAwaitingLockAnswer.reset();
    m_hotkeyManager->unregisterAll();
    m_suiteCommandListener.reset();
    if (m_observingSystemEvents) {
        m_systemEvents->stop();
        m_observingSystemEvents = false;
    }
    if (m_quickSearch)
        m_quickSearch->hide();
    // Saves asked for before now reach the disk with the session's key, the vault locks and the tile goes; the
    // lock waits for the saves itself, and all of it within one bound.
    const bool writesDone = m_viewModel->prepareForTermination();
    if (!writesDone && m_leaveUnfinishedWrites) {
        // What is still waiting for the folder was kept before the wait; waiting on would only meet the process's
        // alarm.
        m_leaveUnfinishedWrites();
        return;
    }
    m_viewModel->tools().waitForLiveTileWrites();
    if (m_menuBar)
        m_menuBar->tearDown();
}
