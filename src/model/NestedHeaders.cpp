#include "NestedHeaders.h"

#include "CSSBodyScanner.h"
#include "CSSNesting.h"
#include "CSSTokenizer.h"
#include "MediaConditionMerge.h"
#include "NestedAtRule.h"
#include "SelectorWhitespace.h"
#include "platform/Text.h"

#include <algorithm>
#include <memory>

namespace velorin::model::CSSWriter::detail {

namespace {

// Whether combined can be the condition outer joined with another: it
// begins with the first query of outer, as it is or in parentheses.
bool mayCombine(QStringView outer, QStringView combined)
{
    if (combined.isEmpty())
        return false;
    const qsizetype comma = outer.indexOf(u',');
    const QStringView first = comma < 0 ? outer : outer.first(comma);
    return combined.startsWith(first) || (combined.front() == u'(' && combined.sliced(1).startsWith(first));
}

// Whether header, an at-rule block's as read, is the one a rule's own
// selector is nested in under a parent with these conditions: a further
// @media condition under a parent with none, or one group more.
bool atRuleHeaderHolds(QStringView header, QStringView childMedia, QStringView parentMedia,
                       const QStringList &childAtRules, const QStringList &parentAtRules)
{
    constexpr QStringView media = u"@media ";
    if (header.startsWith(media)) {
        if (!parentMedia.isEmpty() || childAtRules != parentAtRules || childMedia != header.sliced(media.size()))
            return false;
    } else if (childMedia != parentMedia || childAtRules.size() != parentAtRules.size() + 1
               || !std::equal(parentAtRules.begin(), parentAtRules.end(), childAtRules.begin())
               || childAtRules.last() != header) {
        return false;
    }
    return bodySafe(header);
}

// The header computed afresh; nestedHeader() keeps it on the child.
std::optional<QString> computeNestedHeader(const CSSRuleset &child, const CSSRuleset &parent)
{
    const QStringView childMedia = orEmpty(child.mediaQuery());
    const QStringView parentMedia = orEmpty(parent.mediaQuery());
    const QStringList &childAtRules = child.enclosingAtRules();
    const QStringList &parentAtRules = parent.enclosingAtRules();

    if (childMedia == parentMedia && childAtRules == parentAtRules) {
        std::optional<QString> form = CSSNesting::exactNestedForm(child.selector(), parent.selector());
        if (form && !bodySafe(*form))
            form.reset();
        return form;
    }

    // The parent's own selector under a further condition or in a
    // group: a nested at-rule block.
    if (child.selector() != parent.selector())
        return std::nullopt;
    QString header;
    if (childMedia == parentMedia && childAtRules.size() == parentAtRules.size() + 1
        && std::equal(parentAtRules.begin(), parentAtRules.end(), childAtRules.begin())) {
        header = childAtRules.last();
    } else if (childAtRules == parentAtRules && !childMedia.isEmpty()) {
        const std::optional<QString> inner = CSSNesting::innerMediaCondition(parent.mediaQuery(), childMedia);
        if (!inner)
            return std::nullopt;
        header = platform::concat({u"@media ", *inner});
    } else {
        return std::nullopt;
    }
    QStringList comments;
    const QString reread =
        CSSNesting::normalizeWhitespace(header, CSSNesting::Comments::Drop, CSSNesting::StrayBraces::Keep, &comments);
    if (!comments.isEmpty() || reread != header || !bodySafe(header))
        return std::nullopt;
    const std::optional<CSSNesting::NestedAtRule> atRule = CSSNesting::nestedAtRule(reread, parent.mediaQuery());
    if (!atRule || orEmpty(atRule->media) != childMedia)
        return std::nullopt;
    const bool sameAtRules = atRule->enclosing
        ? childAtRules.size() == parentAtRules.size() + 1 && childAtRules.last() == *atRule->enclosing
        : childAtRules.size() == parentAtRules.size();
    if (!sameAtRules)
        return std::nullopt;
    return header;
}

} // namespace

bool bodySafe(QStringView selector)
{
    // Text with no quote, brace, semicolon, parenthesis, slash or
    // backslash is words and spaces only.
    if (CSSTokenizer::nextCandidate(selector, 0, CSSTokenizer::Spaces::Plain) == selector.size())
        return true;
    CSSTokenizer tokenizer(selector);
    CSSBodyScanner scanner;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (scanner.feed(token.kind) != CSSBodyScanner::Effect::Text)
            return false;
    }
    return scanner.openGroups() == 0 && scanner.openBraces() == 0;
}

