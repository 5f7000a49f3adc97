/*
 * Checks that two views sharing one document stay in step: an edit, an undo or a fill goes in
 * through one view, and the text, selection, scroll position, signals and pixels of the other are
 * compared. Each test builds its own Window with one view and adds the second through
 * secondViewOf, so no state passes between tests. Pixels are judged by showsAsAFreshView, which
 * paints a new view of the same document and so exposes layouts or colours left over from before
 * an edit. Signal spies are attached before the edit under test, since they record only what is
 * emitted after that.
 */
#include "CodeTextViewFixture.h"

#include <QImage>
#include <QInputMethod>

// Two text views of one document: what is done in one, the other shows at
// once, and both undo it as one history.
class tst_CodeTwoViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theOtherViewFollowsAnEdit_data();
    void theOtherViewFollowsAnEdit();
    void theOtherViewKeepsItsLinesInView();
    void typingInEitherViewUndoesAsOneHistory();
    void anEditElsewhereTellsTheInputMethodWhereTheCaretWent();
    void aTextFilledShowsInEveryView();
};

namespace {

// Twenty characters, and the offsets in the tests count on them: the line break after the brace is
// 3, the "c" of color 6, the semicolon 16, the closing brace 18 and the end 20. A caret at 7
// therefore stands between "c" and "o".
const QString Rule = QStringLiteral("a {\n  color: red;\n}\n");

// A second view of w's document, below w's own view in its window.
CodeTextView *secondViewOf(Window &w)
{
    auto *second = new CodeTextView(w.view->sharedDocument(), &w.window);
    // The top edge is the window's height before it grows, so this must come ahead of the resize;
    // afterwards the view would lie below the visible area.
    second->setGeometry(0, w.window.height(), w.view->width(), w.view->height());
    w.window.resize(w.window.width(), w.window.height() + w.view->height());
    second->show();
    return second;
}

// What view shows, as a view made afresh on its document with the same
// selection and scroll position shows it.
bool showsAsAFreshView(CodeTextView *view)
{
    // Neither draws a caret: only the view with the focus does.
    if (view->hasFocus())
        return false;
    // It takes the same parent and geometry, so both views wrap at the same width. Being local, it
    // is gone again when the function returns.
    CodeTextView fresh(view->sharedDocument(), view->parentWidget());
    fresh.setGeometry(view->geometry());
    fresh.show();
    fresh.setSelection(view->anchor(), view->position());
    // Set after the selection, so that the compared scroll position has the last word.
    fresh.verticalScrollBar()->setValue(view->verticalScrollBar()->value());
    const QImage shown = view->grab().toImage();
    const QImage expected = fresh.grab().toImage();
    if (shown != expected) {
        qWarning("Shown %s, a fresh view %s", qPrintable(view->store().text()), qPrintable(fresh.store().text()));
        return false;
    }
    return true;
}

} // namespace

