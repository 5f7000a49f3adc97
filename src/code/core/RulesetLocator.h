#pragma once

#include "TailShift.h"
#include "TextReader.h"

#include "tabs/CodeCursorBridge.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"
#include "model/CSSParser.h"
#include "model/CSSRuleset.h"
#include "model/CSSRulesetSource.h"

#include <QList>
#include <QStringView>

#include <optional>
#include <span>

namespace velorin::code {

// Where the rulesets of a file stand in the code tab's text, as the parser
// recorded them while it read that text: the link between caret positions
// (UTF-16 units, as the text view counts them) and rulesets and declarations
// in both directions. Valid for the text it was made from and the file's
// ruleset list of that moment; every question is one pass over the list.
class RulesetLocator
{
public:
    // Where each of a list of rulesets stands (as CSSRulesetSource tells),
    // held flat: the declarations' starts of all of them in one list. A
    // large file has hundreds of thousands of rulesets, and a list of its
    // own for each would cost twice its starts, and keep the pages of the
    // reading's scratch they were made among.
    class Sources
    {
    public:
        struct Block
        {
            qsizetype selectorStart = -1;
            qsizetype selectorEnd = -1;
            qsizetype bodyStart = -1;
            qsizetype bodyEnd = -1;

            bool isBlock() const { return bodyStart >= 0 && bodyEnd >= bodyStart; }
        };

        Sources() = default;
        explicit Sources(const QList<model::CSSRulesetSource> &sources);

        qsizetype size() const { return m_blocks.size(); }
        const Block &block(qsizetype index) const { return m_blocks[index]; }
        std::span<const qsizetype> starts(qsizetype index) const
        {
            const qsizetype first = firstOf(index);
            return {m_starts.constData() + first, size_t(firstOf(index + 1) - first)};
        }
        model::CSSRulesetSource at(qsizetype index) const;

        void reserve(qsizetype rulesets, qsizetype starts);
        // Adds a source, with its declarations' starts or without them.
        void append(const model::CSSRulesetSource &source, bool withStarts = true);
        // Sources that stand nowhere added, or the last ones dropped.
        void resize(qsizetype size);
        // Moves the places of the sources [first, end) by shift.
        void shift(qsizetype first, qsizetype end, qsizetype shift);
        // Puts sources, their offsets moved by shift, in place of
        // [from, from + count).
        void replace(qsizetype from, qsizetype count, const QList<model::CSSRulesetSource> &sources, qsizetype shift);

    private:
        struct Stored : Block
        {
            // Where its declarations' starts begin in m_starts, less what
            // m_firstOwed owes it.
            qsizetype firstStart = 0;
        };
        // Where the starts of the source at index begin (m_starts.size()
        // past the last one).
        qsizetype firstOf(qsizetype index) const
        {
            return index < m_blocks.size() ? m_blocks[index].firstStart + m_firstOwed.at(index) : m_starts.size();
        }
        // What firstStart of a source to be at index is stored as, for its
        // starts to begin at first.
        qsizetype storedFirst(qsizetype first, qsizetype index) const { return first - m_firstOwed.at(index); }

        QList<Stored> m_blocks;
        QList<qsizetype> m_starts;
        // What the declarations added or removed by replace() moved the
        // starts of the sources after them by.
        TailShift<qsizetype> m_firstOwed;
    };

    RulesetLocator() = default;

    // rulesets: the file's, in document order; sources[i] tells where
    // rulesets[i] stands (a ruleset the text does not hold has no block).
    // The declaration starts of a source are those of the ruleset's
    // properties, in order.
    RulesetLocator(model::CSSRulesetList rulesets, QList<model::CSSRulesetSource> sources);
    RulesetLocator(model::CSSRulesetList rulesets, Sources sources);

    // Parses text and pairs what it reads with rulesets (as the text merge
    // pairs them, without changing anything), for a text not read since it
    // was last written: the text generated from the model, or one edited
    // since. A ruleset's declarations count only when the text gives it the
    // same names in the same order.
    static RulesetLocator forText(QStringView text, const model::CSSRulesetList &rulesets);

    // What forText() needs of rulesets, as plain values that another thread
    // may read: each one's selector and the names of its declarations, in
    // order. Held in a few long lists, not in blocks of each ruleset's own:
    // a large file's hundreds of thousands of small blocks, freed on the
    // reading's thread, were gathered again by the window's next large
    // allocation, which held it for tens of milliseconds.
    class Shapes
    {
    public:
        static Shapes of(const model::CSSRulesetList &rulesets);

        void reserve(qsizetype rulesets);
        void append(const model::CSSRuleset &ruleset);
        void clear();

