/*
 * Tests what assistive technology reads from a CodeTextView through CodeTextAccessible, and which
 * events it is sent. init shows a fresh view and cleanup takes down the listeners and the view; in
 * between, a test fills the view and either queries the interface or acts on the view and compares
 * the events. listen() installs hear as the sink, hear turns an event of a watched view into a
 * Heard in a file-level list, and the test compares that list with expected events. Since the
 * lists are shared, text and caret are set up before listen(). Interface and event offsets count
 * code points, while the view and its store count UTF-16 units.
 */
#include "code/CodeTextAccessible.h"
#include "code/CodeTextView.h"
#include "code/TextMotion.h"
#include "code/TextStore.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using velorin::code::CodeTextAccessible;
using velorin::code::CodeTextView;
using velorin::code::TextStore;

namespace {

// A text event as assistive technology received it.
struct Heard
{
    QAccessible::Event type = QAccessible::InvalidEvent;
    int position = -1; // where the text changed, or the caret
    // Equality on QString takes null and empty as the same, so a comparison never depends on which
    // of the two an event carries. Only toString looks at the difference.
    QString removed;
    QString inserted;
    int selectionStart = -1;
    int selectionEnd = -1;

    // Compares all the fields, those an event does not use included, so they must keep their
    // defaults on both sides. QCOMPARE on lists and QList::contains rely on it.
    bool operator==(const Heard &other) const = default;
};

// Qt Test finds this overload by argument-dependent lookup and prints a failed comparison with it,
// so it must stay in the namespace of Heard. The result is a new[] array that the caller frees.
char *toString(const Heard &heard)
{
    QString text = QStringLiteral("{type 0x%1, at %2").arg(int(heard.type), 0, 16).arg(heard.position);
    // A caret or selection event leaves both texts null and prints neither. One text that is not
    // null is enough to print both, so an update without its removed text still shows what was
    // inserted.
    if (!heard.removed.isNull() || !heard.inserted.isNull())
        text += QStringLiteral(", removed \"%1\", inserted \"%2\"").arg(heard.removed, heard.inserted);
    if (heard.selectionStart >= 0)
        text += QStringLiteral(", selection %1-%2").arg(heard.selectionStart).arg(heard.selectionEnd);
    text += u'}';
    return qstrdup(text.toUtf8().constData());
}

// Puts a whole list on one line for the QVERIFY2 messages, where a bare contains() would not say
// what was heard instead.
QString describe(const QList<Heard> &events)
{
    QStringList parts;
    for (const Heard &heard : events) {
        char *text = toString(heard);
        parts.append(QString::fromUtf8(text));
        // qstrdup allocates with new[], so the array form of delete is needed.
        delete[] text;
    }
    return parts.join(u", ");
}

// At file level because hear is a plain function handed over as a callback, with no argument
// through which a test could pass its own list.
QList<Heard> heardEvents;
// Only compared with an event's object, never dereferenced. init points it at the new view and
// cleanup resets it before that view is destroyed.
QObject *listenedTo = nullptr;
// A second view of the same text, and what was heard from it.
QList<Heard> heardFromOther;
// Null unless a test opens a second view. That view is a local of the test and gone before cleanup
// resets this pointer, which is harmless as long as hear does no more than compare it.
QObject *otherListenedTo = nullptr;

// Serves both as the test sink and, in nothingIsSentWhileNobodyListens, as Qt's own update
// handler, so its signature must fit both.
void hear(QAccessibleEvent *event)
{
    // Picks the list by the object the event came from; events of other objects are dropped. The
    // null check keeps an event without an object from counting as one of the second view when
    // there is none.
    QList<Heard> *into = nullptr;
    if (event->object() == listenedTo)
        into = &heardEvents;
    else if (otherListenedTo && event->object() == otherListenedTo)
        into = &heardFromOther;
    else
        return;
    Heard heard;
    heard.type = event->type();
    // The type decides which event class the cast below goes to, since the accessors differ from
    // class to class.
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        heard.position = inserted->changePosition();
        heard.removed = QLatin1String("");
        heard.inserted = inserted->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        heard.position = removed->changePosition();
        heard.removed = removed->textRemoved();
        heard.inserted = QLatin1String("");
        break;
    }
    case QAccessible::TextUpdated: {
        // Bridges read these fields without checking the event's class.
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        heard.position = updated->changePosition();
        heard.removed = updated->textRemoved();
        heard.inserted = updated->textInserted();
        break;
    }
    case QAccessible::TextCaretMoved:
        heard.position = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        break;
    case QAccessible::TextSelectionChanged: {
        const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        // A selection event carries the caret as well, and it may be at either end: selecting
        // backwards over one character gives caret 0 with selection 0-1.
        heard.position = selection->cursorPosition();
        heard.selectionStart = selection->selectionStart();
        heard.selectionEnd = selection->selectionEnd();
        break;
    }
    // Focus, state and other events are left out, so tests can compare the exact list of text
    // events without being upset by them.
    default:
        return;
    }
    into->append(heard);
}

// This and the next four functions build the events a test expects, in the same shape as hear
// records them. The selection fields stay at -1 here, as they do for a text event that was heard.
Heard inserted(int position, const QString &text)
{
    return {QAccessible::TextInserted, position, QLatin1String(""), text};
}

Heard removed(int position, const QString &text)
{
    return {QAccessible::TextRemoved, position, text, QLatin1String("")};
}

// Stands for a replacement told as one event, with both texts at the same position, rather than a
// removal followed by an insertion.
Heard updated(int position, const QString &removedText, const QString &insertedText)
{
    return {QAccessible::TextUpdated, position, removedText, insertedText};
}

Heard caret(int position)
{
    Heard heard;
    heard.type = QAccessible::TextCaretMoved;
    heard.position = position;
    return heard;
}

// A selection that has ended is expected as an empty one at the caret: selection(3, 3, 3) says
// that nothing is selected any more and the caret is at 3.
Heard selection(int position, int start, int end)
{
    return {QAccessible::TextSelectionChanged, position, QString(), QString(), start, end};
}

