// Feeds arbitrary text (bytes read as UTF-8) to the parser and the writer and
// checks on every input x, with g1 = generate(parse(x)):
//  - nothing crashes and no sanitizer reports anything;
//  - one save is a fixed point: generate(parse(g1)) equals g1 exactly;
//  - no non-whitespace character that the parser keeps is changed: reading
//    g1 gives the model that reading x gave: the same rulesets in the same
//    order, raw blocks, selectors, media conditions, enclosing at-rules,
//    declarations, kept statements and comments, compared with all
//    whitespace removed. The writer may only
//      - write a nested rule flat (it then reads back without a parent),
//      - write a rule inside at-rule blocks within a rule, which it cannot
//        write in its parent's block, in that block opened again or in a
//        block of its own selector (it reads back after empty rules for the
//        blocks opened, with itself as parent in a block of its own), or
//        wrapped in its at-rules at the top level (it reads back as verbatim
//        text; from there on only the loss check below applies),
//      - append closers to text that the end of the input left open: "*/",
//        a quote, ")", "]" or "}" (and a line break or a space, which do not
//        count), and ";" after a statement with none; in a block or rule
//        kept as written, close the groups left open before the brace that
//        ends their block, and in a block kept at the top level those its
//        prelude leaves open before the brace that opens it (in a body,
//        where groups protect braces, a prelude is kept as read),
//      - put a backslash before a brace or semicolon of a selector or media
//        condition, which only one read nested can hold and which would end
//        it early when written flat.
//    Text that leaves nothing open has to come back exactly.
//  - nothing is lost, wherever the writer put it: every declaration, kept
//    statement and comment of the input's model is in the first save's
//    model too, as often, or in the verbatim text of a raw block there
//    (compared with whitespace and closers at the end removed).
//  - no byte of text that forms no rule is lost: every statement at the top
//    level or in an @media block that opens no block (text that forms no
//    rule, an at-rule statement) is in g1 as written;
//  - g1 leaves no bracket or parenthesis open to swallow what follows it;
//  - a rule read inside another rule's body has that rule as its parent,
//    however deep, so it is never written with a shorter selector;
//  - g1 writes x and the layout the writer adds, never a multiple of x:
//    without white space, semicolons, braces, "&", quotes, brackets and
//    comment ends, g1 is at most twice x and a little (the writer repeats a
//    parent's selector or an at-rule's prelude to keep a rule's meaning,
//    never a rule's whole ancestry at each level);
//  - reading x in sections at once, as a long text is read, wherever they
//    start, gives the model and the first save that one reading gives.
// A failed check prints the input, the saves and the text that differs, and
// aborts, which libFuzzer reports as a crash and saves the input.

#include "model/CSSFile.h"
#include "model/CSSNesting.h"
#include "model/CSSParser.h"
#include "model/CSSTokenizer.h"
#include "model/NestedAtRule.h"
#include "model/SelectorWhitespace.h"
#include "platform/Text.h"

#include "LaidOutText.h"
#include "ModelDump.h"
#include "ReferenceNesting.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <vector>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace velorin;
using namespace velorin::model;
using velorin::test::quoted;
namespace reference = velorin::fuzz::reference;

