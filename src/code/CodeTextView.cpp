#include "CodeTextView.h"

#include "CodeTextAccessible.h"
#include "CodeTextAccessibleEvents.h"
#include "DocumentText.h"
#include "TextMotion.h"
#include "look/Fonts.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <limits>

namespace velorin::code {

namespace {

constexpr int MinimumGutterWidth = 40;
constexpr int NumberPadding = 8;
// Around the text: left of it (after the gutter), above it and right of it.
constexpr int TextMargin = 8;
constexpr int AutoScrollInterval = 50; // ms

int digitCount(qsizetype number)
{
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

// Whether a key's text is something to type.
bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl with Alt is AltGr on some keyboards, which types characters.
    if ((modifiers & Qt::MetaModifier)
        || ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)))
        return false;
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isPrint(c))
            return false;
    }
    return true;
}

bool clipboardStandsInForSelection = false;

// The clipboard a selection is published to and a middle click pastes
// from: the platform's selection clipboard, where it has one.
std::optional<QClipboard::Mode> selectionClipboard()
{
    if (clipboardStandsInForSelection)
        return QClipboard::Clipboard;
    if (QGuiApplication::clipboard()->supportsSelection())
        return QClipboard::Selection;
    return std::nullopt;
}

struct KeyMove
{
    QKeySequence::StandardKey key;
    int move; // CodeTextView's private Move, as a number
    bool select;
};

} // namespace

class CodeTextView::Gutter : public QWidget
{
public:
    explicit Gutter(CodeTextView *view)
        : QWidget(view)
        , m_view(view)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override { m_view->paintGutter(event); }

private:
    CodeTextView *m_view; // not owned: the parent
};

CodeTextView::CodeTextView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_colors(&m_store)
    , m_gutter(new Gutter(this))
    , m_layouts(&m_store, &m_colors)
{
    CodeTextAccessible::install();
    m_gutter->setObjectName(QStringLiteral("lineNumbers"));
    setFont(look::monospaceFont(12));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Code reads left to right whatever its script or the language of the
    // application.
    setLayoutDirection(Qt::LeftToRight);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    m_layouts.setFont(font(), fontMetrics().lineSpacing());
    m_layouts.setWidth(textWidth());
    m_layouts.setAppearance(appearance());
    verticalScrollBar()->setSingleStep(1);
    updateGutterWidth();
}

CodeTextView::~CodeTextView() = default;

// --- Layout ------------------------------------------------------------------

int CodeTextView::textWidth() const
{
    return qMax(1, viewport()->width() - 2 * TextMargin);
}

int CodeTextView::pageScreenLines() const
{
    return qMax(1, (viewport()->height() - TextMargin) / m_layouts.lineHeight());
}

std::optional<QList<ColoredSpan>> CodeTextView::shownColors(qsizetype line) const
{
    return m_layouts.shownColors(line);
}

void CodeTextView::trimLayouts(qsizetype first, qsizetype last) const
{
    // The cache holds about the lines in view and a page either side, so
    // walking it costs what painting does.
    const qsizetype margin = pageScreenLines() + 8;
    m_layouts.keepOnly(first - margin, last + margin);
}

QString CodeTextView::preeditOn(qsizetype line) const
{
    if (m_preedit.isEmpty() || m_store.lineAt(m_position) != line)
        return {};
    return m_preedit;
}

void CodeTextView::syncPreedit()
{
    const qsizetype line = m_store.lineAt(m_position);
    m_layouts.setPreedit(line, m_position - m_store.lineStart(line), m_preedit);
}

// --- Screen lines and scrolling --------------------------------------------

CodeTextView::ScreenLine CodeTextView::screenLineOf(qsizetype position) const
{
    const qsizetype line = m_store.lineAt(position);
    const QTextLayout *layout = m_layouts.geometry(line);
    qsizetype column = position - m_store.lineStart(line);
    if (!m_preedit.isEmpty() && position == m_position)
        column += m_preeditCursor;
    const QTextLine screenLine = layout->lineForTextPosition(int(column));
    return {line, screenLine.isValid() ? screenLine.lineNumber() : qMax(0, layout->lineCount() - 1)};
}

CodeTextView::ScreenLine CodeTextView::forward(ScreenLine from, qsizetype count) const
{
    const qsizetype lastLine = m_store.lineCount() - 1;
    ScreenLine at = from;
    while (count > 0) {
        const qsizetype inLine = m_layouts.screenLineCount(at.line);
        const qsizetype left = inLine - 1 - at.sub;
        if (count <= left) {
            at.sub += count;
            return at;
        }
        if (at.line >= lastLine) {
            at.sub = inLine - 1;
            return at;
        }
        count -= left + 1;
        ++at.line;
        at.sub = 0;
    }
    return at;
}

CodeTextView::ScreenLine CodeTextView::backward(ScreenLine from, qsizetype count) const
{
    ScreenLine at = from;
    while (count > 0) {
        if (count <= at.sub) {
            at.sub -= count;
            return at;
        }
        if (at.line == 0) {
            at.sub = 0;
            return at;
        }
        count -= at.sub + 1;
        --at.line;
        at.sub = m_layouts.screenLineCount(at.line) - 1;
    }
    return at;
}

CodeTextView::ScreenLine CodeTextView::lastTop() const
{
    if (!m_lastTop) {
        const qsizetype lastLine = m_store.lineCount() - 1;
        const ScreenLine end{lastLine, m_layouts.screenLineCount(lastLine) - 1};
        m_lastTop = backward(end, pageScreenLines() - 1);
    }
    return *m_lastTop;
}

