#include "CSSNesting.h"

#include "CSSTokenizer.h"
#include "platform/Text.h"

#include <algorithm>

namespace velorin::model::CSSNesting {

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
    scanSelector(part, [](qsizetype) {}, [&](qsizetype i) { positions.append(i); });
    return positions;
}

// Joined pieces need normalising again where an empty piece left two spaces
// side by side or one at an end, or where a piece brought a line break.
QString finishExpanded(QString text, bool hadEmptyPiece)
{
    if (!hadEmptyPiece && isPlain(text, AllowCommas | AllowAmpersands))
        return text;
    return normalizeWhitespace(text, Comments::Keep, StrayBraces::Keep);
}

// Replaces the ampersands of part at positions, in order, by replacements.
QString substitute(QStringView part, const QList<qsizetype> &positions,
                   const QList<QStringView> &replacements)
{
    QString result;
    bool hadEmptyPiece = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        appendApart(result, part.sliced(from, positions[i] - from));
        appendApart(result, replacements[i]);
        hadEmptyPiece = hadEmptyPiece || replacements[i].isEmpty();
        from = positions[i] + 1;
    }
    appendApart(result, part.sliced(from));
    return finishExpanded(std::move(result), hadEmptyPiece);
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

QString normalizeWhitespace(QStringView text, Comments comments, StrayBraces strayBraces,
                            QStringList *droppedComments)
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

QString closeParentheses(QString text)
{
    int parens = 0;
    CSSToken last;
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::OpenParen)
            ++parens;
        else if (token.kind == CSSTokenKind::CloseParen)
            parens = qMax(0, parens - 1);
        last = token;
    }
    if (last.kind == CSSTokenKind::Url && !last.terminated) {
        // A backslash at the end would escape the ")": it escapes a space.
        if (endsWithUnpairedBackslash(QStringView(text).sliced(last.offset, last.length)))
            text += u' ';
        text += u')';
    }
    for (int i = 0; i < parens; ++i)
        text += u')';
    return text;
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
    if (!parent.isEmpty() && !nestedSelector.isEmpty() && isPlain(parent)
        && isPlain(nestedSelector, AllowAmpersands)) {
        if (!nestedSelector.contains(u'&'))
            return concat({parent, u" ", nestedSelector});
        return nestedSelector.toString().replace(QChar(u'&'), parent.toString());
    }
    const QString joined =
        expandedParts(nestedPartsOf(splitList(nestedSelector)), parent, splitList(parent)).join(u", ");
    return trimmedKeepingEscapes(joined).toString();
}

std::optional<QString> boundedDesugar(QStringView nestedSelector, QStringView parent)
{
    // Each "&" stands for at least the whole parent (a parent list for its
    // parts, every combination of them, or ":is(parent)"), so this many
    // ampersands give a longer selector than allowed.
    if (!parent.isEmpty() && nestedSelector.size() > MaxResolvedSelectorLength / parent.size()
        && nestedSelector.contains(u'&')) {
        qsizetype ampersands = 0;
        scanSelector(nestedSelector, [](qsizetype) {}, [&](qsizetype) { ++ampersands; });
        if (ampersands > MaxResolvedSelectorLength / parent.size())
            return std::nullopt;
    }
    QString selector = desugar(nestedSelector, parent);
    if (selector.size() > MaxResolvedSelectorLength)
        return std::nullopt;
    return selector;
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
        || normalizeWhitespace(form, Comments::Keep, StrayBraces::Keep) != form) {
        return std::nullopt;
    }
    Q_ASSERT(desugar(form, parent) == childSelector);
    return form;
}

