/*
 * Drives a text view through a test window with keys, mouse and wheel events, input method events,
 * the clipboard and direct calls, then compares its text, selection, signals and undo history. The
 * table-driven tests come in pairs: a slot ending in _data fills named columns, and its partner
 * fetches them by the same names and types once for each row. Every test builds its own Window, so
 * text and history are not carried from one to the next, while the clipboard belongs to the
 * application and is set or filled before it is read. Positions are counted in UTF-16 units, so an
 * emoji takes two places.
 */
#include "CodeTextViewFixture.h"

#include "code/TextMotion.h"

#include <QInputMethod>
#include <QWheelEvent>

class tst_CodeEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the tests through these private slots and runs them in this order. A slot
    // whose name ends in _data is not a test itself: it is called before the slot of the same
    // name, which then runs once per row. Renaming one of a pair without the other leaves the test
    // without its rows.
    void typingIsUndoneInSteps_data();
    void typingIsUndoneInSteps();
    void clipboardRoundTrip();
    void replaceTextMovesTheCaretAsACursorWould_data();
    void replaceTextMovesTheCaretAsACursorWould();
    void fillInBatchesLeavesNoUndoSteps();
    void ownKeysAreNotTheWindowsShortcuts_data();
    void ownKeysAreNotTheWindowsShortcuts();
    void losingTheFocusEndsEditing();
    void inputMethodCommitAndPreedit();
    void theInputMethodIsToldOfEveryMove_data();
    void theInputMethodIsToldOfEveryMove();
    void theInputMethodReadsAStretchAroundTheCaret_data();
    void theInputMethodReadsAStretchAroundTheCaret();
    void inputMethodCommitsAreTyping_data();
    void inputMethodCommitsAreTyping();
    void tabTypesAndBacktabLeaves();
    void contextMenuOffersWhatApplies();
    void typingWhileATextArrivesIsUndone_data();
    void typingWhileATextArrivesIsUndone();
    void aLongLineIsEditedAnywhere();
    void noWayInLeavesHalfASurrogatePair_data();
    void noWayInLeavesHalfASurrogatePair();
};

void tst_CodeEditing::typingIsUndoneInSteps_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    // One character per key: "<" moves the caret left, "#" is Backspace, "~" is Delete, a line
    // break is Enter, and other characters are typed as they stand.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("undos");
    QTest::addColumn<QString>("undone");
    QTest::addColumn<int>("undoneAnchor");
    QTest::addColumn<int>("undonePosition");

    QTest::newRow("a typed run is one step") << "" << 0 << 0 << "abc"
                                             << "abc" << 1 << "" << 0 << 0;
    // "ab" is typed, the caret goes back to 1 and "x" lands there. One undo takes out the "x"
    // alone, as the move closed the run that holds "ab".
    QTest::newRow("a caret move ends the run") << "" << 0 << 0 << "ab<x"
                                               << "axb" << 1 << "ab" << 1 << 1;
    // The first undo takes back "c" and the second the line break. Were the break merged with
    // either neighbour, two undos would not stop at "ab".
    QTest::newRow("a line break is a step of its own") << "" << 0 << 0 << "ab\nc"
                                                       << "ab\nc" << 2 << "ab" << 2 << 2;
    QTest::newRow("backspaces are one step") << "abcd" << 4 << 4 << "###"
                                             << "a" << 1 << "abcd" << 4 << 4;
    QTest::newRow("deletes are one step") << "abcd" << 0 << 0 << "~~"
                                          << "cd" << 1 << "abcd" << 0 << 0;
    // The "x" replaces the selection and the "y" continues the same step, so one undo brings back
    // both the four letters and the selection from 0 to 4.
    QTest::newRow("typing over a selection restores it") << "abcd" << 0 << 4 << "xy"
                                                         << "xy" << 1 << "abcd" << 0 << 4;
    // Backspace takes the "d", then "x" is typed. Removing and typing do not merge, so one undo
    // leaves "abc" and not "abcd".
    QTest::newRow("typing after a backspace is another step") << "abcd" << 4 << 4 << "#x"
                                                              << "abcx" << 1 << "abc" << 3 << 3;
    QTest::newRow("backspace over a selection") << "abcd" << 1 << 3 << "#"
                                                << "ad" << 1 << "abcd" << 1 << 3;
}