void CodeTextView::setTop(ScreenLine top)
{
    const ScreenLine limit = lastTop();
    if (top > limit && !(m_reservedLines > m_store.lineCount() && top.line < m_store.lineCount()))
        top = limit;
    top.line = qBound<qsizetype>(0, top.line, m_store.lineCount() - 1);
    top.sub = qBound<qsizetype>(0, top.sub, m_layouts.screenLineCount(top.line) - 1);
    if (top.line == m_topLine && top.sub == m_topSubLine)
        return;
    m_topLine = top.line;
    m_topSubLine = top.sub;
    {
        const QScopedValueRollback guard(m_settingScroll, true);
        verticalScrollBar()->setValue(int(qMin<qsizetype>(m_topLine, std::numeric_limits<int>::max())));
    }
    viewport()->update();
    m_gutter->update();
}

void CodeTextView::scrollByScreenLines(qsizetype count)
{
    const ScreenLine top{m_topLine, m_topSubLine};
    setTop(count >= 0 ? forward(top, count) : backward(top, -count));
}

void CodeTextView::updateScrollRange()
{
    const qsizetype lines = qMax(m_store.lineCount(), m_reservedLines);
    // While lines are still to come, the range is for the lines reserved:
    // where the last page begins is found once the last line is in (each
    // piece of a text that arrives would otherwise lay out a page again).
    // The scroll bar counts in ints; a text of more lines than that cannot
    // be stored anyway.
    const qsizetype last = lines > m_store.lineCount() ? lines - pageScreenLines() : lastTop().line;
    const qsizetype maximum = std::clamp<qsizetype>(last, 0, std::numeric_limits<int>::max());
    QScrollBar *bar = verticalScrollBar();
    const bool wasShown = bar->maximum() > 0;
    {
        const QScopedValueRollback guard(m_settingScroll, true);
        bar->setRange(0, int(maximum));
        bar->setPageStep(pageScreenLines());
        bar->setValue(int(qMin(m_topLine, maximum)));
    }
    if (m_topLine > maximum && m_reservedLines <= m_store.lineCount())
        setTop({maximum, 0});
    // The scroll area shows or hides its bar on the next turn of the event
    // loop; setting the policy does it now, so the width is known at once.
    if (wasShown != (maximum > 0))
        setVerticalScrollBarPolicy(verticalScrollBarPolicy());
}

void CodeTextView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    if (m_settingScroll)
        return;
    // The user moved the bar: its value is the first line in view.
    m_topLine = qBound<qsizetype>(0, qsizetype(verticalScrollBar()->value()), m_store.lineCount() - 1);
    m_topSubLine = 0;
    viewport()->update();
    m_gutter->update();
}

std::pair<qsizetype, qsizetype> CodeTextView::visibleLines() const
{
    const int height = viewport()->height();
    qreal y = TextMargin - m_topSubLine * m_layouts.lineHeight();
    qsizetype line = m_topLine;
    const qsizetype lastLine = m_store.lineCount() - 1;
    for (;;) {
        y += m_layouts.screenLineCount(line) * m_layouts.lineHeight();
        if (y >= height || line >= lastLine)
            break;
        ++line;
    }
    return {m_topLine, line};
}

std::optional<qreal> CodeTextView::lineTop(qsizetype line) const
{
    if (line < m_topLine)
        return std::nullopt;
    const int height = viewport()->height();
    qreal y = TextMargin - m_topSubLine * m_layouts.lineHeight();
    for (qsizetype at = m_topLine; at < line; ++at) {
        y += m_layouts.screenLineCount(at) * m_layouts.lineHeight();
        if (y > height)
            return std::nullopt;
    }
    return y;
}

void CodeTextView::ensureCaretVisible()
{
    const ScreenLine caret = screenLineOf(m_position);
    const ScreenLine top{m_topLine, m_topSubLine};
    if (caret < top) {
        setTop(caret);
        return;
    }
    const qsizetype page = pageScreenLines();
    qsizetype distance = -m_topSubLine;
    for (qsizetype line = m_topLine; line < caret.line && distance < page; ++line)
        distance += m_layouts.screenLineCount(line);
    distance += caret.sub;
    if (distance >= page)
        setTop(backward(caret, page - 1));
}

// --- Gutter ----------------------------------------------------------------

int CodeTextView::gutterWidthFor(qsizetype lineCount, const QFontMetrics &numberMetrics)
{
    const int digits = digitCount(qMax<qsizetype>(1, lineCount));
    const int numbers = numberMetrics.horizontalAdvance(QString(digits, u'9'));
    return qMax(MinimumGutterWidth, numbers + 2 * NumberPadding);
}

QFont CodeTextView::numberFont() const
{
    return look::monospaceFont(11);
}

CodeAppearance CodeTextView::appearanceOf(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? CodeAppearance::Dark : CodeAppearance::Light;
}

void CodeTextView::prepareForLines(qsizetype lineCount)
{
    m_reservedLines = lineCount;
    setGutterFor(qMax(lineCount, m_store.lineCount()));
    updateScrollRange();
}

void CodeTextView::updateGutterWidth()
{
    const qsizetype lineCount = m_store.lineCount();
    if (lineCount >= m_reservedLines)
        m_reservedLines = 0;
    setGutterFor(qMax(lineCount, m_reservedLines));
}

void CodeTextView::setGutterFor(qsizetype lineCount)
{
    // Only a change in the number of digits moves the text.
    const int digits = digitCount(qMax<qsizetype>(1, lineCount));
    if (digits == m_gutterDigits)
        return;
    m_gutterDigits = digits;
    m_gutterWidth = gutterWidthFor(lineCount, QFontMetrics(numberFont()));
    setViewportMargins(m_gutterWidth, 0, 0, 0);
    placeGutter();
}

void CodeTextView::placeGutter()
{
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), m_gutterWidth, area.height()));
}

