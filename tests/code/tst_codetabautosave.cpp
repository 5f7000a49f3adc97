/*
 * Types into a code tab opened on a real file and compares the file's bytes after each pause in
 * typing. A fixture places the caret by searching the tab's text, and can wait until an auto-save
 * of the file would have happened, so that a file left alone can be told from one not written yet.
 * The table-driven test checks the disk after each typed piece and again after the view is
 * destroyed; the others cover mending a held edit, an explicit save and a switch to another file.
 * Auto-save is a shared preference, turned on before each test and off after it.
 */
#include "CodeTabOnDisk.h"
#include "CodeTyping.h"
#include "FileContents.h"
#include "TemporarySettings.h"

#include "tabs/CodeCursorBridge.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velorin;
using velorin::code::CodeEditorView;
using velorin::model::AppPreferences;
using velorin::model::CSSFile;
using velorin::test::readFile;
using velorin::test::writeFile;

// With auto-save on, what the code tab lets auto-save write, judged by the
// file on disk: only text the user wrote, in the writer's layout.
class tst_CodeTabAutoSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void autoSaveWritesOnlyTextThatReadsBackAsTyped_data();
    void autoSaveWritesOnlyTextThatReadsBackAsTyped();
    void aPlaceNotAsTypedHoldsAutoSaveUntilItIsMended();
    void saveWritesAtOnceWhatAutoSaveWaitsFor();
    void anotherFileShownLetsTheFirstSave();

private:
    test::TemporarySettings m_settings;
};

namespace {

// Already in the writer's layout, so a row that expects no write can compare the disk with this
// very text. The two rules use different names, which lets a short piece of text find one place.
const QString TwoRules = QStringLiteral(".a {\n    x: y;\n}\n\n.b {\n    z: w;\n}\n");

struct Fixture : test::CodeTabOnDisk
{
    using CodeTabOnDisk::CodeTabOnDisk;

    // The caret at the start of the first where in the text, at its end for
    // an empty where.
    bool placeCaret(const QString &where)
    {
        // An empty string needs its own case because indexOf would find it at 0, the start of the
        // text rather than its end.
        const qsizetype at = where.isEmpty() ? view->text().size() : view->text().indexOf(where);
        if (at < 0)
            return false;
        view->textView()->setSelection(at, at);
        return true;
    }

    // Whether nothing scheduled after the changes made so far writes the
    // file: another file edited now saves itself one second later, after
    // any auto-save that was due; by then the file has no auto-save pending.
    bool autoSaveWaitedOut()
    {
        // The view is null once a test has reset it. While it exists, typed text has to reach the
        // model before the control file is edited; merged later, it could schedule a save that the
        // control's does not outlast.
        if (view)
            view->applyPendingEdit();
        file->settle();
        // Each call takes a new name, control1.css, then control2.css, since a control file left
        // by an earlier call would end the wait at once.
        const QString controlPath = dir.filePath(QStringLiteral("control%1.css").arg(++controls));
        // The text is handed over directly and nothing is written here, so the path starts to
        // exist only when auto-save writes the control.
        const auto control = CSSFile::load(QUrl::fromLocalFile(controlPath), QStringLiteral("b{}"));
        control->setHeaderComments({QStringLiteral("/* edited */")});
        control->markChanged();
        // qWaitFor keeps the event loop running, so timers can fire meanwhile. The second wait
        // starts only if the first succeeded, and a timeout in either gives false.
        return QTest::qWaitFor([&] { return QFile::exists(controlPath); }, 10000)
            && QTest::qWaitFor([&] { return !file->isAutoSavePending(); }, 10000);
    }

    int controls = 0;
};

// What is on disk once auto-save had its pause: expected at once when it
// differs from what was there, else after waiting it out.
#define COMPARE_AFTER_AUTO_SAVE(f, before, expected)                                                                   \
    do {                                                                                                               \
        if ((expected) != (before)) {                                                                                  \
            QTRY_COMPARE_WITH_TIMEOUT((f).disk(), expected, 10000);                                                    \
        } else {                                                                                                       \
            QVERIFY((f).autoSaveWaitedOut());                                                                          \
            QCOMPARE((f).disk(), expected);                                                                            \
        }                                                                                                              \
    } while (false)

} // namespace

void tst_CodeTabAutoSave::initTestCase()
{
    // A failure here makes Qt Test skip the test functions.
    QVERIFY(m_settings.isValid());
}

void tst_CodeTabAutoSave::init()
{
    // Runs before each data row too, and before the row's fixture exists, so the file is opened
    // with auto-save already on.
    AppPreferences::shared().setAutoSave(true);
}

void tst_CodeTabAutoSave::cleanup()
{
    AppPreferences::shared().setAutoSave(false);
}

