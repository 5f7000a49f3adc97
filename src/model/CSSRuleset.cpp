/*
 * Keeps a rule in three words, where the low bit of each tells which of two forms it holds: a
 * selector's place in the source text or an owned string, a block of declarations as read or an
 * owned list, a packed id and write count or a separate record. Readers branch on those bits and
 * make strings only of what they return. Writers first copy out whatever still depends on the
 * block, then free it, store the new value, count it through wrote() and, where the field calls
 * for it, advance the outline revision and announce the change. The preview getters chain value(),
 * resolveVars() and a parser for the kind of value wanted.
 */
#include "CSSRuleset.h"

#include "CSSRulesetNotifier.h"
#include "DeclarationBlock.h"
#include "platform/Text.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace velorin::model {

// takeId() and writableRare() store either an id or an address in the same word, so a pointer must
// be exactly 64 bits wide.
static_assert(sizeof(quintptr) == sizeof(quint64), "the id shares a word with a pointer");
static_assert(sizeof(CSSRuleset) == 3 * sizeof(quintptr), "a plain rule is three words");

// An empty selector or an empty list allocates nothing and leaves its word 0, which heldSelector()
// and heldProperties() read as empty.
CSSRuleset::CSSRuleset(QString selector, QList<CSSProperty> properties)
    : m_rareOrId(1)
{
    if (!selector.isEmpty())
        m_selector = reinterpret_cast<quintptr>(new QString(std::move(selector)));
    if (!properties.isEmpty())
        m_declarations = reinterpret_cast<quintptr>(new QList<CSSProperty>(std::move(properties)));
    takeId();
}

// Packs the selector's place into one word. Start 100 and size 5, ASCII and closing, give 100 in
// the upper half and 5 << 3 | 4 | 2 | 1 = 47 in the lower. A size above ReadSelectorSizeMax would
// spill into the start, hence the assertion below. The place is meaningful only together with
// block, whose text it points into.
CSSRuleset::CSSRuleset(DeclarationBlock *block, quint32 selectorStart, quint32 selectorSize, bool ascii, bool closes)
    : m_selector(quintptr(selectorStart) << 32 | quintptr(selectorSize) << ReadSelectorSizeShift
                 | (ascii ? ReadSelectorAscii : 0) | (closes ? ReadSelectorCloses : 0) | ReadSelectorTag)
    , m_declarations(reinterpret_cast<quintptr>(block) | 1)
    , m_rareOrId(1)
{
    // The low bit of the address is used as the tag, so the address itself must be even.
    Q_ASSERT(block && (reinterpret_cast<quintptr>(block) & 1) == 0);
    Q_ASSERT(selectorSize > 0 && selectorSize <= ReadSelectorSizeMax);
    takeId();
}

// Replaces the placeholder 1 that the constructors put in m_rareOrId. The id gets the 40 bits
// above PackedIdShift, the write count starts at 0 and the low bit marks the word as packed.
void CSSRuleset::takeId()
{
    const ItemId id = ItemId::create();
    if (id.value() < quint64(1) << (64 - PackedIdShift)) {
        m_rareOrId = quintptr(id.value()) << PackedIdShift | 1;
    } else {
        // An id too large for the word (never in practice) lives in a record.
        auto *made = new Rare;
        made->id = id;
        m_rareOrId = reinterpret_cast<quintptr>(made);
    }
}

// Every setter that counts as a write calls this once, after storing its value; a second call
// would count one write twice.
void CSSRuleset::wrote()
{
    // The count sits above the tag bit, so adding 2 raises it by one and leaves the id alone. The
    // packed count stops at PackedWritesMax - 1: at 8388606 the next write makes a record, which
    // takes over 8388606 and is raised to 8388607. Letting the word reach the maximum would make
    // writeCount() give up too early, and going past it would carry into the id.
    if (!hasRare()) {
        const quint32 count = quint32(m_rareOrId >> 1) & PackedWritesMax;
        if (count + 1 < PackedWritesMax)
            m_rareOrId += 2;
        else
            ++writableRare().writes;
    } else if (rareRecord()->writes != RareWritesMax) {
        ++rareRecord()->writes;
    }
    noteRulesetWritten(id());
    advanceModelRevision();
}

