#pragma once

#include <QtGlobal>

namespace velorin::code {

// One change of a text, or several folded into one: [start, oldEnd) of the
// text before it became [start, newEnd) of the text after it; the rest of
// the text is as it was.
struct TextChange
{
    qsizetype start = 0;
    qsizetype oldEnd = 0;
    qsizetype newEnd = 0;

    // The edit that removed characters [position, position + removed) of a
    // text and put added characters in their place.
    static TextChange replacing(qsizetype position, qsizetype removed, qsizetype added)
    {
        return {position, position + removed, position + added};
    }
    // Folds in a later change, given as replacing() would take it, in the
    // text after this edit.
    void add(qsizetype position, qsizetype removed, qsizetype added);
};

} // namespace velorin::code
