/*
 * Drives a CodeTextView with key, mouse and wheel events and checks where the caret, the selection
 * and the scroll position end up. Most tests open a Window on a short text, set a selection, send
 * the events to the view or its viewport, and compare anchor and position with expected offsets.
 * Offsets count UTF-16 units from the start of the whole text, and a line break takes one. Where
 * the font decides the outcome, the tests read caretRect() and compare places on the screen
 * instead of fixed pixel values. Functions ending in _data supply the rows that the function of
 * the same name fetches, column by column.
 */
#include "CodeTextViewFixture.h"

// Qt Test runs the private slots as tests and calls each _data slot for its namesake instead of
// running it by itself. Each test builds its own window, so no caret, text or undo history passes
// from one to the next.
class tst_CodeCaret : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysMoveAndSelect_data();
    void keysMoveAndSelect();
    void wrappedLinesMoveByScreenLines();
    void deeplyNestedLinesWrapBetweenWords_data();
    void deeplyNestedLinesWrapBetweenWords();
    void aLineTallerThanTheViewIsReadByScreenLines();
    void theScrollRangeEndsAtTheLastPage();
    void mouseClicksAndDrags();
    void twoMillionLinesScrollAndType();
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
};

// Each row gives anchor and position before the keys, then the keys, then both after them. Equal
// numbers mean a bare caret; position is the end that moves, so 5 and 1 is a selection made
// backwards.
void tst_CodeCaret::keysMoveAndSelect_data()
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
    // With a selection, Right only drops it: the caret goes to the larger end, 5, and not one
    // further to 6.
    QTest::newRow("right leaves a selection at its end") << 1 << 5 << QList{key(Qt::Key_Right)} << 5 << 5;
    QTest::newRow("left leaves a selection at its start") << 5 << 1 << QList{key(Qt::Key_Left)} << 1 << 1;
    QTest::newRow("shift+right selects") << 1 << 1 << QList{key(Qt::Key_Right, Qt::ShiftModifier)} << 1 << 2;
    // The move passes "abc" and the space after it, and so ends at the start of "def", 4.
    QTest::newRow("ctrl+right to the next word") << 0 << 0 << QList{key(Qt::Key_Right, Qt::ControlModifier)} << 4 << 4;
    // A line break stops the word move: from 7 it goes only to the next line's start at 8, not on
    // past "ghi".
    QTest::newRow("ctrl+right at a line's end") << 7 << 7 << QList{key(Qt::Key_Right, Qt::ControlModifier)} << 8 << 8;
    QTest::newRow("ctrl+left to the word's start") << 6 << 6 << QList{key(Qt::Key_Left, Qt::ControlModifier)} << 4 << 4;
    // The same holds backwards: from 8 the caret goes over the line break to 7, not on to the
    // start of "def" at 4.
    QTest::newRow("ctrl+left at a line's start") << 8 << 8 << QList{key(Qt::Key_Left, Qt::ControlModifier)} << 7 << 7;
    QTest::newRow("ctrl+shift+right selects a word")
        << 0 << 0 << QList{key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier)} << 0 << 4;
    QTest::newRow("end") << 1 << 1 << QList{key(Qt::Key_End)} << 7 << 7;
    QTest::newRow("home") << 5 << 5 << QList{key(Qt::Key_Home)} << 0 << 0;
    QTest::newRow("shift+end") << 1 << 1 << QList{key(Qt::Key_End, Qt::ShiftModifier)} << 1 << 7;
    // The caret starts in column 6. "ghi" has only three columns, so it stops at 11, then at 12 on
    // the empty line, and the last Down must return to column 6: 13 + 6 = 19. This works only if
    // the wanted column outlives the shorter lines.
    QTest::newRow("down keeps the column over shorter lines")
        << 6 << 6 << QList{key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down)} << 19 << 19;
    QTest::newRow("up keeps the column") << 19 << 19 << QList{key(Qt::Key_Up), key(Qt::Key_Up), key(Qt::Key_Up)} << 6
                                         << 6;
    QTest::newRow("up on the first line goes to the start") << 2 << 2 << QList{key(Qt::Key_Up)} << 0 << 0;
    QTest::newRow("down on the last line goes to the end") << 14 << 14 << QList{key(Qt::Key_Down)} << 20 << 20;
    // Column 1 of the second line is 8 + 1 = 9; the anchor stays at 1.
    QTest::newRow("shift+down") << 1 << 1 << QList{key(Qt::Key_Down, Qt::ShiftModifier)} << 1 << 9;
    QTest::newRow("ctrl+end") << 5 << 5 << QList{key(Qt::Key_End, Qt::ControlModifier)} << 20 << 20;
    QTest::newRow("ctrl+shift+home") << 5 << 5 << QList{key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier)} << 5
                                     << 0;
    QTest::newRow("ctrl+a") << 3 << 3 << QList{key(Qt::Key_A, Qt::ControlModifier)} << 0 << 20;
    QTest::newRow("escape does nothing") << 1 << 3 << QList{key(Qt::Key_Escape)} << 1 << 3;
}

