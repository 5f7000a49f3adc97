// The nesting rules of selectors as they were first written: lists and
// strings made at every step, the tokenizer run on every text. The fuzzer
// checks that the faster versions in the model give the same texts.

#include "ReferenceNesting.h"

#include "model/CSSNesting.h"
#include "model/CSSTokenizer.h"
#include "model/NestedAtRule.h"
#include "platform/Text.h"

#include <algorithm>

namespace velorin::fuzz::reference {

using namespace velorin::model;
using model::CSSNesting::Comments;
using model::CSSNesting::MaxResolvedSelectorLength;
using model::CSSNesting::nestedAtRule;
using model::CSSNesting::StrayBraces;
using platform::concat;
using platform::trimmedSpaces;
using platform::trimmedSpacesAndLineBreaks;

namespace {

// A parent list of m selectors turns a nested part with k ampersands into m^k
// selectors. Beyond this many the parent is written once, as ":is(parent)".
constexpr qsizetype MaxExpandedParts = 64;

enum PlainAllows { AllowNothing = 0, AllowCommas = 1, AllowAmpersands = 2 };

// True for the common selector text that every rule here leaves as it is: no
// strings, escapes, comments, braces or line breaks, single spaces only and
// none at either end; list commas and ampersands only where allowed.
bool isPlain(QStringView text, int allows = AllowNothing)
{
    if (text.isEmpty())
        return true;
    if (text.front() == u' ' || text.back() == u' ')
        return false;
    char16_t previous = 0;
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case u',':
            if (!(allows & AllowCommas))
                return false;
            break;
        case u'&':
            if (!(allows & AllowAmpersands))
                return false;
            break;
        case u'"':
        case u'\'':
        case u'\\':
        case u'/':
        case u'\t':
        case u'\n':
        case u'\r':
        case u'{':
        case u'}':
        case u';':
            return false;
        case u' ':
            if (previous == u' ')
                return false;
            break;
        default:
            break;
        }
        previous = ch.unicode();
    }
    return true;
}

// Trims spaces and line breaks from both ends (the same characters that
// cannot begin a declaration or selector in a rule body), but keeps a
// character that a backslash escapes:
// dropping it would leave the backslash to escape whatever follows.
QStringView trimmedKeepingEscapes(QStringView text)
{
    const QStringView trimmed = trimmedSpacesAndLineBreaks(text);
    if (trimmed.isEmpty() || !endsWithUnpairedBackslash(trimmed))
        return trimmed;
    const qsizetype end = trimmed.data() - text.data() + trimmed.size();
    return end < text.size() ? QStringView(trimmed.data(), trimmed.size() + 1) : trimmed;
}

// Appends text to out; a space keeps a "/" and a "*" that were apart from
// becoming the start of a comment.
void appendApart(QString &out, QStringView text)
{
    if (!text.isEmpty() && text.front() == u'*' && out.endsWith(u'/'))
        out += u' ';
    out += text;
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
            ++brackets;
            break;
        case CSSTokenKind::CloseBracket:
            brackets = qMax(0, brackets - 1);
            break;
        case CSSTokenKind::Other:
            for (qsizetype i = token.offset; i < token.end(); ++i) {
                switch (text[i].unicode()) {
                case u'\\':
                    ++i;
                    break;
                case u'[':
                    ++brackets;
                    break;
                case u']':
                    brackets = qMax(0, brackets - 1);
                    break;
                case u',':
                    if (parens == 0 && brackets == 0)
                        onComma(i);
                    break;
                case u'&':
                    onAmpersand(i);
                    break;
                default:
                    break;
                }
            }
            break;
        default:
            break;
        }
    }
}

QList<qsizetype> ampersandsOf(QStringView part)
{
    QList<qsizetype> positions;
    if (!part.contains(u'&'))
        return positions;
    scanSelector(
        part, [](qsizetype) {}, [&](qsizetype i) { positions.append(i); });
    return positions;
}

// An item joined from a part and its parents needs normalising again where
// an empty one of them left two spaces side by side or one at an end, or
// where one brought a line break.
QString finishExpanded(QString text, bool hadEmptyPart)
{
    if (!hadEmptyPart && isPlain(text, AllowCommas | AllowAmpersands))
        return text;
    return reference::normalizeWhitespace(text, Comments::Keep, StrayBraces::Keep);
}

// Replaces the ampersands of part at positions, in order, by replacements.
QString substitute(QStringView part, const QList<qsizetype> &positions, const QList<QStringView> &replacements)
{
    QString result;
    bool hadEmptyPart = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        appendApart(result, part.sliced(from, positions[i] - from));
        appendApart(result, replacements[i]);
        hadEmptyPart = hadEmptyPart || replacements[i].isEmpty();
        from = positions[i] + 1;
    }
    appendApart(result, part.sliced(from));
    return finishExpanded(std::move(result), hadEmptyPart);
}

