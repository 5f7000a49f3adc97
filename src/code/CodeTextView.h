#pragma once

#include "CodeTextDocument.h"
#include "LineColors.h"
#include "LineLayouts.h"
#include "ScreenLines.h"
#include "SyntaxColoring.h"
#include "TextStore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QPoint>
#include <QPointer>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <utility>

class QFontMetrics;
class QMenu;
class QPalette;

namespace velorin::text {
class SelectionMimeData;
}

namespace velorin::code {

// The code tab's text view: plain, monospaced, editable text of a
// CodeTextDocument (its TextStore and its typing history), wrapping at its
// width, with a gutter at its left edge that shows the number of every line beside its first screen line (a line that
// wraps shows its number once). The gutter is as wide as the file's line
// count needs, at least 40 pixels.
//
// Only the lines in view are laid out (and coloured, by LineColors), when
// they are painted: a text of millions of lines costs its characters and
// its line index, and opens as fast as the lines in view can be drawn; a
// line of a megabyte is laid out in segments, only those in view (see
// LineLayouts). Where the screen lines are is ScreenLines' part. The
// vertical scroll bar counts rows: a line is one, a line longer than a
// segment as many as screen lines its characters would fill; its value is
// the row of the top screen line.
//
// Editing is what a text field on Linux offers: typing, the arrow keys (by
// character as the reader sees one; with Ctrl by words as CSS reads them;
// with Shift selecting; see TextMotion.h), Home and End (of the screen line),
// Ctrl+Home and Ctrl+End, Page Up and Page Down, Backspace and Delete (with
// Ctrl by words; Backspace takes a letter's last accent alone), Return, Tab
// (a tab character; Ctrl+Tab leaves the view), the mouse (click, drag,
// double-click a word and drag by words, triple-click a line, Shift+click),
// the clipboard (and the selection clipboard on middle click), a context
// menu (Undo, Redo, Cut, Copy, Paste, Delete, Select All), input methods
// (preedit shown at the caret), and an accessible editable text.
// Typing is undone by the document's history (TypingHistory): consecutive
// typed characters are one step, as are consecutive deletions; typing while
// a text is being filled in is undone as any other.
//
// The view makes its changes through the document and follows every change
// the document announces, its own and those made elsewhere (another view
// of the same document) alike: its caret and selection, its layouts and
// colours, its scroll bar, and what it tells input methods and assistive
// technology.
class CodeTextView : public QAbstractScrollArea, private CodeTextDocument::Listener
{
    Q_OBJECT

public:
    // Shows a document of its own.
    explicit CodeTextView(QWidget *parent = nullptr);
    // Shows document, which other views may show as well.
    explicit CodeTextView(std::shared_ptr<CodeTextDocument> document, QWidget *parent = nullptr);
    ~CodeTextView() override;

    const CodeTextDocument &document() const { return *m_document; }
    const std::shared_ptr<CodeTextDocument> &sharedDocument() const { return m_document; }
    const TextStore &store() const { return m_store; }

    // A program's change (the controller's, an accessibility client's): puts
    // text in place of [position, position + removed) as one step of
    // the document's undo history of its own. The caret and the
    // selection's anchor move as a text cursor would: one after the change
    // shifts with the text, one within the removed range goes to position,
    // one at position goes after the inserted text.
    void replaceText(qsizetype position, qsizetype removed, QStringView text);

    // Empties the document for a text of lineCount lines (the gutter and the
    // scroll bar of every view of it take their room at once) and drops the
    // undo history. What
    // arrives until endFill() is no step to undo; what the user types in the
    // part already in is.
    void beginFill(qsizetype lineCount);
    // Adds count characters of text from from after the end; shares text's
    // characters.
    void appendText(const QString &text, qsizetype from, qsizetype count);
    void endFill();
    bool isFilling() const { return m_document->isFilling(); }

    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    // Drops the steps of the document's undo history.
    void clearUndoHistory();

