#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "kelo/app/viewmodels/KeloStudioViewModelFixture.h"

#include <QGuiApplication>
#include <QScreen>

#include "VornQtTestSupport.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include "kelo/app/app/KeloSystemEvents.h"
#include "kelo/app/app/VornKeloAppDelegate.h"
#include "vornkit/desktop/hotkeys/VornDesktopHotkeys.h"
#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"
#include "vornkit/suite/VornSuiteLocalNotifier.h"
#include "vornkit/system/VornURLOpener.h"

// Saves the whole X screen as <name>.png when VORNKELO_SHOTS_DIR names a folder.
inline void x11ScreenShot(const std::string& name)
{
    VornQtTestSupport::settle();
    const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
    if (dir == nullptr)
        return;
    std::filesystem::create_directories(dir);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// What the shell's fakes saw, in order: "hotkeys released", "system events stopped", ...
using KeloShellJournal = std::shared_ptr<std::vector<std::string>>;

// Global hot keys that a test presses by hand.
class FakeShellHotkeyBackend final : public VornHotkeyBackend {
public:
    explicit FakeShellHotkeyBackend(KeloShellJournal journal) : m_journal(std::move(journal)) {}

    void installHandler(PressHandler handler) override { m_handler = std::move(handler); }
    std::optional<Handle> registerHotkey(const VornHotkeyDescriptor& descriptor, VornHotkeyIdentity identity) override
    {
        if (refuse)
            return std::nullopt;
        registered.push_back({descriptor, identity});
        return registered.size();
    }
    void unregisterHotkey(Handle) override { m_journal->push_back("hotkey released"); }

    void press(std::size_t index)
    {
        if (m_handler && index < registered.size())
            m_handler(&registered[index].second);
    }

    bool refuse = false;
    std::vector<std::pair<VornHotkeyDescriptor, VornHotkeyIdentity>> registered;

private:
    KeloShellJournal m_journal;
    PressHandler m_handler;
};

// Sleep and screen lock on cue.
class FakeShellSystemEvents final : public KeloSystemEvents {
public:
    explicit FakeShellSystemEvents(KeloShellJournal journal) : m_journal(std::move(journal)) {}

    void start(Handlers handlers) override { m_handlers = std::move(handlers); }
    void stop() override
    {
        m_handlers = {};
        m_journal->push_back("system events stopped");
    }
    // The machine would sleep once `ready` runs (`whenLetSleep` then runs); `slept()` says whether it has.
    void sleep(std::function<void()> whenLetSleep = {})
    {
        m_slept = false;
        auto ready = [this, whenLetSleep = std::move(whenLetSleep)] {
            if (whenLetSleep)
                whenLetSleep();
            m_slept = true;
        };
        if (m_handlers.willSleep)
            m_handlers.willSleep(ready);
        else
            ready();
    }
    [[nodiscard]] bool slept() const { return m_slept; }
    void lockScreen()
    {
        if (m_handlers.screenLocked)
            m_handlers.screenLocked();
    }

private:
    KeloShellJournal m_journal;
    Handlers m_handlers;
    bool m_slept = false;
};

// A delegate over real vault files in a temporary home, with fake hot keys, sleep and screen lock, an in-process
// suite bus and a tray whose presence the test chooses.
class KeloShellFixture : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        VornQtTestSupport::application();
        KeloStudioViewModelFixture::SetUp();
        journal = std::make_shared<std::vector<std::string>>();
    }

    void TearDown() override
    {
        delegate.reset();
        VornQtTestSupport::settle();
        KeloStudioViewModelFixture::TearDown();
    }

    VornKeloAppDelegate& makeDelegate()
    {
        VornKeloAppEnvironment environment;
        environment.vaultStore = store;
        environment.settingsStore = settingsStore;
        environment.studioPorts = ports();
        environment.studioPorts.urlOpener = urlOpener;
        if (!realHotkeys) {
            auto backend = std::make_unique<FakeShellHotkeyBackend>(journal);
            hotkeys = backend.get();
            environment.hotkeyManager = std::make_unique<VornGlobalHotkeyManager>(
                std::move(backend), VornDesktopHotkeys::mainThreadScheduler());
        }
        auto events = std::make_unique<FakeShellSystemEvents>(journal);
        systemEvents = events.get();
        environment.systemEvents = std::move(events);
        suiteNotifier = std::make_shared<VornSuiteLocalNotifier>();
        commandBus = std::make_shared<VornSuiteCommandBus>(root() / "suite");
        environment.suiteNotifier = suiteNotifier;
        environment.commandBus = commandBus;
        environment.isTrayAvailable = [this] { return trayAvailable; };
        environment.screens = screens;
        delegate = std::make_unique<VornKeloAppDelegate>(std::move(environment));
        return *delegate;
    }

    KeloStudioViewModel& vm() { return delegate->viewModel(); }

    void createAndUnlock(const std::string& password = "correct horse")
    {
        vm().session().createNewVault("Shell Vault", password, false, std::nullopt);
        ASSERT_TRUE(
            waitUntil([&] { return vm().session().isUnlocked() || vm().session().lockErrorMessage().has_value(); }));
        ASSERT_TRUE(vm().session().isUnlocked()) << vm().session().lockErrorMessage().value_or("");
    }

    // A login with a password, a user name and, when given, a one-time-code setup.
    VaultItem addLogin(const std::string& title, const std::string& username = "ada",
                       const std::string& totpURI = "")
    {
        VaultItem item;
        item.id = VornUUID::random();
        item.kind = VaultItemKind::login;
        item.title = title;
        item.username = username;
        item.password = "pw-" + title;
        item.totpURI = totpURI;
        vm().items().upsertItem(item);
        return item;
    }

    [[nodiscard]] std::vector<std::string> delegateLog(const std::string& category) const
    {
        std::vector<std::string> messages;
        for (const auto& entry : logger->recentEntries(1000, VornLogLevel::debug))
            if (entry.category == category)
                messages.push_back(entry.message);
        return messages;
    }

    KeloShellJournal journal;
    // The studio's screens; none (placeholders) unless a test gives them.
    KeloStudioScreens screens;
    FakeShellHotkeyBackend* hotkeys = nullptr;
    FakeShellSystemEvents* systemEvents = nullptr;
    std::shared_ptr<VornSuiteLocalNotifier> suiteNotifier;
    std::shared_ptr<VornSuiteCommandBus> commandBus;
    bool trayAvailable = true;
    // The browser the studio opens pages with; none by default, so opening fails.
    std::shared_ptr<VornURLOpener> urlOpener;
    // The session's X11 hot keys instead of the fake.
    bool realHotkeys = false;
    std::unique_ptr<VornKeloAppDelegate> delegate;
};