void tst_CodeCaret::keysMoveAndSelect()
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
    // No row holds an editing key, so the text must be what it was, Escape and the Ctrl
    // combinations included.
    QCOMPARE(w.text(), QStringLiteral("abc def\nghi\n\njkl mno"));
}

// A view 200 pixels wide breaks the first line into several screen lines. The offsets of the wraps
// depend on the font, so the test finds them with End and builds the later expectations on that.
void tst_CodeCaret::wrappedLinesMoveByScreenLines()
{
    const QString line = QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll");
    Window w(line + QStringLiteral("\nxyz"), QSize(200, 300));
    const qsizetype length = line.size();
    const int lineHeight = w.view->caretRect(0).height();
    // The end of the line must be at least two screen lines below its start, so that Down from the
    // first screen line lands inside the line and not on "xyz".
    QVERIFY(w.view->caretRect(length).top() >= w.view->caretRect(0).top() + 2 * lineHeight);

    // End stops at the end of the first screen line, before its wrap.
    QTest::keyClick(w.view, Qt::Key_End);
    const qsizetype end = w.view->position();
    QVERIFY(end > 0 && end < length);
    QCOMPARE(w.view->caretRect(end).top(), w.view->caretRect(0).top());
    // The wrap comes at a space, and End stops in front of it. The position after the space, end +
    // 1, already belongs to the next screen line, which is why Home is expected there further
    // down.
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
    QCOMPARE(w.view->position(), end + 1);
    QCOMPARE(w.view->caretRect(end + 1).left(), w.view->caretRect(0).left());

    // Typing at a wrap point keeps the text whole.
    QTest::keyClicks(w.view, QStringLiteral("Z"));
    // Home left the caret at end + 1, so the letter goes in there. Wrapping is layout only: the
    // stored line gains the Z and no line break.
    QCOMPARE(w.view->store().line(0).toString(), QString(line).insert(end + 1, u'Z'));
}

// The indentation is given relative to the view's width because the number of columns depends on
// the font. Each row must leave the first word no room on the first screen line.
void tst_CodeCaret::deeplyNestedLinesWrapBetweenWords_data()
{
    QTest::addColumn<int>("spaces"); // before the text, as a count of the view's columns; negative: from its width
    QTest::addColumn<QString>("text");

    QTest::newRow("60 levels, wider than the view") << 120 << "color: red;";
    // In a view of 40 columns, -3 gives 37 spaces, which leaves three columns for the six
    // characters of "color:".
    QTest::newRow("indentation that fits, its first word does not") << -3 << "color: red;";
    // In the same view, -2 gives 38 spaces, which leaves two columns for the four characters of
    // ".d33".
    QTest::newRow("a selector after indentation that fits") << -2 << ".d33 {";
}