    // The caret (position) and the other end of the selection (anchor).
    qsizetype anchor() const { return m_anchor; }
    qsizetype position() const { return m_position; }
    void setSelection(qsizetype anchor, qsizetype position);
    bool hasSelection() const { return m_anchor != m_position; }
    QString selectedText() const;
    // Scrolls the least that shows the caret's screen line.
    void ensureCaretVisible();
    // Scrolls position's screen line to the top unless it is in view.
    void scrollToShow(qsizetype position);

    // The gutter's width for a text of lineCount lines, with numbers drawn
    // in numberMetrics' font: 8 pixels on either side of the widest number,
    // at least 40.
    static int gutterWidthFor(qsizetype lineCount, const QFontMetrics &numberMetrics);
    int gutterWidth() const { return m_gutterWidth; }
    QFont numberFont() const;

    // For tests on a platform without a selection clipboard (offscreen):
    // the regular clipboard takes its part, so selections are published to
    // it and a middle click pastes from it.
    static void setClipboardStandsInForSelection(bool standsIn);

    // Dark when the palette's window colour is dark.
    static CodeAppearance appearanceOf(const QPalette &palette);
    CodeAppearance appearance() const { return appearanceOf(palette()); }

    // The first and the last line in view (partly shown ones included).
    std::pair<qsizetype, qsizetype> visibleLines() const;
    // The first line in view, and how many of its screen lines are above
    // the view (a line that wraps into more screen lines than fit is read
    // a screen line at a time).
    qsizetype firstVisibleLine() const { return m_topLine; }
    qsizetype firstLineScreenLinesAbove() const { return m_screen.screenLinesAbove(top()); }

    // Makes the room a text of lineCount lines takes beside it now: the
    // gutter as wide as its numbers need and the scroll bar's range. The
    // gutter keeps that width while the lines arrive, until the text holds
    // as many.
    void prepareForLines(qsizetype lineCount);

    // The colours the line was last laid out with; none for a line not laid
    // out since its text or its context changed (one never in view).
    std::optional<QList<ColoredSpan>> shownColors(qsizetype line) const;

    // In viewport coordinates: the caret's rectangle at position, and the
    // position nearest to point.
    QRect caretRect(qsizetype position) const;
    qsizetype positionAt(QPoint point) const;

public Q_SLOTS:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

Q_SIGNALS:
    // After every change of the characters (typing, undo, the calls above):
    // at position, removed characters went and added came.
    void contentsChange(qsizetype position, qsizetype removed, qsizetype added);
    void selectionChanged();
    void undoAvailable(bool available);
    void redoAvailable(bool available);
    // The view lost the keyboard focus (not to a menu or popup of its own
    // window): the user has stopped typing here.
    void editingEnded();
    // The focus left the view for whatever reason (a menu included), or a
    // key with Ctrl, Alt or Meta is about to be matched against the
    // shortcuts: what was typed must reach the model before a command runs.
    void commandMayRun();
    void appearanceChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Around the text: left of it (after the gutter), above it and right of it.
    static constexpr int TextMargin = 8;

    class Gutter;
    friend class Gutter;

    enum class Move {
        NextChar,
        PreviousChar,
        NextWord,
        PreviousWord,
        NextLine,
        PreviousLine,
        NextPage,
        PreviousPage,
        StartOfLine,
        EndOfLine,
        StartOfBlock,
        EndOfBlock,
        StartOfDocument,
        EndOfDocument,
    };
    enum class Anchor { Move, Keep };

    // The part of the caret's line an input method is told of, as
    // [start, end): a bounded stretch around the caret.
    std::pair<qsizetype, qsizetype> surroundingStretch() const;
    // Tells the input method that the caret, the text or the scroll
    // position changed, so that it asks again where the caret is.
    void tellInputMethod();
    QString preeditOn(qsizetype line) const;
    // Tells the layouts where the preedit is (after it or the caret moved).
    void syncPreedit();
    void trimLayouts(qsizetype first, qsizetype last) const;

    int textWidth() const;
    int pageScreenLines() const;
    ScreenLine forward(ScreenLine from, qsizetype count) const { return m_screen.forward(from, count); }
    ScreenLine backward(ScreenLine from, qsizetype count) const { return m_screen.backward(from, count); }
    ScreenLine top() const { return {m_topLine, m_topSubLine}; }
    ScreenLine lastTop() const;
    void setTop(ScreenLine top);
    void scrollByScreenLines(qsizetype count);
    void updateScrollRange();

