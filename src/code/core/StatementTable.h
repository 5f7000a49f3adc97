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
// before each end: what lets an edit be read again alone, in the piece of
// text between two such ends around it, instead of the whole text.
//
// A piece is read with the parser from its first character, and taken only
// when it stands alone: it begins at the start of the text or at a
// statement end, and ends at the end of the text or where its own reading
// finds a statement end. Then what the piece gives is exactly what the whole
// text read again would give for it (header comments apart, which the
// piece's reading hands to where the whole reading would put them), and the
// rest of the text gives what it gave before. A piece that does not close
// (a "{" or "/*" typed that opens something reaching further) grows by a few
// statements, and then up to the end of the text, whose end closes
// whatever is open as the whole reading's end does.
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

    struct Piece
    {
        // Where the piece stands: from textStart (the same in both texts)
        // up to oldTextEnd of the text the table knows, newTextEnd of the
        // edited one.
        qsizetype textStart = 0;
        qsizetype oldTextEnd = 0;
        qsizetype newTextEnd = 0;
        // The rulesets [firstRuleset, oldRulesetEnd) of the file came from
        // the old text of the piece; parsed holds what replaces them.
        qsizetype firstRuleset = 0;
        qsizetype oldRulesetEnd = 0;
        // Whether the piece gives the file's header comments (it starts the
        // text) and its trailer comments (it ends the text).
        bool givesHeader = false;
        bool givesTrailer = false;
        // Offsets from textStart. Header comments are only those of the
        // file (givesHeader); the others are where the whole reading puts
        // them.
        model::CSSParser::ParseWithSources parsed;

    private:
        friend class StatementTable;
        qsizetype m_firstEnd = 0; // the ends of the table before the piece
        qsizetype m_nextEnd = 0;  // the first end of the table after it
    };

    // Reads the piece of text (the table's text with edit made) that the
    // edit touched, copying only the piece; nothing when the table is not
    // for the text before the edit.
    std::optional<Piece> read(const TextReader &text, const EditedRange &edit) const;
    std::optional<Piece> read(QStringView text, const EditedRange &edit) const
    {
        return read(StringReader(text), edit);
    }

    // After piece, read from the table's text with its edit, was put into
    // the file: the table then stands for the edited text.
    void take(const Piece &piece);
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
    // What the pieces taken so far moved the ends after them by.
    TailShift<EndShift> m_owed;
    qsizetype m_textSize = 0;
    qsizetype m_rulesetCount = 0;
    bool m_valid = false;
};

// Puts what piece read into file in place of the rulesets its text gave
// before (mergeRulesets()), and the header and trailer comments where the
// piece gives them, each written only when it differs.
void mergePiece(model::CSSFile &file, StatementTable::Piece &piece, const BeforeChange &beforeChange = {});

} // namespace velorin::code
