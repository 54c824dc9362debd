/*
 * Forwards each URL to the settings view model and returns its result; that view model must
 * outlive the opener.
 */
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/kit/KeloStudioURLOpener.h"

KeloStudioURLOpener::KeloStudioURLOpener(KeloStudioSettingsAndLinks& settingsAndLinks)
    : m_settingsAndLinks(settingsAndLinks)
{
}

bool KeloStudioURLOpener::openChecked(const std::string& url)
{
    return m_settingsAndLinks.openWebURL(url);
}