namespace {

struct Texts
{
    QString input;
    QString firstSave;
    QString secondSave;
};

[[noreturn]] void fail(const Texts &texts, const QString &what)
{
    std::fprintf(stderr, "\nfuzz_roundtrip: %s\n  input:       %s\n  first save:  %s\n  second save: %s\n",
                 qPrintable(what), qPrintable(quoted(texts.input)), qPrintable(quoted(texts.firstSave)),
                 qPrintable(quoted(texts.secondSave)));
    std::abort();
}

// A text read by the lexical rules of stylesheets. Written apart from the
// model's tokenizer, so that the two check each other.
struct LexicalSummary
{
    // The end of the text leaves a comment, a string, a backslash with
    // nothing to escape, parentheses or braces open.
    bool leavesOpen = false;
    // A brace opens a block somewhere outside strings and comments.
    bool opensBlock = false;
    // A parenthesis or bracket is open at the end.
    bool groupsOpen = false;
};

// When the "(" at i follows the name "url" (any case, no other name
// character before it) and no quote follows it (after whitespace), a url
// runs from it to the next ")" that no backslash escapes: the offset of that
// ")", or -1 when the text ends first. Nothing when no url starts there.
std::optional<qsizetype> urlEnd(QStringView text, qsizetype i)
{
    if (i < 3 || text.sliced(i - 3, 3).compare(u"url", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (i > 3) {
        const QChar before = text[i - 4];
        if (before.unicode() >= 0x80 || before.isLetterOrNumber() || before == u'-' || before == u'_'
            || before == u'\\')
            return std::nullopt;
        qsizetype backslashes = 0;
        while (i - 5 - backslashes >= 0 && text[i - 5 - backslashes] == u'\\')
            ++backslashes;
        if (backslashes % 2 == 1)
            return std::nullopt;
    }
    qsizetype j = i + 1;
    while (j < text.size() && (text[j] == u' ' || text[j] == u'\t' || text[j] == u'\n' || text[j] == u'\r'))
        ++j;
    if (j < text.size() && (text[j] == u'"' || text[j] == u'\''))
        return std::nullopt;
    for (; j < text.size(); ++j) {
        if (text[j] == u')')
            return j;
        if (text[j] == u'\\' && j + 1 < text.size() && text[j + 1] != u'\n' && text[j + 1] != u'\r'
            && text[j + 1] != u'\f') {
            ++j;
        }
    }
    return -1;
}

// Parentheses and brackets open groups that only their own closer ends;
// groups protect braces: a brace inside them opens a block of plain text
// that only its matching brace closes, whatever groups stand in it
// (url(data:…<style>a{b:c}</style>)). An unquoted url is text to its ")".
LexicalSummary summaryOf(QStringView text)
{
    LexicalSummary summary;
    bool comment = false;
    bool string = false;
    char16_t quote = 0;
    QString groups;     // the closer of each group open
    int textBraces = 0; // opened inside parentheses
    int blockBraces = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (comment) {
            if (c == u'*' && i + 1 < size && text[i + 1] == u'/') {
                comment = false;
                ++i;
            }
            continue;
        }
        if (string) {
            if (c == u'\\') {
                if (i + 1 >= size)
                    summary.leavesOpen = true;
                // A backslash before CR LF continues the string past both.
                i += (i + 2 < size && text[i + 1] == u'\r' && text[i + 2] == u'\n') ? 2 : 1;
            } else if (c == quote || c == u'\n' || c == u'\r' || c == u'\f') {
                string = false; // a line break ends a string without closing it
            }
            continue;
        }
        switch (c) {
        case u'/':
            if (i + 1 < size && text[i + 1] == u'*') {
                comment = true;
                ++i;
            }
            break;
        case u'(':
            if (const std::optional<qsizetype> end = urlEnd(text, i)) {
                if (*end < 0)
                    summary.leavesOpen = true;
                i = *end < 0 ? size : *end;
                break;
            }
            if (textBraces == 0)
                groups += u')';
            break;
        case u'[':
            if (textBraces == 0)
                groups += u']';
            break;
        case u'"':
        case u'\'':
            string = true;
            quote = c;
            break;
        case u'\\':
            if (i + 1 >= size)
                summary.leavesOpen = true;
            ++i;
            break;
        case u')':
        case u']':
            if (textBraces == 0 && !groups.isEmpty() && groups.back() == c)
                groups.chop(1);
            break;
        case u'{':
            summary.opensBlock = true;
            if (textBraces > 0 || !groups.isEmpty())
                ++textBraces;
            else
                ++blockBraces;
            break;
        case u'}':
            if (textBraces > 0)
                --textBraces;
            else
                blockBraces = qMax(0, blockBraces - 1);
            break;
        default:
            break;
        }
    }
    summary.groupsOpen = !groups.isEmpty();
    summary.leavesOpen =
        summary.leavesOpen || comment || string || !groups.isEmpty() || textBraces > 0 || blockBraces > 0;
    return summary;
}

enum class Field {
    Comment,
    Selector,
    // The full selector of a rule nested in one whose selector the input
    // left open or holds braces or semicolons, or a media condition that the
    // input left open (it may combine an outer condition with a nested one):
    // the closers and escapes the writer adds to the parent's part stand
    // inside it.
    ResolvedSelector,
    Name,
    Value,
    Raw,
};

const char *nameOf(Field field)
{
    switch (field) {
    case Field::Comment:
        return "comment";
    case Field::Selector:
    case Field::ResolvedSelector:
        return "selector";
    case Field::Name:
        return "property name";
    case Field::Value:
        return "value";
    case Field::Raw:
        return "raw block";
    }
    return "";
}

// The characters the writer may append to text of a field that the end of
// the input left open.
QStringView closersOf(Field field)
{
    switch (field) {
    case Field::Comment:
        return u"*/";
    case Field::Name:
        return u"";
    case Field::Selector:
    case Field::ResolvedSelector:
    case Field::Value:
        return u"*/\"')]}";
    case Field::Raw:
        return u"*/\"')]};";
    }
    return u"";
}

QString withoutWhitespace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (!platform::isSpaceOrLineBreak(ch))
            out += ch;
    }
    return out;
}

// Whether `after` (read from the first save) keeps every non-whitespace
// character of `before` (read from the input) with only the additions the
// writer may make to a field of this kind. `written` is the text that the
// writer checks for open constructs and that `before` ends: the field
// itself, or for a value the whole declaration ("name: value").
bool keptUnchanged(QStringView before, QStringView after, Field field, QStringView written)
{
    const QString a = withoutWhitespace(before);
    const QString b = withoutWhitespace(after);
    if (a == b)
        return true;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
        } else if ((field == Field::Selector || field == Field::ResolvedSelector) && b[j] == u'\\' && j + 1 < b.size()
                   && b[j + 1] == a[i] && (a[i] == u'{' || a[i] == u'}' || a[i] == u';')) {
            ++j; // an escape before a brace or semicolon
        } else if (field == Field::ResolvedSelector && closersOf(field).contains(b[j])) {
            ++j;
        } else if ((b[j] == u')' || b[j] == u']')
                   && ((field == Field::Raw && (a[i] == u'{' || a[i] == u'}'))
                       || (field == Field::Value && a[i] == u'}'))) {
            // A group closed before the brace that would end a block inside
            // it, in a block or a rule kept as written, or before the brace
            // that opens a block kept at the top level.
            ++j;
        } else {
            return false;
        }
    }
    if (i < a.size())
        return false;
    const QStringView appended = QStringView(b).sliced(j);
    if (appended.isEmpty())
        return true;
    const LexicalSummary summary = summaryOf(written);
    // An at-rule statement cut off before its semicolon gets one.
    const bool statementWithoutEnd = field == Field::Raw && !summary.opensBlock && !a.endsWith(u';');
    // Closers of an ancestor may also come last; and a flat selector whose
    // braces the writer escaped is closed as the escaped text needs.
    const bool escapedBraces = field == Field::Selector && (a.contains(u'{') || a.contains(u'}'));
    if (!summary.leavesOpen && field != Field::ResolvedSelector && !escapedBraces
        && !(statementWithoutEnd && appended == u";")) {
        return false;
    }
    const QStringView closers = closersOf(field);
    return std::all_of(appended.begin(), appended.end(), [&](QChar ch) { return closers.contains(ch); });
}

