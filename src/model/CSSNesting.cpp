#include "CSSNesting.h"

#include "CSSTokenizer.h"
#include "NestedAtRule.h"
#include "SelectorText.h"
#include "SelectorWhitespace.h"
#include "platform/Text.h"

#include <QVarLengthArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

namespace velorin::model::CSSNesting {

using namespace detail;
using platform::concat;
using platform::trimmedSpaces;
using platform::trimmedSpacesAndLineBreaks;

namespace {

// A parent list of m selectors turns a nested part with k ampersands into m^k
// selectors. Beyond this many the parent is written once, as ":is(parent)".
constexpr qsizetype MaxExpandedParts = 64;

// The part of a selector's scan that both ways of reading it share: a
// bracket, a comma or an ampersand at offset.
template<typename OnComma, typename OnAmpersand>
void takeSelectorMark(char16_t ch, qsizetype offset, int parens, int &brackets, OnComma &onComma,
                      OnAmpersand &onAmpersand)
{
    switch (ch) {
    case u'[':
        ++brackets;
        break;
    case u']':
        brackets = qMax(0, brackets - 1);
        break;
    case u',':
        if (parens == 0 && brackets == 0)
            onComma(offset);
        break;
    case u'&':
        onAmpersand(offset);
        break;
    default:
        break;
    }
}

// Calls onComma(offset) for each top-level comma and onAmpersand(offset) for
// each "&" outside strings, comments and escapes.
template<typename OnComma, typename OnAmpersand>
void scanSelector(QStringView text, OnComma onComma, OnAmpersand onAmpersand)
{
    CSSTokenizer tokenizer(text);
    int parens = 0;
    int brackets = 0;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        switch (token.kind) {
        case CSSTokenKind::OpenParen:
            ++parens;
            break;
        case CSSTokenKind::CloseParen:
            parens = qMax(0, parens - 1);
            break;
        case CSSTokenKind::OpenBracket:
        case CSSTokenKind::CloseBracket:
            takeSelectorMark(text[token.offset].unicode(), token.offset, parens, brackets, onComma, onAmpersand);
            break;
        case CSSTokenKind::Other:
            for (qsizetype i = token.offset; i < token.end(); ++i) {
                if (text[i] == u'\\')
                    ++i;
                else
                    takeSelectorMark(text[i].unicode(), i, parens, brackets, onComma, onAmpersand);
            }
            break;
        default:
            break;
        }
    }
}

// scanSelector() a character at a time, for the common selector that holds
// no comment or url (the tokens, with strings, that would hide a comma or
// "&" there). False when text holds one; the callbacks may have been called
// for what came before it.
// The first position at or after i that holds a character scanPlainSelector()
// looks at, or size: sixteen characters at a time where the processor
// allows (packed into bytes, a character above 255 becomes 255 or 0, neither
// of which is looked for).
qsizetype nextSelectorMark(const char16_t *chars, qsizetype i, qsizetype size)
{
    static constexpr auto marks = [] {
        std::array<bool, 128> table{};
        for (char c : {'\\', '"', '\'', '/', '(', ')', '[', ']', ',', '&'})
            table[size_t(c)] = true;
        return table;
    }();
#if defined(__SSE2__)
    const auto load = [chars](qsizetype at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at)); };
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_packus_epi16(load(i), load(i + 8));
        // "(" | 1 is ")".
        __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(1)), _mm_set1_epi8(')'));
        for (const char c : {'\\', '"', '\'', '/', '[', ']', ',', '&'})
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hits)))
            return i + std::countr_zero(mask);
    }
#endif
    for (; i < size; ++i) {
        if (chars[i] < 0x80 && marks[chars[i]])
            return i;
    }
    return size;
}

template<typename OnComma, typename OnAmpersand>
bool scanPlainSelector(QStringView text, OnComma onComma, OnAmpersand onAmpersand)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    int parens = 0;
    int brackets = 0;
    for (qsizetype i = 0; (i = nextSelectorMark(chars, i, size)) < size; ++i) {
        switch (chars[i]) {
        case u'\\':
            ++i;
            break;
        case u'"':
        case u'\'':
            i = stringExtent(chars, size, i).end - 1;
            break;
        case u'/':
            if (i + 1 < size && chars[i + 1] == u'*')
                return false;
            break;
        case u'(':
            if (i >= 3 && (chars[i - 1] | 0x20) == u'l' && CSSTokenizer::url(text, i))
                return false;
            ++parens;
            break;
        case u')':
            parens = qMax(0, parens - 1);
            break;
        default:
            takeSelectorMark(chars[i], i, parens, brackets, onComma, onAmpersand);
            break;
        }
    }
    return true;
}

