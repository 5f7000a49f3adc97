/*
 * Edits a one-line value that may be very long by laying out only the stretch of it that starts at
 * m_first and fills the field. Edits pass through replace(), which records a step in the history
 * and lets apply() alter the text; undo() and redo() send recorded steps through apply() again.
 * Edits, caret moves and selections then end in changed(), which scrolls the caret into view,
 * repaints, and informs accessibility, the input method and the signals' listeners. The layout is
 * a cache that shown() builds on demand, so dropShown() must follow whatever alters the text,
 * m_first, the preedit, the font or the width.
 */
#include "LongValueField.h"

#include "text/CharacterMotion.h"
#include "text/SelectionMimeData.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace velorin::properties {

using text::characterEndAt;
using text::characterStartAt;
using text::nextCharacter;
using text::nextWordStart;
using text::previousCharacter;
using text::previousWordStart;
using text::TypingHistory;

namespace {

// Space between the field's edges and its text, as a frameless line edit
// keeps.
constexpr int horizontalMargin = 2;
// How much text around the caret an input method is given, either way.
constexpr qsizetype surroundingReach = 512;
// The most units laid out at once, however wide the field.
constexpr qsizetype shownLimit = 8192;

// A line break is shown as a space, as a line edit shows it; the length
// stays, so positions keep their meaning.
QString asOneLine(QStringView text)
{
    // Works on a copy, so the value itself keeps its line breaks. Each break character becomes one
    // space: the four units of a, CR, LF, b stay four, with two spaces in the middle.
    QString line = text.toString();
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

} // namespace

LongValueField::LongValueField(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Compression may merge several typed characters into one key event, which is why handleEdit()
    // inserts the whole of the event's text and not just one character.
    setAttribute(Qt::WA_KeyCompression);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
}

// Defined here, where QTextLayout is a complete type, as deleting the layout held by m_shown
// requires.
LongValueField::~LongValueField() = default;

// Starts afresh with another value: the undo history and any preedit are dropped and the caret
// goes to the end, which changed() then scrolls into view. The text is not compared with the old
// one, so textChanged() is emitted for an equal text too.
void LongValueField::setText(const QString &text)
{
    const qsizetype oldCaret = m_caret;
    const qsizetype oldAnchor = m_anchor;
    m_text = text;
    // The index is built from m_text, so it has to come after the assignment; accessibleOffset()
    // relies on the two matching.
    m_codePoints = text::CodePointIndex(m_text);
    m_history.clear();
    m_preedit.clear();
    m_caret = m_anchor = m_text.size();
    m_first = 0;
    dropShown();
    if (QAccessible::isActive()) {
        // What the reader had is gone as a whole; it asks again for what it
        // needs rather than being handed megabytes.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    changed(true, oldCaret, oldAnchor);
}

// Accepts any number: it is clamped to the text and then brought to the start of a character,
// since moveCaret() takes its position as it is.
void LongValueField::setCursorPosition(qsizetype position)
{
    moveCaret(characterStartAt(m_text, std::clamp<qsizetype>(position, 0, m_text.size())), Selecting::No);
}

// The anchor goes to start and the caret to the other end, so a negative length selects backwards:
// start 5 with length -3 gives anchor 5 and caret 2. The start is clamped before the length is
// added, so start -2 with length 5 selects from 0 to 5 in a text that long.
void LongValueField::setSelection(qsizetype start, qsizetype length)
{
    const qsizetype oldCaret = m_caret;
    const qsizetype oldAnchor = m_anchor;
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_text.size());
    m_anchor = characterStartAt(m_text, from);
    m_caret = characterStartAt(m_text, std::clamp<qsizetype>(from + length, 0, m_text.size()));
    m_history.endRun();
    changed(false, oldCaret, oldAnchor);
}

// The caret ends up behind the last character, so a value longer than the field scrolls to its
// end.
void LongValueField::selectAll()
{
    setSelection(0, m_text.size());
}

QString LongValueField::selectedText() const
{
    return m_text.mid(selectionStart(), selectionLength());
}

// Takes the place of the selection, or goes in at the caret when nothing is selected, since the
// selection is then empty and starts there. An empty text just deletes the selection.
void LongValueField::insert(const QString &text)
{
    replace(selectionStart(), selectionStart() + selectionLength(), text, TypingHistory::Kind::Other);
}

void LongValueField::cut()
{
    if (!hasSelectedText())
        return;
    // The copy has to come first, because the deletion leaves nothing selected to copy.
    copy();
    deleteSelection(TypingHistory::Kind::Other);
}

// Without a selection the clipboard keeps what it has. The clipboard takes ownership of the new
// mime data, so it is not deleted here.
void LongValueField::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setMimeData(
            new text::SelectionMimeData(m_text, selectionStart(), selectionLength()));
}