// A nested part ready for expansion: its text and where its ampersands are.
struct NestedPart
{
    QStringView text;
    QList<qsizetype> ampersands;
};

QList<NestedPart> nestedPartsOf(const QList<QStringView> &parts)
{
    QList<NestedPart> result;
    result.reserve(parts.size());
    for (QStringView part : parts)
        result.append(NestedPart{part, ampersandsOf(part)});
    return result;
}

// Appends the selectors that one nested part stands for under the parent
// selectors parents (in order; the first ampersand varies slowest).
void expandPart(const NestedPart &part, const QList<QStringView> &parents, QStringList &out)
{
    const QList<qsizetype> &positions = part.ampersands;
    if (positions.isEmpty()) {
        for (QStringView parent : parents) {
            QString joined = concat({parent, u" ", part.text});
            out.append(finishExpanded(std::move(joined), parent.isEmpty() || part.text.isEmpty()));
        }
        return;
    }
    QList<qsizetype> choice(positions.size(), 0);
    QList<QStringView> replacements(positions.size());
    for (;;) {
        for (qsizetype i = 0; i < positions.size(); ++i)
            replacements[i] = parents[choice[i]];
        out.append(substitute(part.text, positions, replacements));
        qsizetype i = positions.size() - 1;
        while (i >= 0 && ++choice[i] == parents.size())
            choice[i--] = 0;
        if (i < 0)
            break;
    }
}

qsizetype expandedCount(const QList<NestedPart> &parts, qsizetype parentCount)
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

// The selectors that the nested parts stand for under parent, whose list
// parents has already been split.
QStringList expandedParts(const QList<NestedPart> &parts, QStringView parent, QList<QStringView> parents)
{
    QStringList out;
    QString wrapped;
    if (parents.size() <= 1 || expandedCount(parts, parents.size()) > MaxExpandedParts) {
        // One parent, or too many combinations: the parent is inserted whole.
        if (parents.size() > 1)
            wrapped = concat({u":is(", parent, u")"});
        parents = {wrapped.isEmpty() ? parent : QStringView(wrapped)};
    }
    for (const NestedPart &part : parts)
        expandPart(part, parents, out);
    return out;
}