void tst_CodeEditing::typingIsUndoneInSteps()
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
    // The spies are set up before the script is played, so that they count what the typing itself
    // sends.
    QSignalSpy changes(w.view, &CodeTextView::contentsChange);
    QSignalSpy undoAvailable(w.view, &CodeTextView::undoAvailable);
    w.view->setSelection(anchor, position);
    w.play(script);
    QCOMPARE(w.text(), typed);
    QVERIFY(w.view->isUndoAvailable());
    // The signal tells of a change in availability, not of each new step: a script that makes
    // three steps, such as "ab\nc", still sends it once.
    QCOMPARE(undoAvailable.size(), 1);

    const qsizetype changesTyped = changes.size();
    for (int i = 0; i < undos; ++i)
        QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.text(), undone);
    QCOMPARE(selectionOf(w.view), Selection(undoneAnchor, undonePosition));
    // Undoing a step reports one change however many keys went into it: the three characters taken
    // by "###" come back in a single contentsChange.
    QCOMPARE(changes.size(), changesTyped + undos);
    QVERIFY(w.view->isRedoAvailable());

    // As many redos as undos lead back to the typed text and use up the redo history, also in rows
    // where the undos stopped before the first step.
    for (int i = 0; i < undos; ++i)
        QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.text(), typed);
    QVERIFY(!w.view->isRedoAvailable());
}

void tst_CodeEditing::clipboardRoundTrip()
{
    Window w(QStringLiteral("abc def"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    w.view->setSelection(4, 7);
    QTest::keyClick(w.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("def"));
    // With nothing selected a paste inserts: "def" goes in at 0 and the caret ends behind its
    // three characters, at 3.
    w.view->setSelection(0, 0);
    QTest::keyClick(w.view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.text(), QStringLiteral("defabc def"));
    QCOMPARE(selectionOf(w.view), Selection(3, 3));

    // In "defabc def" the range from 3 to 6 is "abc". Undoing the cut has to bring back this
    // selection along with the text.
    w.view->setSelection(3, 6);
    QTest::keyClick(w.view, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("abc"));
    QCOMPARE(w.text(), QStringLiteral("def def"));
    w.view->undo();
    QCOMPARE(w.text(), QStringLiteral("defabc def"));
    QCOMPARE(selectionOf(w.view), Selection(3, 6));

    // The window's menu calls the slots by name; pasted line breaks become
    // the text's own.
    clipboard->setText(QStringLiteral("x\r\ny\rz"));
    // The pasted text takes the place of "def" at the start. The pair "\r\n" must become one line
    // break, not two, and the lone "\r" one as well.
    w.view->setSelection(0, 3);
    // invokeMethod looks the slot up by its name at run time and returns false when there is none,
    // so a renamed slot fails here and not at compile time.
    QVERIFY(QMetaObject::invokeMethod(w.view, "paste"));
    QCOMPARE(w.text(), QStringLiteral("x\ny\nzabc def"));
    QVERIFY(QMetaObject::invokeMethod(w.view, "selectAll"));
    QCOMPARE(w.view->selectedText(), w.text());
}

// One rule gives all the rows. An end of the selection before the change stays, one at or past the
// end of the removed range moves by inserted minus removed, and one in between goes to the start
// of the change. Anchor and position follow it independently.
void tst_CodeEditing::replaceTextMovesTheCaretAsACursorWould_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedPosition");

    QTest::newRow("before the change: stays") << 1 << 1 << 5 << 2 << "xyz" << 1 << 1;
    // Two characters go and one comes, so both ends move by -1: 8 to 7 and 9 to 8.
    QTest::newRow("after the change: shifts") << 8 << 9 << 2 << 2 << "x" << 7 << 8;
    QTest::newRow("within the removed range: to its start") << 4 << 4 << 2 << 4 << "x" << 2 << 2;
    QTest::newRow("at the position: after the inserted text") << 2 << 2 << 2 << 0 << "xy" << 4 << 4;
    // The removed range runs from 2 up to 6, and 6 counts as after it: 6 - 4 + 2 = 4, which is
    // behind the inserted "xy".
    QTest::newRow("at the removed range's end: shifts") << 6 << 6 << 2 << 4 << "xy" << 4 << 4;
    // The anchor at 1 lies before the change and stays, while the position at 9 moves by 3 - 2 to
    // 10, so the selection grows with the text inside it.
    QTest::newRow("a selection around the change") << 1 << 9 << 4 << 2 << "abc" << 1 << 10;
    QTest::newRow("a selection inside the removed range") << 3 << 5 << 2 << 4 << "" << 2 << 2;
}

void tst_CodeEditing::replaceTextMovesTheCaretAsACursorWould()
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
    // QString::replace works on a copy of the same text and serves as the model for what the view
    // should hold.
    QCOMPARE(w.text(), QString(text).replace(at, removed, inserted));
    QCOMPARE(selectionOf(w.view), Selection(expectedAnchor, expectedPosition));
    QCOMPARE(changes.size(), 1);
    // The signal carries where the change starts, how many characters went and how many came, in
    // that order.
    QCOMPARE(changes.first(), QVariantList({qsizetype(at), qsizetype(removed), qsizetype(inserted.size())}));

    // One step, which a typed character does not continue.
    QTest::keyClicks(w.view, QStringLiteral("q"));
    // The first undo takes back the "q", the second the replacement, which also returns anchor and
    // position to where they were before replaceText.
    w.view->undo();
    w.view->undo();
    QCOMPARE(w.text(), text);
    QCOMPARE(selectionOf(w.view), Selection(anchor, position));
}

