/*
 * Shows a shared code document in a scroll area and turns clicks, drags, wheel turns and undo into
 * selections, scrolling and edits. An edit goes to the document with the view named as its origin,
 * and textChanged then brings colours, layouts, caret and scroll range up to date. Positions are
 * offsets into the document's store, while the view's place is a line plus a screen line within
 * it, which the scroll bar mirrors as a row. Code that sets the bar raises m_settingScroll, so
 * that scrollContentsBy acts on the user's moves alone. A long text arrives in batches between
 * beginFill and endFill, and until it is in, the scroll range counts lines that are only reserved.
 */
#include "CodeTextView.h"

#include "CodeTextAccessible.h"
#include "CodeTextAccessibleEvents.h"
#include "CodeTextGutter.h"
#include "LineFeedText.h"
#include "TextMotion.h"
#include "look/Fonts.h"
#include "text/SelectionMimeData.h"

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

constexpr int AutoScrollInterval = 50; // ms

// One flag for the views of the whole process. It is tested first, so it wins even where the
// platform has a selection clipboard.
bool clipboardStandsInForSelection = false;

// The clipboard a selection is published to and a middle click pastes
// from: the platform's selection clipboard, where it has one.
std::optional<QClipboard::Mode> selectionClipboard()
{
    if (clipboardStandsInForSelection)
        return QClipboard::Clipboard;
    if (QGuiApplication::clipboard()->supportsSelection())
        return QClipboard::Selection;
    // With no mode, publishSelection does nothing and a middle click is taken without pasting.
    return std::nullopt;
}

} // namespace

CodeTextView::CodeTextView(QWidget *parent)
    : CodeTextView(std::make_shared<CodeTextDocument>(), parent)
{
}

