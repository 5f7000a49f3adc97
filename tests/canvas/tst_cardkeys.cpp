#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "canvas/CardColumnView.h"
#include "canvas/CardListModel.h"
#include "canvas/ImageCache.h"
#include "canvas/NodeCanvasView.h"

#include "look/Accessibility.h"
#include "model/AppPreferences.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace velorin::canvas;
using velorin::model::CSSRuleset;
using velorin::model::CSSRulesetPtr;
using velorin::model::RulesetId;
using velorin::test::CanvasFixture;
using velorin::test::letOneTurnPass;

namespace {

// An accessibility event as a screen reader would read it when it arrives:
// the node it names and what that node says of itself.
struct HeardEvent
{
    QAccessible::Event type;
    int child;
    QAccessible::Role role; // of the node named (the card when child >= 0)
    QString name;
    bool focused;
    bool resolved; // the child index names a child the interface has
};

QList<HeardEvent> heardEvents;

void hear(QAccessibleEvent *event)
{
    HeardEvent heard{event->type(), event->child(), QAccessible::NoRole, {}, false, true};
    // As a bridge does: the object's node, then its child by index.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(event->object());
    if (face && event->child() >= 0)
        face = event->child() < face->childCount() ? face->child(event->child()) : nullptr;
    heard.resolved = face != nullptr;
    if (face) {
        heard.role = face->role();
        heard.name = face->text(QAccessible::Name);
        heard.focused = face->state().focused;
    }
    heardEvents.append(heard);
}

// Events go to hear() while it lives.
struct Listening
{
    Listening()
    {
        heardEvents.clear();
        velorin::look::accessibility::setSinkForTests(hear);
    }
    ~Listening() { velorin::look::accessibility::setSinkForTests(nullptr); }

    static QList<HeardEvent> focusEvents()
    {
        QList<HeardEvent> out;
        for (const HeardEvent &event : std::as_const(heardEvents)) {
            if (event.type == QAccessible::Focus)
                out.append(event);
        }
        return out;
    }
};

// A window with a field above the Rulesets tab and one below, so the focus
// has somewhere to come from and go to.
struct KeysOnScreen
{
    explicit KeysOnScreen(CanvasFixture &fixture, QSize size = QSize(600, 400))
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        canvas = new NodeCanvasView(fixture.controller.get(), &window, &images);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(canvas, 1);
        layout->addWidget(after);
        window.resize(size);
        window.show();
        window.activateWindow();
    }
    // Shown, active, and the column holding the keyboard focus.
    bool ready()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        if (!letOneTurnPass())
            return false;
        column()->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([this] { return column()->hasFocus(); });
    }

    CardColumnView *column() const { return canvas->cardColumn(); }
    QWidget *viewport() const { return column()->viewport(); }
    QColor pixel(const QPoint &at) const
    {
        return viewport()->grab().toImage().pixelColor(at * viewport()->devicePixelRatioF());
    }

    ImageCache images;
    QWidget window;
    QLineEdit *before = nullptr;      // owned by window
    NodeCanvasView *canvas = nullptr; // owned by window
    QLineEdit *after = nullptr;       // owned by window
};

// A card as the table names it: its selector, and "@" and its media
// condition when it has one.
QString label(const CSSRuleset &ruleset)
{
    QString text = ruleset.selector();
    if (ruleset.mediaQuery())
        text += u'@' + *ruleset.mediaQuery();
    return text;
}

CSSRulesetPtr byLabel(const CanvasFixture &fixture, QStringView name)
{
    for (const CSSRulesetPtr &ruleset : fixture.file()->rulesets()) {
        if (label(*ruleset) == name)
            return ruleset;
    }
    return nullptr;
}

QString selectionLabels(const CanvasFixture &fixture)
{
    QStringList labels;
    for (const CSSRulesetPtr &ruleset : fixture.file()->rulesets()) {
        if (fixture.workspace.selectedRulesetIds().contains(ruleset->id()))
            labels.append(label(*ruleset));
    }
    labels.sort();
    return labels.join(u' ');
}