void tst_CodeEditing::fillInBatchesLeavesNoUndoSteps()
{
    // The braces matter: with round brackets this line would declare a function named w instead of
    // a window.
    Window w{QString()};
    const QString text = numberedLines(1000);
    // The number passed is that of the lines to come. The text has 1000 line breaks and so 1001
    // lines, the last one empty.
    w.view->beginFill(1001);
    // The room for the whole text is taken before it arrives.
    QCOMPARE(w.view->gutterWidth(), CodeTextView::gutterWidthFor(1001, QFontMetrics(w.view->numberFont())));
    // The viewport begins where the gutter ends, so a gutter that grew during the fill would push
    // the text sideways.
    QCOMPARE(w.view->viewport()->geometry().left(), w.view->gutterWidth());
    QVERIFY(w.view->verticalScrollBar()->maximum() > 900);
    QVERIFY(w.view->verticalScrollBar()->isVisible());
    QVERIFY(w.view->isFilling());
    // The batches are cut by length with no regard to line ends, so one may stop in the middle of
    // a line that the next continues. The last one is cut down to what is left.
    for (qsizetype from = 0; from < text.size(); from += 777) {
        w.view->appendText(text, from, qMin<qsizetype>(777, text.size() - from));
        QCOMPARE(w.view->gutterWidth(), CodeTextView::gutterWidthFor(1001, QFontMetrics(w.view->numberFont())));
    }
    w.view->endFill();
    QVERIFY(!w.view->isFilling());
    QCOMPARE(w.text(), text);
    QCOMPARE(w.view->store().lineCount(), 1001);
    // The fill itself is not a step: there is nothing to undo until something is typed, and
    // undoing that must stop at the filled text.
    QVERIFY(!w.view->isUndoAvailable());

    QTest::keyClicks(w.view, QStringLiteral("x"));
    QVERIFY(w.view->isUndoAvailable());
    w.view->undo();
    QCOMPARE(w.text(), text);
    QVERIFY(!w.view->isUndoAvailable());

    // A new fill drops the history.
    QTest::keyClicks(w.view, QStringLiteral("x"));
    w.fill(QStringLiteral("a"));
    QVERIFY(!w.view->isUndoAvailable());
    // The gutter is measured anew for the new text, whose single line needs a width of 40.
    QCOMPARE(w.view->gutterWidth(), 40);
}

void tst_CodeEditing::ownKeysAreNotTheWindowsShortcuts_data()
{
    QTest::addColumn<QKeyCombination>("key");
    // True where the view handles the key itself, false where it leaves the key to the window's
    // shortcuts.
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
    QTest::newRow("alt+a letter, a menu's mnemonic") << QKeyCombination(Qt::AltModifier, Qt::Key_F) << false;
    QTest::newRow("ctrl+s") << QKeyCombination(Qt::ControlModifier, Qt::Key_S) << false;
    QTest::newRow("escape") << QKeyCombination(Qt::NoModifier, Qt::Key_Escape) << false;
    QTest::newRow("f5") << QKeyCombination(Qt::NoModifier, Qt::Key_F5) << false;
}

void tst_CodeEditing::ownKeysAreNotTheWindowsShortcuts()
{
    QFETCH(QKeyCombination, key);
    QFETCH(bool, own);
    Window w(QStringLiteral("abc def"));
    // The caret stands at the text's end with nothing selected, so keys such as Ctrl+C count as
    // the view's own even when they have nothing to act on.
    w.view->setSelection(7, 7);
    QAction action(&w.window);
    // The action takes the very key under test as its shortcut, so the view and the window compete
    // for it.
    action.setShortcut(QKeySequence(key));
    w.window.addAction(&action);
    QSignalSpy triggered(&action, &QAction::triggered);
    QSignalSpy commandMayRun(w.view, &CodeTextView::commandMayRun);
    // Qt offers a key to the focused widget as a ShortcutOverride event before it looks for a
    // shortcut. If the widget accepts, the key arrives as an ordinary press and the action is not
    // triggered.
    QTest::keyClick(w.view, key.key(), key.keyboardModifiers());
    QCOMPARE(triggered.size(), own ? 0 : 1);
    // The signal goes with the modifier and not with who takes the key: Ctrl+A and Ctrl+S both
    // send it, while a plain letter, Escape and F5 do not.
    QCOMPARE(commandMayRun.isEmpty(), key.keyboardModifiers() == Qt::NoModifier);
}