    void updateGutterWidth();
    void setGutterFor(qsizetype lineCount);
    void placeGutter();
    void paintGutter(QPaintEvent *event);

    // What the document announces; the one place the view follows a change
    // of the characters, whoever made it.
    void textAboutToChange() override;
    void textChanged(const CodeTextDocument::Change &change) override;
    void fillBegan(qsizetype oldLength, qsizetype lineCount) override;
    void textAppended(qsizetype position, qsizetype count) override;
    void fillEnded() override;
    void historyCleared() override;
    // A change the user made (a key, the clipboard, an input method): applied
    // with the caret after it, recorded in the typing history as kind.
    void applyUserEdit(qsizetype position, qsizetype removed, const QString &text, TypingHistory::Kind kind);
    void insertAtCaret(const QString &text, TypingHistory::Kind kind);
    void deleteSelection(TypingHistory::Kind kind);
    void updateUndoState();
    void moveCaret(qsizetype position, Anchor anchor);
    void setSelectionInternal(qsizetype anchor, qsizetype position);
    void publishSelection();
    // Lets the selection clipboard's offer, if it still reads this view's
    // text, copy what it offers: the text is about to change or go.
    void keepSelectionOffer();
    qsizetype target(Move move, qsizetype from);
    // Moves the selection's moving end to point while the mouse drags.
    void dragTo(QPoint point);
    // Key commands (CodeTextKeys.cpp). Each step takes the key it knows
    // and says so; with onlyAsk it only says whether it would take it.
    bool handleKey(QKeyEvent *event, bool onlyAsk);
    bool handleMoveKey(QKeyEvent *event, bool onlyAsk);
    void moveByKey(Move move, Anchor anchor);
    bool handleCommandKey(QKeyEvent *event, bool onlyAsk);
    bool handleDeleteKey(QKeyEvent *event, bool onlyAsk);
    bool handleTypingKey(QKeyEvent *event, bool onlyAsk);
    void restartBlink();
    void updateCaret();
    void insertFromClipboard(QClipboard::Mode mode);
    QMenu *createContextMenu();

    std::shared_ptr<CodeTextDocument> m_document; // shared with whoever made the view with it
    const TextStore &m_store;                     // the document's
    LineColors m_colors;
    Gutter *m_gutter; // owned (child)
    // The selection clipboard's offer while it reads the store; owned by the
    // clipboard, which deletes it when another offer takes its place.
    QPointer<text::SelectionMimeData> m_selectionOffer;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    int m_gutterWidth = 0;
    int m_gutterDigits = 0;
    qsizetype m_reservedLines = 0; // the gutter and scroll range are for at least this many lines

    // Measuring and painting lay lines out; the view's const functions
    // measure.
    mutable LineLayouts m_layouts;
    mutable ScreenLines m_screen;
    // Where the view's top is when the text's end is at its bottom; known
    // until the last page or the view's size changes.
    mutable std::optional<ScreenLine> m_lastTop;
    qsizetype m_topLine = 0;
    qsizetype m_topSubLine = 0; // ScreenLine::sub of the top
    bool m_settingScroll = false;
    bool m_colorsToSettle = false; // a turn of the event loop will colour long lines again
    qreal m_goalX = -1;
    int m_wheelRemainder = 0;

    bool m_undoAvailable = false;
    bool m_redoAvailable = false;

    QString m_preedit;
    qsizetype m_preeditCursor = 0;

    QBasicTimer m_blinkTimer;
    bool m_caretShown = true;
    QBasicTimer m_autoScrollTimer;
    QBasicTimer m_tripleClickTimer;
    QPoint m_tripleClickPoint;
    QPoint m_dragPoint;
    bool m_dragging = false;
    // The word a double click selected, while a drag may extend it.
    std::optional<std::pair<qsizetype, qsizetype>> m_clickedWord;
};

} // namespace velorin::code
