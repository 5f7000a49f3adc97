#pragma once

// The quick looks at selector and condition text that the nesting rules and
// whitespace normalisation share: whether a text is plain enough to be left
// as it is, trimming that keeps an escaped character, and where a string
// ends. Internal to CSSNesting.

#include <QString>
#include <QStringView>

namespace velorin::model::CSSNesting::detail {

enum PlainAllows {
    AllowNothing = 0,
    AllowCommas = 1,
    AllowAmpersands = 2,
    AllowEscapes = 4,
    AllowStrings = 8,
    // What normalizeWhitespace() keeps as it is.
    NormalForm = AllowCommas | AllowAmpersands | AllowEscapes | AllowStrings,
};

// Whether text holds a "(" after an "l", which may open a url that runs on
// over whatever follows it, quotes and spaces included.
bool mayOpenUrl(QStringView text);

// True for the common selector text that every rule here leaves as it is: no
// strings, escapes, comments, braces or line breaks, single spaces only and
// none at either end; list commas and ampersands only where allowed, and,
// where allowed, escapes of a visible ASCII character (".w-1\/2",
// ".md\:flex"): the escaped character is part of the name, whatever it is;
// and where allowed, strings closed on the same line without a backslash
// ([type="a  b"]), copied as they stand. With needs given, sets it (when
// true) to what of allows the text holds.
bool isPlain(QStringView text, int allows = AllowNothing, int *needs = nullptr);

// Whether trimming leaves a text that is plain (see isPlain()) as it is.
bool plainIsTrimmed(QStringView text);

// Trims spaces and line breaks from both ends (the same characters that
// cannot begin a declaration or selector in a rule body), but keeps a
// character that a backslash escapes:
// dropping it would leave the backslash to escape whatever follows.
QStringView trimmedKeepingEscapes(QStringView text);

// Appends text to out; a space keeps a "/" and a "*" that were apart from
// becoming the start of a comment.
void appendApart(QString &out, QStringView text);

// The same within the text being written into out from start: what stands
// before start is no part of it.
void appendApart(QString &out, qsizetype start, QStringView text);

// Where the string whose quote stands at quote ends, by the tokenizer's
// rules: past its closing quote, or, when a line break or the end of the
// text cuts it off, there.
struct StringExtent
{
    qsizetype end;
    bool terminated;
};

StringExtent stringExtent(const char16_t *chars, qsizetype size, qsizetype quote);

} // namespace velorin::model::CSSNesting::detail
