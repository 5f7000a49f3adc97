/*
 * Tests a one-line field on short texts full of composed characters and on a base64 text of two
 * megabytes. Each test builds a ShownField, whose show() activates the window and focuses the
 * field, then drives it with keys, mouse, input method events or the accessibility interfaces and
 * reads the result back from the field. Offsets in the field are UTF-16 units, while the
 * accessibility interfaces count code points; the last test holds the two against each other. In
 * the long text the checks work far from both ends, mostly around offset 1000000.
 */
#include "LongText.h"

#include "look/ShownText.h"
#include "properties/LongValueField.h"
#include "properties/PanelAccessibility.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using velorin::properties::LongValueField;

namespace {

// The field in a window of its own, with a line edit after it to take the
// focus from it.
struct ShownField
{
    // Nothing is shown yet when this returns, so a test can still set up the field before show().
    // The text is set here, before a test attaches its signal spies, and setText() leaves the
    // caret at the end.
    explicit ShownField(const QString &text)
    {
        // Runs for each ShownField, so several times in one process, and has to bear being called
        // again.
        velorin::properties::accessibility::install();
        auto *layout = new QVBoxLayout(&window);
        field = new LongValueField(&window);
        next = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(next);
        window.resize(300, 80);
        field->setText(text);
    }

    // Returns false if the window does not become active or the focus does not arrive; the tests
    // wrap it in QVERIFY, since keys and caret checks mean nothing without the focus.
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        // The reason matters: a field reached with Tab selects all of its text, and the first
        // typed character would then replace it.
        field->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([this] { return field->hasFocus(); });
    }

    // Types any text, a code point a key, as a keyboard layout would.
    void type(const QString &text)
    {
        // A surrogate pair goes out as one event, because half of one is not a character. The
        // skin-toned hand of 4 units is thus two key presses. A high surrogate at the very end is
        // sent alone and not read past the end.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text.mid(i, length), {});
            i += length - 1;
        }
    }

    // Held by value, so the window and its children are destroyed with the ShownField at the end
    // of the test.
    QWidget window;
    LongValueField *field = nullptr; // owned by window
    QLineEdit *next = nullptr;       // owned by window
};

// The tables count on the lengths of these four in UTF-16 units: flag 4, accented 2, waving 4 and
// family 5 (2 + 1 + 2).
const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");         // two regional indicators
const QString accented = QStringLiteral("e\u0301");                  // e and a combining acute
const QString waving = QStringLiteral("\U0001F44B\U0001F3FD");       // a hand with a skin tone
const QString family = QStringLiteral("\U0001F469\u200D\U0001F467"); // joined emoji

} // namespace

// The one-line field of a value of megabytes: its caret moves, edits, undo,
// clipboard, input methods and reading by assistive technology, on the
// characters a reader sees, and each in time that does not grow with the
// text.
class tst_LongValueField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caretMoves_data();
    void caretMoves();
    void edits_data();
    void edits();
    void undoTakesTypedRunsWhole();
    void clipboard();
    void inputMethod();
    void scrollsByWholeCharacters_data();
    void scrollsByWholeCharacters();
    void mousePlacesTheCaretAndSelects();
    void keysForTheRow();
    void accessibleTextIsReadAroundTheOffset();
    void accessibleTextCountsCodePoints();
};

