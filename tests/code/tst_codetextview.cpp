/*
 * Puts a CodeTextView in a real, activated window, drives it with simulated keys, mouse, wheel,
 * focus, input-method and clipboard events, and checks its text, caret, colours, gutter, scrolling
 * and undo history. Functions ending in _data supply the rows for the test of the same name; most
 * tests then build a Window, which shows the view and fills it with the text. Positions are
 * offsets in UTF-16 units from the start of the text, with a line break counting as one. Colours
 * may arrive a turn of the event loop after an edit or a scroll, so tests wait with the QTRY
 * macros before reading them. Expected colours are worked out afresh from the text rather than
 * taken from the view.
 */
#include "CodeTyping.h"

#include "code/CodeTextView.h"
#include "code/LineColors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using namespace velorin::code;

// Qt Test runs the private slots as tests. It finds a test's rows by name, so a slot and its _data
// partner have to be renamed together; otherwise the test runs with no rows and QFETCH fails.
class tst_CodeTextView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typingIsUndoneInSteps_data();
    void typingIsUndoneInSteps();
    void keysMoveAndSelect_data();
    void keysMoveAndSelect();
    void wrappedLinesMoveByScreenLines();
    void aLineTallerThanTheViewIsReadByScreenLines();
    void theScrollRangeEndsAtTheLastPage();
    void clipboardRoundTrip();
    void mouseClicksAndDrags();
    void replaceTextMovesTheCaretAsACursorWould_data();
    void replaceTextMovesTheCaretAsACursorWould();
    void fillInPiecesLeavesNoUndoSteps();
    void gutterWidth_data();
    void gutterWidth();
    void theEmptyLastLineHasNoNumber_data();
    void theEmptyLastLineHasNoNumber();
    void onlyLinesInViewAreLaidOut();
    void shownColoursFollowEdits_data();
    void shownColoursFollowEdits();
    void twoMillionLinesScrollAndType();
    void ownKeysAreNotTheWindowsShortcuts_data();
    void ownKeysAreNotTheWindowsShortcuts();
    void losingTheFocusEndsEditing();
    void inputMethodCommitAndPreedit();
    void tabTypesAndBacktabLeaves();
    void contextMenuOffersWhatApplies();
    void gutterGrowsWithTheLineCount();
    void coloursFollowTheAppearance();
    void linesScrolledIntoViewAreColouredBeforeTheyArePainted();
    void editsRecolourTheLinesTheyAffect_data();
    void editsRecolourTheLinesTheyAffect();
    void codeReadsLeftToRight_data();
    void codeReadsLeftToRight();
    void keysMoveByCharactersAsTheReaderSeesThem_data();
    void keysMoveByCharactersAsTheReaderSeesThem();
    void clicksAndLineMovesLandBetweenCharacters_data();
    void clicksAndLineMovesLandBetweenCharacters();
    void keysMoveByCssWords_data();
    void keysMoveByCssWords();
    void doubleClickSelectsACssWordAndDragsByWords_data();
    void doubleClickSelectsACssWordAndDragsByWords();
    void stringsAreColouredAsCssReadsThem_data();
    void stringsAreColouredAsCssReadsThem();
    void typingWhileATextArrivesIsUndone_data();
    void typingWhileATextArrivesIsUndone();
    void aLongLineIsEditedAnywhere();
    void selectingPublishesTheSelection_data();
    void selectingPublishesTheSelection();
    void middleClickPastesTheSelection_data();
    void middleClickPastesTheSelection();
    void withoutASelectionClipboardAMiddleClickDoesNothing();
};

namespace {

// Stacks a line edit, the view and another line edit in one window. Qt's default focus chain
// follows creation order, so Backtab from the view leads to before and Ctrl+Tab to after;
// tabTypesAndBacktabLeaves() relies on that order of members.
struct Window
{
    // Must stay the first member: the initialisers below pass its address as their parent. As
    // children of this widget, the three others are deleted with it and need no destructor here.
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    CodeTextView *view = new CodeTextView(&window);
    QLineEdit *after = new QLineEdit(&window);

    // The size is the view's own, not the window's. With 400 by 300 the view lies at y 30, the
    // second line edit at y 330, and the window is 360 high.
    explicit Window(const QString &text, QSize size = QSize(400, 300))
    {
        before->setGeometry(0, 0, size.width(), 30);
        view->setGeometry(0, 30, size.width(), size.height());
        after->setGeometry(0, 30 + size.height(), size.width(), 30);
        window.resize(size.width(), size.height() + 60);
        window.show();
        window.activateWindow();
        // A window that stays inactive gives a warning and the test goes on, so a later focus
        // check may be the one that fails. The wait comes before setFocus() because a widget has
        // the focus only in an active window.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("The window did not become active");
        view->setFocus();
        fill(text);
    }

    // Runs the whole fill protocol in one piece: announce the line count, hand over the text, end
    // the fill. The count is the number of line breaks plus one, so "a\nb" announces 2 and an
    // empty text 1.
    void fill(const QString &text)
    {
        view->beginFill(text.count(u'\n') + 1);
        view->appendText(text, 0, text.size());
        view->endFill();
    }

    // Reads the text back from the store, so a check on it does not depend on what is laid out or
    // painted.
    QString text() const { return view->store().text(); }
    // As an input method asks the focus widget.
    QVariant query(Qt::InputMethodQuery query) const { return static_cast<QWidget *>(view)->inputMethodQuery(query); }

    // Keys by character: < Left, > Right, # Backspace, ~ Delete, a line
    // break Return; anything else is typed.
    void play(QStringView script)
    {
        // The marker characters cannot themselves be typed by a script. "ab<x" types "ab", steps
        // left between the two letters and types x there, giving "axb".
        for (const QChar c : script) {
            switch (c.unicode()) {
            case u'<':
                QTest::keyClick(view, Qt::Key_Left);
                break;
            case u'>':
                QTest::keyClick(view, Qt::Key_Right);
                break;
            case u'#':
                QTest::keyClick(view, Qt::Key_Backspace);
                break;
            case u'~':
                QTest::keyClick(view, Qt::Key_Delete);
                break;
            case u'\n':
                QTest::keyClick(view, Qt::Key_Return);
                break;
            default:
                // QTest::keyClicks() sends characters as Latin-1, so accents, emoji and other
                // characters beyond it cannot be typed from such a script.
                QTest::keyClicks(view, QString(c));
                break;
            }
        }
    }

    // Gives the viewport point on the caret's left edge, halfway down its height. Mouse events
    // must therefore go to the view's viewport, not to the view, whose coordinates also take in
    // the gutter.
    QPoint pointOf(qsizetype position) const
    {
        const QRect caret = view->caretRect(position);
        return QPoint(caret.left(), caret.center().y());
    }
};

using Selection = std::pair<qsizetype, qsizetype>;

// Characters that are one to the reader but several UTF-16 units.
const QString accented = QStringLiteral("e\u0301");            // e and a combining acute accent
// Each regional indicator lies outside the basic plane and takes a surrogate pair, so a flag is 4
// units long. The expected positions in the rows count those 4.
const QString france = QStringLiteral("\U0001F1EB\U0001F1F7"); // a flag: two regional indicators
const QString germany = QStringLiteral("\U0001F1E9\U0001F1EA");
// Five units: two for the woman, one for the joiner, two for the laptop.
const QString coder = QStringLiteral("\U0001F469\u200D\U0001F4BB"); // woman, joiner, laptop
// Four units, a surrogate pair for the hand and another for the tone.
const QString wave = QStringLiteral("\U0001F44B\U0001F3FD");        // a hand with a skin tone

// The anchor comes first and the moving end second, so a selection made backwards, such as (5, 1),
// differs from (1, 5). Two equal numbers mean a bare caret.
Selection selectionOf(const CodeTextView *view)
{
    return {view->anchor(), view->position()};
}

// Ends each rule with a line break, so the text has one more line than count, the last one empty:
// numberedLines(100) makes 101 lines.
QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    return text;
}

// The colour the view last laid the line out with at column; invalid where
// it shows in the view's own text colour.
QColor colourAt(const CodeTextView *view, qsizetype line, qsizetype column)
{
    // A line that is not laid out also ends in the invalid colour, so callers wait for
    // shownColors() first. value_or() on the temporary optional returns the list by value, and the
    // loop keeps that list alive while it runs.
    for (const ColoredSpan &span : view->shownColors(line).value_or(QList<ColoredSpan>())) {
        // The range is half open: a span with start 4 and length 3 covers columns 4, 5 and 6. The
        // first span that covers the column decides.
        if (column >= span.start && column < span.start + span.length)
            return colorOf(span.role, CodeAppearance::Light);
    }
    return {};
}

// Whether the line is shown with the colours colorLine() gives it as it
// reads in the text now.
bool colouredAsItReads(const CodeTextView *view, qsizetype line, OpenConstruct open)
{
    // The caller supplies the construct left open by the lines above, since it cannot be told from
    // this line alone. The other parts of the context are read from the store as it is now.
    const TextStore &store = view->store();
    LineContext context;
    context.open = open;
    context.firstLine = line == 0;
    context.lastLine = line == store.lineCount() - 1;
    // A LineColors made on the spot has nothing remembered from before an edit, so a stale answer
    // kept by the view shows up as a difference.
    context.blockFollows = LineColors(&store).blockFollows(line);
    const std::optional<QList<ColoredSpan>> shown = view->shownColors(line);
    // False both when the line has no colours yet and when they differ, so a failure here may mean
    // either.
    return shown && *shown == colorLine(store.line(line), context).spans;
}

} // namespace

// Each row plays a script, presses undo the given number of times and states the text and
// selection that must be back. The undo count shows how the script was grouped into steps.
void tst_CodeTextView::typingIsUndoneInSteps_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("undos");
    QTest::addColumn<QString>("undone");
    QTest::addColumn<int>("undoneAnchor");
    QTest::addColumn<int>("undonePosition");

    QTest::newRow("a typed run is one step") << "" << 0 << 0 << "abc"
                                             << "abc" << 1 << "" << 0 << 0;
    // After "ab" the caret is at 2; Left takes it to 1 and x is typed there. One undo removes x
    // alone, so "ab" was closed as a step by the move.
    QTest::newRow("a caret move ends the run") << "" << 0 << 0 << "ab<x"
                                               << "axb" << 1 << "ab" << 1 << 1;
    // Three steps: "ab", the line break and "c". Two undos take back "c" and then the break,
    // leaving "ab" with the caret at 2.
    QTest::newRow("a line break is a step of its own") << "" << 0 << 0 << "ab\nc"
                                                       << "ab\nc" << 2 << "ab" << 2 << 2;
    // Three backspaces from 4 leave "a", and a single undo brings back the three characters with
    // the caret at 4 again.
    QTest::newRow("backspaces are one step") << "abcd" << 4 << 4 << "###"
                                             << "a" << 1 << "abcd" << 4 << 4;
    QTest::newRow("deletes are one step") << "abcd" << 0 << 0 << "~~"
                                          << "cd" << 1 << "abcd" << 0 << 0;
    // Removing the selection and typing both letters count as one step: a single undo brings back
    // "abcd" and also the selection from 0 to 4.
    QTest::newRow("typing over a selection restores it") << "abcd" << 0 << 4 << "xy"
                                                         << "xy" << 1 << "abcd" << 0 << 4;
    // Backspace leaves "abc" and x makes "abcx". One undo returns to "abc" rather than "abcd", so
    // the deletion and the typing are separate steps.
    QTest::newRow("typing after a backspace is another step") << "abcd" << 4 << 4 << "#x"
                                                              << "abcx" << 1 << "abc" << 3 << 3;
    QTest::newRow("backspace over a selection") << "abcd" << 1 << 3 << "#"
                                                << "ad" << 1 << "abcd" << 1 << 3;
}

