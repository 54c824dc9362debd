#include "vornkit/desktop/system/VornDesktopURLOpener.h"

#include <utility>

#include <QDesktopServices>

VornDesktopURLOpener::VornDesktopURLOpener()
    : m_launcher([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
}

VornDesktopURLOpener::VornDesktopURLOpener(Launcher launcher)
    : m_launcher(std::move(launcher))
{
}

bool VornDesktopURLOpener::openChecked(const std::string& url)
{
    // Strict mode: an address Qt would have to repair is not the address that was checked.
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != "http" && parsed.scheme() != "https") || parsed.host().isEmpty())
        return false;
    return m_launcher(parsed);
}
