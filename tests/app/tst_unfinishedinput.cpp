#include "AppFixture.h"
#include "KeyboardTyping.h"
#include "ScannedWindow.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "Application.h"
#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"
#include "WindowCommands.h"

#include "canvas/CanvasFrame.h"
#include "canvas/CardColumnView.h"
#include "canvas/NodeCanvasView.h"
#include "code/CodeSyncController.h"
#include "code/CodeTextView.h"
#include "model/CSSFile.h"
#include "properties/PropertyEditorController.h"
#include "properties/LongValueField.h"
#include "properties/PropertyEditorView.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"
#include "variables/VariablesListView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

using namespace velorin;
using app::MainWindow;
using test::focusName;
using test::focusSettled;
using test::readFile;
using test::tabUntil;
using test::type;
using test::typeText;
using test::writeFile;

namespace {

const QByteArray siteCss =
    ":root {\n    --brand: #336699;\n}\n\n.card {\n    color: var(--brand);\n    margin: 4px;\n}\n";
// What another program (a formatter, a checkout) writes meanwhile.
const QByteArray otherProgramCss = ".elsewhere {\n    color: tan;\n}\n";

// An image inlined as a data: URI of 2 MB.
const QString &longImage()
{
    static const QString image = [] {
        QString text = u"url(data:image/png;base64,"_qs;
        const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"_qs;
        for (qsizetype i = 0; text.size() < 2 * 1024 * 1024; ++i)
            text += alphabet[(i * 7 + i / 64) % alphabet.size()];
        return text + u')';
    }();
    return image;
}

// The site with that image as the card's background.
QByteArray longValueSiteCss()
{
    return ":root {\n    --brand: #336699;\n}\n\n.card {\n    color: var(--brand);\n    margin: 4px;\n"
           "    background-image: "
        + longImage().toUtf8() + ";\n}\n";
}

enum class Input {
    Code,         // code typed on the code tab, not merged yet
    NewProperty,  // the add row open, a name and a value typed
    Value,        // a declaration's value field being typed in
    Selector,     // the panel's selector field being typed in
    VariableName, // a variable row's name field being typed in
    LongValue     // the field of a value of megabytes being typed in
};

} // namespace

Q_DECLARE_METATYPE(Input)

// What the user is typing while another program rewrites the file: the
// input is not thrown away by a reading of the other version; committed, it
// ends in the model, the file marked and the save asking; abandoned, the
// other version is read. Judged by the model and the file on disk.
class tst_UnfinishedInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void inputOutlivesAnotherProgramsWrite_data();
    void inputOutlivesAnotherProgramsWrite();
    void editedFileIsMarkedAtOnce();
    void saveRightAfterTypingWritesWhatIsShown();

private:
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }
    QString sitePath() const { return path(u"site/site.css"_qs); }
    workspace::Workspace &workspace() const { return *m_window->workspace(); }
    // Opens the window on the site, .card selected, the cards focused.
    bool openSite();
    bool showCode();
    // Starts input and types into it; the model does not hold it yet
    // (a value field's live text excepted).
    void startTyping(Input input);
    // Whether the model holds what startTyping() typed.
    bool modelHoldsTyped(Input input) const;
    // What the window's sidebar row of the site says of the disk.
    QString sidebarMark() const;

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<app::Application> m_application;
    QPointer<MainWindow> m_window;
    model::CSSFilePtr m_file;
};

void tst_UnfinishedInput::initTestCase()
{
    QVERIFY(m_settings.isValid());
    m_application = std::make_unique<app::Application>();
    m_application->setQuitHandler([] {});
    // The code tab's merge waits until something asks for it, as it does
    // for a pause in typing on a large file.
    code::CodeSyncController::setMergePacing({-1, 600000, 600000});
}

void tst_UnfinishedInput::init()
{
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path(u"site"_qs)));
    QVERIFY(writeFile(sitePath(), siteCss));
}

void tst_UnfinishedInput::cleanup()
{
    m_file.reset();
    test::closeEverything();
    m_dir.reset();
}

void tst_UnfinishedInput::cleanupTestCase()
{
    m_application.reset();
    test::closeEverything();
    code::CodeSyncController::setMergePacing({});
}

bool tst_UnfinishedInput::openSite()
{
    m_window = test::openScannedWindow(*m_application, path(u"site"_qs));
    if (!m_window)
        return false;
    workspace().selectFile(QUrl::fromLocalFile(sitePath()));
    if (!QTest::qWaitFor([this] { return workspace().selectedFile() != nullptr; }))
        return false;
    m_file = workspace().selectedFile();
    workspace().setSelectedRuleset(m_file->rulesets().at(1));
    canvas::CardColumnView *column =
        m_window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas()->cardColumn();
    column->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([column] { return column->hasFocus(); });
}

bool tst_UnfinishedInput::showCode()
{
    type(Qt::Key_3, Qt::ControlModifier);
    return tabUntil([](QWidget *widget) { return qobject_cast<code::CodeTextView *>(widget) != nullptr; });
}

