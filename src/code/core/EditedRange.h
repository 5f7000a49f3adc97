#pragma once

#include <QtGlobal>

namespace velorin::code {

// Where one edit of a text, or several folded into one, changed it: the
// range [start, oldEnd) of the text before became [start, newEnd) of the
// text after; the rest of the text is as it was. Only offsets, never the
// characters (the document's own announcement of a change is
// CodeTextDocument::Change).
struct EditedRange
{
    qsizetype start = 0;
    qsizetype oldEnd = 0;
    qsizetype newEnd = 0;

    // The edit that removed characters [position, position + removed) of a
    // text and put added characters in their place.
    static EditedRange replacing(qsizetype position, qsizetype removed, qsizetype added)
    {
        return {position, position + removed, position + added};
    }
    // Folds in a later change, given as replacing() would take it, in the
    // text after this edit.
    void add(qsizetype position, qsizetype removed, qsizetype added);
};

} // namespace velorin::code
