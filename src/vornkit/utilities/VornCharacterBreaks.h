#pragma once

#include <unicode/brkiter.h>

// The root locale's character (grapheme cluster) break iterator of this thread. Creating one loads and builds its
// rules, which costs far more than most texts take to split; an iterator is not safe to share between threads.
// Null when ICU cannot give one. Callers set their text, walk it, and leave it: the next caller sets its own.
[[nodiscard]] icu::BreakIterator* vornCharacterBreaks();

// Sets `text` on the iterator by reference. The iterator's own setText(UnicodeString) keeps a copy inside the
// iterator, which outlives the walk (a password split there stayed in memory); the caller detaches the iterator
// from the text when done, as after any walk. False when ICU refuses the text.
[[nodiscard]] bool vornSetCharacterBreakText(icu::BreakIterator& iterator, const icu::UnicodeString& text);
