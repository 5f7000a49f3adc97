#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace velorin::code {

// What a stretch of stylesheet text is coloured as. Rules are applied in
// this order over a line, a later one recolouring what an earlier one
// matched: comments, at-rule keywords, selectors, property names, var()
// references, values, punctuation.
enum class CodeColorRole : quint8 {
    Plain, // the text colour of the view
    Comment,
    AtKeyword,
    Selector,
    PropertyName,
    VarReference,
    Value,
    Punctuation,
};

struct ColoredSpan
{
    qsizetype start = 0; // UTF-16 units into the line
    qsizetype length = 0;
    CodeColorRole role = CodeColorRole::Plain;

    friend bool operator==(const ColoredSpan &, const ColoredSpan &) = default;
};

// What an earlier line left open that a line goes on with: a comment not
// closed yet, or a string whose line ended in an escaped line break (a
// string that simply reaches its line's end ends there, as CSS reads it).
// An unquoted url is coloured as far as its line goes and opens nothing
// for the next.
enum class OpenConstruct : quint8 {
    None,
    Comment,
    DoubleQuotedString,
    SingleQuotedString,
};

// A parenthesis or bracket of a value that an earlier line left open: the
// text after it is the value's, as the stylesheet reader takes it, up to
// its closer or to the "}" that closes the block (braces in between pair up
// as text). Nothing is open when closers is empty.
struct OpenGroup
{
    QString closers;         // the closer of each group open, innermost last
    int braces = 0;          // braces opened as text inside it, not yet closed
    bool swallowing = false; // a ";" or "{" was read in it: it swallows what it holds

    bool isOpen() const { return !closers.isEmpty(); }
    friend bool operator==(const OpenGroup &, const OpenGroup &) = default;
};

// What a line leaves open for the lines after it.
struct LineEnd
{
    OpenConstruct open = OpenConstruct::None;
    OpenGroup group;

    friend bool operator==(const LineEnd &, const LineEnd &) = default;
};

// What colouring one line needs to know of the lines around it.
struct LineContext
{
    OpenConstruct open = OpenConstruct::None; // at the line's start
    OpenGroup group;                          // at the line's start
    bool firstLine = false;                   // no line before it
    bool lastLine = false;                    // no line break after it
    // The text after the line reaches a "{" before any ";" or "}": a line
    // without either of those is then part of a selector (a selector list
    // written over several lines, or a brace on a line of its own).
    bool blockFollows = false;
};

struct LineColoring
{
    QList<ColoredSpan> spans;                 // left to right, not overlapping, no Plain spans
    OpenConstruct open = OpenConstruct::None; // at the line's end
    OpenGroup group;                          // at the line's end
    // Whether the colours depend on the context's blockFollows: only a line
    // that may be part of a selector written over several lines reads it.
    // Otherwise any value of it gives the same colouring, so a caller can
    // leave it unknown (finding it reads the lines after the line, a long
    // one whole).
    bool readsBlockFollows = false;
};

// Colours one line (without its line break). A pure function: the
// highlighter only adapts it to the document.
//
// - String: from a quote to the next one of the same kind that no
//   backslash escapes, or else to the line's end; a backslash before the
//   line break carries it on to the next line. Everything in it takes one
//   colour: the colour the rules below give its opening quote (a string
//   carried over from the line before takes the value colour); nothing in
//   it opens a comment, a block or a value, nor ends one.
// - Unquoted url: "url(" not followed by a quote, to its ")" that no
//   backslash escapes, or else to the line's end; as in a string, nothing
//   in it opens a comment, a block or a value, nor ends one.
// - Comment: "/*" outside a string or url to the nearest "*/", across
//   lines; one left open runs to the end of the text.
// - At-rule keyword: "@" and the ASCII letters and hyphens after it.
// - Selector: from the line's start (a first character other than "{",
//   "}" or "/") up to the line's first "{", provided no "/" comes before it;
//   or the whole line, when it holds no ";" or "}" and a block follows.
// - Property name: after the line's start (not on the first line), a "{" or
//   a ";", or after comments that follow one of those: optional spaces,
//   word characters and hyphens, optional spaces, when a ":" follows.
// - var() reference: "var(--", a name, optionally "," and anything but ")",
//   then ")".
// - Value: after a ":", the text up to the next ";", "{", "}" or the line's
//   end, when that is a ";", a "}" or a line break.
// - Punctuation: each "{", "}", ":" and ";".
// - Swallowed text: a "(" or "[" in a value that a ";" or "{" finds still
//   open makes what follows the value's, as the stylesheet reader takes it:
//   up to its closer, else to the "}" that closes the block (braces in
//   between pair up as text), over as many lines as that takes (a group
//   left open at the line's end is LineColoring::group, and the next line
//   goes on in it). Only a group's own closer closes it; the parentheses of
//   an unquoted url are the url's.
// Later rules recolour what earlier ones matched, except comments: text in
// a comment, closed or left open, is coloured as a comment only.
LineColoring colorLine(QStringView line, const LineContext &context);

// What is open at the end of a line that begins with open: what
// colorLine() gives as LineColoring::open, without the colours.
OpenConstruct openAfter(QStringView line, OpenConstruct open);

// What colorLine() gives as LineColoring::open and ::group for a line, read
// on from column from, where at is what is open, without colouring it
// where it need not be: std::nullopt when a group that was not open at
// from may be a value's and is left open at the line's end, or holds a
// ";" or a brace, which only the colours of the whole line decide (few
// lines do either).
std::optional<LineEnd> lineEndWithoutColors(QStringView line, qsizetype from, const LineEnd &at);

// The strings that open and close on a line that begins with open, each
// from its opening quote to past its closing one, left to right. Within
// one of them, characters other than quotes, backslashes and line breaks
// change nothing of a line's colours but the string's length.
QList<std::pair<qsizetype, qsizetype>> closedStringsIn(QStringView line, OpenConstruct open);

// Where the unquoted url whose "(" stands at openParen in text ends: past
// its ")", or at the end of its line when no ")" closes it there; -1 when
// that "(" opens no unquoted url ("url" is the whole name before it, and no
// quote follows it), as the stylesheet reader tells one.
qsizetype unquotedUrlEnd(QStringView text, qsizetype openParen);

// How the statement that a line goes on with ends on that line: at a "{",
// at a ";" or "}", or not on this line (a brace or semicolon in a string or
// an unquoted url ends nothing).
enum class StatementEnd { Block, Other, None };
StatementEnd statementEndIn(QStringView line);

enum class CodeAppearance { Light, Dark };

// The colour of a role in an appearance; invalid for Plain (the view's own
// text colour).
QColor colorOf(CodeColorRole role, CodeAppearance appearance);

} // namespace velorin::code