// Undo is pressed through the keyboard, so the view's key handling is tested along with its
// history. Redo must afterwards lead back to the same typed text.
void tst_CodeTextView::typingIsUndoneInSteps()
{
    QFETCH(QString, initial);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, script);
    QFETCH(QString, typed);
    QFETCH(int, undos);
    QFETCH(QString, undone);
    QFETCH(int, undoneAnchor);
    QFETCH(int, undonePosition);

    Window w(initial);
    QSignalSpy changes(w.view, &CodeTextView::contentsChange);
    QSignalSpy undoAvailable(w.view, &CodeTextView::undoAvailable);
    w.view->setSelection(anchor, position);
    w.play(script);
    QCOMPARE(w.text(), typed);
    QVERIFY(w.view->isUndoAvailable());
    // The signal reports a change of availability, not an edit: however many keys a script plays,
    // it is expected once, when undo first becomes possible.
    QCOMPARE(undoAvailable.size(), 1);

    // Taken after the script, so that the check below counts the changes made by undo alone.
    const qsizetype changesTyped = changes.size();
    for (int i = 0; i < undos; ++i)
        QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.text(), undone);
    QCOMPARE(selectionOf(w.view), Selection(undoneAnchor, undonePosition));
    // An undo step reports a single change even when it takes back several characters: "abc" typed
    // with three keys is removed in one.
    QCOMPARE(changes.size(), changesTyped + undos);
    QVERIFY(w.view->isRedoAvailable());

    // Redoes as many steps as were undone. Ctrl+Shift+Z is the redo key here, and with the last
    // step back nothing may be left to redo.
    for (int i = 0; i < undos; ++i)
        QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.text(), typed);
    QVERIFY(!w.view->isRedoAvailable());
}

// The rows hold offsets into one fixed text. Several keys in a row are played one after another,
// which lets a row check what the view remembers between key presses.
void tst_CodeTextView::keysMoveAndSelect_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedPosition");

    // "abc def\nghi\n\njkl mno": the lines start at 0, 8, 12 and 13; the
    // text ends at 20.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return QKeyCombination(m, k); };
    QTest::newRow("right") << 0 << 0 << QList{key(Qt::Key_Right)} << 1 << 1;
    QTest::newRow("left at the start stays") << 0 << 0 << QList{key(Qt::Key_Left)} << 0 << 0;
    QTest::newRow("right over the line break") << 7 << 7 << QList{key(Qt::Key_Right)} << 8 << 8;
    // Right with a selection from 1 to 5 goes to its end and no further: 5, not 6.
    QTest::newRow("right leaves a selection at its end") << 1 << 5 << QList{key(Qt::Key_Right)} << 5 << 5;
    // The selection is made backwards, anchor 5 and caret 1, so the caret is already at the start.
    // Left drops the selection without also moving to 0.
    QTest::newRow("left leaves a selection at its start") << 5 << 1 << QList{key(Qt::Key_Left)} << 1 << 1;
    QTest::newRow("shift+right selects") << 1 << 1 << QList{key(Qt::Key_Right, Qt::ShiftModifier)} << 1 << 2;
    // A word move to the right passes the word and the space after it: from 0 over "abc " to 4.
    QTest::newRow("ctrl+right to the next word") << 0 << 0 << QList{key(Qt::Key_Right, Qt::ControlModifier)} << 4 << 4;
    QTest::newRow("ctrl+right at a line's end") << 7 << 7 << QList{key(Qt::Key_Right, Qt::ControlModifier)} << 8 << 8;
    QTest::newRow("ctrl+left to the word's start") << 6 << 6 << QList{key(Qt::Key_Left, Qt::ControlModifier)} << 4 << 4;
    // The line break is a stop of its own. From 8, the start of "ghi", the caret goes to 7, before
    // the break, and not to the start of "def".
    QTest::newRow("ctrl+left at a line's start") << 8 << 8 << QList{key(Qt::Key_Left, Qt::ControlModifier)} << 7 << 7;
    QTest::newRow("ctrl+shift+right selects a word")
        << 0 << 0 << QList{key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier)} << 0 << 4;
    QTest::newRow("end") << 1 << 1 << QList{key(Qt::Key_End)} << 7 << 7;
    QTest::newRow("home") << 5 << 5 << QList{key(Qt::Key_Home)} << 0 << 0;
    QTest::newRow("shift+end") << 1 << 1 << QList{key(Qt::Key_End, Qt::ShiftModifier)} << 1 << 7;
    // Position 6 is column 6. "ghi" stops the caret at 11 and the empty line at 12, yet the last
    // line puts it at 13 + 6 = 19: the wanted column outlives lines too short for it.
    QTest::newRow("down keeps the column over shorter lines")
        << 6 << 6 << QList{key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down)} << 19 << 19;
    // The same path backwards: 19, 12, 11, 6.
    QTest::newRow("up keeps the column") << 19 << 19 << QList{key(Qt::Key_Up), key(Qt::Key_Up), key(Qt::Key_Up)} << 6
                                         << 6;
    // With no line above to go to, Up takes the caret to 0 instead of leaving it at column 2.
    QTest::newRow("up on the first line goes to the start") << 2 << 2 << QList{key(Qt::Key_Up)} << 0 << 0;
    // Likewise Down on the last line ends at the text's end, 20.
    QTest::newRow("down on the last line goes to the end") << 14 << 14 << QList{key(Qt::Key_Down)} << 20 << 20;
    QTest::newRow("shift+down") << 1 << 1 << QList{key(Qt::Key_Down, Qt::ShiftModifier)} << 1 << 9;
    QTest::newRow("ctrl+end") << 5 << 5 << QList{key(Qt::Key_End, Qt::ControlModifier)} << 20 << 20;
    // Shift keeps the anchor at 5 while the caret goes to 0, so the selection runs backwards.
    QTest::newRow("ctrl+shift+home") << 5 << 5 << QList{key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier)} << 5
                                     << 0;
    QTest::newRow("ctrl+a") << 3 << 3 << QList{key(Qt::Key_A, Qt::ControlModifier)} << 0 << 20;
    // Escape must leave the selection from 1 to 3 as it is.
    QTest::newRow("escape does nothing") << 1 << 3 << QList{key(Qt::Key_Escape)} << 1 << 3;
}

void tst_CodeTextView::keysMoveAndSelect()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedPosition);

    Window w(QStringLiteral("abc def\nghi\n\njkl mno"));
    w.view->setSelection(anchor, position);
    for (const QKeyCombination &key : std::as_const(keys))
        QTest::keyClick(w.view, key.key(), key.keyboardModifiers());
    QCOMPARE(selectionOf(w.view), Selection(expectedAnchor, expectedPosition));
    // None of these keys may edit, so a move that typed or deleted something fails here even if
    // the selection came out right.
    QCOMPARE(w.text(), QStringLiteral("abc def\nghi\n\njkl mno"));
}

// In a narrow view one line of text wraps into several screen lines. Home, End and Down are
// expected to work by screen lines, though the text has no line break there.
void tst_CodeTextView::wrappedLinesMoveByScreenLines()
{
    // Twelve words of four letters with spaces between them, 59 characters, so that there are many
    // places to wrap.
    const QString line = QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll");
    Window w(line + QStringLiteral("\nxyz"), QSize(200, 300));
    const qsizetype length = line.size();
    const int lineHeight = w.view->caretRect(0).height();
    // Makes sure that the line takes at least three screen lines; with fewer the checks below
    // would prove little.
    QVERIFY(w.view->caretRect(length).top() >= w.view->caretRect(0).top() + 2 * lineHeight);

    // End stops at the end of the first screen line, before its wrap.
    QTest::keyClick(w.view, Qt::Key_End);
    const qsizetype end = w.view->position();
    QVERIFY(end > 0 && end < length);
    QCOMPARE(w.view->caretRect(end).top(), w.view->caretRect(0).top());
    // End stops before the space at which the line wraps. That position still belongs to the first
    // screen line, while the one after the space begins the second.
    QCOMPARE(line.at(end), u' ');

    // Down goes to the next screen line of the same line, at the same x.
    w.view->setSelection(2, 2);
    QTest::keyClick(w.view, Qt::Key_Down);
    const qsizetype below = w.view->position();
    QVERIFY(below > end && below < length);
    QCOMPARE(w.view->caretRect(below).top(), w.view->caretRect(0).top() + lineHeight);
    QCOMPARE(w.view->caretRect(below).left(), w.view->caretRect(2).left());

    // Home goes to that screen line's start.
    QTest::keyClick(w.view, Qt::Key_Home);
    // One past the space: the position where the second screen line begins, though the text line
    // itself began at 0.
    QCOMPARE(w.view->position(), end + 1);
    QCOMPARE(w.view->caretRect(end + 1).left(), w.view->caretRect(0).left());

    // Typing at a wrap point keeps the text whole.
    QTest::keyClicks(w.view, QStringLiteral("Z"));
    // The caret was at end + 1 after Home, so Z goes in right after the space. Comparing the whole
    // line shows that wrapping left no break or lost space in the text.
    QCOMPARE(w.view->store().line(0).toString(), QString(line).insert(end + 1, u'Z'));
}