QString focusLabel(const CanvasFixture &fixture)
{
    const CSSRulesetPtr &ruleset = fixture.workspace.selectedRuleset();
    return ruleset ? label(*ruleset) : QString();
}

QString currentLabel(const CanvasFixture &fixture, const CardColumnView &column)
{
    const std::optional<RulesetId> id = column.currentId();
    if (!id)
        return {};
    const CSSRulesetPtr ruleset = fixture.controller->ruleset(*id);
    return ruleset ? label(*ruleset) : u"<gone>"_qs;
}

// "shift+down" and the like, as the table writes keys.
std::pair<Qt::Key, Qt::KeyboardModifiers> parseKey(QStringView text)
{
    Qt::KeyboardModifiers modifiers;
    if (text.startsWith(u"shift+")) {
        modifiers = Qt::ShiftModifier;
        text = text.sliced(6);
    }
    static const QHash<QString, Qt::Key> keys = {
        {u"up"_qs, Qt::Key_Up},   {u"down"_qs, Qt::Key_Down},   {u"home"_qs, Qt::Key_Home},
        {u"end"_qs, Qt::Key_End}, {u"pgup"_qs, Qt::Key_PageUp}, {u"pgdown"_qs, Qt::Key_PageDown},
    };
    return {keys.value(text.toString(), Qt::Key_unknown), modifiers};
}

// The selector of the card at row of manyRulesets().
QString nth(int row)
{
    return u".r"_qs + QString::number(row);
}

QByteArray manyRulesets(int count)
{
    QByteArray css;
    for (int i = 0; i < count; ++i)
        css += ".r" + QByteArray::number(i) + " { color: red; }\n";
    return css;
}

// The card of the ruleset lies wholly in the view.
bool whollyShown(const KeysOnScreen &screen, const RulesetId &id)
{
    return screen.viewport()->rect().contains(screen.column()->cardRect(id));
}

} // namespace

// The card column driven from the keyboard, and what assistive technology
// reads of it.
class tst_CardKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void keysMoveTheSelection_data();
    void keysMoveTheSelection();
    void keysFollowAClickedRange();
    void pagesAndScrolling();
    void tabReachesTheColumnAndLeavesIt();
    void inlineFieldKeepsItsKeys();
    void focusRingFollowsTheKeyboard();

    void accessibleCards();
    void accessibleStates();
    void focusEventsNameTheCard();
    void focusEventsFitAForeignInterface();

private:
    velorin::test::TemporarySettings m_settings;
};

void tst_CardKeys::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_CardKeys::init()
{
    velorin::model::AppPreferences::shared().setAutoSave(false);
    velorin::model::AppPreferences::shared().setShowNodeStyling(true);
}

void tst_CardKeys::cleanup()
{
    QVERIFY(letOneTurnPass());
}

