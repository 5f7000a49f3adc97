#include "CodeHighlighter.h"

#include "CodeTextEdit.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace velorin::code {

namespace {

// A line's user state: whether a comment is open at its end (trusted only
// down to the watermark), whether its layout holds colours, and the inputs
// they were made with. -1, a new line's state, reads as nothing known.
constexpr int EndsInComment = 1 << 0;
constexpr int Colored = 1 << 1;
constexpr int StartsInComment = 1 << 2;
constexpr int BlockFollows = 1 << 3;
constexpr int FirstLine = 1 << 4;
constexpr int LastLine = 1 << 5;
constexpr int DarkPalette = 1 << 6;
constexpr int ContextBits = StartsInComment | BlockFollows | FirstLine | LastLine | DarkPalette;

// An edit of at most this many lines is coloured at once, inside the change
// the text view lays out anyway; a larger one as it comes into view.
constexpr int EagerLines = 64;

int stateOf(const QTextBlock &block)
{
    return qMax(0, block.userState());
}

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

// How far a selector list over several lines is followed to its "{".
constexpr int selectorLinesAhead = 64;

} // namespace

CodeHighlighter::CodeHighlighter(CodeTextEdit *edit, CodeAppearance appearance)
    : QObject(edit)
    , m_edit(edit)
    , m_document(edit->document())
    , m_appearance(appearance)
{
    updateFormats();
    m_blockCount = m_document->blockCount();
    connect(m_document, &QTextDocument::contentsChange, this, &CodeHighlighter::onContentsChange);
    // Before the text view paints, what it is about to show gets its colours.
    m_edit->viewport()->installEventFilter(this);
}

void CodeHighlighter::setAppearance(CodeAppearance appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    updateFormats();
    colorVisibleLines();
}

bool CodeHighlighter::isColored(const QTextBlock &block)
{
    return stateOf(block) & Colored;
}

bool CodeHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_edit->viewport())
        colorVisibleLines();
    return QObject::eventFilter(watched, event);
}

void CodeHighlighter::colorVisibleLines()
{
    if (m_coloring)
        return;
    QScopedValueRollback coloring(m_coloring, true);
    const auto [first, last] = m_edit->visibleBlocks();
    int number = first;
    for (QTextBlock block = m_document->findBlockByNumber(first); block.isValid() && number <= last;
         block = block.next(), ++number) {
        const int context = contextBits(block);
        const int state = stateOf(block);
        if (!(state & Colored) || (state & ContextBits) != context)
            colorLine(block, context);
    }
}

void CodeHighlighter::onContentsChange(int position, int removed, int added)
{
    Q_UNUSED(removed);
    QTextBlock first = m_document->findBlock(position);
    if (!first.isValid())
        first = m_document->lastBlock();
    QTextBlock last = m_document->findBlock(position + added);
    if (!last.isValid())
        last = m_document->lastBlock();
    const int firstNumber = first.blockNumber();
    const int blockCount = m_document->blockCount();
    // Within one line, with no line added or removed, the lines below stay
    // where they were and read as before if the line still ends the same.
    const bool withinLine = first == last && blockCount == m_blockCount;
    m_blockCount = blockCount;
    const int knownBefore = m_knownThrough;
    const int endedBefore = withinLine && firstNumber <= knownBefore ? stateOf(first) & EndsInComment : -1;
    m_knownThrough = qMin(m_knownThrough, firstNumber - 1);

    // The changed lines' colours and end states no longer hold. (Lines a
    // change makes are new and know nothing already: this walk is cheap
    // even over a whole new text.)
    int count = 0;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        block.setUserState(-1);
        ++count;
        if (block == last)
            break;
    }
    // A small edit where the comment state is known is coloured right away,
    // within the change the view lays out; anything else when it is shown.
    if (count <= EagerLines && m_knownThrough >= firstNumber - 1) {
        QScopedValueRollback coloring(m_coloring, true);
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            colorLine(block, contextBits(block));
            if (block == last)
                break;
        }
        // The line before reads whether this one begins with "{".
        if (const QTextBlock previous = first.previous(); previous.isValid() && isColored(previous)) {
            const int context = contextBits(previous);
            if ((stateOf(previous) & ContextBits) != context)
                colorLine(previous, context);
        }
        if (endedBefore >= 0 && (stateOf(last) & EndsInComment) == endedBefore) {
            m_knownThrough = qMax(m_knownThrough, knownBefore);
            return;
        }
    }
    // The lines below may read differently now (a comment opened or closed
    // out of view, lines moved): the view checks the lines it shows.
    m_edit->viewport()->update();
}

bool CodeHighlighter::inCommentBefore(const QTextBlock &block)
{
    const QTextBlock previous = block.previous();
    if (!previous.isValid())
        return false;
    const int previousNumber = block.blockNumber() - 1;
    if (m_knownThrough < previousNumber) {
        // Carry the comment state down from the last line that knows it.
        int number = m_knownThrough + 1;
        QTextBlock line = number == 0 ? m_document->firstBlock() : m_document->findBlockByNumber(number);
        bool open = number > 0 && (stateOf(line.previous()) & EndsInComment);
        for (; line.isValid() && number <= previousNumber; line = line.next(), ++number) {
            open = commentOpenAtEnd(line.text(), open);
            line.setUserState((stateOf(line) & ~EndsInComment) | (open ? EndsInComment : 0));
        }
        m_knownThrough = previousNumber;
    }
    return stateOf(previous) & EndsInComment;
}

bool CodeHighlighter::blockFollows(const QTextBlock &block)
{
    QTextBlock next = block.next();
    for (int i = 0; i < selectorLinesAhead && next.isValid(); ++i, next = next.next()) {
        switch (statementEndIn(next.text())) {
        case StatementEnd::Block:
            return true;
        case StatementEnd::Other:
            return false;
        case StatementEnd::None:
            break;
        }
    }
    return false;
}

int CodeHighlighter::contextBits(const QTextBlock &block)
{
    const QTextBlock next = block.next();
    int bits = m_appearance == CodeAppearance::Dark ? DarkPalette : 0;
    if (!block.previous().isValid())
        bits |= FirstLine;
    if (!next.isValid())
        bits |= LastLine;
    else if (blockFollows(block))
        bits |= BlockFollows;
    if (inCommentBefore(block))
        bits |= StartsInComment;
    return bits;
}

void CodeHighlighter::colorLine(QTextBlock block, int context)
{
    LineContext lineContext;
    lineContext.inComment = context & StartsInComment;
    lineContext.firstLine = context & FirstLine;
    lineContext.lastLine = context & LastLine;
    lineContext.blockFollows = context & BlockFollows;
    const LineColoring coloring = code::colorLine(block.text(), lineContext);

    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(coloring.spans.size());
    for (const ColoredSpan &span : coloring.spans)
        ranges.append({int(span.start), int(span.length), m_formats[size_t(span.role)]});
    block.layout()->setFormats(ranges);
    // Lays the line out again with its colours (within a change of the
    // text, together with that change).
    m_document->markContentsDirty(block.position(), block.length());

    block.setUserState((coloring.endsInComment ? EndsInComment : 0) | Colored | context);
    const int number = block.blockNumber();
    if (m_knownThrough == number - 1)
        m_knownThrough = number;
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

} // namespace velorin::code