// Uses destroyDeclarations() rather than dropDeclarations(), since nothing in the block needs to
// be carried over to a rule that is going away.
CSSRuleset::~CSSRuleset()
{
    dropSelector();
    destroyDeclarations();
    if (hasRare())
        delete rareRecord();
}

QString CSSRuleset::selector() const
{
    if (isReadSelector()) {
        bool ascii = false;
        const QUtf8StringView text = readSelector(&ascii);
        return textOf(text, ascii);
    }
    const QString *held = heldSelector();
    return held ? *held : QString();
}

// An ASCII selector is compared as Latin-1, byte for character, without an allocation; other UTF-8
// has to be converted first. An empty selector has no string, so it equals every empty text.
bool CSSRuleset::selectorEquals(QStringView text) const
{
    if (isReadSelector()) {
        bool ascii = false;
        const QUtf8StringView read = readSelector(&ascii);
        if (ascii)
            return QLatin1StringView(read.data(), read.size()) == text;
        return textOf(read, false) == text;
    }
    const QString *held = heldSelector();
    return held ? *held == text : text.isEmpty();
}

void CSSRuleset::appendSelectorTo(QString &out) const
{
    bool ascii = false;
    // A null data pointer, not a size of 0, tells that the selector is not a place in the source
    // text.
    if (const QUtf8StringView read = readSelector(&ascii); read.data()) {
        if (ascii)
            out.append(QLatin1StringView(read.data(), read.size()));
        else
            out.append(textOf(read, false));
    } else if (const QString *held = heldSelector()) {
        out.append(*held);
    }
}

// Must run while the block is still there, because selector() reads the bytes through
// readDeclarations(). The string is complete before m_selector is overwritten, as the old word is
// what locates those bytes.
void CSSRuleset::holdSelector()
{
    if (!isReadSelector())
        return;
    QString text = selector();
    m_selector = reinterpret_cast<quintptr>(new QString(std::move(text)));
}

// A place in the text owns nothing, so only the string form is deleted; deleting null does
// nothing. Resetting the word to 0 keeps a later drop or the destructor from deleting the string
// again.
void CSSRuleset::dropSelector()
{
    if (!isReadSelector())
        delete reinterpret_cast<QString *>(m_selector);
    m_selector = 0;
}

// Leaves the rule without declarations but with its selector, media condition and comments intact.
// All three are moved into the rule's own storage before the block is destroyed at the end;
// destroying it first would leave them pointing into freed memory.
void CSSRuleset::dropDeclarations()
{
    // The selector may point into the text the declarations hold, and they
    // may keep the media condition.
    holdSelector();
    if (const DeclarationBlock *block = readDeclarations()) {
        if (block->media())
            writableRare().media = SharedMediaCondition(block->media());
        for (auto [held, ruleIndex] : {std::pair(&Extras::leadingComments, DeclarationBlock::RuleLeadingIndex),
                                       std::pair(&Extras::footerComments, DeclarationBlock::RuleFooterIndex)}) {
            // Skipping empty spans keeps a rule without comments from getting an Extras record,
            // and leaves comments already held as strings untouched.
            if (const std::span<const DeclarationBlock::Comment> read = block->commentsAt(ruleIndex); !read.empty())
                writableExtras().*held = block->commentTexts(read);
        }
    }
    destroyDeclarations();
}

// Frees whichever form is held and carries nothing over. While the selector is still a place in
// the block's text, call dropDeclarations() instead, unless the selector has been dropped already.
void CSSRuleset::destroyDeclarations()
{
    if (const DeclarationBlock *block = readDeclarations())
        DeclarationBlock::destroy(const_cast<DeclarationBlock *>(block));
    else
        delete reinterpret_cast<QList<CSSProperty> *>(m_declarations);
    m_declarations = 0;
}

