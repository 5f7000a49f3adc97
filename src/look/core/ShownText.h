#pragma once

#include <QString>
#include <QStringView>

namespace velorin::look {

// The most of one text that a view lays out on one line, in UTF-16 units:
// more than the widest screen shows, so that a value of megabytes (an
// inlined font or image) costs a view no more than a short one. Its whole
// text stays in the model and in the field that edits it.
inline constexpr qsizetype shownTextLimit = 1000;

// Whether shownLine(text) leaves part of text out.
inline bool isCutForShowing(QStringView text)
{
    return text.size() > shownTextLimit;
}

// text as one line shows it: line breaks as spaces, and only its first
// shownTextLimit units (never half a surrogate pair), followed by an
// ellipsis, where it is longer. Takes time bounded by the limit, whatever
// the text's length.
QString shownLine(QStringView text);

// text as a view of several lines shows it (a message naming a selector or
// a value): its lines kept, each as shownLine() shows one. Takes time
// bounded by the limit per line.
QString shownLines(QStringView text);

} // namespace velorin::look