void tst_CodeTwoViews::theOtherViewFollowsAnEdit_data()
{
    // In each selection the first number is the anchor and the second the caret, the order
    // setSelection takes them in.
    QTest::addColumn<Selection>("selection"); // in the view edited
    QTest::addColumn<QString>("keys");        // played there (see Window::play)
    QTest::addColumn<bool>("undo");           // and then undone there
    QTest::addColumn<Selection>("otherBefore");
    QTest::addColumn<Selection>("otherAfter");
    QTest::addColumn<QString>("text");

    QTest::newRow("typing before the other caret")
        << Selection(0, 0) << "xy" << false << Selection(7, 7) << Selection(9, 9) << "xya {\n  color: red;\n}\n";
    QTest::newRow("typing after the other caret")
        << Selection(16, 16) << "z" << false << Selection(7, 7) << Selection(7, 7) << "a {\n  color: redz;\n}\n";
    // An insertion exactly at the other caret pushes it along: 7 becomes 8, after the new "o", not
    // before it.
    QTest::newRow("typing where the other caret is")
        << Selection(7, 7) << "o" << false << Selection(7, 7) << Selection(8, 8) << "a {\n  coolor: red;\n}\n";
    QTest::newRow("a line break above") << Selection(3, 3) << "\n"
                                        << false << Selection(7, 7) << Selection(8, 8) << "a {\n\n  color: red;\n}\n";
    QTest::newRow("the whole text deleted under a caret at its end")
        << Selection(0, 20) << "#" << false << Selection(20, 20) << Selection(0, 0) << "";
    // The edit removes 4 to 18. The other anchor at 2 lies before that and stays, while the caret
    // at 10 lies inside and falls back to 4, where the removal began.
    QTest::newRow("a deletion inside the other selection")
        << Selection(4, 18) << "#" << false << Selection(2, 10) << Selection(2, 4) << "a {\n}\n";
    // Two characters go, the "c" at 6 and the space at 5, which takes the other caret from 7 to 5.
    QTest::newRow("Backspace at the other caret")
        << Selection(7, 7) << "##" << false << Selection(7, 7) << Selection(5, 5) << "a {\n olor: red;\n}\n";
    QTest::newRow("Delete before the other caret")
        << Selection(0, 0) << "~~~~" << false << Selection(7, 7) << Selection(3, 3) << "  color: red;\n}\n";
    // A single undo takes back both letters, and the other caret goes from 7 to 9 and back to 7.
    QTest::newRow("typing undone") << Selection(0, 0) << "qq" << true << Selection(7, 7) << Selection(7, 7) << Rule;
}

void tst_CodeTwoViews::theOtherViewFollowsAnEdit()
{
    QFETCH(Selection, selection);
    QFETCH(QString, keys);
    QFETCH(bool, undo);
    QFETCH(Selection, otherBefore);
    QFETCH(Selection, otherAfter);
    QFETCH(QString, text);

    Window w(Rule);
    CodeTextView *other = secondViewOf(w);
    QCOMPARE(other->store().text(), Rule);
    other->setSelection(otherBefore.first, otherBefore.second);
    QVERIFY(showsAsAFreshView(other)); // painted once, its lines laid out
    // Attached only now, so that placing the other selection above is not counted.
    QSignalSpy changes(other, &CodeTextView::contentsChange);
    QSignalSpy moves(other, &CodeTextView::selectionChanged);

    w.view->setSelection(selection.first, selection.second);
    w.play(keys);
    if (undo)
        QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier);

    QCOMPARE(w.text(), text);
    QCOMPARE(other->store().text(), text);
    QCOMPARE(selectionOf(other), otherAfter);
    // A row whose selection ends where it began makes no claim about the signal: in the undone row
    // the caret moves and returns, in another it stays put.
    if (otherAfter != otherBefore)
        QVERIFY(!moves.isEmpty());
    QVERIFY(!changes.isEmpty());
    QVERIFY(showsAsAFreshView(other));
    for (qsizetype line = 0; line < other->store().lineCount(); ++line)
        QVERIFY(colouredAsItReads(other, line, OpenConstruct::None));
}

void tst_CodeTwoViews::theOtherViewKeepsItsLinesInView()
{
    const QString text = numberedLines(200);
    Window w(text);
    CodeTextView *other = secondViewOf(w);
    other->verticalScrollBar()->setValue(100);
    QCOMPARE(other->firstVisibleLine(), 100);
    // The caret goes to the end of the text, far below the lines shown, so a view that scrolled
    // after its caret would fail the checks on the first visible line.
    other->setSelection(text.size(), text.size());

    // Lines come above what the other view shows, and go below it.
    w.view->setSelection(0, 0);
    w.play(u"\n\n\n");
    QCOMPARE(other->firstVisibleLine(), 103);
    QCOMPARE(other->verticalScrollBar()->value(), 103);
    QCOMPARE(other->position(), text.size() + 3);
    QVERIFY(showsAsAFreshView(other));

    w.view->setSelection(w.view->store().length(), w.view->store().lineStart(190));
    w.play(u"#");
    QCOMPARE(other->firstVisibleLine(), 103);
    QCOMPARE(other->position(), w.view->store().length());
    QCOMPARE(other->verticalScrollBar()->maximum(), w.view->verticalScrollBar()->maximum());
    QVERIFY(showsAsAFreshView(other));
}