void CodeTextView::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    const QRect region = event->rect();
    painter.fillRect(region, palette().color(QPalette::Base));
    const bool dark = appearance() == CodeAppearance::Dark;
    painter.fillRect(QRectF(m_gutterWidth - 0.5, region.top(), 0.5, region.height()),
                     dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 20));

    const QFont font = numberFont();
    painter.setFont(font);
    QColor numberColor = palette().color(QPalette::Text);
    numberColor.setAlphaF(0.5f);
    painter.setPen(numberColor);
    const QFontMetrics metrics(font);
    const int right = m_gutterWidth - NumberPadding;
    // The viewport's top in the gutter's coordinates.
    const int offset = viewport()->geometry().top() - m_gutter->geometry().top();
    const qsizetype lastLine = m_store.lineCount() - 1;
    qreal y = offset + TextMargin - m_topSubLine * m_layouts.lineHeight();
    for (qsizetype line = m_topLine; line <= lastLine && y <= region.bottom(); ++line) {
        const qsizetype screenLines = m_layouts.screenLineCount(line);
        // A text that ends with a line break has an empty last line with no
        // number.
        const bool emptyLast = line == lastLine && line > 0 && m_store.lineLength(line) == 0;
        if (y + m_layouts.lineHeight() >= region.top() && !emptyLast) {
            const QString number = QString::number(line + 1);
            const qreal baseline = y + (m_layouts.lineHeight() - metrics.height()) / 2.0 + metrics.ascent();
            painter.drawText(QPointF(right - metrics.horizontalAdvance(number), baseline), number);
        }
        y += screenLines * m_layouts.lineHeight();
    }
}

// --- Painting ----------------------------------------------------------------

void CodeTextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect region = event->rect();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QPalette colors = palette();
    painter.setPen(colors.color(group, QPalette::Text));
    painter.setFont(font());

    QTextCharFormat selectionFormat;
    selectionFormat.setBackground(colors.color(group, QPalette::Highlight));
    selectionFormat.setForeground(colors.color(group, QPalette::HighlightedText));
    const qsizetype selectionStart = qMin(m_anchor, m_position);
    const qsizetype selectionEnd = qMax(m_anchor, m_position);
    const bool drawCaret = hasFocus() && m_caretShown;

    const qsizetype lastLine = m_store.lineCount() - 1;
    qreal y = TextMargin - m_topSubLine * m_layouts.lineHeight();
    qsizetype line = m_topLine;
    for (; line <= lastLine; ++line) {
        const QTextLayout *layout = m_layouts.colored(line);
        const qreal height = qMax(1, layout->lineCount()) * m_layouts.lineHeight();
        if (y + height >= region.top()) {
            const qsizetype start = m_store.lineStart(line);
            const qsizetype length = m_store.lineLength(line);
            const QString preedit = preeditOn(line);
            QList<QTextLayout::FormatRange> selections;
            if (selectionStart < selectionEnd && selectionStart <= start + length && selectionEnd >= start) {
                qsizetype from = qMax(selectionStart, start) - start;
                qsizetype to = qMin(selectionEnd, start + length) - start;
                if (!preedit.isEmpty()) {
                    const qsizetype at = m_position - start;
                    from += from >= at ? preedit.size() : 0;
                    to += to > at ? preedit.size() : 0;
                }
                if (to > from)
                    selections.append({int(from), int(to - from), selectionFormat});
                // A selected line break shows as a space's width after the
                // line's text.
                if (selectionEnd > start + length && line < lastLine) {
                    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
                    const QRectF rect(TextMargin + last.naturalTextWidth(), y + last.y(),
                                      QFontMetricsF(font()).horizontalAdvance(u' '), m_layouts.lineHeight());
                    painter.fillRect(rect, selectionFormat.background());
                }
            }
            layout->draw(&painter, QPointF(TextMargin, y), selections);
            if (drawCaret && m_store.lineAt(m_position) == line) {
                qsizetype column = m_position - start;
                if (!preedit.isEmpty())
                    column += m_preeditCursor;
                layout->drawCursor(&painter, QPointF(TextMargin, y), int(column), 1);
            }
        }
        y += height;
        if (y > region.bottom())
            break;
    }
    trimLayouts(m_topLine, line);
}

void CodeTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    placeGutter();
    m_layouts.setWidth(textWidth());
    m_lastTop.reset();
    updateScrollRange();
    setTop({m_topLine, m_topSubLine});
}

void CodeTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_layouts.setAppearance(appearance());
        viewport()->update();
        m_gutter->update();
        Q_EMIT appearanceChanged();
    } else if (event->type() == QEvent::FontChange) {
        m_layouts.setFont(font(), fontMetrics().lineSpacing());
        m_lastTop.reset();
        updateScrollRange();
        viewport()->update();
        m_gutter->update();
    }
}

// --- Caret and selection -------------------------------------------------------

QString CodeTextView::selectedText() const
{
    const qsizetype start = qMin(m_anchor, m_position);
    return m_store.text(start, qAbs(m_position - m_anchor));
}

void CodeTextView::setSelection(qsizetype anchor, qsizetype position)
{
    setSelectionInternal(anchor, position);
}

void CodeTextView::setSelectionInternal(qsizetype anchor, qsizetype position)
{
    anchor = qBound<qsizetype>(0, anchor, m_store.length());
    position = qBound<qsizetype>(0, position, m_store.length());
    if (anchor == m_anchor && position == m_position)
        return;
    const qsizetype oldCaretLine = m_store.lineAt(m_position);
    m_anchor = anchor;
    m_position = position;
    m_history.endRun();
    // A click or key elsewhere ends the composition there.
    if (!m_preedit.isEmpty() && m_store.lineAt(m_position) != oldCaretLine) {
        m_preedit.clear();
        QGuiApplication::inputMethod()->reset();
    }
    syncPreedit();
    restartBlink();
    viewport()->update();
    Q_EMIT selectionChanged();
    accessibility::caretMoved(this);
}