void tst_CodeEditing::losingTheFocusEndsEditing()
{
    Window w(QStringLiteral("abc"));
    QVERIFY(w.view->hasFocus());
    QSignalSpy ended(w.view, &CodeTextView::editingEnded);
    QSignalSpy commandMayRun(w.view, &CodeTextView::commandMayRun);

    // To a menu: a command may run, but editing goes on.
    QFocusEvent toPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(w.view, &toPopup);
    QCOMPARE(commandMayRun.size(), 1);
    QCOMPARE(ended.size(), 0);

    w.view->setFocus();
    w.after->setFocus();
    QTRY_VERIFY(w.after->hasFocus());
    // The counts run on from the first part: one signal for the popup and one for the real loss of
    // focus, and only the latter ends editing.
    QCOMPARE(commandMayRun.size(), 2);
    QCOMPARE(ended.size(), 1);
}

void tst_CodeEditing::inputMethodCommitAndPreedit()
{
    Window w(QStringLiteral("ab\ncd"));
    w.view->setSelection(1, 1);
    const QRect before = w.query(Qt::ImCursorRectangle).toRect();

    // The Cursor attribute puts the caret behind the two letters being composed, and its length of
    // 1 makes it visible.
    QInputMethodEvent preedit(QStringLiteral("ni"), {{QInputMethodEvent::Cursor, 2, 1, {}}});
    QApplication::sendEvent(w.view, &preedit);
    // Text being composed is shown but is not part of the document: neither the text nor the undo
    // history may know of it before the commit.
    QCOMPARE(w.text(), QStringLiteral("ab\ncd"));
    QVERIFY(!w.view->isUndoAvailable());
    // The caret is shown after the preedit.
    QVERIFY(w.query(Qt::ImCursorRectangle).toRect().left() > before.left());
    // The input method gets the caret's line alone, without the line below and without its own
    // preedit, so the caret in it is still at 1.
    QCOMPARE(w.query(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
    QCOMPARE(w.query(Qt::ImCursorPosition).toInt(), 1);

    // An event made without a preedit string also ends the composition, so the shown "ni" goes as
    // the committed character comes.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(w.view, &commit);
    QCOMPARE(w.text(), QStringLiteral("a你b\ncd"));
    QCOMPARE(selectionOf(w.view), Selection(2, 2));
    // caretRect counts from the viewport, the input method's rectangle from the view. The
    // viewport's x, which is the gutter beside it, makes up the difference.
    QCOMPARE(w.query(Qt::ImCursorRectangle).toRect().left(), w.view->caretRect(2).left() + w.view->viewport()->x());

    // A commit over a selection replaces it, in one step.
    w.view->setSelection(3, 6);
    QInputMethodEvent over;
    over.setCommitString(QStringLiteral("xy"));
    QApplication::sendEvent(w.view, &over);
    QCOMPARE(w.text(), QStringLiteral("a你bxy"));
    w.view->undo();
    QCOMPARE(w.text(), QStringLiteral("a你b\ncd"));
    w.view->undo();
    QCOMPARE(w.text(), QStringLiteral("ab\ncd"));

    const auto hints = Qt::InputMethodHints(w.query(Qt::ImHints).toInt());
    QVERIFY(hints & Qt::ImhMultiLine);
    QVERIFY(w.query(Qt::ImEnabled).toBool());
    QVERIFY(!w.query(Qt::ImReadOnly).toBool());
}

void tst_CodeEditing::theInputMethodIsToldOfEveryMove_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("an arrow key") << "Right";
    QTest::newRow("a typed letter") << "type";
    QTest::newRow("Backspace") << "Backspace";
    QTest::newRow("a click") << "click";
    QTest::newRow("a program's change before the caret") << "replace";
    QTest::newRow("a program's caret") << "setSelection";
    QTest::newRow("undo") << "undo";
    QTest::newRow("the wheel") << "wheel";
    QTest::newRow("the scroll bar") << "scroll bar";
    QTest::newRow("a commit") << "commit";
}

// An input method's candidate window follows the caret: whatever moves it
// on the screen (a key, the mouse, a change, scrolling) tells the input
// method, which asks again where it is.
void tst_CodeEditing::theInputMethodIsToldOfEveryMove()
{
    QFETCH(QString, change);
    // Two hundred lines are more than the window shows, which gives the wheel and the scroll bar
    // somewhere to go.
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    Window w(text);
    // Input method queries and updates concern the focus object, and a window may get its focus a
    // little later than it is shown, hence the wait.
    QTRY_COMPARE(QGuiApplication::focusObject(), w.view);
    w.view->setSelection(20, 20);
    // This gives undo and Backspace something to take back. It has to come before the spy is made,
    // or its own notice would satisfy the check at the end.
    QTest::keyClicks(w.view, u"q"_qs);
    QSignalSpy told(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    const QRect before = w.query(Qt::ImCursorRectangle).toRect();

    if (change == u"Right") {
        QTest::keyClick(w.view, Qt::Key_Right);
    } else if (change == u"type") {
        QTest::keyClicks(w.view, u"z"_qs);
    } else if (change == u"Backspace") {
        QTest::keyClick(w.view, Qt::Key_Backspace);
    } else if (change == u"click") {
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.view->caretRect(40).center());
    } else if (change == u"replace") {
        // The first line takes 14 characters with its break, so the insertion at 14 is on the
        // caret's own line and shifts the caret from 21 to 24.
        w.view->replaceText(w.view->store().lineStart(1), 0, u"abc"_qs);
    } else if (change == u"setSelection") {
        w.view->setSelection(30, 30);
    } else if (change == u"undo") {
        w.view->undo();
    } else if (change == u"wheel") {
        // A turn of -120 is one notch downwards. Here and with the scroll bar the caret keeps its
        // place in the text, and just its place on the screen changes.
        QWheelEvent wheel(QPointF(50, 50), w.view->viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.view->viewport(), &wheel);
    } else if (change == u"scroll bar") {
        w.view->verticalScrollBar()->setValue(5);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(u"你"_qs);
        QApplication::sendEvent(w.view, &commit);
    }
    // Both are needed: the first shows that the case really moved the caret on the screen, the
    // second that the input method heard of it.
    QVERIFY(w.query(Qt::ImCursorRectangle).toRect() != before);
    QVERIFY(!told.isEmpty());
}

void tst_CodeEditing::theInputMethodReadsAStretchAroundTheCaret_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("anchor");

    QString letters;
    for (int i = 0; i < 2'000'000; ++i)
        letters.append(QChar(u'a' + i % 26));
    // Both sequences take two UTF-16 units, so the line has 40,000 of them and its characters
    // start at even offsets.
    QString emoji;
    for (int i = 0; i < 20'000; ++i)
        emoji += i % 2 ? QStringLiteral("\U0001F600") : QStringLiteral("e\u0301");
    QTest::newRow("the middle of a line of megabytes") << letters << 1'000'000 << 1'000'000;
    QTest::newRow("a selection reaching far") << letters << 1'000'000 << 10;
    QTest::newRow("near the line's start") << letters << 3 << 3;
    QTest::newRow("a short line") << u"ab"_qs << 1 << 1;
    // Offset 20,003 is inside a character: the piece at 20,002 has the index 10,001, which is odd
    // and so an emoji, and the caret is asked to stand between its halves.
    QTest::newRow("among emoji and accents") << emoji << 20'003 << 20'003;
}

// What an input method reads of the text is a stretch of the caret's line
// around it, the same on a line of megabytes as on a short one, with the
// caret and the anchor counted from the stretch's start; its ends fall
// between characters.
void tst_CodeEditing::theInputMethodReadsAStretchAroundTheCaret()
{
    QFETCH(QString, line);
    QFETCH(int, caret);
    QFETCH(int, anchor);
    Window w(u"above\n"_qs + line + u"\nbelow"_qs);
    // The length of "above" and its line break. The offsets in the rows count from the start of
    // the long line.
    const qsizetype lineStart = 6;
    w.view->setSelection(lineStart + anchor, lineStart + caret);
    // Read back from the view and not computed, because the emoji row asks for a place inside a
    // character, where the caret need not end up.
    const qsizetype position = w.view->position();

    const QString surrounding = w.query(Qt::ImSurroundingText).toString();
    const int cursor = w.query(Qt::ImCursorPosition).toInt();
    const int anchorAt = w.query(Qt::ImAnchorPosition).toInt();
    QVERIFY2(surrounding.size() <= 2048, qPrintable(QString::number(surrounding.size())));
    QVERIFY(!surrounding.contains(u'\n'));
    QVERIFY(cursor >= 0 && cursor <= surrounding.size());
    // The caret's offset in the stretch is all the input method gets, so the stretch's place in
    // the whole text is found by going back from the caret.
    const qsizetype start = position - cursor;
    QVERIFY(start >= lineStart);
    QCOMPARE(surrounding, w.view->store().text(start, surrounding.size()));
    // characterStartAt gives an offset back unchanged when a character starts there, so equality
    // shows that the stretch cuts no emoji or accented letter in two, here and at its end.
    QCOMPARE(characterStartAt(w.view->store(), start), start);
    QCOMPARE(characterStartAt(w.view->store(), start + surrounding.size()), start + surrounding.size());
    // Either side of the caret holds what is there, up to the line's ends.
    QCOMPARE(qMin<qsizetype>(cursor, 100), qMin<qsizetype>(position - lineStart, 100));
    QCOMPARE(qMin<qsizetype>(surrounding.size() - cursor, 100),
             qMin<qsizetype>(lineStart + line.size() - position, 100));
    QCOMPARE(w.query(Qt::ImTextBeforeCursor).toString(), surrounding.first(cursor));
    QCOMPARE(w.query(Qt::ImTextAfterCursor).toString(), surrounding.sliced(cursor));
    // The anchor, where the stretch holds it, else at its edge.
    QCOMPARE(anchorAt, int(qBound<qsizetype>(0, w.view->anchor() - start, surrounding.size())));
}

void tst_CodeEditing::inputMethodCommitsAreTyping_data()
{
    QTest::addColumn<QString>("keys"); // typed before the commits
    QTest::addColumn<QStringList>("commits");
    QTest::addColumn<QString>("afterOneUndo");

    QTest::newRow("commits in a row") << QString() << QStringList{u"你"_qs, u"好"_qs, u"!"_qs} << u"ab"_qs;
    QTest::newRow("keys, then commits") << u"xy"_qs << QStringList{u"你"_qs, u"好"_qs} << u"ab"_qs;
    // After three commits one undo takes back the last character alone, so what follows a line
    // break is not merged with it.
    QTest::newRow("a line break begins a step of its own")
        << QString() << QStringList{u"你"_qs, u"\n"_qs, u"好"_qs} << u"a你\nb"_qs;
}

// What an input method commits is typing: it merges with typed keys and
// commits before it into one step to undo.
void tst_CodeEditing::inputMethodCommitsAreTyping()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, commits);
    QFETCH(QString, afterOneUndo);
    Window w(u"ab"_qs);
    w.view->setSelection(1, 1);
    QTest::keyClicks(w.view, keys);
    for (const QString &text : std::as_const(commits)) {
        // Composing before each commit, as an input method does, must not end the run of typing,
        // or one undo would no longer take back all the commits.
        QInputMethodEvent preedit(text, {});
        QApplication::sendEvent(w.view, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(w.view, &commit);
    }
    QCOMPARE(w.text(), u"a"_qs + keys + commits.join(QString()) + u"b"_qs);
    w.view->undo();
    QCOMPARE(w.text(), afterOneUndo);
}

