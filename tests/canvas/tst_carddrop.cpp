#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "canvas/CardColumnView.h"
#include "canvas/CardListModel.h"
#include "canvas/ImageCache.h"
#include "canvas/NodeCanvasView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

using namespace velorin::canvas;
using velorin::model::CSSRulesetPtr;
using velorin::model::RulesetId;
using velorin::test::CanvasFixture;
using velorin::test::letOneTurnPass;

namespace {

const QString narrow = u"(max-width: 600px)"_qs;

// A card's label: its selector, with "@m" for the narrow-screen condition
// or "@" and any other condition.
QString label(const CSSRulesetPtr &ruleset)
{
    if (!ruleset)
        return u"none"_qs;
    const std::optional<QString> &media = ruleset->mediaQuery();
    if (!media)
        return ruleset->selector();
    return ruleset->selector() + u'@' + (*media == narrow ? u"m"_qs : *media);
}

CSSRulesetPtr labelled(const CanvasFixture &fixture, QStringView text)
{
    for (const CSSRulesetPtr &ruleset : fixture.file()->rulesets()) {
        if (label(ruleset) == text)
            return ruleset;
    }
    return nullptr;
}

// The Rulesets tab, its cards named by their labels.
struct CardsOnScreen : velorin::test::CardsOnScreen
{
    explicit CardsOnScreen(CanvasFixture &fixture)
        : velorin::test::CardsOnScreen(fixture, QSize(600, 700))
        , fixture(fixture)
    {
    }

    QPoint centerOf(QStringView card) const { return column()->cardBodyRect(labelled(fixture, card)->id()).center(); }
    // From one card's top to the next one's, as the column lays them out.
    int pitch() const
    {
        const QList<CSSRulesetPtr> &cards = view.cardModel()->rulesets();
        return column()->cardBodyRect(cards.at(1)->id()).top() - column()->cardBodyRect(cards.at(0)->id()).top();
    }
    // The labels of the cards in the column, top to bottom.
    QStringList shown() const
    {
        QStringList labels;
        for (const CSSRulesetPtr &ruleset : view.cardModel()->rulesets())
            labels.append(label(ruleset));
        return labels;
    }
    QString cardAt(const QPoint &position) const
    {
        const std::optional<RulesetId> id = column()->cardAt(position);
        if (!id)
            return u"none"_qs;
        for (const CSSRulesetPtr &ruleset : view.cardModel()->rulesets()) {
            if (ruleset->id() == *id)
                return label(ruleset);
        }
        return u"?"_qs;
    }
    // A plain click on the first card, Ctrl clicks on the others.
    void select(const QStringList &cards)
    {
        for (qsizetype i = 0; i < cards.size(); ++i)
            QTest::mouseClick(viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              centerOf(cards[i]));
    }
    CanvasFixture &fixture;
};

// Each base with its narrow-screen override in a block of its own.
const QByteArray separateBlocks = "body { margin: 0; }\n"
                                  ".button { color: red; }\n"
                                  "@media (max-width: 600px) { .button { color: blue; } }\n"
                                  ".card { padding: 1px; }\n"
                                  "@media (max-width: 600px) { .card { padding: 2px; } }\n";
// Both overrides in one block at the end.
const QByteArray oneBlock = "body { margin: 0; }\n"
                            ".button { color: red; }\n"
                            ".card { padding: 1px; }\n"
                            "@media (max-width: 600px) { .button { color: blue; } .card { padding: 2px; } }\n";
// Rulesets under a condition that no base draws away: they keep their place.
const QByteArray unattached = ".a { color: red; }\n"
                              "@media (max-width: 600px) { .y { color: blue; } .z { color: blue; } }\n"
                              "@media print { .x { color: black; } }\n"
                              ".b { color: red; }\n"
                              "@media (max-width: 600px) { .b { color: blue; } }\n";

} // namespace

