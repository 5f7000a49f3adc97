#pragma once

#include "CSSProperty.h"
#include "Color.h"
#include "DeclarationBlock.h"
#include "ModelRevision.h"
#include "SourceText.h"

#include <QExplicitlySharedDataPointer>
#include <QFont>
#include <QHash>
#include <QSharedData>

#include <memory>
#include <optional>

namespace velorin::model {

class CSSRulesetNotifier;

// A stylesheet's custom properties: the declaration name exactly as written,
// leading "--" included (names differ by letter case), to its value as stored.
using CSSVariables = QHash<QString, QString>;

// One rule: a selector with its declarations, or one at-rule other than
// @media kept verbatim in rawBlock (then the selector is empty and there are
// no declarations). Held by std::shared_ptr; identity is the object and id.
// A plain object, made by the hundred thousand on a loading thread and
// handed to the main thread as it is. The rules a file is read into share
// one allocation and its count (see CSSParser::parseFull()): each of them
// lives until the last of them is let go.
//
// notifier()->changed() is emitted once for every write of selector,
// properties, mediaQuery or nestedParent, after the value is stored, also
// when the new value equals the old one. The comment lists, enclosingAtRules
// and rawBlock are plain fields and announce nothing. A change here is not
// announced by the file: whoever changes a ruleset calls
// CSSFile::markChanged() afterwards. Every write, of a published or a plain
// field, advances modelRevision().
class CSSRuleset
{
public:
    CSSRuleset(QString selector, QList<CSSProperty> properties);
    // For the parser: a rule whose declarations are block, as read (owned;
    // not null), and whose selector stands as it is in the text they were
    // read from, selectorSize bytes of UTF-8 from selectorStart (ascii:
    // every byte is below 0x80; the size at most ReadSelectorSizeMax;
    // closes: the selector is known to leave nothing open and to hold no
    // brace or semicolon, so that it is written back as it is).
    static constexpr quint32 ReadSelectorSizeMax = (quint32(1) << 29) - 1;
    CSSRuleset(DeclarationBlock *block, quint32 selectorStart, quint32 selectorSize, bool ascii, bool closes);
    ~CSSRuleset();
    Q_DISABLE_COPY_MOVE(CSSRuleset)

    ItemId id() const { return hasRare() ? rareRecord()->id : ItemId(m_rareOrId >> PackedIdShift); }
    // How many times a field of the rule was written, or nothing once that
    // is too many to count. With id(), it tells text written from the rule
    // earlier whether it is still the rule's.
    std::optional<quint32> writeCount() const
    {
        const quint32 count = hasRare() ? rareRecord()->writes : quint32(m_rareOrId >> 1) & PackedWritesMax;
        if (count == (hasRare() ? RareWritesMax : PackedWritesMax))
            return std::nullopt;
        return count;
    }

    // The object that announces this ruleset's changes: made on the first
    // call, on the calling thread, which must be the one the ruleset is
    // edited on (the main thread), and kept as long as the ruleset. Owned by
    // the ruleset; never null. A ruleset nobody asked this of announces
    // nothing and costs no QObject.
    CSSRulesetNotifier *notifier();

    // For a rule written nested inside another: the full selector, "&"
    // already resolved. A copy: a selector read as it stands in the file is
    // made into a string here.
    QString selector() const;
    // Whether selector() == text, without making the selector a string when
    // it is ASCII.
    bool selectorEquals(QStringView text) const;
    // out += selector(), without a string between.
    void appendSelectorTo(QString &out) const;
    // At least selector().size(), without making the selector a string.
    qsizetype selectorLengthBound() const
    {
        if (const QString *held = heldSelector())
            return held->size();
        return readSelector().size();
    }
    void setSelector(QString selector);
    // For readers of every rule of a file (the writer): the selector's
    // UTF-8 bytes in the source text while it is the one read, with whether
    // they are ASCII and whether it is known to close (see the constructor);
    // a null view otherwise, and then heldSelector() is the selector (null
    // when it is empty).
    // Asked of every rule, more than once, by the writer: answered without a
    // call.
    QUtf8StringView readSelector(bool *ascii = nullptr, bool *closes = nullptr) const
    {
        if (!isReadSelector())
            return {};
        if (ascii)
            *ascii = (m_selector & ReadSelectorAscii) != 0;
        if (closes)
            *closes = (m_selector & ReadSelectorCloses) != 0;
        const auto size = quint32(m_selector >> ReadSelectorSizeShift) & ReadSelectorSizeMax;
        return readDeclarations()->textAt(quint32(m_selector >> 32), size);
    }
    const QString *heldSelector() const
    {
        return isReadSelector() ? nullptr : reinterpret_cast<const QString *>(m_selector);
    }

