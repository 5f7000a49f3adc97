#pragma once

// Selector and condition text in the one form the model keeps: runs of
// whitespace as single spaces, trimmed, comments kept or taken out, and what
// a string or escape cut off by the end of the text leaves open closed. The
// parser stores selectors so, and the writer compares what it would write
// against this form.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velorin::model::CSSNesting {

enum class Comments { Keep, Drop };
enum class StrayBraces { Keep, Drop };

// Each run of space, tab, CR and LF becomes one space, then spaces and line
// breaks are trimmed from both ends. Strings and escapes are copied as they are; a string that a
// line break cut off gets its closing quote, and a backslash left at the end
// escapes a space. Dropped comments are appended to droppedComments when it is
// given.
QString normalizeWhitespace(QStringView text, Comments comments, StrayBraces strayBraces,
                            QStringList *droppedComments = nullptr);

// text with the parentheses and brackets (and a url) it leaves open closed at
// its end, as the writer closes a selector or media condition. A prelude at
// the top level can leave them open where its "{" stands, since groups do not
// protect braces there; closed when read, it resolves the rules nested in it
// the same way on every read.
QString closeGroups(QString text);

// Whether normalizeWhitespace() gives text itself, whichever comments and
// braces it drops, told quickly for the common text and without a copy;
// false may also mean that it could not tell.
bool isNormal(QStringView text);

} // namespace velorin::model::CSSNesting