// Text with no whitespace and no closer of a group right before a brace
// (where the writer closes the groups of text kept as written).
QString compactKey(QStringView text)
{
    const QString compact = withoutWhitespace(text);
    QString key;
    key.reserve(compact.size());
    for (qsizetype i = 0; i < compact.size(); ++i) {
        if (compact[i] == u')' || compact[i] == u']') {
            qsizetype next = i;
            while (next < compact.size() && (compact[next] == u')' || compact[next] == u']'))
                ++next;
            if (next < compact.size() && (compact[next] == u'{' || compact[next] == u'}')) {
                i = next - 1;
                continue;
            }
        }
        key += compact[i];
    }
    return key;
}

// Text as the loss check compares it: compactKey(), without the closers the
// writer may append at the end.
QString lossKey(QStringView text)
{
    QString key = compactKey(text);
    while (!key.isEmpty() && QStringView(u"*/\"')]};").contains(key.back()))
        key.chop(1);
    return key;
}

bool isEmptyRule(const CSSRuleset &ruleset)
{
    return !ruleset.rawBlock() && ruleset.properties().isEmpty() && ruleset.leadingComments().isEmpty()
        && ruleset.footerComments().isEmpty();
}

// Every declaration, kept statement and comment of a model, as loss keys
// with how often each occurs.
QHash<QString, int> contentsOf(const CSSFile &file)
{
    QHash<QString, int> contents;
    const auto addComments = [&](const QStringList &comments) {
        for (const QString &comment : comments)
            ++contents[QStringLiteral("comment ") + lossKey(comment)];
    };
    addComments(file.headerComments());
    addComments(file.trailerComments());
    for (const CSSRulesetPtr &ruleset : file.rulesets()) {
        addComments(ruleset->leadingComments());
        addComments(ruleset->footerComments());
        for (const CSSProperty &property : ruleset->properties()) {
            addComments(property.leadingComments);
            if (property.trailingComment)
                addComments({*property.trailingComment});
            const QString key = property.isKeptText()
                ? QStringLiteral("kept ") + lossKey(property.value)
                : platform::concat({u"declaration ", withoutWhitespace(property.name), u":", lossKey(property.value)});
            ++contents[key];
        }
    }
    return contents;
}

void checkNothingLost(const Texts &texts, const CSSFile &input, const CSSFile &firstSave)
{
    const QHash<QString, int> before = contentsOf(input);
    const QHash<QString, int> after = contentsOf(firstSave);
    // What the writer wrapped in at-rule blocks at the top level reads back
    // verbatim inside a raw block; compared as the keys are, since the
    // writer may have closed groups before a brace there too.
    QString rawText;
    for (const CSSRulesetPtr &ruleset : firstSave.rulesets()) {
        if (ruleset->rawBlock())
            rawText += compactKey(*ruleset->rawBlock());
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const int found = after.value(it.key());
        const QStringView text = QStringView(it.key()).sliced(it.key().indexOf(u' ') + 1);
        if (found < it.value() && !rawText.contains(text)) {
            fail(texts,
                 QStringLiteral("the first save lost %1 of %2 times %3")
                     .arg(it.value() - found)
                     .arg(it.value())
                     .arg(quoted(it.key())));
        }
    }
}

class ModelComparison
{
public:
    ModelComparison(const Texts &texts)
        : m_texts(texts)
    {
    }

