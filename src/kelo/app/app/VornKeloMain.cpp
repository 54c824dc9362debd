// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include "kelo/app/app/VornKeloMain.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QPalette>
#include <QSocketNotifier>

#include "kelo/app/app/KeloApplicationBusService.h"
#include "kelo/app/app/KeloDisplayProbe.h"
#include "kelo/app/app/KeloOutsideRequestDialogs.h"
#include "kelo/app/app/VornKeloAppDelegate.h"
#include "kelo/app/views/kit/KeloStudioURLOpener.h"
#include "kelo/core/services/KeloApplicationIdentity.h"
#include "vornkit/desktop/menu/VornAppKitLauncher.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/feedback/VornFeedbackService.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/language/VornText.h"
#include "vornkit/logging/VornAppLogger.h"
#include "vornkit/security/VornProcessHardening.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace VornKeloMain {
namespace {

// A signal only writes a byte here; the event loop reads it and ends, so shutdown runs on the GUI thread.
int terminationPipe[2] = {-1, -1};
volatile std::sig_atomic_t terminationAsked = 0;

void onTerminationSignal(int)
{
    if (terminationAsked == 0) {
        terminationAsked = 1;
        // The bound: a shutdown stuck past it (a GUI thread that never comes back to its loop) ends with the
        // alarm's default action, and the session's key goes with the process.
        ::alarm(terminationBoundSeconds);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
}

void quitOnTerminationSignals(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(terminationPipe[0], &byte, 1);
        // Not quit(): that asks every window to close, and one that asks the user (the editor with a draft)
        // would keep the program running with the vault open. Nobody answers a signal: the loop ends, and
        // the termination keeps the draft (saved, or named at the next unlock) and locks.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

std::function<std::string()> titled(KeloStudioViewModel& model, std::string en, std::string tr)
{
    return [&model, en = std::move(en), tr = std::move(tr)] { return model.settingsAndLinks().t(en, tr); };
}

enum class InSheets : bool { no, yes };

VornMenuElement menuItem(std::function<std::string()> title, std::string key, Qt::KeyboardModifiers modifiers,
                         std::function<bool()> isEnabled, std::function<void()> action, bool skipWhenEditingText = false,
                         InSheets inSheets = InSheets::no)
{
    VornMenuElement::Item item;
    item.title = std::move(title);
    item.keyEquivalent = std::move(key);
    item.modifiers = modifiers;
    item.isEnabled = std::move(isEnabled);
    item.skipWhenEditingText = skipWhenEditingText;
    item.action = std::move(action);
    item.worksInSheets = inSheets == InSheets::yes;
    return VornMenuElement::item(std::move(item));
}

// Every window prefers the dark scheme: menus, dialogs and file panels too, not only the glass screens.
void applyDarkAppearance(QApplication& application)
{
    application.setStyle(QStringLiteral("Fusion"));
    QPalette palette;
    const QColor window(0x1D, 0x22, 0x24);
    const QColor base(0x15, 0x19, 0x1B);
    const QColor text(0xEE, 0xF1, 0xF0);
    const QColor muted(0x8A, 0x93, 0x92);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Highlight, QColor(0x2E, 0x9E, 0x80));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x48, 0xE5, 0xC2));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    // Fusion etches disabled text with the light colour; on a dark ground that reads as a blur.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    application.setPalette(palette);
}

// False on the platforms that draw nowhere a user can see (offscreen, minimal).
bool platformShowsWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Qt aborts with a core dump when none of its platforms can reach a display; this says what is wrong instead, and
// names the command-line tool, which needs none.
std::optional<std::string> displayProblemMessage(int argc, char** argv)
{
    // Qt's own options on the command line name the platform and the X display as the environment does.
    const KeloDisplayProbe::Environment environment = KeloDisplayProbe::withQtArguments(
        KeloDisplayProbe::processEnvironment(), std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    const std::optional<std::string> problem =
        KeloDisplayProbe::problem(environment, KeloDisplayProbe::systemReach(environment));
    if (!problem)
        return std::nullopt;
    // The name the tool is installed under, beside this program when it is there.
    const std::filesystem::path beside = VornPaths::runningProgram().parent_path() / "vornkelo";
    const bool found = ::access(beside.c_str(), X_OK) == 0;
    return *problem + "; the command-line tool is " + (found ? beside.string() : std::string("vornkelo")) + "\n";
}

} // namespace

