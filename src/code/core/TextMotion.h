#pragma once

#include "text/CharacterMotion.h"

#include <QStringView>

#include <utility>

namespace velorin::code {

class TextStore;

// Where the caret goes in a TextStore when it moves by a character or a
// word: the text library's rules (text/CharacterMotion.h), applied to the
// line that holds the position. Offsets are UTF-16 units.
//
// A line break is a character of its own and separates words; a character
// or a word is looked for within its line.

using text::characterEndAt;
using text::characterStartAt;
using text::codePointAt;
using text::codePointBefore;

// The offset after the character at position (the text's end at its end).
qsizetype nextCharacter(const TextStore &store, qsizetype position);
// The offset before the character that ends at position (0 at the start).
qsizetype previousCharacter(const TextStore &store, qsizetype position);
// Where Backspace at position deletes from (see text::backspaceStart); a
// line break goes whole.
qsizetype backspaceStart(const TextStore &store, qsizetype position);
// The start of the character that holds position, or position itself when
// a character starts there (for a click or a line's goal column).
qsizetype characterStartAt(const TextStore &store, qsizetype position);
// Whether replacing [start, end) leaves every character whole (see
// text::keepsCharactersWhole); a line break ends every character.
bool keepsCharactersWhole(const TextStore &store, qsizetype start, qsizetype end);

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
// character at position (before the text's end), as [start, end); a line
// break is an item of its own.
std::pair<qsizetype, qsizetype> readingWordAt(const TextStore &store, qsizetype position);

} // namespace velorin::code