void CodeTextView::moveCaret(qsizetype position, Anchor anchor)
{
    setSelectionInternal(anchor == Anchor::Keep ? m_anchor : position, position);
    ensureCaretVisible();
}

void CodeTextView::selectAll()
{
    setSelectionInternal(0, m_store.length());
    publishSelection();
}

void CodeTextView::setClipboardStandsInForSelection(bool standsIn)
{
    clipboardStandsInForSelection = standsIn;
}

void CodeTextView::publishSelection()
{
    const std::optional<QClipboard::Mode> mode = selectionClipboard();
    if (hasSelection() && mode)
        QGuiApplication::clipboard()->setText(selectedText(), *mode);
}

QRect CodeTextView::caretRect(qsizetype position) const
{
    position = qBound<qsizetype>(0, position, m_store.length());
    const qsizetype line = m_store.lineAt(position);
    const std::optional<qreal> top = lineTop(line);
    const QTextLayout *layout = m_layouts.geometry(line);
    qsizetype column = position - m_store.lineStart(line);
    if (!m_preedit.isEmpty() && position == m_position)
        column += m_preeditCursor;
    const QTextLine screenLine = layout->lineForTextPosition(int(column));
    if (!screenLine.isValid())
        return {};
    // A line out of view: above the view, or below it.
    const qreal y = top ? *top : (line < m_topLine ? -m_layouts.lineHeight() : viewport()->height());
    const qreal x = TextMargin + screenLine.cursorToX(int(column));
    return QRectF(x, y + screenLine.y(), 1, m_layouts.lineHeight()).toAlignedRect();
}

qsizetype CodeTextView::positionAt(QPoint point) const
{
    // A click lands between two characters as the reader sees them, never
    // within one (between a letter and its accent, or in a flag).
    return characterStartAt(m_store, offsetAt(point));
}

qsizetype CodeTextView::offsetAt(QPoint point) const
{
    const qsizetype lastLine = m_store.lineCount() - 1;
    if (point.y() < 0) {
        const QTextLayout *layout = m_layouts.geometry(m_topLine);
        const QTextLine screenLine = layout->lineAt(int(qMin<qsizetype>(m_topSubLine, layout->lineCount() - 1)));
        return m_store.lineStart(m_topLine) + screenLine.xToCursor(point.x() - TextMargin);
    }
    qreal y = TextMargin - m_topSubLine * m_layouts.lineHeight();
    for (qsizetype line = m_topLine;; ++line) {
        const QTextLayout *layout = m_layouts.geometry(line);
        const qreal height = qMax(1, layout->lineCount()) * m_layouts.lineHeight();
        if (point.y() < y + height || line >= lastLine || y + height > viewport()->height()) {
            const int index = qBound(0, int((point.y() - y) / m_layouts.lineHeight()), layout->lineCount() - 1);
            const QTextLine screenLine = layout->lineAt(index);
            qsizetype column = screenLine.xToCursor(point.x() - TextMargin);
            const QString preedit = preeditOn(line);
            if (!preedit.isEmpty()) {
                const qsizetype at = m_position - m_store.lineStart(line);
                if (column > at)
                    column = qMax(at, column - preedit.size());
            }
            return m_store.lineStart(line) + qMin(column, m_store.lineLength(line));
        }
        y += height;
    }
}

qreal CodeTextView::caretX(qsizetype position) const
{
    const qsizetype line = m_store.lineAt(position);
    const QTextLayout *layout = m_layouts.geometry(line);
    const int column = int(position - m_store.lineStart(line));
    const QTextLine screenLine = layout->lineForTextPosition(column);
    return screenLine.isValid() ? screenLine.cursorToX(column) : 0;
}

qsizetype CodeTextView::positionInScreenLine(ScreenLine screenLine, qreal x) const
{
    const QTextLayout *layout = m_layouts.geometry(screenLine.line);
    const QTextLine text = layout->lineAt(int(qMin<qsizetype>(screenLine.sub, layout->lineCount() - 1)));
    qsizetype column = text.xToCursor(x);
    // A wrapped screen line ends before the character that begins the next
    // one.
    if (screenLine.sub < layout->lineCount() - 1 && column >= text.textStart() + text.textLength())
        column = text.textStart() + text.textLength() - 1;
    return characterStartAt(m_store,
                            m_store.lineStart(screenLine.line)
                                + qBound<qsizetype>(0, column, m_store.lineLength(screenLine.line)));
}

qsizetype CodeTextView::target(Move move, qsizetype from)
{
    switch (move) {
    case Move::NextChar:
        return nextCharacter(m_store, from);
    case Move::PreviousChar:
        return previousCharacter(m_store, from);
    case Move::NextWord:
        return nextWordStart(m_store, from);
    case Move::PreviousWord:
        return previousWordStart(m_store, from);
    case Move::NextLine:
    case Move::PreviousLine:
    case Move::NextPage:
    case Move::PreviousPage: {
        if (m_goalX < 0)
            m_goalX = caretX(from);
        const qsizetype count = (move == Move::NextLine || move == Move::PreviousLine) ? 1 : pageScreenLines();
        const bool down = move == Move::NextLine || move == Move::NextPage;
        const ScreenLine at = screenLineOf(from);
        const ScreenLine to = down ? forward(at, count) : backward(at, count);
        // On the first or last screen line, up and down go to the text's
        // start or end.
        if (to == at)
            return down ? m_store.length() : 0;
        return positionInScreenLine(to, m_goalX);
    }
    case Move::StartOfLine:
    case Move::EndOfLine: {
        const qsizetype line = m_store.lineAt(from);
        const QTextLayout *layout = m_layouts.geometry(line);
        const qsizetype start = m_store.lineStart(line);
        const QTextLine screenLine = layout->lineForTextPosition(int(from - start));
        if (!screenLine.isValid())
            return from;
        if (move == Move::StartOfLine)
            return start + screenLine.textStart();
        qsizetype end = screenLine.textStart() + screenLine.textLength();
        // A screen line that wraps ends before the space it wrapped at.
        if (screenLine.lineNumber() < layout->lineCount() - 1 && end > screenLine.textStart())
            end = qMax<qsizetype>(screenLine.textStart(), end - 1);
        return start + qMin(end, m_store.lineLength(line));
    }
    case Move::StartOfBlock:
        return m_store.lineStart(m_store.lineAt(from));
    case Move::EndOfBlock: {
        const qsizetype line = m_store.lineAt(from);
        return m_store.lineStart(line) + m_store.lineLength(line);
    }
    case Move::StartOfDocument:
        return 0;
    case Move::EndOfDocument:
        return m_store.length();
    }
    return from;
}