    // Source order. A copy: the declarations of a rule read from a file
    // are made into values here, so a reader of one declaration asks
    // propertyAt(), and a caller keeps the list, not a reference into it.
    QList<CSSProperty> properties() const;
    qsizetype propertyCount() const;
    CSSProperty propertyAt(qsizetype index) const;
    // Where the declaration with id stands in properties(), or -1; makes no
    // strings of the declarations it passes over.
    qsizetype indexOfProperty(const ItemId &id) const;
    void setProperties(QList<CSSProperty> properties);
    // Changes the list in place (append, remove, reorder, edit one) and
    // announces once.
    template<typename Modify>
    void modifyProperties(Modify &&modify)
    {
        modify(heldPropertiesForWrite());
        wrote();
        announceChange();
    }

    // Calls visit(name, value) for each declaration in order until it
    // returns true, and tells whether one did: for readers that look for
    // something in every rule of a file, without making strings of what
    // they pass over. The views, valid during the call, are both
    // QLatin1StringView (a rule read from ASCII text) or both QStringView.
    template<typename Visit>
    bool anyDeclaration(Visit &&visit) const
    {
        if (const DeclarationBlock *block = readDeclarations()) {
            for (qsizetype i = 0; i < block->size(); ++i) {
                if (block->isAscii()) {
                    const QUtf8StringView name = block->nameAt(i);
                    const QUtf8StringView value = block->valueAt(i);
                    if (visit(QLatin1StringView(name.data(), name.size()),
                              QLatin1StringView(value.data(), value.size())))
                        return true;
                } else {
                    const QString name = textOf(block->nameAt(i), false);
                    const QString value = textOf(block->valueAt(i), false);
                    if (visit(QStringView(name), QStringView(value)))
                        return true;
                }
            }
            return false;
        }
        for (const CSSProperty &property : heldProperties()) {
            if (visit(QStringView(property.name), QStringView(property.value)))
                return true;
        }
        return false;
    }
    // Whether name, a QStringView or QLatin1StringView, begins with "--":
    // inline, as it runs over every declaration of a large file.
    template<typename View>
    static bool isCustomPropertyName(View name)
    {
        return name.size() >= 2 && QChar(name[0]) == u'-' && QChar(name[1]) == u'-';
    }
    // Whether a declaration's name begins with "--".
    bool hasCustomProperties() const;
    // The declarations whose names begin with "--", in order.
    QList<CSSProperty> customProperties() const;
    // The declarations' names, in order.
    QStringList propertyNames() const;

    // For readers of every declaration of a file (the writer, the
    // variables): the declarations as read, their texts still in the
    // source, until a write replaces them; null otherwise, and then
    // heldProperties() holds them.
    const DeclarationBlock *readDeclarations() const
    {
        return (m_declarations & 1) ? reinterpret_cast<const DeclarationBlock *>(m_declarations & ~quintptr(1))
                                    : nullptr;
    }
    // The declarations held as values: empty while readDeclarations() is not
    // null. Asked of every rule by the writer: answered without a call.
    const QList<CSSProperty> &heldProperties() const
    {
        if (m_declarations == 0 || readDeclarations())
            return s_noProperties;
        return *reinterpret_cast<const QList<CSSProperty> *>(m_declarations);
    }
    // Sets the declarations as read, taking ownership of block (not null);
    // counts and announces as setProperties() does.
    void setReadDeclarations(DeclarationBlock *block);

    // The condition of the @media block around the rule; absent at top level.
    const std::optional<QString> &mediaQuery() const
    {
        const MediaCondition *condition = media();
        return condition ? condition->text : noMediaQuery();
    }
    void setMediaQuery(std::optional<QString> mediaQuery);
    // The same, sharing condition (null for none) with other rules.
    void setMediaQuery(SharedMediaCondition condition);
    // The same, for a rule being read, on the reading thread: the block of
    // its read declarations keeps the condition, when it has one, rather
    // than a record of the rule's own.
    void setReadMediaQuery(const SharedMediaCondition &condition);