// Lists and offsets of one selector, on the stack for the usual few parts:
// the nesting rules run for every nested rule read and written, and a heap
// list each would cost more than the work.
using PartViews = QVarLengthArray<QStringView, 8>;
using Offsets = QVarLengthArray<qsizetype, 4>;
// Where each item written into a text begins and ends.
using ItemBounds = QVarLengthArray<std::pair<qsizetype, qsizetype>, 8>;

// The parts of a list (see splitList()) appended to parts.
void splitListInto(QStringView list, PartViews &parts)
{
    const qsizetype first = parts.size();
    qsizetype from = 0;
    const auto onComma = [&](qsizetype comma) {
        parts.append(trimmedKeepingEscapes(list.sliced(from, comma - from)));
        from = comma + 1;
    };
    if (!scanPlainSelector(list, onComma, [](qsizetype) {})) {
        parts.resize(first);
        from = 0;
        scanSelector(list, onComma, [](qsizetype) {});
    }
    parts.append(trimmedKeepingEscapes(list.sliced(from)));
}

void ampersandsInto(QStringView part, Offsets &positions)
{
    if (!part.contains(u'&'))
        return;
    const qsizetype first = positions.size();
    const auto onAmpersand = [&](qsizetype i) { positions.append(i); };
    if (!scanPlainSelector(
            part, [](qsizetype) {}, onAmpersand)) {
        positions.resize(first);
        scanSelector(
            part, [](qsizetype) {}, onAmpersand);
    }
}

bool hasAmpersand(QStringView part)
{
    Offsets positions;
    ampersandsInto(part, positions);
    return !positions.isEmpty();
}

// An item joined from a part and its parents needs normalising again where
// an empty one of them left two spaces side by side or one at an end, or
// where one brought a line break. The item is the text of out from start.
void finishItem(QString &out, qsizetype start, bool hadEmptyPart)
{
    const QStringView item = QStringView(out).sliced(start);
    if (!hadEmptyPart && isPlain(item, AllowCommas | AllowAmpersands))
        return;
    // What normalizeWhitespace() only trims is trimmed in place.
    const QStringView trimmed = trimmedSpacesAndLineBreaks(item);
    if (isPlain(trimmed, NormalForm)) {
        const qsizetype from = trimmed.data() - item.data();
        out.truncate(start + from + trimmed.size());
        out.remove(start, from);
        return;
    }
    const QString normalized = normalizeWhitespace(item, Comments::Keep, StrayBraces::Keep);
    out.truncate(start);
    out += normalized;
}

// Writes the items of a list into one text, joined by ", " (as a list of
// them joined would be), each finished as it is written; records where each
// stands when bounds is given.
class ListItemWriter
{
public:
    explicit ListItemWriter(QString &out, ItemBounds *bounds = nullptr)
        : m_out(out)
        , m_bounds(bounds)
    {
    }

    QString &out() { return m_out; }

    // Returns where the item begins.
    qsizetype begin()
    {
        if (!m_first)
            m_out += u", ";
        m_first = false;
        return m_out.size();
    }

    enum class Known { Nothing, Finished };
    void end(qsizetype start, bool hadEmptyPart, Known known = Known::Nothing)
    {
        if (known != Known::Finished)
            finishItem(m_out, start, hadEmptyPart);
        if (m_bounds)
            m_bounds->append({start, m_out.size()});
    }

private:
    QString &m_out;
    ItemBounds *m_bounds; // not owned; may be null
    bool m_first = true;
};

// Whether finishing leaves text as it is, and any two such texts joined by
// one space: in the normal form, with nothing to trim at either end, and no
// url that a text after it would run on into.
bool finishedAsItIs(QStringView text)
{
    return isNormal(text) && !mayOpenUrl(text);
}