void LongValueField::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    // A clipboard without text gives an empty string; that still replaces a selection, and with
    // nothing selected it does nothing.
    if (!pasted.isEmpty() || hasSelectedText())
        insert(pasted);
}

void LongValueField::undo()
{
    const qsizetype oldCaret = m_caret;
    const qsizetype oldAnchor = m_anchor;
    const std::optional<text::TypingStep> step = m_history.undo();
    if (!step)
        return;
    // The step is played backwards: what it inserted is taken out and what it removed is put back.
    // If "b" in "abc" became "xyz", the step has position 1, and 3 units there are replaced by
    // "b".
    apply(step->position, step->inserted.size(), step->removed);
    // The caret and the selection return to where they were before the edit, so a replaced
    // selection is selected again. This comes before changed(), which reads both.
    m_caret = step->positionBefore;
    m_anchor = step->anchorBefore;
    changed(true, oldCaret, oldAnchor);
}

void LongValueField::redo()
{
    const qsizetype oldCaret = m_caret;
    const qsizetype oldAnchor = m_anchor;
    const std::optional<text::TypingStep> step = m_history.redo();
    if (!step)
        return;
    // The mirror of undo(): the removed length is replaced by the inserted text, and the caret
    // goes to where the edit had left it.
    apply(step->position, step->removed.size(), step->inserted);
    m_caret = step->positionAfter;
    m_anchor = step->anchorAfter;
    changed(true, oldCaret, oldAnchor);
}

// The way in for edits by the user and by insert(). It expects start <= end, both within the text
// and between characters; the callers see to that. Afterwards nothing is selected and the caret
// stands behind the inserted text.
void LongValueField::replace(qsizetype start, qsizetype end, const QString &inserted, TypingHistory::Kind kind)
{
    // Backspace at the start and Delete at the end arrive as an empty range with nothing to
    // insert. Leaving here keeps them from adding an undo step or emitting textChanged().
    if (start == end && inserted.isEmpty())
        return;
    const qsizetype oldCaret = m_caret;
    const qsizetype oldAnchor = m_anchor;
    text::TypingStep step;
    step.position = start;
    // The removed text has to be read before apply() overwrites it, as undo() has no other source
    // for it.
    step.removed = m_text.mid(start, end - start);
    step.inserted = inserted;
    step.anchorBefore = m_anchor;
    step.positionBefore = m_caret;
    step.anchorAfter = step.positionAfter = start + inserted.size();
    m_history.record(step, kind);
    apply(start, end - start, inserted);
    m_caret = m_anchor = step.positionAfter;
    changed(true, oldCaret, oldAnchor);
}

// Changes the text together with what is derived from it: the code point index, m_first and the
// layout. It leaves the caret and the anchor alone, and after a removal they may lie beyond the
// end, so the caller has to set both before it calls changed().
void LongValueField::apply(qsizetype position, qsizetype removedLength, const QString &inserted)
{
    // The edit leaves the code points before it where they were.
    const int offset = accessibleOffset(position);
    if (QAccessible::isActive() && removedLength > 0) {
        // Announced while the text still holds the removed part, which is read from it here.
        QAccessibleTextRemoveEvent event(this, offset, m_text.mid(position, removedLength));
        QAccessible::updateAccessibility(&event);
    }
    m_text.replace(position, removedLength, inserted);
    // The index is updated from the new text and the two lengths, so this must follow the
    // replacement directly, before anything asks for an accessible offset.
    m_codePoints.replace(m_text, position, removedLength, inserted.size());
    if (QAccessible::isActive() && !inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(this, offset, inserted);
        QAccessible::updateAccessibility(&event);
    }
    // A shorter text may end before the stretch on show: with m_first at 300 and 20 units left,
    // m_first becomes 20, and showCaret() scrolls back from there.
    m_first = characterStartAt(m_text, std::min(m_first, m_text.size()));
    dropShown();
}