std::vector<VornMenuElement> fileMenuItems(VornKeloAppDelegate& delegate)
{
    KeloStudioViewModel& model = delegate.viewModel();
    VornKeloAppDelegate* app = &delegate;
    const auto unlocked = [&model] { return model.session().isUnlocked(); };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    std::vector<VornMenuElement> items;
    items.push_back(menuItem(titled(model, "New Secret Item…", "Yeni Sır Öğesi…"), "n", ctrl, unlocked, [app, &model] {
        app->openStudioWindow();
        if (model.session().isUnlocked())
            model.editorSheet().beginNewItem(VaultItemKind::login);
    }));
    items.push_back(menuItem(titled(model, "New Vault File (.vornvault)…", "Yeni Kasa Dosyası (.vornvault)…"), "n",
                             ctrlShift, {}, [app, &model] {
                                 app->openStudioWindow();
                                 model.vaultFiles().presentCreateNewVaultFilePanel();
                             }));
    items.push_back(menuItem(titled(model, "Open Vault File (.vornvault)…", "Kasa Dosyası Aç (.vornvault)…"), "o", ctrl,
                             {}, [app, &model] {
                                 app->openStudioWindow();
                                 model.vaultFiles().presentOpenVaultPanel();
                             }));
    items.push_back(VornMenuElement::divider());
    items.push_back(menuItem(titled(model, "Import / Export…", "İçe / Dışa Aktar…"), "i", ctrlShift, unlocked,
                             [app, &model] {
                                 app->openStudioWindow();
                                 if (model.session().isUnlocked())
                                     model.vaultFiles().setShowImportExportSheet(true);
                             }));
    items.push_back(menuItem(titled(model, "Export Encrypted Backup…", "Şifreli Yedek Dışa Aktar…"), "b", ctrlShift,
                             unlocked, [app, &model] {
                                 app->openStudioWindow();
                                 model.vaultFiles().exportEncryptedBackup();
                             }));
    return items;
}