// A nested part ready for expansion: its text, where its ampersands are, and
// whether finishing leaves it as it is.
struct NestedPart
{
    QStringView text;
    Offsets ampersands;
    bool finished = false;
};
using NestedParts = QVarLengthArray<NestedPart, 4>;

void nestedPartsInto(QStringView list, NestedParts &result)
{
    PartViews parts;
    splitListInto(list, parts);
    result.reserve(parts.size());
    for (QStringView part : std::as_const(parts)) {
        result.append(NestedPart{part, {}, finishedAsItIs(part)});
        ampersandsInto(part, result.back().ampersands);
    }
}

using FinishedFlags = QVarLengthArray<bool, 8>;

FinishedFlags finishedFlagsOf(const PartViews &parents)
{
    FinishedFlags flags;
    for (QStringView parent : parents)
        flags.append(finishedAsItIs(parent));
    return flags;
}

void expandPart(const NestedPart &part, const PartViews &parents, const FinishedFlags &parentsFinished,
                ListItemWriter &items)
{
    QString &out = items.out();
    const Offsets &positions = part.ampersands;
    const bool partFinished = part.finished;
    if (positions.isEmpty()) {
        for (qsizetype k = 0; k < parents.size(); ++k) {
            const QStringView parent = parents[k];
            const qsizetype start = items.begin();
            out += parent;
            out += u' ';
            out += part.text;
            const bool finished = partFinished && parentsFinished[k];
            items.end(start, parent.isEmpty() || part.text.isEmpty(),
                      finished ? ListItemWriter::Known::Finished : ListItemWriter::Known::Nothing);
        }
        return;
    }
    Offsets choice(positions.size());
    std::fill(choice.begin(), choice.end(), 0);
    for (;;) {
        // The ampersands replaced, in order, by the parents chosen. Cut at
        // its ampersands, a part in the normal form leaves no string or
        // escape open, so with parents in it too the whole item is.
        const qsizetype start = items.begin();
        bool hadEmptyPart = false;
        bool finished = partFinished;
        qsizetype from = 0;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const QStringView replacement = parents[choice[i]];
            appendApart(out, start, part.text.sliced(from, positions[i] - from));
            appendApart(out, start, replacement);
            hadEmptyPart = hadEmptyPart || replacement.isEmpty();
            finished = finished && parentsFinished[choice[i]];
            from = positions[i] + 1;
        }
        appendApart(out, start, part.text.sliced(from));
        items.end(start, hadEmptyPart, finished ? ListItemWriter::Known::Finished : ListItemWriter::Known::Nothing);

        qsizetype i = positions.size() - 1;
        while (i >= 0 && ++choice[i] == parents.size())
            choice[i--] = 0;
        if (i < 0)
            break;
    }
}

qsizetype expandedCount(const NestedParts &parts, qsizetype parentCount)
{
    qsizetype total = 0;
    for (const NestedPart &part : parts) {
        const qsizetype ampersands = qMax<qsizetype>(1, part.ampersands.size());
        qsizetype count = 1;
        for (qsizetype i = 0; i < ampersands && count <= MaxExpandedParts; ++i)
            count *= parentCount;
        total += count;
        if (total > MaxExpandedParts)
            break;
    }
    return total;
}

// Writes the selectors that the nested parts stand for under parent, whose
// list parents has already been split.
void expandParts(const NestedParts &parts, QStringView parent, const PartViews &parents,
                 const FinishedFlags &parentsFinished, ListItemWriter &items)
{
    if (parents.size() <= 1 || expandedCount(parts, parents.size()) > MaxExpandedParts) {
        // One parent, or too many combinations: the parent is inserted whole.
        const QString wrapped = parents.size() > 1 ? concat({u":is(", parent, u")"}) : QString();
        PartViews whole;
        whole.append(wrapped.isEmpty() ? parent : QStringView(wrapped));
        const FinishedFlags wholeFinished = finishedFlagsOf(whole);
        for (const NestedPart &part : parts)
            expandPart(part, whole, wholeFinished, items);
        return;
    }
    for (const NestedPart &part : parts)
        expandPart(part, parents, parentsFinished, items);
}