// --- Changes -------------------------------------------------------------------

QString CodeTextView::change(qsizetype position, qsizetype removed, QStringView text, qsizetype anchor,
                             qsizetype caret)
{
    const QString removedText = m_store.text(position, removed);
    const qsizetype firstLine = m_store.lineAt(position);
    const qsizetype lastOldLine = m_store.lineAt(position + removed);
    const qsizetype oldCount = m_store.lineCount();
    m_store.replace(position, removed, text);
    m_colors.textChangedFrom(firstLine);
    const qsizetype delta = m_store.lineCount() - oldCount;

    m_layouts.linesChanged(firstLine, lastOldLine, delta);
    // The last page reads as before when the change is above it.
    const bool lastPageChanged = !m_lastTop || lastOldLine >= m_lastTop->line;
    if (lastPageChanged)
        m_lastTop.reset();
    else
        m_lastTop->line += delta;
    // What is in view stays in view when lines come or go above it.
    if (m_topLine > lastOldLine) {
        m_topLine += delta;
    } else if (m_topLine > firstLine) {
        m_topLine = firstLine;
        m_topSubLine = 0;
    }

    const bool moved = anchor != m_anchor || caret != m_position;
    m_anchor = anchor;
    m_position = caret;
    syncPreedit();
    if (delta != 0)
        updateGutterWidth();
    if (delta != 0 || lastPageChanged)
        updateScrollRange();
    setTop({m_topLine, m_topSubLine});
    {
        const QScopedValueRollback guard(m_settingScroll, true);
        verticalScrollBar()->setValue(int(qMin<qsizetype>(m_topLine, std::numeric_limits<int>::max())));
    }
    viewport()->update();
    m_gutter->update();

    Q_EMIT contentsChange(position, removed, text.size());
    accessibility::textReplaced(this, position, removedText, text.size());
    if (moved) {
        Q_EMIT selectionChanged();
        accessibility::caretMoved(this);
    }
    return removedText;
}

void CodeTextView::replaceText(qsizetype position, qsizetype removed, QStringView text)
{
    position = qBound<qsizetype>(0, position, m_store.length());
    removed = qBound<qsizetype>(0, removed, m_store.length() - position);
    const qsizetype added = text.size();
    // As a text cursor moves: after the change with the text, within the
    // removed range to its start, at position after the inserted text.
    const auto moved = [&](qsizetype at) {
        if (at < position)
            return at;
        if (at == position)
            return position + added;
        if (at < position + removed)
            return position;
        return at + added - removed;
    };
    TypingStep step;
    step.position = position;
    step.inserted = text.toString();
    step.anchorBefore = m_anchor;
    step.positionBefore = m_position;
    step.anchorAfter = moved(m_anchor);
    step.positionAfter = moved(m_position);
    m_history.endRun();
    step.removed = change(position, removed, text, step.anchorAfter, step.positionAfter);
    m_history.record(step, TypingHistory::Kind::Other);
    updateUndoState();
}

void CodeTextView::edit(qsizetype position, qsizetype removed, const QString &text, TypingHistory::Kind kind)
{
    TypingStep step;
    step.position = position;
    step.inserted = text;
    step.anchorBefore = m_anchor;
    step.positionBefore = m_position;
    step.anchorAfter = step.positionAfter = position + text.size();
    step.removed = change(position, removed, text, step.anchorAfter, step.positionAfter);
    m_history.record(step, kind);
    updateUndoState();
    m_goalX = -1;
    restartBlink();
    ensureCaretVisible();
}

void CodeTextView::insertAtCaret(const QString &text, TypingHistory::Kind kind)
{
    const qsizetype start = qMin(m_anchor, m_position);
    const qsizetype removed = qAbs(m_position - m_anchor);
    if (text.isEmpty() && removed == 0)
        return;
    // Typing over a selection begins a step of its own.
    if (removed > 0)
        m_history.endRun();
    edit(start, removed, text, kind);
}

void CodeTextView::deleteSelection(TypingHistory::Kind kind)
{
    if (!hasSelection())
        return;
    m_history.endRun();
    edit(qMin(m_anchor, m_position), qAbs(m_position - m_anchor), QString(), kind);
}

void CodeTextView::updateUndoState()
{
    const bool undo = m_history.canUndo();
    const bool redo = m_history.canRedo();
    if (undo != m_undoAvailable) {
        m_undoAvailable = undo;
        Q_EMIT undoAvailable(undo);
    }
    if (redo != m_redoAvailable) {
        m_redoAvailable = redo;
        Q_EMIT redoAvailable(redo);
    }
}

bool CodeTextView::isUndoAvailable() const
{
    return m_history.canUndo();
}

bool CodeTextView::isRedoAvailable() const
{
    return m_history.canRedo();
}