// Turns the declarations into an owned list on the first write and returns that same list on later
// ones. The copy is taken before dropDeclarations(), which destroys the block that properties()
// reads. The reference lasts until the declarations are next replaced or dropped. It does not
// count the write; callers do.
QList<CSSProperty> &CSSRuleset::heldPropertiesForWrite()
{
    if (m_declarations != 0 && !readDeclarations())
        return *reinterpret_cast<QList<CSSProperty> *>(m_declarations);
    auto *held = new QList<CSSProperty>(properties());
    dropDeclarations();
    m_declarations = reinterpret_cast<quintptr>(held);
    return *held;
}

// Builds every declaration of a read block as values on each call, while a held list is returned
// as an implicitly shared copy.
QList<CSSProperty> CSSRuleset::properties() const
{
    if (const DeclarationBlock *block = readDeclarations())
        return block->toList();
    return heldProperties();
}

qsizetype CSSRuleset::propertyCount() const
{
    if (const DeclarationBlock *block = readDeclarations())
        return block->size();
    return heldProperties().size();
}

// The index must lie in 0 to propertyCount() - 1; it is asserted, not handled.
CSSProperty CSSRuleset::propertyAt(qsizetype index) const
{
    if (const DeclarationBlock *block = readDeclarations()) {
        Q_ASSERT(index >= 0 && index < block->size());
        return block->propertyAt(index);
    }
    return heldProperties().at(index);
}

qsizetype CSSRuleset::indexOfProperty(const ItemId &id) const
{
    if (const DeclarationBlock *block = readDeclarations()) {
        // The block's ids follow each other from its first one.
        if (block->size() == 0)
            return -1;
        // Unsigned subtraction lets one comparison reject ids on both sides. With first id 500 and
        // three declarations, 502 gives 2; 503 gives 3, which is not below 3; 499 wraps to a huge
        // number and gives -1 too.
        const quint64 offset = id.value() - block->idAt(0).value();
        return offset < quint64(block->size()) ? qsizetype(offset) : -1;
    }
    const QList<CSSProperty> &held = heldProperties();
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (held[i].id == id)
            return i;
    }
    return -1;
}

bool CSSRuleset::hasCustomProperties() const
{
    return anyDeclaration([](auto name, auto) { return isCustomPropertyName(name); });
}

// Tests the names in place and makes values only of the declarations that match.
QList<CSSProperty> CSSRuleset::customProperties() const
{
    QList<CSSProperty> found;
    if (const DeclarationBlock *block = readDeclarations()) {
        for (qsizetype i = 0; i < block->size(); ++i) {
            // "-" is one byte in UTF-8 as in Latin-1.
            const QUtf8StringView name = block->nameAt(i);
            if (isCustomPropertyName(QLatin1StringView(name.data(), name.size())))
                found.append(block->propertyAt(i));
        }
        return found;
    }
    for (const CSSProperty &property : heldProperties()) {
        if (isCustomPropertyName(QStringView(property.name)))
            found.append(property);
    }
    return found;
}

QStringList CSSRuleset::propertyNames() const
{
    QStringList names;
    if (const DeclarationBlock *block = readDeclarations()) {
        names.reserve(block->size());
        for (qsizetype i = 0; i < block->size(); ++i)
            names.append(textOf(block->nameAt(i), block->isAscii()));
        return names;
    }
    names.reserve(heldProperties().size());
    for (const CSSProperty &property : heldProperties())
        names.append(property.name);
    return names;
}

// Dropping the old declarations first turns a selector that points into the old text into a
// string; otherwise its start and size would be looked up in the new block's text. The block must
// not be the one already held, which is destroyed here.
void CSSRuleset::setReadDeclarations(DeclarationBlock *block)
{
    Q_ASSERT(block && (reinterpret_cast<quintptr>(block) & 1) == 0);
    dropDeclarations();
    m_declarations = reinterpret_cast<quintptr>(block) | 1;
    wrote();
    announceChange();
}