void LongValueField::deleteSelection(TypingHistory::Kind kind)
{
    replace(selectionStart(), selectionStart() + selectionLength(), QString(), kind);
}

// The position must already lie within the text and between characters. With Selecting::Yes the
// anchor stays, so the selection grows or shrinks from its fixed end. The history's run ends even
// if the caret does not actually move.
void LongValueField::moveCaret(qsizetype position, Selecting selecting)
{
    const qsizetype oldCaret = m_caret;
    const qsizetype oldAnchor = m_anchor;
    m_caret = position;
    if (selecting == Selecting::No)
        m_anchor = position;
    m_history.endRun();
    changed(false, oldCaret, oldAnchor);
}

// The common end of edits and moves. It is called once the text, caret and anchor have their new
// values, and is given the old ones to tell what moved. Scrolling comes first, because the input
// method may ask for the caret's rectangle as soon as it is notified.
void LongValueField::changed(bool textChanged, qsizetype oldCaret, qsizetype oldAnchor)
{
    showCaret();
    restartBlink();
    update();
    // The ends are compared in order of position, so swapping caret and anchor is no change. The
    // second half drops moves with nothing selected before or after: a caret going from 3 to 5 is
    // not a selection change, while losing a selection is one.
    const bool selectionMoved = std::minmax(oldCaret, oldAnchor) != std::minmax(m_caret, m_anchor)
        && (oldCaret != oldAnchor || m_caret != m_anchor);
    if (hasFocus())
        updateMicroFocus(Qt::ImQueryInput);
    if (QAccessible::isActive() && oldCaret != m_caret) {
        QAccessibleTextCursorEvent event(this, accessibleOffset(m_caret));
        QAccessible::updateAccessibility(&event);
    }
    if (QAccessible::isActive() && selectionMoved) {
        QAccessibleTextSelectionEvent event(this, accessibleOffset(selectionStart()),
                                            accessibleOffset(selectionStart() + selectionLength()));
        event.setCursorPosition(accessibleOffset(m_caret));
        QAccessible::updateAccessibility(&event);
    }
    // During a drag each mouse move would offer another selection; mouseReleaseEvent() offers the
    // final one instead.
    if (selectionMoved && !m_dragging)
        offerSelection();
    // The bool parameter hides the signal of the same name, hence the explicit this.
    if (textChanged)
        Q_EMIT this->textChanged(m_text);
    if (oldCaret != m_caret)
        Q_EMIT cursorPositionChanged();
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

// Serves the selection clipboard, from which the middle button pastes on platforms that have one.
// An empty selection leaves the last offer in place.
void LongValueField::offerSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setMimeData(new text::SelectionMimeData(m_text, selectionStart(), selectionLength()),
                               QClipboard::Selection);
}

QRect LongValueField::textArea() const
{
    return rect().adjusted(horizontalMargin, 0, -horizontalMargin, 0);
}

// Accessibility counts code points while the field counts UTF-16 units. In a text of "a", an emoji
// of two units and "b", position 3 is offset 2. Counts too large for an int are capped.
int LongValueField::accessibleOffset(qsizetype position) const
{
    return int(std::min<qsizetype>(m_codePoints.codePointsBefore(position), std::numeric_limits<int>::max()));
}

// The inverse of accessibleOffset(). Offsets outside the text, negative ones included, give its
// nearest end.
qsizetype LongValueField::positionOfAccessibleOffset(int offset) const
{
    const qsizetype count = m_codePoints.codePointsBefore(m_text.size());
    return m_codePoints.positionOfCodePoint(std::clamp<qsizetype>(offset, 0, count));
}

