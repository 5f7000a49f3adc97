#pragma once

#include "EditedRange.h"
#include "StatementTable.h"
#include "TextReader.h"

#include <QList>
#include <QStringView>

namespace velorin::model {
class CSSFile;
}

namespace velorin::code {

// Whether written, the writer's text of what typed reads into, is typed
// laid out as the writer lays out every text: the same characters but for
// white space (indents, line breaks, blank lines, the space after ":" and
// before "{") and the ";" that the writer ends every declaration with,
// where the typed declaration is ended by the "}" of its block instead.
// Anything else the writer would write differs: a "}" or ";" closing what
// is still being typed, a ";" after text that forms no declaration, a
// "& { … }" block, a rule written flat out of its parent, a comment taken
// out of a selector, a character escaped, two @media blocks made one.
bool isTypedInLayout(QStringView typed, QStringView written);

// Where a code tab's text may not be written as typed (isTypedInLayout()):
// the ranges of statements the writer would write otherwise, as known after
// each edit was merged into the file. A check after an edit read in its
// statements (StatementTable) writes again the rulesets of the statements
// around the edit (and of such ranges next to it) and compares them with
// their text, so it costs about as much as reading those statements did,
// whatever the size of the text; a range that still differs is narrowed to
// the statements where it does. Main thread only.
class AsTypedCheck
{
public:
    // The text is the writer's own (just generated from the file).
    void reset() { m_ranges.clear(); }
    bool isAllAsTyped() const { return m_ranges.isEmpty(); }

    // After an edit read in its statements was merged into file, and
    // statements took them: edited is where they stand, start to oldEnd in
    // the text before the edit and start to newEnd in text, the text after
    // it. The statements they and any range next to them or within them
    // span are checked again; ranges elsewhere move with the text.
    void checkEditedStatements(const TextReader &text, const StatementTable &statements, const EditedRange &edited,
                               const model::CSSFile &file);
    // After an edit inside a string of a value ([from, from + removed)
    // became added characters) was put into the file: the writer writes
    // those characters as typed, so the statements stand as they did; the
    // ranges after it move.
    void textEdited(qsizetype from, qsizetype removed, qsizetype added);
    // After the whole text was read into file, and statements are its
    // statements.
    void checkWhole(QStringView text, const StatementTable &statements, const model::CSSFile &file);

private:
    struct Range
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    QList<Range> m_ranges; // in text order, apart from each other
};

} // namespace velorin::code