// A single wrapped line fills the view many times over, so scrolling by whole lines could never
// show its middle. The place in it is told by firstLineScreenLinesAbove() while firstVisibleLine()
// stays 0.
void tst_CodeTextView::aLineTallerThanTheViewIsReadByScreenLines()
{
    QString line;
    for (int i = 0; i < 300; ++i)
        line += QStringLiteral("word%1 ").arg(i);
    Window w(line + QStringLiteral("\nlast"), QSize(300, 120));
    QCOMPARE(w.view->firstVisibleLine(), 0);

    // The wheel moves through the line's screen lines, three a notch.
    QWheelEvent wheel(QPointF(50, 50), w.view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle delta of -120 is one wheel notch downwards. It is sent straight to the viewport,
    // where a real wheel event would arrive.
    QApplication::sendEvent(w.view->viewport(), &wheel);
    QCOMPARE(w.view->firstVisibleLine(), 0);
    // Compared with the application's setting rather than a fixed 3, so the check follows the
    // platform's number of lines a notch.
    QCOMPARE(w.view->firstLineScreenLinesAbove(), QApplication::wheelScrollLines());

    // Page Down moves the caret a page of screen lines, still in the line.
    w.view->setSelection(0, 0);
    QTest::keyClick(w.view, Qt::Key_PageDown);
    // A page move that counted text lines would leave the long line for "last"; the caret has to
    // stay between its ends.
    QVERIFY(w.view->position() > 0 && w.view->position() < line.size());
    const QRect caret = w.view->caretRect(w.view->position());
    // contains() needs the whole caret rectangle inside the viewport, so a caret cut off at an
    // edge fails.
    QVERIFY(w.view->viewport()->rect().contains(caret));

    // A caret deep in the line is shown by scrolling within it.
    w.view->setSelection(line.size() - 5, line.size() - 5);
    w.view->ensureCaretVisible();
    QCOMPARE(w.view->firstVisibleLine(), 0);
    // The first visible line is still 0, so having the caret in view depends on the screen lines
    // skipped within that line.
    QVERIFY(w.view->firstLineScreenLinesAbove() > 3);
    QVERIFY(w.view->viewport()->rect().contains(w.view->caretRect(w.view->position())));

    // And back to the top.
    QTest::keyClick(w.view, Qt::Key_Home, Qt::ControlModifier);
    // Going to the start has to clear the offset inside the line too. The first visible line was 0
    // all along and would not show a leftover offset.
    QCOMPARE(w.view->firstLineScreenLinesAbove(), 0);
}

// At the bottom of its range the scroll bar shows the last line at the foot of the view, and edits
// near and far move that end along. The bar counts lines, since none of these wraps.
void tst_CodeTextView::theScrollRangeEndsAtTheLastPage()
{
    Window w(numberedLines(100));
    QScrollBar *bar = w.view->verticalScrollBar();
    const qsizetype lastLine = w.view->store().lineCount() - 1;
    QTest::keyClick(w.view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.view->visibleLines().second, lastLine);
    QVERIFY(w.view->viewport()->rect().contains(w.view->caretRect(w.view->position())));
    QCOMPARE(bar->value(), bar->maximum());
    const int maximum = bar->maximum();
    // The lines from the top of the last page to the last line. The check that it exceeds 5 shows
    // that the range ends a page early and not at the last line itself.
    const int page = int(lastLine - maximum);
    QVERIFY(page > 5);

    // Lines typed at the end move the end of the range with them.
    QTest::keyClick(w.view, Qt::Key_Return);
    QTest::keyClick(w.view, Qt::Key_Return);
    // Two line breaks add two lines, and the range grows by the same two.
    QCOMPARE(bar->maximum(), maximum + 2);
    QCOMPARE(bar->value(), bar->maximum());

    // So do lines taken away far above the last page.
    QTest::keyClick(w.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    w.view->replaceText(0, w.view->store().lineStart(10), {});
    QCOMPARE(bar->maximum(), maximum - 8);
    bar->setValue(bar->maximum());
    // Checked after the edit far above, with the bar at its new end: the last page must still show
    // the last line.
    QCOMPARE(w.view->visibleLines().second, w.view->store().lineCount() - 1);
}

// Copy, cut and paste go through the keyboard first and then through the slots called by name.
// Each step works on the text the one before has left, so the order matters.
void tst_CodeTextView::clipboardRoundTrip()
{
    Window w(QStringLiteral("abc def"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    w.view->setSelection(4, 7);
    QTest::keyClick(w.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("def"));
    w.view->setSelection(0, 0);
    QTest::keyClick(w.view, Qt::Key_V, Qt::ControlModifier);
    // "def" is put in front of "abc def", and the caret ends after it, at 3.
    QCOMPARE(w.text(), QStringLiteral("defabc def"));
    QCOMPARE(selectionOf(w.view), Selection(3, 3));

    w.view->setSelection(3, 6);
    QTest::keyClick(w.view, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("abc"));
    QCOMPARE(w.text(), QStringLiteral("def def"));
    w.view->undo();
    QCOMPARE(w.text(), QStringLiteral("defabc def"));
    // Undoing the cut brings back the selection from 3 to 6 as well as the text.
    QCOMPARE(selectionOf(w.view), Selection(3, 6));

    // The window's menu calls the slots by name; pasted line breaks become
    // the text's own.
    clipboard->setText(QStringLiteral("x\r\ny\rz"));
    w.view->setSelection(0, 3);
    // invokeMethod() returns false when the view has no invokable method of that name, so renaming
    // the slot fails here at run time, not at compile time.
    QVERIFY(QMetaObject::invokeMethod(w.view, "paste"));
    // Both "\r\n" and a lone "\r" turn into one "\n", and the pasted text takes the place of the
    // selected "def".
    QCOMPARE(w.text(), QStringLiteral("x\ny\nzabc def"));
    QVERIFY(QMetaObject::invokeMethod(w.view, "selectAll"));
    QCOMPARE(w.view->selectedText(), w.text());
}

// The text is 15 units long and its second line starts at 8. Points come from pointOf(), so the
// test holds for whatever font the view uses.
void tst_CodeTextView::mouseClicksAndDrags()
{
    Window w(QStringLiteral("abc def\nghi jkl"));
    QWidget *viewport = w.view->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.pointOf(5));
    QCOMPARE(selectionOf(w.view), Selection(5, 5));
    // Shift keeps the anchor of the click before, at 5, and moves the other end to 10.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, w.pointOf(10));
    QCOMPARE(selectionOf(w.view), Selection(5, 10));

    // A click below the text puts the caret on the last line.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(300, 250));
    // The point is also to the right of the short last line, so the caret lands at its end, 15.
    QCOMPARE(selectionOf(w.view), Selection(15, 15));

    QTest::mousePress(viewport, Qt::LeftButton, {}, w.pointOf(1));
    // The drag passes through 6 on the first line to 9 on the second. The selection must be
    // measured from the press at 1, not from the last move.
    QTest::mouseMove(viewport, w.pointOf(6));
    QTest::mouseMove(viewport, w.pointOf(9));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(9));
    QCOMPARE(selectionOf(w.view), Selection(1, 9));

    QTest::mouseDClick(viewport, Qt::LeftButton, {}, w.pointOf(5));
    // Position 5 lies inside "def", which runs from 4 to 7.
    QCOMPARE(selectionOf(w.view), Selection(4, 7));
    // A third click soon after selects the line and its line break.
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.pointOf(5));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(5));
    // Ends at 8, the start of the next line, because the break at 7 is part of the selection. The
    // press counts as the third click through its closeness in time and place to the double click.
    QCOMPARE(selectionOf(w.view), Selection(0, 8));
    QCOMPARE(w.view->selectedText(), QStringLiteral("abc def\n"));
}

// States how a caret follows a change made by the program. The text is ten digits, so a
// character's value is its position, which makes the rows easy to follow.
void tst_CodeTextView::replaceTextMovesTheCaretAsACursorWould_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedPosition");

    QTest::newRow("before the change: stays") << 1 << 1 << 5 << 2 << "xyz" << 1 << 1;
    // Four characters from 2 on lose two and gain one, so positions behind the change shift by -1:
    // 8 to 7 and 9 to 8.
    QTest::newRow("after the change: shifts") << 8 << 9 << 2 << 2 << "x" << 7 << 8;
    // Position 4 lies inside the removed range from 2 to 6, and falls back to its start, before
    // the inserted x.
    QTest::newRow("within the removed range: to its start") << 4 << 4 << 2 << 4 << "x" << 2 << 2;
    // A caret exactly where text is inserted ends up behind it: 2 + 2 = 4.
    QTest::newRow("at the position: after the inserted text") << 2 << 2 << 2 << 0 << "xy" << 4 << 4;
    // The end of the removed range counts as behind it: 6 - 4 + 2 = 4. One place further left, the
    // caret would have gone to 2.
    QTest::newRow("at the removed range's end: shifts") << 6 << 6 << 2 << 4 << "xy" << 4 << 4;
    // The ends move independently: 1 is before the change and stays, while 9 becomes 9 - 2 + 3 =
    // 10.
    QTest::newRow("a selection around the change") << 1 << 9 << 4 << 2 << "abc" << 1 << 10;
    // Both ends fall inside the removed range, so the selection closes to a bare caret at 2.
    QTest::newRow("a selection inside the removed range") << 3 << 5 << 2 << 4 << "" << 2 << 2;
}

void tst_CodeTextView::replaceTextMovesTheCaretAsACursorWould()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedPosition);

    const QString text = QStringLiteral("0123456789");
    Window w(text);
    w.view->setSelection(anchor, position);
    QSignalSpy changes(w.view, &CodeTextView::contentsChange);
    w.view->replaceText(at, removed, inserted);
    // QString::replace() on a copy serves as the model for the expected text.
    QCOMPARE(w.text(), QString(text).replace(at, removed, inserted));
    QCOMPARE(selectionOf(w.view), Selection(expectedAnchor, expectedPosition));
    QCOMPARE(changes.size(), 1);
    // The signal carries the position, the length removed and the length inserted, and one
    // replacement sends it once even when it both removes and inserts.
    QCOMPARE(changes.first(), QVariantList({qsizetype(at), qsizetype(removed), qsizetype(inserted.size())}));

    // One step, which a typed character does not continue.
    QTest::keyClicks(w.view, QStringLiteral("q"));
    // The first undo takes back only the q, the second the replacement. If typing had joined the
    // replacement, one undo would have been enough and the step count would be wrong for the user.
    w.view->undo();
    w.view->undo();
    QCOMPARE(w.text(), text);
    QCOMPARE(selectionOf(w.view), Selection(anchor, position));
}

// Text may arrive in pieces between beginFill() and endFill(). The announced line count sets the
// gutter and the scroll range at once, and the arriving text never becomes something to undo.
void tst_CodeTextView::fillInPiecesLeavesNoUndoSteps()
{
    // The braces matter: with round brackets this line would declare a function taking a function,
    // not a Window.
    Window w{QString()};
    const QString text = numberedLines(1000);
    // A thousand rules with a break after each make 1001 lines.
    w.view->beginFill(1001);
    // The room for the whole text is taken before it arrives.
    QCOMPARE(w.view->gutterWidth(), CodeTextView::gutterWidthFor(1001, QFontMetrics(w.view->numberFont())));
    QCOMPARE(w.view->viewport()->geometry().left(), w.view->gutterWidth());
    // Nothing has arrived at this point, so the range can only come from the announced count.
    QVERIFY(w.view->verticalScrollBar()->maximum() > 900);
    QVERIFY(w.view->verticalScrollBar()->isVisible());
    QVERIFY(w.view->isFilling());
    // Steps of 777 characters take no notice of line ends, so lines are split between pieces.
    // qMin() keeps the last, shorter piece inside the text.
    for (qsizetype from = 0; from < text.size(); from += 777) {
        w.view->appendText(text, from, qMin<qsizetype>(777, text.size() - from));
        // A gutter that followed the lines received so far would change width during the fill and
        // shift the text sideways.
        QCOMPARE(w.view->gutterWidth(), CodeTextView::gutterWidthFor(1001, QFontMetrics(w.view->numberFont())));
    }
    w.view->endFill();
    QVERIFY(!w.view->isFilling());
    QCOMPARE(w.text(), text);
    QCOMPARE(w.view->store().lineCount(), 1001);
    // The text came in through the fill, so there must be nothing to undo until the user types.
    QVERIFY(!w.view->isUndoAvailable());

    QTest::keyClicks(w.view, QStringLiteral("x"));
    QVERIFY(w.view->isUndoAvailable());
    w.view->undo();
    QCOMPARE(w.text(), text);
    // After one undo the history is empty again: it stops at the filled text and does not reach
    // back to the empty view.
    QVERIFY(!w.view->isUndoAvailable());

    // A new fill drops the history.
    QTest::keyClicks(w.view, QStringLiteral("x"));
    // Typed text is still waiting to be undone when this fill starts; its step refers to a text
    // that is about to go.
    w.fill(QStringLiteral("a"));
    QVERIFY(!w.view->isUndoAvailable());
    // One line needs a single digit, so the width drops back to the least allowed.
    QCOMPARE(w.view->gutterWidth(), 40);
}