// Dragging a card: the line marks a gap the drop can reach, the card lands
// in that gap; a drop inside an @media block the card is not part of splits
// it in two.
class tst_CardDrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void dropLandsAtTheLine_data();
    void dropLandsAtTheLine();
    void dropFollowsThePointerDownALongList_data();
    void dropFollowsThePointerDownALongList();
    void escapePutsTheDraggedCardBack();
    void deleteFocusesTheNextCardOnScreen_data();
    void deleteFocusesTheNextCardOnScreen();
    void theLineStandsApartFromTheSelectedCardsRing();
    void overridesLookDraggedWithTheirBase();

private:
    velorin::test::TemporarySettings m_settings;
};

void tst_CardDrop::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_CardDrop::dropLandsAtTheLine_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("card");
    QTest::addColumn<double>("pitches"); // how far the card is dragged down, in cards
    // The card under the line ("end" for the line after the last card,
    // "none" for no line), and the file's text after the drop.
    QTest::addColumn<QString>("lineAbove");
    QTest::addColumn<QString>("text");

    const QString button = u".button { color: red; }"_qs;
    const QString card = u".card { padding: 1px; }"_qs;
    const QString body = u"body { margin: 0; }"_qs;
    const QString buttonBlock = u"@media (max-width: 600px) { .button { color: blue; } }"_qs;
    const QString cardBlock = u"@media (max-width: 600px) { .card { padding: 2px; } }"_qs;
    const QString bothBlock = u"@media (max-width: 600px) { .button { color: blue; } .card { padding: 2px; } }"_qs;
    const QString a = u".a { color: red; }"_qs;
    const QString b = u".b { color: red; } @media (max-width: 600px) { .b { color: blue; } }"_qs;
    const QString yz = u"@media (max-width: 600px) { .y { color: blue; } .z { color: blue; } }"_qs;
    const QString x = u"@media print { .x { color: black; } }"_qs;
    const auto text = [](const QStringList &parts) { return parts.join(u' '); };

    // The gap between a base and its override takes no card: the line goes
    // to the nearest gap that does.
    QTest::newRow("across an override, blocks apart")
        << separateBlocks << QString() << QStringList() << u"body"_qs << 2.0 << u".card"_qs
        << text({button, buttonBlock, body, card, cardBlock});
    QTest::newRow("across an override, one block") << oneBlock << QString() << QStringList() << u"body"_qs << 2.0
                                                   << u".card"_qs << text({button, body, card, bothBlock});
    QTest::newRow("never into the block") << oneBlock << QString() << QStringList() << u"body"_qs << 4.0 << u"end"_qs
                                          << text({button, card, bothBlock, body});
    QTest::newRow("up past a base and its override") << oneBlock << QString() << QStringList() << u".card"_qs << -2.0
                                                     << u".button"_qs << text({body, card, button, bothBlock});
    QTest::newRow("up into an override: stays") << oneBlock << QString() << QStringList() << u".card"_qs << -1.0
                                                << u"none"_qs << text({body, button, card, bothBlock});
    QTest::newRow("onto the end") << separateBlocks << QString() << QStringList() << u"body"_qs << 8.0 << u"end"_qs
                                  << text({button, buttonBlock, card, cardBlock, body});
    QTest::newRow("a base takes its override along")
        << separateBlocks << QString() << QStringList() << u".button"_qs << 8.0 << u"end"_qs
        << text({body, card, cardBlock, button, buttonBlock});
    QTest::newRow("a base takes its override out of a shared block")
        << oneBlock << QString() << QStringList() << u".button"_qs << 8.0 << u"end"_qs
        << text({body, card, u"@media (max-width: 600px) { .card { padding: 2px; } }"_qs, button,
                 u"@media (max-width: 600px) { .button { color: blue; } }"_qs});
    QTest::newRow("below a block of two selected cards moves nothing")
        << separateBlocks << QString() << QStringList{u"body"_qs, u".button"_qs} << u"body"_qs << 3.0 << u".card"_qs
        << text({body, button, buttonBlock, card, cardBlock});
    QTest::newRow("two selected cards past an override")
        << separateBlocks << QString() << QStringList{u"body"_qs, u".button"_qs} << u"body"_qs << 4.0 << u"end"_qs
        << text({card, cardBlock, body, button, buttonBlock});

    // The card of a ruleset under a condition.
    // A drop inside another block splits it: two blocks, the same reading.
    QTest::newRow("media card up between two of another block: splits it")
        << unattached << QString() << QStringList() << u".x@print"_qs << -1.0 << u".z@m"_qs
        << text({a, u"@media (max-width: 600px) { .y { color: blue; } }"_qs, x,
                 u"@media (max-width: 600px) { .z { color: blue; } }"_qs, b});
    QTest::newRow("a base into another block: splits it, its override stays after it")
        << unattached << QString() << QStringList() << u".a"_qs << 2.0 << u".z@m"_qs
        << text({u"@media (max-width: 600px) { .y { color: blue; } }"_qs, a,
                 u"@media (max-width: 600px) { .z { color: blue; } }"_qs, x, b});
    QTest::newRow("media card up above another block")
        << unattached << QString() << QStringList() << u".x@print"_qs << -2.0 << u".y@m"_qs << text({a, x, yz, b});
    QTest::newRow("media card down past a base and its override")
        << unattached << QString() << QStringList() << u".x@print"_qs << 2.0 << u"end"_qs << text({a, yz, b, x});
    QTest::newRow("an override stays under its base")
        << unattached << QString() << QStringList() << u".b@m"_qs << -4.0 << u"none"_qs << text({a, yz, x, b});
    QTest::newRow("a media card into its own block")
        << unattached << QString() << QStringList() << u".z@m"_qs << 2.0 << u".b"_qs
        << text({a, u"@media (max-width: 600px) { .y { color: blue; } }"_qs, x,
                 u"@media (max-width: 600px) { .z { color: blue; } }"_qs, b});

    // While the filter holds text nothing is dragged.
    QTest::newRow("with a filter") << separateBlocks << u"button"_qs << QStringList() << u".button"_qs << 2.0
                                   << u"none"_qs << text({body, button, buttonBlock, card, cardBlock});
}