// Loads a text the way the view takes a new one: beginFill gets the number of lines, then the text
// is appended, then the fill is closed. The number is the line breaks plus one, so "a {\n}\n"
// gives 3, with the empty line after the last break counted.
void fill(CodeTextView &view, const QString &text)
{
    view.beginFill(text.count(u'\n') + 1);
    view.appendText(text, 0, text.size());
    view.endFill();
}

} // namespace

// Makes the enum known to Qt's meta-type system, which test data columns and QFETCH use to store
// and check their values. It has to stand outside any namespace and before the first use as a
// column.
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

class tst_CodeTextAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init before and cleanup after each test function, and again for each row of a
    // data-driven one, so no row sees the text, caret or history left by another.
    void init();
    void cleanup();

    void isAnEditableMultiLineText();
    void readsTheTextByItems_data();
    void readsTheTextByItems();
    void readsItemsDeepInALongLineAndFarDownALongText();
    void caretAndSelectionAreReadAndSet();
    void editsGoThroughTheView_data();
    void editsGoThroughTheView();
    void characterGeometryMatchesTheView();
    void scrollsALineIntoView();
    void speaksInCodePoints_data();
    void speaksInCodePoints();
    void editsCountCodePointsAndKeepCharactersWhole_data();
    void editsCountCodePointsAndKeepCharactersWhole();

    void typingIsHeard();
    void everyViewOfTheTextIsHeard();
    void editsThroughTheInterfaceAreHeard();
    void caretAndSelectionMovesAreHeard();
    void aNewTextIsHeardWithoutItsMegabytes();
    void nothingIsSentWhileNobodyListens();
    void eventsCountCodePoints();

private:
    // Asks Qt anew on each call. The first call for a view creates the interface, which matters to
    // nothingIsSentWhileNobodyListens. QAccessible owns the result, so a test must neither delete
    // it nor keep it beyond the view.
    QAccessibleInterface *accessible() const { return QAccessible::queryAccessibleInterface(m_view.get()); }
    QAccessibleTextInterface *textOf() const { return accessible()->textInterface(); }
    void listen();

    std::unique_ptr<CodeTextView> m_view;
};

void tst_CodeTextAccessible::init()
{
    m_view = std::make_unique<CodeTextView>();
    m_view->setAccessibleName(QStringLiteral("Code"));
    m_view->resize(600, 400);
    m_view->show();
    // Geometry, visible lines and focus are only meaningful once the window is really on screen,
    // so the tests wait for that here.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    heardEvents.clear();
    listenedTo = m_view.get();
}

void tst_CodeTextAccessible::cleanup()
{
    // The callbacks go first, so that nothing sent while the view is torn down reaches hear. The
    // view goes last, after the pointers to it have been cleared.
    CodeTextAccessible::setSinkForTests(nullptr);
    QAccessible::installUpdateHandler(nullptr);
    listenedTo = nullptr;
    otherListenedTo = nullptr;
    heardFromOther.clear();
    m_view.reset();
}

// Call it after filling the view and placing the caret, or the setup is recorded too. It clears
// the list of the main view only; a test with a second view clears heardFromOther itself.
void tst_CodeTextAccessible::listen()
{
    CodeTextAccessible::setSinkForTests(hear);
    heardEvents.clear();
}

void tst_CodeTextAccessible::isAnEditableMultiLineText()
{
    fill(*m_view, QStringLiteral("a {\n}\n"));
    m_view->setFocus();
    // Focus arrives through the event loop once the window is active, so this polls instead of
    // checking once.
    QTRY_VERIFY(m_view->hasFocus());

    QAccessibleInterface *interface = accessible();
    QVERIFY(interface);
    QCOMPARE(interface->role(), QAccessible::EditableText);
    QCOMPARE(interface->text(QAccessible::Name), u"Code"_qs);
    QCOMPARE(interface->text(QAccessible::Value), u"a {\n}\n"_qs);
    const QAccessible::State state = interface->state();
    QVERIFY(state.focusable);
    QVERIFY(state.focused);
    QVERIFY(state.multiLine);
    QVERIFY(state.editable);
    QVERIFY(state.selectableText);
    QVERIFY(!state.readOnly);
    QVERIFY(interface->editableTextInterface());

    QAccessibleTextInterface *text = interface->textInterface();
    QVERIFY(text);
    // The six are a, space, {, line break, } and line break: a break counts as one character. The
    // end offset given to text() is exclusive, so 2 to 5 below takes {, the break and }.
    QCOMPARE(text->characterCount(), 6);
    QCOMPARE(text->text(0, 6), u"a {\n}\n"_qs);
    QCOMPARE(text->text(2, 5), u"{\n}"_qs);
}