// The parameter is moved from in the first initialiser, so the store has to come from m_document.
// Members are initialised in the order they are declared, so m_document must stay declared ahead
// of m_store, and m_store ahead of what uses it.
CodeTextView::CodeTextView(std::shared_ptr<CodeTextDocument> document, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_document(std::move(document))
    , m_store(m_document->store())
    , m_colors(&m_store)
    , m_gutter(new Gutter(this))
    , m_layouts(&m_store, &m_colors)
    , m_screen(&m_store, &m_layouts)
{
    CodeTextAccessible::install();
    m_gutter->setObjectName(QStringLiteral("lineNumbers"));
    setFont(velorin::look::monospaceFont(12));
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
    // Font, width, colours and area go in before the first count of rows, which updateScrollRange
    // needs below when the document already has text.
    m_layouts.setFont(font(), fontMetrics().lineSpacing());
    m_layouts.setWidth(textWidth());
    m_layouts.setAppearance(appearance());
    m_screen.setArea(viewport()->height(), TextMargin);
    verticalScrollBar()->setSingleStep(1);
    updateGutterWidth();
    // A document shown by another view already: its text, the caret at the
    // start.
    if (m_store.length() > 0)
        updateScrollRange();
    // Read here instead of through updateUndoState, which would emit signals; later changes are
    // compared with these two values.
    m_undoAvailable = m_document->history().canUndo();
    m_redoAvailable = m_document->history().canRedo();
    // Registered last, so that no notice from the document reaches a view that is half set up.
    m_document->addListener(this);
}

CodeTextView::~CodeTextView()
{
    // The document may outlive this view in another one, so it must stop calling here first. The
    // selection offer reads the store through a bare pointer and is dealt with while the store
    // still exists.
    m_document->removeListener(this);
    keepSelectionOffer();
}

// --- Layout ------------------------------------------------------------------

int CodeTextView::textWidth() const
{
    // A viewport narrower than its two margins would give zero or less; the layouts get at least
    // 1.
    return qMax(1, viewport()->width() - 2 * TextMargin);
}

int CodeTextView::pageScreenLines() const
{
    return int(m_screen.pageScreenLines());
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

// Composed text is not in the store. It belongs to the caret's line alone, so other lines get an
// empty string.
QString CodeTextView::preeditOn(qsizetype line) const
{
    if (m_preedit.isEmpty() || m_store.lineAt(m_position) != line)
        return {};
    return m_preedit;
}

// Has to follow a change of m_position or m_preedit, or layouts and geometry would disagree about
// where the composed text stands. The layouts take a column within the line, the screen an offset
// in the whole text. An empty m_preedit is passed on too, which withdraws a composition that has
// ended.
void CodeTextView::syncPreedit()
{
    const qsizetype line = m_store.lineAt(m_position);
    m_layouts.setPreedit(line, m_position - m_store.lineStart(line), m_preedit);
    m_screen.setPreedit(m_position, m_preedit.size(), m_preeditCursor);
}

// --- Scrolling -------------------------------------------------------------------

ScreenLine CodeTextView::lastTop() const
{
    // Kept until something moves the last page: a resize, a new font, or a change of text at or
    // below it. Such code must reset m_lastTop before it asks for the scroll range.
    if (!m_lastTop)
        m_lastTop = m_screen.lastTop();
    return *m_lastTop;
}

// Moves the view to a screen line, held within the text, and takes the bar along.
void CodeTextView::setTop(ScreenLine top)
{
    const ScreenLine limit = lastTop();
    if (top > limit && !(m_reservedLines > m_store.lineCount() && top.line < m_store.lineCount()))
        top = limit;
    top = m_screen.bounded(top);
    // Callers may pass the present top just to have it bounded. Nothing is repainted then and the
    // bar is not written, which is why textChanged sets the bar itself.
    if (top.line == m_topLine && top.sub == m_topSubLine)
        return;
    m_topLine = top.line;
    m_topSubLine = top.sub;
    {
        // A new bar value leads back into scrollContentsBy. Without the guard the top would be
        // worked out again from the row, which is cut off at the largest int.
        const QScopedValueRollback guard(m_settingScroll, true);
        verticalScrollBar()->setValue(int(qMin<qsizetype>(m_screen.rowOf(top), std::numeric_limits<int>::max())));
    }
    viewport()->update();
    m_gutter->update();
    tellInputMethod();
}

void CodeTextView::scrollByScreenLines(qsizetype count)
{
    // A positive count moves down the text and a negative one up, so -3 goes three screen lines
    // back.
    setTop(count >= 0 ? forward(top(), count) : backward(top(), -count));
}

void CodeTextView::updateScrollRange()
{
    // While lines are still to come, the range is for the lines reserved:
    // where the last page begins is found once the last line is in (each
    // batch of a text that arrives would otherwise lay out a page again).
    // The scroll bar counts in ints; a text of more lines than that cannot
    // be stored anyway.
    const qsizetype missing = m_reservedLines - m_store.lineCount();
    // Each line still to come counts as one row. With 1000 lines reserved, 200 in that fill 250
    // rows, and a page of 40, the last value is 250 + 800 - 40 = 1010.
    const qsizetype last = missing > 0 ? m_layouts.rowCount() + missing - pageScreenLines() : m_screen.rowOf(lastTop());
    // A text shorter than a page can come out negative here; 0 means there is nothing to scroll.
    const qsizetype maximum = std::clamp<qsizetype>(last, 0, std::numeric_limits<int>::max());
    QScrollBar *bar = verticalScrollBar();
    const bool wasShown = bar->maximum() > 0;
    const qsizetype value = m_screen.rowOf(m_screen.bounded(top()));
    {
        // setRange may itself push the value into the new range, so it needs the guard as much as
        // setValue does.
        const QScopedValueRollback guard(m_settingScroll, true);
        bar->setRange(0, int(maximum));
        bar->setPageStep(pageScreenLines());
        bar->setValue(int(qMin(value, maximum)));
    }
    // The text no longer reaches down to the top of the view. While lines are missing the maximum
    // is an estimate, so the view is left alone.
    if (value > maximum && missing <= 0)
        setTop(lastTop());
    // The scroll area shows or hides its bar on the next turn of the event
    // loop; setting the policy does it now, so the width is known at once.
    if (wasShown != (maximum > 0))
        setVerticalScrollBarPolicy(verticalScrollBarPolicy());
}

// The deltas are not used: nothing is shifted on screen, as painting starts afresh from the new
// top.
void CodeTextView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    if (m_settingScroll)
        return;
    // The user moved the bar: its value is the row of the top screen line
    // (left as the user put it, though that screen line begins a little
    // before the row).
    QScrollBar *bar = verticalScrollBar();
    // At the end of the bar the view goes to the last page itself, not to a row looked up from the
    // bar. During a fill the maximum counts lines that have not come, so there the row is looked
    // up.
    const ScreenLine top = bar->value() >= bar->maximum() && m_reservedLines <= m_store.lineCount()
        ? lastTop()
        : m_screen.atRow(bar->value());
    m_topLine = top.line;
    m_topSubLine = top.sub;
    viewport()->update();
    m_gutter->update();
    tellInputMethod();
}

std::pair<qsizetype, qsizetype> CodeTextView::visibleLines() const
{
    return m_screen.visibleLines(top());
}

// Scrolls no further than needed: a caret above the view becomes its first screen line, one below
// becomes its last. With a page of 40, the top at row 10 and the caret at row 60, the distance of
// 50 is too far and the top becomes row 21.
void CodeTextView::ensureCaretVisible()
{
    const ScreenLine caret = m_screen.screenLineOf(m_position);
    if (caret < top()) {
        setTop(caret);
        return;
    }
    const qsizetype page = pageScreenLines();
    if (m_screen.distance(top(), caret, page) >= page)
        setTop(backward(caret, page - 1));
}

// Unlike ensureCaretVisible, this puts a position that is out of view at the top, from either
// direction. The caret stays where it is, and a position outside the text is bounded.
void CodeTextView::scrollToShow(qsizetype position)
{
    const ScreenLine at = m_screen.screenLineOf(qBound<qsizetype>(0, position, m_store.length()));
    if (at < top() || m_screen.distance(top(), at, pageScreenLines()) >= pageScreenLines())
        setTop(at);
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
    const int lineHeight = m_layouts.lineHeight();
    const ScreenLines::Place caret = m_screen.placeOf(m_position);
    // The top may lie inside a segment, so painting begins above the viewport. With three screen
    // lines of the segment hidden and a line height of 20, y starts at TextMargin - 60.
    qreal y = TextMargin - top().inSegment() * lineHeight;
    qsizetype line = m_topLine;
    qsizetype segment = top().segment();
    for (;;) {
        const QTextLayout *layout = m_layouts.colored(line, segment);
        // A layout without lines still takes one line's height.
        const qreal height = qMax(1, layout->lineCount()) * lineHeight;
        if (y + height >= region.top()) {
            const qsizetype lineStart = m_store.lineStart(line);
            const auto [from, to] = m_layouts.segmentRange(line, segment);
            const qsizetype start = lineStart + from;
            const qsizetype length = to - from;
            const bool lastSegment = segment + 1 >= m_layouts.segmentCount(line);
            const bool composing = !m_preedit.isEmpty() && caret.line == line && caret.segment == segment;
            QList<QTextLayout::FormatRange> selections;
            // The comparisons let a selection through that only touches the segment's edge. One
            // that begins at the end of the line's text covers no character there but still has a
            // line break to show; the test for end > first drops the empty range.
            if (selectionStart < selectionEnd && selectionStart <= start + length && selectionEnd >= start) {
                qsizetype first = qMax(selectionStart, start) - start;
                qsizetype end = qMin(selectionEnd, start + length) - start;
                // The layout holds the composed text but the selection counts stored characters,
                // so columns behind the caret move by its length. With the caret at column 4 and 3
                // characters composed, a selection of 4 to 9 becomes 7 to 12, while 1 to 4 stays
                // as it is. Either way the composed text is not marked as selected.
                if (composing) {
                    const qsizetype at = m_position - start;
                    first += first >= at ? m_preedit.size() : 0;
                    end += end > at ? m_preedit.size() : 0;
                }
                if (end > first)
                    selections.append({int(first), int(end - first), selectionFormat});
                // A selected line break shows as a space's width after the
                // line's text.
                if (lastSegment && selectionEnd > start + length && line < lastLine) {
                    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
                    const QRectF rect(TextMargin + last.naturalTextWidth(), y + last.y(),
                                      QFontMetricsF(font()).horizontalAdvance(u' '), lineHeight);
                    painter.fillRect(rect, selectionFormat.background());
                }
            }
            layout->draw(&painter, QPointF(TextMargin, y), selections);
            if (drawCaret && caret.line == line && caret.segment == segment)
                layout->drawCursor(&painter, QPointF(TextMargin, y), int(caret.column), 1);
        }
        y += height;
        if (y > region.bottom() || !m_screen.nextSegment(line, segment))
            break;
    }
    // A paint of a small region can end well above the bottom of the view; the page of margin in
    // trimLayouts keeps the other lines in view.
    trimLayouts(m_topLine, line);
    // A long line edited shows its colours moved over the edit; it is
    // coloured again once this paint is on screen.
    if (m_layouts.hasProvisionalColors() && !m_colorsToSettle) {
        // The flag stays up until the queued call runs, so several paints in a row queue only one.
        // With the view as its context, the call is dropped if the view is destroyed first.
        m_colorsToSettle = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_colorsToSettle = false;
                if (m_layouts.settleColors())
                    viewport()->update();
            },
            Qt::QueuedConnection);
    }
}