void CodeTextView::clearUndoHistory()
{
    m_history.clear();
    updateUndoState();
}

void CodeTextView::undo()
{
    const std::optional<TypingStep> step = m_history.undo();
    if (!step)
        return;
    change(step->position, step->inserted.size(), step->removed, step->anchorBefore, step->positionBefore);
    updateUndoState();
    m_goalX = -1;
    ensureCaretVisible();
}

void CodeTextView::redo()
{
    const std::optional<TypingStep> step = m_history.redo();
    if (!step)
        return;
    change(step->position, step->removed.size(), step->inserted, step->anchorAfter, step->positionAfter);
    updateUndoState();
    m_goalX = -1;
    ensureCaretVisible();
}

void CodeTextView::beginFill(qsizetype lineCount)
{
    const qsizetype oldLength = m_store.length();
    m_store.clear();
    m_colors.textChangedFrom(0);
    m_layouts.clear();
    m_lastTop.reset();
    // What arrives is no step to undo (appending records none); what the
    // user types meanwhile is.
    m_history.clear();
    m_filling = true;
    m_preedit.clear();
    const bool moved = m_anchor != 0 || m_position != 0;
    m_anchor = m_position = 0;
    syncPreedit();
    m_topLine = m_topSubLine = 0;
    m_gutterDigits = 0; // the width is set again, for lineCount
    prepareForLines(lineCount);
    updateUndoState();
    viewport()->update();
    m_gutter->update();
    Q_EMIT contentsChange(0, oldLength, 0);
    if (moved)
        Q_EMIT selectionChanged();
    accessibility::textReset(this);
}

void CodeTextView::appendText(const QString &text, qsizetype from, qsizetype count)
{
    if (count <= 0)
        return;
    const qsizetype position = m_store.length();
    const qsizetype lastLine = m_store.lineCount() - 1;
    m_store.append(text, from, count);
    m_colors.textChangedFrom(lastLine);
    m_layouts.linesChanged(lastLine, lastLine, 0);
    m_lastTop.reset();
    updateGutterWidth();
    updateScrollRange();
    const qsizetype lastShown = visibleLines().second;
    if (lastLine <= lastShown) {
        viewport()->update();
        m_gutter->update();
    }
    trimLayouts(m_topLine, lastShown);
    Q_EMIT contentsChange(position, 0, count);
}

void CodeTextView::endFill()
{
    m_filling = false;
    updateGutterWidth();
    updateScrollRange();
    viewport()->update();
    m_gutter->update();
    accessibility::textReset(this);
}

// --- Clipboard -----------------------------------------------------------------

void CodeTextView::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void CodeTextView::cut()
{
    if (!hasSelection())
        return;
    copy();
    deleteSelection(TypingHistory::Kind::Other);
}

void CodeTextView::paste()
{
    insertFromClipboard(QClipboard::Clipboard);
}

void CodeTextView::insertFromClipboard(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    if (!data || !data->hasText())
        return;
    // Line breaks as a file's text has them in the view.
    const QString text = documentTextOf(data->text()).text;
    if (text.isEmpty())
        return;
    m_history.endRun();
    insertAtCaret(text, TypingHistory::Kind::Other);
}

// --- Keys ----------------------------------------------------------------------