// The items around an offset, as screen readers ask for them when they read
// by character, word or line.
void tst_CodeTextAccessible::readsTheTextByItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<int>("where"); // -1 before, 0 at, 1 after
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // Offsets: a0 b1 _2 c3 d4 \n5 e6 f7 \n8 \n9 g10 h11, length 12.
    const QString lines = QStringLiteral("ab cd\nef\n\ngh");
    // These names only keep the rows short. A row reads: text, boundary, where, offset, then the
    // expected item with its start and its exclusive end.
    const auto line = QAccessible::LineBoundary;
    const auto word = QAccessible::WordBoundary;
    const auto character = QAccessible::CharBoundary;

    // A line includes the break that ends it, and an offset on that break still belongs to the
    // line: 0 and 5 both give 0-6. The last line has no break and also answers for the offset at
    // the text's end, 12.
    QTest::newRow("line at its start") << lines << line << 0 << 0 << u"ab cd\n"_qs << 0 << 6;
    QTest::newRow("line at its break") << lines << line << 0 << 5 << u"ab cd\n"_qs << 0 << 6;
    QTest::newRow("empty line") << lines << line << 0 << 9 << u"\n"_qs << 9 << 10;
    QTest::newRow("last line at the end") << lines << line << 0 << 12 << u"gh"_qs << 10 << 12;
    // For a line, -1 stands for the end of the text and gives the same item as 12. Other negative
    // offsets are refused, as the last row shows with -5.
    QTest::newRow("line at -1 is the last") << lines << line << 0 << -1 << u"gh"_qs << 10 << 12;
    QTest::newRow("line before") << lines << line << -1 << 7 << u"ab cd\n"_qs << 0 << 6;
    // Where no item exists the text is empty and both offsets are -1.
    QTest::newRow("no line before the first") << lines << line << -1 << 2 << QString() << -1 << -1;
    QTest::newRow("line after") << lines << line << 1 << 7 << u"\n"_qs << 9 << 10;
    QTest::newRow("no line after the last") << lines << line << 1 << 11 << QString() << -1 << -1;
    QTest::newRow("paragraph is the line") << lines << QAccessible::ParagraphBoundary << 0 << 7 << u"ef\n"_qs << 6 << 9;
    // An empty last line does exist, so it has real offsets, 2-2, though its text is as empty as
    // that of a missing item. Only the offsets tell the two apart.
    QTest::newRow("empty last line") << u"a\n"_qs << line << 0 << 2 << QString() << 2 << 2;
    QTest::newRow("line after into the empty last line") << u"a\n"_qs << line << 1 << 0 << QString() << 2 << 2;

    // What lies between words is an item of its own, so stepping by word skips nothing: "ab" 0-2,
    // the space 2-3, "cd" 3-5, the break 5-6. Unlike a line, a word is not found at the text's
    // end.
    QTest::newRow("word inside") << lines << word << 0 << 1 << u"ab"_qs << 0 << 2;
    QTest::newRow("word at its start") << lines << word << 0 << 3 << u"cd"_qs << 3 << 5;
    QTest::newRow("space between words") << lines << word << 0 << 2 << u" "_qs << 2 << 3;
    QTest::newRow("word at a line break") << lines << word << 0 << 5 << u"\n"_qs << 5 << 6;
    QTest::newRow("no word at the end") << lines << word << 0 << 12 << QString() << -1 << -1;
    QTest::newRow("word before") << lines << word << -1 << 4 << u" "_qs << 2 << 3;
    QTest::newRow("word before a line's first") << lines << word << -1 << 6 << u"\n"_qs << 5 << 6;
    QTest::newRow("word before the end") << lines << word << -1 << 12 << u"gh"_qs << 10 << 12;
    QTest::newRow("word after") << lines << word << 1 << 0 << u" "_qs << 2 << 3;
    QTest::newRow("word after a line's last") << lines << word << 1 << 4 << u"\n"_qs << 5 << 6;
    QTest::newRow("no word after the last") << lines << word << 1 << 10 << QString() << -1 << -1;
    // Punctuation and the space after it make one item: the colon at 5 and the space at 6 come
    // back together as 5-7.
    QTest::newRow("punctuation between words") << u"color: red;"_qs << word << 0 << 5 << u": "_qs << 5 << 7;
    // Hyphens, leading dashes, signs and decimal points join a CSS word instead of splitting it.
    // Here "space-between" starts at 9 and has 13 characters, hence 9-22, and offset 12 inside it
    // finds all of it.
    QTest::newRow("an identifier with hyphens is one word")
        << u"justify: space-between;"_qs << word << 0 << 12 << u"space-between"_qs << 9 << 22;
    QTest::newRow("a custom property is one word")
        << u"--main-color: red"_qs << word << 0 << 3 << u"--main-color"_qs << 0 << 12;
    QTest::newRow("a number with its unit is one word")
        << u"margin: -12.5px"_qs << word << 0 << 10 << u"-12.5px"_qs << 8 << 15;
    QTest::newRow("the word after an identifier") << u"a: space-between;"_qs << word << 1 << 5 << u";"_qs << 16 << 17;
    QTest::newRow("the word before an identifier") << u"a: space-between;"_qs << word << -1 << 5 << u": "_qs << 1 << 3;

    QTest::newRow("character") << lines << character << 0 << 3 << u"c"_qs << 3 << 4;
    QTest::newRow("line break as a character") << lines << character << 0 << 8 << u"\n"_qs << 8 << 9;
    QTest::newRow("no character at the end") << lines << character << 0 << 12 << QString() << -1 << -1;
    QTest::newRow("character before the end") << lines << character << -1 << 12 << u"h"_qs << 11 << 12;
    QTest::newRow("no character before the start") << lines << character << -1 << 0 << QString() << -1 << -1;
    QTest::newRow("character after") << lines << character << 1 << 4 << u"\n"_qs << 5 << 6;
    // The letter and its accent are two code points but one character, so offset 1, on the accent,
    // gives the whole 0-2 and the next character starts at 2.
    QTest::newRow("combining accent with its letter")
        << u"e\u0301x"_qs << character << 0 << 1 << u"e\u0301"_qs << 0 << 2;
    QTest::newRow("character after a combined one") << u"e\u0301x"_qs << character << 1 << 0 << u"x"_qs << 2 << 3;
    // Offsets count code points: an emoji is one, a flag two.
    QTest::newRow("surrogate pair") << u"a\U0001F600b"_qs << character << 0 << 1 << u"\U0001F600"_qs << 1 << 2;
    // The emoji takes two UTF-16 units, which puts b at index 3 of the string but at offset 2
    // here. An answer of 3 would mean that units had leaked into the interface.
    QTest::newRow("letter after a surrogate pair") << u"a\U0001F600b"_qs << character << 0 << 2 << u"b"_qs << 2 << 3;
    QTest::newRow("flag") << u"a\U0001F1EB\U0001F1F7b"_qs << character << 0 << 2 << u"\U0001F1EB\U0001F1F7"_qs << 1
                          << 3;
    QTest::newRow("character before a flag's end")
        << u"a\U0001F1EB\U0001F1F7b"_qs << character << -1 << 3 << u"\U0001F1EB\U0001F1F7"_qs << 1 << 3;

    // A sentence does not run on past its line: it starts at 9, after "One two. ", and ends at 15
    // with the break, leaving "four" out.
    QTest::newRow("sentence within its line")
        << u"One two. Three\nfour"_qs << QAccessible::SentenceBoundary << 0 << 10 << u"Three\n"_qs << 9 << 15;
    QTest::newRow("whole text") << lines << QAccessible::NoBoundary << 0 << 4 << lines << 0 << 12;
    QTest::newRow("nothing before the whole text")
        << lines << QAccessible::NoBoundary << -1 << 4 << QString() << -1 << -1;

    // The text has 12 characters, so 12 is still a valid offset, its end, and 13 is the first that
    // is not.
    QTest::newRow("offset past the end") << lines << line << 0 << 13 << QString() << -1 << -1;
    QTest::newRow("negative offset") << lines << word << 1 << -5 << QString() << -1 << -1;
}

