/*
 * Records changes in a history and checks which of them merge into one undo step, and that undo,
 * redo and clear give back or drop the right ones. A test writes a change in short form, stepOf()
 * adds the caret positions, and record() takes the step with its kind. No text is edited here:
 * undo() and redo() hand out steps, which the tests compare with those expected.
 */
#include "text/TypingHistory.h"

#include <QTest>

using namespace velorin::text;

class tst_TypingHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesMergeIntoSteps_data();
    void changesMergeIntoSteps();
    void undoAndRedoGiveTheStepsBack();
    void aNewChangeDropsTheRedoSteps();
    void clearDropsEveryStep();
};

namespace {

using Kind = TypingHistory::Kind;

// A change as a text view records it, the caret collapsed before and after.
struct Change
{
    Kind kind;
    // Where the removed text began and the inserted text begins; for a backspace this is the caret
    // after it, not before.
    qsizetype position;
    QString removed;
    QString inserted;
    // Ends the run before this change is recorded, as a caret move would.
    bool endRunBefore = false;
};

TypingStep stepOf(const Change &change)
{
    TypingStep step;
    step.position = change.position;
    step.removed = change.removed;
    step.inserted = change.inserted;
    // Backspace removes what is before the caret, so the caret stood behind the removed text: "d"
    // removed at 4 means it was at 5. For the other kinds it is taken to be at the position
    // itself.
    const qsizetype before = change.kind == Kind::Backspace ? change.position + change.removed.size() : change.position;
    step.anchorBefore = step.positionBefore = before;
    step.anchorAfter = step.positionAfter = change.position + change.inserted.size();
    return step;
}

// A step, readably: "position -removed +inserted".
QString describe(const TypingStep &step)
{
    // The two texts go into one arg() call, which fills both places in a single pass; a percent
    // sign with a digit in the removed text is then not taken for a place to fill.
    return QStringLiteral("%1 -%2 +%3").arg(step.position).arg(step.removed, step.inserted);
}

} // namespace

void tst_TypingHistory::changesMergeIntoSteps_data()
{
    QTest::addColumn<QList<Change>>("changes");
    // What undo gives back, latest first.
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("typed characters that follow each other")
        << QList<Change>{{Kind::Typing, 0, {}, "a"}, {Kind::Typing, 1, {}, "b"}, {Kind::Typing, 2, {}, "c"}}
        << QStringList{"0 - +abc"};
    // The selection is replaced by the first character only, and the second joins it at 4, so one
    // undo brings xyz back.
    QTest::newRow("typing over a selection, then on")
        << QList<Change>{{Kind::Typing, 3, "xyz", "a"}, {Kind::Typing, 4, {}, "b"}} << QStringList{"3 -xyz +ab"};
    QTest::newRow("typing elsewhere") << QList<Change>{{Kind::Typing, 0, {}, "a"}, {Kind::Typing, 5, {}, "b"}}
                                      << QStringList{"5 - +b", "0 - +a"};
    QTest::newRow("a line break is a step of its own")
        << QList<Change>{{Kind::Typing, 0, {}, "a"}, {Kind::Typing, 1, {}, "\n"}, {Kind::Typing, 2, {}, "b"}}
        << QStringList{"2 - +b", "1 - +\n", "0 - +a"};
    // The positions follow each other as in the first row; only the ended run keeps b apart.
    QTest::newRow("a caret move ends the run")
        << QList<Change>{{Kind::Typing, 0, {}, "a"}, {Kind::Typing, 1, {}, "b", true}}
        << QStringList{"1 - +b", "0 - +a"};
    // Each backspace puts its character in front of those already removed and moves the step's
    // position back, from 4 to 2, so the text reads bcd and not dcb.
    QTest::newRow("backspaces") << QList<Change>{{Kind::Backspace, 4, "d", {}},
                                                 {Kind::Backspace, 3, "c", {}},
                                                 {Kind::Backspace, 2, "b", {}}}
                                << QStringList{"2 -bcd +"};
    // The position stays at 2 while the text moves up to the caret, so later characters are added
    // at the end.
    QTest::newRow("deletes") << QList<Change>{{Kind::Delete, 2, "c", {}}, {Kind::Delete, 2, "d", {}}}
                             << QStringList{"2 -cd +"};
    // Both changes are at 4, yet their kinds differ, and a run holds one kind.
    QTest::newRow("a delete after backspaces")
        << QList<Change>{{Kind::Backspace, 4, "d", {}}, {Kind::Delete, 4, "e", {}}} << QStringList{"4 -e +", "4 -d +"};
    // The backspace does not shorten the typed step: undo first gives b back, then takes ab away.
    QTest::newRow("a backspace after typing")
        << QList<Change>{{Kind::Typing, 0, {}, "ab"}, {Kind::Backspace, 1, "b", {}}}
        << QStringList{"1 -b +", "0 - +ab"};
    QTest::newRow("other changes never merge")
        << QList<Change>{{Kind::Other, 0, {}, "a"}, {Kind::Other, 1, {}, "b"}} << QStringList{"1 - +b", "0 - +a"};
    QTest::newRow("typing after another change")
        << QList<Change>{{Kind::Other, 0, {}, "a"}, {Kind::Typing, 1, {}, "b"}} << QStringList{"1 - +b", "0 - +a"};
}

