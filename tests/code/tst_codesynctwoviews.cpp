#include "CodeTabOnDisk.h"
#include "CodeTyping.h"
#include "TemporarySettings.h"

#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "model/CSSFile.h"

#include <QTest>

#include <memory>

using namespace velorin;
using velorin::code::CodeTextView;

// The code tab's text kept in step with the model while two text views show
// its one document: the model follows what is done in either, and both
// follow the model, each keeping its own caret.
class tst_CodeSyncTwoViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void anEditInEitherViewReachesTheModel_data();
    void anEditInEitherViewReachesTheModel();
    void aModelChangeReachesBothViews();
    void undoInOneViewUndoesInTheModel();
    void aSaveKeepsEachViewsCaretByItsCharacter();

private:
    test::TemporarySettings m_settings;
};

namespace {

const QString Rule = QStringLiteral(".a {\n    color: red;\n    top: 0;\n}\n");

// The code tab on a file on disk, and a second text view of its document
// beside the tab's own.
struct Fixture : test::CodeTabOnDisk
{
    explicit Fixture(const QString &onDisk)
        : CodeTabOnDisk(onDisk)
    {
        if (!file)
            return;
        other = std::make_unique<CodeTextView>(view->textView()->sharedDocument());
        other->resize(400, 300);
        other->show();
    }

    CodeTextView *own() const { return view->textView(); }
    // The views by their place: 0 the tab's own, 1 the other.
    CodeTextView *viewAt(int index) const { return index == 0 ? own() : other.get(); }
    void placeCaret(CodeTextView *in, qsizetype at) { in->setSelection(at, at); }

    std::unique_ptr<CodeTextView> other;
};

} // namespace

void tst_CodeSyncTwoViews::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_CodeSyncTwoViews::anEditInEitherViewReachesTheModel_data()
{
    QTest::addColumn<int>("typedIn");
    QTest::newRow("the tab's own view") << 0;
    QTest::newRow("the other view") << 1;
}

void tst_CodeSyncTwoViews::anEditInEitherViewReachesTheModel()
{
    QFETCH(int, typedIn);
    Fixture f(Rule);
    QVERIFY(f.file);
    CodeTextView *typing = f.viewAt(typedIn);
    typing->setFocus();
    const qsizetype afterSelector = Rule.indexOf(u'a') + 1;
    f.placeCaret(typing, afterSelector);
    test::typeInto(typing, QStringLiteral("b"));

    QTRY_COMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".ab"));
    QTRY_VERIFY(f.file->hasUnsavedChanges());
    QCOMPARE(f.view->text(), QString(Rule).insert(afterSelector, u'b'));
}

void tst_CodeSyncTwoViews::aModelChangeReachesBothViews()
{
    Fixture f(Rule);
    QVERIFY(f.file);
    // One caret before the change, one after it.
    const qsizetype before = Rule.indexOf(QStringLiteral("color"));
    const qsizetype after = Rule.indexOf(QStringLiteral("top"));
    f.placeCaret(f.own(), before);
    f.placeCaret(f.other.get(), after);

    f.file->rulesets()[0]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("blue"); });
    f.file->markChanged();
    const QString changed = QString(Rule).replace(QStringLiteral("red"), QStringLiteral("blue"));
    QTRY_COMPARE(f.own()->store().text(), changed);
    QCOMPARE(f.other->store().text(), changed);
    QCOMPARE(f.own()->position(), before);
    QCOMPARE(f.other->position(), changed.indexOf(QStringLiteral("top")));
}

void tst_CodeSyncTwoViews::undoInOneViewUndoesInTheModel()
{
    Fixture f(Rule);
    QVERIFY(f.file);
    f.placeCaret(f.own(), Rule.indexOf(u'a') + 1);
    test::typeInto(f.own(), QStringLiteral("b"));
    QTRY_COMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".ab"));

    f.other->undo();
    QCOMPARE(f.view->text(), Rule);
    QTRY_COMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".a"));
    f.other->redo();
    QTRY_COMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".ab"));
}

// A save lays out what was typed anew; the caret of each view stays after
// the same character, not at the start of what the layout changed.
void tst_CodeSyncTwoViews::aSaveKeepsEachViewsCaretByItsCharacter()
{
    Fixture f(Rule);
    QVERIFY(f.file);
    f.own()->setFocus();
    f.placeCaret(f.own(), Rule.size());
    test::typeInto(f.own(), QStringLiteral(".b{x:yz"));
    f.placeCaret(f.other.get(), Rule.size() + QStringLiteral(".b{x:").size());
    f.view->applyPendingEdit();
    QVERIFY(!f.file->save());

    const QString written = Rule + QStringLiteral("\n.b {\n    x: yz;\n}\n");
    QCOMPARE(f.disk(), written);
    QCOMPARE(f.view->text(), written);
    const qsizetype afterValue = written.indexOf(QStringLiteral("yz")) + 2;
    QCOMPARE(f.own()->anchor(), afterValue);
    QCOMPARE(f.own()->position(), afterValue);
    const qsizetype afterColon = written.indexOf(QStringLiteral("x:")) + 2;
    QCOMPARE(f.other->anchor(), afterColon);
    QCOMPARE(f.other->position(), afterColon);
}

QTEST_MAIN(tst_CodeSyncTwoViews)
#include "tst_codesynctwoviews.moc"