        qsizetype size() const { return m_selectorEnds.size(); }
        QStringView selector(qsizetype index) const;
        qsizetype propertyCount(qsizetype index) const { return nameEnd(index) - nameStart(index); }
        // The k-th declaration's name.
        QStringView propertyName(qsizetype index, qsizetype k) const;

    private:
        qsizetype nameStart(qsizetype index) const { return index == 0 ? 0 : m_rulesetNameEnds[index - 1]; }
        qsizetype nameEnd(qsizetype index) const { return m_rulesetNameEnds[index]; }

        QString m_selectors; // one after another
        QList<qsizetype> m_selectorEnds;
        QString m_names; // one after another
        QList<qsizetype> m_nameEnds;
        QList<qsizetype> m_rulesetNameEnds; // in m_nameEnds, after each ruleset's
    };
    // The sources forText() finds for rulesets of these shapes; a pure
    // function of its arguments, for any thread.
    static Sources sourcesFor(QStringView text, const Shapes &shapes);
    // What reading the text for its places also tells.
    struct Reading
    {
        Sources sources; // as sourcesFor() gives them
        // Where the text's statements end (CSSParser::StatementEnd), each
        // with the number of the shapes' rulesets read before it; empty
        // unless alignsWithShapes.
        QList<model::CSSParser::StatementEnd> statementEnds;
        // The text reads into the shapes' selectors in their order, with
        // at most some rules more among them: rules the model does not
        // hold as such (an empty rule the writer opens around a rule's own
        // @media block, where its parent's block was closed before it).
        bool alignsWithShapes = false;
    };
    // threads: where the text is read (see CSSParser::parseFullWithSources()).
    static Reading read(QStringView text, const Shapes &shapes,
                        model::CSSParser::Threads threads = model::CSSParser::Threads::IdleToo);

    // The start of the ruleset's header text (after its indentation), or
    // nothing when the text does not hold the ruleset's block. A block of
    // later declarations, which has no header, starts at its first one.
    std::optional<qsizetype> rulesetStart(const model::RulesetId &rulesetId) const;

    // The start of the line of the declaration's first character, or nothing
    // when the ruleset or the declaration is not found in the text.
    std::optional<qsizetype> declarationLineStart(const TextReader &text, const model::RulesetId &rulesetId,
                                                  const model::DeclarationId &propertyId) const;
    std::optional<qsizetype> declarationLineStart(QStringView text, const model::RulesetId &rulesetId,
                                                  const model::DeclarationId &propertyId) const
    {
        return declarationLineStart(StringReader(text), rulesetId, propertyId);
    }

    // The ruleset whose block holds offset (from the first character of its
    // header up to and including the place before its closing "}"), the
    // innermost one where blocks nest, and the declaration of that ruleset
    // that begins on the offset's line; each absent when there is none, and
    // both for an offset outside the text.
    tabs::CodeCaretPlace placeAt(const TextReader &text, qsizetype offset) const;
    tabs::CodeCaretPlace placeAt(QStringView text, qsizetype offset) const
    {
        return placeAt(StringReader(text), offset);
    }

    const model::CSSRulesetList &rulesets() const { return m_rulesets; }
    // The rulesets whose blocks hold offset (from the first character of
    // the header up to the closing "}"), in order: each one's index and
    // where it stands.
    QList<std::pair<qsizetype, model::CSSRulesetSource>> sourcesAround(qsizetype offset) const;

    // Follows an edit read again in its statements (StatementTable):
    // rulesets is the file's list after it, where [from, from +
    // editedSources.size()) came from those statements, in place of [from,
    // oldTo) of the list this locator knew; editedSources are offsets from
    // textStart; what stood after them moved by shift.
    //
    // Before the merge, letGoOfRulesets() leaves the file the only holder
    // of its list, which the merge then edits in place instead of copying
    // it whole; until takeEditedStatements() the locator answers nothing.
    // (QList::clear() would make a shared list a fresh one of its capacity,
    // as large as the file's.)
    void letGoOfRulesets() { m_rulesets = model::CSSRulesetList(); }
    void takeEditedStatements(model::CSSRulesetList rulesets, qsizetype from, qsizetype oldTo,
                              QList<model::CSSRulesetSource> editedSources, qsizetype textStart, qsizetype shift);

private:
    qsizetype indexOf(const model::RulesetId &rulesetId) const;
    // The place a stored offset of the source at index stands for (one
    // below zero stands for none).
    qsizetype placeOf(qsizetype stored, qsizetype index) const;

    model::CSSRulesetList m_rulesets;
    Sources m_sources;
    // What the edits read in their statements moved the sources after them
    // by.
    TailShift<qsizetype> m_owed;
};

} // namespace velorin::code