void tst_TypingHistory::changesMergeIntoSteps()
{
    QFETCH(QList<Change>, changes);
    QFETCH(QStringList, steps);
    TypingHistory history;
    for (const Change &change : std::as_const(changes)) {
        if (change.endRunBefore)
            history.endRun();
        history.record(stepOf(change), change.kind);
    }
    QStringList undone;
    // Undo is repeated until it returns nothing, so a step too many shows in the comparison as
    // well as a missing one.
    while (const std::optional<TypingStep> step = history.undo())
        undone.append(describe(*step));
    QCOMPARE(undone, steps);
}

void tst_TypingHistory::undoAndRedoGiveTheStepsBack()
{
    TypingHistory history;
    QVERIFY(!history.canUndo());
    // With nothing recorded, undo gives an empty optional.
    QVERIFY(!history.undo());
    history.record(stepOf({Kind::Typing, 2, {}, "a"}), Kind::Typing);
    history.record(stepOf({Kind::Typing, 3, {}, "b"}), Kind::Typing);

    // The merged step keeps where the caret was before the first character
    // and after the last.
    std::optional<TypingStep> step = history.undo();
    QVERIFY(step);
    QCOMPARE(step->positionBefore, 2);
    QCOMPARE(step->positionAfter, 4);
    // One undo used up both characters, which shows that they were merged.
    QVERIFY(!history.canUndo());
    QVERIFY(history.canRedo());

    step = history.redo();
    QVERIFY(step);
    QCOMPARE(describe(*step), QStringLiteral("2 - +ab"));
    QVERIFY(!history.canRedo());
    QVERIFY(!history.redo());

    // A character typed after an undo and a redo begins a step: the redo
    // ended the run.
    history.record(stepOf({Kind::Typing, 4, {}, "c"}), Kind::Typing);
    // The c at 4 directly follows the redone ab and would otherwise have merged with it, leaving
    // one step.
    QCOMPARE(history.stepCount(), 2);
}

void tst_TypingHistory::aNewChangeDropsTheRedoSteps()
{
    TypingHistory history;
    history.record(stepOf({Kind::Other, 0, {}, "a"}), Kind::Other);
    history.record(stepOf({Kind::Other, 1, {}, "b"}), Kind::Other);
    history.undo();
    history.undo();
    // Typed with both earlier steps undone; as they can no longer be redone, only the new step is
    // counted.
    history.record(stepOf({Kind::Typing, 0, {}, "c"}), Kind::Typing);
    QVERIFY(!history.canRedo());
    QCOMPARE(history.stepCount(), 1);
    // What follows the new step continues it, not an undone one.
    history.record(stepOf({Kind::Typing, 1, {}, "d"}), Kind::Typing);
    QCOMPARE(describe(*history.undo()), QStringLiteral("0 - +cd"));
}

void tst_TypingHistory::clearDropsEveryStep()
{
    TypingHistory history;
    history.record(stepOf({Kind::Typing, 0, {}, "a"}), Kind::Typing);
    history.record(stepOf({Kind::Other, 1, {}, "bc"}), Kind::Other);
    history.undo();
    // An undone step still counts, so clear() starts here with one step to undo and one to redo
    // and has to drop both.
    QCOMPARE(history.stepCount(), 2);
    history.clear();
    QVERIFY(!history.canUndo());
    QVERIFY(!history.canRedo());
}

QTEST_GUILESS_MAIN(tst_TypingHistory)
#include "tst_typinghistory.moc"