void tst_LongValueField::caretMoves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qsizetype>("caret");
    QTest::addColumn<qsizetype>("anchor");

    const Qt::KeyboardModifiers none;
    // The flag fills units 1 to 4, so one press goes from 1 to 5; stopping at 3 would split it
    // into its two indicators.
    QTest::newRow("right over a flag") << u"a"_qs + flag + u"b"_qs << qsizetype(1) << int(Qt::Key_Right) << none
                                       << qsizetype(5) << qsizetype(5);
    QTest::newRow("left over a letter and its accent")
        << u"a"_qs + accented + u"b"_qs << qsizetype(3) << int(Qt::Key_Left) << none << qsizetype(1) << qsizetype(1);
    QTest::newRow("right over a hand with its skin tone")
        << waving + u"x"_qs << qsizetype(0) << int(Qt::Key_Right) << none << qsizetype(4) << qsizetype(4);
    // The text is 1 + 5 = 6 units long. The caret crosses the whole emoji to 1 while the anchor
    // stays at 6.
    QTest::newRow("shift+left over joined emoji")
        << u"x"_qs + family << qsizetype(6) << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << qsizetype(1) << qsizetype(6);
    // The hyphens count as part of the word: "--main-color" is 12 units long and is passed in one
    // move.
    QTest::newRow("word right past an identifier")
        << u"--main-color: 12px"_qs << qsizetype(0) << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << qsizetype(12) << qsizetype(12);
    // The colon at 12 and the space at 13 are crossed together, which puts the caret at 14, before
    // the 1 of 12px.
    QTest::newRow("word right past a run and its space")
        << u"--main-color: 12px"_qs << qsizetype(12) << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << qsizetype(14) << qsizetype(14);
    // Digits and unit form one word, so from the end at 18 the caret goes back over all of "12px".
    QTest::newRow("word left to a number's start")
        << u"--main-color: 12px"_qs << qsizetype(18) << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << qsizetype(14) << qsizetype(14);
    QTest::newRow("home") << u"abc def"_qs << qsizetype(5) << int(Qt::Key_Home) << none << qsizetype(0) << qsizetype(0);
    QTest::newRow("shift+end") << u"abc def"_qs << qsizetype(2) << int(Qt::Key_End)
                               << Qt::KeyboardModifiers(Qt::ShiftModifier) << qsizetype(7) << qsizetype(2);
}

void tst_LongValueField::caretMoves()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, from);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    ShownField shown(text);
    QVERIFY(shown.show());
    shown.field->setCursorPosition(from);
    QCOMPARE(shown.field->cursorPosition(), from);
    QTest::keyClick(shown.field, Qt::Key(key), modifiers);
    QTEST(shown.field->cursorPosition(), "caret");
    QFETCH(qsizetype, anchor);
    // In rows without Shift the anchor equals the caret, so selectionStart() must report the caret
    // when nothing is selected. For Shift+End it is min(2, 7) = 2.
    QCOMPARE(shown.field->selectionStart(), std::min(anchor, shown.field->cursorPosition()));
    QCOMPARE(shown.field->text(), text);
}

void tst_LongValueField::edits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("length"); // selected from start
    // The letters are typed through ShownField::type(), which sends no real key code, so 0 is free
    // to mark those rows.
    QTest::addColumn<int>("key");          // 0: type "typed"
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<qsizetype>("caret");

    const Qt::KeyboardModifiers none;
    QTest::newRow("backspace takes a flag whole")
        << u"a"_qs + flag << qsizetype(5) << qsizetype(0) << int(Qt::Key_Backspace) << none << QString() << u"a"_qs
        << qsizetype(1);
    QTest::newRow("delete takes a letter with its accent")
        << accented + u"z"_qs << qsizetype(0) << qsizetype(0) << int(Qt::Key_Delete) << none << QString() << u"z"_qs
        << qsizetype(0);
    QTest::newRow("backspace takes the selection")
        << u"abcdef"_qs << qsizetype(1) << qsizetype(3) << int(Qt::Key_Backspace) << none << QString() << u"aef"_qs
        << qsizetype(1);
    // Only "1px" goes; the space before it stays, which leaves the caret at 6.
    QTest::newRow("control+backspace takes the word before")
        << u"solid 1px"_qs << qsizetype(9) << qsizetype(0) << int(Qt::Key_Backspace)
        << Qt::KeyboardModifiers(Qt::ControlModifier) << QString() << u"solid "_qs << qsizetype(6);
    QTest::newRow("typing replaces the selection") << u"red blue"_qs << qsizetype(4) << qsizetype(4) << 0 << none
                                                   << u"gr\u00fcn"_qs << u"red gr\u00fcn"_qs << qsizetype(8);
    // The two code points arrive as separate presses, and the second has to land right after the
    // first: 1 + 4 = 5.
    QTest::newRow("typing beyond the basic plane") << u"ab"_qs << qsizetype(1) << qsizetype(0) << 0 << none << waving
                                                   << u"a"_qs + waving + u"b"_qs << qsizetype(5);
}