// Asking for the notifier gives the rule a record, so its id and write count move out of the
// packed word for good.
CSSRulesetNotifier *CSSRuleset::notifier()
{
    Rare &rare = writableRare();
    if (!rare.notifier)
        rare.notifier = std::make_unique<CSSRulesetNotifier>();
    return rare.notifier.get();
}

void CSSRuleset::announceChange()
{
    if (hasRare() && rareRecord()->notifier)
        Q_EMIT rareRecord()->notifier->changed();
}

// The declarations stay in the form they were in; only the selector stops pointing into their
// text. The nested form noted by the parser was derived from the old selector, so it goes as well.
void CSSRuleset::setSelector(QString selector)
{
    dropSelector();
    forgetReadNestedForm();
    if (!selector.isEmpty())
        m_selector = reinterpret_cast<quintptr>(new QString(std::move(selector)));
    wrote();
    advanceOutlineRevision();
    announceChange();
}

// An empty list is stored as no list at all, an existing list is assigned in place, and a read
// block or a missing list is replaced by a new allocation. Going through dropDeclarations() saves
// the selector, condition and comments a read block may hold.
void CSSRuleset::setProperties(QList<CSSProperty> properties)
{
    if (properties.isEmpty()) {
        dropDeclarations();
    } else if (m_declarations != 0 && !readDeclarations()) {
        *reinterpret_cast<QList<CSSProperty> *>(m_declarations) = std::move(properties);
    } else {
        auto *held = new QList<CSSProperty>(std::move(properties));
        dropDeclarations();
        m_declarations = reinterpret_cast<quintptr>(held);
    }
    wrote();
    announceChange();
}

// What rare(), extras(), mediaQuery() and heldProperties() refer to when a rule has nothing of its
// own, so that they can return references without allocating.
const CSSRuleset::Rare CSSRuleset::s_noRare;
const std::optional<QString> CSSRuleset::s_noMediaQuery;
const CSSRuleset::Extras CSSRuleset::s_noExtras;
const QList<CSSProperty> CSSRuleset::s_noProperties;

// Const because the word is mutable: a const rule can gain a record, as nestedFormMemo() needs.
// The id and the count are both read from the packed word before the address replaces it; after
// that they exist only in the record.
CSSRuleset::Rare &CSSRuleset::writableRare() const
{
    if (!hasRare()) {
        auto *made = new Rare;
        made->id = id();
        made->writes = quint32(m_rareOrId >> 1) & PackedWritesMax;
        const auto address = reinterpret_cast<quintptr>(made);
        Q_ASSERT((address & 1) == 0);
        m_rareOrId = address;
    }
    return *rareRecord();
}

CSSRuleset::Extras &CSSRuleset::writableExtras() const
{
    Rare &record = writableRare();
    if (!record.extras)
        record.extras = std::make_unique<Extras>();
    return *record.extras;
}

namespace {

bool isEmptyValue(const QStringList &value)
{
    return value.isEmpty();
}

bool isEmptyValue(const QString &value)
{
    // Null, not empty: an empty string that is not null counts as a value and gets a record.
    return value.isNull();
}

bool isEmptyValue(const std::optional<QString> &value)
{
    return !value.has_value();
}

template<typename Record>
bool isEmptyValue(const std::unique_ptr<Record> &value)
{
    return !value;
}

// Writes one field of a ruleset's rare records; writing an empty value
// where there is no record yet leaves it unmade.
template<typename Record, typename Value>
void store(std::unique_ptr<Record> &record, Value Record::*field, Value value)
{
    // Once the record exists even an empty value is written, since that is how a field is cleared.
    if (!record) {
        if (isEmptyValue(value))
            return;
        record = std::make_unique<Record>();
    }
    (*record).*field = std::move(value);
}

} // namespace