void tst_CodeEditing::tabTypesAndBacktabLeaves()
{
    Window w(QStringLiteral("ab"));
    w.view->setSelection(1, 1);
    QTest::keyClick(w.view, Qt::Key_Tab);
    QCOMPARE(w.text(), QStringLiteral("a\tb"));
    QVERIFY(w.view->hasFocus());

    // Plain Tab is typed, so the focus leaves by Shift+Tab backwards and by Ctrl+Tab forwards.
    // Neither may put a tab into the text.
    QTest::keyClick(w.view, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(w.before->hasFocus());
    QCOMPARE(w.text(), QStringLiteral("a\tb"));

    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_Tab, Qt::ControlModifier);
    QTRY_VERIFY(w.after->hasFocus());
    QCOMPARE(w.text(), QStringLiteral("a\tb"));
}

void tst_CodeEditing::contextMenuOffersWhatApplies()
{
    Window w(QStringLiteral("abc"));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Typed at the start, this makes "xabc" and gives the menu something to undo. Nothing has been
    // undone yet, so redo is the one action that stays disabled.
    QTest::keyClicks(w.view, QStringLiteral("x"));
    w.view->setSelection(0, 2);
    // The point lies inside the selection from 0 to 2, which has to survive the click for cut,
    // copy and delete to apply.
    QContextMenuEvent event(QContextMenuEvent::Mouse, w.pointOf(1), w.view->viewport()->mapToGlobal(w.pointOf(1)));
    QApplication::sendEvent(w.view->viewport(), &event);
    QMenu *menu = nullptr;
    // The menu is looked up again until it is there. The inner brackets mark the assignment as
    // meant.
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
    QCOMPARE(all,
             QStringList({"undoAction", "redoAction", "cutAction", "copyAction", "pasteAction", "deleteAction",
                          "selectAllAction"}));
    QCOMPARE(enabled,
             QStringList({"undoAction", "cutAction", "copyAction", "pasteAction", "deleteAction", "selectAllAction"}));
    QVERIFY(
        menu->actions().first()->text().contains(QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText)));

    // The selection covers the typed "x" and the "a", so "bc" is left.
    menu->findChild<QAction *>(QStringLiteral("deleteAction"))->trigger();
    QCOMPARE(w.text(), QStringLiteral("bc"));
    menu->close();
}