void tst_CardDrop::dropLandsAtTheLine()
{
    QFETCH(QByteArray, css);
    QFETCH(QString, filter);
    QFETCH(QStringList, selected);
    QFETCH(QString, card);
    QFETCH(double, pitches);

    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const int dy = qRound(pitches * screen.pitch());
    if (!filter.isEmpty()) {
        fixture.controller->modifyState([&filter](CanvasState &state) { state.searchText = filter; });
        QVERIFY(letOneTurnPass());
    }
    screen.select(selected);
    const QStringList before = screen.shown();
    const QString textBefore = fixture.file()->generateCSS();

    const QPoint start = screen.centerOf(card);
    QTest::mousePress(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // The pointer moves in steps, as it does.
    for (int step = 1; step <= 4; ++step)
        screen.dragTo(start + QPoint(0, dy * step / 4));
    const QRect line = screen.column()->dropLineRect();
    const QString lineAbove = line.isEmpty()                        ? u"none"_qs
        : screen.cardAt(line.center() + QPoint(0, 5)) == u"none"_qs ? u"end"_qs
                                                                    : screen.cardAt(line.center() + QPoint(0, 5));
    const QString lineBelow = line.isEmpty() ? QString() : screen.cardAt(line.center() - QPoint(0, 10));
    QTEST(lineAbove, "lineAbove");
    QTest::mouseRelease(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, dy));
    QVERIFY(letOneTurnPass());

    QTEST(fixture.file()->generateCSS().simplified(), "text");
    QVERIFY(!fixture.controller->state().draggingRulesetId);
    QVERIFY(screen.column()->dropLineRect().isEmpty());
    const QStringList after = screen.shown();
    if (fixture.file()->generateCSS() == textBefore) {
        QCOMPARE(after, before);
        QVERIFY(!fixture.undoManager.canUndo());
        return;
    }
    // One step, named for what the user dragged, puts every byte back.
    QCOMPARE(fixture.undoManager.undoActionName(), selected.size() > 1 ? u"Move Rulesets"_qs : u"Move Ruleset"_qs);
    fixture.undoManager.undo();
    QCOMPARE(fixture.file()->generateCSS(), textBefore);
    fixture.undoManager.redo();
    QCOMPARE(screen.shown(), after);
    if (!selected.isEmpty())
        return;
    // The card lands right below the card that was above the line; the card
    // that was below the line comes next, after the cards that follow the
    // dragged one under it.
    const qsizetype at = after.indexOf(card);
    QVERIFY(at >= 0);
    QCOMPARE(at == 0 ? u"none"_qs : after[at - 1], lineBelow);
    qsizetype next = at + 1;
    while (next < after.size() && screen.view.cardModel()->isFollower(int(next))
           && after[next].section(u'@', 0, 0) == card.section(u'@', 0, 0))
        ++next;
    QCOMPARE(next < after.size() ? after[next] : u"end"_qs, lineAbove);
}