// A condition that is present but empty still makes a MediaCondition; only an absent one becomes
// null.
void CSSRuleset::setMediaQuery(std::optional<QString> mediaQuery)
{
    setMediaQuery(mediaQuery ? SharedMediaCondition(new MediaCondition(std::move(*mediaQuery)))
                             : SharedMediaCondition());
}

void CSSRuleset::setMediaQuery(SharedMediaCondition condition)
{
    // media() falls back to the block when the record has no condition, so without this a
    // condition set to null would let the block's old one show through.
    if (const DeclarationBlock *block = readDeclarations())
        const_cast<DeclarationBlock *>(block)->dropMedia();
    // Clearing the condition of a rule without a record has nothing to store, so no record is made
    // for it.
    if (hasRare() || condition)
        writableRare().media = std::move(condition);
    wrote();
    advanceOutlineRevision();
    announceChange();
}

void CSSRuleset::setReadMediaQuery(const SharedMediaCondition &condition)
{
    // The block can take the condition only if the rule's own record has none, because media()
    // looks there first and would hide the block's. takeMedia() is tried last, and when it
    // refuses, setMediaQuery() stores the condition in the record. Either path counts and
    // announces exactly once.
    const DeclarationBlock *block = readDeclarations();
    if (!condition || !block || (hasRare() && rareRecord()->media)
        || !const_cast<DeclarationBlock *>(block)->takeMedia(condition)) {
        setMediaQuery(condition);
        return;
    }
    wrote();
    advanceOutlineRevision();
    announceChange();
}

// Does not call wrote(), so text already written from the rule still matches its write count.
void CSSRuleset::setReadNestedForm(QString form)
{
    store(writableRare().extras, &Extras::readNestedForm, std::move(form));
}

void CSSRuleset::forgetReadNestedForm()
{
    if (hasRare() && rareRecord()->extras)
        rareRecord()->extras->readNestedForm = QString();
}

void CSSRuleset::setNestedParent(std::optional<QString> nestedParent)
{
    // The noted form depends on the parent's selector as well as on the rule's own, so it cannot
    // outlive a change of parent.
    forgetReadNestedForm();
    if (hasRare() || !isEmptyValue(nestedParent))
        store(writableRare().extras, &Extras::nestedParent, std::move(nestedParent));
    wrote();
    advanceOutlineRevision();
    announceChange();
}

void CSSRuleset::setEnclosingAtRules(QStringList preludes)
{
    if (hasRare() || !isEmptyValue(preludes))
        store(writableRare().extras, &Extras::enclosingAtRules, std::move(preludes));
    wrote();
}

// Comments kept by the block win over the strings in Extras. A non-empty span implies a block, so
// readDeclarations() is not null where it is used.
QStringList CSSRuleset::comments(QStringList Extras::*held, quint32 ruleIndex) const
{
    const std::span<const DeclarationBlock::Comment> read = readComments(ruleIndex);
    return read.empty() ? extras().*held : readDeclarations()->commentTexts(read);
}

// Converting the declarations moves both comment lists into Extras, so setting the leading
// comments of a read rule keeps its footer comments, and the other way round. The list named by
// held is then overwritten.
void CSSRuleset::setComments(QStringList Extras::*held, quint32 ruleIndex, QStringList comments)
{
    // The block's own comments cannot change: they become strings, and the
    // declarations values, first.
    if (!readComments(ruleIndex).empty())
        heldPropertiesForWrite();
    if (hasRare() || !isEmptyValue(comments))
        store(writableRare().extras, held, std::move(comments));
    wrote();
}

void CSSRuleset::setLeadingComments(QStringList comments)
{
    setComments(&Extras::leadingComments, DeclarationBlock::RuleLeadingIndex, std::move(comments));
}

void CSSRuleset::setFooterComments(QStringList comments)
{
    setComments(&Extras::footerComments, DeclarationBlock::RuleFooterIndex, std::move(comments));
}

// Gives back the reference taken by setReadRawBlock(); a block held as a string has no source.
CSSRuleset::RawText::~RawText()
{
    if (source)
        source->deref();
}

