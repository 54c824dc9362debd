/*
 * Builds one launch line from the application's name, version and system, sends it to the log, and
 * raises the main window a moment later. A reopen request takes one of two paths: it runs the same
 * raising code as the launch, or it posts a notification and leaves the window to whoever listens.
 * The delayed step comes from the Qt event loop, so it happens only while that loop runs.
 */
#include "vornkit/desktop/chrome/VornAppActivationDelegate.h"

#include <utility>

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>

#include "vornkit/desktop/chrome/VornLaunchLog.h"
#include "vornkit/notifications/VornNotificationCenter.h"
#include "vornkit/version/VornAppVersion.h"

VornAppActivationDelegate::VornAppActivationDelegate(std::shared_ptr<VornAppLogger> logger, QObject* parent)
    : QObject(parent)
    , m_logger(std::move(logger))
{
}

std::string VornAppActivationDelegate::applicationName()
{
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return name.toStdString();
}

std::string VornAppActivationDelegate::systemVersion()
{
    return "Linux " + QSysInfo::kernelVersion().toStdString() + " " + QSysInfo::currentCpuArchitecture().toStdString();
}

// Name "Demo", version "2.1", build "7" and system "Linux 6.1.0 x86_64" give "Demo v2.1 (7)
// launched (Linux 6.1.0 x86_64)".
std::string VornAppActivationDelegate::launchMessage(std::string_view appName, std::string_view shortVersion,
                                                     std::string_view build, std::string_view systemVersion)
{
    return std::string(appName) + " v" + std::string(shortVersion) + " (" + std::string(build) + ") launched (" +
           std::string(systemVersion) + ")";
}

void VornAppActivationDelegate::applicationDidFinishLaunching()
{
    const std::string name = applicationName();
    const VornAppVersion version = VornAppVersion::current("1.0.0", "100");
    VornLaunchLog::write(m_logger, name,
                         launchMessage(name, version.shortVersion, version.buildNumber, systemVersion()));
    // Passing this as the context object drops the pending call if the delegate is destroyed
    // within the delay.
    QTimer::singleShot(activationDelayMs, this, [] { bringStudioWindowToFront(); });
}

bool VornAppActivationDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        bringStudioWindowToFront();
    else
        VornNotificationCenter::defaultCenter().post(vornReopenStudioWindow);
    return true;
}

QWidget* VornAppActivationDelegate::bringStudioWindowToFront()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only ordinary windows can be the main one; panels (Qt::Tool), popups and dialogs cannot.
        if (window->windowType() != Qt::Window || window->testAttribute(Qt::WA_DontShowOnScreen))
            continue;
        // Only the minimised bit is cleared, so a window that was maximised before it was
        // minimised comes back maximised.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        // A hidden window is shown here too; this comes first because raising and activating only
        // have an effect on a visible window.
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    }
    return nullptr;
}