void tst_CodeTextAccessible::readsTheTextByItems()
{
    QFETCH(QString, text);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(int, where);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);

    fill(*m_view, text);
    QAccessibleTextInterface *interface = textOf();
    // -2 is neither an offset nor the -1 of a missing item, so a call that leaves its out
    // parameters untouched fails the row.
    int foundStart = -2;
    int foundEnd = -2;
    QString found;
    if (where < 0)
        found = interface->textBeforeOffset(offset, boundary, &foundStart, &foundEnd);
    else if (where > 0)
        found = interface->textAfterOffset(offset, boundary, &foundStart, &foundEnd);
    else
        found = interface->textAtOffset(offset, boundary, &foundStart, &foundEnd);
    QCOMPARE(found, expected);
    QCOMPARE(foundStart, start);
    QCOMPARE(foundEnd, end);
}

void tst_CodeTextAccessible::readsItemsDeepInALongLineAndFarDownALongText()
{
    // A minified sheet: one line far longer than the reach of a word's
    // search, which must still land on the right characters.
    QString text = u"xy "_qs.repeated(4000);
    // The lines go after the 12000 characters of the first one, so the test covers both a position
    // deep in a line and one far down the text.
    const int lineCount = 200000;
    for (int i = 0; i < lineCount; ++i)
        text += QStringLiteral("\n.r%1{}").arg(i);
    fill(*m_view, text);
    QAccessibleTextInterface *interface = textOf();

    int start = -2;
    int end = -2;
    // The first line repeats every three characters, and 9000 is a multiple of three: x is at
    // 9000, y at 9001 and a space on either side at 8999 and 9002.
    QCOMPARE(interface->textAtOffset(9001, QAccessible::WordBoundary, &start, &end), u"xy"_qs);
    QCOMPARE(start, 9000);
    QCOMPARE(end, 9002);
    QCOMPARE(interface->textBeforeOffset(9001, QAccessible::WordBoundary, &start, &end), u" "_qs);
    QCOMPARE(start, 8999);
    QCOMPARE(interface->textAfterOffset(9001, QAccessible::WordBoundary, &start, &end), u" "_qs);
    QCOMPARE(start, 9002);
    QCOMPARE(interface->textAtOffset(9001, QAccessible::CharBoundary, &start, &end), u"y"_qs);
    QCOMPARE(start, 9001);

    const QString last = QStringLiteral(".r%1{}").arg(lineCount - 1);
    // The text is plain ASCII, so its size in UTF-16 units is also its number of code points and
    // can be compared directly.
    QCOMPARE(interface->characterCount(), text.size());
    // Two before the end is the opening brace of the last rule. No break follows that rule, so the
    // line ends where the text does.
    QCOMPARE(interface->textAtOffset(text.size() - 2, QAccessible::LineBoundary, &start, &end), last);
    QCOMPARE(start, text.size() - last.size());
    QCOMPARE(end, text.size());
    QCOMPARE(interface->textBeforeOffset(text.size() - 2, QAccessible::LineBoundary, &start, &end),
             QStringLiteral(".r%1{}\n").arg(lineCount - 2));
}

void tst_CodeTextAccessible::caretAndSelectionAreReadAndSet()
{
    fill(*m_view, QStringLiteral("a { color: red; }\nb { }\n"));
    QAccessibleTextInterface *interface = textOf();
    QSignalSpy selectionChanged(m_view.get(), &CodeTextView::selectionChanged);

    interface->setCursorPosition(4);
    QCOMPARE(m_view->position(), 4);
    QCOMPARE(m_view->anchor(), 4);
    QCOMPARE(interface->cursorPosition(), 4);
    QCOMPARE(interface->selectionCount(), 0);

    // The start becomes the view's anchor and the end its caret, so "color" is selected from 4
    // with the caret at 9.
    interface->setSelection(0, 4, 9);
    QCOMPARE(m_view->anchor(), 4);
    QCOMPARE(m_view->position(), 9);
    QCOMPARE(m_view->selectedText(), u"color"_qs);
    QVERIFY(!selectionChanged.isEmpty());
    int start = -1;
    int end = -1;
    QCOMPARE(interface->selectionCount(), 1);
    interface->selection(0, &start, &end);
    QCOMPARE(start, 4);
    QCOMPARE(end, 9);
    QCOMPARE(interface->cursorPosition(), 9);

    // A selection made backwards reads from its start, with the caret at
    // its start.
    m_view->setSelection(22, 18);
    interface->selection(0, &start, &end);
    QCOMPARE(start, 18);
    QCOMPARE(end, 22);
    QCOMPARE(interface->cursorPosition(), 18);

    // There is one selection: adding one replaces it.
    interface->addSelection(0, 1);
    QCOMPARE(interface->selectionCount(), 1);
    QCOMPARE(m_view->selectedText(), u"a"_qs);

    // Removing the selection leaves the caret where it was, at 1, and moves nothing. Asked for a
    // selection that is not there, the interface answers 0 and 0, not -1.
    interface->removeSelection(0);
    QCOMPARE(interface->selectionCount(), 0);
    QCOMPARE(m_view->position(), 1);
    interface->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 0);

    // Offsets beyond the text stop at its end.
    interface->setCursorPosition(1000);
    QCOMPARE(m_view->position(), m_view->store().length());
}