// Three cases: no raw block gives nothing, a block set as a string gives that string, and a read
// one is converted from its bytes in the source text.
std::optional<QString> CSSRuleset::rawBlock() const
{
    const RawText *raw = extras().rawBlock.get();
    if (!raw)
        return std::nullopt;
    if (!raw->source)
        return raw->held;
    return textOf(QUtf8StringView(raw->source->bytes().constData() + raw->start, raw->size), raw->ascii);
}

void CSSRuleset::setRawBlock(std::optional<QString> rawBlock)
{
    std::unique_ptr<RawText> raw;
    if (rawBlock) {
        raw = std::make_unique<RawText>();
        raw->held = std::move(*rawBlock);
    }
    // Has to be read before store() replaces the block. The test further down can still use
    // rawBlock.has_value() although its string was moved out, because moving the contents leaves
    // the optional engaged.
    const bool wasRaw = hasRawBlock();
    if (hasRare() || raw)
        store(writableRare().extras, &Extras::rawBlock, std::move(raw));
    wrote();
    // Whether a ruleset is a raw block places it; the block's text does not
    // (it is written alone, where it stands), so typing in an @font-face
    // block on the code tab writes that block again, not the whole file.
    if (wasRaw != rawBlock.has_value())
        advanceOutlineRevision();
}

// The bytes are a view into the source text, which the rule's RawText holds a reference to; they
// should not be kept beyond the next change of the raw block.
std::optional<CSSRuleset::ClosedRawBlock> CSSRuleset::closedReadRawBlock() const
{
    const RawText *raw = extras().rawBlock.get();
    if (!raw || !raw->source || !raw->closed)
        return std::nullopt;
    return ClosedRawBlock{QUtf8StringView(raw->source->bytes().constData() + raw->start, raw->size), raw->ascii};
}

void CSSRuleset::setReadRawBlock(SourceText *source, quint32 start, quint32 size, bool ascii, bool closed)
{
    // The sum is made in 64 bits, so a large start and size cannot wrap round and pass the check.
    Q_ASSERT(source && qsizetype(start) + size <= source->bytes().size());
    auto raw = std::make_unique<RawText>();
    source->ref();
    raw->source = source;
    raw->start = start;
    raw->size = size;
    raw->ascii = ascii;
    raw->closed = closed;
    const bool wasRaw = hasRawBlock();
    store(writableRare().extras, &Extras::rawBlock, std::move(raw));
    wrote();
    if (!wasRaw)
        advanceOutlineRevision();
}

// The values derived from declarations for previews: var() substitution and
// the four styles a ruleset card shows.

