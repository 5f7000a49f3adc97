#pragma once

#include "EditedRange.h"
#include "RulesetMerge.h"
#include "TailShift.h"
#include "TextReader.h"

#include "model/CSSParser.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace velorin::model {
class CSSFile;
}

namespace velorin::code {

// Where the top-level statements of a text end, as the parser found them
// (CSSParser::StatementEnd), and how many of the file's rulesets stand
// before each end: what lets an edit be read again alone, in its edited
// statements (the text between two such ends around it), instead of the
// whole text.
//
// The edited statements are read with the parser from their first
// character, and taken only when they stand alone: they begin at the start
// of the text or at a statement end, and end at the end of the text or
// where their own reading finds a statement end. Then what they give is
// exactly what the whole text read again would give for them (header
// comments apart, which their reading hands to where the whole reading
// would put them), and the rest of the text gives what it gave before.
// Edited statements that do not close (a "{" or "/*" typed that opens
// something reaching further) grow by a few statements, and then up to the
// end of the text, whose end closes whatever is open as the whole
// reading's end does.
class StatementTable
{
public:
    // The table of a text of textSize characters read whole into
    // rulesetCount rulesets, ends being where its statements end.
    void reset(qsizetype textSize, qsizetype rulesetCount, QList<model::CSSParser::StatementEnd> ends);
    void clear() { m_valid = false; }
    bool isValid() const { return m_valid; }

    qsizetype textSize() const { return m_textSize; }
    qsizetype rulesetCount() const { return m_rulesetCount; }
    // The ends in order: how many, the one at index, and the index of the
    // first at or after offset (endCount() when none is).
    qsizetype endCount() const { return m_ends.size(); }
    model::CSSParser::StatementEnd endAt(qsizetype index) const;
    qsizetype firstEndFrom(qsizetype offset) const;
    // All of them, as a copy.
    QList<model::CSSParser::StatementEnd> ends() const;

    // The statements around an edit, read again alone.
    struct EditedStatements
    {
        // Where they stand: from textStart (the same in both texts)
        // up to oldTextEnd of the text the table knows, newTextEnd of the
        // edited one.
        qsizetype textStart = 0;
        qsizetype oldTextEnd = 0;
        qsizetype newTextEnd = 0;
        // The rulesets [firstRuleset, oldRulesetEnd) of the file came from
        // the old text of them; parsed holds what replaces them.
        qsizetype firstRuleset = 0;
        qsizetype oldRulesetEnd = 0;
        // Whether they give the file's header comments (it starts the
        // text) and its trailer comments (it ends the text).
        bool givesHeader = false;
        bool givesTrailer = false;
        // Offsets from textStart. Header comments are only those of the
        // file (givesHeader); the others are where the whole reading puts
        // them.
        model::CSSParser::ParseWithSources parsed;

    private:
        friend class StatementTable;
        qsizetype m_firstEnd = 0; // the ends of the table before them
        qsizetype m_nextEnd = 0;  // the first end of the table after it
    };

    // Reads the statements of text (the table's text with edit made) that the
    // edit touched, copying only their text; nothing when the table is not
    // for the text before the edit.
    std::optional<EditedStatements> read(const TextReader &text, const EditedRange &edit) const;
    std::optional<EditedStatements> read(QStringView text, const EditedRange &edit) const
    {
        return read(StringReader(text), edit);
    }

    // After edited, read from the table's text with its edit, was put into
    // the file: the table then stands for the edited text.
    void take(const EditedStatements &edited);
    // After an edit that took the characters [from, from + removed) and put
    // added in their place without changing any statement (inside a string
    // of a value) was put into the file: the ends after it move.
    void moveEndsAfter(qsizetype from, qsizetype removed, qsizetype added);

private:
    struct EndShift
    {
        qsizetype offset = 0;
        qsizetype rulesetCount = 0;

        friend bool operator==(const EndShift &, const EndShift &) = default;
        EndShift &operator+=(const EndShift &other)
        {
            offset += other.offset;
            rulesetCount += other.rulesetCount;
            return *this;
        }
    };

    // Makes the owed shift start at the end at index.
    void oweFrom(qsizetype index);

    QList<model::CSSParser::StatementEnd> m_ends;
    // What the edited statements taken so far moved the ends after them by.
    TailShift<EndShift> m_owed;
    qsizetype m_textSize = 0;
    qsizetype m_rulesetCount = 0;
    bool m_valid = false;
};

// Puts what edited read into file in place of the rulesets its text gave
// before (mergeRulesets()), and the header and trailer comments where the
// edited statements give them, each written only when it differs.
void mergeEditedStatements(model::CSSFile &file, StatementTable::EditedStatements &edited,
                           const BeforeChange &beforeChange = {});

} // namespace velorin::code