// Turns a position in the text into one in the layout. With m_first at 100, the caret at 110 and a
// preedit of 3 units, position 110 becomes 10 and position 111 becomes 14. The caret's own
// position stays in front of the preedit.
qsizetype LongValueField::layoutPosition(qsizetype position) const
{
    // A preedit is laid out at the caret, before what follows it.
    qsizetype at = position - m_first;
    if (!m_preedit.isEmpty() && position > m_caret)
        at += m_preedit.size();
    return at;
}

qsizetype LongValueField::widthInUnits() const
{
    // Enough units for the field's width even if every character were half
    // as wide as an average one.
    const qreal narrowest = std::max<qreal>(1, QFontMetricsF(font()).averageCharWidth() / 2);
    // A field with 300 pixels for text and an average character of 8 gets 300 / 4 + 16 = 91 units.
    // The bounds keep a tiny field from laying out next to nothing and a huge one from laying out
    // too much.
    return std::clamp<qsizetype>(qsizetype(textArea().width() / narrowest) + 16, 64, shownLimit);
}

// Builds the layout at the first call after dropShown() and returns the same one until the next.
// It also sets m_shownLength, so callers have to call it before they read that. The reference
// becomes invalid with dropShown().
QTextLayout &LongValueField::shown() const
{
    if (m_shown)
        return *m_shown;
    // The end is moved to the end of a character, so that none is laid out in halves.
    const qsizetype end = characterEndAt(m_text, std::min(m_text.size(), m_first + widthInUnits()));
    m_shownLength = end - m_first;
    m_shown = std::make_unique<QTextLayout>(asOneLine(QStringView(m_text).sliced(m_first, m_shownLength)), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_shown->setTextOption(option);
    m_shown->setCacheEnabled(true);
    // A preedit has a place only if the caret lies in the stretch; otherwise the layout goes
    // without, and paintEvent() finds its preedit position negative.
    if (!m_preedit.isEmpty() && m_caret >= m_first && m_caret <= end)
        m_shown->setPreeditArea(int(m_caret - m_first), m_preedit);
    m_shown->beginLayout();
    m_shown->createLine();
    m_shown->endLayout();
    return *m_shown;
}

void LongValueField::dropShown()
{
    m_shown.reset();
    // Until shown() runs again the stretch counts as empty.
    m_shownLength = 0;
}

qreal LongValueField::lineTop() const
{
    const QTextLine line = shown().lineAt(0);
    return textArea().top() + (textArea().height() - line.height()) / 2;
}

// Gives nothing when the caret is outside the laid-out stretch. The stretch is usually longer than
// the field is wide, so a returned x may lie beyond the right edge; showCaret() tests for that.
std::optional<qreal> LongValueField::caretX() const
{
    QTextLayout &layout = shown();
    if (m_caret < m_first || m_caret > m_first + m_shownLength)
        return std::nullopt;
    // During a preedit the caret stands inside it, at the place the input method named.
    const qsizetype at = m_caret - m_first + (m_preedit.isEmpty() ? 0 : m_preeditCursor);
    return textArea().left() + layout.lineAt(0).cursorToX(int(at));
}

// Moves m_first only when the caret is out of view, so that the text stays still while the caret
// moves within the field.
void LongValueField::showCaret()
{
    const QRect area = textArea();
    // A field without width has nothing to scroll; resizeEvent() calls again once it has some.
    if (area.width() <= 0)
        return;
    const qreal averageWidth = std::max<qreal>(1, QFontMetricsF(font()).averageCharWidth());
    if (m_caret < m_first) {
        // Some of what stands before the caret comes into view with it.
        const qsizetype context = qsizetype(area.width() / averageWidth / 4);
        // A quarter of the field is shown before the caret: 400 pixels at an average of 8 give 12
        // units, so a caret at 200 makes m_first 188.
        m_first = characterStartAt(m_text, std::max<qsizetype>(0, m_caret - context));
        dropShown();
        return;
    }
    if (const std::optional<qreal> x = caretX(); x && *x <= area.right())
        return;
    // Laid out backwards from the caret: the first shown character is the
    // one that leaves the caret three quarters across the field.
    const qsizetype start = characterStartAt(m_text, std::max<qsizetype>(0, m_caret - widthInUnits()));
    // Only the units before the caret that could fill the field are laid out, so a jump to the end
    // of a long value costs no more than a short move.
    QTextLayout before(asOneLine(QStringView(m_text).sliced(start, m_caret - start)), font());
    before.beginLayout();
    const QTextLine line = before.createLine();
    before.endLayout();
    // The width to leave out on the left. If the text before the caret is 900 wide and the field
    // 400, it is 900 - 300 = 600, and the caret appears at 300. When it is not positive,
    // everything from start fits.
    const qreal leftOut = line.naturalTextWidth() - area.width() * 0.75;
    qsizetype first = start;
    if (leftOut > 0) {
        first = start + line.xToCursor(leftOut, QTextLine::CursorOnCharacter);
        first = characterStartAt(m_text, first);
        // A character that begins left of the cut would push the caret to the right of its place,
        // so the next one is taken instead.
        if (first < m_caret && line.cursorToX(int(first - start)) < leftOut)
            first = nextCharacter(m_text, first);
    }
    // The caret must not end up before m_first, or it would be out of view again.
    m_first = std::min(first, m_caret);
    dropShown();
}

// Gives an empty rectangle for a position outside the laid-out stretch, the end of the text
// included. In right-to-left text the character's end lies left of its start, hence the minimum
// and the absolute width.
QRect LongValueField::characterRect(qsizetype position) const
{
    QTextLayout &layout = shown();
    if (position < m_first || position >= m_first + m_shownLength)
        return {};
    const QTextLine line = layout.lineAt(0);
    const qreal left = line.cursorToX(int(layoutPosition(position)));
    const qreal right = line.cursorToX(int(layoutPosition(nextCharacter(m_text, position))));
    const qreal x = textArea().left() + std::min(left, right);
    return QRectF(x, lineTop(), std::abs(right - left), line.height()).toAlignedRect();
}

// A point outside the field gives a character beyond its edge, and moving the caret there makes
// showCaret() scroll. Left of the first character of the text it gives 0.
qsizetype LongValueField::positionAt(QPoint point) const
{
    const QRect area = textArea();
    const qreal x = point.x() - area.left();
    if (x < 0)
        return m_first > 0 ? previousCharacter(m_text, m_first) : 0;
    QTextLayout &layout = shown();
    qsizetype at = layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
    // Takes the preedit out of the layout position again. With the caret at 10 in the layout and a
    // preedit of 4 units, 16 becomes 12, while 12, inside the preedit, becomes 10, the caret
    // itself.
    if (!m_preedit.isEmpty() && at > m_caret - m_first)
        at = std::max(m_caret - m_first, at - m_preedit.size());
    qsizetype position = characterStartAt(m_text, std::min(m_text.size(), m_first + at));
    if (x > area.width() && position < m_text.size())
        position = nextCharacter(m_text, position);
    return position;
}

QSize LongValueField::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(u'x') * 17 + 2 * horizontalMargin, std::max(metrics.height(), 14) + 4};
}

