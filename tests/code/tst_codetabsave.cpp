#include "CodeTabOnDisk.h"
#include "CodeTyping.h"
#include "FileContents.h"
#include "FrameworkStylesheets.h"
#include "LaidOutText.h"
#include "TemporarySettings.h"

#include "tabs/CodeCursorBridge.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velorin;
using velorin::code::CodeEditorView;
using velorin::model::AppPreferences;
using velorin::model::CSSFile;
using velorin::test::readFile;
using velorin::test::unlaidLength;
using velorin::test::writeFile;

// What the code tab shows once a save has written is what is on disk,
// judged by the bytes on disk and the tab's text.
class tst_CodeTabSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void theTabShowsWhatASaveWrote_data();
    void theTabShowsWhatASaveWrote();
    void aCommentRunningToTheEndIsWrittenAsTyped();
    void strayBracesSaveWithinTheTextAndItsLayout();

private:
    test::TemporarySettings m_settings;
};

namespace {

struct Fixture : test::CodeTabOnDisk
{
    using CodeTabOnDisk::CodeTabOnDisk;

    // The whole text is in the tab.
    bool arrived() const
    {
        return QTest::qWaitFor([&] { return !view->isLoading(); }, 10000);
    }
    code::CodeTextView *textView() const { return view->textView(); }
    void placeCaret(qsizetype at) { textView()->setSelection(at, at); }
    // Ctrl+S: the key merges what was typed, then the window's command
    // saves.
    bool save()
    {
        QTest::keyClick(textView(), Qt::Key_S, Qt::ControlModifier);
        return !file->save();
    }
};

} // namespace

void tst_CodeTabSave::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_CodeTabSave::cleanup()
{
    AppPreferences::shared().setAutoSave(false);
}

void tst_CodeTabSave::theTabShowsWhatASaveWrote_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("caretAfter"); // the caret goes after the first of this
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // "|" marks where the caret is after the save

    const QString rule = QStringLiteral(".a {\n    color: red;\n    top: 0;\n}\n");
    QTest::newRow("a rule typed after a declaration, the next one wrapped")
        << rule << QStringLiteral("color: red;") << QStringLiteral(" .x { color: blue; }")
        << QStringLiteral(".a {\n    color: red;\n    .x {\n        color: blue;\n    }|\n    & {\n        top: 0;\n"
                          "    }\n}\n");
    QTest::newRow("a declaration typed on the rule's line")
        << rule << QStringLiteral(".a {") << QStringLiteral(" left: 1px;")
        << QStringLiteral(".a {\n    left: 1px;|\n    color: red;\n    top: 0;\n}\n");
    QTest::newRow("a rule typed in one line at the end")
        << rule << QStringLiteral("}\n") << QStringLiteral(".b{x:y}")
        << QStringLiteral(".a {\n    color: red;\n    top: 0;\n}\n\n.b {\n    x: y;\n}|\n");
    QTest::newRow("the caret inside a value typed without spaces")
        << rule << QStringLiteral("}\n") << QStringLiteral(".b{x:yz")
        << QStringLiteral(".a {\n    color: red;\n    top: 0;\n}\n\n.b {\n    x: yz|;\n}\n");
}

// After Ctrl+S the tab shows the text written, under a title without
// unsaved changes, with the caret before the same character of the same
// rule; undoing the layout brings back the text as typed.
void tst_CodeTabSave::theTabShowsWhatASaveWrote()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, caretAfter);
    QFETCH(QString, typed);
    QFETCH(QString, written);

    Fixture f(onDisk);
    QVERIFY(f.file);
    QCOMPARE(f.view->text(), onDisk);
    const qsizetype at = onDisk.indexOf(caretAfter);
    QVERIFY(at >= 0);
    f.placeCaret(at + caretAfter.size());
    test::typeInto(f.textView(), typed);
    const QString asTyped = f.view->text();
    QVERIFY(f.save());

    const qsizetype caret = written.indexOf(u'|');
    QVERIFY(caret >= 0);
    const QString expected = QString(written).remove(caret, 1);
    QCOMPARE(f.disk(), expected);
    QCOMPARE(f.view->text(), expected);
    QCOMPARE(f.textView()->position(), caret);
    QCOMPARE(f.textView()->anchor(), caret);
    QTRY_VERIFY(!f.file->hasUnsavedChanges());

    // Typing goes on where the caret is.
    test::typeInto(f.textView(), QStringLiteral("/**/"));
    QCOMPARE(f.view->text(), QString(expected).insert(caret, QStringLiteral("/**/")));
    f.textView()->undo();
    QCOMPARE(f.view->text(), expected);
    f.textView()->undo();
    QCOMPARE(f.view->text(), asTyped);
}

