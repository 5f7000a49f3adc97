#include "SyntaxColoring.h"

#include "model/CSSTokenizer.h"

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

void mark(Roles &roles, qsizetype from, qsizetype end, CodeColorRole role)
{
    for (qsizetype i = from; i < end; ++i)
        roles[i] = role;
}

// A string in a line: from its opening quote (or the line's start, for one
// carried over from the line before) to after its closing quote (or the
// line's end).
struct StringRange
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool carried = false; // began on an earlier line
    bool closed = false;  // ends at its closing quote
};
using Strings = QVarLengthArray<StringRange, 8>;

// What an unquoted url holds: from after its "(" to before its ")" (or the
// line's end).
struct UrlInside
{
    qsizetype start = 0;
    qsizetype end = 0;
};
using Urls = QVarLengthArray<UrlInside, 4>;

QChar quoteOf(OpenConstruct open)
{
    return open == OpenConstruct::SingleQuotedString ? QChar(u'\'') : QChar(u'"');
}

// Walks the line once from from, left to right, as CSS reads comments,
// strings and unquoted urls: marks the comments in roles and lists the
// strings and what the urls hold (when given), hands every other character
// (but an unquoted url's parentheses) to code, and returns what is open at
// the line's end.
template<typename Code>
OpenConstruct scanLine(QStringView line, OpenConstruct open, Roles *roles, Strings *strings, Urls *urls, qsizetype from,
                       Code &&code)
{
    const qsizetype n = line.size();
    qsizetype pos = from;
    qsizetype stringStart = 0;
    bool carried = open == OpenConstruct::DoubleQuotedString || open == OpenConstruct::SingleQuotedString;
    const auto addString = [&](qsizetype end, bool closed) {
        if (strings)
            strings->append(StringRange{stringStart, end, carried, closed});
        carried = false;
    };
    for (;;) {
        switch (open) {
        case OpenConstruct::Comment: {
            const qsizetype close = line.indexOf(u"*/", pos);
            if (close < 0) {
                if (roles)
                    mark(*roles, pos, n, CodeColorRole::Comment);
                return OpenConstruct::Comment;
            }
            if (roles)
                mark(*roles, pos, close + 2, CodeColorRole::Comment);
            pos = close + 2;
            open = OpenConstruct::None;
            break;
        }
        case OpenConstruct::DoubleQuotedString:
        case OpenConstruct::SingleQuotedString: {
            const QChar quote = quoteOf(open);
            qsizetype i = pos;
            for (; i < n; ++i) {
                const QChar c = line[i];
                if (c == u'\\') {
                    if (i + 1 == n) {
                        // An escaped line break: the string goes on.
                        addString(n, false);
                        return open;
                    }
                    ++i;
                } else if (c == quote) {
                    break;
                }
            }
            if (i == n) {
                // Unclosed: it ends with its line.
                addString(n, false);
                return OpenConstruct::None;
            }
            addString(i + 1, true);
            pos = i + 1;
            open = OpenConstruct::None;
            break;
        }
        case OpenConstruct::None: {
            qsizetype i = pos;
            for (; i < n; ++i) {
                const char16_t c = line[i].unicode();
                if (c == u'"' || c == u'\'') {
                    open = c == u'"' ? OpenConstruct::DoubleQuotedString : OpenConstruct::SingleQuotedString;
                    stringStart = i;
                    pos = i + 1;
                    break;
                }
                if (c == u'/' && i + 1 < n && line[i + 1] == u'*') {
                    open = OpenConstruct::Comment;
                    if (roles)
                        mark(*roles, i, i + 2, CodeColorRole::Comment);
                    pos = i + 2;
                    break;
                }
                if (c == u'(') {
                    if (const qsizetype end = unquotedUrlEnd(line, i); end >= 0) {
                        if (urls)
                            urls->append(UrlInside{i + 1, line[end - 1] == u')' ? end - 1 : end});
                        i = end - 1;
                        continue;
                    }
                }
                code(c);
            }
            if (i == n)
                return OpenConstruct::None;
            break;
        }
        }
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
        if (j > i + 1) {
            mark(roles, i, j, CodeColorRole::AtKeyword);
            i = j - 1;
        }
    }
}