// Whether a part that continues its parent with ch is written as "&"
// followed by the rest: a compound selector or a combinator.
bool followsAmpersand(QChar ch)
{
    switch (ch.unicode()) {
    case u':':
    case u'.':
    case u'#':
    case u'[':
    case u'>':
    case u'+':
    case u'~':
        return true;
    default:
        return false;
    }
}

// Appends the nested form of one part under a single parent selector to
// out; false (nothing appended) when it has none.
bool appendNestedPart(QString &out, QStringView part, QStringView parent)
{
    if (part == parent) {
        out += u'&';
        return true;
    }
    if (part.size() > parent.size() && part.startsWith(parent)) {
        const QChar next = part[parent.size()];
        if (next == u' ') {
            out += part.sliced(parent.size() + 1);
            return true;
        }
        if (followsAmpersand(next)) {
            out += u'&';
            out += part.sliced(parent.size());
            return true;
        }
    }
    return false;
}

} // namespace

QList<QStringView> splitList(QStringView list)
{
    PartViews parts;
    splitListInto(list, parts);
    return QList<QStringView>(parts.begin(), parts.end());
}

namespace {

// The nested form exactNestedForm() finds for the selectors a nested
// selector stands for, when that is the selector itself or the part of it
// after "& " (see ownNestedForm()): tail is that form, which follows each
// parent selector in the selectors the nested one stands for.
struct OwnForm
{
    QStringView tail;
    bool spaced; // a space between the parent and the tail
};

// The form of nested, which isPlain(nested, NormalForm) holds, when it has
// one: no "&", "&" alone, "& " before a form without one, or "&" before what
// appendNestedPart() writes after it. Neither it nor the tail may be an
// at-rule's prelude or hold "/*" (in a string), and the tail is one part of
// a list, its brackets and parentheses closed, so that it and the selectors
// it stands for split into the same parts.
std::optional<OwnForm> ownFormOf(QStringView nested)
{
    if (nested.isEmpty() || nested.front() == u'@')
        return std::nullopt;
    OwnForm form{nested, true};
    if (nested.front() == u'&') {
        form.spaced = nested.size() > 1 && nested[1] == u' ';
        form.tail = nested.sliced(form.spaced ? 2 : 1);
        if (form.spaced && (form.tail.isEmpty() || form.tail.front() == u'@'))
            return std::nullopt;
        if (!form.spaced && !form.tail.isEmpty() && !followsAmpersand(form.tail.front()))
            return std::nullopt;
    }
    const char16_t *chars = form.tail.utf16();
    const qsizetype size = form.tail.size();
    // Counted apart, as splitting the list counts them.
    int parens = 0;
    int brackets = 0;
    for (qsizetype i = 0; i < size; ++i) {
        switch (chars[i]) {
        case u'&':
            return std::nullopt;
        case u'\\':
            ++i; // the escaped character, visible ASCII
            break;
        case u'"':
        case u'\'': {
            // Closed on the same line, with no backslash in it. Outside
            // strings the normal form has no "/*".
            const char16_t quote = chars[i];
            while (++i < size && chars[i] != quote) {
                if (chars[i] == u'&' || (chars[i] == u'/' && i + 1 < size && chars[i + 1] == u'*'))
                    return std::nullopt;
            }
            break;
        }
        case u'(':
            ++parens;
            break;
        case u')':
            if (--parens < 0)
                return std::nullopt;
            break;
        case u'[':
            ++brackets;
            break;
        case u']':
            if (--brackets < 0)
                return std::nullopt;
            break;
        case u',':
            if (parens == 0 && brackets == 0)
                return std::nullopt;
            break;
        default:
            break;
        }
    }
    if (parens != 0 || brackets != 0)
        return std::nullopt;
    // Splitting a list trims what isPlain() lets through at the ends
    // (vertical tabs, other spaces).
    if (trimmedSpacesAndLineBreaks(form.tail).size() != form.tail.size())
        return std::nullopt;
    return form;
}

// Whether resolved is each of parents (the parts of parent) followed by
// form, joined by ", ", as desugar() writes them when it puts no ":is()"
// around the parents. A single parent must be the whole of parent, which the
// writer matches as it stands.
bool joinsEachParent(QStringView parent, const PartViews &parents, const OwnForm &form, QStringView resolved)
{
    if (parents.size() > MaxExpandedParts || (parents.size() == 1 && parents.front().size() != parent.size()))
        return false;
    const char16_t *at = resolved.utf16();
    const char16_t *const end = at + resolved.size();
    const auto take = [&](QStringView expected) {
        if (end - at < expected.size() || std::memcmp(expected.utf16(), at, expected.size() * sizeof(char16_t)) != 0)
            return false;
        at += expected.size();
        return true;
    };
    for (qsizetype i = 0; i < parents.size(); ++i) {
        if (parents[i].isEmpty() || (i > 0 && !take(u", ")) || !take(parents[i]) || (form.spaced && !take(u" "))
            || !take(form.tail))
            return false;
    }
    return at == end;
}

// The form, as ownNestedForm() gives it.
QStringView formText(QStringView nested, const OwnForm &form)
{
    return form.spaced ? form.tail : nested;
}

} // namespace