void tst_CodeTextAccessible::editsGoThroughTheView_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A row with -1 here expects the edit to be refused. Otherwise removed and added are the
    // counts contentsChange must report.
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("added");

    QTest::newRow("insert") << u"insert"_qs << 3 << 3 << u"x"_qs << u"a {x\n}\n"_qs << 0 << 1;
    QTest::newRow("insert a line") << u"insert"_qs << 4 << 4 << u"  b: c;\n"_qs << u"a {\n  b: c;\n}\n"_qs << 0 << 8;
    QTest::newRow("delete") << u"delete"_qs << 1 << 3 << QString() << u"a\n}\n"_qs << 2 << 0;
    QTest::newRow("delete a line break") << u"delete"_qs << 3 << 4 << QString() << u"a {}\n"_qs << 1 << 0;
    QTest::newRow("replace") << u"replace"_qs << 0 << 1 << u"p.q"_qs << u"p.q {\n}\n"_qs << 1 << 3;
    QTest::newRow("append") << u"insert"_qs << 6 << 6 << u"x"_qs << u"a {\n}\nx"_qs << 0 << 1;
    // An edit outside the text is refused, not clamped as a caret offset is: the text has 6
    // characters, so 6 appends and 7 does nothing. A reversed range is not swapped either.
    QTest::newRow("insert past the end is refused") << u"insert"_qs << 7 << 7 << u"x"_qs << u"a {\n}\n"_qs << -1 << -1;
    QTest::newRow("delete past the end is refused")
        << u"delete"_qs << 4 << 9 << QString() << u"a {\n}\n"_qs << -1 << -1;
    QTest::newRow("reversed range is refused") << u"replace"_qs << 3 << 1 << u"x"_qs << u"a {\n}\n"_qs << -1 << -1;
    // The store knows the line feed alone, as a pasted text's line breaks.
    QTest::newRow("insert lines ending in CR LF")
        << u"insert"_qs << 4 << 4 << u"  b: c;\r\n"_qs << u"a {\n  b: c;\n}\n"_qs << 0 << 8;
    // The added count is taken after the line breaks are converted: CR LF shrinks to one
    // character, so the nine of the row above add 8, while a lone CR is replaced one for one and
    // "x\ry" adds 3.
    QTest::newRow("insert a lone CR") << u"insert"_qs << 3 << 3 << u"x\ry"_qs << u"a {x\ny\n}\n"_qs << 0 << 3;
    QTest::newRow("replace with a paragraph separator")
        << u"replace"_qs << 0 << 1 << u"p\u2029q"_qs << u"p\nq {\n}\n"_qs << 1 << 3;
    QTest::newRow("insert CR LF alone") << u"insert"_qs << 4 << 4 << u"\r\n"_qs << u"a {\n\n}\n"_qs << 0 << 1;
}

void tst_CodeTextAccessible::editsGoThroughTheView()
{
    QFETCH(QString, edit);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, removed);
    QFETCH(int, added);

    fill(*m_view, QStringLiteral("a {\n}\n"));
    // Created after the fill, so that the change made by loading the text is not counted.
    QSignalSpy changes(m_view.get(), &CodeTextView::contentsChange);
    QAccessibleEditableTextInterface *interface = accessible()->editableTextInterface();
    if (edit == u"insert")
        interface->insertText(start, text);
    else if (edit == u"delete")
        interface->deleteText(start, end);
    else
        interface->replaceText(start, end, text);

    QCOMPARE(m_view->store().text(), expected);
    // A refused edit must leave no trace: the text is as it was and no change is signalled, not
    // even an empty one.
    if (removed < 0) {
        QCOMPARE(changes.size(), 0);
        return;
    }
    // Also for a replacement there is exactly one change, carrying both counts, not a removal and
    // then an insertion.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).value<qsizetype>(), start);
    QCOMPARE(changes.at(0).at(1).value<qsizetype>(), removed);
    QCOMPARE(changes.at(0).at(2).value<qsizetype>(), added);
    // Each edit is one step of the view's own history.
    QVERIFY(m_view->isUndoAvailable());
    // One undo has to bring back the whole former text; an edit split over two steps would stop
    // halfway.
    m_view->undo();
    QCOMPARE(m_view->store().text(), u"a {\n}\n"_qs);
}

