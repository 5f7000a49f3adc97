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
using velorin::test::CanvasBench;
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

// A window with a field above the nodes tab and one below, so the focus
// has somewhere to come from and go to.
struct KeysOnScreen
{
    explicit KeysOnScreen(CanvasBench &bench, QSize size = QSize(600, 400))
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        canvas = new NodeCanvasView(bench.controller.get(), &window, &images);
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

CSSRulesetPtr byLabel(const CanvasBench &bench, QStringView name)
{
    for (const CSSRulesetPtr &ruleset : bench.file()->rulesets()) {
        if (label(*ruleset) == name)
            return ruleset;
    }
    return nullptr;
}

QString selectionLabels(const CanvasBench &bench)
{
    QStringList labels;
    for (const CSSRulesetPtr &ruleset : bench.file()->rulesets()) {
        if (bench.workspace.selectedRulesetIds().contains(ruleset->id()))
            labels.append(label(*ruleset));
    }
    labels.sort();
    return labels.join(u' ');
}

QString focusLabel(const CanvasBench &bench)
{
    const CSSRulesetPtr &ruleset = bench.workspace.selectedRuleset();
    return ruleset ? label(*ruleset) : QString();
}

QString currentLabel(const CanvasBench &bench, const CardColumnView &column)
{
    const std::optional<RulesetId> id = column.currentId();
    if (!id)
        return {};
    const CSSRulesetPtr ruleset = bench.controller->ruleset(*id);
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

    CanvasBench bench(css);
    QVERIFY(bench.ok());
    if (!focused.isEmpty()) {
        const CSSRulesetPtr start = byLabel(bench, focused);
        QVERIFY(start);
        bench.workspace.setSelectedRuleset(start);
    }
    if (!filter.isEmpty())
        bench.controller->modifyState([&filter](CanvasState &state) { state.searchText = filter; });
    KeysOnScreen screen(bench);
    QVERIFY(screen.ready());

    for (const QStringView key : QStringView(keys).tokenize(u' ', Qt::SkipEmptyParts)) {
        const auto [code, modifiers] = parseKey(key);
        QVERIFY2(code != Qt::Key_unknown, qPrintable(key.toString()));
        QTest::keyClick(screen.column(), code, modifiers);
    }
    QCOMPARE(selectionLabels(bench), selection);
    QCOMPARE(focusLabel(bench), focus);
    QCOMPARE(currentLabel(bench, *screen.column()), current);
    QVERIFY(!bench.controller->state().editingRulesetId);
    QVERIFY(screen.column()->hasFocus());
}

// A Shift click leaves the keyboard on the clicked end of its range, so
// Shift and an arrow go on from there.
void tst_CardKeys::keysFollowAClickedRange()
{
    CanvasBench bench("A{} B{} C{} D{} E{}");
    QVERIFY(bench.ok());
    KeysOnScreen screen(bench);
    QVERIFY(screen.ready());
    const auto click = [&](QStringView selector, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(screen.viewport(), Qt::LeftButton, modifiers,
                          screen.column()->cardBodyRect(bench.idOf(selector)).center());
    };

    click(u"B", Qt::NoModifier);
    QVERIFY(screen.column()->hasFocus());
    click(u"D", Qt::ShiftModifier);
    QCOMPARE(currentLabel(bench, *screen.column()), u"D"_qs);
    QTest::keyClick(screen.column(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(selectionLabels(bench), u"B C D E"_qs);
    QCOMPARE(focusLabel(bench), u"B"_qs);

    // A plain click puts the keyboard on its card.
    click(u"C", Qt::NoModifier);
    QCOMPARE(currentLabel(bench, *screen.column()), u"C"_qs);
    QTest::keyClick(screen.column(), Qt::Key_Up);
    QCOMPARE(selectionLabels(bench), u"B"_qs);

    // A focus moved from elsewhere (the code tab, a command) moves it too.
    QTest::keyClick(screen.column(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(currentLabel(bench, *screen.column()), u"C"_qs);
    bench.focus(u"E");
    QVERIFY(letOneTurnPass());
    QCOMPARE(currentLabel(bench, *screen.column()), u"E"_qs);
    QTest::keyClick(screen.column(), Qt::Key_Up);
    QCOMPARE(focusLabel(bench), u"D"_qs);
}

void tst_CardKeys::pagesAndScrolling()
{
    CanvasBench bench(manyRulesets(100));
    QVERIFY(bench.ok());
    KeysOnScreen screen(bench);
    QVERIFY(screen.ready());
    CardColumnView *column = screen.column();
    QScrollBar *bar = column->verticalScrollBar();
    const int pitch = column->cardRect(bench.idOf(u".r1")).top() - column->cardRect(bench.idOf(u".r0")).top();
    const int page = screen.viewport()->height() / pitch;
    QVERIFY(page >= 2);

    QTest::keyClick(column, Qt::Key_Home);
    QCOMPARE(bench.focused(), u".r0"_qs);
    QCOMPARE(bar->value(), 0);

    // Down to the first card not wholly shown scrolls only as far as it
    // takes: the card comes in at the bottom, the view does not jump.
    int row = 0;
    while (whollyShown(screen, bench.idOf(nth(row + 1))))
        ++row;
    for (int i = 0; i <= row; ++i)
        QTest::keyClick(column, Qt::Key_Down);
    const RulesetId entering = bench.idOf(nth(row + 1));
    QCOMPARE(bench.workspace.selectedRuleset()->id(), entering);
    QVERIFY(whollyShown(screen, entering));
    QVERIFY(bar->value() > 0);
    QVERIFY2(column->cardRect(entering).top() > screen.viewport()->height() / 2,
             "the card should come in at the bottom");

    // A page down moves by a view's worth of cards and shows the card.
    QTest::keyClick(column, Qt::Key_PageDown);
    const QString paged = nth(row + 1 + page);
    QCOMPARE(bench.focused(), paged);
    QVERIFY(whollyShown(screen, bench.idOf(paged)));
    QCOMPARE(bench.selection(), QStringList({paged}));

    QTest::keyClick(column, Qt::Key_End);
    QCOMPARE(bench.focused(), u".r99"_qs);
    QVERIFY(whollyShown(screen, bench.idOf(u".r99")));

    // Up to a card already in view scrolls nothing.
    const int atEnd = bar->value();
    QTest::keyClick(column, Qt::Key_Up);
    QCOMPARE(bar->value(), atEnd);

    QTest::keyClick(column, Qt::Key_PageUp);
    const QString pagedUp = nth(98 - page);
    QCOMPARE(bench.focused(), pagedUp);
    QVERIFY(whollyShown(screen, bench.idOf(pagedUp)));
    // It comes in at the top.
    QVERIFY(column->cardRect(bench.idOf(pagedUp)).top() < screen.viewport()->height() / 2);

    // Shift and a page extend the range by as many cards.
    QTest::keyClick(column, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(bench.focused(), pagedUp);
    QCOMPARE(bench.workspace.selectedRulesetIds().size(), page + 1);
    QVERIFY(whollyShown(screen, *column->currentId()));

    // A page past the first card stops on it.
    QTest::keyClick(column, Qt::Key_Home);
    QTest::keyClick(column, Qt::Key_PageUp);
    QCOMPARE(bench.focused(), u".r0"_qs);
    QCOMPARE(bar->value(), 0);
}

// The column is in the window's focus chain, and Tab leaves it again: the
// column does not keep Tab for itself.
void tst_CardKeys::tabReachesTheColumnAndLeavesIt()
{
    CanvasBench bench("A{} B{}");
    QVERIFY(bench.ok());
    KeysOnScreen screen(bench);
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
    bench.focus(u"A");
    QTest::keyClick(screen.column(), Qt::Key_Return);
    QTest::keyClick(screen.column(), Qt::Key_Delete);
    QCOMPARE(bench.describe(), u"A B"_qs);
    QCOMPARE(bench.focused(), u"A"_qs);
    QVERIFY(!bench.controller->state().editingRulesetId);
}

// Arrows typed in the inline selector field are the field's: they neither
// move the selection nor end the edit.
void tst_CardKeys::inlineFieldKeepsItsKeys()
{
    CanvasBench bench("A{} B{} C{}");
    QVERIFY(bench.ok());
    KeysOnScreen screen(bench);
    QVERIFY(screen.ready());
    bench.focus(u"B");
    bench.controller->beginRenameRuleset(bench.idOf(u"B"));
    QTRY_VERIFY(screen.column()->selectorEditor());
    QLineEdit *editor = screen.column()->selectorEditor();
    QTRY_VERIFY(editor->hasFocus());

    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(bench.focused(), u"B"_qs);
    QCOMPARE(bench.selection(), QStringList({u"B"_qs}));
    QCOMPARE(bench.controller->state().editingRulesetId, bench.idOf(u"B"));
    QCOMPARE(screen.column()->selectorEditor(), editor);
}

void tst_CardKeys::focusRingFollowsTheKeyboard()
{
    CanvasBench bench("A{} B{} C{} D{}");
    QVERIFY(bench.ok());
    bench.focus(u"B");
    KeysOnScreen screen(bench);
    QVERIFY(screen.ready());
    const QColor accent = screen.column()->palette().color(QPalette::Active, QPalette::Highlight);
    // Just outside the card's left edge, halfway down: the ring, where the
    // selection's outline (inside the edge) does not reach.
    const auto ringed = [&](QStringView selector) {
        const QRect body = screen.column()->cardBodyRect(bench.idOf(selector));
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
    CanvasBench bench(".card{} #main{} @media (max-width: 600px) { .card{} } & > a{} .other{}");
    QVERIFY(bench.ok());
    KeysOnScreen screen(bench);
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
    const RulesetId main = bench.idOf(u"#main");
    QAccessibleInterface *mainItem = list->child(2);
    const QRect body = column->cardBodyRect(main);
    QCOMPARE(mainItem->rect(), QRect(column->viewport()->mapToGlobal(body.topLeft()), body.size()));
    QCOMPARE(list->childAt(mainItem->rect().center().x(), mainItem->rect().center().y()), mainItem);

    // The children follow the filter, and an item follows its card.
    bench.controller->modifyState([](CanvasState &state) { state.searchText = u"main"_qs; });
    QTRY_COMPARE(names(), QStringList({u"#main"_qs}));
    QCOMPARE(list->child(0), mainItem);
    bench.controller->modifyState([](CanvasState &state) { state.searchText.clear(); });
    QTRY_COMPARE(list->childCount(), 5);

    // A rename shows in the name.
    bench.named(u".other")->setSelector(u".renamed"_qs);
    bench.file()->markChanged();
    QTRY_COMPARE(list->child(4)->text(QAccessible::Name), u".renamed"_qs);

    // A card that leaves the list leaves an invalid item, never a stale one.
    const RulesetId renamed = bench.idOf(u".renamed");
    QAccessibleInterface *leaving = list->child(4);
    bench.controller->deleteRuleset(renamed);
    QTRY_COMPARE(list->childCount(), 4);
    QVERIFY(!leaving->isValid());
    QVERIFY(leaving->text(QAccessible::Name).isEmpty());
}

void tst_CardKeys::accessibleStates()
{
    CanvasBench bench("A{} B{} C{} D{}");
    QVERIFY(bench.ok());
    bench.focus(u"B");
    KeysOnScreen screen(bench);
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
    CanvasBench bench("A{} B{} C{} D{}");
    QVERIFY(bench.ok());
    KeysOnScreen screen(bench);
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
    CanvasBench bench("A{} B{} C{} D{}");
    QVERIFY(bench.ok());
    KeysOnScreen screen(bench);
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