struct SelectorMark
{
    qsizetype end = 0; // where the selector ends (0: none)
    bool readsBlockFollows = false;
};

SelectorMark markSelector(QStringView line, const LineContext &context, Roles &roles)
{
    const qsizetype n = line.size();
    if (n == 0 || line[0] == u'{' || line[0] == u'}' || line[0] == u'/')
        return {};
    qsizetype p = 0;
    while (p < n && line[p] != u'{' && line[p] != u'/')
        ++p;
    const bool wholeLine = p == n && !line.contains(u';') && !line.contains(u'}');
    const bool opens = p < n ? line[p] == u'{' : wholeLine && context.blockFollows;
    if (!opens)
        return {0, wholeLine};
    mark(roles, 0, p, CodeColorRole::Selector);
    return {p, wholeLine};
}

// Whether a declaration may start at s: at the line's start (but the
// first line's), after a "{" or a ";", or after comments and spaces that
// follow one of those (a comment between declarations hides nothing).
bool startsDeclaration(QStringView line, const LineContext &context, const Roles &comments, qsizetype s)
{
    if (comments[s] == CodeColorRole::Comment)
        return false;
    if (s == 0)
        return !context.firstLine;
    if (line[s - 1] == u'{' || line[s - 1] == u';')
        return true;
    if (comments[s - 1] != CodeColorRole::Comment)
        return false;
    qsizetype p = s;
    while (p > 0 && (comments[p - 1] == CodeColorRole::Comment || isWhitespace(line[p - 1])))
        --p;
    return p == 0 ? !context.firstLine : line[p - 1] == u'{' || line[p - 1] == u';';
}

