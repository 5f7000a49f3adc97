#pragma once

#include <QStringView>

#include <utility>

namespace velorin::text {

// Where a caret goes in a line of text when it moves by a character or a
// word, and which edits keep the characters whole: the rules every text
// editor of the application follows. Offsets are UTF-16 units of the text.
//
// A character is what the reader sees as one: a grapheme cluster (a letter
// with its accents, a flag, emoji joined into one, an emoji with its skin
// tone), found by QTextBoundaryFinder as Qt's own text widgets find it.
//
// A word is what CSS reads as one: an identifier ("space-between",
// "--main-color", "-webkit-box", "sm\:flex" with its escape), a number with
// its unit ("12px", "-1.5em", "100%"), or a run of other characters that
// are not spaces ("{", "):", "/*"). Spaces separate words. Words are made
// of whole characters.
//
// A character or a word is looked for no further than a bounded reach
// either side of the position (a value or a minified stylesheet can be one
// line of megabytes), so a word longer than that is cut at the reach.

// The offset after the character at position (the text's end at its end).
qsizetype nextCharacter(QStringView text, qsizetype position);
// The offset before the character that ends at position (0 at the start).
qsizetype previousCharacter(QStringView text, qsizetype position);
// Where Backspace at position deletes from: the start of the character
// before it, or, when that character is a letter with combining marks, the
// last of those marks only (so an accent typed by mistake goes alone). A
// flag, emoji joined with others or carrying a modifier or a variation
// selector, and every other character go whole.
qsizetype backspaceStart(QStringView text, qsizetype position);
// The start of the character that holds position, or position itself when
// a character starts there (for a click or a line's goal column).
qsizetype characterStartAt(QStringView text, qsizetype position);
// The end of the character that holds position, or position itself when a
// character starts there.
qsizetype characterEndAt(QStringView text, qsizetype position);
// The code point that starts at at in text (a whole surrogate pair, or the
// unit itself where there is none), and the one that ends at at.
char32_t codePointAt(QStringView text, qsizetype at);
char32_t codePointBefore(QStringView text, qsizetype at);

// A mark that combines with the letter before it as an accent does, which
// an edit may take from the end of its character or add to it on its own.
// Variation selectors and the keycap mark make an emoji of what they follow
// and go with it.
bool isDetachableMark(char32_t c);
// Whether replacing [start, end) of text leaves every character the reader
// sees whole: both ends between characters, but for a start before
// detachable marks that end their character (an accent removed or replaced
// alone, as Backspace takes it).
bool keepsCharactersWhole(QStringView text, qsizetype start, qsizetype end);

// The start of the next word: past the rest of this word and the spaces
// after it; the text's end at its end.
qsizetype nextWordStart(QStringView text, qsizetype position);
// The start of this word or the one before; 0 at the start.
qsizetype previousWordStart(QStringView text, qsizetype position);
// The word (or run of spaces or of other characters) at position, as
// [start, end); at a word's end, that word. Empty in an empty text.
std::pair<qsizetype, qsizetype> wordAround(QStringView text, qsizetype position);
// What a reader of the text by words takes as the item that holds the
// character at position (before the text's end), as [start, end): the word
// when it is an identifier or a number, else the run of spaces and other
// characters between two such words.
std::pair<qsizetype, qsizetype> readingWordAt(QStringView text, qsizetype position);

} // namespace velorin::text