// Escape during a drag puts the card back: the release that follows moves
// nothing and leaves no step.
void tst_CardDrop::escapePutsTheDraggedCardBack()
{
    CanvasFixture fixture(separateBlocks);
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const QString textBefore = fixture.file()->generateCSS();
    const QPoint start = screen.centerOf(u"body");
    const int dy = 3 * screen.pitch();

    QTest::mousePress(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 4; ++step)
        screen.dragTo(start + QPoint(0, dy * step / 4));
    QVERIFY(fixture.controller->state().draggingRulesetId);
    QVERIFY(!screen.column()->dropLineRect().isEmpty());
    QTRY_VERIFY(screen.column()->hasFocus());
    QTest::keyClick(screen.column(), Qt::Key_Escape);
    QVERIFY(!fixture.controller->state().draggingRulesetId);
    QVERIFY(screen.column()->dropLineRect().isEmpty());
    QTest::mouseRelease(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, dy));
    QVERIFY(letOneTurnPass());
    QCOMPARE(fixture.file()->generateCSS(), textBefore);
    QVERIFY(!fixture.undoManager.canUndo());
}

void tst_CardDrop::dropFollowsThePointerDownALongList_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("edge"); // -1: the pointer near the target card's top, 1: near its bottom

    QTest::newRow("down the column, near the top") << 0 << 15 << -1;
    QTest::newRow("down the column, near the bottom") << 0 << 15 << 1;
    QTest::newRow("up the column, near the top") << 15 << 1 << -1;
    QTest::newRow("up the column, near the bottom") << 15 << 1 << 1;
}

// Anywhere on a card far along the column, the pointer puts the line above
// that card and the card dragged lands right before it: the gaps follow the
// cards as they are laid out with the fonts in use (a pitch off by a pixel
// or two is a whole card off after fifteen), however many the drag crosses.
void tst_CardDrop::dropFollowsThePointerDownALongList()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, edge);

    QByteArray css;
    QStringList order;
    for (int i = 0; i < 16; ++i) {
        const QString name = u".r"_qs + QString::number(i);
        css += name.toUtf8() + " { color: red; }\n";
        order.append(name);
    }
    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    // Every card in sight, so the drag scrolls nothing.
    velorin::test::CardsOnScreen screen(fixture, QSize(600, 16 * 60 + 40));
    QVERIFY(screen.ready());
    const auto centerOf = [&](int index) {
        return screen.column()->cardBodyRect(fixture.file()->rulesets().at(index)->id()).center();
    };
    const int pitch = centerOf(1).y() - centerOf(0).y();
    QVERIFY(pitch > 20);
    const QPoint start = centerOf(from);
    const QPoint onTarget = centerOf(to) + QPoint(0, edge * (pitch / 2 - 4));
    QVERIFY(screen.viewport()->rect().contains(onTarget));
    QCOMPARE(screen.column()->cardAt(onTarget), fixture.file()->rulesets().at(to)->id());

    QTest::mousePress(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 8; ++step)
        screen.dragTo(start + (onTarget - start) * step / 8);
    const QRect line = screen.column()->dropLineRect();
    QVERIFY(!line.isEmpty());
    QCOMPARE(screen.column()->cardAt(line.center() + QPoint(0, 5)), fixture.file()->rulesets().at(to)->id());
    QTest::mouseRelease(screen.viewport(), Qt::LeftButton, Qt::NoModifier, onTarget);
    QVERIFY(letOneTurnPass());

    order.move(from, to > from ? to - 1 : to);
    QStringList written;
    for (const QString &name : std::as_const(order))
        written.append(name + u" { color: red; }"_qs);
    QCOMPARE(fixture.file()->generateCSS().simplified(), written.join(u' '));
}