// The digits column says how many figures the largest line number takes. No lines still need room
// for one figure, and ten lines are the first to need two.
void tst_CodeTextView::gutterWidth_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("digits");
    QTest::newRow("empty text") << 0 << 1;
    QTest::newRow("one line") << 1 << 1;
    QTest::newRow("nine lines") << 9 << 1;
    QTest::newRow("ten lines") << 10 << 2;
    QTest::newRow("a hundred thousand lines") << 100000 << 6;
}

// Calls the static gutterWidthFor() with the metrics of a view's number font, so the view needs
// neither a window nor any text.
void tst_CodeTextView::gutterWidth()
{
    QFETCH(int, lines);
    QFETCH(int, digits);
    CodeTextView view;
    const QFontMetrics metrics(view.numberFont());
    const int width = CodeTextView::gutterWidthFor(lines, metrics);
    // At least 40, and room for the widest number with 8 pixels each side.
    QCOMPARE(width, qMax(40, metrics.horizontalAdvance(QString(digits, u'8')) + 16));
    // The width is computed from eights, so the real number is measured as well: it must fit with
    // the same 16 pixels of margin. With 0 lines the number tried is 1.
    QVERIFY(width >= metrics.horizontalAdvance(QString::number(qMax(1, lines))) + 16);
}

// Each flag stands for one line and says whether a number is painted beside it. A final break
// leaves an empty line without a number, while a text that is altogether empty still shows one.
void tst_CodeTextView::theEmptyLastLineHasNoNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<bool>>("numbered");
    QTest::newRow("a final line break") << "a\n" << QList<bool>{true, false};
    QTest::newRow("no final line break") << "a\nb" << QList<bool>{true, true};
    QTest::newRow("an empty line inside") << "a\n\nb" << QList<bool>{true, true, true};
    QTest::newRow("an empty text") << "" << QList<bool>{true};
}

// Tells whether a number is there by looking for pixels that differ from the background in a grab
// of the gutter, since the painting is what the user sees.
void tst_CodeTextView::theEmptyLastLineHasNoNumber()
{
    QFETCH(QString, text);
    QFETCH(QList<bool>, numbered);
    Window w(text);
    // The gutter is found by its object name, so that name is part of what this test relies on.
    // The check below keeps a failed search from being used as a pointer.
    auto *gutter = w.view->findChild<QWidget *>(QStringLiteral("lineNumbers"));
    QVERIFY(gutter);
    QCOMPARE(gutter->width(), w.view->gutterWidth());
    const QImage image = gutter->grab().toImage();
    const QColor base = w.view->palette().color(QPalette::Base);
    // Rows are laid over the image by the height and top of the first caret. That works because
    // these short lines do not wrap and so have the same height.
    const int lineHeight = w.view->caretRect(0).height();
    const int top = w.view->caretRect(0).top();
    // Ink left of the separator in each line's row.
    const auto inked = [&](int row) {
        // On a scaled screen the image holds more pixels than the widget's size says. Row edges
        // and width are multiplied by the ratio to land on the right pixels.
        const qreal ratio = image.devicePixelRatio();
        for (int y = int((top + row * lineHeight) * ratio); y < int((top + (row + 1) * lineHeight) * ratio); ++y) {
            // Stops two pixels before the right edge, as the separator there would count as ink in
            // every row.
            for (int x = 0; x < int((gutter->width() - 2) * ratio); ++x) {
                if (image.pixelColor(x, y) != base)
                    return true;
            }
        }
        return false;
    };
    for (int row = 0; row < numbered.size(); ++row)
        QCOMPARE(inked(row), numbered[row]);
}

// Colours are kept for the lines in view and let go for the others. A comment opened on the first
// line checks that a distant line still learns what is open above it.
void tst_CodeTextView::onlyLinesInViewAreLaidOut()
{
    Window w(QStringLiteral("/* open\n") + numberedLines(3000));
    // Waits for the first layout, which happens in the event loop; without it the checks below
    // could look at a view that has not laid out anything.
    QTRY_VERIFY(w.view->shownColors(1));
    const auto [first, last] = w.view->visibleLines();
    QCOMPARE(first, 0);
    // The bounds are loose because the exact number depends on the font; they prove that a 300
    // pixel view lays out a screenful and not three thousand lines.
    QVERIFY(last > 5 && last < 100);
    QVERIFY(!w.view->shownColors(2000));
    QVERIFY(!w.view->shownColors(last + 100));

    // A line far below, in the comment opened at the top.
    w.view->verticalScrollBar()->setValue(2000);
    // One step of the bar is one line here, so the value set and the first visible line are the
    // same number.
    QCOMPARE(w.view->firstVisibleLine(), 2000);
    QTRY_VERIFY(w.view->shownColors(2000));
    const QList<ColoredSpan> spans = *w.view->shownColors(2000);
    // One comment span over the full length means that the rule inside it was not coloured as
    // code.
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.first().role, CodeColorRole::Comment);
    QCOMPARE(spans.first().length, w.view->store().lineLength(2000));
    // The lines left behind are let go.
    QVERIFY(!w.view->shownColors(1));

    // Closing the comment at the top recolours what is shown.
    w.view->replaceText(7, 0, QStringLiteral(" */"));
    // No event has been handled since the edit, so the colours of a line two thousand lines below
    // must have been dropped by the edit itself.
    QVERIFY(!w.view->shownColors(2000));
    QTRY_VERIFY(w.view->shownColors(2000));
    QCOMPARE(w.view->shownColors(2000)->first().role, CodeColorRole::Selector);
}

// The caret column is an offset into the row's text, and the script uses the markers of
// Window::play(). The edits are chosen to change the reading of lines other than the one typed on.
void tst_CodeTextView::shownColoursFollowEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("script");

    const QString rules = QStringLiteral(".a {\n    x: y;\n}\n.b { z: w; }\n");
    QTest::newRow("typing in a value") << rules << 13 << "zz";
    QTest::newRow("opening a comment above") << rules << 0 << "/*";
    QTest::newRow("closing it again") << QStringLiteral("/*") + rules << 2 << "*/";
    // Offset 2 is between ".a" and its brace, so the selector's line no longer holds the brace
    // that makes it one.
    QTest::newRow("a line break splits a selector") << rules << 2 << "\n";
    QTest::newRow("joining lines") << rules << 5 << "##";
    QTest::newRow("a brace typed after a selector list") << QStringLiteral(".a,\n.b\n") << 8 << "{";
}

// Compares colours kept and patched across edits with a colouring done from nothing. The two must
// agree line by line after the script.
void tst_CodeTextView::shownColoursFollowEdits()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, script);
    Window w(text);
    // Reads visibleLines() on each call, since the script may add or remove lines between the two
    // waits.
    const auto allShown = [&] {
        const auto [first, last] = w.view->visibleLines();
        for (qsizetype line = first; line <= last; ++line) {
            if (!w.view->shownColors(line))
                return false;
        }
        return true;
    };
    // The old colours must exist before the edit; otherwise stale ones could not be noticed.
    QTRY_VERIFY(allShown());
    w.view->setSelection(caret, caret);
    w.play(script);
    QTRY_VERIFY(allShown());
    // As a colouring of the whole text from its start reads every line.
    LineColors fresh(&w.view->store());
    const auto [first, last] = w.view->visibleLines();
    // Makes sure that the whole text fits in the view, so that the comparison below reaches its
    // last line.
    QCOMPARE(last, w.view->store().lineCount() - 1);
    for (qsizetype line = first; line <= last; ++line)
        QCOMPARE(*w.view->shownColors(line), fresh.coloringOf(line).spans);
}

// Shows that filling, jumping, clicking, typing and undoing still give exact results in a text of
// two million lines.
void tst_CodeTextView::twoMillionLinesScrollAndType()
{
    constexpr int Lines = 2'000'000;
    QString text;
    // A line is 7 characters, so 8 for each is enough to build the text without growing the string
    // on the way.
    text.reserve(Lines * 8);
    for (int i = 0; i < Lines; ++i)
        text += QStringLiteral("a{b:c}\n");
    Window w{QString()};
    w.view->beginFill(Lines + 1);
    w.view->appendText(text, 0, text.size());
    w.view->endFill();
    QCOMPARE(w.view->store().lineCount(), Lines + 1);
    QCOMPARE(w.view->gutterWidth(), CodeTextView::gutterWidthFor(Lines + 1, QFontMetrics(w.view->numberFont())));

    // Dragging the bar to the middle shows the middle.
    QScrollBar *bar = w.view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const qsizetype middle = w.view->firstVisibleLine();
    // The maximum is about a page less than the line count, so its half is a little above the true
    // middle. A hundred lines either way allow for that.
    QVERIFY(middle > Lines / 2 - 100 && middle < Lines / 2 + 100);
    QTRY_VERIFY(w.view->shownColors(middle));

    // An x of 0 is at the left edge of the text, so the caret lands at the start of the line; the
    // typed "xy" then goes before its "a".
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {},
                      QPoint(0, w.view->caretRect(w.view->store().lineStart(middle + 2)).center().y()));
    QCOMPARE(w.view->store().lineAt(w.view->position()), middle + 2);
    QTest::keyClicks(w.view, QStringLiteral("xy"));
    QTest::keyClick(w.view, Qt::Key_Return);
    QCOMPARE(w.view->store().lineCount(), Lines + 2);
    // The edited line is in view already, so adding a line must not scroll.
    QCOMPARE(w.view->firstVisibleLine(), middle);
    // Return after "xy" pushes the untouched rule from line middle + 2 to middle + 3.
    QCOMPARE(w.view->store().line(middle + 3).toString(), QStringLiteral("a{b:c}"));
    // The line break and "xy" are separate steps, so it takes two undos to get the line back.
    w.view->undo();
    w.view->undo();
    QCOMPARE(w.view->store().lineCount(), Lines + 1);
    QCOMPARE(w.view->store().line(middle + 2).toString(), QStringLiteral("a{b:c}"));
    QCOMPARE(w.view->store().length(), text.size());
}

// The second column says whether the view keeps the key for itself. Keys marked false must reach
// an action of the window that has the same shortcut.
void tst_CodeTextView::ownKeysAreNotTheWindowsShortcuts_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<bool>("own");
    QTest::newRow("ctrl+left") << QKeyCombination(Qt::ControlModifier, Qt::Key_Left) << true;
    QTest::newRow("ctrl+a") << QKeyCombination(Qt::ControlModifier, Qt::Key_A) << true;
    QTest::newRow("ctrl+c") << QKeyCombination(Qt::ControlModifier, Qt::Key_C) << true;
    QTest::newRow("ctrl+x") << QKeyCombination(Qt::ControlModifier, Qt::Key_X) << true;
    QTest::newRow("ctrl+v") << QKeyCombination(Qt::ControlModifier, Qt::Key_V) << true;
    QTest::newRow("ctrl+backspace") << QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace) << true;
    QTest::newRow("ctrl+z") << QKeyCombination(Qt::ControlModifier, Qt::Key_Z) << true;
    QTest::newRow("ctrl+shift+z") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) << true;
    QTest::newRow("ctrl+y") << QKeyCombination(Qt::ControlModifier, Qt::Key_Y) << true;
    QTest::newRow("a letter") << QKeyCombination(Qt::NoModifier, Qt::Key_K) << true;
    // Alt with a letter opens menus, so it must not be taken for typing although it comes with a
    // letter.
    QTest::newRow("alt+a letter, a menu's mnemonic") << QKeyCombination(Qt::AltModifier, Qt::Key_F) << false;
    QTest::newRow("ctrl+s") << QKeyCombination(Qt::ControlModifier, Qt::Key_S) << false;
    QTest::newRow("escape") << QKeyCombination(Qt::NoModifier, Qt::Key_Escape) << false;
    QTest::newRow("f5") << QKeyCombination(Qt::NoModifier, Qt::Key_F5) << false;
}