// A new width changes how lines wrap, and with it the rows and the last page. Width and area are
// therefore set before the range is worked out, and the top is bounded last, against the new
// limit.
void CodeTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    placeGutter();
    m_layouts.setWidth(textWidth());
    m_screen.setArea(viewport()->height(), TextMargin);
    m_lastTop.reset();
    updateScrollRange();
    setTop(top());
}

// New colours leave the rows as they are, so a repaint is enough. A new font changes line height
// and wrapping, so the last page and the scroll range are found again.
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
    // The anchor is where the selection started and m_position is the caret; either may be the
    // smaller.
    const qsizetype start = qMin(m_anchor, m_position);
    return m_store.text(start, qAbs(m_position - m_anchor));
}

void CodeTextView::setSelection(qsizetype anchor, qsizetype position)
{
    setSelectionInternal(anchor, position);
}

// Bounds both ends to the text and does nothing, signals included, when neither changes. It does
// not scroll; callers that want the caret in view use moveCaret.
void CodeTextView::setSelectionInternal(qsizetype anchor, qsizetype position)
{
    anchor = qBound<qsizetype>(0, anchor, m_store.length());
    position = qBound<qsizetype>(0, position, m_store.length());
    if (anchor == m_anchor && position == m_position)
        return;
    const qsizetype oldCaretLine = m_store.lineAt(m_position);
    m_anchor = anchor;
    m_position = position;
    // What is typed after a move becomes an undo step of its own. Edits set the caret in
    // textChanged and do not pass here, so a run of typing stays open from key to key.
    m_document->endTypingRun();
    // A click or key elsewhere ends the composition there.
    if (!m_preedit.isEmpty() && m_store.lineAt(m_position) != oldCaretLine) {
        // A move within the same line lets the composition go on. Otherwise syncPreedit below
        // takes the emptied text to the layouts.
        m_preedit.clear();
        QGuiApplication::inputMethod()->reset();
    }
    syncPreedit();
    restartBlink();
    viewport()->update();
    tellInputMethod();
    Q_EMIT selectionChanged();
    accessibility::caretMoved(this);
}

