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

// The display form of a stored media condition: the parentheses around each
// top-level parenthesised group are dropped and its contents kept as they
// are, so "(min-width: 600px) and (max-width: 900px)" shows as "min-width:
// 600px and max-width: 900px". One level only: "((a))" shows as "(a)". A
// "(" without a partner is kept, and so is everything after it; a stray ")"
// is kept. Nothing else changes (no trimming, no change of case).
// Characters are user-perceived ones, so a parenthesis carrying a combining
// mark is no parenthesis. Linear in the length of the text.
QString stripOuterParens(QStringView condition);

} // namespace velorin::model