// Qt asks the focused widget through a ShortcutOverride event before it runs a shortcut. A key the
// view claims there comes as an ordinary key press, and the action stays silent.
void tst_CodeTextView::ownKeysAreNotTheWindowsShortcuts()
{
    QFETCH(QKeyCombination, key);
    QFETCH(bool, own);
    Window w(QStringLiteral("abc def"));
    w.view->setSelection(7, 7);
    // Lives on the stack although it has a parent. Declared after w, it is destroyed first and
    // takes itself off the window, so it is not deleted twice.
    QAction action(&w.window);
    action.setShortcut(QKeySequence(key));
    w.window.addAction(&action);
    QSignalSpy triggered(&action, &QAction::triggered);
    QSignalSpy commandMayRun(w.view, &CodeTextView::commandMayRun);
    QTest::keyClick(w.view, key.key(), key.keyboardModifiers());
    QCOMPARE(triggered.size(), own ? 0 : 1);
    // Key combinations with a modifier announce that a command may run, both those the view keeps
    // and those it passes on. Plain keys, such as a letter, Escape or F5, do not.
    QCOMPARE(commandMayRun.isEmpty(), key.keyboardModifiers() == Qt::NoModifier);
}

// Tells two ways of losing the focus apart: to a popup, where the user will come back to the text,
// and to another widget, where editing is over.
void tst_CodeTextView::losingTheFocusEndsEditing()
{
    Window w(QStringLiteral("abc"));
    QVERIFY(w.view->hasFocus());
    QSignalSpy ended(w.view, &CodeTextView::editingEnded);
    QSignalSpy commandMayRun(w.view, &CodeTextView::commandMayRun);

    // To a menu: a command may run, but editing goes on.
    QFocusEvent toPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    // The event is sent by hand and no popup opens, so the window's real focus has not moved when
    // the next step begins.
    QApplication::sendEvent(w.view, &toPopup);
    QCOMPARE(commandMayRun.size(), 1);
    QCOMPARE(ended.size(), 0);

    w.view->setFocus();
    w.after->setFocus();
    QTRY_VERIFY(w.after->hasFocus());
    // The spy counts from the start of the test: one from the popup and one from the real loss of
    // focus. The end of editing is reported for the second alone.
    QCOMPARE(commandMayRun.size(), 2);
    QCOMPARE(ended.size(), 1);
}

// Goes through a composition as an input method would: text shown but not yet entered, then
// committed, then committed over a selection.
void tst_CodeTextView::inputMethodCommitAndPreedit()
{
    Window w(QStringLiteral("ab\ncd"));
    w.view->setSelection(1, 1);
    const QRect before = w.query(Qt::ImCursorRectangle).toRect();

    // The cursor attribute puts the caret after 2 characters of the composed text; its length of 1
    // means that the caret is visible.
    QInputMethodEvent preedit(QStringLiteral("ni"), {{QInputMethodEvent::Cursor, 2, 1, {}}});
    QApplication::sendEvent(w.view, &preedit);
    // Composed text is display only, so it neither reaches the store nor leaves an undo step.
    QCOMPARE(w.text(), QStringLiteral("ab\ncd"));
    QVERIFY(!w.view->isUndoAvailable());
    // The caret is shown after the preedit.
    QVERIFY(w.query(Qt::ImCursorRectangle).toRect().left() > before.left());
    // The surrounding text is the caret's line, without the break, the second line or the composed
    // letters, and the cursor position below counts within it.
    QCOMPARE(w.query(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
    QCOMPARE(w.query(Qt::ImCursorPosition).toInt(), 1);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(w.view, &commit);
    QCOMPARE(w.text(), QStringLiteral("a你b\ncd"));
    QCOMPARE(selectionOf(w.view), Selection(2, 2));
    // The query answers in the view's coordinates while caretRect() uses the viewport's. The
    // difference in x is the viewport's offset, which the gutter takes up.
    QCOMPARE(w.query(Qt::ImCursorRectangle).toRect().left(), w.view->caretRect(2).left() + w.view->viewport()->x());

    // A commit over a selection replaces it, in one step.
    w.view->setSelection(3, 6);
    QInputMethodEvent over;
    over.setCommitString(QStringLiteral("xy"));
    QApplication::sendEvent(w.view, &over);
    QCOMPARE(w.text(), QStringLiteral("a你bxy"));
    w.view->undo();
    QCOMPARE(w.text(), QStringLiteral("a你b\ncd"));
    // The first commit has a step of its own, so a second undo is needed to take it back.
    w.view->undo();
    QCOMPARE(w.text(), QStringLiteral("ab\ncd"));

    const auto hints = Qt::InputMethodHints(w.query(Qt::ImHints).toInt());
    QVERIFY(hints & Qt::ImhMultiLine);
    QVERIFY(w.query(Qt::ImEnabled).toBool());
    QVERIFY(!w.query(Qt::ImReadOnly).toBool());
}

// Tab belongs to the text, so leaving the view by keyboard needs other keys: Backtab goes back and
// Ctrl+Tab forward. Neither of them may change the text.
void tst_CodeTextView::tabTypesAndBacktabLeaves()
{
    Window w(QStringLiteral("ab"));
    w.view->setSelection(1, 1);
    QTest::keyClick(w.view, Qt::Key_Tab);
    QCOMPARE(w.text(), QStringLiteral("a\tb"));
    QVERIFY(w.view->hasFocus());

    QTest::keyClick(w.view, Qt::Key_Backtab, Qt::ShiftModifier);
    // The text is compared once more after the focus has moved, to catch a key that both left the
    // view and typed something.
    QTRY_VERIFY(w.before->hasFocus());
    QCOMPARE(w.text(), QStringLiteral("a\tb"));

    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_Tab, Qt::ControlModifier);
    QTRY_VERIFY(w.after->hasFocus());
    QCOMPARE(w.text(), QStringLiteral("a\tb"));
}

// Sets up a state in which each entry but one has something to act on, then opens the menu and
// checks which are enabled.
void tst_CodeTextView::contextMenuOffersWhatApplies()
{
    Window w(QStringLiteral("abc"));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Gives undo something to do. The caret is at the start, so the text becomes "xabc" and the
    // selection from 0 to 2 holds "xa".
    QTest::keyClicks(w.view, QStringLiteral("x"));
    w.view->setSelection(0, 2);
    // Carries the point twice, in viewport coordinates and in screen coordinates, which Qt uses to
    // place a popup.
    QContextMenuEvent event(QContextMenuEvent::Mouse, w.pointOf(1), w.view->viewport()->mapToGlobal(w.pointOf(1)));
    QApplication::sendEvent(w.view->viewport(), &event);
    QMenu *menu = nullptr;
    // The menu may open after the event has been handled, hence the wait. The inner brackets make
    // the assignment a condition, and a popup that is not a menu leaves the pointer null.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QStringList enabled;
    QStringList all;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        all.append(action->objectName());
        if (action->isEnabled())
            enabled.append(action->objectName());
    }
    // Compared by object name and not by text, so the check does not depend on the language. The
    // order counts as well.
    QCOMPARE(all,
             QStringList({"undoAction", "redoAction", "cutAction", "copyAction", "pasteAction", "deleteAction",
                          "selectAllAction"}));
    // Redo is the one left out, because nothing has been undone yet.
    QCOMPARE(enabled,
             QStringList({"undoAction", "cutAction", "copyAction", "pasteAction", "deleteAction", "selectAllAction"}));
    QVERIFY(
        menu->actions().first()->text().contains(QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText)));

    menu->findChild<QAction *>(QStringLiteral("deleteAction"))->trigger();
    // Deleting "xa" from "xabc" leaves "bc", which shows that the entry works on the selection.
    QCOMPARE(w.text(), QStringLiteral("bc"));
    menu->close();
}

// Here the line count rises through an edit and not through a fill, so the gutter has to widen on
// its own.
void tst_CodeTextView::gutterGrowsWithTheLineCount()
{
    Window w{QString()};
    const int narrow = w.view->gutterWidth();
    QCOMPARE(narrow, 40);
    // A text of 99999 breaks has 100000 lines, the smallest count with six figures.
    w.view->replaceText(0, 0, QString(99999, u'\n'));
    QVERIFY(w.view->gutterWidth() > narrow);
    QCOMPARE(w.view->gutterWidth(), CodeTextView::gutterWidthFor(100000, QFontMetrics(w.view->numberFont())));
    // The text area must begin where the wider gutter ends, or the numbers would cover the code.
    QCOMPARE(w.view->viewport()->geometry().left(), w.view->gutterWidth());
}

// Switches the view to a dark palette and expects the same code in the colours of the dark set.
void tst_CodeTextView::coloursFollowTheAppearance()
{
    Window w(QStringLiteral(".a { x: y; }"));
    // Spans hold a role, not a colour, so the result follows the view's present appearance. While
    // there is no span at column 0 the answer is an invalid colour, which lets QTRY_COMPARE try
    // again.
    const auto selectorColour = [&] {
        const auto spans = w.view->shownColors(0);
        if (!spans || spans->isEmpty() || spans->first().start != 0)
            return QColor();
        return colorOf(spans->first().role, w.view->appearance());
    };
    QTRY_COMPARE(selectorColour(), colorOf(CodeColorRole::Selector, CodeAppearance::Light));

    QPalette dark = w.view->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    QSignalSpy changed(w.view, &CodeTextView::appearanceChanged);
    w.view->setPalette(dark);
    // Checked without waiting: setPalette() must have led to the signal by the time it returns,
    // and once only.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(w.view->appearance(), CodeAppearance::Dark);
    QTRY_COMPARE(selectorColour(), colorOf(CodeColorRole::Selector, CodeAppearance::Dark));
}