void tst_LongValueField::edits()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, typed);
    ShownField shown(text);
    QVERIFY(shown.show());
    // Created after the text was set, so it records the edit alone.
    QSignalSpy changes(shown.field, &LongValueField::textChanged);
    shown.field->setSelection(start, length);
    if (key)
        QTest::keyClick(shown.field, Qt::Key(key), modifiers);
    else
        shown.type(typed);
    QTEST(shown.field->text(), "result");
    QTEST(shown.field->cursorPosition(), "caret");
    QVERIFY(!changes.isEmpty());
    // Typing may report a change for each character, so only the last signal has to carry the
    // final text.
    QCOMPARE(changes.last().first().toString(), shown.field->text());
}

void tst_LongValueField::undoTakesTypedRunsWhole()
{
    ShownField shown(u"gap: "_qs);
    QVERIFY(shown.show());
    shown.type(u"12"_qs);
    // Moving the caret ends the typed run, so what follows becomes an undo step of its own.
    QTest::keyClick(shown.field, Qt::Key_Left);
    shown.type(u"0"_qs);
    shown.type(u"px"_qs); // joins the "0": typed without a move between
    QCOMPARE(shown.field->text(), u"gap: 10px2"_qs);
    // Takes back "0" and "px" together, and the caret returns to 6, where that run began, not to
    // the end of the text.
    QTest::keyClick(shown.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown.field->text(), u"gap: 12"_qs);
    QCOMPARE(shown.field->cursorPosition(), qsizetype(6));
    QTest::keyClick(shown.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown.field->text(), u"gap: "_qs);
    // Two steps cover all that was typed; the text given at construction is not one of them.
    QVERIFY(!shown.field->isUndoAvailable());
    QTest::keyClick(shown.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(shown.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shown.field->text(), u"gap: 10px2"_qs);
    QVERIFY(!shown.field->isRedoAvailable());
    // A new text starts a new history.
    shown.field->setText(u"x"_qs);
    QVERIFY(!shown.field->isUndoAvailable());
}

void tst_LongValueField::clipboard()
{
    const QString text = velorin::test::twoMegabytesOfBase64();
    ShownField shown(text);
    QVERIFY(shown.show());
    QClipboard *clipboard = QGuiApplication::clipboard();

    // All of it copied, as it stands, though only its start was shown.
    QTest::keyClick(shown.field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(shown.field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), text);

    // Cut from the middle, pasted at the start.
    shown.field->setSelection(1000000, 5);
    const QString cut = text.mid(1000000, 5);
    QTest::keyClick(shown.field, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(shown.field->text().size(), text.size() - 5);
    QCOMPARE(clipboard->text(), cut);
    QTest::keyClick(shown.field, Qt::Key_Home);
    QTest::keyClick(shown.field, Qt::Key_V, Qt::ControlModifier);
    // Repeats the two edits on a copy in the order the keys made them. The paste lands before the
    // cut, and its 5 units put the caret at 5.
    QString expected = text;
    expected.remove(1000000, 5);
    expected.prepend(cut);
    QCOMPARE(shown.field->text(), expected);
    QCOMPARE(shown.field->cursorPosition(), qsizetype(5));

    // Undone, the text is whole again.
    QTest::keyClick(shown.field, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(shown.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown.field->text(), text);
}

void tst_LongValueField::inputMethod()
{
    const QString text = velorin::test::twoMegabytesOfBase64();
    ShownField shown(text);
    QVERIFY(shown.show());
    shown.field->setCursorPosition(1000000);

    // A preedit is shown, not typed.
    QInputMethodEvent preedit(u"ni"_qs, {});
    QApplication::sendEvent(shown.field, &preedit);
    QCOMPARE(shown.field->preeditText(), u"ni"_qs);
    QCOMPARE(shown.field->text(), text);
    // Paints at once, while the preedit is still set, so the drawing of uncommitted text is run
    // too.
    shown.field->repaint();

    // What it commits is typed at the caret.
    QInputMethodEvent commit;
    // The event's own preedit is empty, so it also has to clear the "ni" shown before.
    commit.setCommitString(u"\u4f60"_qs);
    QApplication::sendEvent(shown.field, &commit);
    QVERIFY(shown.field->preeditText().isEmpty());
    QString expected = text;
    expected.insert(1000000, u"\u4f60"_qs);
    QCOMPARE(shown.field->text(), expected);

    // It is told about the text around the caret, not all of it.
    const QString around = shown.field->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int caret = shown.field->inputMethodQuery(Qt::ImCursorPosition).toInt();
    QVERIFY(around.size() <= 1100);
    QCOMPARE(around.mid(caret - 1, 1), u"\u4f60"_qs);
    QVERIFY(expected.mid(1000001 - caret, around.size()) == around);
    QVERIFY(shown.field->inputMethodQuery(Qt::ImCursorRectangle).toRect().intersects(shown.field->rect()));

    // A correction replaces the text before the caret.
    QInputMethodEvent correction;
    // The -1 is relative to the caret and the 1 is a length, so the single unit at 1000000 gives
    // way to "ab".
    correction.setCommitString(u"ab"_qs, -1, 1);
    QApplication::sendEvent(shown.field, &correction);
    expected.replace(1000000, 1, u"ab"_qs);
    QCOMPARE(shown.field->text(), expected);
}

void tst_LongValueField::scrollsByWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("unit"); // units in each character

    QTest::newRow("base64") << velorin::test::twoMegabytesOfBase64() << qsizetype(1);
    QTest::newRow("letters with accents") << accented.repeated(100000) << qsizetype(2);
    // Regional indicators pair up from the start of their run, so a view that began 2 units into a
    // flag would show wrong pairs all the way along.
    QTest::newRow("flags") << flag.repeated(50000) << qsizetype(4);
}

void tst_LongValueField::scrollsByWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, unit);
    ShownField shown(text);
    QVERIFY(shown.show());
    QTest::keyClick(shown.field, Qt::Key_Home);
    QCOMPARE(shown.field->firstShown(), qsizetype(0));

    // At the end, the last characters are shown with the caret after them.
    QTest::keyClick(shown.field, Qt::Key_End);
    const qsizetype first = shown.field->firstShown();
    QVERIFY(first > 0);
    // The first unit shown must be the start of a character: a multiple of 4 for flags, of 2 for
    // accented letters.
    QCOMPARE(first % unit, qsizetype(0));
    const QRect last = shown.field->characterRect(text.size() - unit);
    QVERIFY(!last.isEmpty());
    QVERIFY(shown.field->rect().contains(last));
    shown.field->repaint();

    // Back by a character at a time past the left edge.
    for (qsizetype i = 0; shown.field->firstShown() == first && i < 1000; ++i)
        QTest::keyClick(shown.field, Qt::Key_Left);
    QVERIFY(shown.field->firstShown() < first);
    QCOMPARE(shown.field->firstShown() % unit, qsizetype(0));
    QVERIFY(!shown.field->characterRect(shown.field->cursorPosition()).isEmpty());

    // In the middle, typed text is shown where it was typed.
    shown.field->setCursorPosition(text.size() / 2 / unit * unit);
    shown.type(u"Q"_qs);
    QVERIFY(!shown.field->characterRect(shown.field->cursorPosition() - 1).isEmpty());
    // Still holds after the insertion, because the Q itself is shown: the view starts at or before
    // it, where no character has moved by a unit.
    QCOMPARE(shown.field->firstShown() % unit, qsizetype(0));
    QCOMPARE(shown.field->text().size(), text.size() + 1);
}