void tst_CodeTabAutoSave::autoSaveWritesOnlyTextThatReadsBackAsTyped_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("caretAt"); // the caret before this text; empty: at the end
    QTest::addColumn<QStringList>("typed");
    // One entry for each entry of typed: the whole file on disk after that piece and a pause.
    QTest::addColumn<QStringList>("afterEachPause");
    QTest::addColumn<QString>("afterLeavingTheTab");

    // The selector alone is written after the first pause. From " {" to " red;" the block is open
    // and the disk stays at this text; the closing " }" lets the whole rule through.
    const QString withX = TwoRules + QStringLiteral("\n.x\n");
    const QString withRuleX = TwoRules + QStringLiteral("\n.x {\n    color: red;\n}\n");
    QTest::newRow("a rule typed a few characters at a time at the end")
        << TwoRules << QString() << QStringList{QStringLiteral(".x"), QStringLiteral(" {"),    QStringLiteral(" color"),
                                                QStringLiteral(":"),  QStringLiteral(" red;"), QStringLiteral(" }")}
        << QStringList{withX, withX, withX, withX, withX, withRuleX} << withRuleX;
    QTest::newRow("a block opened at the end") << TwoRules << QString() << QStringList{QStringLiteral(".zz {")}
                                               << QStringList{TwoRules} << TwoRules + QStringLiteral("\n.zz {\n}\n");
    QTest::newRow("a word on its own line at the end")
        << TwoRules << QString() << QStringList{QStringLiteral("zzz")}
        << QStringList{TwoRules + QStringLiteral("\nzzz\n")} << TwoRules + QStringLiteral("\nzzz\n");
    QTest::newRow("a bracket closing nothing at the end")
        << TwoRules << QString() << QStringList{QStringLiteral("stray ]")}
        << QStringList{TwoRules + QStringLiteral("\nstray ]\n")} << TwoRules + QStringLiteral("\nstray ]\n");

    const QString body = QStringLiteral("body {\n    margin: 0;\n    padding: 0;\n}\n\n.b {\n    z: w;\n}\n");
    // The typed brace takes body's own "}" as its end, so .b falls inside body and the end of the
    // text closes body. The disk keeps the old text during the pause, and leaving the tab writes
    // the nested form.
    QTest::newRow("a brace at the start of a line inside a rule")
        << body << QStringLiteral("padding") << QStringList{QStringLiteral("{")} << QStringList{body}
        << QStringLiteral(
               "body {\n    margin: 0;\n    & {\n        padding: 0;\n    }\n    .b {\n        z: w;\n    }\n}\n");

    // The declarations go in just before the closing brace of .a and bring their own indent and
    // line break.
    const auto inA = [](const QString &declarations) {
        return QStringLiteral(".a {\n    x: y;\n%1}\n\n.b {\n    z: w;\n}\n").arg(declarations);
    };
    // The caret lands between "y" and ";", so typing "ellow" turns the value into "yellow".
    QTest::newRow("a value typed on inside a rule")
        << TwoRules << QStringLiteral(";\n}\n\n.b") << QStringList{QStringLiteral("ellow")}
        << QStringList{QString(TwoRules).replace(QStringLiteral("x: y;"), QStringLiteral("x: yellow;"))}
        << QString(TwoRules).replace(QStringLiteral("x: y;"), QStringLiteral("x: yellow;"));
    // Each stage is written: "color", then "color:", and once there is a value "color: red;" with
    // the semicolon added by the writer.
    QTest::newRow("a declaration typed last in its rule without a semicolon")
        << TwoRules << QStringLiteral("\n}\n\n.b")
        << QStringList{QStringLiteral("\n    color"), QStringLiteral(":"), QStringLiteral(" red")}
        << QStringList{inA(QStringLiteral("    color\n")), inA(QStringLiteral("    color:\n")),
                       inA(QStringLiteral("    color: red;\n"))}
        << inA(QStringLiteral("    color: red;\n"));
    // Leaving the tab folds the typed block into the first one, which is not what was typed, so
    // the pause writes nothing.
    QTest::newRow("a second @media block of the same condition")
        << QStringLiteral("@media p {\n    .a {\n    }\n}\n") << QString()
        << QStringList{QStringLiteral("@media p { .b {} }")}
        << QStringList{QStringLiteral("@media p {\n    .a {\n    }\n}\n")}
        << QStringLiteral("@media p {\n    .a {\n    }\n\n    .b {\n    }\n}\n");
    QTest::newRow("a comment typed into a selector")
        << TwoRules << QStringLiteral(" {\n    z") << QStringList{QStringLiteral(" /* c */")} << QStringList{TwoRules}
        << QStringLiteral(".a {\n    x: y;\n}\n\n/* c */\n.b {\n    z: w;\n}\n");
}