namespace {

// The shape of one media query, enough to tell whether two join into one.
enum class QueryShape {
    Empty,
    AndConditions, // "(a)", "(a) and (b)"
    Condition,     // "(a) or (b)", "not (a)": joined only in parentheses
    TypeQuery,     // "screen", "only screen and (a)": a condition may follow after " and "
    Other,         // anything else, "not screen" included
};

bool isIdentifier(QStringView word)
{
    if (word.isEmpty() || (word.front() >= u'0' && word.front() <= u'9'))
        return false;
    return std::all_of(word.begin(), word.end(), [](QChar ch) {
        const char16_t c = ch.unicode();
        const char16_t letter = c | 0x20;
        return (letter >= u'a' && letter <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    });
}

struct QueryWord
{
    QStringView text;
    bool group = false; // one parenthesised group: "(" … its own ")"
};

// The words of a query: runs of text split at whitespace outside
// parentheses, strings and urls.
QList<QueryWord> queryWords(QStringView query)
{
    QList<QueryWord> words;
    CSSTokenizer tokenizer(query);
    qsizetype wordStart = -1;
    int depth = 0;
    bool group = false;
    const auto endWord = [&](qsizetype end) {
        if (wordStart >= 0)
            words.append(QueryWord{query.sliced(wordStart, end - wordStart), group && depth == 0});
        wordStart = -1;
    };
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace && depth == 0) {
            endWord(token.offset);
            continue;
        }
        if (wordStart < 0) {
            wordStart = token.offset;
            group = token.kind == CSSTokenKind::OpenParen;
        } else if (depth == 0) {
            group = false; // more text after the group closed
        }
        if (token.kind == CSSTokenKind::OpenParen)
            ++depth;
        else if (token.kind == CSSTokenKind::CloseParen && depth > 0)
            --depth;
    }
    endWord(query.size());
    return words;
}

QueryShape shapeOf(QStringView query)
{
    const QList<QueryWord> words = queryWords(query);
    if (words.isEmpty())
        return QueryShape::Empty;
    const auto keyword = [&](qsizetype i, QStringView name) {
        return i < words.size() && words[i].text.compare(name, Qt::CaseInsensitive) == 0;
    };
    // After `from`: nothing, or " and (…)" repeated.
    const auto andGroupsFrom = [&](qsizetype from) {
        if ((words.size() - from) % 2 != 0)
            return false;
        for (qsizetype i = from; i < words.size(); i += 2) {
            if (!keyword(i, u"and") || !words[i + 1].group)
                return false;
        }
        return true;
    };
    if (keyword(0, u"not"))
        return words.size() == 2 && words[1].group ? QueryShape::Condition : QueryShape::Other;
    if (words[0].group) {
        if (andGroupsFrom(1))
            return QueryShape::AndConditions;
        for (qsizetype i = 1; i < words.size(); i += 2) {
            if (!keyword(i, u"or") || i + 1 >= words.size() || !words[i + 1].group)
                return QueryShape::Other;
        }
        return QueryShape::Condition;
    }
    const qsizetype type = keyword(0, u"only") ? 1 : 0;
    if (type >= words.size() || !isIdentifier(words[type].text))
        return QueryShape::Other;
    for (QStringView reserved : {u"not", u"only", u"and", u"or", u"layer"}) {
        if (keyword(type, reserved))
            return QueryShape::Other;
    }
    return andGroupsFrom(type + 1) ? QueryShape::TypeQuery : QueryShape::Other;
}

