#pragma once

// The reader of a rule's body: its declarations, the comments among them and
// the rules nested in it. DocumentParser hands it the tokens of each body;
// it reads plain runs of declarations in one pass over the text and keeps
// them as places in the UTF-8 source where it can. Internal to the parser.

#include "CSSBodyScanner.h"
#include "CSSNesting.h"
#include "CSSRuleset.h"
#include "CSSRulesetSource.h"
#include "CSSTokenizer.h"
#include "DeclarationBlock.h"
#include "KeptText.h"
#include "NestedAtRule.h"
#include "ParserText.h"
#include "RulesetStore.h"
#include "SharedTexts.h"
#include "SourceText.h"
#include "Utf8Offsets.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velorin::model::CSSParser::detail {

// Where the rulesets of one parse stand in its text, filled only when a
// caller asked for it (parseFullWithSources()).
using SourceRecorder = QHash<const CSSRuleset *, CSSRulesetSource>;

struct DeclarationBlockDeleter
{
    void operator()(DeclarationBlock *block) const { DeclarationBlock::destroy(block); }
};
using DeclarationBlockPtr = std::unique_ptr<DeclarationBlock, DeclarationBlockDeleter>;

// A "name: value" declaration, while every one before it in its body was
// too: its place in the UTF-8 source, its texts and where its comments are
// among those of its scratch list.
struct PlainDeclaration
{
    QStringView name;
    QStringView value;
    quint32 firstComment;
    quint32 commentCount;
};

// How the bodies of rules are read: their runs of declarations in one pass
// over their text (see BodyParser::readPlainRun()), or token by token, which
// the other must match.
enum class Bodies { PlainInOnePass, TokenByToken };

// Reads the body of one rule (the text between its braces), token by token as
// the document level meets them, into declarations, footer comments and the
// rules nested in it, flattened in document order. Nested blocks are followed
// with an explicit stack, so nesting depth costs no call depth, and the text
// is read once.
//
// Order within a body is kept where it can matter: declarations that follow
// a nested rule holding declarations go, as the run they form, into a rule of
// the body's own selector placed after that nested rule (written "& { … }"),
// so a later declaration still comes later in the cascade.
//
// A nested rule the writer could not write back inside its parent's block
// (a selector with no nested form under the parent, such as ".dark &", or
// any rule in a block whose own "&" it cannot write) stays in the body as
// written, with everything nested in it, as one nested too deep does:
// written flat instead, it and every rule after it would carry the whole
// selector it resolves to, and a save would write a multiple of the text.
class BodyParser
{
public:
    // text is the whole stylesheet; tokens arrive with offsets into it from
    // the document's tokenizer, which this parser also moves on when it reads
    // a trailing comment ahead.
    // source: the text as UTF-8, into which declarations are read as places;
    // null to read every declaration into values.
    // store: where the rules go; null to make each one on its own.
    // part: where in text the reading starts.
    // depth: the document's count of open braces, which the braces of
    // nested rules read in one pass move.
    // wide: as for Utf8Offsets.
    BodyParser(QStringView text, CSSTokenizer &tokenizer, SourceRecorder *sources, SourceText *source,
               std::shared_ptr<RulesetStore> store, TextPart part, Bodies bodies, int &depth, WideUnitPlaces *wide)
        : m_bodies(bodies)
        , m_depth(depth)
        , m_text(text)
        , m_tokenizer(tokenizer)
        , m_sources(sources)
        , m_source(source)
        , m_utf8(text, !source || source->bytes().size() == text.size(), part, wide)
        , m_store(std::move(store))
    {
    }

    // A new rule of this reading.
    template<typename... Args>
    CSSRulesetPtr makeRule(Args &&...args)
    {
        if (!m_store)
            return std::make_shared<CSSRuleset>(std::forward<Args>(args)...);
        return CSSRulesetPtr(m_store, m_store->make(std::forward<Args>(args)...));
    }

    struct Result
    {
        DeclarationBlockPtr block;      // the declarations, when they are all plain
        QList<CSSProperty> properties;  // otherwise
        QStringList footer;             // unless the block keeps it
        bool blockKeepsLeading = false; // the comments given to placeLeadingComments()
        CSSRulesetList nested;
        QList<qsizetype> declarationStarts; // recorded only with sources
        QString selector;                   // the rule's, when a nested rule made it a string
    };