void tst_CodeTabAutoSave::autoSaveWritesOnlyTextThatReadsBackAsTyped()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, caretAt);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, afterEachPause);
    QFETCH(QString, afterLeavingTheTab);
    // The loop below indexes both lists with the same i.
    QCOMPARE(typed.size(), afterEachPause.size());

    Fixture f(onDisk);
    QVERIFY(f.file);
    QCOMPARE(f.view->text(), onDisk);
    QVERIFY(f.placeCaret(caretAt));
    QString before = onDisk;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        test::typeInto(f.view->textView(), typed[i]);
        // When the expected text equals the previous one, polling would pass before auto-save had
        // a chance to write, hence the macro needs before to choose the full wait.
        COMPARE_AFTER_AUTO_SAVE(f, before, afterEachPause[i]);
        before = afterEachPause[i];
    }

    // Leaving the tab lets auto-save write what the model holds.
    f.view.reset();
    COMPARE_AFTER_AUTO_SAVE(f, before, afterLeavingTheTab);
}

void tst_CodeTabAutoSave::aPlaceNotAsTypedHoldsAutoSaveUntilItIsMended()
{
    Fixture f(TwoRules);
    QVERIFY(f.file);
    QVERIFY(f.placeCaret(QStringLiteral(" {\n    x")));
    const QString comment = QStringLiteral(" /* c */");
    test::typeInto(f.view->textView(), comment);
    QVERIFY(f.autoSaveWaitedOut());
    QCOMPARE(f.disk(), TwoRules);

    // An edit elsewhere that reads back as typed leaves the comment as it is.
    QVERIFY(f.placeCaret(QStringLiteral("w;")));
    // Makes the value "zw". The disk must still hold the original text afterwards: one held place
    // keeps back the whole file, not just its own rule.
    test::typeInto(f.view->textView(), QStringLiteral("z"));
    QVERIFY(f.autoSaveWaitedOut());
    QCOMPARE(f.disk(), TwoRules);

    // Taking the comment out of the selector again mends it.
    QVERIFY(f.placeCaret(QStringLiteral(" {\n    x")));
    // The caret is right behind the comment, so one Backspace for each of its 8 characters removes
    // it and the space before it.
    for (qsizetype i = 0; i < comment.size(); ++i)
        QTest::keyClick(f.view->textView(), Qt::Key_Backspace);
    // The "zw" typed earlier arrives on disk now, with no further edit to that rule.
    QTRY_COMPARE_WITH_TIMEOUT(f.disk(), QString(TwoRules).replace(QStringLiteral("z: w;"), QStringLiteral("z: zw;")),
                              10000);
}

void tst_CodeTabAutoSave::saveWritesAtOnceWhatAutoSaveWaitsFor()
{
    Fixture f(TwoRules);
    QVERIFY(f.file);
    QVERIFY(f.placeCaret(QString()));
    test::typeInto(f.view->textView(), QStringLiteral(".zz {"));
    // Ctrl+S: the key merges what was typed, then the command saves.
    QTest::keyClick(f.view->textView(), Qt::Key_S, Qt::ControlModifier);
    // A false result means success here. The disk is compared right after it without waiting, and
    // the block has been closed by the writer.
    QVERIFY(!f.file->save());
    QCOMPARE(f.disk(), TwoRules + QStringLiteral("\n.zz {\n}\n"));
}

void tst_CodeTabAutoSave::anotherFileShownLetsTheFirstSave()
{
    Fixture f(TwoRules);
    QVERIFY(f.file);
    QVERIFY(f.placeCaret(QString()));
    test::typeInto(f.view->textView(), QStringLiteral(".zz {"));
    // Shows that the open block is being held, so the write seen at the end comes from the switch
    // of files and not from a late auto-save.
    QVERIFY(f.autoSaveWaitedOut());
    QCOMPARE(f.disk(), TwoRules);

    const QString otherPath = f.dir.filePath(QStringLiteral("other.css"));
    QVERIFY(writeFile(otherPath, TwoRules.toUtf8()));
    // The view stays alive and only its inputs change; the fixture still holds the first file,
    // whose disk text is the one checked next.
    f.view->setInputs(
        {CSSFile::load(QUrl::fromLocalFile(otherPath), TwoRules), nullptr, std::nullopt, std::nullopt, &f.bridge});
    QTRY_COMPARE_WITH_TIMEOUT(f.disk(), TwoRules + QStringLiteral("\n.zz {\n}\n"), 10000);
}

QTEST_MAIN(tst_CodeTabAutoSave)
#include "tst_codetabautosave.moc"
