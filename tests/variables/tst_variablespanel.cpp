// The variables tab as the frame shows it: the empty state, the grouped
// list with its headers, search and scroll requests, and the edits its rows
// and drags make in the file.

#include "VariablesFixture.h"

#include "look/DropSlot.h"
#include "look/TextFields.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"
#include "variables/VariableDelegate.h"
#include "variables/VariableRow.h"
#include "variables/VariableRowLook.h"
#include "variables/VariablesEmptyState.h"
#include "variables/VariablesListModel.h"
#include "variables/VariablesListView.h"
#include "variables/VariablesPanel.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QFile>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velorin;
using test::VariablesFixture;
using variables::VariablesListModel;
using variables::VariablesPanel;

namespace {

// Holds a live panel over the variables object of the base fixture. Tests change the file or the
// canvas state through the base, let the panel follow, and read the outcome back from the list's
// model with rows(), so that expected lists can be written as plain strings.
struct VariablesPanelFixture : VariablesFixture
{
    explicit VariablesPanelFixture(const QString &css,
                                   const QUrl &url = QUrl::fromLocalFile(QStringLiteral("/velorin-test/site.css")))
        : VariablesFixture(css, Undo::Available, url)
        , panel(std::make_unique<VariablesPanel>(&variables, nullptr))
    {
        // With no reporting mode given, the tester reports a broken model rule, such as a wrong
        // row count around an insertion, as a failure of the running test. It stays attached while
        // lists fill in slices, which is where such rules are easiest to break.
        tester = std::make_unique<QAbstractItemModelTester>(list()->listModel());
        // The scroll, paging and click tests work with what fits in this size, so a much larger
        // panel could leave them nothing to scroll.
        panel->resize(480, 400);
        panel->show();
        panel->activateWindow();
    }

    variables::VariablesListView *list() const { return panel->listView(); }
    QWidget *viewport() const { return list()->viewport(); }

    // The list's rows as "#selector (count)", "name: value" and the no-matches line.
    QStringList rows() const
    {
        // A header takes its count from totalCount and not from the rows below it, so a collapsed
        // group still reads "#:root (2 vars)" with no variable lines after it.
        QStringList out;
        const VariablesListModel *model = list()->listModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            switch (model->row(row).kind) {
            case VariablesListModel::Kind::Header:
                out.append(u'#' + model->group(row).selector + u" ("_qs
                           + variables::VariableDelegate::countText(model->group(row).totalCount) + u')');
                break;
            case VariablesListModel::Kind::Variable:
                out.append(model->item(row).entry.name + u": "_qs + model->item(row).entry.value);
                break;
            case VariablesListModel::Kind::NoMatches:
                out.append(model->noMatchesText());
                break;
            }
        }
        return out;
    }

    void setSearch(const QString &text)
    {
        // Changing the state alone would leave the rows to a later refresh. refreshNow() brings
        // the panel up to date here, so a caller can read rows() on its next line without running
        // the event loop.
        controller.modifyState([&text](canvas::CanvasState &state) { state.variableSearchText = text; });
        panel->refreshNow();
    }

    void click(const QPoint &at) { QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at); }

    QPoint nameAt(QStringView name, int nth = 0) const
    {
        // The nth declaration of a name is looked up in the file, not in the list: for two
        // rulesets that both declare --a, nth 1 gives the second one. The point returned is in
        // viewport coordinates, as click() and sendMouse() take them.
        const QRect rect = list()->variableRect(declaration(name, nth).id);
        return variables::rowLook::rowGeometry(rect, false).nameText.center();
    }
    QPoint valueAt(QStringView name) const
    {
        const QRect rect = list()->variableRect(declaration(name).id);
        // Four pixels in from the right edge of the value text and 20 below its top, which keeps
        // the click away from the left end of the value.
        return variables::rowLook::rowGeometry(rect, false).valueText.topRight() + QPoint(-4, 20);
    }

    void sendMouse(QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
    {
        // The button that caused the event and the buttons held during it are separate arguments.
        // A press or a drag move passes LeftButton as held, while a release passes NoButton, since
        // the button is already up by then.
        QMouseEvent event(type, QPointF(at), viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        // sendEvent() delivers before it returns, so a test can check draggingId() or the drop
        // target straight after each step of a drag.
        QApplication::sendEvent(viewport(), &event);
    }

    // Members are destroyed in reverse order, so the tester goes before the panel whose model it
    // watches, and both go before the base fixture that holds the variables and the controller the
    // panel works on.
    std::unique_ptr<VariablesPanel> panel;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Slices of so many rulesets each, however quick or busy the machine, held
// after the first one when asked.
VariablesPanel::FillPacing rulesetsPerSlice(qsizetype rulesets, bool holdAfterFirstSlice = false)
{
    // An hour in milliseconds, 3,600,000, is far longer than any wait in these tests. With the
    // time limits out of reach, only the number of rulesets decides where a slice ends, and the
    // rows present after it can be counted exactly.
    constexpr int hour = 3600 * 1000;
    return {hour, hour, rulesets, holdAfterFirstSlice, hour};
}

// While it lives, lists fill as pacing says, so that a test sees a list
// still filling however quick the machine.
struct PacedFill
{
    // The pacing is static, shared by all panels. Where a test looks at the very first slice, this
    // object has to be made before the fixture, because the panel starts filling while the fixture
    // is constructed.
    explicit PacedFill(const VariablesPanel::FillPacing &pacing) { VariablesPanel::setFillPacing(pacing); }
    // Going back to the default in a destructor also covers a failed QCOMPARE, which returns from
    // the test early. Otherwise one failing test would leave later ones with a held or slowed
    // fill.
    ~PacedFill() { VariablesPanel::setFillPacing({}); }
    // A copy would reset the pacing when it was destroyed, while the first object was still meant
    // to be in force.
    Q_DISABLE_COPY_MOVE(PacedFill)
};

// rulesets rules ".rN" of perRuleset custom properties "--vN-M: Mpx", more
// than the tab lists in one turn of the event loop.
QString manyVariables(int rulesets, int perRuleset)
{
    // For two rulesets of two, the result is ".r0 {--v0-0: 0px;--v0-1: 1px;}" and ".r1 {--v1-0:
    // 0px;--v1-1: 1px;}", each on its own line. The ruleset number in the name makes every name
    // unique in the file, so tests can find one variable, or count one line of the saved text, by
    // name alone.
    QString css;
    for (int r = 0; r < rulesets; ++r) {
        css += u".r"_qs + QString::number(r) + u" {"_qs;
        for (int v = 0; v < perRuleset; ++v)
            css +=
                u"--v"_qs + QString::number(r) + u'-' + QString::number(v) + u": "_qs + QString::number(v) + u"px;"_qs;
        css += u"}\n"_qs;
    }
    return css;
}

// The rows the tab shows for the file as it is now, in the fixture's format.
QStringList rowsOf(const variables::VariableLists &lists)
{
    // This is the expected side of a comparison with the fixture's rows(), built from the lists
    // derived in one go and not from the model. It adds no no-matches line, so it suits only lists
    // that show at least one variable. Collapsed groups are not looked up here: whatever items a
    // group carries are written out.
    QStringList out;
    for (const variables::VarGroup &group : lists.filteredGroups) {
        out.append(u'#' + group.selector + u" ("_qs + variables::VariableDelegate::countText(group.totalCount) + u')');
        for (const variables::VarGroup::Item &item : group.items)
            out.append(item.entry.name + u": "_qs + item.entry.value);
    }
    return out;
}

// Each variable shown once: as many variable rows as distinct ids, and
// each found again at its own row.
bool eachVariableOnce(const VariablesListModel &model)
{
    // Two rows with the same id make the set smaller than the count: three rows over two ids give
    // 2 against 3, and the result is false. A model without variable rows passes, so callers
    // compare the rows or their number as well.
    QSet<model::DeclarationId> ids;
    int variables = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.row(row).kind != VariablesListModel::Kind::Variable)
            continue;
        ++variables;
        ids.insert(model.item(row).entry.propertyId);
        // The lookup from id to row has to keep up with rows inserted slice by slice. An entry
        // left at an old position is caught here even when the rows themselves are right.
        if (model.rowOfVariable(model.item(row).entry.propertyId) != row)
            return false;
    }
    return ids.size() == variables;
}