// Keeping the anchor stretches the selection; otherwise both ends land on the position and it
// collapses. m_goalX is left alone, so callers that start a new column reset it themselves.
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
    // An empty selection is not published, so a plain click leaves the last offer on the
    // clipboard.
    const std::optional<QClipboard::Mode> mode = selectionClipboard();
    if (!hasSelection() || !mode)
        return;
    // Offered, not copied: a selection grown key by key over megabytes
    // would otherwise be copied whole at every key. The clipboard deletes
    // the offer this one replaces.
    const qsizetype start = qMin(m_anchor, m_position);
    const TextStore *store = &m_store;
    // The offer holds offsets, not text, and they are right only while the store is unchanged.
    // Hence keepSelectionOffer must run before an edit and before the view goes.
    auto *offer =
        new text::SelectionMimeData([store](qsizetype from, qsizetype count) { return store->text(from, count); },
                                    start, qAbs(m_position - m_anchor));
    m_selectionOffer = offer;
    QGuiApplication::clipboard()->setMimeData(offer, *mode);
}

void CodeTextView::keepSelectionOffer()
{
    if (m_selectionOffer)
        m_selectionOffer->keep();
    m_selectionOffer = nullptr;
}

QRect CodeTextView::caretRect(qsizetype position) const
{
    return m_screen.caretRect(top(), position);
}

