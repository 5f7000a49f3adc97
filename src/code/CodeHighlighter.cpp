#include "CodeHighlighter.h"

#include <QTextBlockUserData>
#include <QTextDocument>
#include <QTimer>

namespace velorin::code {

namespace {

constexpr int CommentOpenBit = 1;
constexpr int OpensBlockBit = 2;

// Marks a line coloured; a line without it is plain.
class ColoredMark : public QTextBlockUserData
{
public:
    bool colored = false;
};

// Whether a comment is still open at the end of line.
bool commentOpenAtEnd(QStringView line, bool inComment)
{
    qsizetype pos = 0;
    for (;;) {
        if (inComment) {
            const qsizetype close = line.indexOf(u"*/", pos);
            if (close < 0)
                return true;
            pos = close + 2;
            inComment = false;
        }
        const qsizetype open = line.indexOf(u"/*", pos);
        if (open < 0)
            return false;
        pos = open + 2;
        inComment = true;
    }
}

bool startsWithBrace(const QString &text)
{
    for (QChar ch : text) {
        if (!ch.isSpace())
            return ch == u'{';
    }
    return false;
}

} // namespace

CodeHighlighter::CodeHighlighter(QTextDocument *document, CodeAppearance appearance)
    : QSyntaxHighlighter(document)
    , m_appearance(appearance)
{
    // The document is coloured on the next turn of the event loop, with
    // these formats.
    updateFormats();
}

void CodeHighlighter::setAppearance(CodeAppearance appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    updateFormats();
    rehighlight();
}

void CodeHighlighter::setColorWindow(int firstBlock, int lastBlock)
{
    m_windowFirst = firstBlock;
    m_windowLast = lastBlock;
}

bool CodeHighlighter::isColored(const QTextBlock &block)
{
    const auto *mark = static_cast<const ColoredMark *>(block.userData());
    return mark && mark->colored;
}

void CodeHighlighter::colorWindow()
{
    QTextDocument *doc = document();
    if (!doc)
        return;
    for (QTextBlock block = doc->findBlockByNumber(m_windowFirst);
         block.isValid() && block.blockNumber() <= m_windowLast; block = block.next()) {
        if (!isColored(block))
            rehighlightBlock(block);
    }
}

void CodeHighlighter::updateFormats()
{
    for (size_t i = 0; i < m_formats.size(); ++i) {
        const QColor color = colorOf(CodeColorRole(i), m_appearance);
        m_formats[i] = QTextCharFormat();
        if (color.isValid())
            m_formats[i].setForeground(color);
    }
}

void CodeHighlighter::highlightBlock(const QString &text)
{
    const QTextBlock block = currentBlock();
    const QTextBlock next = block.next();
    const int previousState = previousBlockState();
    LineContext context;
    context.inComment = previousState >= 0 && (previousState & CommentOpenBit);
    context.firstLine = !block.previous().isValid();
    context.lastLine = !next.isValid();
    context.nextLineOpensBlock = next.isValid() && startsWithBrace(next.text());

    const int number = block.blockNumber();
    const bool wanted = number >= m_windowFirst && number <= m_windowLast;
    bool endsInComment = false;
    auto *mark = static_cast<ColoredMark *>(currentBlockUserData());
    if (wanted) {
        const LineColoring coloring = colorLine(text, context);
        for (const ColoredSpan &span : coloring.spans)
            setFormat(int(span.start), int(span.length), m_formats[size_t(span.role)]);
        endsInComment = coloring.endsInComment;
        if (!mark) {
            mark = new ColoredMark;
            setCurrentBlockUserData(mark);
        }
        mark->colored = true;
    } else {
        endsInComment = commentOpenAtEnd(text, context.inComment);
        if (mark)
            mark->colored = false;
    }

    const int oldState = currentBlockState();
    const int state = (endsInComment ? CommentOpenBit : 0) | (startsWithBrace(text) ? OpensBlockBit : 0);
    setCurrentBlockState(state);
    // The line before reads whether this one opens a block: colour it again
    // when that changed. Not from inside this call, which the highlighter
    // does not allow to recurse.
    const bool opensBlock = state & OpensBlockBit;
    const bool opened = oldState >= 0 && (oldState & OpensBlockBit);
    if (opensBlock != opened && block.previous().isValid() && (oldState >= 0 || opensBlock)) {
        const int previousNumber = block.blockNumber() - 1;
        QTimer::singleShot(0, this, [this, previousNumber] {
            if (QTextDocument *doc = document()) {
                const QTextBlock previous = doc->findBlockByNumber(previousNumber);
                if (previous.isValid())
                    rehighlightBlock(previous);
            }
        });
    }
}

} // namespace velorin::code