void tst_CodeTextAccessible::characterGeometryMatchesTheView()
{
    fill(*m_view, QStringLiteral("a { color: red; }\nb { }\n"));
    QAccessibleTextInterface *interface = textOf();
    // The offsets cover both lines: 0, 4 and 9 are on the first, 18 and 20 on the second, which
    // starts at 18.
    for (const int offset : {0, 4, 9, 18, 20}) {
        const QRect rect = interface->characterRect(offset);
        QVERIFY2(rect.isValid(), qPrintable(QString::number(offset)));
        // The view gives the caret in viewport coordinates and the interface gives screen
        // coordinates, so one has to be mapped before they can be compared.
        const QPoint caret = m_view->viewport()->mapToGlobal(m_view->caretRect(offset).topLeft());
        QCOMPARE(rect.topLeft(), caret);
        // Aims at the left half of the character, so that the answer is the same even if the hit
        // test rounds to the nearest gap between characters. For a width of 8 the point is one
        // pixel in from the left edge.
        QCOMPARE(interface->offsetAtPoint(rect.center() - QPoint(rect.width() / 4, 0)), offset);
    }
    // Where the text is not, there is no character.
    QCOMPARE(interface->offsetAtPoint(m_view->viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}

void tst_CodeTextAccessible::scrollsALineIntoView()
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral(".r%1 { }\n").arg(i);
    fill(*m_view, text);
    QCOMPARE(m_view->visibleLines().first, 0);

    // Rule i is on line i, both counted from 0, so the line to look for in the visible range is
    // 250.
    const int offset = text.indexOf(u".r250 ");
    textOf()->scrollToSubstring(offset, offset + 5);
    const auto [first, last] = m_view->visibleLines();
    QVERIFY2(first <= 250 && 250 <= last, qPrintable(QStringLiteral("%1-%2").arg(first).arg(last)));
    // The caret stays where it was.
    QCOMPARE(m_view->position(), 0);

    // A line already in view does not scroll.
    const int shownFirst = m_view->verticalScrollBar()->value();
    // An empty range is enough to name a line, and must not move the scroll bar when that line
    // already shows.
    textOf()->scrollToSubstring(offset, offset);
    QCOMPARE(m_view->verticalScrollBar()->value(), shownFirst);

    // A caret set through the interface is shown, as one set by the keys.
    textOf()->setCursorPosition(text.indexOf(u".r20 "));
    QVERIFY(m_view->visibleLines().first <= 20);
    // The caret is at the end of the selection, so it is the line of rule 290, not only the one of
    // 280, that has to be in view.
    textOf()->setSelection(0, text.indexOf(u".r280 "), text.indexOf(u".r290 "));
    QVERIFY(m_view->visibleLines().second >= 290);
}

namespace {

// The three differ in how they count. Grinning is one code point in two UTF-16 units; France is
// two code points in four units; Accented is two code points in two units. France and Accented are
// each a single character to the reader.
const QString Grinning = QStringLiteral("\U0001F600");
const QString France = QStringLiteral("\U0001F1EB\U0001F1F7");
const QString Accented = QStringLiteral("e\u0301");

} // namespace

void tst_CodeTextAccessible::speaksInCodePoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("an emoji in a value") << QStringLiteral(".a { content: \"%1B\"; }\n").arg(Grinning);
    QTest::newRow("a flag and an accent") << QStringLiteral(".b {\n  content: \"%1 %2\";\n}\n").arg(France, Accented);
    // Five code points in eight UTF-16 units, so the gap between the two counts grows along the
    // text and does not start afresh after the line break.
    QTest::newRow("emoji on both sides of a line break") << Grinning + u'\n' + Grinning + Grinning + u'x';
    // Here both counts agree, which checks that plain text is not shifted by the conversion.
    QTest::newRow("no characters outside the BMP") << QStringLiteral(".c { x: y; }\n");
}

// Assistive technology counts characters as code points: the count, every
// offset read and set, and the text between offsets agree with the text
// read as code points.
void tst_CodeTextAccessible::speaksInCodePoints()
{
    QFETCH(QString, text);
    fill(*m_view, text);
    QAccessibleTextInterface *interface = textOf();
    // The reference for the whole test: Qt's own conversion, independent of how the interface
    // counts.
    const QList<uint> codePoints = text.toUcs4();
    QCOMPARE(interface->characterCount(), codePoints.size());
    QCOMPARE(interface->text(0, int(codePoints.size())), text);

    const TextStore &store = m_view->store();
    // The UTF-16 index that belongs to offset. The loop moves it on by one or two units for each
    // code point, so an emoji at offset 1 is followed by offset 2 but index 3.
    qsizetype position = 0;
    for (int offset = 0; offset < codePoints.size(); ++offset) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoints[offset]), 1);
        QCOMPARE(interface->text(offset, offset + 1), character);
        // The caret goes there, or to the start of the character it is in.
        interface->setCursorPosition(offset);
        QCOMPARE(m_view->position(), velorin::code::characterStartAt(store, position));
        // Compares texts rather than numbers, since the interface's caret is in code points and
        // the view's in UTF-16 units. Both must cut the text at the same place.
        QCOMPARE(interface->text(0, interface->cursorPosition()), store.text(0, m_view->position()));
        // The character at the offset is the one the reader sees, with its
        // offsets in code points.
        int start = -1;
        int end = -1;
        const QString seen = interface->textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
        // The item may be larger than one code point: on the second half of a flag, start is one
        // less than offset.
        QVERIFY(start <= offset && offset < end);
        QCOMPARE(seen, interface->text(start, end));
        position += character.size();
    }

    // A selection reads and sets in code points too.
    const int last = int(codePoints.size());
    interface->setSelection(0, 1, last);
    // The anchor is read back from the view because code point 1 can be a later UTF-16 index: in
    // the row starting with an emoji it is 2. The store's text() takes a position and a length,
    // unlike the interface's start and end.
    QCOMPARE(m_view->selectedText(), store.text(m_view->anchor(), store.length() - m_view->anchor()));
    int start = -1;
    int end = -1;
    interface->selection(0, &start, &end);
    QCOMPARE(end, last);
    QCOMPARE(interface->text(start, end), m_view->selectedText());
    // In three of the four rows the last character is a line break, so a break must have a
    // rectangle as well.
    QVERIFY(interface->characterRect(last - 1).isValid());
}

void tst_CodeTextAccessible::editsCountCodePointsAndKeepCharactersWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected"); // the text unchanged when the edit is refused

    // Offsets are quote 0, emoji 1, B 2, quote 3. Counted in UTF-16 units, 2 would fall inside the
    // emoji and the rows below would cut it in half.
    const QString value = u"\""_qs + Grinning + u"B\""_qs;
    QTest::newRow("delete the letter after an emoji")
        << value << "delete" << 2 << 3 << QString() << "\"" + Grinning + "\"";
    QTest::newRow("delete the emoji") << value << "delete" << 1 << 2 << QString() << u"\"B\""_qs;
    QTest::newRow("insert after the emoji") << value << "insert" << 2 << 2 << u"x"_qs << "\"" + Grinning + "xB\"";
    QTest::newRow("replace the emoji by another")
        << value << "replace" << 1 << 2 << QStringLiteral("\U0001F601") << QStringLiteral("\"\U0001F601B\"");
    // The flag is two code points that make one character, so 0-1 would leave half of it behind.
    // The edit is dropped whole, not widened to 0-2.
    QTest::newRow("half a flag is refused") << France + "x"
                                            << "delete" << 0 << 1 << QString() << France + "x";
    QTest::newRow("the whole flag") << France + "x"
                                    << "delete" << 0 << 2 << QString() << u"x"_qs;
    QTest::newRow("inserting inside a flag is refused") << France << "insert" << 1 << 1 << u"x"_qs << France;
    // The accent may go or be replaced on its own, as the letter before it stays a whole
    // character. The reverse, taking the letter and leaving its accent behind, is refused below.
    QTest::newRow("an accent alone") << Accented + "x"
                                     << "delete" << 1 << 2 << QString() << u"ex"_qs;
    QTest::newRow("an accent replaced") << Accented + "x"
                                        << "replace" << 1 << 2 << u"\u0302"_qs << QStringLiteral("e\u0302x");
    QTest::newRow("a letter without its accent is refused") << Accented + "x"
                                                            << "delete" << 0 << 1 << QString() << Accented + "x";
    QTest::newRow("a lone half of a pair inserted becomes U+FFFD")
        << u"ab"_qs << "insert" << 1 << 1 << QString(QChar(0xD83D)) << u"a\uFFFDb"_qs;
}

