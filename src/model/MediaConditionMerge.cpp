#include "MediaConditionMerge.h"

#include "CSSNesting.h"
#include "CSSTokenizer.h"
#include "SelectorWhitespace.h"
#include "platform/Text.h"

#include <QList>
#include <QStringList>

namespace velorin::model::CSSNesting {

using platform::concat;
using platform::trimmedSpaces;
using platform::trimmedSpacesAndLineBreaks;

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
    const QList<QStringView> innerParts = splitList(inner);
    const QList<QStringView> outerParts = splitList(*outer);
    // Every query of one list is joined with every query of the other, so
    // lists nested in lists multiply: a condition longer than a selector may
    // be is not made (the block then encloses its rules as written).
    const qsizetype joinedLength = outer->size() * innerParts.size() + inner.size() * outerParts.size()
        + 7 * innerParts.size() * outerParts.size();
    if (joinedLength > MaxResolvedSelectorLength)
        return std::nullopt;
    QStringList combined;
    for (QStringView outerPart : outerParts) {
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

} // namespace velorin::model::CSSNesting