qsizetype CodeTextView::positionAt(QPoint point) const
{
    // A click lands between two characters as the reader sees them, never
    // within one (between a letter and its accent, or in a flag).
    return characterStartAt(m_store, m_screen.offsetAt(top(), point));
}

// Finds where a move from a position would end, without moving the caret.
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
            m_goalX = m_screen.caretX(from);
        const qsizetype count = (move == Move::NextLine || move == Move::PreviousLine) ? 1 : pageScreenLines();
        const bool down = move == Move::NextLine || move == Move::NextPage;
        const ScreenLine at = m_screen.screenLineOf(from);
        const ScreenLine to = down ? forward(at, count) : backward(at, count);
        // On the first or last screen line, up and down go to the text's
        // start or end.
        if (to == at)
            return down ? m_store.length() : 0;
        return m_screen.positionIn(to, m_goalX);
    }
    // The moves named for a line stop at the ends of a wrapped screen line; those named for a
    // block go to the ends of the whole stored line.
    case Move::StartOfLine:
        return m_screen.startOfScreenLine(from);
    case Move::EndOfLine:
        return m_screen.endOfScreenLine(from);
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

void CodeTextView::textAboutToChange()
{
    // The last moment at which the offered offsets still match the stored text.
    keepSelectionOffer();
}

// Brings the view in step with a change already in the store, whichever view made it. The caches
// come first, then top and selection, then the scroll range, which reads them all; signals go out
// at the end.
void CodeTextView::textChanged(const CodeTextDocument::Change &change)
{
    const qsizetype position = change.position;
    const qsizetype firstLine = change.firstLine;
    const qsizetype lastOldLine = change.lastOldLine;
    const qsizetype delta = change.lineDelta;
    m_colors.textChangedFrom(firstLine);
    std::optional<LineLayouts::LineEdit> edit;
    // Only a change that stays within one line is described in detail, as a column with the text
    // removed and the text added. For others the layouts get the range of lines alone.
    if (firstLine == lastOldLine && delta == 0)
        edit = LineLayouts::LineEdit{position - m_store.lineStart(firstLine), change.removed, change.added};
    m_layouts.linesChanged(firstLine, lastOldLine, delta, edit);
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
        // The top lay among the changed lines, which may be gone, so the view falls back to the
        // first of them.
        m_topLine = firstLine;
        m_topSubLine = 0;
    }

    // The view the change was made in puts its selection where the change
    // says; any other moves its own as a text cursor would, and what it was
    // composing or dragging over there is left as it was.
    const bool own = change.origin == this;
    const qsizetype anchor = own ? change.after.anchor : change.moved(m_anchor);
    const qsizetype caret = own ? change.after.position : change.moved(m_position);
    if (!own) {
        m_clickedWord.reset();
        m_goalX = -1;
    }
    const bool moved = anchor != m_anchor || caret != m_position;
    // Set directly, as setSelectionInternal would end the typing run at each key.
    m_anchor = anchor;
    m_position = caret;
    syncPreedit();
    // Another line count can mean wider line numbers and so less room for text, so this is settled
    // before rows are counted.
    if (delta != 0)
        updateGutterWidth();
    if (delta != 0 || lastPageChanged)
        updateScrollRange();
    setTop({m_topLine, m_topSubLine});
    {
        // The bar counts rows: lines above the top may have changed theirs.
        const QScopedValueRollback guard(m_settingScroll, true);
        verticalScrollBar()->setValue(int(qMin<qsizetype>(m_screen.rowOf(top()), std::numeric_limits<int>::max())));
    }
    viewport()->update();
    m_gutter->update();
    tellInputMethod();
    updateUndoState();

    // Slots may ask the view for its text or caret, so they are told only now that both agree. The
    // signal carries lengths, not the text itself.
    Q_EMIT contentsChange(position, change.removed.size(), change.added);
    accessibility::textReplaced(this, position, change.removed, change.added);
    if (moved) {
        Q_EMIT selectionChanged();
        accessibility::caretMoved(this);
    }
}

void CodeTextView::replaceText(qsizetype position, qsizetype removed, QStringView text)
{
    m_document->replace(position, removed, text, this, {m_anchor, m_position});
}