    void compare(const CSSFile &input, const CSSFile &firstSave)
    {
        const CSSRulesetList &before = input.rulesets();
        const CSSRulesetList &after = firstSave.rulesets();
        if (before.isEmpty()) {
            // Comments before and after nothing are one list; the writer puts
            // them in one place.
            compareComments(input.headerComments() + input.trailerComments(),
                            firstSave.headerComments() + firstSave.trailerComments(), QStringLiteral("comments"));
        } else {
            compareComments(input.headerComments(), firstSave.headerComments(), QStringLiteral("header comments"));
            compareComments(input.trailerComments(), firstSave.trailerComments(), QStringLiteral("trailer comments"));
        }
        markOpenAncestors(before);
        qsizetype j = 0;
        for (qsizetype i = 0; i < before.size(); ++i, ++j) {
            j = pastReopenedBlocks(*before[i], after, j);
            if (j >= after.size()) {
                fail(m_texts,
                     QStringLiteral("the first save reads back as %1 rulesets, the input as %2")
                         .arg(after.size())
                         .arg(before.size()));
            }
            // One that the writer had to wrap in its at-rule blocks at the
            // top level reads back as a verbatim block, or as rules named like
            // its at-rules: from there on only the loss check applies.
            if (!before[i]->enclosingAtRules().isEmpty() && !after[j]->rawBlock()
                && after[j]->enclosingAtRules().size() == before[i]->enclosingAtRules().size()) {
                compareRuleset(i, *before[i], *after[j], QStringLiteral("ruleset %1").arg(i));
                continue;
            }
            if (!before[i]->enclosingAtRules().isEmpty())
                return;
            compareRuleset(i, *before[i], *after[j], QStringLiteral("ruleset %1").arg(i));
        }
        if (j != after.size()) {
            fail(m_texts,
                 QStringLiteral("the first save reads back as %1 rulesets, the input as %2")
                     .arg(after.size())
                     .arg(before.size()));
        }
    }

private:
    // A rule inside at-rule blocks within a rule that the writer wrote in
    // its parent's block opened again reads back after empty rules for those
    // blocks: one of the parent's selector, then one for each at-rule opened
    // in it. Where the rule itself stands in after, from j.
    static qsizetype pastReopenedBlocks(const CSSRuleset &rule, const CSSRulesetList &after, qsizetype j)
    {
        const qsizetype atRules = rule.enclosingAtRules().size();
        if (atRules == 0)
            return j;
        qsizetype k = j;
        while (k < after.size() && k - j <= atRules && isEmptyRule(*after[k])
               && after[k]->enclosingAtRules().size() == k - j && after[k]->selector() == after[j]->selector()) {
            ++k;
        }
        const auto isTheRule = [&](qsizetype index) {
            return index > j && index < after.size() && !after[index]->rawBlock()
                && after[index]->enclosingAtRules().size() == atRules
                && keptUnchanged(rule.selector(), after[index]->selector(), Field::ResolvedSelector, rule.selector());
        };
        // The rule ends the run of empty rules when it is empty itself.
        if (isTheRule(k - 1))
            return k - 1;
        if (isTheRule(k))
            return k;
        return j;
    }

    void check(QStringView before, QStringView after, Field field, const QString &where, QStringView written = {})
    {
        if (keptUnchanged(before, after, field, written.isNull() ? before : written))
            return;
        fail(m_texts,
             QStringLiteral("%1: the %2 %3 reads back as %4")
                 .arg(where, QString::fromLatin1(nameOf(field)), quoted(before), quoted(after)));
    }

    void checkPresence(bool before, bool after, const QString &what)
    {
        if (before != after) {
            fail(m_texts,
                 QStringLiteral("%1 %2 in the input's model but %3 in the first save's")
                     .arg(what, before ? QStringLiteral("is present") : QStringLiteral("is absent"),
                          after ? QStringLiteral("present") : QStringLiteral("absent")));
        }
    }

    void compareComments(const QStringList &before, const QStringList &after, const QString &where)
    {
        if (before.size() != after.size()) {
            fail(m_texts,
                 QStringLiteral("%1: %2 comments read back as %3").arg(where).arg(before.size()).arg(after.size()));
        }
        for (qsizetype i = 0; i < before.size(); ++i)
            check(before[i], after[i], Field::Comment, where);
    }

    // A nested rule's full selector and media condition are made from its
    // ancestors': for each rule of the input, whether an ancestor's selector
    // or condition leaves something open that the writer closes.
    void markOpenAncestors(const CSSRulesetList &rulesets)
    {
        m_openSelectorAncestor.fill(false, rulesets.size());
        m_openMediaAncestor.fill(false, rulesets.size());
        for (qsizetype i = 0; i < rulesets.size(); ++i) {
            const CSSRuleset &ruleset = *rulesets[i];
            const std::optional<QString> &parentSelector = ruleset.nestedParent();
            if (!parentSelector)
                continue;
            qsizetype parent = i - 1;
            while (parent >= 0 && (rulesets[parent]->rawBlock() || rulesets[parent]->selector() != *parentSelector)) {
                --parent;
            }
            // A parent written flat with the rules nested in it (in a block
            // opened again) has its braces and semicolons escaped, and what
            // that leaves open closed.
            const bool escapable = std::any_of(parentSelector->begin(), parentSelector->end(),
                                               [](QChar ch) { return ch == u'{' || ch == u'}' || ch == u';'; });
            m_openSelectorAncestor[i] =
                summaryOf(*parentSelector).leavesOpen || escapable || (parent >= 0 && m_openSelectorAncestor[parent]);
            if (parent >= 0) {
                const std::optional<QString> &parentMedia = rulesets[parent]->mediaQuery();
                const QStringList &parentAtRules = rulesets[parent]->enclosingAtRules();
                m_openMediaAncestor[i] = (parentMedia && summaryOf(*parentMedia).leavesOpen)
                    || std::any_of(parentAtRules.begin(), parentAtRules.end(),
                                   [](const QString &prelude) { return summaryOf(prelude).leavesOpen; })
                    || m_openMediaAncestor[parent];
            }
        }
    }

