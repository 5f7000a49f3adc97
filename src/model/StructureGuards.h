#pragma once

// What keeps a text the writer writes from changing the structure the file
// reads back with: a selector or prelude written outside any rule gets what
// would end it early escaped, a declaration what would end it or open a
// block, and either what it leaves open closed. The questions about the
// text itself are CSSTextSafety's; these apply its answers to the output.

#include "CSSTextSafety.h"

#include <QtGlobal>

namespace velorin::model::CSSWriter::detail {

class TextBuffer;

// After a selector, a media condition or a declaration (the characters
// written since from): close what it leaves open, braces opened inside
// groups (unless braces says to leave them) and then the parentheses and
// brackets, innermost first.
void closeOpenConstructs(TextBuffer &out, qsizetype from, OpenBraces braces = OpenBraces::Close);

// A selector or condition written at the top level or in an @media block gets
// a backslash before each character that would otherwise end it early. Only
// a selector that was read nested (where parentheses protect braces) and is
// written flat can hold one.
void escapeStructure(TextBuffer &out, qsizetype from);

// A selector, media condition or at-rule prelude written outside any rule
// (the characters written since from): what would end it early escaped,
// what it leaves open closed. Text that leaves nothing open and holds no
// brace or semicolon outside strings, comments and urls (nearly all) needs
// neither.
void finishFlatPrelude(TextBuffer &out, qsizetype from);

// A declaration or kept statement (the characters written since from) gets
// a backslash before each brace or semicolon that would end it or open a
// block when the body is read back, and then what it leaves open closed. A
// parsed one holds none; a name or value typed in can.
void finishStatement(TextBuffer &out, qsizetype from);

} // namespace velorin::model::CSSWriter::detail