void tst_CardKeys::keysMoveTheSelection_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("focused");   // before the keys; empty: none
    QTest::addColumn<QString>("keys");      // spaced, "[shift+]key"
    QTest::addColumn<QString>("selection"); // afterwards, sorted
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("current"); // where the keyboard stands

    const QByteArray five = "A{} B{} C{} D{} E{}";
    QTest::newRow("down") << five << QString() << u"B"_qs << u"down"_qs << u"C"_qs << u"C"_qs << u"C"_qs;
    QTest::newRow("up") << five << QString() << u"C"_qs << u"up"_qs << u"B"_qs << u"B"_qs << u"B"_qs;
    QTest::newRow("down narrows a selection")
        << five << QString() << u"B"_qs << u"shift+down down"_qs << u"D"_qs << u"D"_qs << u"D"_qs;
    // Not a second click on the same card: no rename opens.
    QTest::newRow("down stays on the last card")
        << five << QString() << u"D"_qs << u"down down down"_qs << u"E"_qs << u"E"_qs << u"E"_qs;
    QTest::newRow("up stays on the first card")
        << five << QString() << u"B"_qs << u"up up"_qs << u"A"_qs << u"A"_qs << u"A"_qs;
    QTest::newRow("down without a focus")
        << five << QString() << QString() << u"down"_qs << u"A"_qs << u"A"_qs << u"A"_qs;
    QTest::newRow("up without a focus") << five << QString() << QString() << u"up"_qs << u"E"_qs << u"E"_qs << u"E"_qs;
    QTest::newRow("home") << five << QString() << u"C"_qs << u"home"_qs << u"A"_qs << u"A"_qs << u"A"_qs;
    QTest::newRow("end") << five << QString() << u"C"_qs << u"end"_qs << u"E"_qs << u"E"_qs << u"E"_qs;
    QTest::newRow("home without a focus")
        << five << QString() << QString() << u"home"_qs << u"A"_qs << u"A"_qs << u"A"_qs;
    QTest::newRow("end without a focus") << five << QString() << QString() << u"end"_qs << u"E"_qs << u"E"_qs
                                         << u"E"_qs;

    QTest::newRow("shift extends from the focus")
        << five << QString() << u"B"_qs << u"shift+down shift+down"_qs << u"B C D"_qs << u"B"_qs << u"D"_qs;
    QTest::newRow("shift back shrinks the range")
        << five << QString() << u"B"_qs << u"shift+down shift+down shift+up"_qs << u"B C"_qs << u"B"_qs << u"C"_qs;
    QTest::newRow("shift across the anchor")
        << five << QString() << u"C"_qs << u"shift+down shift+up shift+up"_qs << u"B C"_qs << u"C"_qs << u"B"_qs;
    QTest::newRow("shift back onto the anchor")
        << five << QString() << u"C"_qs << u"shift+down shift+up"_qs << u"C"_qs << u"C"_qs << u"C"_qs;
    QTest::newRow("shift end") << five << QString() << u"B"_qs << u"shift+end"_qs << u"B C D E"_qs << u"B"_qs
                               << u"E"_qs;
    QTest::newRow("shift home") << five << QString() << u"C"_qs << u"shift+home"_qs << u"A B C"_qs << u"C"_qs
                                << u"A"_qs;
    QTest::newRow("a plain key goes on from the range's end")
        << five << QString() << u"B"_qs << u"shift+down shift+down down"_qs << u"E"_qs << u"E"_qs << u"E"_qs;
    QTest::newRow("shift without a focus selects alone")
        << five << QString() << QString() << u"shift+down"_qs << u"A"_qs << u"A"_qs << u"A"_qs;

    // The order on screen: a media follower sits under its base.
    const QByteArray media = "A{} B{} @media (min-width: 600px) { A{} } C{}";
    QTest::newRow("display order down") << media << QString() << u"A"_qs << u"down"_qs << u"A@(min-width: 600px)"_qs
                                        << u"A@(min-width: 600px)"_qs << u"A@(min-width: 600px)"_qs;
    QTest::newRow("display order up") << media << QString() << u"B"_qs << u"up"_qs << u"A@(min-width: 600px)"_qs
                                      << u"A@(min-width: 600px)"_qs << u"A@(min-width: 600px)"_qs;
    QTest::newRow("display order range") << media << QString() << u"A"_qs << u"shift+down shift+down"_qs
                                         << u"A A@(min-width: 600px) B"_qs << u"A"_qs << u"B"_qs;

    // Only the cards the filter shows.
    const QByteArray filtered = ".item1{} .other{} .item2{} .item3{}";
    QTest::newRow("filter skips hidden cards")
        << filtered << u"item"_qs << u".item1"_qs << u"down"_qs << u".item2"_qs << u".item2"_qs << u".item2"_qs;
    QTest::newRow("filter: end is the last shown")
        << filtered << u"item"_qs << u".item1"_qs << u"end"_qs << u".item3"_qs << u".item3"_qs << u".item3"_qs;
    QTest::newRow("filter hides the focus: down takes the first")
        << filtered << u"item"_qs << u".other"_qs << u"down"_qs << u".item1"_qs << u".item1"_qs << u".item1"_qs;
    QTest::newRow("filter hides the anchor: shift selects alone")
        << filtered << u"item"_qs << u".other"_qs << u"shift+up"_qs << u".item3"_qs << u".item3"_qs << u".item3"_qs;
}