// The caret ends behind the new text with nothing selected: 3 characters at 10 replaced by 5 leave
// both ends at 15. The document reports back through textChanged, so ensureCaretVisible already
// sees the new caret.
void CodeTextView::applyUserEdit(qsizetype position, qsizetype removed, const QString &text, TypingHistory::Kind kind)
{
    const qsizetype after = position + text.size();
    m_document->edit(position, removed, text, kind, this, {m_anchor, m_position}, {after, after});
    m_goalX = -1;
    restartBlink();
    ensureCaretVisible();
}

void CodeTextView::insertAtCaret(const QString &text, TypingHistory::Kind kind)
{
    const qsizetype start = qMin(m_anchor, m_position);
    const qsizetype removed = qAbs(m_position - m_anchor);
    // Empty text over a selection still goes on and deletes it; with nothing selected there would
    // be no edit to record.
    if (text.isEmpty() && removed == 0)
        return;
    // Typing over a selection begins a step of its own.
    if (removed > 0)
        m_document->endTypingRun();
    applyUserEdit(start, removed, text, kind);
}

void CodeTextView::deleteSelection(TypingHistory::Kind kind)
{
    if (!hasSelection())
        return;
    // Keeps the deletion out of the undo step of what was typed just before.
    m_document->endTypingRun();
    applyUserEdit(qMin(m_anchor, m_position), qAbs(m_position - m_anchor), QString(), kind);
}

// Signals are sent only when a state differs from the one last announced, so this may be called
// after any change.
void CodeTextView::updateUndoState()
{
    const bool undo = m_document->history().canUndo();
    const bool redo = m_document->history().canRedo();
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
    return m_document->history().canUndo();
}

bool CodeTextView::isRedoAvailable() const
{
    return m_document->history().canRedo();
}

// The history belongs to the document, so clearing it reaches beyond this view; historyCleared
// then renews the undo and redo states.
void CodeTextView::clearUndoHistory()
{
    m_document->clearHistory();
}

void CodeTextView::historyCleared()
{
    updateUndoState();
}

void CodeTextView::undo()
{
    // Naming this view as origin makes textChanged take the selection that comes with the change.
    // If there was nothing to undo, caret and scroll position stay as they are.
    if (!m_document->undo(this))
        return;
    m_goalX = -1;
    ensureCaretVisible();
}

void CodeTextView::redo()
{
    if (!m_document->redo(this))
        return;
    m_goalX = -1;
    ensureCaretVisible();
}

void CodeTextView::beginFill(qsizetype lineCount)
{
    // Nothing is reset here; the view does that in fillBegan, when the document tells it.
    m_document->beginFill(lineCount);
}

// Drops what refers to the old text: colours, layouts, composition, clicked word, selection and
// top. The selection is zeroed before syncPreedit, which looks up the caret's line in the store.
void CodeTextView::fillBegan(qsizetype oldLength, qsizetype lineCount)
{
    m_colors.textChangedFrom(0);
    m_layouts.clear();
    m_lastTop.reset();
    m_preedit.clear();
    m_clickedWord.reset();
    m_goalX = -1;
    const bool moved = m_anchor != 0 || m_position != 0;
    m_anchor = m_position = 0;
    syncPreedit();
    m_topLine = m_topSubLine = 0;
    m_gutterDigits = 0; // the width is set again, for lineCount
    prepareForLines(lineCount);
    updateUndoState();
    viewport()->update();
    m_gutter->update();
    tellInputMethod();
    // Reported as the removal of the whole old text; the new text follows as additions from
    // textAppended.
    Q_EMIT contentsChange(0, oldLength, 0);
    if (moved)
        Q_EMIT selectionChanged();
    accessibility::textReset(this);
}

void CodeTextView::appendText(const QString &text, qsizetype from, qsizetype count)
{
    m_document->append(text, from, count);
}

