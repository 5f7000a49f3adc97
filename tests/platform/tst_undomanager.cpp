#include "EventLoop.h"

#include "platform/UndoManager.h"

#include <QSignalSpy>
#include <QTest>

#include <utility>

using velorin::platform::UndoManager;
using velorin::test::letOneTurnPass;

namespace {

// Two documents edited through one manager, the way a window edits its
// files. Each edit registers its inverse, so undo and redo ping-pong.
struct Fixture
{
    struct Document
    {
        QString name;
        QString value;
    };

    UndoManager manager;
    Document a{QStringLiteral("A"), {}};
    Document b{QStringLiteral("B"), {}};

    Document *document(QStringView name) { return name == u"A" ? &a : &b; }

    // Sets the value and registers a step that sets it back.
    void set(Document *doc, const QString &value)
    {
        const QString old = std::exchange(doc->value, value);
        manager.registerUndo(doc, [this, doc, old] { set(doc, old); });
        manager.setActionName(QStringLiteral("Set ") + doc->name);
    }

    // Like set(), but no step names its entry.
    void setUnnamed(Document *doc, const QString &value)
    {
        const QString old = std::exchange(doc->value, value);
        manager.registerUndo(doc, [this, doc, old] { setUnnamed(doc, old); });
    }

    // Sets the value with a step whose redo registers nothing: once redone,
    // the edit is no longer on the history.
    void setRedoOnce(Document *doc, const QString &value)
    {
        const QString old = std::exchange(doc->value, value);
        manager.registerUndo(doc, [this, doc, old, value] {
            doc->value = old;
            manager.registerUndo(doc, [doc, value] { doc->value = value; });
        });
        manager.setActionName(QStringLiteral("Set ") + doc->name);
    }

    // Sets the value with a step that restores it but registers nothing,
    // like an edit whose inverse cannot be redone.
    void setOnce(Document *doc, const QString &value)
    {
        const QString old = std::exchange(doc->value, value);
        manager.registerUndo(doc, [doc, old] { doc->value = old; });
        manager.setActionName(QStringLiteral("Set ") + doc->name);
    }
};

} // namespace

class TestUndoManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void changedFollowsAvailability();
    void stepMayDropItsOwnTarget();
};

