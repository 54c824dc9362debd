/*
 * Holds the label texts and the two ways of choosing a language, each of which updates the
 * library's language setting, the picker's state and the owner.
 */
#include "vornkit/desktop/language/VornLanguageChoice.h"

#include "vornkit/desktop/language/VornLanguagePickerState.h"
#include "vornkit/language/VornText.h"

namespace VornLanguageChoice {

QString systemEntryLabel(VornLanguage controlLanguage)
{
    const std::string word = vornText("System Language", "Sistem Dili", controlLanguage);
    return QString::fromStdString(word + " (" + std::string(nativeName(VornLanguages::systemResolved())) + ")");
}

QString languageTitle(VornLanguage controlLanguage)
{
    return QString::fromStdString(vornText("Language", "Dil", controlLanguage));
}

QString displayLabel(VornLanguage language)
{
    return QString::fromStdString(displayName(language));
}

void chooseSystem(VornLanguagePickerState& state, const OnSelect& onSelect)
{
    state.setFollowingSystem(true);
    // The system's language is looked up inside the callback, and an empty onSelect skips only the
    // report.
    VornLanguages::applyFollowSystem([&onSelect] {
        if (onSelect) {
            onSelect(VornLanguages::systemResolved());
        }
    });
}

void chooseLanguage(VornLanguagePickerState& state, VornLanguage language, const OnSelect& onSelect)
{
    // The owner is told last, so a callback that reads the picker's state already finds the new
    // choice.
    VornLanguages::setCurrent(language);
    state.setFollowingSystem(false);
    if (onSelect) {
        onSelect(language);
    }
}

} // namespace VornLanguageChoice
