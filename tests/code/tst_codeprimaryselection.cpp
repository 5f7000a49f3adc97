#include "CodeTextViewFixture.h"

#include "text/SelectionMimeData.h"

class tst_CodePrimarySelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectingPublishesTheSelection_data();
    void selectingPublishesTheSelection();
    void middleClickPastesTheSelection_data();
    void middleClickPastesTheSelection();
    void withoutASelectionClipboardAMiddleClickDoesNothing();
    void theSelectionIsCopiedOnlyWhenRead_data();
    void theSelectionIsCopiedOnlyWhenRead();
};

namespace {

// The offscreen platform has no selection clipboard: the regular clipboard
// stands in for it while one of these lives.
struct SelectionClipboardStandIn
{
    // Clears the clipboard after the switch, so text left by an earlier row cannot pass for a
    // published selection.
    SelectionClipboardStandIn()
    {
        CodeTextView::setClipboardStandsInForSelection(true);
        QGuiApplication::clipboard()->clear();
    }
    // The switch is static and outlives a test, so it is reset here even when a failed QCOMPARE
    // returns early.
    ~SelectionClipboardStandIn() { CodeTextView::setClipboardStandsInForSelection(false); }
};

// The ways to select that a table row can name. Program calls setSelection directly; the others
// send mouse or key events.
enum class SelectBy { Drag, DoubleClick, TripleClick, ShiftArrows, SelectAll, Program };

} // namespace

void tst_CodePrimarySelection::selectingPublishesTheSelection_data()
{
    QTest::addColumn<SelectBy>("selectBy");
    QTest::addColumn<QString>("published"); // none: nothing published

    QTest::newRow("a drag") << SelectBy::Drag << "def";
    QTest::newRow("a double click") << SelectBy::DoubleClick << "space-between";
    QTest::newRow("a triple click") << SelectBy::TripleClick << "abc def space-between\n";
    // Three key presses cover "c", the space and the flag, which is several UTF-16 units long but
    // is passed in one step.
    QTest::newRow("Shift and the arrows") << SelectBy::ShiftArrows << "c " + france;
    QTest::newRow("select all") << SelectBy::SelectAll << "abc def space-between\nc " + france;
    // The controller puts the caret on a ruleset: that is no selection of
    // the user's to publish.
    QTest::newRow("the program's selection") << SelectBy::Program << QString();
}

void tst_CodePrimarySelection::selectingPublishesTheSelection()
{
    QFETCH(SelectBy, selectBy);
    QFETCH(QString, published);

    // Declared before the window, so it is destroyed after it and the redirection holds for the
    // view's whole life.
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
        // A third click at the same point, right after the double click, widens the selection from
        // the word to the line with its break.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, w.pointOf(12));
        break;
    case SelectBy::ShiftArrows:
        // Offset 22 is the start of the second line: 21 characters and a line break come before
        // it.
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
    // The Program row does have a selection, "abc", but publishes nothing, so the two are compared
    // only where something was published.
    if (!published.isEmpty())
        QCOMPARE(w.view->selectedText(), published);
}

void tst_CodePrimarySelection::middleClickPastesTheSelection_data()
{
    QTest::addColumn<QString>("selection"); // what the selection clipboard holds
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");

    // "abc def\nghi": line 1 starts at 8.
    QTest::newRow("at a line's start") << "xy" << 8 << "abc def\nxyghi" << 10;
    QTest::newRow("in the middle of a word") << "xy" << 5 << "abc dxyef\nghi" << 7;
    // "\r\n" and "\r" each become one "\n", so five characters go in at 3 and the caret ends at 8.
    QTest::newRow("line breaks become the text's own") << "x\r\ny\rz" << 3 << "abcx\ny\nz def\nghi" << 8;
    // The flag takes four UTF-16 units, which moves the caret from 7 to 11.
    QTest::newRow("a flag") << france << 7 << "abc def" + france + "\nghi" << 11;
    // Even with nothing to paste, the click drops the selection and puts the caret at 5.
    QTest::newRow("nothing to paste") << "" << 5 << "abc def\nghi" << 5;
}

void tst_CodePrimarySelection::middleClickPastesTheSelection()
{
    QFETCH(QString, selection);
    QFETCH(int, clicked);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);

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
        QVERIFY(!w.view->isUndoAvailable());
    }
}

void tst_CodePrimarySelection::withoutASelectionClipboardAMiddleClickDoesNothing()
{
    // With a real selection clipboard the middle click would paste, so the expectations below
    // would not apply.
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
    // The double click selected "def", from 4 to 7, and that selection is still there.
    QCOMPARE(selectionOf(w.view), Selection(4, 7));
}

void tst_CodePrimarySelection::theSelectionIsCopiedOnlyWhenRead_data()
{
    QTest::addColumn<QString>("then"); // keys played after the selection was made
    QTest::addColumn<QString>("textAfter");

    QTest::newRow("read at once") << QString() << "abc def\nghi";
    // What was selected stays offered when the text changes under it.
    QTest::newRow("typed over") << "x"
                                << "abc xghi";
    // The first left arrow collapses the selection to its start at 4, the second moves to 3, and
    // "y" goes in there.
    QTest::newRow("text typed before it") << "←←y"
                                          << "abcy def\nghi";
}

void tst_CodePrimarySelection::theSelectionIsCopiedOnlyWhenRead()
{
    QFETCH(QString, then);
    QFETCH(QString, textAfter);

    const SelectionClipboardStandIn standIn;
    Window w(QStringLiteral("abc def\nghi"));
    w.view->setSelection(4, 4);
    // Four steps from 4 select "def" and the line break, up to 8.
    test::playKeys(w.view, QStringLiteral("⇒⇒⇒⇒"));
    const auto *offer =
        qobject_cast<const velorin::text::SelectionMimeData *>(QGuiApplication::clipboard()->mimeData());
    QVERIFY(offer);
    // Has to come before the first text() call on the clipboard, because reading is what makes the
    // text.
    QVERIFY(!offer->hasMadeText());
    if (!then.isEmpty())
        test::playKeys(w.view, then);
    QCOMPARE(w.text(), textAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("def\n"));
    // The view going leaves the offer whole.
    delete w.view;
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("def\n"));
}

// Supplies a main with an application object, which the widgets and the clipboard need.
QTEST_MAIN(tst_CodePrimarySelection)
#include "tst_codeprimaryselection.moc"