void tst_LongValueField::mousePlacesTheCaretAndSelects()
{
    const QString text = velorin::test::twoMegabytesOfBase64();
    ShownField shown(text);
    QVERIFY(shown.show());
    shown.field->setCursorPosition(1500000);
    const qsizetype first = shown.field->firstShown();
    const QRect at = shown.field->characterRect(first + 4);
    QVERIFY(!at.isEmpty());
    // One pixel inside the left edge is in the character's left half, so the caret goes before it
    // and not after.
    QTest::mouseClick(shown.field, Qt::LeftButton, {}, QPoint(at.left() + 1, at.center().y()));
    QCOMPARE(shown.field->cursorPosition(), first + 4);
    QVERIFY(!shown.field->hasSelectedText());

    // A drag selects from the press to the release.
    const QRect to = shown.field->characterRect(first + 10);
    QTest::mousePress(shown.field, Qt::LeftButton, {}, QPoint(at.left() + 1, at.center().y()));
    // Built by hand so that the left button counts as held during the move. The button argument
    // itself is NoButton, because a move presses nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(to.left() + 1, to.center().y()),
                     shown.field->mapToGlobal(QPointF(to.left() + 1, to.center().y())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(shown.field, &move);
    QTest::mouseRelease(shown.field, Qt::LeftButton, {}, QPoint(to.left() + 1, to.center().y()));
    QCOMPARE(shown.field->selectionStart(), first + 4);
    // The drag ends before the character at first + 10, so 10 - 4 = 6 characters are selected.
    QCOMPARE(shown.field->selectedText(), text.mid(first + 4, 6));
}

void tst_LongValueField::keysForTheRow()
{
    ShownField shown(u"1px"_qs);
    QVERIFY(shown.show());
    int escapes = 0;
    int tabs = 0;
    shown.field->setOnEscape([&escapes] { ++escapes; });
    QSignalSpy returns(shown.field, &LongValueField::returnPressed);
    QTest::keyClick(shown.field, Qt::Key_Return);
    // The keypad's Enter is a key code of its own and has to emit the same signal as Return.
    QTest::keyClick(shown.field, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(returns.size(), 2);
    QTest::keyClick(shown.field, Qt::Key_Escape);
    QCOMPARE(escapes, 1);
    QCOMPARE(shown.field->text(), u"1px"_qs);

    // Without an action Tab moves on, and the field tabbed back into selects
    // all of its text.
    QTest::keyClick(shown.field, Qt::Key_Tab);
    QTRY_VERIFY(shown.next->hasFocus());
    QTest::keyClick(shown.next, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(shown.field->hasFocus());
    QCOMPARE(shown.field->selectionLength(), qsizetype(3));

    // With one, Tab runs it on the next turn and keeps the focus.
    shown.field->setOnTab([&tabs] { ++tabs; });
    QTest::keyClick(shown.field, Qt::Key_Tab);
    // Still 0 when the key press returns, so the action is not run from inside the event.
    QCOMPARE(tabs, 0);
    QTRY_COMPARE(tabs, 1);
    QVERIFY(shown.field->hasFocus());
}

void tst_LongValueField::accessibleTextIsReadAroundTheOffset()
{
    QString text = velorin::test::twoMegabytesOfBase64();
    // The replacement is as long as what it replaces, 9 units, so the length stays. Offset 1000000
    // is now a space, "12px" fills 1000001 to 1000004, and another space follows.
    text.replace(1000000, 9, u" 12px sp "_qs);
    ShownField shown(text);
    shown.field->setAccessibleName(u"Property value"_qs);
    QVERIFY(shown.show());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(shown.field);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), u"Property value"_qs);
    // The value is cut to about the display limit, so asking for it does not hand over megabytes.
    QVERIFY(accessible->text(QAccessible::Value).size() <= velorin::look::shownTextLimit + 1);
    QVERIFY(accessible->state().editable);
    QAccessibleTextInterface *reader = accessible->textInterface();
    QVERIFY(reader);
    QVERIFY(accessible->editableTextInterface());
    // Code points and units agree here, because base64 and the inserted text are plain ASCII.
    QCOMPARE(reader->characterCount(), int(text.size()));
    QCOMPARE(reader->text(999990, 1000010), text.mid(999990, 20));

    int start = -1;
    int end = -1;
    const QString word = reader->textAtOffset(1000002, QAccessible::WordBoundary, &start, &end);
    // The exact bounds are left open; the text returned has to match the bounds reported, and
    // these must enclose the offset.
    QCOMPARE(word, text.mid(start, end - start));
    QVERIFY(start <= 1000002 && end > 1000002);
    QVERIFY(word.contains(u"12"_qs));
    QCOMPARE(reader->textAtOffset(1000000, QAccessible::CharBoundary, &start, &end), u" "_qs);
    QCOMPARE(start, 1000000);
    QCOMPARE(end, 1000001);
    // A line is as much as a few lines' worth around the offset.
    const QString line = reader->textAtOffset(1000000, QAccessible::LineBoundary, &start, &end);
    // The limit applies on each side of the offset, hence twice, and the result stays far below
    // the length of the one real line.
    QVERIFY(line.size() <= 2 * velorin::look::shownTextLimit + 2);
    QVERIFY(start <= 1000000 && end > 1000000);
    QCOMPARE(line, text.mid(start, end - start));

    // Edits and the caret through the interfaces reach the field.
    reader->setSelection(0, 1000001, 1000005);
    QCOMPARE(shown.field->selectedText(), u"12px"_qs);
    accessible->editableTextInterface()->replaceText(1000001, 1000005, u"3em"_qs);
    QCOMPARE(shown.field->text().mid(1000000, 5), u" 3em "_qs);
    // The caret ends after the inserted text: 1000001 + 3.
    QCOMPARE(reader->cursorPosition(), 1000004);
    const QRect caretCharacter = reader->characterRect(1000003);
    QVERIFY(!caretCharacter.isEmpty());
    // Goes round from offset to rectangle and back. Both calls use screen coordinates, so the
    // point needs no mapping.
    QCOMPARE(reader->offsetAtPoint(QPoint(caretCharacter.left() + 1, caretCharacter.center().y())), 1000003);
}

// Assistive technology counts characters in code points, as it does in the
// code tab, and edits through it never cut a character in two.
void tst_LongValueField::accessibleTextCountsCodePoints()
{
    const QString grinning = QStringLiteral("\U0001F600");
    ShownField shown(grinning + grinning + u"x"_qs);
    QVERIFY(shown.show());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(shown.field);
    QVERIFY(accessible);
    QAccessibleTextInterface *reader = accessible->textInterface();
    QAccessibleEditableTextInterface *editor = accessible->editableTextInterface();
    QVERIFY(reader && editor);
    // The text is 2 + 2 + 1 = 5 units long but 3 code points, and the caret at its end is reported
    // as 3 too.
    QCOMPARE(reader->characterCount(), 3);
    QCOMPARE(reader->cursorPosition(), 3);
    QCOMPARE(reader->text(1, 2), grinning);
    int start = -1;
    int end = -1;
    QCOMPARE(reader->textAtOffset(1, QAccessible::CharBoundary, &start, &end), grinning);
    QCOMPARE(start, 1);
    QCOMPARE(end, 2);

    reader->setSelection(0, 1, 3);
    // Code points 1 to 3 are units 2 to 5; taken as units, they would begin in the middle of the
    // first emoji.
    QCOMPARE(shown.field->selectedText(), grinning + u"x"_qs);
    reader->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 3);
    reader->setCursorPosition(2);
    QCOMPARE(shown.field->cursorPosition(), qsizetype(4));

    editor->deleteText(0, 1);
    QCOMPARE(shown.field->text(), grinning + u"x"_qs);
    // Code point 1 is unit 2, between the remaining emoji and the x, so the text from before the
    // deletion comes back.
    editor->insertText(1, grinning);
    QCOMPARE(shown.field->text(), grinning + grinning + u"x"_qs);
    QCOMPARE(reader->characterCount(), 3);

    // A variation selector stays with its emoji, as Backspace keeps it.
    const QString heart = QStringLiteral("\u2764\uFE0F");
    shown.field->setText(heart + u"x"_qs);
    // Code point 1 is the variation selector alone. Deleting it would leave half of what a reader
    // sees as one character, so the text must not change.
    editor->deleteText(1, 2);
    QCOMPARE(shown.field->text(), heart + u"x"_qs);
    // Both code points of the heart are covered now, so it goes whole.
    editor->deleteText(0, 2);
    QCOMPARE(shown.field->text(), u"x"_qs);
}

QTEST_MAIN(tst_LongValueField)
#include "tst_longvaluefield.moc"