void tst_UnfinishedInput::startTyping(Input input)
{
    switch (input) {
    case Input::Code:
        QVERIFY(showCode());
        type(Qt::Key_End, Qt::ControlModifier);
        type(Qt::Key_Return);
        typeText(u".typed { gap: 3px; }"_qs);
        break;
    case Input::NewProperty:
        type(Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(focusName(), u"New property name"_qs);
        QVERIFY(focusSettled());
        typeText(u"margin-bottom"_qs);
        type(Qt::Key_Tab);
        QVERIFY(focusSettled());
        typeText(u"7px"_qs);
        break;
    case Input::Value:
        type(Qt::Key_Return);
        QVERIFY(tabUntil([](QWidget *widget) {
            auto *field = qobject_cast<QLineEdit *>(widget);
            return field && field->text() == u"4px"_qs;
        }));
        type(Qt::Key_A, Qt::ControlModifier);
        typeText(u"8px"_qs);
        break;
    case Input::LongValue:
        type(Qt::Key_Return);
        QVERIFY(tabUntil([](QWidget *widget) {
            auto *field = qobject_cast<properties::LongValueField *>(widget);
            return field && field->text().startsWith(u"url(data:"_qs);
        }));
        type(Qt::Key_End);
        typeText(u" no-repeat"_qs);
        break;
    case Input::Selector:
        type(Qt::Key_Return);
        QTRY_COMPARE(focusName(), u"Selector"_qs);
        QVERIFY(focusSettled());
        type(Qt::Key_A, Qt::ControlModifier);
        typeText(u".box"_qs);
        break;
    case Input::VariableName:
        type(Qt::Key_2, Qt::ControlModifier);
        QVERIFY(tabUntil([](QWidget *widget) { return qobject_cast<variables::VariablesListView *>(widget); }));
        type(Qt::Key_Home);
        type(Qt::Key_F2);
        QTRY_COMPARE(focusName(), u"Variable name"_qs);
        QVERIFY(focusSettled());
        type(Qt::Key_A, Qt::ControlModifier);
        typeText(u"--accent"_qs);
        break;
    }
}

bool tst_UnfinishedInput::modelHoldsTyped(Input input) const
{
    const QString css = m_file->generateCSS();
    switch (input) {
    case Input::Code:
        return css.contains(u".typed {\n    gap: 3px;\n}"_qs);
    case Input::NewProperty:
        return css.contains(u".card {\n    color: var(--brand);\n    margin: 4px;\n    margin-bottom: 7px;\n}"_qs);
    case Input::Value:
        return css.contains(u"margin: 8px;"_qs);
    case Input::Selector:
        return css.contains(u".box {\n    color: var(--brand);"_qs);
    case Input::VariableName:
        return css.contains(u"--accent: #336699;"_qs) && css.contains(u"color: var(--accent);"_qs);
    case Input::LongValue:
        // Typed once, at the end of the whole value.
        return css.contains(u"background-image: "_qs + longImage() + u" no-repeat;"_qs)
            && css.count(u"data:image/png"_qs) == 1;
    }
    return false;
}

QString tst_UnfinishedInput::sidebarMark() const
{
    const auto *tree = m_window->findChild<sidebar::SidebarView *>()->treeView();
    const QAbstractItemModel *model = tree->model();
    const QModelIndexList rows =
        model->match(model->index(0, 0), Qt::DisplayRole, u"site.css"_qs, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return rows.isEmpty() ? QString() : rows.first().data(sidebar::SidebarModel::ChangedOnDiskRole).toString();
}

void tst_UnfinishedInput::inputOutlivesAnotherProgramsWrite_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("commit"); // else abandoned (Escape)

    QTest::newRow("code typed, not merged") << Input::Code << true;
    QTest::newRow("new property row, committed") << Input::NewProperty << true;
    QTest::newRow("new property row, abandoned") << Input::NewProperty << false;
    QTest::newRow("value field, committed") << Input::Value << true;
    QTest::newRow("value field, abandoned") << Input::Value << false;
    QTest::newRow("selector field, committed") << Input::Selector << true;
    QTest::newRow("selector field, abandoned") << Input::Selector << false;
    QTest::newRow("variable row, committed") << Input::VariableName << true;
    QTest::newRow("variable row, abandoned") << Input::VariableName << false;
    QTest::newRow("long value field, committed") << Input::LongValue << true;
    QTest::newRow("long value field, abandoned") << Input::LongValue << false;
}

void tst_UnfinishedInput::inputOutlivesAnotherProgramsWrite()
{
    QFETCH(Input, input);
    QFETCH(bool, commit);
    if (input == Input::LongValue)
        QVERIFY(writeFile(sitePath(), longValueSiteCss()));
    QVERIFY(openSite());
    startTyping(input);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_file->hasUnfinishedInput());

    // Another program rewrites the file; the rescan finds it.
    QVERIFY(writeFile(sitePath(), otherProgramCss));
    QTRY_VERIFY_WITH_TIMEOUT(m_file->hasOtherVersionOnDisk(), 10000);
    QVERIFY(test::waitForScans(workspace()));
    // Marked at once, nothing read over the input.
    QCOMPARE(sidebarMark(), u"Changed on disk"_qs);
    QVERIFY(m_window->windowTitle().contains(u"(Changed on Disk)"_qs));
    QCOMPARE(m_file->rulesets().size(), 2);
    QCOMPARE(workspace().selectedFile(), m_file);

    if (!commit) {
        // Abandoned: nothing is left unsaved, and the other version is read.
        for (int press = 0; press < 2 && m_file->hasUnfinishedInput(); ++press)
            type(Qt::Key_Escape);
        QVERIFY(!m_file->hasUnfinishedInput());
        QTRY_VERIFY_WITH_TIMEOUT(m_file->generateCSS() == QString::fromUtf8(otherProgramCss), 10000);
        QVERIFY(!m_file->isChangedOnDisk());
        QTRY_VERIFY(!m_file->hasUnsavedChanges());
        QCOMPARE(readFile(sitePath()), otherProgramCss);
        return;
    }

    // Committed: the input is in the model, the file stays marked.
    if (input == Input::Code) {
        m_window->findChild<sidebar::SidebarView *>()->treeView()->setFocus(Qt::OtherFocusReason);
    } else {
        // A variable's new name goes on to its value field, left as it is.
        for (int press = 0; press < 2 && m_file->hasUnfinishedInput(); ++press) {
            QVERIFY(focusSettled());
            type(Qt::Key_Return);
        }
    }
    QTRY_VERIFY(!m_file->hasUnfinishedInput());
    QVERIFY2(modelHoldsTyped(input), qPrintable(m_file->generateCSS()));
    QTRY_VERIFY(m_file->hasUnsavedChanges());
    // The look the input's end asked for has run, and kept the edits.
    QVERIFY(test::letOneTurnPass());
    QVERIFY(test::waitForScans(workspace()));
    QVERIFY(modelHoldsTyped(input));
    QVERIFY(m_file->hasOtherVersionOnDisk());
    QCOMPARE(readFile(sitePath()), otherProgramCss);

    // Save asks before it overwrites the other version (a large file is
    // written on a turn of its own).
    test::ScriptedAlerts alerts;
    alerts.alertAnswers = {u"Cancel"_qs, u"Overwrite"_qs};
    m_window->commands()->saveAction()->trigger();
    QTRY_COMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().message, u"\u201csite.css\u201d was changed by another application."_qs);
    QCOMPARE(readFile(sitePath()), otherProgramCss);
    m_window->commands()->saveAction()->trigger();
    QTRY_COMPARE(alerts.alertRequests.size(), 2);
    QTRY_COMPARE(readFile(sitePath()), m_file->generateCSS().toUtf8());
    QVERIFY(modelHoldsTyped(input));
    QTRY_VERIFY(!m_file->isChangedOnDisk());
    QTRY_COMPARE(sidebarMark(), QString());
}