    // Before begin(): the comments before the rule, views of the text, which
    // the block of its read declarations keeps as places when it is made.
    // Asked before the places of the rule's selector, in text order.
    void placeLeadingComments(const PendingComments &comments);

    // selector: the rule's, as a string, or else as the view read, which
    // must stay valid while the body is read; so must media, the rule's
    // condition, which is not copied for each rule of an @media block.
    void begin(const QString &selector, QStringView read, const std::optional<QString> *media);

    void read(const CSSToken &token);

    // Reads the body just opened at from in one pass, as far as it holds
    // declarations and nested rules alone: returns the brace that closes the
    // rule when that was reached, its last declaration begun; else -1, and
    // the tokens take over where the tokenizer was left. Most bodies are
    // read whole so.
    qsizetype readBodyInOnePass(qsizetype from);

    // Where a declaration may begin in the tokens read (a body opened, a
    // nested rule closed), what follows is read in one pass while it can
    // be: declarations, the opening and closing of nested rules, up to the
    // brace that ends the rule, which is left to the tokens, or to what
    // needs them.
    void continueInOnePass();

    // media as a condition shared with the rules before that had the same;
    // valid until the next call.
    const SharedMediaCondition &sharedMedia(const std::optional<QString> &media);

    // The UTF-8 source declarations are read as places in; null when they
    // are read into values.
    SourceText *source() const { return m_source; }
    bool readsPlaces() const { return m_source != nullptr; }
    // The UTF-8 offset of position; positions asked for move forward, as
    // those of the declarations do, or the count runs back.
    qsizetype utf8At(qsizetype position) { return m_utf8.at(position); }

    // Ends the body at end (the offset of its closing brace, or of the end
    // of the text); whatever is still open inside it closes there. Sets
    // every field of result, which the caller keeps from rule to rule: a
    // new one, cleared as a whole, would cost more than the rest of a small
    // rule's ending.
    void finish(qsizetype end, Result &result);

private:
    // Reads on from from, a place in the innermost body open where a
    // declaration may begin (its start, or just past a nested rule), in one
    // pass over the text rather than token by token, as far as it holds
    // declarations alone: no escape outside strings, every string, url and
    // comment closed, parentheses paired between semicolons. The
    // declarations and comments are those its tokens give.
    struct PlainRun
    {
        // The body's closing brace, when the run reached it; its last
        // declaration is begun, and ends with the body. Otherwise -1.
        qsizetype close;
        // Where the tokens take over: past the last declaration read and
        // the comment after it, or from itself when none was.
        qsizetype resume;
        // The brace of a nested rule whose selector runs from resume, when
        // the run stopped there; otherwise -1.
        qsizetype nestedBrace = -1;
    };
    Q_ALWAYS_INLINE PlainRun readPlainRun(qsizetype from);

    // As readBodyInOnePass() after run, which did not reach the brace that closes the
    // rule, or reached a nested rule's: returns the brace that closes the
    // rule when that was reached, its last declaration begun; else -1, and
    // the tokens take over where the tokenizer was left.
    qsizetype goOnInOnePass(PlainRun run);

    struct Scratch
    {
        // Empties the lists for the next body.
        void clear()
        {
            properties.clear();
            plain.clear();
            entries.clear();
            comments.clear();
            ascii = true;
            closes = true;
        }

        std::vector<PlainDeclaration> plain;
        std::vector<DeclarationBlock::Entry> entries;    // of plain, where they stand in the source
        std::vector<DeclarationBlock::Comment> comments; // of plain, in order
        bool ascii = true;  // every one of plain, from its name's first character to its value's last
        bool closes = true; // every one of plain (see DeclarationBlock::closesEverything())
        std::vector<CSSProperty> properties;
    };

    struct Frame
    {
        Frame(QString selector, std::optional<QString> media, QStringList enclosing, CSSRulesetPtr ruleset,
              Scratch &scratch)
            : selector(std::move(selector))
            , media(std::move(media))
            , enclosing(std::move(enclosing))
            , ruleset(std::move(ruleset))
            , scratch(&scratch)
        {
        }

