/*
 * Colours a line of CSS at a time and tells whether it ends inside a comment. colorLine() gives
 * each UTF-16 unit a role and runs its passes over one array, where a later pass overwrites an
 * earlier one. Comments are marked first, kept in a copy and laid over the result last, so that no
 * other pass can recolour them. What a line cannot show by itself, such as whether a block follows
 * it, comes in through LineContext.
 */
#include "SyntaxColoring.h"

#include <QVarLengthArray>

namespace velorin::code {

namespace {

bool isWordOrHyphen(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'-';
    }
    return ch.isLetterOrNumber() || ch.isMark() || ch.category() == QChar::Punctuation_Connector;
}

bool isAsciiLetterOrHyphen(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
}

bool isWhitespace(QChar ch)
{
    return ch.isSpace();
}

using Roles = QVarLengthArray<CodeColorRole, 256>;

// The range is [from, end) and must lie within roles; an empty one changes nothing.
void mark(Roles &roles, qsizetype from, qsizetype end, CodeColorRole role)
{
    for (qsizetype i = from; i < end; ++i)
        roles[i] = role;
}

// Returns whether a comment is still open at the end of the line, which colorLine() hands on as
// endsInComment.
bool markComments(QStringView line, bool inComment, Roles &roles)
{
    qsizetype pos = 0;
    const qsizetype n = line.size();
    if (inComment) {
        const qsizetype close = line.indexOf(u"*/");
        if (close < 0) {
            mark(roles, 0, n, CodeColorRole::Comment);
            return true;
        }
        mark(roles, 0, close + 2, CodeColorRole::Comment);
        pos = close + 2;
    }
    for (;;) {
        const qsizetype open = line.indexOf(u"/*", pos);
        if (open < 0)
            return false;
        const qsizetype close = line.indexOf(u"*/", open + 2);
        if (close < 0) {
            mark(roles, open, n, CodeColorRole::Comment);
            return true;
        }
        mark(roles, open, close + 2, CodeColorRole::Comment);
        pos = close + 2;
    }
}

void markAtKeywords(QStringView line, Roles &roles)
{
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (line[i] != u'@')
            continue;
        qsizetype j = i + 1;
        while (j < n && isAsciiLetterOrHyphen(line[j]))
            ++j;
        // A bare "@" with no letter or hyphen after it gets no role. After a match, i goes to j -
        // 1 because the loop's own step moves it to j.
        if (j > i + 1) {
            mark(roles, i, j, CodeColorRole::AtKeyword);
            i = j - 1;
        }
    }
}

// Returns where the selector ends (0: none).
qsizetype markSelector(QStringView line, const LineContext &context, Roles &roles)
{
    const qsizetype n = line.size();
    if (n == 0 || line[0] == u'{' || line[0] == u'}' || line[0] == u'/')
        return 0;
    qsizetype p = 0;
    while (p < n && line[p] != u'{' && line[p] != u'/')
        ++p;
    const bool wholeLine = p == n && !line.contains(u';') && !line.contains(u'}');
    const bool opens = p < n ? line[p] == u'{' : wholeLine && context.blockFollows;
    if (!opens)
        return 0;
    mark(roles, 0, p, CodeColorRole::Selector);
    return p;
}

// Nothing in a line of a selector list (a:hover,) is a property name.
void markPropertyNames(QStringView line, const LineContext &context, qsizetype selectorLineEnd, Roles &roles)
{
    const qsizetype n = line.size();
    qsizetype lastEnd = selectorLineEnd;
    for (qsizetype s = 0; s < n; ++s) {
        if (s < lastEnd)
            continue;
        // A name can start only right after "{" or ";", or at the start of a line that is not the
        // first.
        const bool candidate = s == 0 ? !context.firstLine : (line[s - 1] == u'{' || line[s - 1] == u';');
        if (!candidate)
            continue;
        qsizetype j = s;
        while (j < n && isWhitespace(line[j]))
            ++j;
        qsizetype k = j;
        while (k < n && isWordOrHyphen(line[k]))
            ++k;
        if (k == j)
            continue;
        qsizetype m = k;
        while (m < n && isWhitespace(line[m]))
            ++m;
        // The colon is what makes the word a property name. In "  color : red" the word spans 2 to
        // 7 and the colon is at 8, so 0 to 8 is marked, with the spaces on both sides of the name.
        if (m < n && line[m] == u':') {
            mark(roles, s, m, CodeColorRole::PropertyName);
            lastEnd = m;
        }
    }
}

void markVarReferences(QStringView line, Roles &roles)
{
    const qsizetype n = line.size();
    qsizetype from = 0;
    for (;;) {
        const qsizetype i = line.indexOf(u"var(--", from);
        if (i < 0)
            return;
        // The 6 is the length of "var(--"; the check on k below asks for at least one more unit as
        // the name.
        qsizetype k = i + 6;
        while (k < n && isWordOrHyphen(line[k]))
            ++k;
        qsizetype end = -1;
        if (k > i + 6 && k < n) {
            if (line[k] == u')') {
                end = k + 1;
            } else if (line[k] == u',') {
                // A fallback runs to the first ")" after the comma: in "var(--gap, 4px)" the comma
                // is at 9 and the bracket at 14, so end is 15.
                const qsizetype close = line.indexOf(u')', k);
                if (close >= 0)
                    end = close + 1;
            }
        }
        if (end < 0) {
            // Moving on by one unit gets past this failed match, so that a complete reference
            // later in the line is still found and the loop ends.
            from = i + 1;
            continue;
        }
        mark(roles, i, end, CodeColorRole::VarReference);
        from = end;
    }
}

