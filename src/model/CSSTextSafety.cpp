#include "CSSTextSafety.h"

#include "CSSBodyScanner.h"
#include "CSSTokenizer.h"

#include <QVarLengthArray>

#include <optional>

namespace velorin::model {

namespace {

// What is still open at the end of a text, read with the parser's lexical
// rules.
struct OpenConstructs
{
    CSSToken last;       // the last token that is not whitespace
    CSSBodyScanner body; // parentheses and braces as a rule body counts them
    int braces = 0;      // braces as the top level counts them (every one)
};

OpenConstructs openConstructsOf(QStringView text)
{
    OpenConstructs open;
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace)
            continue;
        // Inside a declaration every brace is text: one at the top of a
        // value can only come from a rule nested too deep to be split out.
        open.body.feed(token.kind, CSSBodyScanner::NestedRules::AsText);
        if (token.kind == CSSTokenKind::OpenBrace)
            ++open.braces;
        else if (token.kind == CSSTokenKind::CloseBrace)
            open.braces = qMax(0, open.braces - 1);
        open.last = token;
    }
    return open;
}

} // namespace

bool changesStructureWhenWritten(QStringView text, TextRole role)
{
    // The parser splits a declaration at its first colon, wherever it stands.
    if (role == TextRole::PropertyName && text.contains(u':'))
        return true;

    CSSBodyScanner groups; // parentheses and brackets; braces are counted here
    int textBraces = 0;    // braces opened inside groups of a value
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        switch (token.kind) {
        case CSSTokenKind::Comment:
        case CSSTokenKind::String:
            // An unclosed string ends before a line break, so one can be open
            // in the middle of the text too.
            if (!token.terminated)
                return true;
            break;
        case CSSTokenKind::OpenParen:
        case CSSTokenKind::CloseParen:
        case CSSTokenKind::OpenBracket:
        case CSSTokenKind::CloseBracket:
            if (textBraces == 0)
                groups.feed(token.kind);
            break;
        case CSSTokenKind::Semicolon:
            if (groups.openGroups() == 0)
                return true;
            break;
        case CSSTokenKind::OpenBrace:
            // In a rule body a brace inside a group opens a block that stays
            // text up to its matching "}" (url(data:…{…})).
            if (role != TextRole::PropertyValue || groups.openGroups() == 0)
                return true;
            ++textBraces;
            break;
        case CSSTokenKind::CloseBrace:
            // Anything but the end of such a block closes the rule's.
            if (role != TextRole::PropertyValue || textBraces == 0)
                return true;
            --textBraces;
            break;
        case CSSTokenKind::Other:
            if (token.end() == text.size() && endsWithUnpairedBackslash(tokenizer.textOf(token)))
                return true;
            break;
        default:
            break;
        }
    }
    // A name is read up to its colon: a group left open in it would hold
    // the colon the writer puts after it.
    return textBraces > 0 || (role == TextRole::PropertyName && groups.openGroups() > 0);
}

bool closesEverything(QStringView text)
{
    // The closer of each parenthesis and bracket open, however deep: the
    // writer checks with this that what it writes as read closes.
    QVarLengthArray<char16_t, 64> groups;
    const qsizetype size = text.size();
    const QChar *chars = text.data();
    for (qsizetype i = 0;; ++i) {
        // Quotes, backslashes, braces, semicolons, slashes and parentheses.
        i = CSSTokenizer::nextCandidate(text, i, CSSTokenizer::Spaces::Plain);
        if (i >= size)
            break;
        const char16_t c = chars[i].unicode();
        switch (c) {
        case u'"':
        case u'\'': {
            // Read as the tokenizer reads it; one cut off by a line break or
            // the end leaves it open.
            const CSSTokenizer::StringExtent string = CSSTokenizer::string(text, i);
            if (!string.terminated)
                return false;
            i = string.end - 1;
            break;
        }
        case u'\\':
            if (++i >= size)
                return false;
            break;
        case u'{':
        case u'}':
        case u';':
            return false;
        case u'/':
            if (i + 1 < size && chars[i + 1] == u'*') {
                const qsizetype close = CSSTokenizer::commentClose(text, i + 2);
                if (close < 0)
                    return false;
                i = close + 1;
            }
            break;
        case u'(':
            if (const std::optional<CSSTokenizer::UrlExtent> url =
                    i >= 3 && (chars[i - 1].unicode() | 0x20) == u'l' ? CSSTokenizer::url(text, i) : std::nullopt) {
                if (!url->terminated)
                    return false;
                i = url->end - 1;
                break;
            }
            groups.append(u')');
            break;
        case u'[':
            groups.append(u']');
            break;
        case u')':
        case u']':
            // A closer of another group, or of none, is text.
            if (!groups.isEmpty() && groups.back() == c)
                groups.removeLast();
            break;
        default:
            break;
        }
    }
    return groups.isEmpty();
}