void tst_CodeEditing::typingWhileATextArrivesIsUndone_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // see test::playKeys()
    QTest::addColumn<QString>("expectedFirstLine");

    QTest::newRow("typed at the start") << 0 << "x"
                                        << "x.r0 { x: y; }";
    QTest::newRow("typed into the first rule") << 3 << "ab"
                                               << ".r0ab { x: y; }";
    QTest::newRow("a character deleted") << 1 << "⌦"
                                         << ".0 { x: y; }";
    QTest::newRow("typed, then Backspace") << 3 << "ab⌫"
                                           << ".r0a { x: y; }";
}

void tst_CodeEditing::typingWhileATextArrivesIsUndone()
{
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expectedFirstLine);

    Window w{QString()};
    const QString text = numberedLines(200);
    // The cut falls just behind the first line break at or after the middle, so the first batch
    // ends with a whole line.
    const qsizetype half = text.indexOf(u'\n', text.size() / 2) + 1;
    w.view->beginFill(201);
    w.view->appendText(text, 0, half);
    w.view->setSelection(caret, caret);
    test::playKeys(w.view, keys);
    QVERIFY(w.view->isFilling());
    QVERIFY(w.view->isUndoAvailable());
    // The offset counts in the source text and not in the view, whose length the typed keys have
    // changed by now. The second half must still follow the first without a gap or an overlap.
    w.view->appendText(text, half, text.size() - half);
    w.view->endFill();
    const QString typed = w.text();
    QCOMPARE(typed.section(u'\n', 0, 0), expectedFirstLine);
    // From the second line on the text is compared with the source, so an edit in the first line
    // must not displace what arrives after it.
    QCOMPARE(typed.section(u'\n', 1), text.section(u'\n', 1));

    // The rows leave different numbers of steps, so the loop empties the history. Undoing takes
    // back the keys alone: the half that arrived after them stays.
    while (w.view->isUndoAvailable())
        w.view->undo();
    QCOMPARE(w.text(), text);
    while (w.view->isRedoAvailable())
        w.view->redo();
    QCOMPARE(w.text(), typed);
}