// Checks two paths to fresh colours: the paint right after a jump, and an update that comes
// through the event loop after an edit far above the view.
void tst_CodeTextView::linesScrolledIntoViewAreColouredBeforeTheyArePainted()
{
    Window w(numberedLines(3000), QSize(500, 300));
    QTRY_VERIFY(w.view->shownColors(0));

    // Scrolled and painted at once, with no turn of the event loop between:
    // the paint itself colours the new lines.
    w.view->verticalScrollBar()->setValue(1500);
    // repaint() paints before it returns, unlike update(), which would leave it to the event loop.
    w.view->viewport()->repaint();
    const auto [first, last] = w.view->visibleLines();
    QVERIFY(first > 1000);
    // None is right for each line because the generated rules contain no comment or string.
    for (qsizetype line = first; line <= last; ++line)
        QVERIFY2(colouredAsItReads(w.view, line, OpenConstruct::None),
                 qPrintable(w.view->store().line(line).toString()));
    // Lines that were never in view have no colours.
    QVERIFY(!w.view->shownColors(1000));
    QVERIFY(!w.view->shownColors(2900));

    // A comment opened far above the view reaches the lines in view (the
    // space between ";" and "}" is all that no later rule colours), also
    // without the focus, with no blinking caret to repaint the view.
    w.before->setFocus();
    w.view->replaceText(0, 0, QStringLiteral("/*"));
    const qsizetype inView = first + 1;
    // In ".r1501 { x: y; }" the search finds the semicolon at 13, so the column is 14.
    const qsizetype spaceBeforeBrace = w.view->store().line(inView).indexOf(u"; }") + 1;
    QTRY_COMPARE(colourAt(w.view, inView, spaceBeforeBrace), colorOf(CodeColorRole::Comment, CodeAppearance::Light));
    QVERIFY(colouredAsItReads(w.view, inView, OpenConstruct::Comment));
}

// Each row edits one line and then looks at a character on another. The edit is given as line and
// column and the colour as a role cast to int, which the test turns back.
void tst_CodeTextView::editsRecolourTheLinesTheyAffect_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line"); // where the edit starts
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("checkedLine"); // a line the edit does not touch
    QTest::addColumn<int>("checkedColumn");
    QTest::addColumn<int>("role"); // its colour there afterwards

    // Inside a comment, what no later rule colours takes the comment colour.
    const QString rules = QStringLiteral(".a {\n    x: y;\n}\nloose words\n");
    QTest::newRow("comment opened above") << rules << 0 << 0 << 0 << "/*" << 3 << 0 << int(CodeColorRole::Comment);
    QTest::newRow("comment closed above")
        << QStringLiteral("/*\n.a {\n}\n") << 0 << 2 << 0 << " */" << 1 << 0 << int(CodeColorRole::Selector);
    QTest::newRow("next line begins the block")
        << QStringLiteral(".a\n.b\n") << 1 << 0 << 0 << "{" << 0 << 0 << int(CodeColorRole::Selector);
    QTest::newRow("next line no longer begins the block")
        << QStringLiteral(".a\n{\n}\n") << 1 << 0 << 1 << "" << 0 << 0 << int(CodeColorRole::Plain);
    QTest::newRow("code under a comment left open")
        << rules << 0 << 0 << 0 << "/*" << 1 << 4 << int(CodeColorRole::Comment);
    // The brace added after ".c" makes the two lines above it part of a selector list, so the
    // effect reaches back past the nearest line.
    QTest::newRow("selector list reaches its brace two lines down")
        << QStringLiteral(".a,\n.b,\n.c\n") << 2 << 2 << 0 << " {" << 0 << 0 << int(CodeColorRole::Selector);
    QTest::newRow("line break typed in a rule") << QStringLiteral(".a { x: y; }\n") << 0 << 4 << 0 << "\n"
                                                << 1 << 1 << int(CodeColorRole::PropertyName);
}

// Looks first at the one character named by the row, then at each line in view, so that a wrong
// colour elsewhere is noticed too.
void tst_CodeTextView::editsRecolourTheLinesTheyAffect()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(int, checkedLine);
    QFETCH(int, checkedColumn);
    QFETCH(int, role);

    Window w(text, QSize(500, 300));
    // There must be colours before the edit, so that the wait after it can tell new ones from old.
    QTRY_VERIFY(w.view->shownColors(checkedLine));
    w.view->replaceText(w.view->store().lineStart(line) + column, removed, inserted);
    // Shown again (the edit dropped what it changed), with the new colour.
    QTRY_VERIFY(w.view->shownColors(checkedLine));
    QCOMPARE(colourAt(w.view, checkedLine, checkedColumn), colorOf(CodeColorRole(role), CodeAppearance::Light));
    // Every line in view reads as its text says.
    const auto [first, last] = w.view->visibleLines();
    OpenConstruct open = OpenConstruct::None;
    for (qsizetype number = 0; number <= last; ++number) {
        const QStringView lineText = w.view->store().line(number);
        if (number >= first)
            QVERIFY2(colouredAsItReads(w.view, number, open), qPrintable(lineText.toString()));
        open = openAfter(lineText, open);
    }
}

// Right-to-left letters, or a right-to-left application, could make Qt lay lines out from the
// right. The rows cover both causes.
void tst_CodeTextView::codeReadsLeftToRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("viewDirection");
    QTest::newRow("Hebrew selector") << QStringLiteral(".כפתור {\n  color: red;\n}\n") << Qt::LeftToRight;
    QTest::newRow("Arabic selector") << QStringLiteral(".زر {\n  color: red;\n}\n") << Qt::LeftToRight;
    QTest::newRow("in a right-to-left application") << QStringLiteral(".a { content: \"שלום\"; }\n") << Qt::RightToLeft;
}

// Builds its own window rather than using Window, because the layout direction has to be set on
// the parent before the view is created in it.
void tst_CodeTextView::codeReadsLeftToRight()
{
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, viewDirection);
    QWidget window;
    window.setLayoutDirection(viewDirection);
    auto *view = new CodeTextView(&window);
    view->resize(500, 300);
    view->beginFill(text.count(u'\n') + 1);
    view->appendText(text, 0, text.size());
    view->endFill();
    window.show();
    // Only the geometry is read here, so it is enough that the window is exposed; it need not be
    // active.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each line as typed: its first character at the left, the next to its
    // right.
    const auto caretX = [view](qsizetype position) { return view->caretRect(position).x(); };
    QVERIFY2(caretX(0) < caretX(1), qPrintable(QStringLiteral("%1, %2").arg(caretX(0)).arg(caretX(1))));
    QVERIFY(caretX(1) < caretX(2));
    // The comparisons above would also hold for a line pushed to the right edge. The first quarter
    // of the width shows that it starts on the left.
    QVERIFY(caretX(0) < view->viewport()->width() / 4);
}

// Positions count UTF-16 units, so crossing one visible character can mean a jump of 2, 4 or 5. An
// X typed after the move marks where the caret really stopped.
void tst_CodeTextView::keysMoveByCharactersAsTheReaderSeesThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // see test::playKeys()
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<QString>("expectedSelection");

    // The accent joins the e before it, so the caret is at 5. Left jumps over both units to 3, and
    // X makes the caret 4.
    QTest::newRow("an accent typed, Left, a letter lands before the accented letter")
        << "Cafe" << 4 << QStringLiteral("\u0301←X") << "CafX" + accented << 4 << "";
    QTest::newRow("Right over a letter and its accent") << accented + "b" << 0 << "→X" << accented + "Xb" << 3 << "";
    // From 0 the caret jumps 4 units to the end of the flag, and X takes it to 5.
    QTest::newRow("Right over a flag") << france + "b" << 0 << "→X" << france + "Xb" << 5 << "";
    // The joined emoji is 5 units long, so Left goes from 6 to 1 and not to the joiner in the
    // middle.
    QTest::newRow("Left over joined emoji") << "a" + coder << 6 << "←X"
                                            << "aX" + coder << 2 << "";
    QTest::newRow("Left over a hand with its skin tone") << "a" + wave << 5 << "←X"
                                                         << "aX" + wave << 2 << "";
    // Two flags are four regional indicators in a row. From 4 the pair to delete is the second
    // flag; pairing them differently would tear both apart.
    QTest::newRow("Delete after a flag takes the next flag whole") << france + germany << 4 << "⌦" << france << 4 << "";
    QTest::newRow("Delete takes a letter with its accent") << accented + "b" << 0 << "⌦"
                                                           << "b" << 0 << "";
    // Backspace goes from 6 to 1, taking the woman, the joiner and the laptop in one press.
    QTest::newRow("Backspace after joined emoji takes them whole") << "a" + coder + "b" << 6 << "⌫"
                                                                   << "ab" << 1 << "";
    QTest::newRow("Backspace after a flag takes it whole") << "a" + france << 5 << "⌫"
                                                           << "a" << 1 << "";
    QTest::newRow("Backspace after a skin tone takes the hand too") << "a" + wave << 5 << "⌫"
                                                                    << "a" << 1 << "";
    // Unlike emoji, a combining accent is taken off by itself and leaves the e. Delete, a few rows
    // up, takes the letter together with its accent.
    QTest::newRow("Backspace takes a typed accent alone")
        << "Cafe" << 4 << QStringLiteral("\u0301⌫") << "Cafe" << 4 << "";
    QTest::newRow("Shift+Right selects a whole flag") << france + "b" << 0 << "⇒" << france + "b" << 4 << france;
    // The selection runs backwards from 6 to 1 and holds the whole emoji.
    QTest::newRow("Shift+Left selects joined emoji whole") << "a" + coder << 6 << "⇐"
                                                           << "a" + coder << 1 << coder;
    QTest::newRow("a flag typed, Left, a letter") << "" << 0 << france + "←X"
                                                  << "X" + france << 1 << "";
    // The accented letter ends at 2, so Right crosses the break to 3 and X goes at the start of
    // the next line.
    QTest::newRow("Right over a line break after an accent")
        << accented + "\nb" << 2 << "→X" << accented + "\nXb" << 4 << "";
}

// The caret is compared on its own and the selection by its text, so an empty expected selection
// also proves that the move left nothing selected.
void tst_CodeTextView::keysMoveByCharactersAsTheReaderSeesThem()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedCaret);
    QFETCH(QString, expectedSelection);

    Window w(text);
    w.view->setSelection(caret, caret);
    test::playKeys(w.view, keys);
    QCOMPARE(w.text(), expectedText);
    QCOMPARE(w.view->position(), expectedCaret);
    QCOMPARE(w.view->selectedText(), expectedSelection);

    // Undone step by step, the text comes back whole, never half a character.
    while (w.view->isUndoAvailable()) {
        // A step that split a surrogate pair would leave half of it behind, which isValidUtf16()
        // reports. The text is therefore checked after each undo and not just at the end.
        w.view->undo();
        QVERIFY(w.text().isValidUtf16());
    }
    QCOMPARE(w.text(), text);
}

// The characters are 2 to 5 units long; each has inner positions at which a caret must never come
// to rest.
void tst_CodeTextView::clicksAndLineMovesLandBetweenCharacters_data()
{
    QTest::addColumn<QString>("character");
    QTest::newRow("letter with an accent") << accented;
    QTest::newRow("letter with two accents") << QStringLiteral("e\u0301\u0323");
    QTest::newRow("flag") << france;
    QTest::newRow("joined emoji") << coder;
    QTest::newRow("hand with a skin tone") << wave;
}