    // The full selector of the rule this one was written nested in.
    const std::optional<QString> &nestedParent() const { return extras().nestedParent; }
    void setNestedParent(std::optional<QString> nestedParent);

    // For a rule written inside an at-rule block within another rule, other
    // than an @media block whose condition mediaQuery holds combined: the
    // preludes of those blocks as written, outermost first ("@supports
    // (display: grid)", "@layer base", "@media not print"); empty otherwise.
    // Such a rule holds its parent's own declarations under that condition
    // or in that group.
    const QStringList &enclosingAtRules() const { return extras().enclosingAtRules; }
    void setEnclosingAtRules(QStringList preludes);

    // Comments before the rule. A copy: the block of read declarations may
    // keep them as places in the text.
    QStringList leadingComments() const
    {
        return comments(&Extras::leadingComments, DeclarationBlock::RuleLeadingIndex);
    }
    void setLeadingComments(QStringList comments);

    // Comments after the last declaration of the body; as leadingComments().
    QStringList footerComments() const { return comments(&Extras::footerComments, DeclarationBlock::RuleFooterIndex); }
    void setFooterComments(QStringList comments);

    // For the writer, which copies no text: the comments before the rule
    // (and after its declarations) as strings, and as places kept by the
    // block of read declarations. One of the two is empty.
    const QStringList &heldLeadingComments() const { return extras().leadingComments; }
    const QStringList &heldFooterComments() const { return extras().footerComments; }
    std::span<const DeclarationBlock::Comment> readComments(quint32 ruleIndex) const
    {
        const DeclarationBlock *block = readDeclarations();
        return block ? block->commentsAt(ruleIndex) : std::span<const DeclarationBlock::Comment>();
    }

    // A copy: a block read from a file is made into a string here, so a
    // reader that only asks whether there is one asks hasRawBlock().
    std::optional<QString> rawBlock() const;
    bool hasRawBlock() const { return extras().rawBlock != nullptr; }
    void setRawBlock(std::optional<QString> rawBlock);
    // For the parser: the block stands in source (a reference of its own
    // is taken), size bytes of UTF-8 from start; ascii: every byte is below
    // 0x80; closed: it was read up to the brace that closes the block it
    // opens, so it leaves nothing open. Counts as setRawBlock() does.
    void setReadRawBlock(SourceText *source, quint32 start, quint32 size, bool ascii, bool closed = false);
    // For the writer: a block read as it stands in the text, as its bytes,
    // when it was read up to the brace that closes it; nothing otherwise.
    struct ClosedRawBlock
    {
        QUtf8StringView bytes;
        bool ascii;
    };
    std::optional<ClosedRawBlock> closedReadRawBlock() const;

    // The card's preview styles. Each is computed afresh from the
    // declarations and the file's variables; none of them fails.

    // The value, as stored, of the first declaration whose name equals name
    // when both are lower-cased; an earlier declaration wins over a later one.
    std::optional<QString> value(QStringView name) const;

    // value with its var() references substituted, left to right. A
    // reference is replaced by the variable's value (exact, case-sensitive
    // name) or else by its fallback; a replacement that holds further
    // references is resolved one level down, at most eight levels in all, so
    // a variable that refers to itself ends with a var() still in the text.
    // A reference that cannot be substituted (unknown name without fallback,
    // a name not starting with "--", no closing parenthesis) stops the
    // substitution there: it and everything after it stay as written.
    // Callers pass no depth.
    static QString resolveVars(const QString &value, const CSSVariables &variables, int depth = 0);
    // Whether resolveVars() would look anything up in the value of one of
    // this ruleset's properties, custom properties aside: only then do its
    // previews, which show properties and never custom ones, need the file's
    // variables, which on a file of many custom properties cost a table of
    // them all to make.
    bool usesVariables() const;