void tst_CodeCaret::deeplyNestedLinesWrapBetweenWords()
{
    QFETCH(int, spaces);
    QFETCH(QString, text);

    // The view's width in characters, as it wraps a line of letters.
    qsizetype columns = 0;
    {
        // A run of letters has no space to break at, so it fills the screen line to its full
        // width. This window has the same default size as the one tested below, so the count holds
        // for both.
        Window measure(QString(200, u'a') + QStringLiteral("\nb"));
        const int top = measure.view->caretRect(0).top();
        // Counts the caret positions after 0 that are still on the first screen line, by looking
        // one position ahead each time.
        while (measure.view->caretRect(columns + 1).top() == top)
            ++columns;
        // The position at the wrap shows on the next screen line, so the loop stops one short. If
        // 40 letters fit, positions 0 to 39 are on the first screen line, the loop ends with 39,
        // and this makes it 40.
        ++columns;
    }
    // The lower limit keeps at least six spaces in the row with -3; the upper one makes sure that
    // 120 spaces are wider than the view.
    QVERIFY(columns > 8 && columns < 120);
    const qsizetype indent = spaces < 0 ? columns + spaces : spaces;
    const QString line = QString(indent, u' ') + text;
    Window w(QStringLiteral("a {\n") + line + QStringLiteral("\n}"));
    // "a {" and its line break take four units, so the indented line starts at offset 4.
    const qsizetype lineStart = 4;
    const qsizetype word = lineStart + indent;
    const qsizetype wordEnd = word + text.indexOf(u' ');
    const int lineHeight = w.view->caretRect(0).height();

    // The first word is whole on the screen line after the indentation, at
    // its start or after the indentation's last spaces.
    const QRect first = w.view->caretRect(word);
    for (qsizetype at = word; at < wordEnd; ++at)
        QCOMPARE(w.view->caretRect(at).top(), first.top());
    // The equal tops above show that the word is not split; this shows that it moved down as a
    // whole instead of starting beside the indentation.
    QVERIFY(first.top() > w.view->caretRect(lineStart).top());
    // Every caret position of the line is within the view, each at a place
    // of its own (not piled up at the right edge).
    const int right = w.view->viewport()->width();
    for (qsizetype at = lineStart; at <= lineStart + line.size(); ++at) {
        const QRect caret = w.view->caretRect(at);
        QVERIFY2(caret.right() < right, qPrintable(QString::number(at - lineStart)));
        if (at > lineStart)
            QVERIFY2(caret.topLeft() != w.view->caretRect(at - 1).topLeft(),
                     qPrintable(QString::number(at - lineStart)));
    }

    // End on the first screen line stays on it; Down goes to the next one,
    // at the same x where it reaches that far.
    w.view->setSelection(lineStart + 1, lineStart + 1);
    QTest::keyClick(w.view, Qt::Key_End);
    const qsizetype end = w.view->position();
    // The first screen line holds nothing but spaces, so End must stop among them, before the
    // word.
    QVERIFY(end > lineStart + 1 && end < word);
    QCOMPARE(w.view->caretRect(end).top(), w.view->caretRect(lineStart).top());
    w.view->setSelection(lineStart + 1, lineStart + 1);
    QTest::keyClick(w.view, Qt::Key_Down);
    QCOMPARE(w.view->caretRect(w.view->position()).top(), w.view->caretRect(lineStart).top() + lineHeight);
    QCOMPARE(w.view->caretRect(w.view->position()).left(), w.view->caretRect(lineStart + 1).left());
}

