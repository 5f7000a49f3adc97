#pragma once

#include <QtGlobal>

#include <utility>

namespace velorin::code {

class TextStore;

// Where the caret goes in a TextStore when it moves by a character or a
// word, as a text field on Linux moves it. Offsets are UTF-16 units; a
// surrogate pair is one character. A word is a run of letters, digits,
// marks and "_", or a run of other non-space characters; a line break
// separates words.

// The offset after the character at position (the text's end at its end).
qsizetype nextCharacter(const TextStore &store, qsizetype position);
// The offset before the character that ends at position (0 at the start).
qsizetype previousCharacter(const TextStore &store, qsizetype position);
// The start of the next word on the line: past the rest of this word and
// the spaces after it; at the line's end, the next line's start.
qsizetype nextWordStart(const TextStore &store, qsizetype position);
// The start of this word or the one before; at the line's start, the end of
// the line before.
qsizetype previousWordStart(const TextStore &store, qsizetype position);
// The word (or run of spaces or of other characters) at position, as
// [start, end); at a word's end, that word. Empty on an empty line.
std::pair<qsizetype, qsizetype> wordAround(const TextStore &store, qsizetype position);

} // namespace velorin::code