VornCustomMenu vaultMenu(VornKeloAppDelegate& delegate)
{
    KeloStudioViewModel& model = delegate.viewModel();
    VornKeloAppDelegate* app = &delegate;
    const auto unlocked = [&model] { return model.session().isUnlocked(); };
    const auto selectedLive = [&model] {
        const auto item = model.items().shownSelectedItem();
        return model.session().isUnlocked() && item.has_value() && !item->isTrashed();
    };
    const auto selected = [&model] {
        return model.session().isUnlocked() && model.items().shownSelectedItem().has_value();
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

    std::vector<VornMenuElement> items;
    items.push_back(menuItem(titled(model, "Open VornKelo Studio", "VornKelo Stüdyoyu Aç"), "0", ctrl, {},
                             [app] { app->openStudioWindow(); }));
    items.push_back(menuItem(titled(model, "Quick Search Spotlight (Shift+Ctrl+Alt+P)",
                                    "Hızlı Arama Spotlight (Shift+Ctrl+Alt+P)"),
                             "k", ctrl, {}, [app] { app->toggleQuickSearch(); }));
    items.push_back(menuItem(titled(model, "Find in Vault", "Kasada Ara"), "f", ctrl, unlocked, [app, &model] {
        app->openStudioWindow();
        model.items().requestFocusSearch();
    }));
    items.push_back(VornMenuElement::divider());
    items.push_back(
        menuItem(titled(model, "Edit Selected Item", "Seçili Öğeyi Düzenle"), "e", ctrl, selectedLive, [&model] {
            if (const auto item = model.items().shownSelectedItem())
                model.editorSheet().beginEditItem(*item);
        }));
    items.push_back(menuItem(titled(model, "Copy Selected Secret (Concealed)", "Seçili Sırrı Gizli Kopyala"), "c",
                             ctrlShift, selected, [&model] {
                                 if (const auto item = model.items().shownSelectedItem())
                                     model.context().copyItemSecret(*item, item->title);
                             }));
    items.push_back(menuItem(
        titled(model, "Move Selected to Trash", "Seçili Öğeyi Çöp Kutusu'na Taşı"), "Backspace", ctrl, selectedLive,
        [&model] {
            if (const auto item = model.items().shownSelectedItem())
                model.items().moveToTrash(*item);
        },
        true));
    items.push_back(VornMenuElement::divider());
    // Locking, like quitting, is asked for from the item editor too: it asks about the draft there.
    items.push_back(menuItem(
        titled(model, "Lock Vault Now", "Kasayı Şimdi Kilitle"), "l", ctrl, unlocked,
        [&model] { model.session().requestLock(std::string("Ctrl+L menu")); }, false, InSheets::yes));
    items.push_back(menuItem(titled(model, "Clear Protected Clipboard", "Korumalı Panoyu Temizle"), "k", ctrlShift, {},
                             [&model] { model.clipboardService().clearNowIfOwned(); }));
    items.push_back(VornMenuElement::divider());
    items.push_back(menuItem(titled(model, "Didezoriro Security Audit", "Didezoriro Güvenlik Denetimi"), "1", ctrlAlt,
                             unlocked, [app, &model] {
                                 app->openStudioWindow();
                                 model.items().setDestination(KeloSidebarDestination::didezoriro());
                                 model.tools().refreshDidezoriroAudit(true);
                             }));
    items.push_back(menuItem(titled(model, "Password & Passphrase Generator", "Parola & Cümle Üretici"), "2", ctrlAlt,
                             unlocked, [app, &model] {
                                 app->openStudioWindow();
                                 model.items().setDestination(KeloSidebarDestination::generator());
                             }));
    items.push_back(menuItem(titled(model, "SSH Agent & Secret Env Runner", "SSH Agent & Sır .env Çalıştırıcı"), "3",
                             ctrlAlt, unlocked, [app, &model] {
                                 app->openStudioWindow();
                                 model.items().setDestination(KeloSidebarDestination::sshAndEnv());
                                 model.tools().refreshSSHStudio();
                             }));
    return VornCustomMenu(titled(model, "Vault", "Kasa"), std::move(items));
}

VornAppMenuConfiguration menuConfiguration(VornKeloAppDelegate& delegate)
{
    KeloStudioViewModel& model = delegate.viewModel();
    VornKeloAppDelegate* app = &delegate;
    VornAppMenuConfiguration configuration;
    configuration.appName = "VornKelo";
    configuration.language = [&model] { return model.settingsAndLinks().language(); };
    configuration.settingsTitle = titled(model, "Settings & Security…", "Ayarlar & Güvenlik…");
    configuration.onOpenSettings = [app, &model] {
        app->openStudioWindow();
        model.items().setDestination(KeloSidebarDestination::settings());
    };
    configuration.onSendFeedback = [&model] {
        KeloStudioURLOpener opener(model.settingsAndLinks());
        VornFeedbackService::openInBrowser(KeloStudioContext::applicationName, VornAppVersion::current("1.0.0", "100"),
                                           VornFeedbackKind::feature, model.settingsAndLinks().language(), std::nullopt,
                                           opener);
    };
    configuration.fileMenuItems = fileMenuItems(delegate);
    configuration.customMenus.push_back(vaultMenu(delegate));
    configuration.onQuit = [app] { app->requestQuit(); };
    configuration.closeWindowKeyEquivalent = "w";
    configuration.closeWindowModifiers = Qt::ControlModifier;
    return configuration;
}

int main(int argc, char** argv)
{
    // Before any secret is read: a crash of an unlocked studio leaves no core file, and no other process may read
    // this one's memory.
    const bool hardened = VornProcessHardening::forbidCoreDumpsAndTracing();
    if (const std::optional<std::string> message = displayProblemMessage(argc, argv)) {
        std::fputs(message->c_str(), stderr);
        return 1;
    }
    // Before any thread starts: the framework reads the program's names from here.
    KeloApplicationIdentity::install();
    if (!hardened) {
        VornAppLogger::shared("VornKelo")->warn(
            "The system refused to forbid core dumps and tracing: a crash may leave a core file, and other "
            "processes of this user may read this one's memory",
            "security");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VornKelo"));
    QApplication::setOrganizationName(QStringLiteral("ZarquelOn"));
    QApplication::setDesktopFileName(QStringLiteral("com.zarquelon.vornkelo"));
    QApplication::setQuitOnLastWindowClosed(VornKeloAppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    applyDarkAppearance(application);

    const QStringList documents =
        KeloApplicationBusService::documentsFromArguments(QCoreApplication::arguments(), QDir::currentPath());
    auto busService = std::make_unique<KeloApplicationBusService>(QDBusConnection::sessionBus());
    switch (busService->claim()) {
    case KeloApplicationBusService::Claim::ownedElsewhere: {
        QString error;
        if (KeloApplicationBusService::forward(QDBusConnection::sessionBus(), documents, &error))
            return 0;
        std::fprintf(stderr, "VornKelo: the running instance did not answer: %s\n",
                     VornVisibleText::line(error.toStdString()).c_str());
        // Started from a desktop, nobody reads stderr: the user is told in a window.
        if (platformShowsWindows())
            KeloOutsideRequestDialogs::runningInstanceSilentNotice(error, VornLanguages::current())->exec();
        return 1;
    }
    case KeloApplicationBusService::Claim::noBus:
        std::fprintf(stderr, "VornKelo: no session bus; running without single-instance hand-over\n");
        break;
    case KeloApplicationBusService::Claim::owned:
        break;
    }

    auto delegate = std::make_unique<VornKeloAppDelegate>();
    VornKeloAppDelegate* app = delegate.get();
    KeloApplicationBusService* bus = busService.get();
    busService->setParent(app);
    busService.release();
    quitOnTerminationSignals(app);
    // Writes left waiting for another process's folder lock past the shutdown's bound: the editor's draft is noted
    // already, and the status says the shutdown did not finish them.
    app->setLeaveUnfinishedWrites([] { ::_exit(1); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, app, [app] { app->applicationWillTerminate(); });
    // Launching finishes once the loop runs, as the documents named on this start are opened; requests from other
    // starts that came meanwhile wait for the handlers and follow them.
    vornPostQueued(app, [app, bus, documents] {
        app->applicationDidFinishLaunching();
        if (!documents.isEmpty())
            app->openURLs(documents);
        bus->setOnActivate([app] { app->applicationShouldHandleReopen(); });
        bus->setOnOpen([app](const QStringList& uris) { app->openURLs(uris); });
    });

    VornAppMenuConfiguration configuration = menuConfiguration(*app);
    return VornAppKitLauncher::run(application, std::move(delegate), std::move(configuration));
}

} // namespace VornKeloMain