// The rows lie one under the other from the top of the list, each as high
// as its kind, the point in each row's middle finds that row, and the list
// scrolls as far as its last row.
void verifyLayout(const variables::VariablesListView &list)
{
    // QCOMPARE and QVERIFY return from this function only. A failure is still recorded against the
    // running test, but the caller goes on after the call.
    const VariablesListModel *model = list.listModel();
    // Row rectangles are in viewport coordinates, so a list scrolled down by 3000 has its first
    // row at -3000. Starting there lets the same sums serve any scroll position.
    const int top = -list.verticalScrollBar()->value();
    int y = top;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QRect rect = list.visualRect(model->index(row));
        int height = variables::rowLook::rowPitch;
        if (model->row(row).kind == VariablesListModel::Kind::Header)
            height = variables::VariableDelegate::headerHeight();
        else if (model->row(row).kind == VariablesListModel::Kind::NoMatches)
            height = variables::VariableDelegate::noMatchesHeight();
        QCOMPARE(rect.top(), y);
        QCOMPARE(rect.height(), height);
        QCOMPARE(rect.width(), list.viewport()->width());
        // A point lookup is asked only for rows that touch the viewport. Rows scrolled out of it
        // are checked by their rectangle alone.
        if (rect.intersects(list.viewport()->rect()))
            QCOMPARE(list.indexAt(rect.center()).row(), row);
        y += height;
    }
    // After the loop y is the lower edge of the last row, so a point there must find no row.
    QVERIFY(!list.indexAt(QPoint(10, y)).isValid());
    // The height of all rows is y - top, whatever the scroll position. Rows 1000 high in a
    // viewport of 380 must scroll by 620, and rows only 300 high must not scroll at all, hence the
    // floor of 0.
    QCOMPARE(list.verticalScrollBar()->maximum(), std::max(0, y - top - list.viewport()->height()));
}

QString readFile(const QString &path)
{
    // A file that can't be opened reads as an empty string, just like an empty file. The caller
    // notices, because it counts a line that must be in the text exactly once.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeFile(const QString &path, const QString &text)
{
    // Truncate drops the old content, so a shorter text leaves no tail of the longer one behind.
    // Zero bytes written counts as success, which lets an empty text through, while write() gives
    // -1 on failure. The file is closed as the object goes out of scope.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// Two minutes, as an upper bound only: the waiting macros poll and go on as soon as the condition
// holds. A fill in thousands of small slices can be slow on a loaded machine.
constexpr int fillTimeoutMs = 120000;

} // namespace

// No test relies on what another left behind: each one that needs a panel builds its own fixture.
// The one thing that outlives a fixture is the static fill pacing, and the tests that change it
// hold a PacedFill to put it back. A slot ending in _data supplies the rows its namesake is run
// with.
class tst_VariablesPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyState_data();
    void emptyState();
    void emptyStateButtons();
    void emptyStateFollowsTheFile();
    void groupedList_data();
    void groupedList();
    void headerTogglesGroup();
    void selectingAVariable();
    void renameThroughTheRow();
    void refusedRenameKeepsFieldOpen();
    void valueEditThroughTheRow();
    void typedValueSurvivesLeavingTheTab();
    void refusedValueLeavingTheTabSaysWhy();
    void swatchOpensColorPicker();
    void scrollRequest();
    void scrollRequestForCollapsedVariable();
    void dragReorders();
    void dragNeedsBlankSearch();
    void dragStartsOnAnEditedRow();
    void dropSlots_data();
    void dropSlots();
    void largeListFillsInWhole();
    void opensWithItsFirstScreen_data();
    void opensWithItsFirstScreen();
    void rowsLaidOutByKind_data();
    void rowsLaidOutByKind();
    void pageKeysMoveAScreen();
    void leavingALargeListFreesItOnLaterTurns();
    void noEmptyStateBeforeTheListIsWhole();
    void changeWhileFilling_data();
    void changeWhileFilling();
    void largeListMadeAgainWhileShownWhole_data();
    void largeListMadeAgainWhileShownWhole();
};

void tst_VariablesPanel::emptyState_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("offersRulesets");

    // The offer to make a ruleset depends on whether the file has any ruleset, not on whether it
    // has variables. In the second row .a exists, so only the new variable button remains.
    QTest::newRow("no rulesets") << QString() << u"This file is empty."_qs << true;
    QTest::newRow("rulesets without variables")
        << u".a{color:red}"_qs << u"This file has no variables yet."_qs << false;
}

void tst_VariablesPanel::emptyState()
{
    QFETCH(QString, css);
    QFETCH(bool, offersRulesets);
    VariablesPanelFixture fixture(css);
    QVERIFY(fixture.panel->isShowingEmptyState());
    // QTEST compares with the data column of that name, which is why "subtitle" is not fetched
    // above.
    QTEST(fixture.panel->findChild<QLabel *>(u"variablesEmptySubtitle"_qs)->text(), "subtitle");
    // The name is the last part of the fixture's default URL, whose path ends in site.css.
    QCOMPARE(fixture.panel->findChild<QLabel *>(u"variablesEmptyName"_qs)->text(), u"site.css"_qs);
    QCOMPARE(fixture.panel->emptyState()->newRulesetButton()->isVisible(), offersRulesets);
    QCOMPARE(fixture.panel->findChild<QWidget *>(u"rulesetsFeature"_qs)->isVisible(), offersRulesets);
    QVERIFY(fixture.panel->emptyState()->newVariableButton()->isVisible());
}