QSize LongValueField::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.maxWidth() + 2 * horizontalMargin, metrics.height() + 4};
}

// The caret is lit at once, so it stays visible while it moves or text is typed. The flash time
// covers both phases: 1000 ms switches every 500. A time of 0 or less means no blinking, and the
// caret then stays lit.
void LongValueField::restartBlink()
{
    m_caretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 1)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void LongValueField::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_blink.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_caretOn = !m_caretOn;
    update();
}

void LongValueField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    panel.initFrom(this);
    panel.lineWidth = 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect area = textArea();
    // The stretch is usually wider than the field; without the clip it would run over the margins.
    painter.setClipRect(area);
    QTextLayout &layout = shown();
    const QPointF origin(area.left(), lineTop());
    if (m_text.isEmpty() && m_preedit.isEmpty() && !m_placeholder.isEmpty()) {
        QColor placeholder = palette().color(QPalette::PlaceholderText);
        painter.setPen(placeholder);
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, m_placeholder);
    }

    QList<QTextLayout::FormatRange> formats;
    if (hasSelectedText()) {
        // Only the part of the selection inside the stretch has a place in the layout. shown() has
        // run above, so m_shownLength is valid here.
        const qsizetype start = std::max(selectionStart(), m_first);
        const qsizetype end = std::min(selectionStart() + selectionLength(), m_first + m_shownLength);
        if (start < end) {
            QTextLayout::FormatRange selected;
            selected.start = int(layoutPosition(start));
            // Both ends go through layoutPosition(), as a preedit shifts what follows it.
            selected.length = int(layoutPosition(end) - selected.start);
            const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
            selected.format.setBackground(palette().brush(group, QPalette::Highlight));
            selected.format.setForeground(palette().brush(group, QPalette::HighlightedText));
            formats.append(selected);
        }
    }
    if (!m_preedit.isEmpty() && layout.preeditAreaPosition() >= 0) {
        QTextLayout::FormatRange preedit;
        preedit.start = layout.preeditAreaPosition();
        preedit.length = int(m_preedit.size());
        preedit.format.setFontUnderline(true);
        formats.append(preedit);
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    layout.draw(&painter, origin, formats, area);
    if (hasFocus() && m_caretOn && m_caret >= m_first && m_caret <= m_first + m_shownLength) {
        const qsizetype at = m_caret - m_first + (m_preedit.isEmpty() ? 0 : m_preeditCursor);
        layout.drawCursor(&painter, origin, int(at), 1);
    }
}