// The text is one line of 2,290 characters and a short one after it, in a view 120 pixels high.
// Scrolling within the long line leaves firstVisibleLine() at 0, so progress shows only in
// firstLineScreenLinesAbove(), the screen lines hidden above the top.
void tst_CodeCaret::aLineTallerThanTheViewIsReadByScreenLines()
{
    QString line;
    for (int i = 0; i < 300; ++i)
        line += QStringLiteral("word%1 ").arg(i);
    Window w(line + QStringLiteral("\nlast"), QSize(300, 120));
    QCOMPARE(w.view->firstVisibleLine(), 0);

    // The wheel moves through the line's screen lines, three a notch.
    QWheelEvent wheel(QPointF(50, 50), w.view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle of -120 is one notch towards the user. The event goes to the viewport, the widget
    // that is under the pointer in a scroll area.
    QApplication::sendEvent(w.view->viewport(), &wheel);
    QCOMPARE(w.view->firstVisibleLine(), 0);
    // Compared with the application's setting and not with a fixed 3, since the platform or the
    // user can change it.
    QCOMPARE(w.view->firstLineScreenLinesAbove(), QApplication::wheelScrollLines());

    // Page Down moves the caret a page of screen lines, still in the line.
    w.view->setSelection(0, 0);
    QTest::keyClick(w.view, Qt::Key_PageDown);
    QVERIFY(w.view->position() > 0 && w.view->position() < line.size());
    const QRect caret = w.view->caretRect(w.view->position());
    // The whole caret rectangle must be inside the viewport, so a screen line cut off at the edge
    // is not enough.
    QVERIFY(w.view->viewport()->rect().contains(caret));

    // A caret deep in the line is shown by scrolling within it.
    w.view->setSelection(line.size() - 5, line.size() - 5);
    w.view->ensureCaretVisible();
    QCOMPARE(w.view->firstVisibleLine(), 0);
    QVERIFY(w.view->firstLineScreenLinesAbove() > 3);
    QVERIFY(w.view->viewport()->rect().contains(w.view->caretRect(w.view->position())));

    // And back to the top.
    QTest::keyClick(w.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(w.view->firstLineScreenLinesAbove(), 0);
}

// The scroll bar counts lines, and its maximum is the first visible line when the last page is
// shown, not the last line of the text. numberedLines(100) ends with a line break, so there are
// 101 lines and the last, number 100, is empty.
void tst_CodeCaret::theScrollRangeEndsAtTheLastPage()
{
    Window w(numberedLines(100));
    QScrollBar *bar = w.view->verticalScrollBar();
    const qsizetype lastLine = w.view->store().lineCount() - 1;
    QTest::keyClick(w.view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.view->visibleLines().second, lastLine);
    QVERIFY(w.view->viewport()->rect().contains(w.view->caretRect(w.view->position())));
    QCOMPARE(bar->value(), bar->maximum());
    const int maximum = bar->maximum();
    // The distance from the top line of the last page to the last line: with a maximum of 80 it
    // would be 100 - 80 = 20. A range that let the last line scroll up to the top would give 0.
    const int page = int(lastLine - maximum);
    QVERIFY(page > 5);

    // Lines typed at the end move the end of the range with them.
    QTest::keyClick(w.view, Qt::Key_Return);
    QTest::keyClick(w.view, Qt::Key_Return);
    // Each Return adds one line while the height of a page stays the same, so the maximum grows by
    // exactly two, and the bar follows the caret to it.
    QCOMPARE(bar->maximum(), maximum + 2);
    QCOMPARE(bar->value(), bar->maximum());

    // So do lines taken away far above the last page.
    QTest::keyClick(w.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    w.view->replaceText(0, w.view->store().lineStart(10), {});
    // Two lines were added and ten removed since the maximum was noted: 2 - 10 = -8.
    QCOMPARE(bar->maximum(), maximum - 8);
    bar->setValue(bar->maximum());
    QCOMPARE(w.view->visibleLines().second, w.view->store().lineCount() - 1);
}

// The first line is 0 to 7 with its break at 7; the second runs from 8 to 15, the end of the text.
// pointOf() turns an offset into the middle of its caret's height, so clicks aim at text offsets
// whatever the font.
void tst_CodeCaret::mouseClicksAndDrags()
{
    Window w(QStringLiteral("abc def\nghi jkl"));
    QWidget *viewport = w.view->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.pointOf(5));
    QCOMPARE(selectionOf(w.view), Selection(5, 5));
    // Shift keeps the anchor of the click before, 5, and moves only the caret, here to column 2 of
    // the second line.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, w.pointOf(10));
    QCOMPARE(selectionOf(w.view), Selection(5, 10));

    // A click below the text puts the caret on the last line.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(300, 250));
    QCOMPARE(selectionOf(w.view), Selection(15, 15));

    // The anchor stays where the button went down. The drag crosses the line break, and 9 is
    // column 1 of the second line.
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.pointOf(1));
    QTest::mouseMove(viewport, w.pointOf(6));
    QTest::mouseMove(viewport, w.pointOf(9));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(9));
    QCOMPARE(selectionOf(w.view), Selection(1, 9));

    QTest::mouseDClick(viewport, Qt::LeftButton, {}, w.pointOf(5));
    // Offset 5 is within "def", which runs from 4 to 7.
    QCOMPARE(selectionOf(w.view), Selection(4, 7));
    // A third click soon after selects the line and its line break.
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.pointOf(5));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pointOf(5));
    QCOMPARE(selectionOf(w.view), Selection(0, 8));
    QCOMPARE(w.view->selectedText(), QStringLiteral("abc def\n"));
}