void tst_VariablesPanel::emptyStateButtons()
{
    // Braces are needed here: with parentheses around QString() this line would declare a function
    // instead of a fixture.
    VariablesPanelFixture fixture{QString()};
    QTest::mouseClick(fixture.panel->emptyState()->newRulesetButton(), Qt::LeftButton);
    // The canvas answers the request with its sheet and lowers the flag.
    QTRY_VERIFY(fixture.controller.state().showNewRulesetSheet);
    // Asking for the sheet must change nothing in the file. A ruleset would come only from what is
    // entered in the sheet.
    QVERIFY(!fixture.workspace.shouldShowNewRulesetSheet());
    QVERIFY(fixture.file->rulesets().isEmpty());

    QTest::mouseClick(fixture.panel->emptyState()->newVariableButton(), Qt::LeftButton);
    QVERIFY(fixture.controller.state().showNewVariableSheet);
    // With no ruleset to offer, the new variable is still aimed at ":root".
    QCOMPARE(fixture.controller.state().newVariableSelector, u":root"_qs);
}

void tst_VariablesPanel::emptyStateFollowsTheFile()
{
    VariablesPanelFixture fixture(u".a{color:red}"_qs);
    QVERIFY(fixture.panel->isShowingEmptyState());
    // addVariable() takes no selector of its own. The state names the ruleset that gets the
    // variable, so this has to be set first.
    fixture.controller.modifyState([](canvas::CanvasState &state) { state.newVariableSelector = u".a"_qs; });
    QCOMPARE(fixture.controller.addVariable(u"--x"_qs, u"1"_qs), canvas::EditResult::Accepted);
    QTRY_VERIFY(!fixture.panel->isShowingEmptyState());
    QCOMPARE(fixture.rows(), (QStringList{u"#.a (1 var)"_qs, u"--x: 1"_qs}));

    // Searching or collapsing everything keeps the list.
    fixture.setSearch(u"nothing like it"_qs);
    QVERIFY(!fixture.panel->isShowingEmptyState());

    const auto x = fixture.declaration(u"--x");
    // The search from above is still set. Once the last variable is gone, the empty state must win
    // over the no-matches line, since there is nothing left to search.
    fixture.editor().deleteVariable(x.id, x.rulesetId);
    QTRY_VERIFY(fixture.panel->isShowingEmptyState());
}

void tst_VariablesPanel::groupedList_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("collapseRoot");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("all") << QString() << false
                         << QStringList{u"#:root (2 vars)"_qs, u"--brand: #2f7cf6"_qs, u"--gap: 4px"_qs,
                                        u"#.card (1 var)"_qs, u"--radius: 8px"_qs};
    QTest::newRow("blank search") << u"  \t"_qs << false
                                  << QStringList{u"#:root (2 vars)"_qs, u"--brand: #2f7cf6"_qs, u"--gap: 4px"_qs,
                                                 u"#.card (1 var)"_qs, u"--radius: 8px"_qs};
    // Collapsing leaves the header and its full count in place and drops only the variable rows.
    QTest::newRow("collapsed group") << QString() << true
                                     << QStringList{u"#:root (2 vars)"_qs, u"#.card (1 var)"_qs, u"--radius: 8px"_qs};
    // The search text is trimmed and compared without regard to case, so " GAP " finds --gap. The
    // count falls to the matches, 1 of 2, and .card goes altogether because nothing in it matches.
    QTest::newRow("search") << u" GAP "_qs << false << QStringList{u"#:root (1 var)"_qs, u"--gap: 4px"_qs};
    QTest::newRow("no matches") << u" abc "_qs << false << QStringList{u"No matches for \"abc\""_qs};
    // The search looks at values too: "2f7" is part of #2f7cf6. The one match sits in the
    // collapsed group, so its header stays with a count of 1, and the no-matches line follows
    // because no variable row can be shown.
    QTest::newRow("every match collapsed")
        << u"2f7"_qs << true << QStringList{u"#:root (1 var)"_qs, u"No matches for \"2f7\""_qs};
}

void tst_VariablesPanel::groupedList()
{
    QFETCH(QString, search);
    QFETCH(bool, collapseRoot);
    VariablesPanelFixture fixture(u":root{--brand:#2f7cf6;--gap:4px} .card{--radius:8px;color:red} .x{color:blue}"_qs);
    // The group is collapsed before setSearch(), whose refresh then takes in both changes. That
    // refresh is needed even in the cases where the search text is empty.
    if (collapseRoot) {
        const model::RulesetId root = fixture.ruleset(u":root")->id();
        fixture.controller.modifyState([&root](canvas::CanvasState &state) { state.collapsedGroups.insert(root); });
    }
    fixture.setSearch(search);
    QTEST(fixture.rows(), "rows");
}

