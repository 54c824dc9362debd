#pragma once

#include <QString>

#include "vornkit/language/VornLanguage.h"

// Qt's own texts (the file dialogs and their overwrite question, standard buttons, text fields' context menus) in
// the interface language, from the toolkit's catalogs the system ships (qtbase_<language>.qm), installed beside
// the program's own texts. English, or a language without a catalog, leaves Qt's built-in English.
namespace VornToolkitTranslations {

// Replaces the catalog in force with the language's; true when one is now installed. GUI thread only.
bool apply(VornLanguage language);
// The folder the catalogs are read from: the toolkit's own translations folder.
[[nodiscard]] QString catalogFolder();

} // namespace VornToolkitTranslations