void LongValueField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width decides how many units are laid out, so the old layout goes before the caret's
    // place is measured.
    dropShown();
    showCaret();
}

void LongValueField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The layout was measured in the old font or style, and the caret may now lie outside the
        // field.
        dropShown();
        showCaret();
    }
}

void LongValueField::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Tabbed into, the whole value is selected, ready to be replaced.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        selectAll();
    restartBlink();
    update();
}

void LongValueField::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_blink.stop();
    // The release of the button may not reach a field that lost the focus, and later moves must
    // not go on selecting.
    m_dragging = false;
    update();
}

// Names the shortcuts that event() claims for the field. They are the ones handleMove() and
// handleEdit() act on, so the three have to change together: a shortcut left out here would go to
// the window if that uses it too.
bool LongValueField::isStandardKey(const QKeyEvent *key)
{
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::Copy,
        QKeySequence::Cut,
        QKeySequence::Paste,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::SelectAll,
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
    };
    return std::any_of(std::begin(keys), std::end(keys),
                       [key](QKeySequence::StandardKey standard) { return key->matches(standard); });
}

bool LongValueField::event(QEvent *event)
{
    // Tab comes before everything else, because QWidget::event() would use it to move the focus.
    if (m_tabKeys.take(this, event))
        return true;
    if (event->type() == QEvent::ShortcutOverride) {
        // The field's own keys come before the window's shortcuts, as a
        // line edit's do: Control+Z undoes typing here, not the window's
        // last step.
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is removed so that digits from the keypad count as plain typing.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
        const bool editingKey = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
            || key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Left
            || key->key() == Qt::Key_Right;
        // With nothing to undo or redo here, those keys are the window's.
        if ((key->matches(QKeySequence::Undo) && !isUndoAvailable())
            || (key->matches(QKeySequence::Redo) && !isRedoAvailable()))
            return QWidget::event(event);
        // Key codes below Key_Escape belong to characters, so a letter that is also a shortcut of
        // the window is typed here. Accepting the override makes the key arrive as an ordinary
        // press.
        if (isStandardKey(key) || (plain && (key->key() < Qt::Key_Escape || editingKey))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Finds the target of a moving or selecting key; no target means it is neither, and the caller
// goes on to handleEdit(). A move that leads nowhere, such as right at the end, still counts as
// handled. Start and end of line, block and document coincide, as the value is one line.
bool LongValueField::handleMove(QKeyEvent *event)
{
    const qsizetype end = m_text.size();
    const qsizetype selectionEnd = selectionStart() + selectionLength();
    std::optional<qsizetype> to;
    Selecting selecting = Selecting::No;
    if (event->matches(QKeySequence::MoveToNextChar))
        to = hasSelectedText() ? selectionEnd : nextCharacter(m_text, m_caret);
    else if (event->matches(QKeySequence::MoveToPreviousChar))
        to = hasSelectedText() ? selectionStart() : previousCharacter(m_text, m_caret);
    else if (event->matches(QKeySequence::MoveToNextWord))
        to = nextWordStart(m_text, m_caret);
    else if (event->matches(QKeySequence::MoveToPreviousWord))
        to = previousWordStart(m_text, m_caret);
    else if (event->matches(QKeySequence::MoveToStartOfLine) || event->matches(QKeySequence::MoveToStartOfBlock)
             || event->matches(QKeySequence::MoveToStartOfDocument))
        to = 0;
    else if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::MoveToEndOfBlock)
             || event->matches(QKeySequence::MoveToEndOfDocument))
        to = end;
    if (!to) {
        selecting = Selecting::Yes;
        if (event->matches(QKeySequence::SelectNextChar))
            to = nextCharacter(m_text, m_caret);
        else if (event->matches(QKeySequence::SelectPreviousChar))
            to = previousCharacter(m_text, m_caret);
        else if (event->matches(QKeySequence::SelectNextWord))
            to = nextWordStart(m_text, m_caret);
        else if (event->matches(QKeySequence::SelectPreviousWord))
            to = previousWordStart(m_text, m_caret);
        else if (event->matches(QKeySequence::SelectStartOfLine) || event->matches(QKeySequence::SelectStartOfBlock)
                 || event->matches(QKeySequence::SelectStartOfDocument))
            to = 0;
        else if (event->matches(QKeySequence::SelectEndOfLine) || event->matches(QKeySequence::SelectEndOfBlock)
                 || event->matches(QKeySequence::SelectEndOfDocument))
            to = end;
    }
    if (!to)
        return false;
    moveCaret(*to, selecting);
    return true;
}

// Runs an editing command or types the key's text. False means the key is neither, and
// keyPressEvent() passes it on to QWidget.
bool LongValueField::handleEdit(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        if (hasSelectedText())
            deleteSelection(TypingHistory::Kind::Other);
        else
            replace(previousWordStart(m_text, m_caret), m_caret, QString(), TypingHistory::Kind::Other);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        if (hasSelectedText())
            deleteSelection(TypingHistory::Kind::Other);
        else
            replace(m_caret, nextWordStart(m_text, m_caret), QString(), TypingHistory::Kind::Other);
    } else if (event->key() == Qt::Key_Backspace) {
        // This test looks at the key without its modifiers, so the word deletions have to be tried
        // before it; otherwise they would remove a single character.
        if (hasSelectedText())
            deleteSelection(TypingHistory::Kind::Other);
        else
            replace(text::backspaceStart(m_text, m_caret), m_caret, QString(), TypingHistory::Kind::Backspace);
    } else if (event->key() == Qt::Key_Delete) {
        if (hasSelectedText())
            deleteSelection(TypingHistory::Kind::Other);
        else
            replace(m_caret, nextCharacter(m_text, m_caret), QString(), TypingHistory::Kind::Delete);
    } else {
        const QString typed = event->text();
        const bool command =
            event->modifiers().testFlag(Qt::ControlModifier) || event->modifiers().testFlag(Qt::MetaModifier);
        // The emptiness test must stay first, as front() needs a character. Combinations with
        // Control or Meta and control characters are not text to insert.
        if (typed.isEmpty() || command || typed.front().category() == QChar::Other_Control)
            return false;
        replace(selectionStart(), selectionStart() + selectionLength(), typed, TypingHistory::Kind::Typing);
    }
    return true;
}