// Edits through the interface count in code points, and never leave a
// character cut in two (the store never holds half a pair).
void tst_CodeTextAccessible::editsCountCodePointsAndKeepCharactersWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, edit);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);

    fill(*m_view, text);
    QAccessibleEditableTextInterface *interface = accessible()->editableTextInterface();
    if (edit == u"insert")
        interface->insertText(start, inserted);
    else if (edit == u"delete")
        interface->deleteText(start, end);
    else
        interface->replaceText(start, end, inserted);
    QCOMPARE(m_view->store().text(), expected);
    // A refused edit must not leave an empty step in the history. This also relies on fill itself
    // adding none, as the view would otherwise offer an undo in the refused rows.
    QCOMPARE(m_view->isUndoAvailable(), expected != text);
}

void tst_CodeTextAccessible::typingIsHeard()
{
    fill(*m_view, QStringLiteral("a {\n}\n"));
    m_view->setSelection(3, 3);
    listen();

    QTest::keyClicks(m_view.get(), u"x"_qs);
    QCOMPARE(m_view->store().text(), u"a {x\n}\n"_qs);
    // The order counts: the text change comes first, so that the caret told next refers to a text
    // the listener already knows. The extra parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    QCOMPARE(heardEvents, (QList<Heard>{inserted(3, u"x"_qs), caret(4)}));

    heardEvents.clear();
    QTest::keyClick(m_view.get(), Qt::Key_Backspace);
    QCOMPARE(heardEvents, (QList<Heard>{removed(3, u"x"_qs), caret(3)}));

    // Typing over a selection replaces it.
    m_view->setSelection(0, 1);
    // Making the selection was heard as well, and is dropped so that only the typing is looked at.
    heardEvents.clear();
    QTest::keyClicks(m_view.get(), u"p"_qs);
    QCOMPARE(m_view->store().text(), u"p {\n}\n"_qs);
    QVERIFY2(heardEvents.contains(updated(0, u"a"_qs, u"p"_qs)), qPrintable(describe(heardEvents)));
    // The selection that went is told.
    QVERIFY(heardEvents.contains(selection(1, 1, 1)));
    // The end of the selection comes last, after the text change and the caret it refers to.
    QCOMPARE(heardEvents.last(), selection(1, 1, 1));
}

// Each view of one text tells of every change of it, wherever it was made,
// and of its own caret where the change moved it.
void tst_CodeTextAccessible::everyViewOfTheTextIsHeard()
{
    fill(*m_view, QStringLiteral("a {\n}\n"));
    CodeTextView other(m_view->sharedDocument());
    other.setAccessibleName(QStringLiteral("Code"));
    other.resize(600, 400);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The carets are set apart on purpose, at 3 here and 5 in the other view, so that an edit can
    // move one and not the other.
    m_view->setSelection(3, 3);
    other.setSelection(5, 5);
    otherListenedTo = &other;
    listen();
    heardFromOther.clear();

    QTest::keyClicks(m_view.get(), u"x"_qs);
    QCOMPARE(heardEvents, (QList<Heard>{inserted(3, u"x"_qs), caret(4)}));
    // The insertion at 3 lies before this view's caret, which is pushed from 5 to 6 without a key
    // pressed here.
    QCOMPARE(heardFromOther, (QList<Heard>{inserted(3, u"x"_qs), caret(6)}));

    heardEvents.clear();
    heardFromOther.clear();
    QTest::keyClick(&other, Qt::Key_Backspace);
    QCOMPARE(heardFromOther, (QList<Heard>{removed(5, u"}"_qs), caret(5)}));
    // The main view's caret is at 4, before the removed brace at 5, so it does not move and only
    // the text change is told.
    QCOMPARE(heardEvents, (QList<Heard>{removed(5, u"}"_qs)}));

    // What the other view reads is the text as it is now, its caret in it.
    heardFromOther.clear();
    m_view->replaceText(0, m_view->store().length(), u"b"_qs);
    // The caret was at 5, inside the replaced text, and falls back to the start of the
    // replacement.
    QCOMPARE(heardFromOther, (QList<Heard>{updated(0, u"a {x\n\n"_qs, u"b"_qs), caret(0)}));
    QAccessibleTextInterface *otherText = QAccessible::queryAccessibleInterface(&other)->textInterface();
    QCOMPARE(otherText->characterCount(), 1);
    QCOMPARE(otherText->cursorPosition(), 0);
}

void tst_CodeTextAccessible::editsThroughTheInterfaceAreHeard()
{
    fill(*m_view, QStringLiteral("a {\n}\n"));
    listen();
    QAccessibleEditableTextInterface *interface = accessible()->editableTextInterface();

    interface->replaceText(0, 1, u"p.q"_qs);
    QVERIFY2(heardEvents.contains(updated(0, u"a"_qs, u"p.q"_qs)), qPrintable(describe(heardEvents)));
    heardEvents.clear();
    // The rule now starts with "p.q", two characters more than before, so 5 is the place right
    // after the opening brace. The deletion below takes the same break out again.
    interface->insertText(5, u"\n"_qs);
    QVERIFY2(heardEvents.contains(inserted(5, u"\n"_qs)), qPrintable(describe(heardEvents)));
    heardEvents.clear();
    interface->deleteText(5, 6);
    QVERIFY2(heardEvents.contains(removed(5, u"\n"_qs)), qPrintable(describe(heardEvents)));
}

