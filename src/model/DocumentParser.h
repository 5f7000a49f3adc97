#pragma once

// The reader of a whole stylesheet, or of a section of it from a place where
// the text may be cut: top-level rules, @media blocks, at-rules and text kept
// as written, and the comments between them. It follows the document level
// and hands each rule's body to a BodyParser. Internal to the parser.

#include "BodyParser.h"
#include "CSSBodyScanner.h"
#include "CSSParseResult.h"
#include "CSSParser.h"

#include <QStringList>
#include <QStringView>

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace velorin::model::CSSParser::detail {

class DocumentParser
{
public:
    // source, store: as for BodyParser; expected: expectedRulesets(text).
    // part: where in text to begin reading, by default its start; else a
    // place where the text may be cut (see StatementEnd), where no comment
    // can become a header comment any more.
    explicit DocumentParser(QStringView text, SourceText *source, std::shared_ptr<RulesetStore> store,
                            qsizetype expected, SourceRecorder *sources, QList<StatementEnd> *statementEnds,
                            std::optional<TextPart> part = std::nullopt, Bodies bodies = Bodies::PlainInOnePass,
                            WideUnitPlaces *wide = nullptr)
        : m_bodies(bodies)
        , m_text(text)
        , m_tokenizer(text, part ? part->from : 0)
        , m_sources(sources)
        , m_statementEnds(statementEnds)
        , m_body(text, m_tokenizer, sources, source, std::move(store), part.value_or(TextPart{0, 0, text.size()}),
                 bodies, m_depth, wide)
        , m_blockSeen(part && part->from > 0)
    {
        m_rulesets.reserve(expected);
    }

    CSSParseResult parse()
    {
        readUntil(m_text.size());
        return finish();
    }

    // Reads on until what was read reaches stop, or the text ends.
    void readUntil(qsizetype stop);

    // As readUntil(), for a section read on a guess of where a statement
    // ends: it stops early after a "}" that closes nothing. Real stylesheets
    // hold few, so one there most likely means the guess was wrong (a section
    // cut inside a block ending in a run of closers), and reading on would
    // only keep each closer of the run as a statement of its own. The reading
    // before it then reads on through the section.
    void readGuessedSectionUntil(qsizetype stop);

    // Reads on to the next place where the text may be cut, unless what was
    // read reaches stop first: whether it got there. Only with statement
    // ends asked for.
    bool readToStatementEnd(qsizetype stop);

    // Once the text is read: closes what its end leaves open.
    CSSParseResult finish()
    {
        closeAtEnd();
        return CSSParseResult{std::move(m_rulesets), std::move(m_header), textsOf(m_pending), {}};
    }

    // What finish() returns, for a reading taken apart.
    CSSRulesetList &rulesets() { return m_rulesets; }
    QStringList &header() { return m_header; }
    QStringList trailerComments() const { return textsOf(m_pending); }

    // The end of the text closes what is still open, as CSS error recovery
    // does: an open rule or @media block is closed and kept, and an at-rule
    // keeps its text as written, so an early end never loses text.
    void closeAtEnd();

    // After parse(): the recorded place of each ruleset, in its order.
    static QList<CSSRulesetSource> sourcesOf(const CSSRulesetList &rulesets, const SourceRecorder &recorded);

private:
    bool atStatementLevel() const { return m_mediaMode ? m_depth == 1 : m_depth == 0; }

    // Reads the next token; or, right after a rule read in one pass, the
    // rule that follows it when its selector holds no structure, up to its
    // opening brace at once, as its tokens would be read. False at the end
    // of the text.
    bool readNext();

    bool openPlainRule();

    // The selector of a plain rule before its brace at brace, trimmed, when
    // the text from start holds nothing but words (the caller found none of
    // the characters that may be structure) and is in the normal form as it
    // stands: words apart by one space, no other whitespace, ASCII at its
    // end. A null view otherwise, and then plainPrelude() decides.
    QStringView wordsBefore(qsizetype start, qsizetype brace) const;
    bool preludeIsAtRule() const { return m_statementStart >= 0 && m_text[m_statementStart] == u'@'; }

    void read(const CSSToken &token);

    // Inside a block kept as written only braces count, to find its end.
    // Groups are followed too: a block whose every "}" closes the groups
    // opened in its block first needs nothing added when it is written back.
    void readRaw(const CSSToken &token);

    // Inside a rule body the document level only counts braces to find the
    // one that closes the rule; the body parser reads everything else.
    void readInBody(const CSSToken &token);

    // selector: a view of held, or of the text (held then null).
    void openRule(QStringView selector, QString held, const CSSToken &brace);

    // The rule being read ends at its closing brace, close.
    void endRule(qsizetype close);

    // The normalised selector or at-rule prelude read so far. Comments are
    // taken out of it: those of a selector are pending already; those of an
    // at-rule's prelude stay in its text when it is kept verbatim, and become
    // pending (leading the next block) only when the caller takes the prelude
    // as a selector or media condition, with takeAtRuleComments().
    // The prelude read so far when normalising leaves it as it stands in
    // the text, trimmed; a null view otherwise, or when nothing was read.
    QStringView plainPrelude(qsizetype end) const;

    QString prelude(qsizetype end, QStringList *atRuleComments = nullptr) const;

    void openBrace(const CSSToken &brace);

    void closeBrace(const CSSToken &brace);

    void beginStatement(qsizetype start)
    {
        m_statementStart = start;
        m_statementPending = m_pending.size();
    }

    // The statement read so far ends at end (not included): an at-rule's,
    // or text that forms no rule, kept as written all the same. The comments
    // in it belong to its text; those before it lead it.
    void emitStatement(qsizetype end);

    // An @media block that ends (at end) holding no rule, statement or kept
    // text would leave nothing of itself: it is kept as written, comments
    // in it and in its prelude included.
    void keepEmptyMediaBlock(qsizetype end);

    // Comments from the index-th pending one on are part of text kept as
    // written.
    void dropPendingFrom(qsizetype index)
    {
        if (index < m_pending.size())
            m_pending.resize(index);
    }

    // Records end as a place to cut the text when the state there is the
    // one every such place shares.
    void noteStatementEnd(qsizetype end);

    void closeRule(qsizetype bodyEnd);

    // kept: the block of the rule's read declarations keeps them.
    void takePendingComments(CSSRuleset &ruleset, bool kept = false);

    // Comments taken out of a prelude wait as strings of their own.
    void holdPending(QStringList comments)
    {
        for (QString &comment : comments)
            m_pending.append(m_heldComments.emplace_back(std::move(comment)));
    }

    void clearPending()
    {
        m_pending.clear();
        m_heldComments.clear();
    }

    void endStatement()
    {
        m_statementStart = -1;
        m_preludeGroups = CSSBodyScanner();
        m_preludeHadParens = false;
    }

    // How a block kept as written ended: at the brace that closes the one
    // it opened (every brace in it paired, none left for its end to close),
    // or otherwise.
    enum class RawEnd { ClosingBrace, Other };

    // Whether a block kept in an @media block holds under its condition: a
    // statement in it does; the @media block itself, kept whole, does not.
    enum class Condition { OfMediaBlock, None };

    void emitRawBlock(qsizetype from, qsizetype end, RawEnd how = RawEnd::Other,
                      Condition condition = Condition::OfMediaBlock);

    void maybeFlushHeader();

    Bodies m_bodies;
    bool m_afterPlainRule = false; // see readNext()
    QStringView m_text;
    CSSTokenizer m_tokenizer;
    SourceRecorder *m_sources;            // not owned; null unless positions are asked for
    QList<StatementEnd> *m_statementEnds; // not owned; null unless asked for
    CSSRulesetSource m_ruleSource;        // of the top-level rule being read
    qsizetype m_ruleStart = -1;           // first character of the rule being read

    int m_depth = 0;                  // open braces of @media blocks, rules and blocks in rule bodies
    qsizetype m_statementStart = -1;  // first character of the statement being read
    qsizetype m_statementPending = 0; // pending comments when it began
    // Of the @media block being read: its first character, and the pending
    // comments and the rulesets when it opened.
    qsizetype m_mediaStart = -1;
    qsizetype m_mediaPending = 0;
    qsizetype m_mediaRulesets = 0;
    // The parentheses and brackets open in the statement's prelude (its
    // braces are the document's).
    CSSBodyScanner m_preludeGroups;
    bool m_preludeHadParens = false; // the prelude holds a parenthesis or bracket
    QString m_selector;              // of the rule being read, unless it is only m_selectorView
    QStringView m_selectorView;      // of m_selector or of the text
    // Where the selector stands as it is in the UTF-8 source, when it does.
    struct SelectorPlace
    {
        quint32 start;
        quint32 size;
        bool ascii;
        bool closes; // see CSSRuleset's constructor
    };
    std::optional<SelectorPlace> m_selectorPlace;
    bool m_inBody = false; // reading the body of a rule
    BodyParser m_body;
    BodyParser::Result m_bodyResult; // of the rule being closed, see BodyParser::finish()
    bool m_mediaMode = false;
    std::optional<QString> m_mediaCondition;
    const std::optional<QString> m_noCondition; // outside @media blocks
    bool m_rawMode = false;
    int m_rawDepth = 0;
    // What closes each brace and group open in the raw block, innermost
    // last, and whether every "}" so far came with its block's groups
    // closed.
    std::string m_rawOpen;
    bool m_rawGroupsClose = true;
    PendingComments m_pending;          // views of the text, or of m_heldComments
    std::deque<QString> m_heldComments; // a deque keeps the views valid
    QStringList m_header;
    bool m_blockSeen;
    bool m_strayCloserRead = false; // a "}" that closed nothing
    int m_newlines = 0;
    CSSRulesetList m_rulesets;
};

} // namespace velorin::model::CSSParser::detail