    // The colour of "background-color", or of "background" only when the
    // rule has no "background-color" declaration at all; absent when the
    // declaration used is not a colour.
    std::optional<Color> resolvedBackgroundColor(const CSSVariables &variables) const;
    // The colour of "color"; absent when there is none or it is not a colour.
    std::optional<Color> resolvedTextColor(const CSSVariables &variables) const;
    // "border-radius" read as one length, at most 999 (no lower bound); 0
    // when there is none or it is not a single length.
    double resolvedBorderRadius(const CSSVariables &variables) const;
    // "font-weight" by its CSS keyword or numeric weight, lower-cased but not
    // trimmed: 100 and thin give QFont::Thin, 200 QFont::ExtraLight, 300 and
    // light QFont::Light, 500 and medium QFont::Medium, 600 and semibold
    // QFont::DemiBold, 700 and bold QFont::Bold, 800 QFont::ExtraBold, 900
    // QFont::Black; anything else (normal, 400, bolder, 650, absent) gives
    // QFont::Normal.
    QFont::Weight resolvedFontWeight(const CSSVariables &variables) const;

    // Reads a length the way the cards do: every "px", then "rem", then
    // "em" is removed (letter case significant, anywhere in the text), spaces
    // are trimmed, and what is left must be exactly one finite decimal number
    // (optional sign, digits with an optional point and exponent). No unit is
    // converted: 1.5rem reads as 1.5. Absent for anything else, including
    // "nan", "inf" and numbers too large for a double.
    static std::optional<double> cssLength(QStringView text);

    // The writer's note of how this rule is written inside the block of a
    // parent with the selector parentSelector, media condition parentMedia
    // and enclosing at-rules parentAtRules (nothing: it cannot be), valid
    // while the rule's own selector, media condition and enclosing at-rules
    // are still those noted. Keeps the check off the path of every save and
    // dirty recomputation. Made only for rules read nested in another, so the
    // others do not carry its room.
    struct NestedFormMemo
    {
        QString selector;
        QString parentSelector;
        std::optional<QString> media;
        std::optional<QString> parentMedia;
        QStringList atRules;
        QStringList parentAtRules;
        std::optional<QString> form;
    };
    std::unique_ptr<NestedFormMemo> &nestedFormMemo() const { return writableExtras().nestedFormMemo; }

    // How the writer nests this rule inside its parent's block, when the
    // parser could tell from the selector it read there
    // (CSSNesting::ownNestedForm()); null otherwise. Set by the parser, and
    // no write: a note, dropped when the selector or the parent's selector
    // is set.
    const QString &readNestedForm() const { return extras().readNestedForm; }
    void setReadNestedForm(QString form);

private:
    // A kept block's text: a string, or its place in the text the file was
    // read from, which is most of the text of a file of @font-face and
    // @keyframes blocks.
    struct RawText
    {
        RawText() = default;
        ~RawText();
        Q_DISABLE_COPY_MOVE(RawText)

        QString held;                 // when source is null
        SourceText *source = nullptr; // one reference held
        quint32 start = 0;
        quint32 size = 0;
        bool ascii = false;
        bool closed = false;
    };

    // What most rules do not have, in two records made on the first write
    // of a value, so that a plain rule pays one pointer for all of them and
    // a rule of an @media block (a third to a half of the rules of common
    // frameworks) at most the first, 40-byte record: none while the block of
    // its read declarations keeps the condition. A nested rule has the
    // second anyway (the writer's memo), so its parent's selector lives
    // there.
    struct Extras
    {
        std::optional<QString> nestedParent;
        QStringList enclosingAtRules;
        QStringList leadingComments;
        QStringList footerComments;
        std::unique_ptr<RawText> rawBlock;              // null when there is none
        std::unique_ptr<NestedFormMemo> nestedFormMemo; // main thread only
        QString readNestedForm;
    };
    struct Rare
    {
        ItemId id;                                    // the rule's own, moved here when the record is made
        quint32 writes = 0;                           // as writeCount(), moved here with the id
        SharedMediaCondition media;                   // null at top level, or kept by the read declarations
        std::unique_ptr<Extras> extras;               // owned; null while its fields are empty
        std::unique_ptr<CSSRulesetNotifier> notifier; // owned; null until asked for
    };

