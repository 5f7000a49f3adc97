#include "CodeHighlighter.h"

#include <QTextDocument>
#include <QTimer>

namespace velorin::code {

namespace {

constexpr int CommentOpenBit = 1;
constexpr int OpensBlockBit = 2;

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

    const LineColoring coloring = colorLine(text, context);
    for (const ColoredSpan &span : coloring.spans)
        setFormat(int(span.start), int(span.length), m_formats[size_t(span.role)]);

    const int oldState = currentBlockState();
    const int state = (coloring.endsInComment ? CommentOpenBit : 0) | (startsWithBrace(text) ? OpensBlockBit : 0);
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