// What the events tell counts in code points, as the interface does.
void tst_CodeTextAccessible::eventsCountCodePoints()
{
    fill(*m_view, Grinning + u"a {\n}\n"_qs);
    // This is the view's count in UTF-16 units: 2 is right after the emoji. The events below tell
    // the same place as 1.
    m_view->setSelection(2, 2);
    listen();

    QTest::keyClicks(m_view.get(), u"x"_qs);
    QCOMPARE(heardEvents, (QList<Heard>{inserted(1, u"x"_qs), caret(2)}));
    heardEvents.clear();
    QTest::keyClick(m_view.get(), Qt::Key_Left);
    QTest::keyClick(m_view.get(), Qt::Key_Left, Qt::ShiftModifier);
    // The second key takes the caret over the emoji, two units in the view but one code point
    // here, hence caret 0 and selection 0-1. The x typed before is what the first key stepped
    // over.
    QCOMPARE(heardEvents, (QList<Heard>{caret(1), caret(0), selection(0, 0, 1)}));
    heardEvents.clear();
    accessible()->editableTextInterface()->deleteText(0, 1);
    QVERIFY2(heardEvents.contains(removed(0, Grinning)), qPrintable(describe(heardEvents)));
}

void tst_CodeTextAccessible::caretAndSelectionMovesAreHeard()
{
    fill(*m_view, QStringLiteral("a { color: red; }\n"));
    m_view->setSelection(0, 0);
    listen();

    QTest::keyClick(m_view.get(), Qt::Key_Right);
    // With no selection before or after the move, no selection event accompanies the caret.
    QCOMPARE(heardEvents, QList<Heard>{caret(1)});

    heardEvents.clear();
    QTest::keyClick(m_view.get(), Qt::Key_Right, Qt::ShiftModifier);
    // Once something is selected, a move tells both the caret and the selection, in that order.
    // The start stays at the anchor, 1, while the end follows the caret.
    QCOMPARE(heardEvents, (QList<Heard>{caret(2), selection(2, 1, 2)}));

    heardEvents.clear();
    QTest::keyClick(m_view.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(heardEvents, (QList<Heard>{caret(3), selection(3, 1, 3)}));

    // The end of a selection is told, once.
    heardEvents.clear();
    textOf()->setCursorPosition(3);
    // The caret already stands at 3, so only the loss of the selection 1-3 is news. Repeating the
    // call changes nothing and must send nothing.
    QCOMPARE(heardEvents, QList<Heard>{selection(3, 3, 3)});
    heardEvents.clear();
    textOf()->setCursorPosition(3);
    QCOMPARE(heardEvents, QList<Heard>());

    // Set through the interface, as a screen reader's own selecting does.
    textOf()->setSelection(0, 4, 9);
    QCOMPARE(heardEvents, (QList<Heard>{caret(9), selection(9, 4, 9)}));
}

void tst_CodeTextAccessible::aNewTextIsHeardWithoutItsMegabytes()
{
    fill(*m_view, QStringLiteral("a {\n}\n"));
    listen();

    fill(*m_view, QStringLiteral("b {\n}\n"));
    // Caret and selection events may come along with a new text and are not the point here, so
    // only the others are kept and counted.
    QList<Heard> changes;
    for (const Heard &heard : std::as_const(heardEvents)) {
        if (heard.type != QAccessible::TextCaretMoved && heard.type != QAccessible::TextSelectionChanged)
            changes.append(heard);
    }
    // A new text is told as a single update at 0. The text it replaces is not repeated, hence the
    // empty removed part.
    QCOMPARE(changes, QList<Heard>{updated(0, QString(), u"b {\n}\n"_qs)});

    // A large text is announced, but not sent: the reader reads it through
    // the interface.
    heardEvents.clear();
    const QString large = u".r { x: y; }\n"_qs.repeated(100000);
    fill(*m_view, large);
    changes.clear();
    for (const Heard &heard : std::as_const(heardEvents)) {
        if (heard.type != QAccessible::TextCaretMoved && heard.type != QAccessible::TextSelectionChanged)
            changes.append(heard);
    }
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).type, QAccessible::TextUpdated);
    // The new text has 100000 lines of 13 characters, 1.3 million in all, so an event carrying it
    // whole would fail here. The count below shows that the interface still gives access to all of
    // it.
    QVERIFY(changes.at(0).inserted.size() < 100000);
    QCOMPARE(textOf()->characterCount(), large.size());
}

void tst_CodeTextAccessible::nothingIsSentWhileNobodyListens()
{
    // With this variable set, Qt keeps accessibility switched on, so the state this test is about
    // cannot be reached.
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QSKIP("a screen reader listens in this run");
    fill(*m_view, QStringLiteral("a {\n}\n"));
    // Hooks into Qt itself instead of calling listen(): a test sink would stand for a listener,
    // while this handler hears what is really sent through QAccessible. cleanup removes it.
    QAccessible::installUpdateHandler(hear);
    QVERIFY(!QAccessible::isActive());
    QVERIFY(!CodeTextAccessible::isListening());

    // Goes through typing, selecting, deleting, replacing, refilling and moving the caret, so that
    // each kind of notification has its chance to be sent by mistake.
    QTest::keyClicks(m_view.get(), u"x"_qs);
    QTest::keyClick(m_view.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(m_view.get(), Qt::Key_Backspace);
    m_view->replaceText(0, 1, u"p"_qs);
    fill(*m_view, QStringLiteral("b {\n}\n"));
    m_view->setSelection(1, 2);
    QCOMPARE(heardEvents, QList<Heard>());
    // The notifications did not even look for the interface (which would
    // have remembered the caret it told of): it is made only now.
    auto *interface = dynamic_cast<CodeTextAccessible *>(accessible());
    QVERIFY(interface);
    // -1 means that no caret has been told yet. Calling accessible() or textOf() earlier in this
    // test would create the interface too soon and spoil the check.
    QCOMPARE(interface->told().position, -1);
}

// Creates the application object that widgets need and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_CodeTextAccessible)
#include "tst_codetextaccessible.moc"
