#pragma once

#include <functional>

#include <QString>

#include "vornkit/language/VornLanguage.h"

class VornLanguagePickerState;

// What the language picker and the language menu button share: their texts and what choosing an entry does.
namespace VornLanguageChoice {

using OnSelect = std::function<void(VornLanguage)>;

// "System Language (Deutsch)": the entry's word in the control's language, then the system language's own name.
[[nodiscard]] QString systemEntryLabel(VornLanguage controlLanguage);
// "Language" / "Dil" in the control's language.
[[nodiscard]] QString languageTitle(VornLanguage controlLanguage);
[[nodiscard]] QString displayLabel(VornLanguage language);

// Follows the system, then reports the system's language to the owner while persistence is suppressed, so the
// owner may apply and save it without overwriting the stored "system".
void chooseSystem(VornLanguagePickerState& state, const OnSelect& onSelect);
// Applies and stores `language`, then reports it to the owner.
void chooseLanguage(VornLanguagePickerState& state, VornLanguage language, const OnSelect& onSelect);

} // namespace VornLanguageChoice
