/*
 * Swaps Qt's own translation catalog when the interface language changes, with a function-local
 * static owning the installed translator.
 */
#include "vornkit/desktop/language/VornToolkitTranslations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "vornkit/desktop/language/VornLanguageLayout.h"

namespace VornToolkitTranslations {

namespace {

// The one catalog in force; replaced whole on every change.
std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString catalogFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool apply(VornLanguage language)
{
    std::unique_ptr<QTranslator>& current = installed();
    if (current) {
        // The old catalog goes before anything can fail, so a language without one falls back to
        // English instead of keeping the previous language.
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (language == VornLanguage::en || QCoreApplication::instance() == nullptr)
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(vornLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), catalogFolder()))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    // Qt does not own installed translators, so this one must stay alive here until the next
    // change.
    current = std::move(translator);
    return true;
}

} // namespace VornToolkitTranslations