namespace {

// resolveVars() stops at this depth, so levels 0 to 7 substitute and a variable that refers to
// itself comes to an end.
constexpr int maximumVarDepth = 8;
// What starts a substitution, in this letter case only.
constexpr QLatin1StringView varOpening("var(");
constexpr double maximumBorderRadius = 999.0;

// A level of substitution makes one replacement per reference it finds. A
// replacement may join the text around it into a new "var(", so nothing in
// the rule itself bounds the number of rounds; this does, far above what a
// hand-written stylesheet reaches.
constexpr int maximumReplacementsPerLevel = 10000;

// One level of substitution on text, which contains "var(": references are
// replaced left to right until one cannot be, or a replacement brings in a
// reference of its own (left for the next level).
QString substituteOneLevel(QString text, const CSSVariables &variables)
{
    const QString opening = QStringLiteral("var(");
    for (int round = 0; round < maximumReplacementsPerLevel; ++round) {
        // Each round searches from the beginning again, so a reference formed by a replacement and
        // the text before it is found too.
        const qsizetype start = text.indexOf(opening, 0, Qt::CaseInsensitive);
        if (start < 0)
            break;
        const qsizetype innerStart = start + opening.size();
        qsizetype close = -1;
        // Counts nested parentheses to find the one that closes this reference. In "var(--a,
        // rgb(1, 2, 3))" the bracket of rgb raises the depth to 2, the first ")" at 20 lowers it
        // to 1, and the one at 21 reaches 0 and is taken.
        int depth = 1;
        for (qsizetype i = innerStart; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close < 0)
            break;

        const QStringView inner = platform::trimmedSpaces(QStringView(text).sliced(innerStart, close - innerStart));
        if (!inner.startsWith(u"--"))
            break;
        // Only the first comma separates name from fallback: "--a, rgb(1, 2, 3)" gives the name
        // "--a" and the fallback "rgb(1, 2, 3)", commas included.
        const qsizetype comma = inner.indexOf(u',');
        const QStringView name = comma < 0 ? inner : platform::trimmedSpaces(inner.first(comma));

        // An owned string, because inner and name are views into text, and the replace below
        // changes that text. They must not be used after it. An empty variable value or an empty
        // fallback is a valid replacement and removes the reference.
        QString replacement;
        if (const auto found = variables.constFind(name.toString()); found != variables.cend())
            replacement = found.value();
        else if (comma >= 0)
            replacement = platform::trimmedSpaces(inner.sliced(comma + 1)).toString();
        else
            break;

        text.replace(start, close + 1 - start, replacement);
        // Leaves a chain to the next level. With --a as "var(--b)" and --b as "red", "var(--a)"
        // becomes "var(--b)" here, and the following call turns it into "red". Later references in
        // the text wait for that level too.
        if (replacement.contains(opening, Qt::CaseInsensitive))
            break;
    }
    return text;
}

} // namespace

// Absent means no such declaration; a declaration with an empty value still gives a string.
std::optional<QString> CSSRuleset::value(QStringView name) const
{
    if (const DeclarationBlock *block = readDeclarations()) {
        const qsizetype index = block->indexOfName(name);
        if (index < 0)
            return std::nullopt;
        return textOf(block->valueAt(index), block->isAscii());
    }
    for (const CSSProperty &property : heldProperties()) {
        if (equalLowerCased(property.name, name))
            return property.value;
    }
    return std::nullopt;
}

QString CSSRuleset::resolveVars(const QString &value, const CSSVariables &variables, int depth)
{
    // Only a lower-case "var(" starts substitution; once started, references
    // are found whatever their letter case.
    if (depth >= maximumVarDepth || !value.contains(varOpening))
        return value;
    // Text that cannot be substituted further still contains "var(", so it passes through the
    // remaining levels unchanged until the depth limit returns it.
    return resolveVars(substituteOneLevel(value, variables), variables, depth + 1);
}

// Looks for the same lower-case "var(" as resolveVars(), and the two must stay in step: if this
// missed a spelling that resolveVars() accepts, a caller relying on it would leave out variables
// the preview needs.
bool CSSRuleset::usesVariables() const
{
    return anyDeclaration(
        [](auto name, auto value) { return !isCustomPropertyName(name) && value.contains(varOpening); });
}

std::optional<Color> CSSRuleset::resolvedBackgroundColor(const CSSVariables &variables) const
{
    std::optional<QString> declared = value(u"background-color");
    if (!declared)
        declared = value(u"background");
    if (!declared)
        return std::nullopt;
    return Color::fromCssString(resolveVars(*declared, variables));
}

std::optional<Color> CSSRuleset::resolvedTextColor(const CSSVariables &variables) const
{
    const std::optional<QString> declared = value(u"color");
    if (!declared)
        return std::nullopt;
    return Color::fromCssString(resolveVars(*declared, variables));
}

double CSSRuleset::resolvedBorderRadius(const CSSVariables &variables) const
{
    const std::optional<QString> declared = value(u"border-radius");
    if (!declared)
        return 0.0;
    // "12px" gives 12 and "1200px" is cut to 999. "4px 8px" becomes "4 8" once the units are gone,
    // which is not one number, so the radius is 0.
    const std::optional<double> length = cssLength(resolveVars(*declared, variables));
    if (!length)
        return 0.0;
    return std::min(*length, maximumBorderRadius);
}