void LongValueField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT returnPressed();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Escape is taken even without an action, so it does not reach the widgets around the
        // field.
        if (m_onEscape)
            m_onEscape();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Taken, as the short field takes them: a value of one line has
        // nowhere to go up or down.
        event->accept();
        return;
    default:
        break;
    }
    if (handleMove(event) || handleEdit(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A commit changes the text and the undo history, while a preedit is only displayed at the caret
// and never enters m_text. One event may bring both, so the commit is applied first and the new
// preedit is set after it.
void LongValueField::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (event->replacementLength() > 0 && !hasSelectedText()) {
        // The input method replaces text around the caret (a correction).
        const qsizetype start = std::clamp<qsizetype>(m_caret + event->replacementStart(), 0, m_text.size());
        const qsizetype end = std::clamp<qsizetype>(start + event->replacementLength(), start, m_text.size());
        // The old preedit is cleared before the edit, since replace() already lays the text out
        // again and would show it beside its committed form.
        m_preedit.clear();
        replace(characterStartAt(m_text, start), characterStartAt(m_text, end), commit, TypingHistory::Kind::Other);
    } else if (!commit.isEmpty()) {
        // What an input method commits is typed, as keys are.
        m_preedit.clear();
        replace(selectionStart(), selectionStart() + selectionLength(), commit, TypingHistory::Kind::Typing);
    }
    m_preedit = event->preeditString();
    // The preedit's caret stands at its end unless the input method names another place.
    m_preeditCursor = m_preedit.size();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = std::clamp<qsizetype>(attribute.start, 0, m_preedit.size());
    }
    // Needed even when nothing was committed, because the preedit is part of the layout.
    dropShown();
    showCaret();
    update();
    if (hasFocus())
        updateMicroFocus(Qt::ImQueryInput);
    event->accept();
}

