/*
 * Hands an address to the desktop through one opener per process; strict parsing makes a malformed
 * address invalid instead of repairing it.
 */
#include "vornkit/desktop/feedback/VornFeedbackBrowserOpener.h"

#include <QDesktopServices>
#include <QUrl>

VornFeedbackBrowserOpener& VornFeedbackBrowserOpener::shared()
{
    static VornFeedbackBrowserOpener opener;
    return opener;
}

bool VornFeedbackBrowserOpener::openChecked(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}