void tst_CodeEditing::aLongLineIsEditedAnywhere()
{
    // A minified sheet: one line of far more characters than the view shows
    // or the search for a character reaches, with flags and hyphenated
    // identifiers all along it.
    QString line;
    for (int i = 0; line.size() < 200'000; ++i)
        line += QStringLiteral(".r%1{justify-content:space-between;content:\"").arg(i) + france + QStringLiteral("\"}");
    Window w(line + QStringLiteral("\nend"), QSize(500, 300));
    // The first flag at or beyond 150,000, so that the edits take place far from both ends of the
    // line.
    const qsizetype far = line.indexOf(france, 150'000);

    // By character over the flag, by word over the identifier before it.
    w.view->setSelection(far, far);
    test::playKeys(w.view, QStringLiteral("→"));
    // The flag is one character to the reader but two code points of two units each, so one step
    // passes 4 units and the caret does not stop inside it.
    QCOMPARE(w.view->position(), far + 4);
    test::playKeys(w.view, QStringLiteral("←←"));
    // The first step goes back over the whole flag to its start, the second over the quotation
    // mark before it.
    QCOMPARE(w.view->position(), far - 1);
    const qsizetype identifier = line.lastIndexOf(QStringLiteral("space-between"), far);
    // "space-between" has 13 characters, so the caret stands at its end. One word step back must
    // reach its start and not stop at the hyphen.
    w.view->setSelection(identifier + 13, identifier + 13);
    test::playKeys(w.view, QStringLiteral("↞"));
    QCOMPARE(w.view->position(), identifier);

    // Typed and deleted there; the caret is in view.
    w.view->setSelection(far + 4, far + 4);
    // The first Backspace takes the "x" again and the second the whole flag, so 4 units are gone
    // and no part of the flag is left.
    test::playKeys(w.view, QStringLiteral("x⌫⌫"));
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
    // The line is wrapped, so End stops at the end of the screen row, before the end of the line
    // itself. The equal tops below confirm that the caret is still on the same row.
    QVERIFY(end >= far && end < line.size());
    QCOMPARE(w.view->caretRect(end).top(), w.view->caretRect(far).top());
    QTest::keyClick(w.view, Qt::Key_Home);
    QVERIFY(w.view->position() <= far && w.view->position() > 0);
    // Ctrl+End leaves the line for the text's end.
    QTest::keyClick(w.view, Qt::Key_End, Qt::ControlModifier);
    // The break and "end" add 4 characters to the long line.
    QCOMPARE(w.view->position(), line.size() + 4);
}

// The class is declared in a source file, so the code moc generates for it is included here. The
// two functions below still belong to the test, as their slots are declared in the class.
QTEST_MAIN(tst_CodeEditing)
#include "tst_codeediting.moc"

void tst_CodeEditing::noWayInLeavesHalfASurrogatePair_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("arriving");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");

    // "a😀b": the pair stands at 1 and 2.
    const QString high = QString(QChar(0xD83D));
    const QString low = QString(QChar(0xDE00));
    const QString grin = QStringLiteral("\U0001F600");
    const QString bad = QString(QChar(QChar::ReplacementCharacter));
    QTest::newRow("a key's text of a first half alone") << "key" << 0 << 0 << high << bad + "a" + grin + "b" << 1;
    QTest::newRow("a key's text of a second half alone") << "key" << 4 << 4 << low << "a" + grin + "b" + bad << 5;
    QTest::newRow("an input method's commit with a half after a pair")
        << "commit" << 0 << 0 << grin + high << grin + bad + "a" + grin + "b" << 3;
    // The selection from 0 to 2 takes in "a" and the first half, so the removal reaches to 3 to
    // cover the pair. The lone half in the commit turns into U+FFFD, and the caret ends behind
    // both characters, at 2.
    QTest::newRow("an input method's commit over a selection ending inside the pair")
        << "commit" << 0 << 2 << "x" + low << "x" + bad + "b" << 2;
    QTest::newRow("a paste of text that ends in a first half")
        << "paste" << 4 << 4 << "x" + high << "a" + grin + "bx" + bad << 6;
    // The caret is asked for at 2, inside the pair. The text goes in behind the pair at 3, and two
    // characters later the caret is at 5.
    QTest::newRow("a paste with the caret between the halves") << "paste" << 2 << 2 << "xy"
                                                               << "a" + grin + "xyb" << 5;
    QTest::newRow("typing with the caret between the halves") << "key" << 2 << 2 << "x"
                                                              << "a" + grin + "xb" << 4;
    QTest::newRow("a program's insertion between the halves") << "replace" << 2 << 2 << "x"
                                                              << "a" + grin + "xb" << 4;
    QTest::newRow("a program's change of half the pair") << "replace" << 0 << 2 << "y"
                                                         << "yb" << 1;
    QTest::newRow("a program's text of a lone half") << "replace" << 4 << 4 << low << "a" + grin + "b" + bad << 5;
}

// The text never holds half a surrogate pair, whichever way a change comes
// in: a lone half arriving becomes U+FFFD, a range that holds half a pair
// takes all of it, and text put between the halves goes after the pair,
// which stays whole.
void tst_CodeEditing::noWayInLeavesHalfASurrogatePair()
{
    QFETCH(QString, way);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, arriving);
    QFETCH(QString, expected);
    QFETCH(int, caret);

    Window w(QStringLiteral("a\U0001F600b"));
    w.view->setSelection(anchor, position);
    if (way == u"key") {
        // The press is made by hand because what matters is its text, which no real key stands
        // for: half a pair, or a plain letter.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, arriving);
        QApplication::sendEvent(w.view, &press);
    } else if (way == u"commit") {
        QInputMethodEvent commit;
        commit.setCommitString(arriving);
        QApplication::sendEvent(w.view, &commit);
    } else if (way == u"paste") {
        QGuiApplication::clipboard()->setText(arriving);
        QTest::keyClick(w.view, Qt::Key_V, Qt::ControlModifier);
    } else {
        // replaceText is given its range as a start and a length, so the selection is moved away
        // to show that it plays no part in what is replaced.
        w.view->setSelection(0, 0);
        w.view->replaceText(qMin(anchor, position), qAbs(position - anchor), arriving);
        w.view->setSelection(expected.size() - 1, expected.size() - 1);
        caret = expected.size() - 1;
    }
    QCOMPARE(w.text(), expected);
    QCOMPARE(w.view->position(), caret);
    // Undone, the text is as it was, pair and all.
    w.view->undo();
    QCOMPARE(w.text(), QStringLiteral("a\U0001F600b"));
}
