/*
 * Keeps one ICU character break iterator per thread, built on first use, and points it at a
 * caller's text through a UText. Nothing is copied, so that text must stay alive and unchanged
 * during the walk.
 */
#include "vornkit/utilities/VornCharacterBreaks.h"

#include <memory>

#include <unicode/locid.h>
#include <unicode/utext.h>

icu::BreakIterator* vornCharacterBreaks()
{
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failure is stored as null and not tried again on this thread.
        if (U_FAILURE(status)) {
            created.reset();
        }
        return created;
    }();
    return iterator.get();
}

bool vornSetCharacterBreakText(icu::BreakIterator& iterator, const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    UText over = UTEXT_INITIALIZER;
    utext_openConstUnicodeString(&over, &text, &status);
    if (U_SUCCESS(status)) {
        // The iterator takes its own shallow clone: this one may close.
        iterator.setText(&over, status);
    }
    utext_close(&over);
    return U_SUCCESS(status);
}
