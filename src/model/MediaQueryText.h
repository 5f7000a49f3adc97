#pragma once

#include <QString>
#include <QStringView>

namespace velorin::model {

// The canonical form of a typed media condition, the form the canvas and the
// property panel store: trimmed of spaces and tabs; every top-level "and"
// (a word of its own, any letter case) written " and " and every top-level
// comma written "," without spaces around them; and each condition between
// them that holds a ":" but no "(" wrapped in parentheses. Letter case and
// the spaces inside a condition stay as typed. Parentheses nest; an
// unmatched ")" never makes the depth negative, an unclosed "(" protects
// everything after it.
//
//   max-width: 600px                   -> (max-width: 600px)
//   print, screen and min-width:600px  -> print,screen and (min-width:600px)
//
// Blank input gives the empty text.
QString normalizeMediaQuery(QStringView typed);

// The display form of a stored media condition: each top-level
// parenthesised group loses its own parentheses and keeps its contents as
// they are, so "screen and (min-width: 600px)" shows as "screen and
// min-width: 600px" and "((a) or (b))" as "(a) or (b)". A stray ")" stays; a
// "(" without a partner stays, and so does everything after it. Nothing is
// trimmed or changes case.
QString stripOuterParens(QStringView condition);

} // namespace velorin::model
