#pragma once

#include <QString>

namespace velorin::bench {

// A stylesheet of about targetBytes bytes of UTF-8 that reads like a real
// site's hand-written CSS: an @charset line and a header comment, @import
// and @layer statements, custom properties with var() chains, @font-face,
// @keyframes, @supports and @page blocks, runs of rules inside @media blocks,
// nested rules (&:hover, .child, > p, nested @media), comments in every
// position a parser has to place (header, before rules, before
// declarations, after a semicolon, at the end of a body, inside values and
// selectors, footer), long values spread over several lines, data URIs and
// strings holding braces and semicolons.
//
// A pure function of its arguments: the same size and seed give the same
// text on every platform and standard library. The text is nearly all ASCII,
// two-space indented, with LF line ends. It overshoots targetBytes by at most
// one top-level block (a few KB at worst); a target below the fixed preamble
// (about 3 KB) gives just the preamble and the footer.
QString generateStylesheet(qsizetype targetBytes, quint32 seed = 1);

} // namespace velorin::bench