// Checks that line numbers, scrolling, clicks and undo stay exact at a size where each of them
// must work far from the start of the text.
void tst_CodeCaret::twoMillionLinesScrollAndType()
{
    constexpr int Lines = 2'000'000;
    QString text;
    text.reserve(Lines * 8);
    for (int i = 0; i < Lines; ++i)
        text += QStringLiteral("a{b:c}\n");
    // The braces matter: with round brackets this would declare a function. The window opens
    // empty, and the large text is filled in by the calls below.
    Window w{QString()};
    // The last line break opens one more, empty line, hence one line more than was written.
    w.view->beginFill(Lines + 1);
    w.view->appendText(text, 0, text.size());
    w.view->endFill();
    QCOMPARE(w.view->store().lineCount(), Lines + 1);
    // The gutter must be wide enough for the number of the last line, 2,000,001, and not just for
    // the lines in view.
    QCOMPARE(w.view->gutterWidth(), CodeTextView::gutterWidthFor(Lines + 1, QFontMetrics(w.view->numberFont())));

    // Dragging the bar to the middle shows the middle.
    QScrollBar *bar = w.view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const qsizetype middle = w.view->firstVisibleLine();
    // The maximum lies about a page before the last line, so its half falls slightly short of
    // 1,000,000; the margin of 100 lines allows for that.
    QVERIFY(middle > Lines / 2 - 100 && middle < Lines / 2 + 100);
    // Retried while events are processed, so the colours may arrive some time after the scrolling.
    QTRY_VERIFY(w.view->shownColors(middle));

    // The click is at the left edge, so the caret lands before the first character of the line,
    // two below the top one.
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {},
                      QPoint(0, w.view->caretRect(w.view->store().lineStart(middle + 2)).center().y()));
    QCOMPARE(w.view->store().lineAt(w.view->position()), middle + 2);
    QTest::keyClicks(w.view, QStringLiteral("xy"));
    QTest::keyClick(w.view, Qt::Key_Return);
    QCOMPARE(w.view->store().lineCount(), Lines + 2);
    QCOMPARE(w.view->firstVisibleLine(), middle);
    // Return typed after "xy" at the line's start leaves "xy" on line middle + 2 and pushes the
    // old content one line down.
    QCOMPARE(w.view->store().line(middle + 3).toString(), QStringLiteral("a{b:c}"));
    w.view->undo();
    // The first undo takes back Return, the second both letters at once: keys typed in a row form
    // a single step.
    w.view->undo();
    QCOMPARE(w.view->store().lineCount(), Lines + 1);
    QCOMPARE(w.view->store().line(middle + 2).toString(), QStringLiteral("a{b:c}"));
    QCOMPARE(w.view->store().length(), text.size());
}

