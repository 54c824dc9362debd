/*
 * Each widget helper derives its value from the language alone and sets it once, so callers must
 * call again after the language changes; Qt passes both settings on to child widgets.
 */
#include "vornkit/desktop/language/VornLanguageLayout.h"

#include <QString>
#include <QWidget>

Qt::LayoutDirection vornLayoutDirection(VornLanguage language)
{
    return isRTL(language) ? Qt::RightToLeft : Qt::LeftToRight;
}

QLocale vornLocale(VornLanguage language)
{
    return QLocale(QString::fromStdString(localeIdentifier(language)));
}

void vornLocaleEnvironment(QWidget& widget, VornLanguage language)
{
    widget.setLocale(vornLocale(language));
}

void vornContentLayoutDirection(QWidget& widget, VornLanguage language)
{
    widget.setLayoutDirection(vornLayoutDirection(language));
}
