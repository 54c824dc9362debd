/*
 * Holds one control's follow-the-system flag, read from the stored preference at construction and
 * on each sync.
 */
#include "vornkit/desktop/language/VornLanguagePickerState.h"

#include "vornkit/language/VornLanguage.h"

VornLanguagePickerState::VornLanguagePickerState(QObject* parent)
    : QObject(parent), m_isFollowingSystem(VornLanguages::isFollowingSystem())
{
}

void VornLanguagePickerState::setFollowingSystem(bool following)
{
    // Stopping here on an equal value keeps repeated syncs from triggering needless refreshes in
    // the controls.
    if (following == m_isFollowingSystem) {
        return;
    }
    m_isFollowingSystem = following;
    emit isFollowingSystemChanged(following);
}

void VornLanguagePickerState::syncFromDefaults()
{
    setFollowingSystem(VornLanguages::isFollowingSystem());
}