// A comment typed at the start of a file runs to its end: written as typed,
// with no "*/" nobody typed, by auto-save once the user leaves the tab.
void tst_CodeTabSave::aCommentRunningToTheEndIsWrittenAsTyped()
{
    AppPreferences::shared().setAutoSave(true);
    const QString onDisk = QStringLiteral(".a {\n    x: y;\n}\n\n.b {\n    z: w;\n}\n");
    Fixture f(onDisk);
    QVERIFY(f.file);
    f.placeCaret(0);
    test::typeInto(f.textView(), QStringLiteral("/* x "));
    const QString typed = QStringLiteral("/* x ") + onDisk;
    QCOMPARE(f.view->text(), typed);
    f.view.reset();
    QTRY_COMPARE_WITH_TIMEOUT(f.disk(), typed, 10000);
    QTRY_VERIFY(!f.file->hasUnsavedChanges());

    // Back in the tab, a rule typed after the comment's end closes it, so
    // that the rule is not swallowed.
    f.view = std::make_unique<CodeEditorView>();
    f.view->show();
    f.view->setInputs({f.file, nullptr, std::nullopt, std::nullopt, &f.bridge});
    QCOMPARE(f.view->text(), typed);
    f.view->textView()->setFocus();
    f.placeCaret(typed.size());
    test::typeInto(f.textView(), QStringLiteral("*/ .c { v: u; }"));
    QVERIFY(f.save());
    QCOMPARE(f.disk(), typed + QStringLiteral("*/\n.c {\n    v: u;\n}\n"));
    QCOMPARE(f.view->text(), f.disk());
}

// Random characters, braces and the marks around rules among them, typed at
// random places into a framework's stylesheet: a save of what the tab shows
// writes that text and the layout the writer adds, never a multiple of it,
// and a second save of the text writes it again.
void tst_CodeTabSave::strayBracesSaveWithinTheTextAndItsLayout()
{
    QString path = QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR "/bootstrap/dist/css/bootstrap.css");
    if (!QFile::exists(path)) {
        if (test::fetchedStylesheetsRequired())
            QFAIL("real stylesheets are not installed (scripts/fetch-stylesheets)");
        path = test::shippedFrameworkStylesheet();
    }
    const QString framework = QString::fromUtf8(readFile(path));
    QVERIFY(!framework.isEmpty());
    Fixture f(framework);
    QVERIFY(f.file);
    QVERIFY(f.arrived());

    // Recorded: a storm that once wrote a multiple of the text.
    QRandomGenerator random(71'0001);
    const QString marks = QStringLiteral("{{{}}};:&,.>*/ \nab");
    for (int i = 0; i < 3000; ++i) {
        f.placeCaret(random.bounded(f.view->text().size() + 1));
        test::typeInto(f.textView(), QString(marks[random.bounded(marks.size())]));
        if (i % 250 == 0)
            f.view->applyPendingEdit();
    }
    const QString shown = f.view->text();
    QVERIFY(f.save());
    const QString first = f.disk();
    QCOMPARE(f.view->text(), first);
    // What the writer writes besides its layout is what was typed, but for
    // the selector of a rule written again before declarations that follow
    // a rule nested in it ("& { … }" where "&" cannot stand for it): a few
    // copies of short selectors, well within a hundredth of the text.
    QVERIFY2(
        unlaidLength(first) <= unlaidLength(shown) + unlaidLength(shown) / 100,
        qPrintable(
            QStringLiteral("%1 characters written of %2 shown").arg(unlaidLength(first)).arg(unlaidLength(shown))));
    QVERIFY(first.size() < shown.size() + shown.size() / 4);

    // Read again, the text is written as it stands.
    const auto again = CSSFile::load(QUrl::fromLocalFile(f.path), first);
    QCOMPARE(again->generateCSS(), first);
}

QTEST_MAIN(tst_CodeTabSave)
#include "tst_codetabsave.moc"
