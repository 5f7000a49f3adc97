#pragma once

#include <QString>
#include <QStringList>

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

// What generateFolder() wrote.
struct GeneratedFolder
{
    QStringList files; // paths relative to the folder, sorted
    qint64 bytes = 0;  // UTF-8 bytes written, all files together
    QString error;     // empty when every file was written
};

// Writes a folder of fileCount generated stylesheets (".css") of about
// totalBytes together into directory, which is created if missing. The files
// sit at the top and in subfolders up to three levels deep (components/,
// components/forms/, pages/account/settings/, ...), with sizes spread the way
// a site's are: many small partials and a few large bundles, from a fifth of
// the mean size to about four times it. Every file holds the generator's
// fixed preamble, so none is smaller than about 3 KB whatever totalBytes
// says. A pure function of its arguments, like generateStylesheet(): the
// same arguments write the same names and bytes. Existing files of the same
// names are replaced; nothing else in directory is touched.
GeneratedFolder generateFolder(const QString &directory, int fileCount, qint64 totalBytes, quint32 seed = 1);

} // namespace velorin::bench