bool CodeTextView::handleKey(QKeyEvent *event, bool onlyAsk)
{
    static constexpr std::array<KeyMove, 28> moves{{
        {QKeySequence::MoveToNextChar, int(Move::NextChar), false},
        {QKeySequence::MoveToPreviousChar, int(Move::PreviousChar), false},
        {QKeySequence::MoveToNextWord, int(Move::NextWord), false},
        {QKeySequence::MoveToPreviousWord, int(Move::PreviousWord), false},
        {QKeySequence::MoveToNextLine, int(Move::NextLine), false},
        {QKeySequence::MoveToPreviousLine, int(Move::PreviousLine), false},
        {QKeySequence::MoveToNextPage, int(Move::NextPage), false},
        {QKeySequence::MoveToPreviousPage, int(Move::PreviousPage), false},
        {QKeySequence::MoveToStartOfLine, int(Move::StartOfLine), false},
        {QKeySequence::MoveToEndOfLine, int(Move::EndOfLine), false},
        {QKeySequence::MoveToStartOfBlock, int(Move::StartOfBlock), false},
        {QKeySequence::MoveToEndOfBlock, int(Move::EndOfBlock), false},
        {QKeySequence::MoveToStartOfDocument, int(Move::StartOfDocument), false},
        {QKeySequence::MoveToEndOfDocument, int(Move::EndOfDocument), false},
        {QKeySequence::SelectNextChar, int(Move::NextChar), true},
        {QKeySequence::SelectPreviousChar, int(Move::PreviousChar), true},
        {QKeySequence::SelectNextWord, int(Move::NextWord), true},
        {QKeySequence::SelectPreviousWord, int(Move::PreviousWord), true},
        {QKeySequence::SelectNextLine, int(Move::NextLine), true},
        {QKeySequence::SelectPreviousLine, int(Move::PreviousLine), true},
        {QKeySequence::SelectNextPage, int(Move::NextPage), true},
        {QKeySequence::SelectPreviousPage, int(Move::PreviousPage), true},
        {QKeySequence::SelectStartOfLine, int(Move::StartOfLine), true},
        {QKeySequence::SelectEndOfLine, int(Move::EndOfLine), true},
        {QKeySequence::SelectStartOfBlock, int(Move::StartOfBlock), true},
        {QKeySequence::SelectEndOfBlock, int(Move::EndOfBlock), true},
        {QKeySequence::SelectStartOfDocument, int(Move::StartOfDocument), true},
        {QKeySequence::SelectEndOfDocument, int(Move::EndOfDocument), true},
    }};
    for (const KeyMove &entry : moves) {
        if (!event->matches(entry.key))
            continue;
        if (onlyAsk)
            return true;
        const Move move = Move(entry.move);
        const bool vertical = move == Move::NextLine || move == Move::PreviousLine || move == Move::NextPage
            || move == Move::PreviousPage;
        if (!vertical)
            m_goalX = -1;
        qsizetype to;
        // Without Shift, Left and Right leave a selection at its edge.
        if (!entry.select && hasSelection() && (move == Move::NextChar || move == Move::PreviousChar))
            to = move == Move::NextChar ? qMax(m_anchor, m_position) : qMin(m_anchor, m_position);
        else
            to = target(move, m_position);
        const qsizetype pageTop = m_topLine;
        const qsizetype pageSub = m_topSubLine;
        if (move == Move::NextPage || move == Move::PreviousPage) {
            // The view moves by the page the caret moves.
            const qsizetype page = pageScreenLines();
            const ScreenLine top{pageTop, pageSub};
            setTop(move == Move::NextPage ? forward(top, page) : backward(top, page));
        }
        moveCaret(to, entry.select ? Anchor::Keep : Anchor::Move);
        if (entry.select)
            publishSelection();
        return true;
    }

    const auto is = [&](QKeySequence::StandardKey key) { return event->matches(key); };
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();

    if (is(QKeySequence::SelectAll)) {
        if (!onlyAsk)
            selectAll();
        return true;
    }
    if (is(QKeySequence::Undo)) {
        if (!onlyAsk)
            undo();
        return true;
    }
    if (is(QKeySequence::Redo) || (key == Qt::Key_Y && modifiers == Qt::ControlModifier)) {
        if (!onlyAsk)
            redo();
        return true;
    }
    if (is(QKeySequence::Copy)) {
        if (!onlyAsk)
            copy();
        return true;
    }
    if (is(QKeySequence::Cut)) {
        if (!onlyAsk)
            cut();
        return true;
    }
    if (is(QKeySequence::Paste)) {
        if (!onlyAsk)
            paste();
        return true;
    }
    if (is(QKeySequence::DeleteStartOfWord) || is(QKeySequence::DeleteEndOfWord) || is(QKeySequence::DeleteEndOfLine)) {
        if (onlyAsk)
            return true;
        if (hasSelection()) {
            deleteSelection(TypingHistory::Kind::Other);
        } else if (is(QKeySequence::DeleteStartOfWord)) {
            const qsizetype from = previousWordStart(m_store, m_position);
            edit(from, m_position - from, QString(), TypingHistory::Kind::Backspace);
        } else {
            const qsizetype to = is(QKeySequence::DeleteEndOfWord) ? nextWordStart(m_store, m_position)
                                                                    : target(Move::EndOfBlock, m_position);
            // At a line's end, its line break.
            const qsizetype end = to == m_position ? nextCharacter(m_store, m_position) : to;
            edit(m_position, end - m_position, QString(), TypingHistory::Kind::Delete);
        }
        return true;
    }
    if (is(QKeySequence::Delete) || (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier)) {
        if (onlyAsk)
            return true;
        if (hasSelection())
            deleteSelection(TypingHistory::Kind::Other);
        else if (m_position < m_store.length())
            edit(m_position, nextCharacter(m_store, m_position) - m_position, QString(), TypingHistory::Kind::Delete);
        return true;
    }
    if (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        if (onlyAsk)
            return true;
        if (hasSelection()) {
            deleteSelection(TypingHistory::Kind::Other);
        } else if (m_position > 0) {
            const qsizetype from = backspaceStart(m_store, m_position);
            edit(from, m_position - from, QString(), TypingHistory::Kind::Backspace);
        }
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::ShiftModifier)) {
        if (!onlyAsk)
            insertAtCaret(QStringLiteral("\n"), TypingHistory::Kind::Typing);
        return true;
    }
    if (key == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        if (!onlyAsk)
            insertAtCaret(QStringLiteral("\t"), TypingHistory::Kind::Typing);
        return true;
    }
    // Alt with a letter types it only when no shortcut (a menu's mnemonic)
    // takes it first.
    const bool plain = !(modifiers & ~Qt::ShiftModifier);
    if (isTypedText(event) && (plain || !onlyAsk)) {
        if (!onlyAsk)
            insertAtCaret(event->text(), TypingHistory::Kind::Typing);
        return true;
    }
    return false;
}

bool CodeTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const auto modifiers = keyEvent->modifiers();
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            Q_EMIT commandMayRun();
        // Keys the view uses itself are not the window's shortcuts.
        if (handleKey(keyEvent, true)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CodeTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (event->key() == Qt::Key_Backtab) {
        QAbstractScrollArea::focusNextPrevChild(false);
        return;
    }
    if (handleKey(event, false)) {
        event->accept();
        return;
    }
    event->ignore();
}