    void compareRuleset(qsizetype index, const CSSRuleset &before, const CSSRuleset &after, const QString &where)
    {
        checkPresence(before.rawBlock().has_value(), after.rawBlock().has_value(),
                      where + QStringLiteral(" raw block"));
        if (before.rawBlock())
            check(*before.rawBlock(), *after.rawBlock(), Field::Raw, where);
        const Field selectorField = m_openSelectorAncestor[index] ? Field::ResolvedSelector : Field::Selector;
        check(before.selector(), after.selector(), selectorField, where);

        checkPresence(before.mediaQuery().has_value(), after.mediaQuery().has_value(),
                      where + QStringLiteral(" media condition"));
        if (before.mediaQuery()) {
            const bool mediaOpen = m_openMediaAncestor[index] || summaryOf(*before.mediaQuery()).leavesOpen;
            check(*before.mediaQuery(), *after.mediaQuery(), mediaOpen ? Field::ResolvedSelector : Field::Selector,
                  where + QStringLiteral(" media"));
        }

        const QStringList &beforeAtRules = before.enclosingAtRules();
        const QStringList &afterAtRules = after.enclosingAtRules();
        if (beforeAtRules.size() != afterAtRules.size()) {
            fail(m_texts,
                 QStringLiteral("%1: %2 enclosing at-rules read back as %3")
                     .arg(where)
                     .arg(beforeAtRules.size())
                     .arg(afterAtRules.size()));
        }
        for (qsizetype k = 0; k < beforeAtRules.size(); ++k) {
            const bool open = m_openMediaAncestor[index] || summaryOf(beforeAtRules[k]).leavesOpen;
            check(beforeAtRules[k], afterAtRules[k], open ? Field::ResolvedSelector : Field::Selector,
                  where + QStringLiteral(" enclosing at-rule"));
        }

        // A nested rule may come back flat, never the other way round. One
        // inside @media blocks within a rule that the writer wrote in a block
        // of its own selector comes back with itself as parent.
        const bool ownBlock = !before.enclosingAtRules().isEmpty() && after.nestedParent() == after.selector();
        if (after.nestedParent() && !ownBlock) {
            if (!before.nestedParent())
                fail(m_texts, where + QStringLiteral(": a flat rule reads back nested"));
            check(*before.nestedParent(), *after.nestedParent(), selectorField, where + QStringLiteral(" parent"));
        }

        compareComments(before.leadingComments(), after.leadingComments(), where + QStringLiteral(" leading"));
        compareComments(before.footerComments(), after.footerComments(), where + QStringLiteral(" footer"));

        const QList<CSSProperty> &beforeProperties = before.properties();
        const QList<CSSProperty> &afterProperties = after.properties();
        if (beforeProperties.size() != afterProperties.size()) {
            fail(m_texts,
                 QStringLiteral("%1: %2 declarations read back as %3")
                     .arg(where)
                     .arg(beforeProperties.size())
                     .arg(afterProperties.size()));
        }
        for (qsizetype k = 0; k < beforeProperties.size(); ++k) {
            const CSSProperty &b = beforeProperties[k];
            const CSSProperty &a = afterProperties[k];
            const QString declaration = where + QStringLiteral(" declaration %1").arg(k);
            checkPresence(b.isKeptText(), a.isKeptText(), declaration + QStringLiteral(" kept as text"));
            check(b.name, a.name, Field::Name, declaration);
            // A string or comment left open in the name runs on through the
            // value, so the writer closes it after the value.
            check(b.value, a.value, Field::Value, declaration,
                  b.isKeptText() ? QStringView(b.value) : QStringView(platform::concat({b.name, u": ", b.value})));
            compareComments(b.leadingComments, a.leadingComments, declaration + QStringLiteral(" leading"));
            checkPresence(b.trailingComment.has_value(), a.trailingComment.has_value(),
                          declaration + QStringLiteral(" trailing comment"));
            if (b.trailingComment)
                check(*b.trailingComment, *a.trailingComment, Field::Comment,
                      declaration + QStringLiteral(" trailing"));
        }
    }

    const Texts &m_texts;
    QList<bool> m_openSelectorAncestor;
    QList<bool> m_openMediaAncestor;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The model's objects are QObjects; give them the application object
    // they have in Velorin. Not libFuzzer's arguments: Qt would read some.
    static int argc = 1;
    static char name[] = "fuzz_roundtrip";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return 0;
}

namespace {

// The structural scanner finds the same characters a block at a time as
// one by one, from every place the readers start it.
void checkScannerPaths(const Texts &texts)
{
    using Scan = CSSTokenizer::Scan;
    using Spaces = CSSTokenizer::Spaces;
    const QStringView text = texts.input;
    for (const Spaces spaces : {Spaces::End, Spaces::Plain}) {
        for (qsizetype position = 0; position < text.size();) {
            const qsizetype blocks = CSSTokenizer::nextCandidate(text, position, spaces, Scan::Blocks);
            if (blocks != CSSTokenizer::nextCandidate(text, position, spaces, Scan::Characters))
                fail(texts, QStringLiteral("the scanner's two paths find different characters from %1").arg(position));
            position = blocks + 1;
        }
    }
    for (qsizetype position = 0; position <= text.size(); position += 7) {
        if (CSSTokenizer::commentClose(text, position, Scan::Blocks)
            != CSSTokenizer::commentClose(text, position, Scan::Characters)) {
            fail(texts, QStringLiteral("the scanner's two paths find different comment ends from %1").arg(position));
        }
    }
    for (qsizetype position = 0; position < text.size();) {
        const qsizetype blocks = CSSTokenizer::plainTextEnd(text, position, Scan::Blocks);
        if (blocks != CSSTokenizer::plainTextEnd(text, position, Scan::Characters))
            fail(texts, QStringLiteral("the scanner's two paths end plain text apart from %1").arg(position));
        position = blocks + 1;
    }
}

} // namespace