// Bounds what the input method is handed, whatever the length of the value. The caret always lies
// within the returned stretch, so the lengths computed from it cannot be negative.
std::pair<qsizetype, qsizetype> LongValueField::surroundingStretch() const
{
    const qsizetype start = characterStartAt(m_text, std::max<qsizetype>(0, m_caret - surroundingReach));
    const qsizetype end = characterStartAt(m_text, std::min(m_text.size(), m_caret + surroundingReach));
    return {start, std::max(end, m_caret)};
}

QVariant LongValueField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const qreal x = caretX().value_or(textArea().left());
        return QRectF(x, lineTop(), 1, shown().lineAt(0).height()).toAlignedRect();
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // Counted from the start of the surrounding text, not of the value: for a caret at 2000
        // the stretch starts at about 1488 and the answer is about 512. ImAbsolutePosition gives
        // the 2000.
        return int(m_caret - surroundingStretch().first);
    case Qt::ImAnchorPosition: {
        const auto [start, end] = surroundingStretch();
        // An anchor outside the stretch is reported at its nearer end, so that it fits the
        // surrounding text.
        return int(std::clamp(m_anchor, start, end) - start);
    }
    case Qt::ImSurroundingText: {
        const auto [start, end] = surroundingStretch();
        return m_text.mid(start, end - start);
    }
    case Qt::ImTextBeforeCursor: {
        const qsizetype start = surroundingStretch().first;
        return m_text.mid(start, m_caret - start);
    }
    case Qt::ImTextAfterCursor: {
        const qsizetype end = surroundingStretch().second;
        return m_text.mid(m_caret, end - m_caret);
    }
    case Qt::ImCurrentSelection: {
        // As much of it as lies around the caret.
        const auto [start, end] = surroundingStretch();
        const qsizetype from = std::clamp(selectionStart(), start, end);
        const qsizetype to = std::clamp(selectionStart() + selectionLength(), start, end);
        return m_text.mid(from, to - from);
    }
    case Qt::ImAbsolutePosition:
        return int(m_caret);
    case Qt::ImHints:
        return int(inputMethodHints());
    case Qt::ImReadOnly:
        return false;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void LongValueField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    // Set before the caret moves, so that changed() leaves the offer of a Shift+click selection to
    // the release.
    m_dragging = true;
    moveCaret(positionAt(event->position().toPoint()), extend ? Selecting::Yes : Selecting::No);
    event->accept();
}

void LongValueField::mouseMoveEvent(QMouseEvent *event)
{
    // Moves are only followed after a press in this field and while the left button is still down.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Past either end the field scrolls a character a move.
    moveCaret(positionAt(event->position().toPoint()), Selecting::Yes);
    event->accept();
}

void LongValueField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // The selection is offered once, when it is final.
    offerSelection();
    event->accept();
}

void LongValueField::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const auto [start, end] = text::wordAround(m_text, positionAt(event->position().toPoint()));
    // No drag is under way after the first click's release, so changed() offers the word at once,
    // and moving on with the button held does not extend it.
    setSelection(start, end - start);
    event->accept();
}

} // namespace velorin::properties

#include "LongValueField.moc"