// The nested form of one part under a single parent selector, or nothing.
std::optional<QString> nestedPart(QStringView part, QStringView parent)
{
    if (part == parent)
        return QStringLiteral("&");
    if (part.size() > parent.size() && part.startsWith(parent)) {
        const QChar next = part[parent.size()];
        if (next == u' ')
            return part.sliced(parent.size() + 1).toString();
        switch (next.unicode()) {
        case u':':
        case u'.':
        case u'#':
        case u'[':
        case u'>':
        case u'+':
        case u'~':
            return concat({u"&", part.sliced(parent.size())});
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

QString normalizeWhitespace(QStringView text, Comments comments, StrayBraces strayBraces, QStringList *droppedComments)
{
    // Most selectors only need the space before their brace trimmed.
    const QStringView trimmed = trimmedSpacesAndLineBreaks(text);
    if (isPlain(trimmed, AllowCommas | AllowAmpersands))
        return trimmed.toString();

    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace) {
            pendingSpace = true;
            continue;
        }
        if (token.kind == CSSTokenKind::Comment && comments == Comments::Drop) {
            if (droppedComments)
                droppedComments->append(tokenizer.textOf(token).toString());
            continue;
        }
        if (token.kind == CSSTokenKind::CloseBrace && strayBraces == StrayBraces::Drop)
            continue;
        if (pendingSpace && !out.isEmpty()) {
            // After a backslash that escaped nothing (it stood before a line
            // break), a space would become escaped: keep a line break.
            out += endsWithUnpairedBackslash(out) ? u'\n' : u' ';
        }
        pendingSpace = false;
        const QStringView tokenText = tokenizer.textOf(token);
        appendApart(out, tokenText);
        if (token.kind == CSSTokenKind::String && !token.terminated) {
            // A string cut off by a line break is closed here: once the line
            // break became a space, it would run on into the rest of the text.
            if (endsWithUnpairedBackslash(tokenText))
                out += u' ';
            out += tokenText.front();
        }
    }
    QString result = trimmedKeepingEscapes(out).toString();
    // A line break kept after a lone backslash separates nothing at the end.
    while (result.endsWith(u'\n'))
        result.chop(1);
    // A backslash at the very end would escape the text written after it.
    if (endsWithUnpairedBackslash(result))
        result += u' ';
    return result;
}

QList<QStringView> splitList(QStringView list)
{
    QList<QStringView> parts;
    qsizetype from = 0;
    // Without parentheses, brackets, strings, escapes or comments every comma
    // separates.
    const bool simple = std::none_of(list.begin(), list.end(), [](QChar ch) {
        switch (ch.unicode()) {
        case u'(':
        case u'[':
        case u'"':
        case u'\'':
        case u'\\':
        case u'/':
            return true;
        default:
            return false;
        }
    });
    if (simple) {
        for (qsizetype comma = list.indexOf(u','); comma >= 0; comma = list.indexOf(u',', from)) {
            parts.append(trimmedKeepingEscapes(list.sliced(from, comma - from)));
            from = comma + 1;
        }
        parts.append(trimmedKeepingEscapes(list.sliced(from)));
        return parts;
    }
    scanSelector(
        list,
        [&](qsizetype comma) {
            parts.append(trimmedKeepingEscapes(list.sliced(from, comma - from)));
            from = comma + 1;
        },
        [](qsizetype) {});
    parts.append(trimmedKeepingEscapes(list.sliced(from)));
    return parts;
}

QString desugar(QStringView nestedSelector, QStringView parent)
{
    if (parent.isEmpty())
        return nestedSelector.toString();
    // The common case, one parent selector and one nested part, without
    // building lists.
    if (!parent.isEmpty() && !nestedSelector.isEmpty() && isPlain(parent) && isPlain(nestedSelector, AllowAmpersands)) {
        if (!nestedSelector.contains(u'&'))
            return concat({parent, u" ", nestedSelector});
        return nestedSelector.toString().replace(QChar(u'&'), parent.toString());
    }
    const QString joined =
        expandedParts(nestedPartsOf(splitList(nestedSelector)), parent, splitList(parent)).join(u", ");
    return trimmedKeepingEscapes(joined).toString();
}

namespace {

// The nested forms of the parts of childSelector under parent, and whether
// each of them is exact: desugar() turns it back into the parts it stands
// for. A part with no nested form is kept as it is (not exact).
QStringList nestedForms(QStringView childSelector, QStringView parent, bool &exact)
{
    const QList<QStringView> parts = splitList(childSelector);
    const QList<QStringView> parents = splitList(parent);
    // desugar() writes a list as its parts joined by ", ": the child must be
    // written that way to come back from its nested form.
    exact = parts.first().data() == childSelector.data() && parts.last().end() == childSelector.end();
    for (qsizetype i = 1; exact && i < parts.size(); ++i) {
        const QStringView gap(parts[i - 1].end(), parts[i].data());
        exact = gap == u", ";
    }
    QStringList forms;
    forms.reserve(parts.size());
    if (parents.size() <= 1) {
        for (QStringView part : parts) {
            std::optional<QString> form = nestedPart(part, parent);
            if (!form) {
                exact = false;
                forms.append(part.toString());
                continue;
            }
            // "&x" and "x" stand for the part only while the x taken from it
            // has no "&" of its own, which desugar() would replace as well.
            if (part != parent && !ampersandsOf(part.sliced(parent.size())).isEmpty())
                exact = false;
            forms.append(std::move(*form));
        }
        return forms;
    }

    // Under a parent list, one nested part stands for a run of consecutive
    // parts; find each run from the form its first part suggests.
    for (qsizetype i = 0; i < parts.size();) {
        if (const std::optional<QString> form = nestedPart(parts[i], parents.first())) {
            const QStringList run = expandedParts(nestedPartsOf({QStringView(*form)}), parent, parents);
            bool matches = i + run.size() <= parts.size();
            for (qsizetype j = 0; matches && j < run.size(); ++j)
                matches = parts[i + j] == run[j];
            if (matches) {
                forms.append(*form);
                i += run.size();
                continue;
            }
        }
        exact = false;
        forms.append(parts[i].toString());
        ++i;
    }
    return forms;
}

} // namespace

QString nestedForm(QStringView childSelector, QStringView parent)
{
    bool exact = false;
    return nestedForms(childSelector, parent, exact).join(u", ");
}

std::optional<QString> exactNestedForm(QStringView childSelector, QStringView parent)
{
    if (parent.isEmpty())
        return std::nullopt;
    bool exact = false;
    const QStringList forms = nestedForms(childSelector, parent, exact);
    const QString form = forms.join(u", ");
    // Read back inside a body, the form must stay the same list: the same
    // parts (an open parenthesis in the parent can hide a comma of the child,
    // and a part may not begin or end with what splitting trims), no comment
    // (it would be taken out), no at-rule prelude such as "@media" (it would
    // be a condition) and nothing that normalising would change.
    const QList<QStringView> reread = splitList(form);
    const bool sameParts = reread.size() == forms.size()
        && std::equal(reread.begin(), reread.end(), forms.begin(),
                      [](QStringView a, const QString &b) { return a == b; });
    if (!exact || !sameParts || form.contains(u"/*") || nestedAtRule(form, std::nullopt)
        || reference::normalizeWhitespace(form, Comments::Keep, StrayBraces::Keep) != form) {
        return std::nullopt;
    }
    Q_ASSERT(desugar(form, parent) == childSelector);
    return form;
}

} // namespace velorin::fuzz::reference
