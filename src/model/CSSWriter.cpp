// CSSFile::generateCSS() and CSSFile::nestedForm(): the model back to text.

#include "CSSFile.h"
#include "CSSNesting.h"
#include "CSSTokenizer.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace velorin::model {

namespace {

constexpr QStringView IndentUnit = u"    ";

// The writer's output: a QString written through a raw cursor, so that the
// many short appends cost a copy each and no bookkeeping.
class TextBuffer
{
public:
    explicit TextBuffer(qsizetype capacity)
    {
        m_text.resize(qMax<qsizetype>(capacity, 64));
        m_begin = m_text.data();
        m_cursor = m_begin;
        m_end = m_begin + m_text.size();
    }

    TextBuffer &operator+=(QStringView text)
    {
        reserve(text.size());
        std::copy(text.begin(), text.end(), m_cursor);
        m_cursor += text.size();
        return *this;
    }
    TextBuffer &operator+=(char16_t ch)
    {
        reserve(1);
        *m_cursor++ = QChar(ch);
        return *this;
    }

    qsizetype size() const { return m_cursor - m_begin; }
    QStringView sliced(qsizetype from) const { return QStringView(m_begin + from, m_cursor); }
    bool endsWith(char16_t ch) const { return m_cursor != m_begin && m_cursor[-1] == ch; }

    void insert(qsizetype position, char16_t ch)
    {
        reserve(1);
        std::copy_backward(m_begin + position, m_cursor, m_cursor + 1);
        m_begin[position] = QChar(ch);
        ++m_cursor;
    }

    QString take()
    {
        m_text.resize(size());
        m_begin = m_cursor = m_end = nullptr;
        return std::move(m_text);
    }

private:
    void reserve(qsizetype count)
    {
        if (m_end - m_cursor >= count)
            return;
        const qsizetype used = size();
        m_text.resize(qMax(2 * m_text.size(), used + count));
        m_begin = m_text.data();
        m_cursor = m_begin + used;
        m_end = m_begin + m_text.size();
    }

    QString m_text;
    QChar *m_begin = nullptr;
    QChar *m_cursor = nullptr;
    QChar *m_end = nullptr;
};

QStringView mediaConditionOf(const CSSRuleset &ruleset)
{
    const std::optional<QString> &media = ruleset.mediaQuery();
    return media ? QStringView(*media) : QStringView();
}

// What is still open at the end of a text, read with the parser's lexical
// rules.
struct OpenConstructs
{
    CSSToken last;         // the last token that is not whitespace
    CSSBodyScanner body;   // parentheses and braces as a rule body counts them
    int braces = 0;        // braces as the top level counts them (every one)
    bool sawBrace = false;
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
        if (token.kind == CSSTokenKind::OpenBrace) {
            ++open.braces;
            open.sawBrace = true;
        } else if (token.kind == CSSTokenKind::CloseBrace) {
            open.braces = qMax(0, open.braces - 1);
        }
        open.last = token;
    }
    return open;
}

// What closes a comment, string or escape that text leaves open at its end,
// so it cannot swallow the structure written after it. Only text cut off by
// the end of its file, or typed as a value, can be left open.
QString lexicalClosers(QStringView text, const OpenConstructs &open)
{
    const CSSToken &last = open.last;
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
    if (last.kind == CSSTokenKind::Other && atEnd && endsWithUnpairedBackslash(text.sliced(last.offset, last.length)))
        return QStringLiteral(" ");
    return {};
}

enum class Braces { Close, Leave };