// Nothing in a line of a selector list (a:hover,) is a property name.
void markPropertyNames(QStringView line, const LineContext &context, qsizetype selectorLineEnd, const Roles &comments,
                       Roles &roles)
{
    const qsizetype n = line.size();
    qsizetype lastEnd = selectorLineEnd;
    for (qsizetype s = 0; s < n; ++s) {
        if (s < lastEnd)
            continue;
        if (!startsDeclaration(line, context, comments, s))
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
        qsizetype k = i + 6;
        while (k < n && isWordOrHyphen(line[k]))
            ++k;
        qsizetype end = -1;
        if (k > i + 6 && k < n) {
            if (line[k] == u')') {
                end = k + 1;
            } else if (line[k] == u',') {
                const qsizetype close = line.indexOf(u')', k);
                if (close >= 0)
                    end = close + 1;
            }
        }
        if (end < 0) {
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

// Reads a value's group on from inside it, as the stylesheet reader does:
// parentheses and brackets nest, each closed only by its own closer; a ";"
// or "{" in it makes it swallow what it holds; a brace in it opens text up
// to its matching "}"; any other "}" closes the block, and the group with it.
// It holds its closers inline: the lines of a large text are read with one
// each.
class GroupReader
{
public:
    enum class Step { Inside, ClosedByCloser, ClosedByBrace };

    GroupReader() = default;
    explicit GroupReader(const OpenGroup &group)
        : m_closers(group.closers.utf16(), group.closers.utf16() + group.closers.size())
        , m_braces(group.braces)
        , m_swallowing(group.swallowing)
    {
    }

    OpenGroup group() const
    {
        if (!isOpen())
            return {};
        return {QString(reinterpret_cast<const QChar *>(m_closers.constData()), m_closers.size()), m_braces,
                m_swallowing};
    }
    bool isOpen() const { return !m_closers.isEmpty(); }
    bool swallows() const { return m_swallowing; }

    void open(char16_t opener) { m_closers.append(closerOf(opener)); }
    void close() { *this = GroupReader(); }

    // c: a character after the group's opener, outside comments, strings
    // and unquoted urls. After a step that closes it, swallows() still says
    // whether it swallowed, until close().
    Step read(char16_t c)
    {
        if (m_braces > 0) {
            m_braces += c == u'{' ? 1 : c == u'}' ? -1 : 0;
            return Step::Inside;
        }
        switch (c) {
        case u'(':
        case u'[':
            open(c);
            return Step::Inside;
        case u')':
        case u']':
            if (m_closers.back() == c)
                m_closers.removeLast();
            return m_closers.isEmpty() ? Step::ClosedByCloser : Step::Inside;
        case u';':
            m_swallowing = true;
            return Step::Inside;
        case u'{':
            m_swallowing = true;
            m_braces = 1;
            return Step::Inside;
        case u'}':
            return Step::ClosedByBrace;
        default:
            return Step::Inside;
        }
    }

private:
    static char16_t closerOf(char16_t opener) { return opener == u'(' ? u')' : u']'; }

    QVarLengthArray<char16_t, 16> m_closers; // innermost last
    int m_braces = 0;
    bool m_swallowing = false;
};

// A "(" or "[" of a value that a ";" or a "{" finds still open takes them
// as its text, as the stylesheet reader does: the declarations and rules
// after it are the value's, up to the group's closer, else to the "}" that
// closes the block (braces in between pair up as text), on this line or a
// later one. Returns the group the line leaves open.
OpenGroup markSwallowed(QStringView line, const OpenGroup &carried, const Roles &comments, Roles &roles)
{
    const qsizetype n = line.size();
    GroupReader reader(carried);
    qsizetype opener = 0; // where the group open began, on this line
    for (qsizetype i = 0; i < n; ++i) {
        if (comments[i] == CodeColorRole::Comment)
            continue;
        const char16_t c = line[i].unicode();
        if (!reader.isOpen()) {
            const bool inValue = roles[i] == CodeColorRole::Value || roles[i] == CodeColorRole::VarReference;
            if ((c == u'(' || c == u'[') && inValue) {
                reader.open(c);
                opener = i;
            }
            continue;
        }
        switch (reader.read(c)) {
        case GroupReader::Step::Inside:
            break;
        case GroupReader::Step::ClosedByCloser:
            if (reader.swallows())
                mark(roles, opener, i + 1, CodeColorRole::Value);
            reader.close();
            break;
        case GroupReader::Step::ClosedByBrace:
            if (reader.swallows())
                mark(roles, opener, i, CodeColorRole::Value);
            reader.close();
            break;
        }
    }
    if (reader.swallows())
        mark(roles, opener, n, CodeColorRole::Value);
    return reader.group();
}

void markPunctuation(QStringView line, Roles &roles)
{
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
    Strings strings;
    Urls urls;
    LineColoring coloring;
    coloring.open = scanLine(line, context.open, &roles, &strings, &urls, 0, [](QChar) {});
    const Roles comments = roles;

    // The rules read the line with the insides of its strings and unquoted
    // urls blanked out, and the parentheses of those urls: nothing in them
    // opens or ends a block, a value, a selector or a group.
    QString blanked;
    if (!strings.isEmpty() || !urls.isEmpty()) {
        blanked = line.toString();
        for (const StringRange &string : std::as_const(strings)) {
            const qsizetype end = string.closed ? string.end - 1 : string.end;
            for (qsizetype i = string.carried ? string.start : string.start + 1; i < end; ++i)
                blanked[i] = u'x';
        }
        for (const UrlInside &url : std::as_const(urls)) {
            for (qsizetype i = url.start - 1; i < url.end; ++i)
                blanked[i] = u'x';
            if (url.end < blanked.size() && blanked[url.end] == u')')
                blanked[url.end] = u'x';
        }
    }
    const QStringView code = blanked.isNull() ? line : QStringView(blanked);
    markAtKeywords(code, roles);
    const SelectorMark selector = markSelector(code, context, roles);
    const qsizetype selectorEnd = selector.end;
    coloring.readsBlockFollows = selector.readsBlockFollows;
    markPropertyNames(code, context, selectorEnd == code.size() ? selectorEnd : 0, comments, roles);
    markVarReferences(code, roles);
    markValues(code, context, selectorEnd, roles);
    markPunctuation(code, roles);
    coloring.group = markSwallowed(code, context.group, comments, roles);
    // A string is one colour, that of its opening quote; one carried over
    // from the line before is a value's.
    for (const StringRange &string : std::as_const(strings))
        mark(roles, string.start, string.end, string.carried ? CodeColorRole::Value : roles[string.start]);
    for (qsizetype i = 0; i < roles.size(); ++i) {
        if (comments[i] == CodeColorRole::Comment)
            roles[i] = CodeColorRole::Comment;
    }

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

QList<std::pair<qsizetype, qsizetype>> closedStringsIn(QStringView line, OpenConstruct open)
{
    Strings strings;
    scanLine(line, open, nullptr, &strings, nullptr, 0, [](QChar) {});
    QList<std::pair<qsizetype, qsizetype>> closed;
    for (const StringRange &string : std::as_const(strings)) {
        if (string.closed && !string.carried)
            closed.append({string.start, string.end});
    }
    return closed;
}

qsizetype unquotedUrlEnd(QStringView text, qsizetype openParen)
{
    const auto isLineBreak = [](QChar ch) { return ch == u'\n' || ch == u'\r' || ch == u'\f'; };
    // The reader's rule for the name before the parenthesis, given nothing
    // after it: only what follows on this line is read here.
    if (!model::CSSTokenizer::url(text.first(openParen + 1), openParen))
        return -1;
    const qsizetype size = text.size();
    qsizetype i = openParen + 1;
    while (i < size && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < size && (text[i] == u'"' || text[i] == u'\''))
        return -1; // a function whose argument is a string
    for (; i < size && !isLineBreak(text[i]); ++i) {
        if (text[i] == u')')
            return i + 1;
        if (text[i] == u'\\' && i + 1 < size && !isLineBreak(text[i + 1]))
            ++i;
    }
    return i;
}

OpenConstruct openAfter(QStringView line, OpenConstruct open)
{
    return scanLine(line, open, nullptr, nullptr, nullptr, 0, [](QChar) {});
}

std::optional<LineEnd> lineEndWithoutColors(QStringView line, qsizetype from, const LineEnd &at)
{
    // The group carried in is followed as colorLine() follows it. A group
    // opened on this line is a value's or not as the colours say; one that
    // closes by its own closer with no ";" or brace in it leaves nothing
    // open and swallows nothing either way.
    GroupReader carried(at.group);
    GroupReader opened;
    bool undecided = false;
    const OpenConstruct open = scanLine(line, at.open, nullptr, nullptr, nullptr, from, [&](QChar ch) {
        const char16_t c = ch.unicode();
        if (undecided)
            return;
        if (carried.isOpen()) {
            if (carried.read(c) != GroupReader::Step::Inside)
                carried.close();
        } else if (opened.isOpen()) {
            const GroupReader::Step step = opened.read(c);
            if (step == GroupReader::Step::ClosedByBrace || opened.swallows())
                undecided = true;
            else if (step == GroupReader::Step::ClosedByCloser)
                opened.close();
        } else if (c == u'(' || c == u'[') {
            opened.open(c);
        }
    });
    if (undecided || opened.isOpen())
        return std::nullopt;
    return LineEnd{open, carried.group()};
}

StatementEnd statementEndIn(QStringView line)
{
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (!quote.isNull()) {
            if (ch == u'\\')
                ++i;
            else if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == u'(') {
            if (const qsizetype end = unquotedUrlEnd(line, i); end >= 0)
                i = end - 1;
            continue;
        }
        if (ch == u'"' || ch == u'\'')
            quote = ch;
        else if (ch == u'{')
            return StatementEnd::Block;
        else if (ch == u';' || ch == u'}')
            return StatementEnd::Other;
    }
    return StatementEnd::None;
}

QColor colorOf(CodeColorRole role, CodeAppearance appearance)
{
    const bool dark = appearance == CodeAppearance::Dark;
    switch (role) {
    case CodeColorRole::Plain:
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