// Tries the places a mouse or a move from another line could bring the caret to. Both start from
// an x coordinate, so they may point into the middle of a character.
void tst_CodeTextView::clicksAndLineMovesLandBetweenCharacters()
{
    QFETCH(QString, character);
    // The character three times on the first line; the second line is long
    // enough to start Up from every column below them.
    const QString first = "ab" + character + character + character + "cd";
    const QString text = first + u'\n' + QString(24, u'x');
    Window w(text, QSize(500, 200));
    // The characters start at 2, one after another. For the joined emoji of 5 units the edges are
    // 2, 7, 12 and 17, and 3 to 6, 8 to 11 and 13 to 16 count as inside.
    const auto inside = [&](qsizetype position) {
        for (qsizetype start = 2; start < 2 + 3 * character.size(); start += character.size()) {
            if (position > start && position < start + character.size())
                return true;
        }
        return false;
    };

    // Clicks anywhere over the characters.
    QWidget *viewport = w.view->viewport();
    const int left = w.view->caretRect(0).left();
    const int right = w.view->caretRect(first.size()).left();
    const int y = w.view->caretRect(0).center().y();
    // One click for each pixel from the line's start to its end, so no spot over the characters is
    // left out.
    for (int x = left; x <= right; ++x) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY2(!inside(w.view->position()), qPrintable(QStringLiteral("x %1: %2").arg(x).arg(w.view->position())));
    }

    // Up from every column of the line below.
    for (qsizetype column = 0; column <= 24; ++column) {
        w.view->setSelection(first.size() + 1 + column, first.size() + 1 + column);
        QTest::keyClick(w.view, Qt::Key_Up);
        QVERIFY2(!inside(w.view->position()),
                 qPrintable(QStringLiteral("column %1: %2").arg(column).arg(w.view->position())));
        QTest::keyClick(w.view, Qt::Key_Down);
        // Going down again has to return to the second line, whichever column Up arrived at.
        QCOMPARE(w.view->store().lineAt(w.view->position()), 1);
    }
}

// A word here is a CSS one: hyphens, leading dashes, a sign, a unit or a percent sign belong to
// it. Moves to the right also pass the spaces behind the word.
void tst_CodeTextView::keysMoveByCssWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // see test::playKeys()
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");

    const QString justify = QStringLiteral("justify-content: space-between;");
    // Position 30 is just before the semicolon, and the caret crosses all of "space-between" to
    // 17.
    QTest::newRow("Ctrl+Left to an identifier's start") << justify << 30 << "↞" << justify << 17 << 17;
    // Stops at 15, before the colon: there is no space after the identifier to pass.
    QTest::newRow("Ctrl+Right over an identifier") << justify << 0 << "↠" << justify << 15 << 15;
    // Both leading dashes belong to the name, whose 12 characters run from 2 to 14.
    QTest::newRow("Ctrl+Right over a custom property") << "  --main-color: red;" << 2 << "↠"
                                                       << "  --main-color: red;" << 14 << 14;
    QTest::newRow("Ctrl+Right over a vendor prefix") << "-webkit-box;" << 0 << "↠"
                                                     << "-webkit-box;" << 11 << 11;
    QTest::newRow("Ctrl+Backspace takes an identifier") << justify << 30 << "↤"
                                                        << "justify-content: ;" << 17 << 17;
    QTest::newRow("Ctrl+Delete takes a custom property's name") << "--main-color: red" << 0 << "↦"
                                                                << ": red" << 0 << 0;
    // The number with its sign, point and unit is one word, from 8 to 15.
    QTest::newRow("Ctrl+Shift+Left selects a number with its unit") << "margin: -12.5px" << 15 << "⇜"
                                                                    << "margin: -12.5px" << 15 << 8;
    // "100%" ends at 11, and the space after it takes the caret to 12, where "auto" begins.
    QTest::newRow("Ctrl+Shift+Right selects a percentage and the space after it") << "width: 100% auto" << 7 << "⇝"
                                                                                  << "width: 100% auto" << 7 << 12;
    // The colon is a word by itself, so the caret moves from 2 to 1 and not to the start of "a".
    QTest::newRow("Ctrl+Left over punctuation") << "a:hover" << 2 << "↞"
                                                << "a:hover" << 1 << 1;
    // The accented letter is 2 units, so the identifier is 3 + 2 + 5 = 10 long; the space makes it
    // 11.
    QTest::newRow("Ctrl+Right keeps an identifier with an accent whole") << "caf" + accented + "-noir x" << 0 << "↠"
                                                                         << "caf" + accented + "-noir x" << 11 << 11;
}

void tst_CodeTextView::keysMoveByCssWords()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedCaret);

    Window w(text);
    w.view->setSelection(caret, caret);
    test::playKeys(w.view, keys);
    QCOMPARE(w.text(), expectedText);
    QCOMPARE(selectionOf(w.view), Selection(expectedAnchor, expectedCaret));
}

// After a double click the drag grows the selection by whole words. The word first clicked stays
// selected whichever way the mouse goes.
void tst_CodeTextView::doubleClickSelectsACssWordAndDragsByWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("wordStart");
    QTest::addColumn<int>("wordEnd");
    QTest::addColumn<int>("draggedTo");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");

    // "justify-content" is 0 to 15, "space-between" 17 to 30, "gap" on the next line 34 to 37.
    const QString justify = QStringLiteral("justify-content: space-between;");
    // Dragging back over "justify-content" turns the selection round: the anchor jumps from 17 to
    // the far end of the clicked word, 30, and the caret goes to 0.
    QTest::newRow("identifier with a hyphen, dragged back over another") << justify << 20 << 17 << 30 << 3 << 30 << 0;
    // From 20 to 22 the mouse stays in the same word, so the selection must not shrink to the two
    // characters in between.
    QTest::newRow("dragged within the word keeps it") << justify << 20 << 17 << 30 << 22 << 17 << 30;
    // "--a-b" is 0 to 5, "--c-d" 11 to 16.
    QTest::newRow("custom property, dragged on to a reference") << "--a-b: var(--c-d);" << 2 << 0 << 5 << 13 << 0 << 16;
    // "12px" is 8 to 12, "4em" 13 to 16.
    QTest::newRow("number with its unit, dragged on to the next")
        << "margin: 12px 4em;" << 9 << 8 << 12 << 14 << 8 << 16;
    // The identifier is 1 + 4 + 2 = 7 units long, and dragging to the c at 8 takes the selection
    // to its end, 9.
    QTest::newRow("flag in an identifier") << "a" + france + "-b c" << 1 << 0 << 7 << 8 << 0 << 9;
    QTest::newRow("dragged to the next line") << justify + "\n  gap: 1px;" << 20 << 17 << 30 << 35 << 17 << 37;
}

void tst_CodeTextView::doubleClickSelectsACssWordAndDragsByWords()
{
    QFETCH(QString, text);
    QFETCH(int, clicked);
    QFETCH(int, wordStart);
    QFETCH(int, wordEnd);
    QFETCH(int, draggedTo);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedCaret);

    Window w(text, QSize(500, 200));
    QWidget *viewport = w.view->viewport();
    // pointOf(clicked) lies inside the word, not on its edge, so it is clear which word is meant.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, w.pointOf(clicked));
    QCOMPARE(selectionOf(w.view), Selection(wordStart, wordEnd));
    QTest::mouseMove(viewport, w.pointOf(draggedTo));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(draggedTo));
    QCOMPARE(selectionOf(w.view), Selection(expectedAnchor, expectedCaret));

    // A plain drag afterwards (away from the double click, so no triple
    // click) goes by characters again.
    const qsizetype end = text.size();
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.pointOf(end));
    QTest::mouseMove(viewport, w.pointOf(end - 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(end - 2));
    // Two characters backwards from the end. A view still dragging by words would select up to a
    // word's edge instead.
    QCOMPARE(selectionOf(w.view), Selection(end, end - 2));
}

// Strings may hold comment openers, braces and semicolons that mean nothing to CSS. The rows check
// a character in the string or in the code after it.
void tst_CodeTextView::stringsAreColouredAsCssReadsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("at"); // the checked character: the first after this text
    QTest::addColumn<int>("role");

    const QString commentInString = QStringLiteral(".a { content: \"/*\"; }\n.b {\n  color: red;\n}\n");
    QTest::newRow("a comment opener in a string: the next rule is code")
        << commentInString << ".a { content: \"/*\"; }\n"
        << int(CodeColorRole::Selector);
    // The character after ".b {\n" is the first space of the next line, so the property name's
    // colour is expected to cover the indentation too.
    QTest::newRow("a comment opener in a string: its declarations are code") << commentInString << ".b {\n"
                                                                             << int(CodeColorRole::PropertyName);
    QTest::newRow("the opener itself is the string's")
        << commentInString << ".a { content: \"" << int(CodeColorRole::Value);
    const QString bracesInString = QStringLiteral(".a {\n  content: \"a { b; }\";\n  color: red;\n}\n");
    // The character checked is the brace itself. Read as code it would open a block.
    QTest::newRow("a brace in a string is the string's")
        << bracesInString << "content: \"a " << int(CodeColorRole::Value);
    QTest::newRow("a semicolon in a string is the string's")
        << bracesInString << "content: \"a { b" << int(CodeColorRole::Value);
    QTest::newRow("the declaration after braces in a string") << bracesInString << "\";\n"
                                                              << int(CodeColorRole::PropertyName);
    const QString carried = QStringLiteral(".a {\n  content: \"x\\\ny; /*\";\n  color: red;\n}\n");
    QTest::newRow("a string carried over an escaped line break") << carried << "\ny; " << int(CodeColorRole::Value);
    QTest::newRow("code after a carried string") << carried << "/*\";\n" << int(CodeColorRole::PropertyName);
    QTest::newRow("an unclosed string ends with its line")
        << QStringLiteral(".a {\n  content: \"open /*\n  color: red;\n}\n") << "open /*\n"
        << int(CodeColorRole::PropertyName);
    // The apostrophe in "it's" must not start a string that would swallow the end of the comment.
    QTest::newRow("a quote in a comment opens no string")
        << QStringLiteral("/* it's */\n.b {\n  color: red;\n}\n") << "*/\n"
        << int(CodeColorRole::Selector);
}

void tst_CodeTextView::stringsAreColouredAsCssReadsThem()
{
    QFETCH(QString, text);
    QFETCH(QString, at);
    QFETCH(int, role);

    Window w(text, QSize(500, 300));
    const qsizetype position = text.indexOf(at) + at.size();
    // Guards the row itself: if the marker text is not found, indexOf() gives -1 and the sum falls
    // one short of the marker's length.
    QVERIFY(position >= at.size());
    const qsizetype line = w.view->store().lineAt(position);
    QTRY_VERIFY(w.view->shownColors(line));
    QCOMPARE(colourAt(w.view, line, position - w.view->store().lineStart(line)),
             colorOf(CodeColorRole(role), CodeAppearance::Light));
    // Every line reads as its text says, line by line.
    OpenConstruct open = OpenConstruct::None;
    for (qsizetype number = 0; number < w.view->store().lineCount(); ++number) {
        // Waits on each line of the text, which works because these texts are short enough to be
        // in view as a whole.
        QTRY_VERIFY(w.view->shownColors(number));
        QVERIFY2(colouredAsItReads(w.view, number, open), qPrintable(w.view->store().line(number).toString()));
        open = openAfter(w.view->store().line(number), open);
    }
}

// The edits are made in the first half of the text while the second half is still to come. The
// first line is what they change.
void tst_CodeTextView::typingWhileATextArrivesIsUndone_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // see test::playKeys()
    QTest::addColumn<QString>("expectedFirstLine");

    QTest::newRow("typed at the start") << 0 << "x"
                                        << "x.r0 { x: y; }";
    QTest::newRow("typed into the first rule") << 3 << "ab"
                                               << ".r0ab { x: y; }";
    // At 1 stands the r, so ".r0" becomes ".0".
    QTest::newRow("a character deleted") << 1 << "⌦"
                                         << ".0 { x: y; }";
    // The Backspace takes the b of the two typed letters and leaves "a".
    QTest::newRow("typed, then Backspace") << 3 << "ab⌫"
                                           << ".r0a { x: y; }";
}

