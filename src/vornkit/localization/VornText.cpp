#include "vornkit/language/VornText.h"

#include "vornkit/localization/VornLocalizationStore.h"

std::string vornText(std::string_view en, std::string_view tr, std::optional<std::string_view> key, VornLanguage language)
{
    return VornLocalizationStore::shared().resolve(key, en, tr, language);
}