// True when text leaves nothing open: every string and comment closes, no
// escape or brace is left waiting, and its parentheses pair up. Most
// declarations pass this quick look without being tokenized.
bool closesEverything(QStringView text)
{
    static constexpr auto interesting = [] {
        std::array<bool, 128> table{};
        for (char c : {'"', '\'', '\\', '{', '}', '/', '(', ')'})
            table[size_t(c)] = true;
        return table;
    }();
    int parens = 0;
    const qsizetype size = text.size();
    const QChar *chars = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c >= 0x80 || !interesting[c])
            continue;
        switch (c) {
        case u'"':
        case u'\'': {
            for (++i;; ++i) {
                if (i >= size)
                    return false;
                const char16_t inner = chars[i].unicode();
                if (inner == c)
                    break;
                if (inner == u'\\')
                    ++i;
                else if (inner == u'\n' || inner == u'\r' || inner == u'\f')
                    return false; // a string cut off by a line break: let the tokenizer look
            }
            break;
        }
        case u'\\':
            if (++i >= size)
                return false;
            break;
        case u'{':
        case u'}':
            return false;
        case u'/':
            if (i + 1 < size && chars[i + 1] == u'*') {
                const qsizetype close = text.indexOf(u"*/", i + 2);
                if (close < 0)
                    return false;
                i = close + 1;
            }
            break;
        case u'(':
            ++parens;
            break;
        case u')':
            parens = qMax(0, parens - 1);
            break;
        default:
            break;
        }
    }
    return parens == 0;
}

// After a selector, a media condition or a declaration (the characters
// written since `from`): close what it leaves open, braces opened inside
// parentheses (unless they are escaped afterwards) and then the parentheses.
void closeOpenConstructs(TextBuffer &out, qsizetype from, Braces braces = Braces::Close)
{
    const QStringView text = out.sliced(from);
    if (closesEverything(text))
        return;
    const OpenConstructs open = openConstructsOf(text);
    if (open.last.kind == CSSTokenKind::End)
        return;
    QString closers = lexicalClosers(text, open);
    for (int i = 0; braces == Braces::Close && i < open.body.openBraces(); ++i)
        closers += u'}';
    for (int i = 0; i < open.body.openParens(); ++i)
        closers += u')';
    out += closers;
}

// The offsets of the characters in text that would end a selector or media
// condition early: a brace, or a semicolon outside parentheses, that no
// string or comment protects.
QList<qsizetype> structuralCharacters(QStringView text)
{
    QList<qsizetype> offsets;
    CSSTokenizer tokenizer(text);
    int parens = 0;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        switch (token.kind) {
        case CSSTokenKind::OpenParen:
            ++parens;
            break;
        case CSSTokenKind::CloseParen:
            parens = qMax(0, parens - 1);
            break;
        case CSSTokenKind::OpenBrace:
        case CSSTokenKind::CloseBrace:
            offsets.append(token.offset);
            break;
        case CSSTokenKind::Semicolon:
            if (parens == 0)
                offsets.append(token.offset);
            break;
        default:
            break;
        }
    }
    return offsets;
}

// A selector or condition written at the top level or in an @media block gets
// a backslash before each character that would otherwise end it early. Only
// a selector that was read nested (where parentheses protect braces) and is
// written flat can hold one.
void escapeStructure(TextBuffer &out, qsizetype from)
{
    const QStringView text = out.sliced(from);
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch == u'{' || ch == u'}' || ch == u';'; }))
        return;
    const QList<qsizetype> offsets = structuralCharacters(out.sliced(from));
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        out.insert(from + offsets[i], u'\\');
}

class Writer
{
public:
    Writer(TextBuffer &out, const CSSRulesetList &rulesets)
        : m_out(out)
        , m_rulesets(rulesets)
    {
    }