void CodeTextView::textAppended(qsizetype position, qsizetype count)
{
    // The batch begins in what was the last line, which an earlier batch may have left half
    // finished, so colours and layouts are renewed from that line on.
    const qsizetype lastLine = m_store.lineAt(position);
    m_colors.textChangedFrom(lastLine);
    // Text appended to the last line alone is an edit at its end.
    std::optional<LineLayouts::LineEdit> edit;
    if (m_store.lineAt(position + count) == lastLine)
        edit = LineLayouts::LineEdit{position - m_store.lineStart(lastLine), QStringView(), count};
    m_layouts.linesChanged(lastLine, lastLine, 0, edit);
    m_lastTop.reset();
    updateGutterWidth();
    updateScrollRange();
    const qsizetype lastShown = visibleLines().second;
    // A batch that begins below the view needs no repaint, so most of a long text can come in
    // without one.
    if (lastLine <= lastShown) {
        viewport()->update();
        m_gutter->update();
    }
    trimLayouts(m_topLine, lastShown);
    // Accessibility is not told of each batch; fillEnded reports the whole text once.
    Q_EMIT contentsChange(position, 0, count);
}

void CodeTextView::endFill()
{
    m_document->endFill();
}

void CodeTextView::fillEnded()
{
    updateGutterWidth();
    // With no lines missing any more, this replaces the estimated range by the real last page.
    updateScrollRange();
    viewport()->update();
    m_gutter->update();
    accessibility::textReset(this);
}

// --- Mouse ---------------------------------------------------------------------

void CodeTextView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        if (const std::optional<QClipboard::Mode> mode = selectionClipboard()) {
            // The caret goes to the click first, so the paste lands there and replaces nothing.
            // Dropping the selection does not change the text, so an offer made from it can still
            // be pasted.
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
    // A third press soon after a double click, and close to it, selects the line. m_dragging is
    // not set on this path, so later mouse moves leave the line selected and the release publishes
    // nothing; it is published here.
    if (m_tripleClickTimer.isActive()
        && (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClickTimer.stop();
        const qsizetype line = m_store.lineAt(positionAt(point));
        const qsizetype start = m_store.lineStart(line);
        // The line break is taken in by ending at the start of the next line. The last line has
        // none and ends with the text.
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
    // Started only when idle: starting it again at every mouse move would keep putting off its
    // next tick.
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
    // With the word at 10 to 15 double-clicked, a drag to a word at 2 to 6 puts the anchor at 15
    // and the caret at 2. A drag to one at 18 to 23 puts them at 10 and 23.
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
    // Published once when the drag ends, not at every move.
    if (m_dragging)
        publishSelection();
    m_dragging = false;
}

void CodeTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Qt sends a double click in place of the second press, so without this a quick second
        // middle click would paste nothing.
        mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const auto [start, end] = wordAround(m_store, positionAt(point));
    setSelectionInternal(start, end);
    publishSelection();
    // From here dragTo grows the selection by words, until the next left press clears this. The
    // timer started below gives that press the chance to count as a triple click.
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
        // A pointer held still outside the view sends no moves, so each tick scrolls one screen
        // line and stretches the selection to the last point again.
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
    // Left to the parent, as these turns may mean something other than scrolling.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    // A notch is 120; finer wheels send parts of one.
    m_wheelRemainder += event->angleDelta().y() * QApplication::wheelScrollLines();
    // At 3 lines a notch, a delta of 15 adds 45: two of them scroll nothing, the third makes 135,
    // which is one line with 15 carried over. Division rounds towards zero, so upward and downward
    // turns carry over alike.
    const int lines = m_wheelRemainder / 120;
    m_wheelRemainder -= lines * 120;
    if (lines != 0)
        scrollByScreenLines(-lines);
    event->accept();
}

// --- Focus and caret -----------------------------------------------------------

void CodeTextView::restartBlink()
{
    // The caret shows at once after a move or key, whatever phase it was in. A flash time of 1000
    // ms gives 500 on and 500 off; one of 0 leaves the caret steady.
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
    // Only a narrow strip around the caret is repainted, so a blink does not redraw the whole
    // view.
    const QRect rect = caretRect(m_position);
    viewport()->update(rect.adjusted(-2, 0, 2, 0));
}

void CodeTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    // The selection's colours depend on focus, so the whole viewport is painted again, not just
    // the caret.
    viewport()->update();
}

void CodeTextView::focusOutEvent(QFocusEvent *event)
{
    // Sent before the base class and the caret react to the loss of focus.
    Q_EMIT commandMayRun();
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    m_caretShown = false;
    viewport()->update();
    // A popup such as a context menu takes focus only for a while, so it does not count as the end
    // of editing.
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT editingEnded();
}

} // namespace velorin::code