void tst_CodeCaret::codeReadsLeftToRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("viewDirection");
    // The Hebrew and Arabic rows start with a dot, which has no direction of its own. If the first
    // letter decided the line's direction, the whole line would be laid out from the right.
    QTest::newRow("Hebrew selector") << QStringLiteral(".כפתור {\n  color: red;\n}\n") << Qt::LeftToRight;
    QTest::newRow("Arabic selector") << QStringLiteral(".زر {\n  color: red;\n}\n") << Qt::LeftToRight;
    // Here the text starts with Latin letters, but the window's direction, which its children
    // inherit, is right to left. The code must not follow it.
    QTest::newRow("in a right-to-left application") << QStringLiteral(".a { content: \"שלום\"; }\n") << Qt::RightToLeft;
}

void tst_CodeCaret::codeReadsLeftToRight()
{
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, viewDirection);
    // Built by hand rather than with Window, because the direction has to be set on the parent
    // before the view exists and is filled.
    QWidget window;
    window.setLayoutDirection(viewDirection);
    auto *view = new CodeTextView(&window);
    view->resize(500, 300);
    view->beginFill(text.count(u'\n') + 1);
    view->appendText(text, 0, text.size());
    view->endFill();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each line as typed: its first character at the left, the next to its
    // right.
    const auto caretX = [view](qsizetype position) { return view->caretRect(position).x(); };
    QVERIFY2(caretX(0) < caretX(1), qPrintable(QStringLiteral("%1, %2").arg(caretX(0)).arg(caretX(1))));
    // In the first two rows the first Hebrew or Arabic letter lies between offsets 1 and 2, and
    // the caret must move right over it too.
    QVERIFY(caretX(1) < caretX(2));
    // The order alone could also hold for a line pushed against the right edge; this requires it
    // to start at the left.
    QVERIFY(caretX(0) < view->viewport()->width() / 4);
}

// Carets count UTF-16 units: the accented letter takes 2, a flag 4, the joined emoji 2 + 1 + 2 =
// 5, and the hand with its skin tone 4. One key press must cross or remove the right number of
// them.
void tst_CodeCaret::keysMoveByCharactersAsTheReaderSeesThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // see test::playKeys()
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<QString>("expectedSelection");

    // The accent makes the text five units long. Left must go back over letter and accent
    // together, from 5 to 3, and the X typed there moves the caret to 4.
    QTest::newRow("an accent typed, Left, a letter lands before the accented letter")
        << "Cafe" << 4 << QStringLiteral("\u0301←X") << "CafX" + accented << 4 << "";
    QTest::newRow("Right over a letter and its accent") << accented + "b" << 0 << "→X" << accented + "Xb" << 3 << "";
    QTest::newRow("Right over a flag") << france + "b" << 0 << "→X" << france + "Xb" << 5 << "";
    QTest::newRow("Left over joined emoji") << "a" + coder << 6 << "←X"
                                            << "aX" + coder << 2 << "";
    QTest::newRow("Left over a hand with its skin tone") << "a" + wave << 5 << "←X"
                                                         << "aX" + wave << 2 << "";
    // Four regional indicators stand in a row, and they form flags only when paired from the
    // start. Delete at 4 must take both units pairs of the second flag, not one indicator.
    QTest::newRow("Delete after a flag takes the next flag whole") << france + germany << 4 << "⌦" << france << 4 << "";
    QTest::newRow("Delete takes a letter with its accent") << accented + "b" << 0 << "⌦"
                                                           << "b" << 0 << "";
    QTest::newRow("Backspace after joined emoji takes them whole") << "a" + coder + "b" << 6 << "⌫"
                                                                   << "ab" << 1 << "";
    QTest::newRow("Backspace after a flag takes it whole") << "a" + france << 5 << "⌫"
                                                           << "a" << 1 << "";
    QTest::newRow("Backspace after a skin tone takes the hand too") << "a" + wave << 5 << "⌫"
                                                                    << "a" << 1 << "";
    // Backspace differs from Delete here: after a combining accent it removes only the accent and
    // keeps the letter, so that a wrong accent can be corrected. Emoji and flags go as a whole.
    QTest::newRow("Backspace takes a typed accent alone")
        << "Cafe" << 4 << QStringLiteral("\u0301⌫") << "Cafe" << 4 << "";
    QTest::newRow("Shift+Right selects a whole flag") << france + "b" << 0 << "⇒" << france + "b" << 4 << france;
    QTest::newRow("Shift+Left selects joined emoji whole") << "a" + coder << 6 << "⇐"
                                                           << "a" + coder << 1 << coder;
    // The flag arrives as two key presses, one for each indicator, yet Left must cross it in one
    // step, from 4 to 0.
    QTest::newRow("a flag typed, Left, a letter") << "" << 0 << france + "←X"
                                                  << "X" + france << 1 << "";
    QTest::newRow("Right over a line break after an accent")
        << accented + "\nb" << 2 << "→X" << accented + "\nXb" << 4 << "";
}

