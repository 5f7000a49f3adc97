#include "SelectorWhitespace.h"

#include "CSSBodyScanner.h"
#include "CSSTokenizer.h"
#include "SelectorText.h"
#include "platform/Text.h"

#include <cstring>
#include <optional>

namespace velorin::model::CSSNesting {

using namespace detail;
using platform::trimmedSpacesAndLineBreaks;

namespace {

// normalizeWhitespace() for text that holds no comment, url, string cut off,
// backslash before a line break or at the end, nor (when they are dropped)
// "}": each run of whitespace becomes one space, the rest is copied as it
// stands, a character at a time. Nothing for any other text.
std::optional<QString> collapsedWhitespace(QStringView text, StrayBraces strayBraces)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    // Every run of whitespace gets shorter or stays, nothing else grows.
    QString out(size, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *to = begin;
    bool pendingSpace = false;
    for (qsizetype i = 0; i < size;) {
        // Up to the next character that may need a look, all is copied at
        // once.
        if (const qsizetype next = CSSTokenizer::nextCandidate(text, i, CSSTokenizer::Spaces::End); next > i) {
            if (pendingSpace && to != begin)
                *to++ = u' ';
            pendingSpace = false;
            std::memcpy(to, chars + i, size_t(next - i) * sizeof(char16_t));
            to += next - i;
            i = next;
            continue;
        }
        const char16_t c = chars[i];
        qsizetype length = 1;
        switch (c) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
            pendingSpace = true;
            ++i;
            continue;
        case u'/':
            if (i + 1 < size && chars[i + 1] == u'*')
                return std::nullopt;
            break;
        case u'}':
            if (strayBraces == StrayBraces::Drop)
                return std::nullopt;
            break;
        case u'\\':
            if (i + 1 >= size || chars[i + 1] == u'\n' || chars[i + 1] == u'\r' || chars[i + 1] == u'\f')
                return std::nullopt;
            length = 2;
            break;
        case u'"':
        case u'\'': {
            const StringExtent string = stringExtent(chars, size, i);
            if (!string.terminated)
                return std::nullopt;
            length = string.end - i;
            break;
        }
        case u'(':
            if (i >= 3 && (chars[i - 1] | 0x20) == u'l' && CSSTokenizer::url(text, i))
                return std::nullopt;
            break;
        default:
            break;
        }
        if (pendingSpace && to != begin)
            *to++ = u' ';
        pendingSpace = false;
        std::memcpy(to, chars + i, size_t(length) * sizeof(char16_t));
        to += length;
        i += length;
    }
    const QStringView written(begin, to);
    const QStringView trimmed = trimmedKeepingEscapes(written);
    QString result;
    if (trimmed.size() == written.size()) {
        out.truncate(written.size());
        // Kept by the model as a selector or condition: no room to spare.
        out.squeeze();
        result = std::move(out);
    } else {
        result = trimmed.toString();
    }
    // What the tokenizer's reading adds at the end cannot happen here: a line
    // break is never escaped, and a backslash always escapes something.
    Q_ASSERT(!result.endsWith(u'\n') && !endsWithUnpairedBackslash(result));
    return result;
}

} // namespace

QString normalizeWhitespace(QStringView text, Comments comments, StrayBraces strayBraces, QStringList *droppedComments)
{
    // Most selectors only need the space before their brace trimmed.
    const QStringView trimmed = trimmedSpacesAndLineBreaks(text);
    if (isPlain(trimmed, NormalForm))
        return trimmed.toString();
    if (std::optional<QString> collapsed = collapsedWhitespace(text, strayBraces))
        return *std::move(collapsed);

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

bool isNormal(QStringView text)
{
    return !text.isEmpty() && isPlain(text, NormalForm) && plainIsTrimmed(text);
}

QString closeGroups(QString text)
{
    CSSBodyScanner groups;
    CSSToken last;
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind != CSSTokenKind::OpenBrace && token.kind != CSSTokenKind::CloseBrace)
            groups.feed(token.kind);
        last = token;
    }
    if (last.kind == CSSTokenKind::Url && !last.terminated) {
        // A backslash at the end would escape the ")": it escapes a space.
        if (endsWithUnpairedBackslash(QStringView(text).sliced(last.offset, last.length)))
            text += u' ';
        text += u')';
    }
    text += groups.groupClosers();
    return text;
}

} // namespace velorin::model::CSSNesting
