#pragma once

#include <QStringView>

#include <utility>

namespace velorin::code {

class TextStore;

// Where the caret goes in a TextStore when it moves by a character or a
// word. Offsets are UTF-16 units.
//
// A character is what the reader sees as one: a grapheme cluster (a letter
// with its accents, a flag, emoji joined into one, an emoji with its skin
// tone), found by QTextBoundaryFinder as Qt's own text widgets find it; a
// line break is a character of its own.
//
// A word is what CSS reads as one: an identifier ("space-between",
// "--main-color", "-webkit-box", "sm\:flex" with its escape), a number with
// its unit ("12px", "-1.5em", "100%"), or a run of other characters that
// are not spaces ("{", "):", "/*"). Spaces separate words, and so does a
// line break. Words are made of whole characters.
//
// A character or a word is looked for within its line, no further than a
// bounded reach either side of the position (a minified stylesheet is one
// line of megabytes), so a word longer than that is cut at the reach.

// The offset after the character at position (the text's end at its end).
qsizetype nextCharacter(const TextStore &store, qsizetype position);
// The offset before the character that ends at position (0 at the start).
qsizetype previousCharacter(const TextStore &store, qsizetype position);
// Where Backspace at position deletes from: the start of the character
// before it, or, when that character is a letter with combining marks, the
// last of those marks only (so an accent typed by mistake goes alone). A
// flag, emoji joined with others or carrying a modifier, and every other
// character go whole.
qsizetype backspaceStart(const TextStore &store, qsizetype position);
// The start of the character that holds position, or position itself when
// a character starts there (for a click or a line's goal column).
qsizetype characterStartAt(const TextStore &store, qsizetype position);
// The same within a text of its own (which may hold line breaks).
qsizetype characterStartAt(QStringView text, qsizetype position);
// The end of the character that holds position in text, or position itself
// when a character starts there.
qsizetype characterEndAt(QStringView text, qsizetype position);
// The code point that starts at at in text (a whole surrogate pair, or the
// unit itself where there is none), and the one that ends at at.
char32_t codePointAt(QStringView text, qsizetype at);
char32_t codePointBefore(QStringView text, qsizetype at);

// The start of the next word on the line: past the rest of this word and
// the spaces after it; at the line's end, the next line's start.
qsizetype nextWordStart(const TextStore &store, qsizetype position);
// The start of this word or the one before; at the line's start, the end of
// the line before.
qsizetype previousWordStart(const TextStore &store, qsizetype position);
// The word (or run of spaces or of other characters) at position, as
// [start, end); at a word's end, that word. Empty on an empty line.
std::pair<qsizetype, qsizetype> wordAround(const TextStore &store, qsizetype position);
// What a reader of the text by words takes as the item that holds the
// character at position (before the text's end), as [start, end): the word
// when it is an identifier or a number, else the run of spaces and other
// characters between two such words; a line break is an item of its own.
std::pair<qsizetype, qsizetype> readingWordAt(const TextStore &store, qsizetype position);

} // namespace velorin::code