namespace {

// Whether a text in the normal form with no url in it is a list: whether
// it holds a comma outside parentheses, brackets, strings and escapes, as
// splitListInto() reads them.
bool hasListComma(QStringView text)
{
    bool comma = false;
    [[maybe_unused]] const bool plain = scanPlainSelector(
        text, [&](qsizetype) { comma = true; }, [](qsizetype) {});
    Q_ASSERT(plain);
    return comma;
}

// Writes the selectors that nestedSelector, one part in the normal form
// with no list comma, stands for under parent, one selector joined to it as
// it stands; ampersands: whether nestedSelector holds one.
QString desugarSingle(QStringView nestedSelector, bool ampersands, QStringView parent, const PartViews &parents,
                      const FinishedFlags &parentsFinished, QStringView *nestedForm)
{
    NestedPart part{nestedSelector, {}, true};
    if (ampersands)
        ampersandsInto(nestedSelector, part.ampersands);
    const qsizetype joins = qMax<qsizetype>(1, part.ampersands.size());
    QString joined;
    joined.reserve(nestedSelector.size() + parent.size() * joins + 1);
    ListItemWriter items(joined);
    expandPart(part, parents, parentsFinished, items);
    if (nestedForm) {
        const std::optional<OwnForm> form = ownFormOf(nestedSelector);
        if (form && joinsEachParent(parent, parents, *form, joined))
            *nestedForm = formText(nestedSelector, *form);
    }
    // The model keeps the selector: no room to spare.
    joined.squeeze();
    return joined;
}

} // namespace

ParentSelector::ParentSelector(QStringView text)
    : m_text(text)
{
    if (text.isEmpty())
        return;
    int holds = AllowNothing;
    const bool normal = isPlain(text, NormalForm, &holds);
    m_plain = normal && holds == AllowNothing;
    m_trimmed = trimmedSpacesAndLineBreaks(text).size() == text.size();
    // A part may open a url only where the whole text may.
    const bool mayOpen = mayOpenUrl(text);
    if (m_plain && m_trimmed) {
        // One part, in the normal form: nothing in it is a list comma or is
        // trimmed off.
        m_parts.append(text);
        m_partsFinished.append(!mayOpen);
        return;
    }
    splitListInto(text, m_parts);
    // Cut at its list commas, a list in the normal form leaves parts in it
    // too, but for empty ones.
    for (QStringView part : std::as_const(m_parts)) {
        const bool partNormal =
            normal ? !part.isEmpty() && trimmedSpacesAndLineBreaks(part).size() == part.size() : isNormal(part);
        m_partsFinished.append(partNormal && !(mayOpen && mayOpenUrl(part)));
    }
}