    void writeDocument(const QStringList &header, const QStringList &trailer)
    {
        bool first = true;
        const auto beginPart = [&] {
            if (!first)
                m_out += u"\n\n";
            first = false;
        };

        if (!header.isEmpty()) {
            beginPart();
            writeCommentLines(header, 0);
        }
        const qsizetype count = m_rulesets.size();
        qsizetype i = 0;
        while (i < count) {
            const CSSRuleset &ruleset = *m_rulesets[i];
            beginPart();
            const QStringView media = mediaConditionOf(ruleset);
            if (media.isEmpty() && !ruleset.rawBlock() && ruleset.selector().startsWith(u'@')) {
                // A rule named like an at-rule (read inside "@media { … }")
                // would read back as that at-rule at the top level.
                m_out += u"@media {\n";
                i = writeBlock(i, 1, 0, std::nullopt, !ruleset.nestedParent());
                m_out += u"\n}";
                continue;
            }
            if (media.isEmpty()) {
                i = writeBlock(i, 0, 0, std::nullopt, !ruleset.nestedParent());
                continue;
            }
            // One @media block for the run of rules with exactly this condition.
            const QString condition = *ruleset.mediaQuery();
            m_out += u"@media ";
            const qsizetype conditionStart = m_out.size();
            m_out += condition;
            escapeStructure(m_out, conditionStart);
            closeOpenConstructs(m_out, conditionStart, Braces::Leave);
            m_out += u" {\n";
            bool firstItem = true;
            while (i < count && m_rulesets[i]->mediaQuery() == condition) {
                if (!firstItem)
                    m_out += u"\n\n";
                firstItem = false;
                const bool orphan = m_rulesets[i]->nestedParent().has_value();
                i = writeBlock(i, 1, 0, std::nullopt, !orphan);
            }
            m_out += u"\n}";
        }
        if (!trailer.isEmpty()) {
            beginPart();
            writeCommentLines(trailer, 0);
        }
        m_out += u'\n';
    }

private:
    void indent(int level)
    {
        for (int i = 0; i < level; ++i)
            m_out += IndentUnit;
    }

    void writeComment(QStringView comment)
    {
        m_out += comment;
        if (comment.startsWith(u"/*") && !(comment.size() >= 4 && comment.endsWith(u"*/")))
            m_out += u"*/";
    }

    // Comment lines joined by line breaks, no break after the last.
    void writeCommentLines(const QStringList &comments, int level)
    {
        for (qsizetype i = 0; i < comments.size(); ++i) {
            if (i > 0)
                m_out += u'\n';
            indent(level);
            writeComment(comments[i]);
        }
    }

    void writeLeadingComments(const QStringList &comments, int level)
    {
        for (const QString &comment : comments) {
            indent(level);
            writeComment(comment);
            m_out += u'\n';
        }
    }