        // The full selector of the rule this body belongs to; for the outer
        // body, while nothing has asked for it as a string, it may be only
        // the view readSelector (see selectorOf()).
        QString selector;
        QStringView readSelector;
        std::optional<QString> media;    // of a nested body (see mediaOf())
        QStringList enclosing;           // at-rule blocks within rules around this body
        CSSRulesetPtr ruleset;           // the nested rule being read; null for the outer body
        qsizetype declarationStart = -1; // first character of the current declaration
        // The current declaration holds other characters, parentheses and
        // closed strings, comments and urls only, as far as its tokens show
        // (escapes are the tokenizer's to see).
        bool declarationCloses = true;
        CSSBodyScanner scanner;
        PendingComments pending;
        Scratch *scratch; // not owned: the lists of this depth
        // Every declaration of the body so far went into scratch->plain; once
        // one does not, all of them are values in scratch->properties.
        bool plainOnly = true;
        bool holdsDeclarations = false;     // this body, or one nested in it, has one
        bool afterNestedRule = false;       // a nested rule holding declarations has closed
        CSSRulesetPtr laterDeclarations;    // where declarations after that rule go, until the next rule
        QList<qsizetype> declarationStarts; // of properties; recorded only with sources
        // The selector as the rules nested in it read it: once for all of them.
        std::optional<CSSNesting::ParentSelector> asParent;
        // Whether the writer can write a rule of this selector inside its
        // block as "&"; asked once, by the first rule nested in it.
        std::optional<bool> nestsItself;
        // How many rules deep the writer writes the rules nested in this one
        // (the outer body's rule stands at depth 0), while
        // m_writtenDepthsKnown.
        int childDepth = 1;
    };

    // Begins the declaration (or nested rule's selector) of frame that
    // stands in [start, end) at its first token that is neither whitespace,
    // a comment (which waits for it) nor blank, as the tokens would.
    void beginDeclaration(Frame &frame, qsizetype start, qsizetype end);

    // The rule of later declarations ends where the next nested rule begins
    // or the body ends.
    void endLaterDeclarations(Frame &frame, qsizetype end)
    {
        if (m_sources && frame.laterDeclarations)
            (*m_sources)[frame.laterDeclarations.get()].bodyEnd = end;
    }

    QString shared(QStringView text) { return m_sharedTexts.get(text); }

    // Declarations are gathered in lists kept for each nesting depth and
    // copied out once a body ends, so a rule's list is allocated once and
    // at its size.
    Scratch &scratchFor(size_t depth);

    // ruleComments: comments of the rule around the declarations, placed
    // after theirs.
    DeclarationBlockPtr takeBlock(Scratch &scratch, std::span<const DeclarationBlock::Comment> ruleComments = {});

    // The declarations of frame held so far as places become values, in
    // their order, before one that cannot be a place joins them.
    void makeValues(Frame &frame);

    // Ends frame's own declarations: into its ruleset.
    void storeDeclarations(Frame &frame, CSSRuleset &ruleset);

    static QList<CSSProperty> takeProperties(std::vector<CSSProperty> &scratch);

    void endDeclaration(Frame &frame, const CSSToken &semicolon);

    // trailing: the comment after the semicolon, or a null view.
    void flushDeclaration(Frame &frame, qsizetype end, QStringView trailing);

    // Where comment, a view of the text, stands in the UTF-8 source; the
    // index of its declaration is set when the block is made.
    void addCommentPlace(Scratch &scratch, QStringView comment, bool trailing)
    {
        scratch.comments.push_back(commentPlace(comment, 0, trailing));
    }

    DeclarationBlock::Comment commentPlace(QStringView comment, quint32 index, bool trailing);

    // Whether a declaration read now belongs to the frame's own rule, rather
    // than to the rule of declarations after a nested one.
    static bool goesToOwnList(const Frame &frame) { return !frame.afterNestedRule || !hasSelector(frame); }

    static bool hasSelector(const Frame &frame) { return !frame.selector.isEmpty() || !frame.readSelector.isEmpty(); }

    // The condition frame's rule holds under: the one begin() was given for
    // the outer body.
    const std::optional<QString> &mediaOf(const Frame &frame) const
    {
        return &frame == &m_frames.front() ? *m_outerMedia : frame.media;
    }