    // The word of a rule without a rare record: the id above PackedIdShift,
    // the write count below it, the low bit set. A count that reaches the
    // most the word holds moves into a record; one that reaches the most the
    // record holds stays there, and then no longer tells anything.
    static constexpr int PackedIdShift = 24;
    static constexpr quint32 PackedWritesMax = (quint32(1) << (PackedIdShift - 1)) - 1;
    static constexpr quint32 RareWritesMax = ~quint32(0);
    // Counts a write of a field, and advances the model's revision.
    void wrote();
    // Gives a new rule its id.
    void takeId();

    bool hasRare() const { return (m_rareOrId & 1) == 0; }
    // The condition in the rare record, or else the one the block of read
    // declarations keeps.
    const MediaCondition *media() const
    {
        if (hasRare() && rareRecord()->media)
            return rareRecord()->media.data();
        const DeclarationBlock *block = readDeclarations();
        return block ? block->media() : nullptr;
    }
    Rare *rareRecord() const { return reinterpret_cast<Rare *>(m_rareOrId); }
    // The records, or ones that hold nothing when the rule has none.
    const Rare &rare() const { return hasRare() ? *rareRecord() : noRare(); }
    const Extras &extras() const { return hasRare() && rareRecord()->extras ? *rareRecord()->extras : noExtras(); }
    Rare &writableRare() const;
    Extras &writableExtras() const;
    // Read for every field of nearly every rule: objects of their own rather
    // than statics of a function, which are guarded.
    static const Rare &noRare() { return s_noRare; }
    static const std::optional<QString> &noMediaQuery() { return s_noMediaQuery; }
    static const Extras &noExtras() { return s_noExtras; }
    static const Rare s_noRare;
    static const std::optional<QString> s_noMediaQuery;
    static const Extras s_noExtras;
    static const QList<CSSProperty> s_noProperties;
    // Emits the notifier's changed(), when there is one.
    void announceChange();
    void forgetReadNestedForm();

    // The list as values, made on the first write, or the block read.
    QList<CSSProperty> &heldPropertiesForWrite();
    QStringList comments(QStringList Extras::*held, quint32 ruleIndex) const;
    // Sets a list of comments, after the block of read declarations gives
    // up those of ruleIndex.
    void setComments(QStringList Extras::*held, quint32 ruleIndex, QStringList comments);
    // Frees the declarations; what the rule read keeps nothing in them.
    void dropDeclarations();
    void destroyDeclarations();

    // Either the selector's place in the source text (the low bit set): its
    // UTF-8 start in the upper half, its size above the bits that tell
    // whether it is ASCII (bit 1) and whether it closes (bit 2);
    // or the address of an owned QString, null for an empty selector. A
    // selector read as it stands costs the rule no string of its own, and a
    // word instead of a string's three.
    static constexpr quintptr ReadSelectorTag = 1;
    static constexpr quintptr ReadSelectorAscii = 2;
    static constexpr quintptr ReadSelectorCloses = 4;
    static constexpr int ReadSelectorSizeShift = 3;
    bool isReadSelector() const { return (m_selector & ReadSelectorTag) != 0; }
    // A selector read as it stands becomes a string of its own, before the
    // text it points into can go.
    void holdSelector();
    void dropSelector();
    quintptr m_selector = 0;
    // The address of a DeclarationBlock with the low bit set, or of an owned
    // QList<CSSProperty> (null while there are no declarations): a word
    // instead of a list's three keeps a plain rule in a 48-byte block of the
    // allocator, the shared pointer's counts included.
    quintptr m_declarations = 0;
    // While every rare field is empty: the id's number and the write count,
    // with the low bit set (see PackedIdShift). Otherwise the address of the
    // owned Rare record (even, as every allocation is), which holds both: one
    // word for both, as for the declarations, keeps a plain rule at 24 bytes.
    mutable quintptr m_rareOrId;
};

using CSSRulesetPtr = std::shared_ptr<CSSRuleset>;
// What an undo step holds a ruleset by, so that the step keeps no ruleset
// alive that its file has dropped.
using CSSRulesetWeakPtr = std::weak_ptr<CSSRuleset>;
using CSSRulesetList = QList<CSSRulesetPtr>;

// The index of the first ruleset with id in rulesets, or -1.
qsizetype indexOfRuleset(const CSSRulesetList &rulesets, const ItemId &id);
// The first ruleset with id in rulesets, or null.
CSSRulesetPtr rulesetWithId(const CSSRulesetList &rulesets, const ItemId &id);

} // namespace velorin::model