void tst_CodeTwoViews::typingInEitherViewUndoesAsOneHistory()
{
    Window w(Rule);
    CodeTextView *other = secondViewOf(w);
    QSignalSpy otherCanUndo(other, &CodeTextView::undoAvailable);
    QSignalSpy firstCanRedo(w.view, &CodeTextView::redoAvailable);

    w.view->setSelection(0, 0);
    w.play(u"ab");
    QCOMPARE(otherCanUndo.size(), 1);
    QVERIFY(other->isUndoAvailable());

    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    other->setSelection(other->store().length(), other->store().length());
    QTest::keyClicks(other, u"cd"_qs);
    QCOMPARE(w.text(), u"ab"_qs + Rule + u"cd"_qs);

    // The first view undoes the other's typing first, then its own.
    w.view->undo();
    QCOMPARE(w.text(), u"ab"_qs + Rule);
    QCOMPARE(firstCanRedo.size(), 1);
    QVERIFY(other->isRedoAvailable());
    QTest::keyClick(other, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(other->store().text(), Rule);
    QVERIFY(!w.view->isUndoAvailable());
    QVERIFY(!other->isUndoAvailable());
    // Availability is signalled when it changes, not at each edit: once when "ab" was typed, not
    // for "cd", and again when the last step was undone.
    QCOMPARE(otherCanUndo.size(), 2);

    w.view->redo();
    other->redo();
    QCOMPARE(w.text(), u"ab"_qs + Rule + u"cd"_qs);
    QVERIFY(w.view->position() <= w.view->store().length());

    // Clearing the history in one clears it for both.
    other->clearUndoHistory();
    QVERIFY(!w.view->isUndoAvailable());
    // The third signal came with the first redo, the fourth with the clearing.
    QCOMPARE(otherCanUndo.size(), 4);
}

// The input method's candidate window stays at the caret of the view with
// the focus when a change made elsewhere moves that caret.
void tst_CodeTwoViews::anEditElsewhereTellsTheInputMethodWhereTheCaretWent()
{
    Window w(Rule);
    CodeTextView *other = secondViewOf(w);
    other->setFocus();
    // Focus may arrive late, and the input method follows the focus object, so the test waits for
    // it before measuring.
    QTRY_COMPARE(QGuiApplication::focusObject(), other);
    other->setSelection(7, 7);
    const auto caretRectangle = [other] {
        // The query is public and virtual in QWidget, so calling it through the base still reaches
        // an override in the view.
        return static_cast<QWidget *>(other)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    };
    const QRect before = caretRectangle();
    QSignalSpy told(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);

    w.view->replaceText(0, 0, u"\n\n"_qs);
    QCOMPARE(other->position(), 9);
    QVERIFY(!told.isEmpty());
    // Two lines further down.
    QVERIFY(caretRectangle().top() > before.top());
}

void tst_CodeTwoViews::aTextFilledShowsInEveryView()
{
    Window w(Rule);
    CodeTextView *other = secondViewOf(w);
    other->setSelection(10, 12);
    QSignalSpy changes(other, &CodeTextView::contentsChange);

    const QString text = numberedLines(300);
    // Beginning a fill empties the document at once: the other selection, 10 to 12, drops to 0
    // before any text is appended.
    w.view->beginFill(300 + 1);
    QCOMPARE(other->store().length(), 0);
    QCOMPARE(selectionOf(other), Selection(0, 0));
    QVERIFY(other->isFilling());
    w.view->appendText(text, 0, 100);
    w.view->appendText(text, 100, text.size() - 100);
    w.view->endFill();
    QVERIFY(!other->isFilling());
    // One change for the emptying and one for each of the two appended pieces; ending the fill
    // adds none.
    QCOMPARE(changes.size(), 3);
    QCOMPARE(other->store().text(), text);
    QCOMPARE(other->gutterWidth(), w.view->gutterWidth());
    QCOMPARE(other->verticalScrollBar()->maximum(), w.view->verticalScrollBar()->maximum());
    QVERIFY(showsAsAFreshView(other));
}

QTEST_MAIN(tst_CodeTwoViews)
#include "tst_codetwoviews.moc"