QString desugar(QStringView nestedSelector, const ParentSelector &parentSelector, QStringView *nestedForm)
{
    if (nestedForm)
        *nestedForm = QStringView();
    const QStringView parent = parentSelector.text();
    if (parent.isEmpty())
        return nestedSelector.toString();
    // What of the normal form the nested selector holds.
    int holds = AllowNothing;
    const bool nestedPlain = !nestedSelector.isEmpty() && isPlain(nestedSelector, NormalForm, &holds);
    // The common case, one parent selector and one nested part, without
    // building lists.
    if (parentSelector.m_plain && nestedPlain && (holds & ~AllowAmpersands) == 0) {
        if (nestedForm && parentSelector.m_trimmed) {
            if (const std::optional<OwnForm> form = ownFormOf(nestedSelector))
                *nestedForm = formText(nestedSelector, *form);
        }
        if (!(holds & AllowAmpersands))
            return concat({parent, u" ", nestedSelector});
        return nestedSelector.toString().replace(QChar(u'&'), parent.toString());
    }
    const PartViews &parents = parentSelector.m_parts;
    // Next most common: one parent selector and one nested part, with
    // strings or escapes in them, each joined to the other as it stands.
    if (parents.size() == 1 && parents.front().size() == parent.size() && parentSelector.m_partsFinished.front()
        && nestedPlain && plainIsTrimmed(nestedSelector) && !mayOpenUrl(nestedSelector)
        && (!(holds & AllowCommas) || !hasListComma(nestedSelector))) {
        return desugarSingle(nestedSelector, holds & AllowAmpersands, parent, parents, parentSelector.m_partsFinished,
                             nestedForm);
    }
    NestedParts parts;
    nestedPartsInto(nestedSelector, parts);
    QString joined;
    joined.reserve(nestedSelector.size() + parent.size() + 16);
    ListItemWriter items(joined);
    expandParts(parts, parent, parents, parentSelector.m_partsFinished, items);
    const QStringView trimmed = trimmedKeepingEscapes(joined);
    if (trimmed.size() != joined.size())
        return trimmed.toString();
    if (nestedForm && (nestedPlain || nestedSelector.isEmpty())) {
        const std::optional<OwnForm> form = ownFormOf(nestedSelector);
        if (form && joinsEachParent(parent, parents, *form, joined))
            *nestedForm = formText(nestedSelector, *form);
    }
    // The model keeps the selector: no room to spare.
    joined.squeeze();
    return joined;
}

QString desugar(QStringView nestedSelector, QStringView parent, QStringView *nestedForm)
{
    return desugar(nestedSelector, ParentSelector(parent), nestedForm);
}

QStringView ownNestedForm(QStringView nested, QStringView parent, QStringView resolved)
{
    if (parent.isEmpty() || !isPlain(nested, NormalForm))
        return {};
    const std::optional<OwnForm> form = ownFormOf(nested);
    PartViews parents;
    splitListInto(parent, parents);
    return form && joinsEachParent(parent, parents, *form, resolved) ? formText(nested, *form) : QStringView();
}

std::optional<QString> boundedDesugar(QStringView nestedSelector, QStringView parent, QStringView *nestedForm)
{
    return boundedDesugar(nestedSelector, ParentSelector(parent), nestedForm);
}

std::optional<QString> boundedDesugar(QStringView nestedSelector, const ParentSelector &parentSelector,
                                      QStringView *nestedForm)
{
    const QStringView parent = parentSelector.text();
    if (nestedForm)
        *nestedForm = QStringView();
    // Each "&" stands for at least the whole parent (a parent list for its
    // parts, every combination of them, or ":is(parent)"), so this many
    // ampersands give a longer selector than allowed.
    if (!parent.isEmpty() && nestedSelector.size() > MaxResolvedSelectorLength / parent.size()
        && nestedSelector.contains(u'&')) {
        qsizetype ampersands = 0;
        scanSelector(
            nestedSelector, [](qsizetype) {}, [&](qsizetype) { ++ampersands; });
        if (ampersands > MaxResolvedSelectorLength / parent.size())
            return std::nullopt;
    }
    QString selector = desugar(nestedSelector, parentSelector, nestedForm);
    if (selector.size() > MaxResolvedSelectorLength) {
        if (nestedForm)
            *nestedForm = QStringView();
        return std::nullopt;
    }
    return selector;
}