// Each row runs a script and checks the documents and what the Edit menu
// would show. Script words: "A=x" sets A to x with an undoable step; "A~x"
// sets it with a step that registers nothing when undone; "A^x" sets it
// with a step whose redo registers nothing; "A?x" sets it
// undoably but no step names its entry; "turn" ends the
// event-loop turn; "undo", "redo", "begin", "end"; "remove A" drops A's
// steps; "name X" sets the action name.
void TestUndoManager::rules_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");
    QTest::addColumn<QString>("undoName");
    QTest::addColumn<QString>("redoName");

    const QString setA = QStringLiteral("Set A");
    const QString setB = QStringLiteral("Set B");

    QTest::newRow("nothing to undo") << QStringList{u"undo"_qs, u"redo"_qs} << QString() << QString() << false << false
                                     << QString() << QString();
    QTest::newRow("registration is undoable in its own turn")
        << QStringList{u"A=1"_qs} << u"1"_qs << QString() << true << false << setA << QString();
    QTest::newRow("undo registers the redo") << QStringList{u"A=1"_qs, u"turn"_qs, u"undo"_qs} << QString() << QString()
                                             << false << true << QString() << setA;
    QTest::newRow("redo registers the next undo") << QStringList{u"A=1"_qs, u"turn"_qs, u"undo"_qs, u"redo"_qs}
                                                  << u"1"_qs << QString() << true << false << setA << QString();
    QTest::newRow("undo after redo") << QStringList{u"A=1"_qs, u"turn"_qs, u"undo"_qs, u"redo"_qs, u"undo"_qs}
                                     << QString() << QString() << false << true << QString() << setA;
    QTest::newRow("undo that registers nothing leaves no redo")
        << QStringList{u"A~1"_qs, u"turn"_qs, u"undo"_qs} << QString() << QString() << false << false << QString()
        << QString();
    // Redoing "2" would put it back over a value it was never made on.
    QTest::newRow("undo that registers nothing drops the redo built on it")
        << QStringList{u"A~1"_qs, u"turn"_qs, u"A=2"_qs, u"turn"_qs, u"undo"_qs, u"undo"_qs} << QString() << QString()
        << false << false << QString() << QString();
    QTest::newRow("undo that registers nothing keeps other documents' redo")
        << QStringList{u"B=1"_qs, u"turn"_qs, u"A~1"_qs, u"turn"_qs, u"undo"_qs, u"undo"_qs} << QString() << QString()
        << false << true << QString() << setB;
    // Undoing "1" would take it back from under "2", which stays.
    QTest::newRow("redo that registers nothing drops the undo under it")
        << QStringList{u"A=1"_qs, u"turn"_qs, u"A^2"_qs, u"turn"_qs, u"undo"_qs, u"redo"_qs} << u"2"_qs << QString()
        << false << false << QString() << QString();
    QTest::newRow("new edit clears the redo")
        << QStringList{u"A=1"_qs, u"turn"_qs, u"A=2"_qs, u"turn"_qs, u"undo"_qs, u"B=1"_qs} << u"1"_qs << u"1"_qs
        << true << false << setB << QString();
    QTest::newRow("separate turns are separate entries")
        << QStringList{u"A=1"_qs, u"turn"_qs, u"A=2"_qs, u"turn"_qs, u"undo"_qs} << u"1"_qs << QString() << true << true
        << setA << setA;
    // Undone in registration order, A would end at "2".
    QTest::newRow("one turn is one entry undone in reverse")
        << QStringList{u"A=1"_qs, u"A=2"_qs, u"A=3"_qs, u"turn"_qs, u"undo"_qs} << QString() << QString() << false
        << true << QString() << setA;
    QTest::newRow("one turn's redo replays in order")
        << QStringList{u"A=1"_qs, u"A=2"_qs, u"A=3"_qs, u"turn"_qs, u"undo"_qs, u"redo"_qs} << u"3"_qs << QString()
        << true << false << setA << QString();
    QTest::newRow("turn entry spans two documents") << QStringList{u"A=1"_qs, u"B=1"_qs, u"turn"_qs, u"undo"_qs}
                                                    << QString() << QString() << false << true << QString() << setA;
    QTest::newRow("explicit group spans turns")
        << QStringList{u"begin"_qs, u"A=1"_qs, u"turn"_qs, u"A=2"_qs, u"end"_qs, u"turn"_qs, u"undo"_qs} << QString()
        << QString() << false << true << QString() << setA;
    QTest::newRow("explicit group inside a turn joins the turn's entry")
        << QStringList{u"A=1"_qs, u"begin"_qs, u"A=2"_qs, u"end"_qs, u"turn"_qs, u"undo"_qs} << QString() << QString()
        << false << true << QString() << setA;
    QTest::newRow("undo waits for an open explicit group")
        << QStringList{u"begin"_qs, u"A=1"_qs, u"undo"_qs, u"end"_qs} << u"1"_qs << QString() << true << false << setA
        << QString();
    QTest::newRow("remove drops only that target's steps")
        << QStringList{u"A=1"_qs, u"B=1"_qs, u"turn"_qs, u"remove A"_qs, u"undo"_qs} << u"1"_qs << QString() << false
        << true << QString() << setB;
    QTest::newRow("remove drops entries left empty")
        << QStringList{u"A=1"_qs, u"turn"_qs, u"B=1"_qs, u"turn"_qs, u"remove B"_qs} << u"1"_qs << u"1"_qs << true
        << false << setA << QString();
    QTest::newRow("remove clears that target's redo")
        << QStringList{u"A=1"_qs, u"turn"_qs, u"undo"_qs, u"remove A"_qs} << QString() << QString() << false << false
        << QString() << QString();
    QTest::newRow("remove reaches the open entry") << QStringList{u"A=1"_qs, u"remove A"_qs, u"turn"_qs} << u"1"_qs
                                                   << QString() << false << false << QString() << QString();
    QTest::newRow("later name in the turn names the entry")
        << QStringList{u"A=1"_qs, u"name Paste"_qs, u"turn"_qs} << u"1"_qs << QString() << true << false << u"Paste"_qs
        << QString();
    QTest::newRow("names follow the stacks") << QStringList{u"A=1"_qs, u"turn"_qs, u"B=1"_qs, u"turn"_qs, u"undo"_qs}
                                             << u"1"_qs << QString() << true << true << setA << setB;
    QTest::newRow("undone entry's name carries to the redo")
        << QStringList{u"A?1"_qs, u"name Paste"_qs, u"turn"_qs, u"undo"_qs} << QString() << QString() << false << true
        << QString() << u"Paste"_qs;
    QTest::newRow("redone entry's name carries to the undo")
        << QStringList{u"A?1"_qs, u"name Paste"_qs, u"turn"_qs, u"undo"_qs, u"redo"_qs} << u"1"_qs << QString() << true
        << false << u"Paste"_qs << QString();
}