// One query of each side joined into one query, or nothing.
std::optional<QString> combineQueries(QStringView outer, QStringView inner)
{
    const QueryShape outerShape = shapeOf(outer);
    const QueryShape innerShape = shapeOf(inner);
    if (outerShape == QueryShape::Empty)
        return inner.toString();
    if (innerShape == QueryShape::Empty)
        return outer.toString();
    if (innerShape != QueryShape::AndConditions && innerShape != QueryShape::Condition)
        return std::nullopt;
    const auto side = [](QStringView query, QueryShape shape) {
        return shape == QueryShape::Condition ? concat({u"(", query, u")"}) : query.toString();
    };
    switch (outerShape) {
    case QueryShape::AndConditions:
    case QueryShape::Condition:
    case QueryShape::TypeQuery:
        return concat({side(outer, outerShape), u" and ", side(inner, innerShape)});
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> combineMediaConditions(const std::optional<QString> &outer, QStringView inner)
{
    if (!outer || outer->isEmpty())
        return inner.toString();
    if (inner.isEmpty())
        return *outer;
    QStringList combined;
    const QList<QStringView> innerParts = splitList(inner);
    for (QStringView outerPart : splitList(*outer)) {
        for (QStringView innerPart : innerParts) {
            std::optional<QString> query = combineQueries(outerPart, innerPart);
            if (!query)
                return std::nullopt;
            combined.append(std::move(*query));
        }
    }
    return normalizeWhitespace(combined.join(u", "), Comments::Keep, StrayBraces::Keep);
}

std::optional<QString> innerMediaCondition(const std::optional<QString> &outer, QStringView combined)
{
    if (!outer || outer->isEmpty())
        return combined.toString();
    // Each query of the outer list is joined with every inner query, in
    // order: the first len(inner) queries of combined come from the first
    // outer query.
    const QList<QStringView> outerParts = splitList(*outer);
    const QList<QStringView> combinedParts = splitList(combined);
    if (combinedParts.size() % outerParts.size() != 0)
        return std::nullopt;
    const QStringView first = outerParts.first();
    const QString prefixes[] = {concat({first, u" and "}), concat({u"(", first, u") and "})};
    QStringList innerParts;
    for (qsizetype j = 0; j < combinedParts.size() / outerParts.size(); ++j) {
        const QStringView part = combinedParts[j];
        std::optional<QString> found;
        for (const QString &prefix : prefixes) {
            if (found || !part.startsWith(prefix))
                continue;
            const QStringView rest = part.sliced(prefix.size());
            // The inner query as written, or put in parentheses by the join.
            QList<QStringView> candidates;
            if (rest.size() >= 2 && rest.front() == u'(' && rest.back() == u')')
                candidates.append(rest.sliced(1, rest.size() - 2));
            candidates.append(rest);
            for (QStringView candidate : std::as_const(candidates)) {
                if (combineQueries(first, candidate) == part) {
                    found = candidate.toString();
                    break;
                }
            }
        }
        if (!found)
            return std::nullopt;
        innerParts.append(std::move(*found));
    }
    QString inner = innerParts.join(u", ");
    if (combineMediaConditions(outer, inner) != combined)
        return std::nullopt;
    return inner;
}

namespace {

// At-rules that, written inside a rule, hold the rule's own declarations
// and nested rules under a condition or in a group.
bool isGroupingPrelude(QStringView prelude)
{
    for (QStringView keyword : {u"@supports", u"@container", u"@layer", u"@scope", u"@starting-style"}) {
        if (!prelude.startsWith(keyword, Qt::CaseInsensitive))
            continue;
        if (prelude.size() == keyword.size())
            return true;
        const char16_t next = prelude[keyword.size()].unicode();
        return next == u' ' || next == u'(';
    }
    return false;
}

} // namespace

std::optional<NestedAtRule> nestedAtRule(QStringView prelude, const std::optional<QString> &outerMedia)
{
    if (!prelude.startsWith(u'@'))
        return std::nullopt;
    if (isMediaPrelude(prelude)) {
        const std::optional<QString> condition = mediaConditionOf(prelude);
        if (!condition)
            return NestedAtRule{outerMedia, std::nullopt};
        if (std::optional<QString> combined = combineMediaConditions(outerMedia, *condition))
            return NestedAtRule{std::move(combined), std::nullopt};
        return NestedAtRule{outerMedia, prelude.toString()};
    }
    if (isGroupingPrelude(prelude))
        return NestedAtRule{outerMedia, prelude.toString()};
    return std::nullopt;
}

bool isMediaPrelude(QStringView prelude)
{
    return prelude.startsWith(u"@media", Qt::CaseInsensitive);
}

std::optional<QString> mediaConditionOf(QStringView prelude)
{
    const QStringView condition = trimmedSpacesAndLineBreaks(prelude.sliced(6));
    if (condition.isEmpty())
        return std::nullopt;
    return condition.toString();
}

} // namespace velorin::model::CSSNesting