// A file with unsaved edits whose copy on disk another program replaces is
// marked at once (sidebar row and title), not only when saved; the mark
// goes when its edits are taken back, as the other version is read.
void tst_UnfinishedInput::editedFileIsMarkedAtOnce()
{
    QVERIFY(openSite());
    test::editFirstValue(*m_file, u"lime"_qs);
    QTRY_VERIFY(m_file->hasUnsavedChanges());
    QCOMPARE(sidebarMark(), QString());

    QVERIFY(writeFile(sitePath(), otherProgramCss));
    QTRY_COMPARE_WITH_TIMEOUT(sidebarMark(), u"Changed on disk"_qs, 10000);
    QVERIFY(m_window->windowTitle().contains(u"(Changed on Disk)"_qs));
    QVERIFY(m_file->generateCSS().contains(u"--brand: lime;"_qs));
    QCOMPARE(readFile(sitePath()), otherProgramCss);

    // Its edits taken back, nothing is left to keep: the other version is read.
    test::editFirstValue(*m_file, u"#336699"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(m_file->generateCSS() == QString::fromUtf8(otherProgramCss), 10000);
    QTRY_COMPARE(sidebarMark(), QString());
    QVERIFY(!m_window->windowTitle().contains(u"(Changed on Disk)"_qs));
}

// Ctrl+S right after a keystroke on the code tab, the merge still waiting:
// the file on disk gets what the window shows.
void tst_UnfinishedInput::saveRightAfterTypingWritesWhatIsShown()
{
    QVERIFY(openSite());
    QVERIFY(showCode());
    QVERIFY(!m_window->commands()->saveAction()->isEnabled());
    type(Qt::Key_Home, Qt::ControlModifier);
    typeText(u"/*o4*/"_qs);
    QVERIFY(!m_file->hasUnsavedChanges());
    type(Qt::Key_S, Qt::ControlModifier);

    QVERIFY2(readFile(sitePath()).startsWith("/*o4*/"), readFile(sitePath()).constData());
    QCOMPARE(readFile(sitePath()), m_file->generateCSS().toUtf8());
    QTRY_VERIFY(!m_file->hasUnsavedChanges());
    QTRY_VERIFY(!m_window->commands()->saveAction()->isEnabled());
}

QTEST_MAIN(tst_UnfinishedInput)
#include "tst_unfinishedinput.moc"