void TestUndoManager::rules()
{
    QFETCH(QStringList, script);

    Fixture fixture;
    for (const QString &word : std::as_const(script)) {
        if (word == u"turn") {
            QVERIFY(letOneTurnPass());
        } else if (word == u"undo") {
            fixture.manager.undo();
        } else if (word == u"redo") {
            fixture.manager.redo();
        } else if (word == u"begin") {
            fixture.manager.beginGroup();
        } else if (word == u"end") {
            fixture.manager.endGroup();
        } else if (word.startsWith(u"remove ")) {
            fixture.manager.removeAllActions(fixture.document(QStringView(word).sliced(7)));
        } else if (word.startsWith(u"name ")) {
            fixture.manager.setActionName(word.sliced(5));
        } else if (word.size() >= 2 && word.at(1) == u'=') {
            fixture.set(fixture.document(QStringView(word).first(1)), word.sliced(2));
        } else if (word.size() >= 2 && word.at(1) == u'?') {
            fixture.setUnnamed(fixture.document(QStringView(word).first(1)), word.sliced(2));
        } else if (word.size() >= 2 && word.at(1) == u'~') {
            fixture.setOnce(fixture.document(QStringView(word).first(1)), word.sliced(2));
        } else if (word.size() >= 2 && word.at(1) == u'^') {
            fixture.setRedoOnce(fixture.document(QStringView(word).first(1)), word.sliced(2));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown script word ") + word));
        }
    }

    QTEST(fixture.a.value, "a");
    QTEST(fixture.b.value, "b");
    QTEST(fixture.manager.canUndo(), "canUndo");
    QTEST(fixture.manager.canRedo(), "canRedo");
    QTEST(fixture.manager.undoActionName(), "undoName");
    QTEST(fixture.manager.redoActionName(), "redoName");
}

void TestUndoManager::changedFollowsAvailability()
{
    Fixture fixture;
    QSignalSpy spy(&fixture.manager, &UndoManager::changed);

    fixture.set(&fixture.a, QStringLiteral("1"));
    QVERIFY(!spy.isEmpty());

    spy.clear();
    QVERIFY(letOneTurnPass());
    QVERIFY(!spy.isEmpty()); // the entry closed

    spy.clear();
    fixture.manager.undo();
    QVERIFY(!spy.isEmpty());
    QVERIFY(fixture.manager.canRedo());

    spy.clear();
    fixture.manager.removeAllActions(&fixture.a);
    QVERIFY(!spy.isEmpty());
    QVERIFY(!fixture.manager.canRedo());
}

// Closing a file while its step runs removes the file's steps; the running
// entry must not be freed underneath the loop that runs it.
void TestUndoManager::stepMayDropItsOwnTarget()
{
    Fixture fixture;
    int runs = 0;
    for (int i = 0; i < 2; ++i) {
        fixture.manager.registerUndo(&fixture.a, [&fixture, &runs] {
            ++runs;
            fixture.manager.removeAllActions(&fixture.a);
            fixture.manager.registerUndo(&fixture.a, [] {});
        });
    }
    fixture.manager.undo();

    QCOMPARE(runs, 2);
    QVERIFY(!fixture.manager.canUndo());
    // The step registered after the removal is the redo.
    QVERIFY(fixture.manager.canRedo());
}

QTEST_GUILESS_MAIN(TestUndoManager)
#include "tst_undomanager.moc"