void tst_VariablesPanel::headerTogglesGroup()
{
    VariablesPanelFixture fixture(u":root{--a:1;--b:2} .c{--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.panel.get()));
    const model::RulesetId root = fixture.ruleset(u":root")->id();
    // 90 degrees stands for an open group and 0 for a collapsed one. The later check waits for its
    // angle, as the chevron need not be there yet when the rows have changed.
    QCOMPARE(fixture.list()->chevronAngle(root), 90.0);
    // Anywhere in the header, the space between selector and count too.
    fixture.click(fixture.list()->headerRect(root).center());
    // The click changes the state before it returns, so this needs no wait. The rows follow the
    // state on a later turn, so they do.
    QVERIFY(fixture.controller.state().collapsedGroups.contains(root));
    QTRY_COMPARE(fixture.rows(), (QStringList{u"#:root (2 vars)"_qs, u"#.c (1 var)"_qs, u"--c: 3"_qs}));
    QTRY_COMPARE(fixture.list()->chevronAngle(root), 0.0);

    fixture.click(fixture.list()->headerRect(root).center());
    // Two headers and three variables, as before the first click.
    QTRY_COMPARE(fixture.rows().size(), 5);
    QVERIFY(fixture.controller.state().collapsedGroups.isEmpty());
}

void tst_VariablesPanel::selectingAVariable()
{
    VariablesPanelFixture fixture(u":root{--a:1} .c{--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.panel.get()));
    const model::CSSRulesetPtr focused = fixture.ruleset(u".c");
    // The selected ruleset and the selected variable are kept side by side in the workspace.
    // Clicking a variable must set the second without clearing or replacing the first.
    fixture.workspace.setSelectedRuleset(focused);
    fixture.click(fixture.valueAt(u"--c"));
    const auto c = fixture.declaration(u"--c");
    QCOMPARE(fixture.workspace.selectedVariablePropertyId(), std::optional(c.id));
    QCOMPARE(fixture.workspace.selectedVariableRulesetId(), std::optional(c.rulesetId));
    QCOMPARE(fixture.workspace.selectedRuleset(), focused);
}

void tst_VariablesPanel::renameThroughTheRow()
{
    // --a is declared twice and used once through var(). A rename has to reach all three places,
    // or the rule for .c would refer to a name that no longer exists.
    VariablesPanelFixture fixture(u":root{--a:red} .c{color:var(--a)} .d{--a:blue}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(fixture.panel.get()));
    const auto a = fixture.declaration(u"--a");
    fixture.click(fixture.nameAt(u"--a"));
    variables::VariableRow *row = fixture.list()->rowWidget(a.id);
    QVERIFY(row && row->isRenamingName());
    QCOMPARE(fixture.list()->renamingId(), std::optional(a.id));
    QTRY_VERIFY(row->nameField()->hasFocus());

    // A rename begun on another row ends this one without a commit.
    fixture.click(fixture.nameAt(u"--a", 1));
    QVERIFY(!row->isRenamingName());
    QCOMPARE(fixture.file->rulesets().at(0)->properties().at(0).name, u"--a"_qs);

    fixture.click(fixture.nameAt(u"--a"));
    // The row widget is asked for again, not reused from above, since a rename on another row came
    // in between and the list decides which rows have widgets.
    row = fixture.list()->rowWidget(a.id);
    QTRY_VERIFY(row->nameField()->hasFocus());
    row->nameField()->selectAll();
    // The name is typed without its dashes, and the expected text shows that the commit adds them.
    QTest::keyClicks(row->nameField(), u"brand"_qs);
    QTest::keyClick(row->nameField(), Qt::Key_Return);
    // The file's text comes back with a semicolon after each last declaration even where the CSS
    // given had none. The expected strings in the other tests follow the same form.
    QCOMPARE(fixture.text(), u":root{--brand:red;} .c{color:var(--brand);} .d{--brand:blue;}"_qs);
    QVERIFY(!fixture.list()->renamingId());
    // Return in the name field commits the name and carries on to the value of the same row, so
    // the value can be typed next without the mouse.
    QTRY_VERIFY(row->valueField()->hasFocus());
    QTRY_COMPARE(fixture.rows().at(1), u"--brand: red"_qs);

    // Leaving the value field with Escape must add no undo step. The last action therefore is
    // still the rename, and a single undo takes back all three places.
    QTest::keyClick(row->valueField(), Qt::Key_Escape);
    QVERIFY(test::letOneTurnPass());
    QCOMPARE(fixture.undoManager.undoActionName(), u"Rename Variable"_qs);
    fixture.undoManager.undo();
    QCOMPARE(fixture.text(), u":root{--a:red;} .c{color:var(--a);} .d{--a:blue;}"_qs);
}

void tst_VariablesPanel::refusedRenameKeepsFieldOpen()
{
    VariablesPanelFixture fixture(u":root{--a:red}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(fixture.panel.get()));
    const auto a = fixture.declaration(u"--a");
    fixture.click(fixture.nameAt(u"--a"));
    variables::VariableRow *row = fixture.list()->rowWidget(a.id);
    QTRY_VERIFY(row->nameField()->hasFocus());
    row->nameField()->selectAll();
    // A brace can't be part of a custom property name. The refusal keeps the field open with the
    // text as typed, so it can be corrected, and neither the file nor the undo stack is touched.
    QTest::keyClicks(row->nameField(), u"--a{b"_qs);
    QTest::keyClick(row->nameField(), Qt::Key_Return);
    QVERIFY(row->isRenamingName());
    QCOMPARE(row->nameField()->text(), u"--a{b"_qs);
    QCOMPARE(fixture.list()->renamingId(), std::optional(a.id));
    QCOMPARE(fixture.text(), u":root{--a:red;}"_qs);
    QVERIFY(!fixture.undoManager.canUndo());
}

void tst_VariablesPanel::valueEditThroughTheRow()
{
    VariablesPanelFixture fixture(u":root{--gap:4px;--b:1}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(fixture.panel.get()));
    const auto gap = fixture.declaration(u"--gap");
    fixture.click(fixture.valueAt(u"--gap"));
    variables::VariableRow *row = fixture.list()->rowWidget(gap.id);
    QVERIFY(row && row->isEditingValue());
    QTRY_VERIFY(row->valueField()->hasFocus());
    // Shift with the Up key steps by ten and keeps the unit, 4px becoming 14px. The step reaches
    // the file at once, without Return.
    QTest::keyClick(row->valueField(), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(fixture.text(), u":root{--gap:14px;--b:1;}"_qs);
    QVERIFY(test::letOneTurnPass());
    row->valueField()->selectAll();
    // The spaces around the value are trimmed before it is stored, as the expected "2rem" shows.
    QTest::keyClicks(row->valueField(), u" 2rem "_qs);
    QTest::keyClick(row->valueField(), Qt::Key_Return);
    QCOMPARE(fixture.text(), u":root{--gap:2rem;--b:1;}"_qs);
    QTRY_COMPARE(fixture.rows().at(1), u"--gap: 2rem"_qs);
    QVERIFY(test::letOneTurnPass());
    QCOMPARE(fixture.undoManager.undoActionName(), u"Edit Variable"_qs);
    // The step by key and the typed value were made on separate turns of the event loop and are
    // separate undo steps. The first undo brings back 14px, the second 4px.
    fixture.undoManager.undo();
    fixture.undoManager.undo();
    QCOMPARE(fixture.text(), u":root{--gap:4px;--b:1;}"_qs);
    // The row follows the model.
    QTRY_COMPARE(row->localValue(), u"4px"_qs);
}

void tst_VariablesPanel::typedValueSurvivesLeavingTheTab()
{
    VariablesPanelFixture fixture(u":root{--gap:4px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(fixture.panel.get()));
    const auto gap = fixture.declaration(u"--gap");
    fixture.click(fixture.valueAt(u"--gap"));
    variables::VariableRow *row = fixture.list()->rowWidget(gap.id);
    QTRY_VERIFY(row->valueField()->hasFocus());
    row->valueField()->selectAll();
    QTest::keyClicks(row->valueField(), u"6px"_qs);
    // The frame drops the panel when another tab is chosen.
    fixture.tester.reset();
    // Return was never pressed, so the typed text exists only in the field. Destroying the panel
    // has to commit it, and the check comes with no turn of the event loop between, so a commit
    // put off until later would fail.
    fixture.panel.reset();
    QCOMPARE(fixture.text(), u":root{--gap:6px;}"_qs);
    QCOMPARE(fixture.undoManager.undoActionName(), u"Edit Variable"_qs);
}

// A refused value typed when another tab is chosen stores nothing, and says
// why where the field was.
void tst_VariablesPanel::refusedValueLeavingTheTabSaysWhy()
{
    VariablesPanelFixture fixture(u":root{--gap:4px}"_qs);
    // The tabs as the canvas stacks them: the cards' view and this one.
    QStackedWidget tabs;
    auto *cards = new QLineEdit(&tabs);
    tabs.addWidget(cards);
    tabs.addWidget(fixture.panel.get());
    tabs.setCurrentWidget(fixture.panel.get());
    tabs.resize(480, 400);
    tabs.show();
    tabs.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&tabs));
    const auto gap = fixture.declaration(u"--gap");
    fixture.click(fixture.valueAt(u"--gap"));
    variables::VariableRow *row = fixture.list()->rowWidget(gap.id);
    QTRY_VERIFY(row->valueField()->hasFocus());
    row->valueField()->selectAll();
    // The semicolon would end the declaration and start a second one, so this can't be stored as
    // one value.
    QTest::keyClicks(row->valueField(), u"red; color: blue"_qs);
    // Taken now, in global coordinates, because the field is gone by the time the message's place
    // is checked.
    const QPoint under = row->valueField()->mapToGlobal(QPoint(0, row->valueField()->height()));

    // The cards come back: the variables' view leaves the stack and goes.
    tabs.removeWidget(fixture.panel.get());
    fixture.tester.reset();
    fixture.panel.reset();
    QCOMPARE(fixture.text(), u":root{--gap:4px;}"_qs);
    // An empty action name means that the refused value left no undo step either.
    QCOMPARE(fixture.undoManager.undoActionName(), QString());
    auto *tip = qobject_cast<QLabel *>(velorin::look::shownRefusal());
    QVERIFY(tip);
    QVERIFY(tip->text().startsWith(u"\u201c--gap\u201d not changed"_qs));
    // The message has to line up with the field's left edge and start no higher than its lower
    // edge, although the field itself has been destroyed.
    QCOMPARE(tip->geometry().left(), under.x());
    QVERIFY(tip->geometry().top() >= under.y());
    tip->close();
}

void tst_VariablesPanel::swatchOpensColorPicker()
{
    VariablesPanelFixture fixture(u":root{--brand:#2f7cf6;--gap:4px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(fixture.panel.get()));
    const auto brand = fixture.declaration(u"--brand");
    const QRect rect = fixture.list()->variableRect(brand.id);
    // The geometry is asked for with a swatch this time, as the value is a colour. The other
    // helpers pass false and use only the text areas.
    fixture.click(variables::rowLook::rowGeometry(rect, true).swatch.center());
    variables::VariableRow *row = fixture.list()->rowWidget(brand.id);
    QVERIFY(row && row->swatch());
    QTRY_VERIFY(row->swatch()->holder()->popover);
    QTRY_VERIFY(row->swatch()->holder()->popover->isVisible());
    // A click on the swatch selects nothing and opens no field.
    QVERIFY(!fixture.workspace.selectedVariablePropertyId());
    QVERIFY(!row->isEditing());
    row->swatch()->holder()->popover->close();
}

void tst_VariablesPanel::scrollRequest()
{
    QString css = u":root{"_qs;
    for (int i = 0; i < 200; ++i)
        css += u"--v"_qs + QString::number(i) + u":1px;"_qs;
    VariablesPanelFixture fixture(css + u'}');
    QVERIFY(QTest::qWaitForWindowExposed(fixture.panel.get()));
    // Row 150 of 200 has more than a screen of rows on either side, so the list can bring it to
    // the middle. Near an end, the scroll range would stop it short.
    const model::DeclarationId target = fixture.declaration(u"--v150").id;
    fixture.controller.modifyState(
        [&target](canvas::CanvasState &state) { state.variableScrollToPropertyId = target; });
    // Clearing the request is how the panel tells that it has taken it. The scroll itself comes
    // later, so its result is waited for separately.
    QTRY_VERIFY(!fixture.controller.state().variableScrollToPropertyId);
    QTRY_VERIFY(qAbs(fixture.list()->variableRect(target).center().y() - fixture.viewport()->height() / 2)
                <= variables::rowLook::rowPitch);
}

void tst_VariablesPanel::scrollRequestForCollapsedVariable()
{
    QString css = u":root{"_qs;
    for (int i = 0; i < 100; ++i)
        css += u"--v"_qs + QString::number(i) + u":1px;"_qs;
    VariablesPanelFixture fixture(css + u"} .z{--z:1}"_qs);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.panel.get()));
    const model::RulesetId z = fixture.ruleset(u".z")->id();
    const model::DeclarationId target = fixture.declaration(u"--z").id;
    // Both changes go into one modification, so the panel meets the request with the group already
    // collapsed. It must drop such a request: no scroll, and the group stays as the user left it.
    fixture.controller.modifyState([&](canvas::CanvasState &state) {
        state.collapsedGroups.insert(z);
        state.variableScrollToPropertyId = target;
    });
    QTRY_VERIFY(!fixture.controller.state().variableScrollToPropertyId);
    // Past the moment the scroll would come, 50 ms after the request was
    // taken: a timer started now fires after it.
    bool past = false;
    // The timer's function writes to a local variable. Tying it to context, which is destroyed
    // before that variable, cancels the timer if the test returns early.
    QObject context;
    QTimer::singleShot(51, &context, [&past] { past = true; });
    QTRY_VERIFY(past);
    QCOMPARE(fixture.list()->verticalScrollBar()->value(), 0);
    QVERIFY(fixture.controller.state().collapsedGroups.contains(z));
}

void tst_VariablesPanel::dragReorders()
{
    VariablesPanelFixture fixture(u":root{--a:1;--b:2;--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.panel.get()));
    const auto a = fixture.declaration(u"--a");
    const QPoint start = fixture.list()->variableRect(a.id).center();
    fixture.sendMouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Five pixels are too few to count as a drag. This keeps a slightly shaky click from moving a
    // variable.
    fixture.sendMouse(QEvent::MouseMove, start + QPoint(0, 5), Qt::LeftButton);
    QVERIFY(!fixture.list()->draggingId());
    // Two rows and a bit down: before the third.
    fixture.sendMouse(QEvent::MouseMove, start + QPoint(0, 2 * variables::rowLook::rowPitch + 10), Qt::LeftButton);
    QCOMPARE(fixture.list()->draggingId(), std::optional(a.id));
    // Slots are counted with the dragged row still in its place: 0 is before --a, 1 before --b and
    // 2 before --c. Dropping --a at 2 therefore gives b, a, c.
    QCOMPARE(fixture.list()->dropTargetIndex(), std::optional(qsizetype(2)));
    fixture.sendMouse(QEvent::MouseButtonRelease, start + QPoint(0, 2 * variables::rowLook::rowPitch + 10),
                      Qt::NoButton);
    QVERIFY(!fixture.list()->draggingId());
    QVERIFY(!fixture.list()->dropTargetIndex());
    QCOMPARE(fixture.text(), u":root{--b:2;--a:1;--c:3;}"_qs);
    QCOMPARE(fixture.undoManager.undoActionName(), u"Move Variable"_qs);
    QTRY_COMPARE(fixture.rows().at(2), u"--a: 1"_qs);
}

void tst_VariablesPanel::dragNeedsBlankSearch()
{
    VariablesPanelFixture fixture(u":root{--a:1;--b:2;--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.panel.get()));
    // Every name contains a dash, so all three rows are still listed. Only the fact that the
    // search isn't blank can stop the drag, since part of a list gives no clear place to drop
    // into.
    fixture.setSearch(u"-"_qs);
    const QPoint start = fixture.list()->variableRect(fixture.declaration(u"--a").id).center();
    fixture.sendMouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    fixture.sendMouse(QEvent::MouseMove, start + QPoint(0, 100), Qt::LeftButton);
    QVERIFY(!fixture.list()->draggingId());
    fixture.sendMouse(QEvent::MouseButtonRelease, start + QPoint(0, 100), Qt::NoButton);
    QCOMPARE(fixture.text(), u":root{--a:1;--b:2;--c:3;}"_qs);
}

void tst_VariablesPanel::dragStartsOnAnEditedRow()
{
    // The row last edited keeps its widget; a press on it, outside its
    // fields, still starts a drag of the list.
    VariablesPanelFixture fixture(u":root{--a:1;--b:2;--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(fixture.panel.get()));
    const auto c = fixture.declaration(u"--c");
    fixture.click(fixture.valueAt(u"--c"));
    variables::VariableRow *row = fixture.list()->rowWidget(c.id);
    QTRY_VERIFY(row->valueField()->hasFocus());
    // Escape closes the field but leaves the row's widget on top of the painted list. Mouse
    // presses land on that widget first, which is the case tested here.
    QTest::keyClick(row->valueField(), Qt::Key_Escape);
    QVERIFY(!row->isEditing());
    QVERIFY(fixture.list()->rowWidget(c.id));

    const QPoint start = fixture.nameAt(u"--c");
    // Makes sure the press really meets the row widget and neither the bare viewport nor a field
    // inside the row.
    QCOMPARE(fixture.viewport()->childAt(start), row);
    QTest::mousePress(fixture.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Two rows up from the third place is the first, so --c ends up before --a.
    QTest::mouseMove(fixture.viewport(), start - QPoint(0, 2 * variables::rowLook::rowPitch));
    QCOMPARE(fixture.list()->draggingId(), std::optional(c.id));
    QTest::mouseRelease(fixture.viewport(), Qt::LeftButton, Qt::NoModifier,
                        start - QPoint(0, 2 * variables::rowLook::rowPitch));
    QCOMPARE(fixture.text(), u":root{--c:3;--a:1;--b:2;}"_qs);
}

void tst_VariablesPanel::dropSlots_data()
{
    QTest::addColumn<qsizetype>("flatIndex");
    QTest::addColumn<double>("dy");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("slot");
    // With a row pitch of 43, 21.5 is half a row. From index 3, half up gives 2.5 and half down
    // 3.5, and both round away from zero, to 3 and 4.
    QTest::newRow("half up rounds away from zero") << qsizetype(3) << -21.5 << qsizetype(5) << qsizetype(3);
    QTest::newRow("half down") << qsizetype(3) << 21.5 << qsizetype(5) << qsizetype(4);
    // A list of five has six slots, 0 to 5, the last one after the final row. A pointer dragged
    // far outside the list still gives one of them.
    QTest::newRow("far down clamps to the end") << qsizetype(3) << 1000.0 << qsizetype(5) << qsizetype(5);
    QTest::newRow("far up clamps to the start") << qsizetype(3) << -1000.0 << qsizetype(5) << qsizetype(0);
}

void tst_VariablesPanel::dropSlots()
{
    QFETCH(qsizetype, flatIndex);
    QFETCH(double, dy);
    QFETCH(qsizetype, count);
    QTEST(velorin::look::dropSlot(flatIndex, dy, variables::rowLook::rowPitch, count), "slot");
}

void tst_VariablesPanel::largeListFillsInWhole()
{
    // At 50 rulesets a slice, 2000 take 40 slices, so the fill can't be over by the time the
    // checks after construction run.
    const PacedFill paced(rulesetsPerSlice(50));
    VariablesPanelFixture fixture(manyVariables(2000, 10));
    const VariablesListModel *model = fixture.list()->listModel();
    // The first rows are there at once, the rest come on later turns.
    QVERIFY(fixture.panel->isFilling());
    QVERIFY(model->rowCount() > 0);
    QVERIFY(!fixture.panel->isShowingEmptyState());
    QCOMPARE(fixture.rows().first(), u"#.r0 (10 vars)"_qs);

    // Rows are only ever added while it fills: what is shown stays put.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(model, &QAbstractItemModel::rowsInserted);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.panel->isFilling(), fillTimeoutMs);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removals.size(), 0);
    QVERIFY(!insertions.isEmpty());
    // Each ruleset gives one header and ten variables, 22,000 rows in all.
    QCOMPARE(model->rowCount(), 2000 * 11);
    QVERIFY(eachVariableOnce(*model));
    QCOMPARE(fixture.rows(), rowsOf(fixture.variables.lists()));
}

void tst_VariablesPanel::opensWithItsFirstScreen_data()
{
    QTest::addColumn<QString>("search");

    QTest::newRow("all") << QString();
    // "-3" occurs in only one name of each ruleset, such as --v0-3, so a group gives two rows
    // instead of eleven. The first slice has to read several times as many rulesets to fill a
    // screen.
    QTest::newRow("search") << u"-3"_qs;
}

void tst_VariablesPanel::opensWithItsFirstScreen()
{
    QFETCH(QString, search);
    // However long the first slice may read, it ends once it has the rows of
    // a screen; the rest waits until let go.
    constexpr int hour = 3600 * 1000;
    const PacedFill paced({hour, hour, 0, true, 0});
    VariablesPanelFixture fixture(manyVariables(2000, 10));
    fixture.controller.modifyState([&search](canvas::CanvasState &state) { state.variableSearchText = search; });
    // The fixture's own panel was opened before the search was set. A new one is needed to see a
    // panel open with the search already in place.
    fixture.panel = std::make_unique<VariablesPanel>(&fixture.variables, nullptr);
    fixture.panel->resize(480, 400);
    fixture.panel->show();
    const VariablesListModel *model = fixture.list()->listModel();
    const QStringList whole = rowsOf(fixture.variables.lists());
    QVERIFY(fixture.panel->isFilling());
    const QStringList first = fixture.rows();
    QVERIFY(first.size() >= fixture.list()->rowsOnScreen());
    QVERIFY(first.size() < whole.size());
    // The first slice must be the beginning of the whole list, in the same order. Otherwise rows
    // already on screen would have to move when the rest arrives.
    QCOMPARE(first, whole.mid(0, first.size()));

    VariablesPanel::setFillPacing({});
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.panel->isFilling(), fillTimeoutMs);
    QVERIFY(eachVariableOnce(*model));
    QCOMPARE(fixture.rows(), whole);
}

void tst_VariablesPanel::rowsLaidOutByKind_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("scrollTo");

    QTest::newRow("groups at the top") << u".a{--x:1;--y:2} .b{color:red} .c{--z:3}"_qs << QString() << 0;
    QTest::newRow("scrolled into a long list") << manyVariables(40, 7) << QString() << 3000;
    // Far more than the list is high. The scroll bar cuts the value down to its maximum, which
    // puts the list at its end.
    QTest::newRow("scrolled to the end") << manyVariables(40, 7) << QString() << 1000000;
    QTest::newRow("no matches line") << u".a{--x:1}"_qs << u"nothing"_qs << 0;
    QTest::newRow("collapsed groups between") << manyVariables(6, 3) << u"v"_qs << 0;
}

void tst_VariablesPanel::rowsLaidOutByKind()
{
    QFETCH(QString, css);
    QFETCH(QString, search);
    QFETCH(int, scrollTo);

    VariablesPanelFixture fixture(css);
    // The collapsed groups have no column of their own, so this case is told by its name.
    // currentDataTag() gives a plain C string, and the QByteArray makes this compare the text and
    // not two pointers.
    if (QTest::currentDataTag() == QByteArray("collapsed groups between")) {
        fixture.controller.modifyState([&fixture](canvas::CanvasState &state) {
            state.collapsedGroups.insert(fixture.ruleset(u".r1")->id());
            state.collapsedGroups.insert(fixture.ruleset(u".r2")->id());
        });
    }
    fixture.setSearch(search);
    // Scrolling has to come after the search, whose refresh settles the rows. Before that, the
    // scroll range might still belong to other rows.
    fixture.list()->verticalScrollBar()->setValue(scrollTo);
    verifyLayout(*fixture.list());
    QVERIFY(fixture.list()->verticalScrollBar()->value() <= fixture.list()->verticalScrollBar()->maximum());
}

void tst_VariablesPanel::pageKeysMoveAScreen()
{
    VariablesPanelFixture fixture(manyVariables(30, 8));
    fixture.panel->refreshNow();
    variables::VariablesListView *list = fixture.list();
    // Focus that comes by keyboard makes the first variable current, which gives the page keys a
    // place to start from.
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    const auto first = fixture.declaration(u"--v0-0");
    QCOMPARE(list->currentVariable(), first.id);

    QTest::keyClick(list, Qt::Key_PageDown);
    const std::optional<model::DeclarationId> paged = list->currentVariable();
    QVERIFY(paged && *paged != first.id);
    // About a screen further down, and shown.
    const int moved = list->variableRect(*paged).top() + list->verticalScrollBar()->value()
        - (list->variableRect(first.id).top() + list->verticalScrollBar()->value());
    QVERIFY2(moved >= list->viewport()->height() - 2 * variables::rowLook::rowPitch
                 && moved <= list->viewport()->height() + 2 * variables::rowLook::rowPitch,
             qPrintable(QString::number(moved)));
    QVERIFY(list->viewport()->rect().contains(list->variableRect(*paged)));
    QCOMPARE(fixture.workspace.selectedVariablePropertyId(), paged);

    QTest::keyClick(list, Qt::Key_PageUp);
    QCOMPARE(list->currentVariable(), first.id);
    QTest::keyClick(list, Qt::Key_End);
    // Rulesets count from 0 to 29 and their variables from 0 to 7, so this is the last row of all.
    QCOMPARE(list->currentVariable(), fixture.declaration(u"--v29-7").id);
    QVERIFY(list->viewport()->rect().contains(list->variableRect(fixture.declaration(u"--v29-7").id)));
    verifyLayout(*list);
}

void tst_VariablesPanel::leavingALargeListFreesItOnLaterTurns()
{
    const QString css = manyVariables(2500, 10);
    VariablesPanelFixture fixture(css);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.panel->isFilling(), fillTimeoutMs);
    // Laid out while it filled, as when shown whole.
    verifyLayout(*fixture.list());
    const VariablesListModel *model = fixture.list()->listModel();
    QCOMPARE(model->rowCount(), 2500 * 11);

    // Left: the list goes at once, its rows on later turns, and the file
    // keeps every variable.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    // To the model's users the release is one reset to an empty list, done before the call
    // returns. Freeing 27,500 rows in that same call would hold up the change of tab.
    fixture.list()->release();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model->rowCount(), 0);
    fixture.panel.reset();
    // A single pass over the waiting events, so some of the old rows may still be waiting to be
    // freed when the new panel opens below.
    QCoreApplication::processEvents();
    QCOMPARE(fixture.file->customPropertyCount(), 25000);

    // Coming back while the last list is still being freed shows it all
    // again.
    fixture.panel = std::make_unique<VariablesPanel>(&fixture.variables, nullptr);
    fixture.panel->resize(480, 400);
    fixture.panel->show();
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.panel->isFilling(), fillTimeoutMs);
    QVERIFY(eachVariableOnce(*fixture.list()->listModel()));
    QCOMPARE(fixture.rows(), rowsOf(fixture.variables.lists()));
}

void tst_VariablesPanel::noEmptyStateBeforeTheListIsWhole()
{
    // Many rulesets without variables, and one at the end: far more than a
    // first slice reads, however quick the machine.
    QString css;
    for (int r = 0; r < 200000; ++r)
        css += u".r"_qs + QString::number(r) + u"{color:red;margin:0;padding:1px}"_qs;
    // The only variable is in the last of 200,001 rulesets. At 1000 a slice, it is not found
    // before the final slice, so the panel goes through nearly the whole fill with nothing to
    // show.
    css += u":root{--late:1}"_qs;
    const PacedFill paced(rulesetsPerSlice(1000));
    VariablesPanelFixture fixture(css);
    QVERIFY(fixture.panel->isFilling());
    // Not "no variables yet" while it may still find some.
    QVERIFY(!fixture.panel->isShowingEmptyState());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.panel->isFilling(), fillTimeoutMs);
    QVERIFY(!fixture.panel->isShowingEmptyState());
    QCOMPARE(fixture.rows(), (QStringList{u"#:root (1 var)"_qs, u"--late: 1"_qs}));
}

void tst_VariablesPanel::changeWhileFilling_data()
{
    QTest::addColumn<QString>("change");
    // A line the saved file holds exactly once, and a text it no longer holds.
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("gone");

    // The last ruleset is far from being read when the edit is made, the first is already on
    // screen. The two cases cover a fill that must pick up the new value later and one that must
    // correct a row it has already added.
    QTest::newRow("value edited beyond the rows shown")
        << u"edit last"_qs << u"--v1999-9: 42px;"_qs << u"--v1999-9: 9px"_qs;
    QTest::newRow("value edited among the rows shown") << u"edit first"_qs << u"--v0-0: 42px;"_qs << u"--v0-0: 0px"_qs;
    QTest::newRow("variable added") << u"add"_qs << u"--added: 7px;"_qs << QString();
    QTest::newRow("variable deleted") << u"delete"_qs << u"--v1500-4: 4px;"_qs << u"--v1500-3:"_qs;
    QTest::newRow("search typed") << u"search"_qs << u"--v1999-9: 9px;"_qs << QString();
    // The new file has two variables where the last one was, so the total changes as well, from
    // 20,000 to 20,001.
    QTest::newRow("another program wrote the file") << u"other program"_qs << u"--other: 1px;"_qs << u"--v1999-9:"_qs;
    QTest::newRow("tab left after an edit") << u"leave"_qs << u"--v1999-9: 42px;"_qs << u"--v1999-9: 9px"_qs;
}

void tst_VariablesPanel::changeWhileFilling()
{
    QFETCH(QString, change);
    QFETCH(QString, saved);
    QFETCH(QString, gone);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"tokens.css"_qs);
    const QString css = manyVariables(2000, 10);
    QVERIFY(writeFile(path, css));
    // The first slice shows 20 rulesets' rows, and the rest waits for the
    // change to be made.
    const PacedFill paced(rulesetsPerSlice(20, true));
    VariablesPanelFixture fixture(css, QUrl::fromLocalFile(path));
    QVERIFY(!fixture.file->save()); // the version on disk is the one read
    // Nothing may be waiting to be saved from the setup, so that the text read back at the end
    // differs from the start only by the change under test.
    QTRY_VERIFY(!fixture.file->hasPendingChanges());
    const VariablesListModel *model = fixture.list()->listModel();
    // The wait above has run the event loop, yet there are still just 20 headers with their 200
    // variables: the hold keeps the fill from going on by itself.
    QCOMPARE(model->rowCount(), 20 * 11);
    QVERIFY(fixture.panel->isFilling());

    if (change == u"edit last" || change == u"leave") {
        // The declaration comes from the file, so it is found although its row is not in the list
        // yet.
        const auto last = fixture.declaration(u"--v1999-9");
        QCOMPARE(fixture.editor().updateVariable(last.id, last.rulesetId, u"42px"_qs), canvas::EditResult::Accepted);
        // Dropping the panel in the middle of a fill must lose neither the edit nor the part of
        // the file that was not read yet.
        if (change == u"leave")
            fixture.panel.reset();
    } else if (change == u"edit first") {
        const auto first = fixture.declaration(u"--v0-0");
        QCOMPARE(fixture.editor().updateVariable(first.id, first.rulesetId, u"42px"_qs), canvas::EditResult::Accepted);
    } else if (change == u"add") {
        fixture.controller.modifyState([](canvas::CanvasState &state) { state.newVariableSelector = u".r3"_qs; });
        QCOMPARE(fixture.variables.addVariable(u"--added"_qs, u"7px"_qs), canvas::EditResult::Accepted);
    } else if (change == u"delete") {
        const auto doomed = fixture.declaration(u"--v1500-3");
        fixture.editor().deleteVariable(doomed.id, doomed.rulesetId);
    } else if (change == u"search") {
        // "v19" fits rulesets 19, 190 to 199 and 1900 to 1999, which is 111 groups. Most of them
        // lie beyond the rulesets read so far.
        fixture.controller.modifyState([](canvas::CanvasState &state) { state.variableSearchText = u"v19"_qs; });
    } else if (change == u"other program") {
        QString other = css;
        other.replace(u"--v1999-9: 9px;"_qs, u"--other: 1px; --more: 2px;"_qs);
        QVERIFY(writeFile(path, other));
        QVERIFY(fixture.file->reloadIfChangedOnDisk());
    }
    // Made while the list fills, in slices still.
    VariablesPanel::setFillPacing(rulesetsPerSlice(20));

    // In the "leave" case there is no panel, and the model pointer taken above went with it. Only
    // the saved file can be checked then.
    if (fixture.panel) {
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.panel->isFilling(), fillTimeoutMs);
        // Nothing left over from before the change, nothing twice, nothing
        // missing.
        QVERIFY(eachVariableOnce(*model));
        QCOMPARE(fixture.rows(), rowsOf(fixture.variables.lists()));
    }
    QVERIFY(!fixture.file->save());
    const QString written = readFile(path);
    // Exactly once: zero would mean that the change was lost, two that it was written twice.
    QCOMPARE(written.count(saved), 1);
    if (!gone.isEmpty())
        QVERIFY2(!written.contains(gone), qPrintable(gone));
    // Each declaration has one double dash in its name and the values have none, so counting them
    // counts the variables in the saved text. That is 20,001 after the add, 19,999 after the
    // delete and 20,000 after an edit.
    QCOMPARE(written.count(u"--"_qs), fixture.file->customPropertyCount());
}

