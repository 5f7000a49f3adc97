/*
 * Shows code in a QPlainTextEdit with a strip of line numbers painted beside it. The strip lies in
 * the viewport's left margin, whose width follows the number of digits in the line count, so block
 * count changes, prepareForLines() and resizing all lead to its geometry. Scrolling and repaint
 * requests of the text are passed on to the strip, which asks the editor to paint it from the same
 * block geometry. Focus and key events are turned into signals that tell the owner when typed text
 * must be taken over.
 */
#include "CodeTextEdit.h"

#include "look/Fonts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace velorin::code {

namespace {

constexpr int MinimumGutterWidth = 40;
constexpr int NumberPadding = 8;

QFont codeFont(int pixelSize)
{
    return velorin::look::monospaceFont(pixelSize);
}

// Divides by ten until one digit is left: 9 gives 1, 10 gives 2, 1234 gives 4. Zero gives 1.
int digitCount(int number)
{
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

class CodeTextEdit::Gutter : public QWidget
{
public:
    explicit Gutter(CodeTextEdit *editor)
        : QWidget(editor)
        , m_editor(editor)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintGutter(event); }

private:
    CodeTextEdit *m_editor; // not owned: the parent
};

CodeTextEdit::CodeTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_gutter(new Gutter(this))
{
    setFont(codeFont(12));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(NumberPadding);
    // Four spaces wide, measured in the font set above, so setFont() has to come first.
    setTabStopDistance(fontMetrics().horizontalAdvance(u' ') * 4);
    // Code reads left to right whatever its script: a line is not turned
    // around because a selector begins with a Hebrew or Arabic letter, nor
    // the view mirrored in a right-to-left language.
    setLayoutDirection(Qt::LeftToRight);
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    connect(document(), &QTextDocument::blockCountChanged, this, &CodeTextEdit::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeTextEdit::updateGutter);
    // Nothing has signalled a block count yet, so the first width is set by hand.
    updateGutterWidth();
}

// Measures a row of nines, one for each digit. If a nine were 7 pixels wide, 999 lines would need
// 21 + 16 = 37 and get the minimum of 40, and 10000 lines would get 35 + 16 = 51.
int CodeTextEdit::gutterWidthFor(int lineCount, const QFontMetrics &numberMetrics)
{
    const int digits = digitCount(qMax(1, lineCount));
    const int numbers = numberMetrics.horizontalAdvance(QString(digits, u'9'));
    return qMax(MinimumGutterWidth, numbers + 2 * NumberPadding);
}

QFont CodeTextEdit::numberFont() const
{
    return codeFont(11);
}

CodeAppearance CodeTextEdit::appearanceOf(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so 128 splits it in the middle.
    return palette.color(QPalette::Window).lightness() < 128 ? CodeAppearance::Dark : CodeAppearance::Light;
}

std::pair<int, int> CodeTextEdit::visibleBlocks() const
{
    const QTextBlock first = firstVisibleBlock();
    if (!first.isValid())
        return {0, 0};
    const int height = viewport()->height();
    const QPointF offset = contentOffset();
    QTextBlock last = first;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // Set before the test below, so a block that starts just under the viewport still ends the
        // range.
        last = block;
        if (blockBoundingGeometry(block).translated(offset).top() > height)
            break;
    }
    return {first.blockNumber(), last.blockNumber()};
}

void CodeTextEdit::prepareForLines(int lineCount)
{
    m_reservedLines = lineCount;
    setGutterFor(qMax(lineCount, document()->blockCount()));
    // Counts one screen line for each line, the least the text can take, since wrapping only adds
    // more. The product is made in 64 bits because a large line count times the spacing can exceed
    // an int.
    if (qint64(lineCount) * fontMetrics().lineSpacing() > viewport()->height()) {
        verticalScrollBar()->setRange(0, lineCount);
        // The scroll area shows a scroll bar whose range grew only on the
        // next turn of the event loop; setting the policy lays it out now.
        setVerticalScrollBarPolicy(verticalScrollBarPolicy());
    }
}