void tst_CardDrop::deleteFocusesTheNextCardOnScreen_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("fromMenu"); // else the window's Delete
    QTest::addColumn<QString>("focused");

    // Shown: header, header@m, nav, main, .card, footer.
    QTest::newRow("the next card on screen") << QString() << QStringList{u".card"_qs} << false << u"footer"_qs;
    QTest::newRow("from the card's menu") << QString() << QStringList{u".card"_qs} << true << u"footer"_qs;
    QTest::newRow("the last card: the one before it") << QString() << QStringList{u"footer"_qs} << false << u".card"_qs;
    QTest::newRow("a base: its override, shown under it")
        << QString() << QStringList{u"header"_qs} << false << u"header@m"_qs;
    QTest::newRow("several: the card after the first one shown")
        << QString() << QStringList{u"footer"_qs, u"header@m"_qs} << false << u"nav"_qs;
    QTest::newRow("several at the end: the card before them")
        << QString() << QStringList{u".card"_qs, u"footer"_qs} << false << u"main"_qs;
    // "n" shows nav and main only.
    QTest::newRow("filtered: the last card shown: the one before it")
        << u"n"_qs << QStringList{u"main"_qs} << false << u"nav"_qs;
    QTest::newRow("filtered: no hidden card") << u"a"_qs << QStringList{u".card"_qs} << true << u"main"_qs;
    QTest::newRow("filtered, several") << u"a"_qs << QStringList{u".card"_qs, u"nav"_qs} << false << u"main"_qs;
    QTest::newRow("filtered: every card shown goes")
        << u"n"_qs << QStringList{u"nav"_qs, u"main"_qs} << false << u"none"_qs;
}

void tst_CardDrop::deleteFocusesTheNextCardOnScreen()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, selected);
    QFETCH(bool, fromMenu);

    CanvasFixture fixture("header { color: red; }\n"
                          "nav { color: red; }\n"
                          "main { color: red; }\n"
                          ".card { color: red; }\n"
                          "@media (max-width: 600px) { header { color: blue; } }\n"
                          "footer { color: red; }\n");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    QCOMPARE(screen.shown(),
             (QStringList{u"header"_qs, u"header@m"_qs, u"nav"_qs, u"main"_qs, u".card"_qs, u"footer"_qs}));
    if (!filter.isEmpty()) {
        fixture.controller->modifyState([&filter](CanvasState &state) { state.searchText = filter; });
        QVERIFY(letOneTurnPass());
    }
    screen.select(selected);
    QCOMPARE(label(fixture.workspace.selectedRuleset()), selected.last());

    if (fromMenu) {
        const QPoint position = screen.centerOf(selected.last());
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, screen.viewport()->mapToGlobal(position));
        QApplication::sendEvent(screen.viewport(), &event);
        QMenu *menu = screen.column()->findChild<QMenu *>(u"cardMenu"_qs);
        QVERIFY(menu);
        QAction *remove = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == u"Delete"_qs)
                remove = action;
        }
        QVERIFY(remove);
        remove->trigger();
        menu->close();
    } else {
        fixture.workspace.setShouldDeleteRuleset(true);
    }
    QVERIFY(letOneTurnPass());

    for (const QString &card : selected)
        QVERIFY(!labelled(fixture, card));
    QTEST(label(fixture.workspace.selectedRuleset()), "focused");
    const CSSRulesetPtr &focused = fixture.workspace.selectedRuleset();
    QCOMPARE(fixture.workspace.selectedRulesetIds(), focused ? QSet<RulesetId>{focused->id()} : QSet<RulesetId>());
    // The keyboard stands on it, in sight.
    QCOMPARE(screen.column()->currentId(), focused ? std::optional(focused->id()) : std::nullopt);
}

