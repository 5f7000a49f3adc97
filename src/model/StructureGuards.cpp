/*
 * Works on the end of the output, from a given offset on: backslashes go in first, then closers
 * are appended, worked out from the text as escaped.
 */
#include "StructureGuards.h"

#include "TextBuffer.h"

#include <QList>

#include <algorithm>

namespace velorin::model::CSSWriter::detail {

void closeOpenConstructs(TextBuffer &out, qsizetype from, OpenBraces braces)
{
    out += closersOf(out.sliced(from), braces);
}

void escapeStructure(TextBuffer &out, qsizetype from)
{
    const QStringView text = out.sliced(from);
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch == u'{' || ch == u'}' || ch == u';'; }))
        return;
    const QList<qsizetype> offsets = structuralCharacters(out.sliced(from));
    // Last offset first: an insert moves only what follows it, so the offsets still to come stay
    // right.
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        out.insert(from + offsets[i], u'\\');
}

void finishFlatPrelude(TextBuffer &out, qsizetype from)
{
    if (closesEverything(out.sliced(from)))
        return;
    escapeStructure(out, from);
    closeOpenConstructs(out, from, OpenBraces::Leave);
}

void finishStatement(TextBuffer &out, qsizetype from)
{
    const QStringView text = out.sliced(from);
    if (closesEverything(text))
        return;
    const QList<qsizetype> offsets = statementStructure(text);
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        out.insert(from + offsets[i], u'\\');
    // Slices the output afresh, as the inserts may have left the view in text dangling.
    closeOpenConstructs(out, from);
}

} // namespace velorin::model::CSSWriter::detail