bool leavesOpen(QStringView text)
{
    if (CSSTokenizer::nextCandidate(text, 0, CSSTokenizer::Spaces::Plain) >= text.size())
        return false;
    CSSTokenizer tokenizer(text);
    CSSBodyScanner scanner;
    CSSToken last;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        scanner.feed(token.kind, CSSBodyScanner::NestedRules::AsText);
        if (!token.terminated)
            return true;
        last = token;
    }
    return scanner.openGroups() > 0 || scanner.openBraces() > 0
        || (last.kind == CSSTokenKind::Other && endsWithUnpairedBackslash(tokenizer.textOf(last)));
}

QString lexicalClosers(QStringView text, const CSSToken &last)
{
    const bool atEnd = last.end() == text.size();
    if (last.kind == CSSTokenKind::Comment && !last.terminated)
        return QStringLiteral("*/");
    if (last.kind == CSSTokenKind::String && !last.terminated && atEnd) {
        // An escaped line break continues a string without adding to it.
        QString closers;
        if (endsWithUnpairedBackslash(text.sliced(last.offset + 1, last.length - 1)))
            closers += u'\n';
        closers += text[last.offset];
        return closers;
    }
    if (last.kind == CSSTokenKind::Url && !last.terminated) {
        // A backslash at the end would escape the ")": it escapes a space.
        return endsWithUnpairedBackslash(text.sliced(last.offset, last.length)) ? QStringLiteral(" )")
                                                                                : QStringLiteral(")");
    }
    if (last.kind == CSSTokenKind::Other && atEnd && endsWithUnpairedBackslash(text.sliced(last.offset, last.length)))
        return QStringLiteral(" ");
    return {};
}

QString closersOf(QStringView text, OpenBraces braces)
{
    if (closesEverything(text))
        return {};
    const OpenConstructs open = openConstructsOf(text);
    if (open.last.kind == CSSTokenKind::End)
        return {};
    QString closers = lexicalClosers(text, open.last);
    for (int i = 0; braces == OpenBraces::Close && i < open.body.openBraces(); ++i)
        closers += u'}';
    closers += open.body.groupClosers();
    return closers;
}

int openBracesAtEnd(QStringView text)
{
    return openConstructsOf(text).braces;
}

QList<qsizetype> structuralCharacters(QStringView text)
{
    QList<qsizetype> offsets;
    CSSTokenizer tokenizer(text);
    CSSBodyScanner groups;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        switch (token.kind) {
        case CSSTokenKind::OpenBrace:
        case CSSTokenKind::CloseBrace:
            offsets.append(token.offset);
            break;
        case CSSTokenKind::Semicolon:
            if (groups.openGroups() == 0)
                offsets.append(token.offset);
            break;
        default:
            groups.feed(token.kind);
            break;
        }
    }
    return offsets;
}

QList<qsizetype> statementStructure(QStringView text)
{
    QList<qsizetype> offsets;
    CSSTokenizer tokenizer(text);
    CSSBodyScanner scanner;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (scanner.feed(token.kind) != CSSBodyScanner::Effect::Text)
            offsets.append(token.offset);
    }
    return offsets;
}

} // namespace velorin::model