QFont::Weight CSSRuleset::resolvedFontWeight(const CSSVariables &variables) const
{
    const std::optional<QString> declared = value(u"font-weight");
    if (!declared)
        return QFont::Normal;
    // Lower-cased after substitution, so a variable holding "BOLD" matches as well.
    const QString weight = resolveVars(*declared, variables).toLower();

    struct Name
    {
        QStringView text;
        QFont::Weight weight;
    };
    // CSS names the numeric weights: 100 is thin, 200 extra-light.
    static constexpr Name names[] = {
        {u"bold", QFont::Bold},   {u"700", QFont::Bold},       {u"800", QFont::ExtraBold},
        {u"900", QFont::Black},   {u"600", QFont::DemiBold},   {u"semibold", QFont::DemiBold},
        {u"500", QFont::Medium},  {u"medium", QFont::Medium},  {u"300", QFont::Light},
        {u"light", QFont::Light}, {u"200", QFont::ExtraLight}, {u"100", QFont::Thin},
        {u"thin", QFont::Thin},
    };
    for (const Name &name : names) {
        if (weight == name.text)
            return name.weight;
    }
    return QFont::Normal;
}

std::optional<double> CSSRuleset::cssLength(QStringView text)
{
    QString number = text.toString();
    number.remove(QStringLiteral("px"));
    // "rem" has to go before "em"; the other way round, "1.5rem" would be left as "1.5r" and be
    // refused.
    number.remove(QStringLiteral("rem"));
    number.remove(QStringLiteral("em"));
    const QStringView trimmed = platform::trimmedSpaces(number);

    // [sign] (digits [. digits] | . digits) [(e|E) [sign] digits], ASCII
    // only. Checked here rather than left to toDouble(), which would also
    // take "inf", "nan" and surrounding line breaks.
    const qsizetype size = trimmed.size();
    qsizetype i = 0;
    // Tells whether the current character is a or, when given, b; the size check makes it false at
    // the end of the text instead of reading past it.
    const auto at = [&](char16_t a, char16_t b = 0) {
        return i < size && (trimmed[i].unicode() == a || (b != 0 && trimmed[i].unicode() == b));
    };
    const auto skipDigits = [&] {
        const qsizetype from = i;
        while (i < size && trimmed[i].unicode() >= u'0' && trimmed[i].unicode() <= u'9')
            ++i;
        return i - from;
    };
    if (at(u'+', u'-'))
        ++i;
    // Digits on both sides of the point are added up, so "5." and ".5" pass with one digit each,
    // while "." and a lone sign have none and are refused.
    qsizetype digits = skipDigits();
    if (at(u'.')) {
        ++i;
        digits += skipDigits();
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent needs digits of its own: "1e3" reads as 1000, "2e" and "2e+" are refused.
    if (at(u'e', u'E')) {
        ++i;
        if (at(u'+', u'-'))
            ++i;
        if (skipDigits() == 0)
            return std::nullopt;
    }
    // Anything left over, such as a second number or an unknown unit like "%", makes the whole
    // text invalid.
    if (i != size)
        return std::nullopt;

    // The text is a well-formed number, so toDouble() can only object to its
    // range: a number too large for a double comes back infinite and is
    // refused rather than handed to a painter; one too small comes back as
    // zero, the double nearest to it.
    const double value = trimmed.toDouble();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// A linear search that dereferences the entries it passes, so the list must hold no null pointers.
qsizetype indexOfRuleset(const CSSRulesetList &rulesets, const ItemId &id)
{
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        if (rulesets[i]->id() == id)
            return i;
    }
    return -1;
}

CSSRulesetPtr rulesetWithId(const CSSRulesetList &rulesets, const ItemId &id)
{
    const qsizetype index = indexOfRuleset(rulesets, id);
    return index < 0 ? nullptr : rulesets[index];
}

} // namespace velorin::model