void tst_CodeCaret::keysMoveByCharactersAsTheReaderSeesThem()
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
        w.view->undo();
        // An undo step that ended between the two halves of a surrogate pair would leave text that
        // is not valid UTF-16.
        QVERIFY(w.text().isValidUtf16());
    }
    // Filling the view is not an undo step: undoing stops at the row's own text, not at an empty
    // view.
    QCOMPARE(w.text(), text);
}

void tst_CodeCaret::clicksAndLineMovesLandBetweenCharacters_data()
{
    QTest::addColumn<QString>("character");
    QTest::newRow("letter with an accent") << accented;
    QTest::newRow("letter with two accents") << QStringLiteral("e\u0301\u0323");
    QTest::newRow("flag") << france;
    QTest::newRow("joined emoji") << coder;
    QTest::newRow("hand with a skin tone") << wave;
}

void tst_CodeCaret::clicksAndLineMovesLandBetweenCharacters()
{
    QFETCH(QString, character);
    // The character three times on the first line; the second line is long
    // enough to start Up from every column below them.
    const QString first = "ab" + character + character + character + "cd";
    const QString text = first + u'\n' + QString(24, u'x');
    Window w(text, QSize(500, 200));
    // Tells whether a position falls strictly within one of the three copies. For a flag of four
    // units the copies start at 2, 6 and 10, so 3, 4, 5 and 7 are inside while 2, 6, 10 and 14 are
    // allowed.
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
    // Every pixel is tried, since rounding to the nearest caret place can go wrong anywhere across
    // a wide character.
    for (int x = left; x <= right; ++x) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY2(!inside(w.view->position()), qPrintable(QStringLiteral("x %1: %2").arg(x).arg(w.view->position())));
    }

    // Up from every column of the line below.
    for (qsizetype column = 0; column <= 24; ++column) {
        w.view->setSelection(first.size() + 1 + column, first.size() + 1 + column);
        // Up looks for the place nearest to the caret's x in the line above, which often falls in
        // the middle of a wide character there.
        QTest::keyClick(w.view, Qt::Key_Up);
        QVERIFY2(!inside(w.view->position()),
                 qPrintable(QStringLiteral("column %1: %2").arg(column).arg(w.view->position())));
        QTest::keyClick(w.view, Qt::Key_Down);
        QCOMPARE(w.view->store().lineAt(w.view->position()), 1);
    }
}