// A ":" inside the selector (a pseudo-class) starts no value.
void markValues(QStringView line, const LineContext &context, qsizetype selectorEnd, Roles &roles)
{
    const qsizetype n = line.size();
    qsizetype lastEnd = selectorEnd;
    for (qsizetype c = 0; c < n; ++c) {
        if (line[c] != u':' || c + 1 < lastEnd)
            continue;
        const qsizetype s = c + 1;
        qsizetype t = s;
        while (t < n && line[t] != u';' && line[t] != u'{' && line[t] != u'}')
            ++t;
        if (t == s)
            continue;
        // A run that stops at "{" was no value: in "a { b:hover {" the text after the colon leads
        // to a brace. A run that reaches the line's end counts only if more lines follow.
        const bool followed = t < n ? line[t] != u'{' : !context.lastLine;
        if (!followed)
            continue;
        // Only spaces after the colon up to the line's end: the value goes
        // on on the next line, which is coloured as it reads there.
        bool blank = true;
        for (qsizetype i = s; i < t && blank; ++i)
            blank = isWhitespace(line[i]);
        if (blank && t == n)
            continue;
        mark(roles, s, t, CodeColorRole::Value);
        lastEnd = t;
    }
}

void markPunctuation(QStringView line, Roles &roles)
{
    // This also takes the colon of a pseudo-class, so the selector in "a:hover {" is split into
    // two spans around it.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (c == u'{' || c == u'}' || c == u':' || c == u';')
            roles[i] = CodeColorRole::Punctuation;
    }
}

} // namespace

LineColoring colorLine(QStringView line, const LineContext &context)
{
    Roles roles(line.size(), CodeColorRole::Plain);
    LineColoring coloring;
    coloring.endsInComment = markComments(line, context.inComment, roles);
    // Taken while the array holds nothing but comment marks; copied any later, it would lack those
    // that other passes had overwritten.
    const Roles comments = roles;
    markAtKeywords(line, roles);
    const qsizetype selectorEnd = markSelector(line, context, roles);
    markPropertyNames(line, context, selectorEnd == line.size() ? selectorEnd : 0, roles);
    markVarReferences(line, roles);
    markValues(line, context, selectorEnd, roles);
    markPunctuation(line, roles);
    for (qsizetype i = 0; i < roles.size(); ++i) {
        if (comments[i] == CodeColorRole::Comment)
            roles[i] = CodeColorRole::Comment;
    }

    // Each run of one role becomes a span of start and length, in line order. Plain runs give
    // none, so there can be gaps between spans. "h1 {" gives a selector span of 3 units and a
    // punctuation span of 1.
    for (qsizetype i = 0; i < roles.size();) {
        const CodeColorRole role = roles[i];
        qsizetype j = i + 1;
        while (j < roles.size() && roles[j] == role)
            ++j;
        if (role != CodeColorRole::Plain)
            coloring.spans.append(ColoredSpan{i, j - i, role});
        i = j;
    }
    return coloring;
}

// The first of the three marks decides and the rest of the line is not read: "a { b: c; }" gives
// Block, "} a {" gives Other.
StatementEnd statementEndIn(QStringView line)
{
    for (const QChar ch : line) {
        if (ch == u'{')
            return StatementEnd::Block;
        if (ch == u';' || ch == u'}')
            return StatementEnd::Other;
    }
    return StatementEnd::None;
}

QColor colorOf(CodeColorRole role, CodeAppearance appearance)
{
    const bool dark = appearance == CodeAppearance::Dark;
    switch (role) {
    case CodeColorRole::Plain:
        // An invalid QColor: plain text has no colour of its own here.
        return {};
    case CodeColorRole::Comment:
        return QColor::fromRgbF(0.5f, 0.55f, 0.5f);
    case CodeColorRole::AtKeyword:
        return dark ? QColor::fromRgbF(1.0f, 0.55f, 0.55f) : QColor::fromRgbF(0.7f, 0.1f, 0.1f);
    case CodeColorRole::Selector:
        return dark ? QColor::fromRgbF(0.49f, 0.73f, 1.0f) : QColor::fromRgbF(0.1f, 0.4f, 0.8f);
    case CodeColorRole::PropertyName:
        return dark ? QColor::fromRgbF(0.6f, 0.85f, 0.7f) : QColor::fromRgbF(0.1f, 0.5f, 0.3f);
    case CodeColorRole::VarReference:
        return dark ? QColor::fromRgbF(0.9f, 0.6f, 1.0f) : QColor::fromRgbF(0.55f, 0.1f, 0.8f);
    case CodeColorRole::Value:
        return dark ? QColor::fromRgbF(1.0f, 0.73f, 0.49f) : QColor::fromRgbF(0.7f, 0.3f, 0.0f);
    case CodeColorRole::Punctuation:
        return dark ? QColor::fromRgbF(0.65f, 0.65f, 0.65f) : QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    }
    return {};
}

} // namespace velorin::code