// The nesting rules of selectors give what their first, plain versions give,
// on the selectors the input's model holds, each under the others, and on the
// input itself cut at its first "{".
void checkNestingPaths(const Texts &texts, const CSSRulesetList &rulesets)
{
    namespace Nesting = CSSNesting;
    using Nesting::Comments;
    using Nesting::StrayBraces;
    // Texts as the parser leaves them (the writer asks for exact nested
    // forms only of those), and the input's own text around its first "{".
    QStringList selectors;
    for (const CSSRulesetPtr &ruleset : rulesets) {
        if (selectors.size() >= 6)
            break;
        if (!ruleset->selector().isEmpty())
            selectors.append(ruleset->selector());
        if (ruleset->nestedParent())
            selectors.append(*ruleset->nestedParent());
    }
    // Long texts multiply: a list of parents under a list of parts.
    selectors.removeIf([](QStringView selector) { return selector.size() > 600; });
    QList<QStringView> samples(selectors.begin(), selectors.end());
    const QStringView input = QStringView(texts.input).first(qMin<qsizetype>(texts.input.size(), 600));
    const qsizetype brace = input.indexOf(u'{');
    samples.append(brace >= 0 ? input.first(brace) : input);
    if (brace >= 0)
        samples.append(input.sliced(brace + 1));

    const auto differ = [&](const QString &what, QStringView a, QStringView b, const auto &fast, const auto &plain) {
        if (fast != plain) {
            fail(texts,
                 QStringLiteral("%1 of %2 under %3 differs from the plain version's").arg(what, quoted(a), quoted(b)));
        }
    };
    for (QStringView text : std::as_const(samples)) {
        for (const Comments comments : {Comments::Keep, Comments::Drop}) {
            for (const StrayBraces braces : {StrayBraces::Keep, StrayBraces::Drop}) {
                QStringList fastDropped;
                QStringList plainDropped;
                differ(QStringLiteral("the normalised text"), text, {},
                       Nesting::normalizeWhitespace(text, comments, braces, &fastDropped),
                       reference::normalizeWhitespace(text, comments, braces, &plainDropped));
                differ(QStringLiteral("the comments taken out"), text, {}, fastDropped, plainDropped);
            }
        }
        differ(QStringLiteral("the parts"), text, {}, Nesting::splitList(text), reference::splitList(text));
        for (QStringView parent : std::as_const(samples)) {
            QStringView form;
            const QString resolved = Nesting::desugar(text, parent, &form);
            differ(QStringLiteral("the full selector"), text, parent, resolved, reference::desugar(text, parent));
            // The parser keeps such a form for the writer, which then
            // writes it instead of looking for one.
            if (!form.isNull() && reference::exactNestedForm(resolved, parent) != form.toString())
                fail(texts,
                     QStringLiteral("the nested form of %1 under %2 is said to be %3, but is not")
                         .arg(quoted(text), quoted(parent), quoted(form)));
            if (!form.isNull() && Nesting::ownNestedForm(text, parent, resolved) != form)
                fail(texts,
                     QStringLiteral("desugar() and ownNestedForm() disagree on %1 under %2")
                         .arg(quoted(text), quoted(parent)));
            differ(QStringLiteral("the nested form"), text, parent, Nesting::nestedForm(text, parent),
                   reference::nestedForm(text, parent));
        }
    }
    for (QStringView selector : std::as_const(selectors)) {
        for (QStringView parent : std::as_const(selectors)) {
            differ(QStringLiteral("the exact nested form"), selector, parent,
                   Nesting::exactNestedForm(selector, parent), reference::exactNestedForm(selector, parent));
        }
    }
}

// The statements of a text at the top level and directly inside @media
// blocks that open no block: at-rule statements and text that forms no rule.
// Each ends at a ";" outside parentheses and brackets, with a "}" that closes
// nothing (then with it), before the "}" of its @media block, or at the end.
// Read with the tokenizer alone, apart from the parser's document level.
QList<QStringView> statementsWithoutBlock(QStringView text)
{
    QList<QStringView> statements;
    CSSTokenizer tokenizer(text);
    qsizetype start = -1;
    QString groups;  // the closer of each group open in the statement
    int skipped = 0; // braces open in a block passed over
    bool inMedia = false;
    const auto add = [&](qsizetype end) {
        if (start >= 0)
            statements.append(text.sliced(start, end - start));
        start = -1;
        groups.clear();
    };
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (skipped > 0) {
            skipped += token.kind == CSSTokenKind::OpenBrace;
            skipped -= token.kind == CSSTokenKind::CloseBrace;
            continue;
        }
        if (token.kind == CSSTokenKind::Whitespace || (token.kind == CSSTokenKind::Comment && start < 0))
            continue;
        if (start < 0)
            start = token.offset;
        switch (token.kind) {
        case CSSTokenKind::OpenBrace: {
            const QString prelude = CSSNesting::normalizeWhitespace(
                text.sliced(start, token.offset - start), CSSNesting::Comments::Drop, CSSNesting::StrayBraces::Drop);
            if (!inMedia && CSSNesting::isMediaPrelude(prelude))
                inMedia = true;
            else
                skipped = 1;
            start = -1;
            groups.clear();
            break;
        }
        case CSSTokenKind::CloseBrace:
            if (inMedia) {
                add(token.offset);
                inMedia = false;
            } else {
                add(token.end());
            }
            break;
        case CSSTokenKind::Semicolon:
            if (groups.isEmpty())
                add(token.end());
            break;
        case CSSTokenKind::OpenParen:
            groups += u')';
            break;
        case CSSTokenKind::OpenBracket:
            groups += u']';
            break;
        case CSSTokenKind::CloseParen:
        case CSSTokenKind::CloseBracket:
            if (!groups.isEmpty() && groups.back() == text[token.offset])
                groups.chop(1);
            break;
        default:
            break;
        }
    }
    if (skipped == 0)
        add(text.size());
    return statements;
}

