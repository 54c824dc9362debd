/*
 * Forwards a URL to the settings-and-links view model and returns that call's own verdict to the
 * caller.
 */
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/KeloStudioURLOpener.h"

KeloStudioURLOpener::KeloStudioURLOpener(KeloStudioSettingsAndLinks& settingsAndLinks)
    : m_settingsAndLinks(settingsAndLinks)
{
}

bool KeloStudioURLOpener::openChecked(const std::string& url)
{
    return m_settingsAndLinks.openWebURL(url);
}
