#pragma once

// What a text does to the structure of the stylesheet it is written into,
// read with the parser's lexical rules: whether a typed text may be
// committed at all, and, for the writer, what text cut off by the end of its
// file or typed in leaves open, what in it would end it early, and what
// closes it. Every such question is answered here, once.

#include <QList>
#include <QString>
#include <QStringView>

namespace velorin::model {

// Where a typed text is written into the stylesheet.
enum class TextRole {
    Selector,       // before a rule's "{"
    MediaCondition, // between "@media" and its "{"
    PropertyName,   // before a declaration's ":"
    PropertyValue,  // between a declaration's ":" and its ";"
};

// Whether text, written where role says, would change the structure the
// file reads back with: a comment, string or backslash escape left open (it
// would swallow what the writer puts after it), a ";" outside parentheses
// and brackets (it would end the declaration or the rule's prelude), a brace
// (it would open or close a block; only a value may hold braces, and then
// only as a pair inside parentheses or brackets, which the parser keeps as
// text), or, in a name, a ":" (a declaration is split at its first colon).
// Parentheses and brackets left open are not refused, but in a name: the
// writer closes them, so they cannot swallow what follows. Strings and comments
// protect everything in them. Texts typed by the user are checked with this
// before they are committed to the model; a refused text leaves its field
// open for correction.
bool changesStructureWhenWritten(QStringView text, TextRole role);

struct CSSToken;

// True when text leaves nothing open (every string, comment and url closes,
// no escape is left waiting, its parentheses and brackets pair up) and holds
// no brace or semicolon. Most declarations pass this quick look without
// being tokenized.
bool closesEverything(QStringView text);

// Whether text leaves a comment, string, url, escape, parenthesis, bracket
// or brace open at its end, or holds a string cut off by a line break. Most
// text holds none of the characters that can.
bool leavesOpen(QStringView text);

// What closes a comment, string, url or escape that text leaves open at its
// end (last: its last token that is not whitespace), so it cannot swallow
// the structure written after it. Only text cut off by the end of its file,
// or typed as a value, can be left open.
QString lexicalClosers(QStringView text, const CSSToken &last);

// Whether the braces text leaves open, as the top level counts them, are
// also closed by it.
enum class OpenBraces { Close, Leave };

// What the writer appends after a selector, media condition or declaration
// so that it leaves nothing open: lexicalClosers(), then (with
// OpenBraces::Close) the braces opened inside groups, then the parentheses
// and brackets still open, innermost first. Empty for text that closes
// everything.
QString closersOf(QStringView text, OpenBraces braces);

// The braces text leaves open as the top level counts them (every one).
int openBracesAtEnd(QStringView text);

// The offsets of the characters in text that would end a selector or media
// condition early: a brace, or a semicolon outside parentheses and brackets,
// that no string or comment protects.
QList<qsizetype> structuralCharacters(QStringView text);

// The offsets of the characters in text that would end a declaration or
// open or close a block when a rule body is read back: a brace or a
// semicolon that no string, comment or group protects.
QList<qsizetype> statementStructure(QStringView text);

} // namespace velorin::model