// No byte of text that forms no rule is lost: every statement of the input
// that opens no block is in the first save as written (whitespace aside, and
// what the writer closes: a group closed before its "}", closers at its end).
void checkStatementsKept(const Texts &texts)
{
    const QString saved = compactKey(texts.firstSave);
    for (QStringView statement : statementsWithoutBlock(texts.input)) {
        QString key = lossKey(statement);
        if (!key.isEmpty() && !saved.contains(key))
            fail(texts, QStringLiteral("the first save lost the text %1").arg(quoted(statement)));
    }
}

// No bracket or parenthesis that the first save leaves open swallows what
// follows it, read by the lexical rules above: a group ends only at its own
// closer.
void checkSaveWithinInput(const Texts &texts)
{
    const qsizetype input = velorin::test::unlaidLength(texts.input);
    const qsizetype saved = velorin::test::unlaidLength(texts.firstSave);
    if (saved > 2 * input + 64) {
        fail(
            texts,
            QStringLiteral("the first save writes %1 characters besides its layout, of %2 read").arg(saved).arg(input));
    }
}

void checkGroupsClosed(const Texts &texts)
{
    if (summaryOf(texts.firstSave).groupsOpen)
        fail(texts, QStringLiteral("the first save leaves a bracket or parenthesis open"));
}

// A rule read inside another rule's body keeps that rule's selector before
// its own, however deep: it has a parent. Rules come in text order, so one
// with no parent read inside a body is read inside the last such rule's.
void checkNestedRulesHaveParents(const Texts &texts)
{
    const CSSParser::ParseWithSources parsed = CSSParser::parseFullWithSources(texts.input);
    const CSSRulesetList &rulesets = parsed.result.rulesets;
    qsizetype lastTop = -1;
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        const CSSRuleset &ruleset = *rulesets[i];
        const CSSRulesetSource &source = parsed.sources[i];
        if (ruleset.rawBlock() || ruleset.nestedParent() || !source.isBlock())
            continue;
        if (lastTop >= 0) {
            const CSSRulesetSource &top = parsed.sources[lastTop];
            if (source.selectorStart > top.bodyStart && source.selectorStart < top.bodyEnd) {
                fail(texts,
                     QStringLiteral("the rule %1 read inside %2 has no parent")
                         .arg(quoted(ruleset.selector()), quoted(rulesets[lastTop]->selector())));
            }
        }
        lastTop = i;
    }
}

// Reading the text cut at one of its statement ends, each part alone, gives
// what reading it whole gives (the code tab reads an edit again in the
// statements between two such ends): the same rulesets and comments, once the
// second part's header comments go where the whole reading puts them (to its
// first ruleset, or to the trailer), the same places of the rulesets and the
// same statement ends, those of the second part as far as its first rule.
void checkStatementEnds(const Texts &texts)
{
    namespace Parser = CSSParser;
    const QStringView text = texts.input;
    const Parser::ParseWithSources whole = Parser::parseFullWithSources(text);
    const QList<Parser::StatementEnd> &ends = whole.statementEnds;
    if (ends.isEmpty())
        return;
    for (const qsizetype index : {qsizetype(0), ends.size() / 2, ends.size() - 1}) {
        const Parser::StatementEnd cut = ends[index];
        Parser::ParseWithSources before = Parser::parseFullWithSources(text.first(cut.offset));
        Parser::ParseWithSources after = Parser::parseFullWithSources(text.sliced(cut.offset));
        const QString where = QStringLiteral("the text cut at %1").arg(cut.offset);
        if (before.result.rulesets.size() != cut.rulesetCount || !before.result.trailerComments.isEmpty()
            || before.statementEnds != ends.first(index + 1)) {
            fail(texts, where + QStringLiteral(": the first part does not end as the whole reading does there"));
        }
        CSSParseResult joined;
        joined.headerComments = before.result.headerComments;
        joined.rulesets = before.result.rulesets;
        joined.rulesets.append(after.result.rulesets);
        joined.trailerComments = after.result.trailerComments;
        QStringList moved = after.result.headerComments;
        if (!moved.isEmpty() && !after.result.rulesets.isEmpty()) {
            moved.append(after.result.rulesets.first()->leadingComments());
            after.result.rulesets.first()->setLeadingComments(moved);
        } else if (!moved.isEmpty()) {
            joined.trailerComments = moved + joined.trailerComments;
        }
        if (velorin::test::dump(joined) != velorin::test::dump(whole.result))
            fail(texts, where + QStringLiteral(": the two parts read differently from the whole"));
        QList<CSSRulesetSource> sources = before.sources;
        for (CSSRulesetSource source : std::as_const(after.sources)) {
            for (qsizetype *offset : {&source.selectorStart, &source.selectorEnd, &source.bodyStart, &source.bodyEnd}) {
                if (*offset >= 0)
                    *offset += cut.offset;
            }
            for (qsizetype &start : source.declarationStarts)
                start += cut.offset;
            sources.append(source);
        }
        const auto samePlace = [](const CSSRulesetSource &a, const CSSRulesetSource &b) {
            return a.selectorStart == b.selectorStart && a.selectorEnd == b.selectorEnd && a.bodyStart == b.bodyStart
                && a.bodyEnd == b.bodyEnd && a.declarationStarts == b.declarationStarts;
        };
        if (!std::equal(sources.cbegin(), sources.cend(), whole.sources.cbegin(), whole.sources.cend(), samePlace))
            fail(texts, where + QStringLiteral(": the rulesets' places differ from the whole reading's"));
        for (const Parser::StatementEnd &end : after.statementEnds) {
            const Parser::StatementEnd shifted{end.offset + cut.offset, end.rulesetCount + cut.rulesetCount};
            if (!whole.statementEnds.contains(shifted))
                fail(texts, where + QStringLiteral(": the second part finds an end the whole reading does not"));
        }
    }
}