void tst_CardKeys::keysMoveTheSelection()
{
    QFETCH(QByteArray, css);
    QFETCH(QString, filter);
    QFETCH(QString, focused);
    QFETCH(QString, keys);
    QFETCH(QString, selection);
    QFETCH(QString, focus);
    QFETCH(QString, current);

    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    if (!focused.isEmpty()) {
        const CSSRulesetPtr start = byLabel(fixture, focused);
        QVERIFY(start);
        fixture.workspace.setSelectedRuleset(start);
    }
    if (!filter.isEmpty())
        fixture.controller->modifyState([&filter](CanvasState &state) { state.searchText = filter; });
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());

    for (const QStringView key : QStringView(keys).tokenize(u' ', Qt::SkipEmptyParts)) {
        const auto [code, modifiers] = parseKey(key);
        QVERIFY2(code != Qt::Key_unknown, qPrintable(key.toString()));
        QTest::keyClick(screen.column(), code, modifiers);
    }
    QCOMPARE(selectionLabels(fixture), selection);
    QCOMPARE(focusLabel(fixture), focus);
    QCOMPARE(currentLabel(fixture, *screen.column()), current);
    QVERIFY(!fixture.controller->state().editingRulesetId);
    QVERIFY(screen.column()->hasFocus());
}

// A Shift click leaves the keyboard on the clicked end of its range, so
// Shift and an arrow go on from there.
void tst_CardKeys::keysFollowAClickedRange()
{
    CanvasFixture fixture("A{} B{} C{} D{} E{}");
    QVERIFY(fixture.ok());
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const auto click = [&](QStringView selector, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(screen.viewport(), Qt::LeftButton, modifiers,
                          screen.column()->cardBodyRect(fixture.idOf(selector)).center());
    };

    click(u"B", Qt::NoModifier);
    QVERIFY(screen.column()->hasFocus());
    click(u"D", Qt::ShiftModifier);
    QCOMPARE(currentLabel(fixture, *screen.column()), u"D"_qs);
    QTest::keyClick(screen.column(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(selectionLabels(fixture), u"B C D E"_qs);
    QCOMPARE(focusLabel(fixture), u"B"_qs);

    // A plain click puts the keyboard on its card.
    click(u"C", Qt::NoModifier);
    QCOMPARE(currentLabel(fixture, *screen.column()), u"C"_qs);
    QTest::keyClick(screen.column(), Qt::Key_Up);
    QCOMPARE(selectionLabels(fixture), u"B"_qs);

    // A focus moved from elsewhere (the code tab, a command) moves it too.
    QTest::keyClick(screen.column(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(currentLabel(fixture, *screen.column()), u"C"_qs);
    fixture.focus(u"E");
    QVERIFY(letOneTurnPass());
    QCOMPARE(currentLabel(fixture, *screen.column()), u"E"_qs);
    QTest::keyClick(screen.column(), Qt::Key_Up);
    QCOMPARE(focusLabel(fixture), u"D"_qs);
}

void tst_CardKeys::pagesAndScrolling()
{
    CanvasFixture fixture(manyRulesets(100));
    QVERIFY(fixture.ok());
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    CardColumnView *column = screen.column();
    QScrollBar *bar = column->verticalScrollBar();
    const int pitch = column->cardRect(fixture.idOf(u".r1")).top() - column->cardRect(fixture.idOf(u".r0")).top();
    const int page = screen.viewport()->height() / pitch;
    QVERIFY(page >= 2);

    QTest::keyClick(column, Qt::Key_Home);
    QCOMPARE(fixture.focused(), u".r0"_qs);
    QCOMPARE(bar->value(), 0);

    // Down to the first card not wholly shown scrolls only as far as it
    // takes: the card comes in at the bottom, the view does not jump.
    int row = 0;
    while (whollyShown(screen, fixture.idOf(nth(row + 1))))
        ++row;
    for (int i = 0; i <= row; ++i)
        QTest::keyClick(column, Qt::Key_Down);
    const RulesetId entering = fixture.idOf(nth(row + 1));
    QCOMPARE(fixture.workspace.selectedRuleset()->id(), entering);
    QVERIFY(whollyShown(screen, entering));
    QVERIFY(bar->value() > 0);
    QVERIFY2(column->cardRect(entering).top() > screen.viewport()->height() / 2,
             "the card should come in at the bottom");

    // A page down moves by a view's worth of cards and shows the card.
    QTest::keyClick(column, Qt::Key_PageDown);
    const QString paged = nth(row + 1 + page);
    QCOMPARE(fixture.focused(), paged);
    QVERIFY(whollyShown(screen, fixture.idOf(paged)));
    QCOMPARE(fixture.selection(), QStringList({paged}));

    QTest::keyClick(column, Qt::Key_End);
    QCOMPARE(fixture.focused(), u".r99"_qs);
    QVERIFY(whollyShown(screen, fixture.idOf(u".r99")));

    // Up to a card already in view scrolls nothing.
    const int atEnd = bar->value();
    QTest::keyClick(column, Qt::Key_Up);
    QCOMPARE(bar->value(), atEnd);

    QTest::keyClick(column, Qt::Key_PageUp);
    const QString pagedUp = nth(98 - page);
    QCOMPARE(fixture.focused(), pagedUp);
    QVERIFY(whollyShown(screen, fixture.idOf(pagedUp)));
    // It comes in at the top.
    QVERIFY(column->cardRect(fixture.idOf(pagedUp)).top() < screen.viewport()->height() / 2);

    // Shift and a page extend the range by as many cards.
    QTest::keyClick(column, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(fixture.focused(), pagedUp);
    QCOMPARE(fixture.workspace.selectedRulesetIds().size(), page + 1);
    QVERIFY(whollyShown(screen, *column->currentId()));

    // A page past the first card stops on it.
    QTest::keyClick(column, Qt::Key_Home);
    QTest::keyClick(column, Qt::Key_PageUp);
    QCOMPARE(fixture.focused(), u".r0"_qs);
    QCOMPARE(bar->value(), 0);
}

// The column is in the window's focus chain, and Tab leaves it again: the
// column does not keep Tab for itself.
void tst_CardKeys::tabReachesTheColumnAndLeavesIt()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    screen.before->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(screen.before->hasFocus());

    QTest::keyClick(screen.before, Qt::Key_Tab);
    QTRY_VERIFY(screen.column()->hasFocus());
    QTest::keyClick(screen.column(), Qt::Key_Tab);
    QTRY_VERIFY(screen.after->hasFocus());
    QTest::keyClick(screen.after, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(screen.column()->hasFocus());
    // Return and Delete are not the column's either; nothing changed.
    fixture.focus(u"A");
    QTest::keyClick(screen.column(), Qt::Key_Return);
    QTest::keyClick(screen.column(), Qt::Key_Delete);
    QCOMPARE(fixture.describe(), u"A B"_qs);
    QCOMPARE(fixture.focused(), u"A"_qs);
    QVERIFY(!fixture.controller->state().editingRulesetId);
}

// Arrows typed in the inline selector field are the field's: they neither
// move the selection nor end the edit.
void tst_CardKeys::inlineFieldKeepsItsKeys()
{
    CanvasFixture fixture("A{} B{} C{}");
    QVERIFY(fixture.ok());
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    fixture.focus(u"B");
    fixture.controller->beginRenameRuleset(fixture.idOf(u"B"));
    QTRY_VERIFY(screen.column()->selectorEditor());
    QLineEdit *editor = screen.column()->selectorEditor();
    QTRY_VERIFY(editor->hasFocus());

    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(fixture.focused(), u"B"_qs);
    QCOMPARE(fixture.selection(), QStringList({u"B"_qs}));
    QCOMPARE(fixture.controller->state().editingRulesetId, fixture.idOf(u"B"));
    QCOMPARE(screen.column()->selectorEditor(), editor);
}

void tst_CardKeys::focusRingFollowsTheKeyboard()
{
    CanvasFixture fixture("A{} B{} C{} D{}");
    QVERIFY(fixture.ok());
    fixture.focus(u"B");
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const QColor accent = screen.column()->palette().color(QPalette::Active, QPalette::Highlight);
    // Just outside the card's left edge, halfway down: the ring, where the
    // selection's outline (inside the edge) does not reach.
    const auto ringed = [&](QStringView selector) {
        const QRect body = screen.column()->cardBodyRect(fixture.idOf(selector));
        return screen.pixel(QPoint(body.left() - 3, body.center().y())) == accent;
    };

    QTRY_VERIFY(ringed(u"B"));
    QVERIFY(!ringed(u"A"));

    QTest::keyClick(screen.column(), Qt::Key_Down);
    QTRY_VERIFY(ringed(u"C"));
    QVERIFY(!ringed(u"B"));

    // On the moving end of a range, not on its anchor.
    QTest::keyClick(screen.column(), Qt::Key_Down, Qt::ShiftModifier);
    QTRY_VERIFY(ringed(u"D"));
    QVERIFY(!ringed(u"C"));

    // Only while the column has the keyboard focus.
    screen.after->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!ringed(u"D"));
    QTest::keyClick(screen.after, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(ringed(u"D"));
}

void tst_CardKeys::accessibleCards()
{
    CanvasFixture fixture(".card{} #main{} @media (max-width: 600px) { .card{} } & > a{} .other{}");
    QVERIFY(fixture.ok());
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    CardColumnView *column = screen.column();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(column);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), u"Rulesets"_qs);
    QVERIFY(list->state().multiSelectable);

    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *item = list->child(i);
            if (!item)
                return QStringList({u"<no child>"_qs});
            if (item->role() != QAccessible::ListItem || list->indexOfChild(item) != i || item->parent() != list)
                return QStringList({u"<inconsistent child>"_qs});
            out.append(item->text(QAccessible::Name));
        }
        return out;
    };
    // In the order shown, the follower under its base, each named by its
    // selector (the media condition as the badge shows it).
    QCOMPARE(names(),
             QStringList({u".card"_qs, u".card @media max-width: 600px"_qs, u"#main"_qs, u"& > a"_qs, u".other"_qs}));

    // Each item lies over its card.
    const RulesetId main = fixture.idOf(u"#main");
    QAccessibleInterface *mainItem = list->child(2);
    const QRect body = column->cardBodyRect(main);
    QCOMPARE(mainItem->rect(), QRect(column->viewport()->mapToGlobal(body.topLeft()), body.size()));
    QCOMPARE(list->childAt(mainItem->rect().center().x(), mainItem->rect().center().y()), mainItem);

    // The children follow the filter, and an item follows its card.
    fixture.controller->modifyState([](CanvasState &state) { state.searchText = u"main"_qs; });
    QTRY_COMPARE(names(), QStringList({u"#main"_qs}));
    QCOMPARE(list->child(0), mainItem);
    fixture.controller->modifyState([](CanvasState &state) { state.searchText.clear(); });
    QTRY_COMPARE(list->childCount(), 5);

    // A rename shows in the name.
    fixture.named(u".other")->setSelector(u".renamed"_qs);
    fixture.file()->markChanged();
    QTRY_COMPARE(list->child(4)->text(QAccessible::Name), u".renamed"_qs);

    // A card that leaves the list leaves an invalid item, never a stale one.
    const RulesetId renamed = fixture.idOf(u".renamed");
    QAccessibleInterface *leaving = list->child(4);
    fixture.controller->deleteRuleset(renamed);
    QTRY_COMPARE(list->childCount(), 4);
    QVERIFY(!leaving->isValid());
    QVERIFY(leaving->text(QAccessible::Name).isEmpty());
}

void tst_CardKeys::accessibleStates()
{
    CanvasFixture fixture("A{} B{} C{} D{}");
    QVERIFY(fixture.ok());
    fixture.focus(u"B");
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(screen.column());
    QVERIFY(list);
    const auto states = [&] {
        QString out;
        for (int i = 0; i < list->childCount(); ++i) {
            const QAccessible::State state = list->child(i)->state();
            out += state.focused ? (state.selected ? u'F' : u'f') : (state.selected ? u'S' : u'-');
        }
        return out;
    };

    QCOMPARE(states(), u"-F--"_qs);
    QCOMPARE(list->focusChild(), list->child(1));
    QTest::keyClick(screen.column(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(screen.column(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(states(), u"-SSF"_qs);
    QCOMPARE(list->focusChild(), list->child(3));

    // Without the keyboard focus nothing is focused; the selection stays.
    screen.after->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(screen.after->hasFocus());
    QCOMPARE(states(), u"-SSS"_qs);
}

// Each card the keyboard reaches is announced as the focused list item
// named by its selector, and the column no longer says it is focused too.
void tst_CardKeys::focusEventsNameTheCard()
{
    CanvasFixture fixture("A{} B{} C{} D{}");
    QVERIFY(fixture.ok());
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    CardColumnView *column = screen.column();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(column);
    QVERIFY(list);
    Listening listening;

    // The journey that once brought the process down: focus, Down, Shift+Down.
    QVERIFY(column->hasFocus());
    QTest::keyClick(column, Qt::Key_Down);
    QTest::keyClick(column, Qt::Key_Down, Qt::ShiftModifier);

    const QList<HeardEvent> focus = Listening::focusEvents();
    QStringList named;
    for (const HeardEvent &event : focus) {
        QVERIFY(event.resolved);
        QCOMPARE(event.role, QAccessible::ListItem);
        QVERIFY(event.focused);
        named.append(event.name);
    }
    QCOMPARE(named, QStringList({u"A"_qs, u"B"_qs}));
    QCOMPARE(list->focusChild(), list->child(1));
    QVERIFY(!list->state().focused);
    QVERIFY(list->child(1)->state().focused);
    QVERIFY(list->child(0)->state().selected);
    QVERIFY(list->child(1)->state().selected);
}

// An interface that Qt made for the column before the column's own was
// installed knows no cards: the focus events then name the column alone,
// never a child it cannot give.
void tst_CardKeys::focusEventsFitAForeignInterface()
{
    CanvasFixture fixture("A{} B{} C{} D{}");
    QVERIFY(fixture.ok());
    KeysOnScreen screen(fixture);
    QVERIFY(screen.ready());
    CardColumnView *column = screen.column();
    QAccessibleInterface *own = QAccessible::queryAccessibleInterface(column);
    QVERIFY(own);
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(own));
    auto *foreign = new QAccessibleWidget(column, QAccessible::Client);
    const QAccessible::Id foreignId = QAccessible::registerAccessibleInterface(foreign);
    QCOMPARE(QAccessible::queryAccessibleInterface(column), foreign);
    {
        Listening listening;
        QVERIFY(column->hasFocus());
        QTest::keyClick(column, Qt::Key_Down);
        QTest::keyClick(column, Qt::Key_Down, Qt::ShiftModifier);
        const QList<HeardEvent> focus = Listening::focusEvents();
        QCOMPARE(focus.size(), 2);
        for (const HeardEvent &event : focus) {
            QVERIFY(event.resolved);
            QCOMPARE(event.child, -1);
        }
    }
    // The column's own interface comes back for the next question.
    QAccessible::deleteAccessibleInterface(foreignId);
    QAccessibleInterface *again = QAccessible::queryAccessibleInterface(column);
    QVERIFY(again);
    QCOMPARE(again->role(), QAccessible::List);
    QCOMPARE(again->childCount(), 4);
}

QTEST_MAIN(tst_CardKeys)
#include "tst_cardkeys.moc"
