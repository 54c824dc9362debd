#pragma once

#include <QLocale>
#include <Qt>

#include "vornkit/language/VornLanguage.h"

class QWidget;

// Right to left for Arabic, Persian and Hebrew, left to right for every other language.
[[nodiscard]] Qt::LayoutDirection vornLayoutDirection(VornLanguage language);
// The toolkit's locale made from the language's code.
[[nodiscard]] QLocale vornLocale(VornLanguage language);

// Sets the locale of the widget and everything inside it to the language's.
void vornLocaleEnvironment(QWidget& widget, VornLanguage language);
// Lays out the widget and everything inside it in the language's writing direction.
void vornContentLayoutDirection(QWidget& widget, VornLanguage language);