// Edits made during a fill must survive it and must still be undone and redone exactly, although
// text was added behind them in the meantime.
void tst_CodeTextView::typingWhileATextArrivesIsUndone()
{
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expectedFirstLine);

    Window w{QString()};
    const QString text = numberedLines(200);
    // The first break at or after the middle, plus one, so the first piece ends with a whole line.
    const qsizetype half = text.indexOf(u'\n', text.size() / 2) + 1;
    w.view->beginFill(201);
    w.view->appendText(text, 0, half);
    w.view->setSelection(caret, caret);
    test::playKeys(w.view, keys);
    QVERIFY(w.view->isFilling());
    QVERIFY(w.view->isUndoAvailable());
    // The offset counts in the source text. The store may be longer or shorter by now through the
    // edits, so the two must not be mixed up.
    w.view->appendText(text, half, text.size() - half);
    w.view->endFill();
    const QString typed = w.text();
    QCOMPARE(typed.section(u'\n', 0, 0), expectedFirstLine);
    // From the second line on nothing may differ from the source: the late piece must have gone to
    // the end and not to the caret.
    QCOMPARE(typed.section(u'\n', 1), text.section(u'\n', 1));

    while (w.view->isUndoAvailable())
        w.view->undo();
    // The undone text has its second half as well, so undo takes back the typing without touching
    // what the fill delivered.
    QCOMPARE(w.text(), text);
    while (w.view->isRedoAvailable())
        w.view->redo();
    QCOMPARE(w.text(), typed);
}

// Character moves, word moves, edits, clicks and undo are tried deep inside one very long line,
// where positions are far from the line's start.
void tst_CodeTextView::aLongLineIsEditedAnywhere()
{
    // A minified sheet: one line of far more characters than the view shows
    // or the search for a character reaches, with flags and hyphenated
    // identifiers all along it.
    QString line;
    for (int i = 0; line.size() < 200'000; ++i)
        line += QStringLiteral(".r%1{justify-content:space-between;content:\"").arg(i) + france + QStringLiteral("\"}");
    Window w(line + QStringLiteral("\nend"), QSize(500, 300));
    // The first flag at or after unit 150,000, well away from both ends of the line.
    const qsizetype far = line.indexOf(france, 150'000);

    // By character over the flag, by word over the identifier before it.
    w.view->setSelection(far, far);
    test::playKeys(w.view, QStringLiteral("→"));
    QCOMPARE(w.view->position(), far + 4);
    test::playKeys(w.view, QStringLiteral("←←"));
    // The first Left goes back over the flag to far, and the second over the quotation mark before
    // it.
    QCOMPARE(w.view->position(), far - 1);
    const qsizetype identifier = line.lastIndexOf(QStringLiteral("space-between"), far);
    // "space-between" has 13 characters, so this is its end. The word move must come back to its
    // start, past the hyphen.
    w.view->setSelection(identifier + 13, identifier + 13);
    test::playKeys(w.view, QStringLiteral("↞"));
    QCOMPARE(w.view->position(), identifier);

    // Typed and deleted there; the caret is in view.
    w.view->setSelection(far + 4, far + 4);
    test::playKeys(w.view, QStringLiteral("x⌫⌫"));
    // The first Backspace takes the x and the second the flag with its 4 units, so the text is
    // short of just the flag.
    QCOMPARE(w.text(), QString(line).remove(far, 4) + QStringLiteral("\nend"));
    QVERIFY(w.view->viewport()->rect().intersects(w.view->caretRect(w.view->position())));
    while (w.view->isUndoAvailable())
        w.view->undo();
    QCOMPARE(w.text(), line + QStringLiteral("\nend"));

    // A click on the caret's place lands there; End and Home keep to the
    // caret's screen line of the wrapped line.
    const QPoint there = w.pointOf(far);
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, there);
    QCOMPARE(w.view->position(), far);
    QTest::keyClick(w.view, Qt::Key_End);
    const qsizetype end = w.view->position();
    QVERIFY(end >= far && end < line.size());
    QCOMPARE(w.view->caretRect(end).top(), w.view->caretRect(far).top());
    QTest::keyClick(w.view, Qt::Key_Home);
    // A position above 0 shows that Home stopped at the screen line's start and did not run to the
    // start of the text line.
    QVERIFY(w.view->position() <= far && w.view->position() > 0);
    // Ctrl+End leaves the line for the text's end.
    QTest::keyClick(w.view, Qt::Key_End, Qt::ControlModifier);
    // The 4 are the line break and "end".
    QCOMPARE(w.view->position(), line.size() + 4);
}

namespace {

// The offscreen platform has no selection clipboard: the regular clipboard
// stands in for it while one of these lives.
struct SelectionClipboardStandIn
{
    // Switches the whole class over, not one view. The clipboard is emptied as well, so text left
    // by an earlier test cannot pass for a published selection.
    SelectionClipboardStandIn()
    {
        CodeTextView::setClipboardStandsInForSelection(true);
        QGuiApplication::clipboard()->clear();
    }
    // A failed QCOMPARE returns from the test at once; a destructor still runs then, so the switch
    // cannot stay on for the tests that follow.
    ~SelectionClipboardStandIn() { CodeTextView::setClipboardStandsInForSelection(false); }
};

enum class SelectBy { Drag, DoubleClick, TripleClick, ShiftArrows, SelectAll, Program };

} // namespace

// Rows name a way of selecting and the text it should publish. Each way used by a user publishes,
// whereas a selection set by the program does not.
void tst_CodeTextView::selectingPublishesTheSelection_data()
{
    QTest::addColumn<SelectBy>("selectBy");
    QTest::addColumn<QString>("published"); // none: nothing published

    QTest::newRow("a drag") << SelectBy::Drag << "def";
    QTest::newRow("a double click") << SelectBy::DoubleClick << "space-between";
    // The third click takes the line with its break, and the published text includes it.
    QTest::newRow("a triple click") << SelectBy::TripleClick << "abc def space-between\n";
    // Three presses cover "c", the space and the flag, which is one press although it is 4 units
    // long.
    QTest::newRow("Shift and the arrows") << SelectBy::ShiftArrows << "c " + france;
    QTest::newRow("select all") << SelectBy::SelectAll << "abc def space-between\nc " + france;
    // The controller puts the caret on a ruleset: that is no selection of
    // the user's to publish.
    QTest::newRow("the program's selection") << SelectBy::Program << QString();
}

void tst_CodeTextView::selectingPublishesTheSelection()
{
    QFETCH(SelectBy, selectBy);
    QFETCH(QString, published);

    const SelectionClipboardStandIn standIn;
    const QString text = "abc def space-between\nc " + france;
    Window w(text);
    QWidget *viewport = w.view->viewport();
    switch (selectBy) {
    case SelectBy::Drag:
        QTest::mousePress(viewport, Qt::LeftButton, {}, w.pointOf(4));
        QTest::mouseMove(viewport, w.pointOf(7));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(7));
        break;
    case SelectBy::DoubleClick:
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, w.pointOf(12));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(12));
        break;
    case SelectBy::TripleClick:
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, w.pointOf(12));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(12));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, w.pointOf(12));
        break;
    case SelectBy::ShiftArrows:
        // The second line starts at 22, after 21 characters and the break.
        w.view->setSelection(22, 22);
        test::playKeys(w.view, QStringLiteral("⇒⇒⇒"));
        break;
    case SelectBy::SelectAll:
        QTest::keyClick(w.view, Qt::Key_A, Qt::ControlModifier);
        break;
    case SelectBy::Program:
        w.view->setSelection(0, 3);
        break;
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), published);
    // The program's row publishes nothing although it does select text, so comparing the two would
    // be wrong there.
    if (!published.isEmpty())
        QCOMPARE(w.view->selectedText(), published);
}

// The caret column is where the caret ends, behind the pasted text: the clicked position plus the
// length that was inserted.
void tst_CodeTextView::middleClickPastesTheSelection_data()
{
    QTest::addColumn<QString>("selection"); // what the selection clipboard holds
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");

    // "abc def\nghi": line 1 starts at 8.
    QTest::newRow("at a line's start") << "xy" << 8 << "abc def\nxyghi" << 10;
    // The click is between d and e, and 5 + 2 = 7.
    QTest::newRow("in the middle of a word") << "xy" << 5 << "abc dxyef\nghi" << 7;
    // Seven units are pasted as "x\ny\nz", which is 5 after the line breaks are changed, so the
    // caret ends at 3 + 5 = 8.
    QTest::newRow("line breaks become the text's own") << "x\r\ny\rz" << 3 << "abcx\ny\nz def\nghi" << 8;
    QTest::newRow("a flag") << france << 7 << "abc def" + france + "\nghi" << 11;
    // With nothing to insert the click still moves the caret to 5 and drops the selection.
    QTest::newRow("nothing to paste") << "" << 5 << "abc def\nghi" << 5;
}

void tst_CodeTextView::middleClickPastesTheSelection()
{
    QFETCH(QString, selection);
    QFETCH(int, clicked);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);

    // Comes first because its constructor clears the clipboard; the row's text has to be set after
    // that.
    const SelectionClipboardStandIn standIn;
    const QString text = QStringLiteral("abc def\nghi");
    Window w(text);
    QGuiApplication::clipboard()->setText(selection);
    // Pasted where the click is, not at the caret or over the selection.
    w.view->setSelection(0, 2);
    QTest::mouseClick(w.view->viewport(), Qt::MiddleButton, {}, w.pointOf(clicked));
    QCOMPARE(w.text(), expected);
    QCOMPARE(selectionOf(w.view), Selection(expectedCaret, expectedCaret));
    // One step to undo.
    if (expected != text) {
        w.view->undo();
        QCOMPARE(w.text(), text);
        // No further step may remain, so removing the old selection or moving the caret has not
        // been recorded on its own.
        QVERIFY(!w.view->isUndoAvailable());
    }
}

void tst_CodeTextView::withoutASelectionClipboardAMiddleClickDoesNothing()
{
    // On a platform that has one a middle click may paste, and the checks below would not apply.
    if (QGuiApplication::clipboard()->supportsSelection())
        QSKIP("The platform has a selection clipboard");
    const QString text = QStringLiteral("abc def");
    Window w(text);
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    // Selecting leaves the regular clipboard alone.
    QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, {}, w.pointOf(5));
    QTest::mouseRelease(w.view->viewport(), Qt::LeftButton, {}, w.pointOf(5));
    QCOMPARE(w.view->selectedText(), QStringLiteral("def"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));
    // A middle click neither pastes nor moves the caret.
    QTest::mouseClick(w.view->viewport(), Qt::MiddleButton, {}, w.pointOf(1));
    QCOMPARE(w.text(), text);
    // Still the double-clicked word, though the middle click was at 1.
    QCOMPARE(selectionOf(w.view), Selection(4, 7));
}

// Makes the main() that creates the application and runs the tests. The moc file is included after
// it because a class with Q_OBJECT in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(tst_CodeTextView)
#include "tst_codetextview.moc"