void tst_VariablesPanel::largeListMadeAgainWhileShownWhole_data()
{
    QTest::addColumn<QString>("change");
    // Whether the rows shown stay, the rest added after them.
    QTest::addColumn<bool>("kept");

    // Folding, unfolding and searching change which rows there are, so the old list is replaced as
    // a whole. An edit of the last value leaves every row in its place and needs only that one
    // written again.
    QTest::newRow("group folded") << u"fold"_qs << false;
    QTest::newRow("group unfolded") << u"unfold"_qs << false;
    QTest::newRow("search typed") << u"search"_qs << false;
    QTest::newRow("search cleared") << u"clear"_qs << false;
    QTest::newRow("last value edited") << u"edit"_qs << true;
}

void tst_VariablesPanel::largeListMadeAgainWhileShownWhole()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);

    VariablesPanelFixture fixture(manyVariables(2000, 10));
    const auto r1 = fixture.ruleset(u".r1")->id();
    // Unfolding and clearing need a list that is already folded or searched, so that state is set
    // up and filled before any signal is counted.
    if (change == u"unfold")
        fixture.controller.modifyState([r1](canvas::CanvasState &state) { state.collapsedGroups.insert(r1); });
    else if (change == u"clear")
        fixture.setSearch(u"v19"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.panel->isFilling(), fillTimeoutMs);
    const QStringList before = fixture.rows();
    QCOMPARE(before, rowsOf(fixture.variables.lists()));

    // The new list is read 50 rulesets a slice, held after its first.
    const PacedFill paced(rulesetsPerSlice(50, true));
    const VariablesListModel *model = fixture.list()->listModel();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    if (change == u"fold" || change == u"unfold")
        fixture.variables.toggleGroup(r1);
    else if (change == u"search" || change == u"clear") {
        const QString text = change == u"search" ? u"v19"_qs : QString();
        fixture.controller.modifyState([&text](canvas::CanvasState &state) { state.variableSearchText = text; });
    } else {
        const auto last = fixture.declaration(u"--v1999-9");
        QCOMPARE(fixture.editor().updateVariable(last.id, last.rulesetId, u"42px"_qs), canvas::EditResult::Accepted);
    }
    // The change alone doesn't restart the fill. The panel takes it up on a later turn, hence the
    // wait.
    QTRY_VERIFY(fixture.panel->isFilling());
    // The list shown stays as it was while the new one is read.
    QCOMPARE(fixture.rows(), before);
    QCOMPARE(resets.size(), 0);

    VariablesPanel::setFillPacing(rulesetsPerSlice(50));
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.panel->isFilling(), fillTimeoutMs);
    // Whole, as the list derived at once.
    QCOMPARE(fixture.rows(), rowsOf(fixture.variables.lists()));
    QVERIFY(eachVariableOnce(*model));
    verifyLayout(*fixture.list());
    QCOMPARE(removals.size(), 0);
    // The replaced list arrives in one reset once it has been read whole, so the view goes from
    // the old rows to the new ones without a half-filled list between. The kept list gets no
    // reset, which would cost the view its place.
    QCOMPARE(resets.size(), kept ? 0 : 1);
    if (kept) {
        QVERIFY(!changes.isEmpty());
        QCOMPARE(fixture.rows().last(), u"--v1999-9: 42px"_qs);
    } else {
        // Guards against a change that did nothing, with which the comparisons above would pass as
        // well.
        QVERIFY(fixture.rows() != before);
    }
}

// Supplies main() with the QApplication that widgets need. The include below it is required
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_VariablesPanel)
#include "tst_variablespanel.moc"