void CodeTextEdit::updateGutterWidth()
{
    const int blockCount = document()->blockCount();
    // The reservation ends once the document has caught up. With 1200 lines reserved, 300 arrived
    // lines still get a four-digit gutter; after 1200 have arrived, deleting down to 900 may
    // narrow it to three.
    if (blockCount >= m_reservedLines)
        m_reservedLines = 0;
    setGutterFor(qMax(blockCount, m_reservedLines));
}

void CodeTextEdit::setGutterFor(int lineCount)
{
    // Only a change in the number of digits moves the text.
    const int digits = digitCount(qMax(1, lineCount));
    // m_gutterDigits starts at 0 and a count has at least one digit, so the first call gets past
    // this test.
    if (digits == m_gutterDigits)
        return;
    m_gutterDigits = digits;
    m_gutterWidth = gutterWidthFor(lineCount, QFontMetrics(numberFont()));
    // The new width is stored before this call, because changing the margins can resize the
    // viewport and so reach resizeEvent(), which reads m_gutterWidth.
    setViewportMargins(m_gutterWidth, 0, 0, 0);
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), m_gutterWidth, area.height()));
}

void CodeTextEdit::updateGutter(const QRect &rect, int dy)
{
    // A scroll shifts the numbers already painted and repaints only the strip that is uncovered;
    // otherwise the rows of the changed rectangle are painted again, over the gutter's full width.
    if (dy != 0)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void CodeTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), m_gutterWidth, area.height()));
}

void CodeTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_gutter->update();
        Q_EMIT appearanceChanged();
    }
}

bool CodeTextEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto modifiers = static_cast<QKeyEvent *>(event)->modifiers();
        // Shift alone is left out, as it only types capitals and the like. The event is not
        // accepted here; the base class decides about it.
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            Q_EMIT commandMayRun();
    }
    return QPlainTextEdit::event(event);
}

void CodeTextEdit::focusOutEvent(QFocusEvent *event)
{
    Q_EMIT commandMayRun();
    QPlainTextEdit::focusOutEvent(event);
    // Opening a popup menu emits commandMayRun() but not editingEnded(), since the user is
    // expected back.
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT editingEnded();
}

void CodeTextEdit::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    const QRect region = event->rect();
    painter.fillRect(region, palette().color(QPalette::Base));
    const bool dark = appearance() == CodeAppearance::Dark;
    painter.fillRect(QRectF(m_gutterWidth - 0.5, region.top(), 0.5, region.height()),
                     dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 20));

    painter.setFont(numberFont());
    QColor numberColor = palette().color(QPalette::Text);
    numberColor.setAlphaF(0.5f);
    painter.setPen(numberColor);
    const QFontMetrics metrics(numberFont());
    const int right = m_gutterWidth - NumberPadding;

    QTextBlock block = firstVisibleBlock();
    const QPointF offset = contentOffset();
    while (block.isValid()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        // Blocks follow each other downwards, so nothing after this one can touch the region.
        if (bounds.top() > region.bottom())
            break;
        // A text that ends with a line break has an empty last line with no
        // number.
        const bool emptyLast = !block.next().isValid() && block.length() <= 1 && block.blockNumber() > 0;
        // A block's length counts its separator, so an empty block has length 1. The test for a
        // block number above 0 keeps the number 1 on an empty document.
        if (block.isVisible() && bounds.bottom() >= region.top() && !emptyLast) {
            const QTextLayout *layout = block.layout();
            // Takes the first screen line's height, because the bounds of a wrapped block span all
            // its screen lines and would put the number in their middle. A block not laid out yet
            // falls back to its bounds.
            const qreal lineHeight = layout && layout->lineCount() > 0 ? layout->lineAt(0).height() : bounds.height();
            const qreal lineTop = bounds.top() + (layout && layout->lineCount() > 0 ? layout->lineAt(0).y() : 0);
            const QString number = QString::number(block.blockNumber() + 1);
            // Centres the number on that screen line and goes down to the baseline, where
            // drawText() starts: with a line of 18, metrics of 14 and an ascent of 11, it is 2 +
            // 11 = 13 below the line's top.
            const qreal y = lineTop + (lineHeight - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(QPointF(right - metrics.horizontalAdvance(number), y), number);
        }
        block = block.next();
    }
}

} // namespace velorin::code