bool readsBackAsAtRule(const QString &prelude, const std::optional<QString> &media)
{
    QStringList comments;
    const QString reread =
        CSSNesting::normalizeWhitespace(prelude, CSSNesting::Comments::Drop, CSSNesting::StrayBraces::Keep, &comments);
    if (!comments.isEmpty() || reread != prelude || !bodySafe(prelude))
        return false;
    const std::optional<CSSNesting::NestedAtRule> atRule = CSSNesting::nestedAtRule(reread, media);
    return atRule && atRule->enclosing == prelude && orEmpty(atRule->media) == orEmpty(media);
}

std::optional<QString> nestedHeader(const CSSRuleset &child, const CSSRuleset &parent)
{
    const std::optional<QString> &childParent = child.nestedParent();
    if (child.hasRawBlock() || !childParent || !parent.selectorEquals(*childParent))
        return std::nullopt;
    // A nested rule's selector, resolved, is a string of its own: its
    // copy costs no allocation.
    const QString childSelector = child.selector();
    if (childSelector.size() > CSSNesting::MaxResolvedSelectorLength)
        return std::nullopt;
    // A rule is tried against the rules before it until its parent takes
    // it; the quick tests keep those tries from replacing the note of
    // how its parent writes it.
    const QStringView childMedia = orEmpty(child.mediaQuery());
    const QStringView parentMedia = orEmpty(parent.mediaQuery());
    const QStringList &childAtRules = child.enclosingAtRules();
    const QStringList &parentAtRules = parent.enclosingAtRules();
    if (childMedia != parentMedia || childAtRules != parentAtRules) {
        if (!parent.selectorEquals(childSelector))
            return std::nullopt;
        const bool oneMoreAtRule = childMedia == parentMedia && childAtRules.size() == parentAtRules.size() + 1;
        const bool furtherMedia = childAtRules == parentAtRules && mayCombine(parentMedia, childMedia);
        if (!oneMoreAtRule && !furtherMedia)
            return std::nullopt;
    }
    if (const QString &read = child.readNestedForm(); !read.isNull()) {
        // The form the parser kept, while the rule's selector and its
        // parent's are those it was read with (setting either drops
        // it), and its conditions are still those the form holds.
        const bool holds = childMedia == parentMedia && childAtRules == parentAtRules
            ? !read.startsWith(u'@')
            : atRuleHeaderHolds(read, childMedia, parentMedia, childAtRules, parentAtRules);
        if (holds) {
            Q_ASSERT(computeNestedHeader(child, parent) == read);
            return read;
        }
    }
    std::unique_ptr<CSSRuleset::NestedFormMemo> &memo = child.nestedFormMemo();
    if (!memo || memo->selector != childSelector || !parent.selectorEquals(memo->parentSelector)
        || memo->media != child.mediaQuery() || memo->parentMedia != parent.mediaQuery()
        || memo->atRules != child.enclosingAtRules() || memo->parentAtRules != parent.enclosingAtRules()) {
        memo = std::make_unique<CSSRuleset::NestedFormMemo>(CSSRuleset::NestedFormMemo{
            childSelector, parent.selector(), child.mediaQuery(), parent.mediaQuery(), child.enclosingAtRules(),
            parent.enclosingAtRules(), computeNestedHeader(child, parent)});
    }
    return memo->form;
}

} // namespace velorin::model::CSSWriter::detail