    void writeRawBlock(const QString &raw, int level)
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype lineFeed = raw.indexOf(u'\n', from);
            const QStringView piece = QStringView(raw).sliced(from, (lineFeed < 0 ? raw.size() : lineFeed) - from);
            if (!piece.isEmpty())
                indent(level);
            m_out += piece;
            if (lineFeed < 0)
                break;
            m_out += u'\n';
            from = lineFeed + 1;
        }
        // A block cut off by the end of its file is closed here; complete
        // text passes unchanged.
        const OpenConstructs open = openConstructsOf(raw);
        m_out += lexicalClosers(raw, open);
        if (open.sawBrace) {
            for (int i = 0; i < open.braces; ++i)
                m_out += u"\n}";
        } else if (open.last.kind != CSSTokenKind::Semicolon) {
            m_out += u';';
        }
    }

    // Writes the ruleset at index with its leading comments, and, when
    // takeChildren is set, the rules nested in it that read back the same.
    // Returns the index of the first ruleset it did not write.
    // level counts indents; depth counts the rules around this one, which
    // the parser limits.
    qsizetype writeBlock(qsizetype index, int level, qsizetype depth, const std::optional<QString> &header,
                         bool takeChildren)
    {
        const CSSRuleset &ruleset = *m_rulesets[index];
        writeLeadingComments(ruleset.leadingComments(), level);
        if (const std::optional<QString> &raw = ruleset.rawBlock()) {
            writeRawBlock(*raw, level);
            return index + 1;
        }

        indent(level);
        const qsizetype headerStart = m_out.size();
        m_out += header ? *header : ruleset.selector();
        if (header) {
            closeOpenConstructs(m_out, headerStart);
        } else {
            escapeStructure(m_out, headerStart);
            closeOpenConstructs(m_out, headerStart, Braces::Leave);
        }
        m_out += u" {";

        for (const CSSProperty &property : ruleset.properties()) {
            for (const QString &comment : property.leadingComments) {
                m_out += u'\n';
                indent(level + 1);
                writeComment(comment);
            }
            m_out += u'\n';
            indent(level + 1);
            const qsizetype declarationStart = m_out.size();
            m_out += property.name;
            m_out += u": ";
            m_out += property.value;
            closeOpenConstructs(m_out, declarationStart);
            m_out += u';';
            if (property.trailingComment) {
                m_out += u' ';
                writeComment(*property.trailingComment);
            }
        }

        qsizetype next = index + 1;
        // Deeper than the parser follows nesting, children are written flat.
        if (takeChildren && depth < CSSNesting::MaxNestingDepth) {
            while (next < m_rulesets.size()) {
                const std::optional<QString> childHeader = nestedHeader(*m_rulesets[next], ruleset);
                if (!childHeader)
                    break;
                m_out += u'\n';
                next = writeBlock(next, level + 1, depth + 1, childHeader, true);
            }
        }

        for (const QString &comment : ruleset.footerComments()) {
            m_out += u'\n';
            indent(level + 1);
            writeComment(comment);
        }
        m_out += u'\n';
        indent(level);
        m_out += u'}';
        return next;
    }

    // Whether a nested selector reads back whole inside a rule body.
    static bool bodySafe(QStringView selector)
    {
        CSSTokenizer tokenizer(selector);
        CSSBodyScanner scanner;
        for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
            if (scanner.feed(token.kind) != CSSBodyScanner::Effect::Text)
                return false;
        }
        return scanner.openParens() == 0 && scanner.openBraces() == 0;
    }

    // How child is written inside parent's block, or nothing when it is not
    // a child of parent or cannot be written nested so that reading the text
    // back gives its selector and media condition; then it is written flat
    // after the parent, with the same meaning.
    static std::optional<QString> nestedHeader(const CSSRuleset &child, const CSSRuleset &parent)
    {
        if (child.rawBlock() || child.nestedParent() != parent.selector()
            || child.selector().size() > CSSNesting::MaxResolvedSelectorLength) {
            return std::nullopt;
        }
        const QStringView childMedia = mediaConditionOf(child);
        const QStringView parentMedia = mediaConditionOf(parent);

        if (childMedia == parentMedia) {
            std::optional<CSSRuleset::NestedFormMemo> &memo = child.nestedFormMemo();
            if (!memo || memo->selector != child.selector() || memo->parentSelector != parent.selector()) {
                std::optional<QString> form = CSSNesting::exactNestedForm(child.selector(), parent.selector());
                if (form && !bodySafe(*form))
                    form.reset();
                memo = CSSRuleset::NestedFormMemo{child.selector(), parent.selector(), std::move(form)};
            }
            return memo->form;
        }

        // The parent's own selector under a further condition: a nested
        // @media block.
        if (child.selector() != parent.selector() || childMedia.isEmpty())
            return std::nullopt;
        QStringView inner = childMedia;
        if (!parentMedia.isEmpty()) {
            const QString prefix = platform::concat({parentMedia, u" and "});
            if (!childMedia.startsWith(prefix))
                return std::nullopt;
            inner = childMedia.sliced(prefix.size());
        }
        const QString header = platform::concat({u"@media ", inner});
        QStringList comments;
        const QString reread = CSSNesting::normalizeWhitespace(header, CSSNesting::Comments::Drop,
                                                               CSSNesting::StrayBraces::Keep, &comments);
        const std::optional<QString> condition = CSSNesting::mediaConditionOf(reread);
        if (!comments.isEmpty() || !condition || !bodySafe(header)
            || CSSNesting::combineMediaConditions(parent.mediaQuery(), *condition) != childMedia) {
            return std::nullopt;
        }
        return header;
    }

    TextBuffer &m_out;
    const CSSRulesetList &m_rulesets;
};

} // namespace

QString CSSFile::generateCSS() const
{
    TextBuffer out(m_originalContent.size() + m_originalContent.size() / 4);
    Writer(out, m_rulesets).writeDocument(m_headerComments, m_trailerComments);
    return out.take();
}

QString CSSFile::nestedForm(QStringView childSelector, QStringView parent)
{
    return CSSNesting::nestedForm(childSelector, parent);
}

} // namespace velorin::model