void tst_CodeCaret::keysMoveByCssWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // see test::playKeys()
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");

    // "justify-content" is 0 to 15, "space-between" 17 to 30, and the semicolon follows at 30.
    const QString justify = QStringLiteral("justify-content: space-between;");
    QTest::newRow("Ctrl+Left to an identifier's start") << justify << 30 << "↞" << justify << 17 << 17;
    // The move ends at 15, right after the identifier, because a colon follows; it takes spaces
    // along only where they come directly after the word.
    QTest::newRow("Ctrl+Right over an identifier") << justify << 0 << "↠" << justify << 15 << 15;
    QTest::newRow("Ctrl+Right over a custom property") << "  --main-color: red;" << 2 << "↠"
                                                       << "  --main-color: red;" << 14 << 14;
    QTest::newRow("Ctrl+Right over a vendor prefix") << "-webkit-box;" << 0 << "↠"
                                                     << "-webkit-box;" << 11 << 11;
    QTest::newRow("Ctrl+Backspace takes an identifier") << justify << 30 << "↤"
                                                        << "justify-content: ;" << 17 << 17;
    QTest::newRow("Ctrl+Delete takes a custom property's name") << "--main-color: red" << 0 << "↦"
                                                                << ": red" << 0 << 0;
    // The number starts at 8, so the minus sign, the decimal point and the unit all count as part
    // of one word, 8 to 15.
    QTest::newRow("Ctrl+Shift+Left selects a number with its unit") << "margin: -12.5px" << 15 << "⇜"
                                                                    << "margin: -12.5px" << 15 << 8;
    QTest::newRow("Ctrl+Shift+Right selects a percentage and the space after it") << "width: 100% auto" << 7 << "⇝"
                                                                                  << "width: 100% auto" << 7 << 12;
    // The colon is a word of its own: the caret stops before it at 1 instead of going on to 0.
    QTest::newRow("Ctrl+Left over punctuation") << "a:hover" << 2 << "↞"
                                                << "a:hover" << 1 << 1;
    // Three letters, an accented one of two units and "-noir" make 10; the space after them brings
    // the caret to 11.
    QTest::newRow("Ctrl+Right keeps an identifier with an accent whole") << "caf" + accented + "-noir x" << 0 << "↠"
                                                                         << "caf" + accented + "-noir x" << 11 << 11;
}

void tst_CodeCaret::keysMoveByCssWords()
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

// The word that was double-clicked stays selected whatever the drag does, and the other end snaps
// to the outer edge of the word under the pointer.
void tst_CodeCaret::doubleClickSelectsACssWordAndDragsByWords_data()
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
    // Dragging back past the word swaps the ends: the anchor moves to the far side of the clicked
    // word, 30, and the caret goes to 0, so that both words are covered.
    QTest::newRow("identifier with a hyphen, dragged back over another") << justify << 20 << 17 << 30 << 3 << 30 << 0;
    QTest::newRow("dragged within the word keeps it") << justify << 20 << 17 << 30 << 22 << 17 << 30;
    // "--a-b" is 0 to 5, "--c-d" 11 to 16.
    QTest::newRow("custom property, dragged on to a reference") << "--a-b: var(--c-d);" << 2 << 0 << 5 << 13 << 0 << 16;
    // "12px" is 8 to 12, "4em" 13 to 16.
    QTest::newRow("number with its unit, dragged on to the next")
        << "margin: 12px 4em;" << 9 << 8 << 12 << 14 << 8 << 16;
    // "a", the four units of the flag and "-b" form one word, 0 to 7. The drag to 8 takes in the
    // "c" up to 9.
    QTest::newRow("flag in an identifier") << "a" + france + "-b c" << 1 << 0 << 7 << 8 << 0 << 9;
    QTest::newRow("dragged to the next line") << justify + "\n  gap: 1px;" << 20 << 17 << 30 << 35 << 17 << 37;
}

void tst_CodeCaret::doubleClickSelectsACssWordAndDragsByWords()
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
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, w.pointOf(clicked));
    // Checked before the mouse moves, so a wrong word is told apart from a wrong drag.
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
    // In the first row, end - 2 is 29, within "space-between". A drag still going by words would
    // put the caret at 17 there and not at 29.
    QCOMPARE(selectionOf(w.view), Selection(end, end - 2));
}

// Provides main() with an application object, which widgets need before they are created. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(tst_CodeCaret)
#include "tst_codecaret.moc"