bool CodeTextView::focusNextPrevChild(bool next)
{
    // Tab types a tab character here; Shift+Tab leaves.
    if (next)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// --- Mouse ---------------------------------------------------------------------

void CodeTextView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        if (const std::optional<QClipboard::Mode> mode = selectionClipboard()) {
            setSelectionInternal(positionAt(point), positionAt(point));
            insertFromClipboard(*mode);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_goalX = -1;
    m_clickedWord.reset();
    if (m_tripleClickTimer.isActive()
        && (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClickTimer.stop();
        const qsizetype line = m_store.lineAt(positionAt(point));
        const qsizetype start = m_store.lineStart(line);
        const qsizetype end = line + 1 < m_store.lineCount() ? m_store.lineStart(line + 1) : m_store.length();
        setSelectionInternal(start, end);
        publishSelection();
        return;
    }
    const qsizetype position = positionAt(point);
    moveCaret(position, (event->modifiers() & Qt::ShiftModifier) ? Anchor::Keep : Anchor::Move);
    m_dragging = true;
    m_dragPoint = point;
}

void CodeTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragPoint = event->position().toPoint();
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() >= viewport()->height();
    if (outside && !m_autoScrollTimer.isActive())
        m_autoScrollTimer.start(AutoScrollInterval, this);
    else if (!outside)
        m_autoScrollTimer.stop();
    dragTo(m_dragPoint);
}

void CodeTextView::dragTo(QPoint point)
{
    const qsizetype at = positionAt(point);
    if (!m_clickedWord) {
        setSelectionInternal(m_anchor, at);
        return;
    }
    // After a double click the selection grows by whole words, and always
    // holds the word clicked.
    const auto [start, end] = *m_clickedWord;
    if (at < start)
        setSelectionInternal(end, wordAround(m_store, at).first);
    else if (at > end)
        setSelectionInternal(start, qMax(end, wordAround(m_store, at).second));
    else
        setSelectionInternal(start, end);
}

void CodeTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_autoScrollTimer.stop();
    if (m_dragging)
        publishSelection();
    m_dragging = false;
}

void CodeTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const auto [start, end] = wordAround(m_store, positionAt(point));
    setSelectionInternal(start, end);
    publishSelection();
    m_clickedWord = std::make_pair(start, end);
    m_dragging = true;
    m_dragPoint = point;
    m_tripleClickPoint = point;
    m_tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
}

void CodeTextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blinkTimer.timerId()) {
        m_caretShown = !m_caretShown;
        updateCaret();
    } else if (event->timerId() == m_autoScrollTimer.timerId()) {
        if (m_dragPoint.y() < 0)
            scrollByScreenLines(-1);
        else if (m_dragPoint.y() >= viewport()->height())
            scrollByScreenLines(1);
        dragTo(m_dragPoint);
    } else if (event->timerId() == m_tripleClickTimer.timerId()) {
        m_tripleClickTimer.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void CodeTextView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    // A notch is 120; finer wheels send parts of one.
    m_wheelRemainder += event->angleDelta().y() * QApplication::wheelScrollLines();
    const int lines = m_wheelRemainder / 120;
    m_wheelRemainder -= lines * 120;
    if (lines != 0)
        scrollByScreenLines(-lines);
    event->accept();
}

// --- Context menu --------------------------------------------------------------

QMenu *CodeTextView::createContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("codeTextMenu"));
    const auto add = [&](const QString &text, QKeySequence::StandardKey key, const char *name, bool enabled,
                         void (CodeTextView::*slot)()) {
        QString label = text;
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        if (!shortcut.isEmpty())
            label += u'\t' + shortcut;
        QAction *action = menu->addAction(label);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(tr("&Undo"), QKeySequence::Undo, "undoAction", isUndoAvailable(), &CodeTextView::undo);
    add(tr("&Redo"), QKeySequence::Redo, "redoAction", isRedoAvailable(), &CodeTextView::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, "cutAction", hasSelection(), &CodeTextView::cut);
    add(tr("&Copy"), QKeySequence::Copy, "copyAction", hasSelection(), &CodeTextView::copy);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    add(tr("&Paste"), QKeySequence::Paste, "pasteAction", data && data->hasText(), &CodeTextView::paste);
    QAction *remove = menu->addAction(tr("Delete"));
    remove->setObjectName(QStringLiteral("deleteAction"));
    remove->setEnabled(hasSelection());
    connect(remove, &QAction::triggered, this, [this] { deleteSelection(TypingHistory::Kind::Other); });
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, "selectAllAction", !m_store.isEmpty(), &CodeTextView::selectAll);
    return menu;
}

void CodeTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// --- Focus and caret -----------------------------------------------------------

void CodeTextView::restartBlink()
{
    m_caretShown = true;
    const int flashTime = QApplication::cursorFlashTime();
    if (hasFocus() && flashTime > 0)
        m_blinkTimer.start(flashTime / 2, this);
    else
        m_blinkTimer.stop();
    updateCaret();
}

void CodeTextView::updateCaret()
{
    const QRect rect = caretRect(m_position);
    viewport()->update(rect.adjusted(-2, 0, 2, 0));
}

void CodeTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void CodeTextView::focusOutEvent(QFocusEvent *event)
{
    Q_EMIT commandMayRun();
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    m_caretShown = false;
    viewport()->update();
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT editingEnded();
}

// --- Input methods ---------------------------------------------------------------

void CodeTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        qsizetype start = qMin(m_anchor, m_position);
        qsizetype end = qMax(m_anchor, m_position);
        if (!hasSelection() && event->replacementLength() > 0) {
            start = qBound<qsizetype>(0, m_position + event->replacementStart(), m_store.length());
            end = qBound<qsizetype>(start, start + event->replacementLength(), m_store.length());
        }
        m_preedit.clear();
        m_history.endRun();
        edit(start, end - start, documentTextOf(commit).text, TypingHistory::Kind::Other);
    }
    m_preedit = event->preeditString();
    m_preeditCursor = m_preedit.size();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = qBound<qsizetype>(0, qsizetype(attribute.start), m_preedit.size());
    }
    syncPreedit();
    viewport()->update();
    event->accept();
}

QVariant CodeTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = m_store.lineAt(m_position);
    const qsizetype lineStart = m_store.lineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect(m_position).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_position - lineStart);
    case Qt::ImAnchorPosition:
        return int(qBound<qsizetype>(0, m_anchor - lineStart, m_store.lineLength(line)));
    case Qt::ImSurroundingText:
        return m_store.line(line).toString();
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    case Qt::ImReadOnly:
        return false;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace velorin::code