namespace {

// Writes into form the nested forms of the parts of childSelector under
// parent, joined by ", ", and records where each stands; returns whether
// each of them is exact: desugar() turns it back into the parts it stands
// for. A part with no nested form is written as it is (not exact).
bool writeNestedForms(QStringView childSelector, QStringView parent, QString &form, ItemBounds &forms)
{
    PartViews parts;
    splitListInto(childSelector, parts);
    const ParentSelector parentSelector(parent);
    const PartViews &parents = parentSelector.parts();
    // desugar() writes a list as its parts joined by ", ": the child must be
    // written that way to come back from its nested form.
    bool exact = parts.first().data() == childSelector.data() && parts.last().end() == childSelector.end();
    for (qsizetype i = 1; exact && i < parts.size(); ++i) {
        const QStringView gap(parts[i - 1].end(), parts[i].data());
        exact = gap == u", ";
    }
    form.reserve(childSelector.size());
    ListItemWriter written(form, &forms);
    if (parents.size() <= 1) {
        for (QStringView part : std::as_const(parts)) {
            const qsizetype start = written.begin();
            if (!appendNestedPart(form, part, parent)) {
                exact = false;
                form += part;
            } else if (part != parent && hasAmpersand(part.sliced(parent.size()))) {
                // "&x" and "x" stand for the part only while the x taken
                // from it has no "&" of its own, which desugar() would
                // replace as well.
                exact = false;
            }
            forms.append({start, form.size()});
        }
        return exact;
    }

    // Under a parent list, one nested part stands for a run of consecutive
    // parts; find each run from the form its first part suggests.
    QString expansion;
    ItemBounds run;
    for (qsizetype i = 0; i < parts.size();) {
        const qsizetype start = written.begin();
        if (appendNestedPart(form, parts[i], parents.first())) {
            expansion.resize(0);
            run.clear();
            // The form is one nested part, whatever commas it holds.
            NestedParts candidate;
            const QStringView candidateText = QStringView(form).sliced(start);
            candidate.append(NestedPart{candidateText, {}, finishedAsItIs(candidateText)});
            ampersandsInto(candidateText, candidate.back().ampersands);
            ListItemWriter items(expansion, &run);
            expandParts(candidate, parent, parents, parentSelector.partsFinished(), items);
            bool matches = i + run.size() <= parts.size();
            for (qsizetype j = 0; matches && j < run.size(); ++j)
                matches = parts[i + j] == QStringView(expansion).sliced(run[j].first, run[j].second - run[j].first);
            if (matches) {
                forms.append({start, form.size()});
                i += run.size();
                continue;
            }
            form.truncate(start);
        }
        exact = false;
        form += parts[i];
        forms.append({start, form.size()});
        ++i;
    }
    return exact;
}

// Whether normalizeWhitespace() leaves text as it is, without making the
// copy for the common text that it only trims.
bool normalizesToItself(QStringView text)
{
    const QStringView trimmed = trimmedSpacesAndLineBreaks(text);
    if (isPlain(trimmed, NormalForm))
        return trimmed.size() == text.size();
    return normalizeWhitespace(text, Comments::Keep, StrayBraces::Keep) == text;
}

} // namespace

QString nestedForm(QStringView childSelector, QStringView parent)
{
    QString form;
    ItemBounds forms;
    writeNestedForms(childSelector, parent, form, forms);
    return form;
}

std::optional<QString> exactNestedForm(QStringView childSelector, QStringView parent)
{
    if (parent.isEmpty())
        return std::nullopt;
    QString form;
    ItemBounds forms;
    if (!writeNestedForms(childSelector, parent, form, forms))
        return std::nullopt;
    // Read back inside a body, the form must stay the same list: the same
    // parts (an open parenthesis in the parent can hide a comma of the child,
    // and a part may not begin or end with what splitting trims), no comment
    // (it would be taken out), no at-rule prelude such as "@media" (it would
    // be a condition) and nothing that normalising would change.
    PartViews reread;
    splitListInto(form, reread);
    bool sameParts = reread.size() == forms.size();
    for (qsizetype i = 0; sameParts && i < reread.size(); ++i)
        sameParts = reread[i] == QStringView(form).sliced(forms[i].first, forms[i].second - forms[i].first);
    if (!sameParts || form.contains(u"/*") || nestedAtRule(form, std::nullopt) || !normalizesToItself(form))
        return std::nullopt;
    Q_ASSERT(desugar(form, parent) == childSelector);
    form.squeeze(); // kept by the writer's note
    return form;
}

} // namespace velorin::model::CSSNesting