    // A rule's selector is made a string only for the rules nested in it.
    static const QString &selectorOf(Frame &frame)
    {
        if (frame.selector.isEmpty() && !frame.readSelector.isEmpty())
            frame.selector = frame.readSelector.toString();
        return frame.selector;
    }

    // A rule kept as written, from its first character up to end (its
    // closing brace included, or the end of the text).
    void addKeptText(Frame &frame, qsizetype from, qsizetype end);

    // start: the declaration's first character in the text.
    void addProperty(Frame &frame, CSSProperty &&property, qsizetype start);

    void openFrame(const CSSToken &brace);

    // The brace token opens a nested rule.
    Q_NEVER_INLINE void openNestedRule(const CSSToken &brace)
    {
        openFrame(brace);
        if (!inKeptRule())
            continueInOnePass();
    }

    // Whether a block of header may enclose rules inside the blocks
    // enclosing: as many and as long as nesting is followed for.
    // Whether the writer writes atRuleBlock, read in parent's body, nested
    // in the block of its parent.
    bool writesNested(const CSSRuleset &atRuleBlock, Frame &parent);
    static bool mayEnclose(const QStringList &enclosing, QStringView header);

    // Whether the writer, nesting a rule read in a block of header inside
    // its parent (atRule, under the parent's media condition), writes that
    // header as it was read: a further condition under a parent with none,
    // or a group the parent's condition holds in.
    static bool headerIsWritersOwn(QStringView header, const CSSNesting::NestedAtRule &atRule,
                                   const std::optional<QString> &parentMedia);

    // The brace at end closes the nested rule being read.
    Q_NEVER_INLINE void closeNestedRule(qsizetype end)
    {
        closeFrame(end);
        continueInOnePass();
    }

    void closeFrame(qsizetype end);

    // A rule from start on is kept as written, up to the brace that closes
    // the one just opened.
    void keepRule(qsizetype start)
    {
        m_keptRuleStart = start;
        m_keptRuleDepth = 1;
        m_keptRule = CSSBodyScanner();
    }
    bool inKeptRule() const { return m_keptRuleDepth > 0; }

    // Inside a rule kept as written only its end is looked for, with the
    // body's rules for braces at every level. A block opens a nested one
    // only where nothing is open in it (see CSSBodyScanner), so the block
    // around goes on from a new scanner's state once that one closes: one
    // scanner and a count of blocks do for any depth.
    void readKeptRule(const CSSToken &token);

    Bodies m_bodies;
    int &m_depth; // the document's
    QStringView m_text;
    CSSTokenizer &m_tokenizer;
    SourceRecorder *m_sources; // not owned; null unless positions are asked for
    CSSRulesetList m_nested;
    // Short texts seen in this stylesheet ("color", "0", "none"), so that
    // repeated names and values share one copy.
    SharedTexts m_sharedTexts;
    SourceText *m_source; // not owned; null when declarations are read into values
    Utf8Offsets m_utf8;
    std::shared_ptr<RulesetStore> m_store;           // null: each rule is made on its own
    std::vector<std::unique_ptr<Scratch>> m_scratch; // by depth; each stays where it is
    // Scratch of readPlainRun(): the semicolons that end its declarations,
    // and the groups open.
    std::vector<qsizetype> m_declarationEnds;
    std::string m_runGroups;
    std::vector<DeclarationBlock::Comment> m_ruleComments; // of the rule being read, from placeLeadingComments()
    SharedMediaCondition m_lastMedia;                      // of sharedMedia()
    const SharedMediaCondition m_noMedia;
    std::vector<Frame> m_frames;
    const std::optional<QString> *m_outerMedia = nullptr; // see begin()
    // While a rule is kept as written: the blocks open in it, and how the
    // innermost reads.
    int m_keptRuleDepth = 0;
    CSSBodyScanner m_keptRule;
    // Whether each rule of the outer body read so far is written nested as
    // it was read, so that the frames' childDepth are the writer's depths.
    bool m_writtenDepthsKnown = true;
    qsizetype m_keptRuleStart = -1;
};

} // namespace velorin::model::CSSParser::detail