namespace {

// How far a card's painted pixels stand from the column's background:
// the sum over its body of the largest channel difference.
qint64 inkOf(const QImage &image, const QRect &body, QColor background)
{
    qint64 ink = 0;
    const qreal scale = image.devicePixelRatio();
    const QRect scaled(QPoint(int(body.left() * scale), int(body.top() * scale)), body.size() * scale);
    for (int y = scaled.top(); y <= scaled.bottom(); ++y) {
        for (int x = scaled.left(); x <= scaled.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ink += std::max({qAbs(pixel.red() - background.red()), qAbs(pixel.green() - background.green()),
                             qAbs(pixel.blue() - background.blue())});
        }
    }
    return ink;
}

} // namespace

// The slot just below the selected card with the keyboard: the line shows
// in the accent, with the column's background above and below it, where
// the card's ring in the same accent would otherwise swallow it.
void tst_CardDrop::theLineStandsApartFromTheSelectedCardsRing()
{
    CanvasFixture fixture(".a { color: red; }\n.b { color: blue; }\n.c { color: green; }\n");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    screen.select({u".a"_qs});
    QTRY_VERIFY(screen.column()->hasFocus());
    const RulesetId dragged = labelled(fixture, u".c")->id();
    fixture.controller->modifyState([&dragged](CanvasState &state) {
        state.draggingRulesetId = dragged;
        state.dropTargetIndex = 1;
    });
    QVERIFY(letOneTurnPass());
    const QRect line = screen.column()->dropLineRect();
    QVERIFY(!line.isEmpty());
    // In the gap under the selected card.
    QCOMPARE(screen.cardAt(line.center() - QPoint(0, 5)), u".a"_qs);

    const QImage image = screen.viewport()->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const auto at = [&](int x, int y) { return image.pixelColor(int(x * scale), int(y * scale)); };
    const QColor background = screen.viewport()->palette().color(QPalette::Active, QPalette::Window);
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 60;
    };
    const int x = line.center().x();
    QVERIFY2(!near(at(x, line.center().y()), background), "the line is drawn");
    QVERIFY2(near(at(x, line.top() - 1), background), qPrintable(at(x, line.top() - 1).name()));
    QVERIFY2(near(at(x, line.bottom() + 1), background), qPrintable(at(x, line.bottom() + 1).name()));
    fixture.controller->modifyState([](CanvasState &state) {
        state.draggingRulesetId.reset();
        state.dropTargetIndex.reset();
    });
}

// A base's @media override moves with it: while the base is dragged, the
// override's card is faded as the base's is; a card that stays is not.
void tst_CardDrop::overridesLookDraggedWithTheirBase()
{
    CanvasFixture fixture(separateBlocks);
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    QCOMPARE(screen.shown(), (QStringList{u"body"_qs, u".button"_qs, u".button@m"_qs, u".card"_qs, u".card@m"_qs}));
    const QColor background = screen.viewport()->palette().color(QPalette::Active, QPalette::Window);
    const auto ink = [&](QStringView card) {
        const QImage image = screen.viewport()->grab().toImage();
        return inkOf(image, screen.column()->cardBodyRect(labelled(fixture, card)->id()), background);
    };
    const qint64 base = ink(u".button"), override = ink(u".button@m"), other = ink(u".card@m");

    const RulesetId dragged = labelled(fixture, u".button")->id();
    fixture.controller->modifyState([&dragged](CanvasState &state) {
        state.draggingRulesetId = dragged;
        state.dropTargetIndex = 4;
    });
    QVERIFY(letOneTurnPass());
    QVERIFY2(ink(u".button") < base * 3 / 4, "the dragged card is faded");
    QVERIFY2(ink(u".button@m") < override * 3 / 4,
             qPrintable(QStringLiteral("%1 of %2").arg(ink(u".button@m")).arg(override)));
    QCOMPARE(ink(u".card@m"), other);
    fixture.controller->modifyState([](CanvasState &state) {
        state.draggingRulesetId.reset();
        state.dropTargetIndex.reset();
    });
}

QTEST_MAIN(tst_CardDrop)

#include "tst_carddrop.moc"