// Reading the text in sections at once, as a long text is read, gives what
// one reading of the whole gives, wherever the sections start (in a string,
// in a comment, in a rule or between two halves of a character): the same
// model and the same text written back.
void checkSections(const Texts &texts, const CSSFile &whole)
{
    const QStringView text = texts.input;
    if (text.size() < 2)
        return;
    std::vector<std::vector<qsizetype>> cuts;
    for (const qsizetype count : {2, 3, 5}) {
        std::vector<qsizetype> &starts = cuts.emplace_back(1, 0);
        for (qsizetype section = 1; section < count; ++section) {
            const qsizetype start = text.size() * section / count;
            if (start > starts.back())
                starts.push_back(start);
        }
    }
    // After each "}", as the application guesses where statements end.
    std::vector<qsizetype> &afterBraces = cuts.emplace_back(1, 0);
    for (qsizetype brace = text.indexOf(u'}'); brace >= 0 && afterBraces.size() < 8;
         brace = text.indexOf(u'}', brace + 1)) {
        afterBraces.push_back(brace + 1);
    }
    const QStringList expected = velorin::test::dump(whole);
    const QString written = whole.generateCSS();
    for (const std::vector<qsizetype> &starts : cuts) {
        const std::shared_ptr<CSSFile> file = velorin::test::loadInSections(texts.input, starts);
        QStringList where;
        for (const qsizetype start : starts)
            where.append(QString::number(start));
        if (velorin::test::dump(*file) != expected)
            fail(texts, QStringLiteral("read in sections from %1, the text reads differently").arg(where.join(u',')));
        if (file->generateCSS() != written)
            fail(texts,
                 QStringLiteral("read in sections from %1, the text is written differently").arg(where.join(u',')));
    }
}

// A body of declarations alone is read in one pass over its text, any other
// token by token: reading every body by its tokens gives the same model, the
// same text written back and blocks that know as much of what they hold.
void checkBodyPaths(const Texts &texts, const CSSFile &read)
{
    const std::shared_ptr<CSSFile> byToken = velorin::test::loadTokenByToken(texts.input);
    if (velorin::test::dump(*byToken) != velorin::test::dump(read))
        fail(texts, QStringLiteral("read token by token, the text reads differently"));
    if (velorin::test::dumpReadForm(byToken->rulesets()) != velorin::test::dumpReadForm(read.rulesets()))
        fail(texts, QStringLiteral("read token by token, the rules hold what they read differently"));
    if (byToken->generateCSS() != read.generateCSS())
        fail(texts, QStringLiteral("read token by token, the text is written differently"));
}

// The generation for the unsaved-changes check and for saving copies what
// its last run wrote for rules unchanged since: after edits of a rule, of
// its neighbours and of the list, it must still give the whole text.
void checkRepeatedGeneration(const Texts &texts, CSSFile &file)
{
    const auto same = [&](const char *after) {
        if (file.keptCSS() != file.generateCSS())
            fail(texts, QStringLiteral("the repeated generation differs after ") + QLatin1String(after));
    };
    same("loading");
    const CSSRulesetList rulesets = file.rulesets();
    if (rulesets.isEmpty())
        return;
    const CSSRulesetPtr middle = rulesets.at(rulesets.size() / 2);
    middle->setSelector(middle->selector() + QStringLiteral(" b"));
    same("a selector edit");
    rulesets.last()->modifyProperties([](QList<CSSProperty> &properties) {
        properties.append(CSSProperty(QStringLiteral("x"), QStringLiteral("y")));
    });
    same("a declaration added");
    middle->setNestedParent(rulesets.first()->selector());
    same("a parent set");
    CSSRulesetList fewer = rulesets;
    fewer.removeFirst();
    file.setRulesets(fewer);
    same("a rule removed");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Texts texts;
    texts.input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    checkScannerPaths(texts);
    checkStatementEnds(texts);
    checkNestedRulesHaveParents(texts);

    const std::shared_ptr<CSSFile> input = CSSFile::load(QUrl(), texts.input);
    checkSections(texts, *input);
    checkBodyPaths(texts, *input);
    checkNestingPaths(texts, input->rulesets());
    texts.firstSave = input->generateCSS();
    const std::shared_ptr<CSSFile> firstSave = CSSFile::load(QUrl(), texts.firstSave);
    texts.secondSave = firstSave->generateCSS();

    if (texts.secondSave != texts.firstSave)
        fail(texts, QStringLiteral("the second save differs from the first"));
    checkNothingLost(texts, *input, *firstSave);
    checkStatementsKept(texts);
    checkGroupsClosed(texts);
    checkSaveWithinInput(texts);
    ModelComparison(texts).compare(*input, *firstSave);
    // On one input in four: it generates the text ten times.
    if (qHash(texts.input) % 4 == 0)
        checkRepeatedGeneration(texts, *firstSave);
    return 0;
}
