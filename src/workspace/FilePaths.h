#pragma once

#include "model/CSSFile.h"

#include <QList>
#include <QString>
#include <QStringView>

class QUrl;

namespace velorin::workspace::FilePaths {

// The file-system path of a local file URL, without a trailing separator
// (except for the root itself).
QString path(const QUrl &url);

// path with "." and ".." components and redundant separators removed, without
// following symbolic links.
QString standardized(QStringView path);

// The last component of path ("/" for the root), ignoring trailing
// separators; empty for an empty path.
QString lastComponent(QStringView path);
// path without its last component ("/" when that leaves the root); empty
// when nothing is left to remove, as for the root itself or a bare name.
QString removingLastComponent(QStringView path);

// Whether name ends in the extension "css" in any letter case (ASCII letters
// only: no other character lower-cases to one of them).
bool hasStylesheetExtension(QStringView name);

// The order of the file list: whole paths compared code point by code point
// after canonical composition (NFC), with no case folding, locale or numeric
// rules. So "B.css" < "a.css", "a b.css" < "a/x.css", "a.css" < "a/x.css",
// "file10.css" < "file2.css". Negative, zero or positive like strcmp.
int compare(QStringView a, QStringView b);
// The same order on texts that are already in NFC.
int compareComposed(QStringView a, QStringView b);
// path in NFC: compareComposed() of two of these orders the paths as
// compare() does.
QString composedPath(QStringView path);

// Sorts files by the paths of their URLs in the order above; files with
// equal paths keep their relative order.
void sortByPath(QList<model::CSSFilePtr> &files);

} // namespace velorin::workspace::FilePaths
