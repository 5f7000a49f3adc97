#include "AppFixture.h"
#include "FrameworkStylesheets.h"
#include "ScanWaiting.h"
#include "ScriptedAlerts.h"
#include "ShownWindows.h"
#include "TemporarySettings.h"

#include "Application.h"
#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"

#include "canvas/CanvasController.h"
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasToolBar.h"
#include "canvas/CardColumnView.h"
#include "canvas/CardListModel.h"
#include "canvas/NewRulesetSheet.h"
#include "canvas/NodeCanvasView.h"
#include "canvas/ToolbarTextField.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "model/CSSFile.h"
#include "pickers/BoxShadowPickerButton.h"
#include "pickers/BoxShadowPopover.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/ColorPaletteGrid.h"
#include "pickers/ColorPickerPopover.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"
#include "platform/UndoManager.h"
#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"
#include "variables/VariableRow.h"
#include "variables/VariableRowLook.h"
#include "variables/VariablesListView.h"
#include "variables/VariablesPanel.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

using namespace velorin;
using app::MainWindow;
using test::readFile;
using test::writeFile;

namespace {

using velorin::test::isActive;

// A small stylesheet written by hand, beside the framework's.
const QByteArray notesCss =
    ".note {\n    color: #333333;\n    box-shadow: none;\n}\n\n.note-title {\n    font-weight: 700;\n}\n";

// Each ruleset as "selector @media {name: value; ...}", in file order.
QStringList describe(const model::CSSRulesetList &rulesets)
{
    QStringList lines;
    for (const model::CSSRulesetPtr &ruleset : rulesets) {
        QStringList declarations;
        for (const model::CSSProperty &property : ruleset->properties())
            declarations.append(property.name + u": "_qs + property.value);
        lines.append(ruleset->selector() + u" @"_qs + ruleset->mediaQuery().value_or(QString()) + u" {"_qs
                     + declarations.join(u"; "_qs) + u'}');
    }
    return lines;
}

// How many pixels of image inside rect have exactly colour.
int pixelsOf(const QImage &image, const QRect &rect, const QColor &colour)
{
    int count = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                ++count;
        }
    }
    return count;
}

} // namespace

// One user's session in a real window, from opening a folder to quitting:
// the sidebar, the cards, the property panel with its visual editors, the
// variables tab, the sheets, undo and redo, saving and the quit prompt, all
// driven with the mouse and the keyboard. Each step builds on the last.
//
// The session works on a framework's reset stylesheet: Bootstrap's reboot
// when scripts/fetch-stylesheets installed it, else the stylesheet in
// tests/support (on CI, where the fetch ran, its absence fails). Both have
// the element rules the steps click (mark, h1 to h3, small) and a
// "--*-font-monospace" variable, used once.
class tst_Journey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void openTheFolder();
    void selectTheFileInTheSidebar();
    void editAValueOnACard();
    void undoAndRedoWithTheKeyboard();
    void editThreeCardsAtOnce();
    void addARulesetThroughItsSheet();
    void renameAVariable();
    void codeTabStep();
    void pickAColour();
    void pickAShadowPreset();
    void deleteCardsWithTheKeyboard();
    void saveWithTheKeyboard();
    void quitWithAnUnsavedFile();

private:
    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    workspace::Workspace &workspace() const { return *m_window->workspace(); }
    model::CSSFile &file() const { return *workspace().selectedFile(); }
    canvas::CanvasFrame *frame() const { return m_window->contentView()->mainDetailView()->canvasFrame(); }
    canvas::CardColumnView *column() const { return frame()->nodeCanvas()->cardColumn(); }
    properties::PropertyEditorView *panel() const { return m_window->findChild<properties::PropertyEditorView *>(); }
    platform::UndoManager &undo() const { return *m_window->undoManager(); }

    // The first ruleset of the shown file with selector, outside any media query.
    model::CSSRulesetPtr ruleset(const QString &selector) const;
    // The value of name in the shown file's ruleset selector.
    QString value(const QString &selector, const QString &name) const;
    // The panel's row of name in the ruleset the panel shows.
    properties::PropertyRowView *row(const QString &name) const;

    // Scrolls the card column as the user would until the card is in sight.
    bool scrollToCard(const model::RulesetId &id);
    bool clickCard(const QString &selector, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool clickFileInSidebar(const QString &name);
    // Clicks a row's value, types text over it and ends with key.
    bool editValue(const QString &name, const QString &text, Qt::Key key);
    // A key typed into the focused widget, else the window.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    velorin::test::TemporarySettings m_settings;
    QTemporaryDir m_dir;
    std::unique_ptr<app::Application> m_application;
    QPointer<MainWindow> m_window;
    int m_quitRequests = 0;
    bool m_ready = false;
    // Read from the stylesheet as the session meets them.
    QString m_markBackground;
    QString m_monospaceVariable;
    QString m_codeVariable;
};

void tst_Journey::initTestCase()
{
    QVERIFY(m_settings.isValid() && m_dir.isValid());
    test::resetSession();
    QString reboot = QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR "/bootstrap/dist/css/bootstrap-reboot.css");
    if (!QFileInfo::exists(reboot)) {
        if (test::fetchedStylesheetsRequired())
            QFAIL("the framework stylesheets are not fetched (scripts/fetch-stylesheets)");
        reboot = test::shippedFrameworkStylesheet();
    }
    qInfo("the session works on %s", qPrintable(reboot));
    QVERIFY(QDir().mkpath(path(u"site"_qs)));
    QVERIFY(QFile::copy(reboot, path(u"site/reboot.css"_qs)));
    QVERIFY(QFile::setPermissions(path(u"site/reboot.css"_qs), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeFile(path(u"site/notes.css"_qs), notesCss));
    m_application = std::make_unique<app::Application>();
    m_application->setQuitHandler([this] { ++m_quitRequests; });
    m_ready = true;
}

void tst_Journey::cleanupTestCase()
{
    m_application.reset();
    test::closeEverything();
}

model::CSSRulesetPtr tst_Journey::ruleset(const QString &selector) const
{
    for (const model::CSSRulesetPtr &candidate : file().rulesets()) {
        if (candidate->selector() == selector && !candidate->mediaQuery())
            return candidate;
    }
    return nullptr;
}

QString tst_Journey::value(const QString &selector, const QString &name) const
{
    const model::CSSRulesetPtr found = ruleset(selector);
    if (!found)
        return u"<no ruleset>"_qs;
    for (const model::CSSProperty &property : found->properties()) {
        if (property.name == name)
            return property.value;
    }
    return u"<no declaration>"_qs;
}

properties::PropertyRowView *tst_Journey::row(const QString &name) const
{
    const model::CSSRulesetPtr shown = workspace().selectedRuleset();
    if (!shown || !panel())
        return nullptr;
    for (const model::CSSProperty &property : shown->properties()) {
        if (property.name == name)
            return panel()->listView()->rowFor(property.id);
    }
    return nullptr;
}

bool tst_Journey::scrollToCard(const model::RulesetId &id)
{
    QScrollBar *bar = column()->verticalScrollBar();
    return QTest::qWaitFor([&] {
        const QRect body = column()->cardBodyRect(id);
        if (body.isEmpty())
            return false;
        if (column()->viewport()->rect().contains(body))
            return true;
        bar->setValue(bar->value() + body.top() - 40);
        return false;
    });
}

bool tst_Journey::clickCard(const QString &selector, Qt::KeyboardModifiers modifiers)
{
    const model::CSSRulesetPtr card = ruleset(selector);
    if (!card || !scrollToCard(card->id()))
        return false;
    const QRect body = column()->cardBodyRect(card->id());
    // Away from the centre, where a second quick click would rename.
    QTest::mouseClick(column()->viewport(), Qt::LeftButton, modifiers, QPoint(body.right() - 12, body.center().y()));
    // Time passes on purpose: a second click soon after would count as a
    // double click.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    return workspace().selectedRulesetIds().contains(card->id());
}

bool tst_Journey::clickFileInSidebar(const QString &name)
{
    sidebar::SidebarView *sidebar = m_window->findChild<sidebar::SidebarView *>();
    if (!sidebar)
        return false;
    const model::CSSFilePtr target = test::fileAt(workspace(), path(u"site"_qs), name);
    // The tree follows the workspace on the next turn of the event loop.
    QModelIndex index;
    if (!QTest::qWaitFor([&] {
            index = sidebar->model()->indexOfFile(target.get());
            return index.isValid() && !sidebar->treeView()->visualRect(index).isEmpty();
        }))
        return false;
    QTest::mouseClick(sidebar->treeView()->viewport(), Qt::LeftButton, {},
                      sidebar->treeView()->visualRect(index).center());
    return QTest::qWaitFor([&] { return workspace().selectedFile() == target; });
}

bool tst_Journey::editValue(const QString &name, const QString &text, Qt::Key key)
{
    properties::PropertyRowView *target = row(name);
    if (!target)
        return false;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->valueArea().center());
    if (!QTest::qWaitFor([&] { return target->valueField() && target->valueField()->hasFocus(); }))
        return false;
    target->valueField()->selectAll();
    QTest::keyClicks(target->valueField(), text);
    // Return while the suggestions show takes the chosen one; the next commits.
    if (key == Qt::Key_Return && target->valueField()->isMenuShown())
        QTest::keyClick(target->valueField(), Qt::Key_Return);
    QTest::keyClick(target->valueField(), key);
    return QTest::qWaitFor([&] { return !target || !target->isEditing(); });
}

void tst_Journey::type(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.data();
    QTest::keyClick(target, key, modifiers);
}

// The journey's steps run in order on one window; each one starts only when
// the ones before it passed.
#define JOURNEY_STEP()                                                                                                 \
    do {                                                                                                               \
        if (!m_ready)                                                                                                  \
            QSKIP("an earlier step failed or was skipped");                                                            \
        m_ready = false;                                                                                               \
    } while (false)
#define JOURNEY_STEP_PASSED() m_ready = true

void tst_Journey::openTheFolder()
{
    JOURNEY_STEP();
    m_window = m_application->openWindow(QUrl::fromLocalFile(path(u"site"_qs)), std::nullopt);
    QVERIFY(m_window);
    m_window->resize(1280, 800);
    QVERIFY(test::waitForScans(workspace()));
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(m_window->contentView()->content(), app::ContentView::Content::Split);
    QCOMPARE(workspace().files().size(), 2);
    JOURNEY_STEP_PASSED();
}

void tst_Journey::selectTheFileInTheSidebar()
{
    JOURNEY_STEP();
    QVERIFY(clickFileInSidebar(u"reboot.css"_qs));
    QTRY_COMPARE(frame()->nodeCanvas()->cardModel()->rulesets().size() > 50, true);
    QVERIFY(frame()->nodeCanvas()->cardColumn()->isVisible());
    JOURNEY_STEP_PASSED();
}

void tst_Journey::editAValueOnACard()
{
    JOURNEY_STEP();
    // The filter narrows the column to the card, and Escape gives it back.
    canvas::ToolbarTextField *filter = frame()->toolBar()->rulesetFilter();
    QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, u"mark"_qs);
    QTRY_COMPARE(frame()->nodeCanvas()->cardModel()->rulesets().size(), 1);
    QTest::keyClick(filter, Qt::Key_Escape);
    QTRY_VERIFY(frame()->nodeCanvas()->cardModel()->rulesets().size() > 50);

    QVERIFY(clickCard(u"mark"_qs));
    QCOMPARE(workspace().selectedRuleset(), ruleset(u"mark"_qs));
    QTRY_VERIFY(panel() && panel()->isVisible() && row(u"background-color"_qs));
    m_markBackground = value(u"mark"_qs, u"background-color"_qs);
    QVERIFY(m_markBackground.startsWith(u"var(--"));

    QVERIFY(editValue(u"background-color"_qs, u"#ff0000"_qs, Qt::Key_Tab));
    QCOMPARE(value(u"mark"_qs, u"background-color"_qs), u"#ff0000"_qs);
    QTRY_VERIFY(file().hasUnsavedChanges());

    // The card's preview fills with the new colour.
    const model::RulesetId mark = ruleset(u"mark"_qs)->id();
    QVERIFY(scrollToCard(mark));
    QTRY_VERIFY(pixelsOf(column()->viewport()->grab().toImage(), column()->cardBodyRect(mark), QColor(255, 0, 0))
                > 200);
    JOURNEY_STEP_PASSED();
}

void tst_Journey::undoAndRedoWithTheKeyboard()
{
    JOURNEY_STEP();
    const model::RulesetId mark = ruleset(u"mark"_qs)->id();
    // The focus went on to the panel's next field: the keys pass it.
    type(Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(value(u"mark"_qs, u"background-color"_qs), m_markBackground);
    QTRY_COMPARE(pixelsOf(column()->viewport()->grab().toImage(), column()->cardBodyRect(mark), QColor(255, 0, 0)), 0);
    QTRY_COMPARE(row(u"background-color"_qs)->localValue(), m_markBackground);

    // A typed edit, once undone, is not redone (the pickers' steps are,
    // below): the value is typed again.
    type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(value(u"mark"_qs, u"background-color"_qs), m_markBackground);
    QVERIFY(!undo().canRedo());
    QVERIFY(editValue(u"background-color"_qs, u"#ff0000"_qs, Qt::Key_Return));
    QCOMPARE(value(u"mark"_qs, u"background-color"_qs), u"#ff0000"_qs);
    QTRY_VERIFY(pixelsOf(column()->viewport()->grab().toImage(), column()->cardBodyRect(mark), QColor(255, 0, 0))
                > 200);
    JOURNEY_STEP_PASSED();
}

void tst_Journey::editThreeCardsAtOnce()
{
    JOURNEY_STEP();
    QVERIFY(clickCard(u"h1"_qs));
    QVERIFY(clickCard(u"h2"_qs, Qt::ControlModifier));
    QVERIFY(clickCard(u"h3"_qs, Qt::ControlModifier));
    QCOMPARE(workspace().selectedRulesetIds().size(), 3);

    QTRY_VERIFY(row(u"font-size"_qs));
    QVERIFY(row(u"font-size"_qs)->isMixedValue());
    const QStringList before{value(u"h1"_qs, u"font-size"_qs), value(u"h2"_qs, u"font-size"_qs),
                             value(u"h3"_qs, u"font-size"_qs)};
    QCOMPARE(before.size(), 3);
    QVERIFY(before.at(0) != before.at(1));

    QVERIFY(editValue(u"font-size"_qs, u"2rem"_qs, Qt::Key_Return));
    const QStringList after(3, u"2rem"_qs);
    const auto values = [this] {
        return QStringList{value(u"h1"_qs, u"font-size"_qs), value(u"h2"_qs, u"font-size"_qs),
                           value(u"h3"_qs, u"font-size"_qs)};
    };
    QTRY_COMPARE(values(), after);
    QTRY_VERIFY(!row(u"font-size"_qs)->isMixedValue());

    // One step undoes all three.
    QCOMPARE(undo().undoActionName(), u"Edit Property"_qs);
    type(Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(values(), before);
    QTRY_VERIFY(row(u"font-size"_qs) && row(u"font-size"_qs)->isMixedValue());
    JOURNEY_STEP_PASSED();
}

void tst_Journey::addARulesetThroughItsSheet()
{
    JOURNEY_STEP();
    const qsizetype count = file().rulesets().size();
    QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
    canvas::NewRulesetSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = frame()->newRulesetSheet()) && sheet->isVisible());
    QTRY_VERIFY(sheet->selectorField()->hasFocus());
    QTest::keyClicks(sheet->selectorField(), u".journey"_qs);
    QTest::keyClick(sheet->selectorField(), Qt::Key_Return);
    QTRY_VERIFY(!frame()->newRulesetSheet());
    QCOMPARE(file().rulesets().size(), count + 1);
    QVERIFY(ruleset(u".journey"_qs));
    QTRY_VERIFY(!column()->cardBodyRect(ruleset(u".journey"_qs)->id()).isEmpty());
    // A moment later the panel opens its add row for the new ruleset's first
    // declaration, coming back to the cards if another tab is shown by then.
    QTRY_VERIFY(panel() && panel()->listView()->addRow() && panel()->listView()->addRow()->isVisible());
    JOURNEY_STEP_PASSED();
}

void tst_Journey::renameAVariable()
{
    JOURNEY_STEP();
    QTest::mouseClick(frame()->toolBar()->tabButton(workspace::CanvasTab::Variables), Qt::LeftButton);
    variables::VariablesPanel *variablesPanel = nullptr;
    QTRY_VERIFY((variablesPanel = qobject_cast<variables::VariablesPanel *>(frame()->tabView())));
    variables::VariablesListView *list = variablesPanel->listView();

    canvas::ToolbarTextField *filter = frame()->toolBar()->variableFilter();
    // Closing the sheet leaves no window active on this platform; a window
    // manager gives the window back its activation, as the user's click does.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, u"monospace"_qs);

    // The first rule that declares it (the theme's, at the top).
    std::optional<model::DeclarationId> id;
    for (const model::CSSRulesetPtr &ruleset : file().rulesets()) {
        for (const model::CSSProperty &property : ruleset->properties()) {
            if (!id && property.name.startsWith(u"--") && property.name.endsWith(u"-font-monospace")) {
                id = property.id;
                m_monospaceVariable = property.name;
            }
        }
    }
    QVERIFY(id);
    m_codeVariable = m_monospaceVariable.chopped(QStringView(u"monospace").size()) + u"code"_qs;
    QTRY_VERIFY(!list->variableRect(*id).isEmpty());
    const QPoint name = variables::rowLook::rowGeometry(list->variableRect(*id), false).nameText.center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name);
    variables::VariableRow *variableRow = nullptr;
    QTRY_VERIFY((variableRow = list->rowWidget(*id)) && variableRow->nameField()->hasFocus());
    variableRow->nameField()->selectAll();
    QTest::keyClicks(variableRow->nameField(), m_codeVariable);
    QTest::keyClick(variableRow->nameField(), Qt::Key_Return);

    // The declaration and every reference carry the new name.
    QTRY_VERIFY(!file().generateCSS().contains(m_monospaceVariable));
    QCOMPARE(file().generateCSS().count(m_codeVariable), 2);
    QCOMPARE(undo().undoActionName(), u"Rename Variable"_qs);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Escape);
    QTest::mouseClick(frame()->toolBar()->tabButton(workspace::CanvasTab::Rulesets), Qt::LeftButton);
    QTRY_VERIFY(column()->isVisible());
    JOURNEY_STEP_PASSED();
}

void tst_Journey::codeTabStep()
{
    // The code tab puts its caret on the focused rule; a declaration typed
    // there is on that rule's card, and in the panel, back on the cards.
    JOURNEY_STEP();
    QVERIFY(clickCard(u"small"_qs));
    const model::RulesetId small = ruleset(u"small"_qs)->id();
    QTest::mouseClick(frame()->toolBar()->tabButton(workspace::CanvasTab::Code), Qt::LeftButton);
    QCOMPARE(workspace().canvasTab(), workspace::CanvasTab::Code);
    code::CodeEditorView *editor = nullptr;
    QTRY_VERIFY((editor = qobject_cast<code::CodeEditorView *>(frame()->codeTab())));
    tabs::CodeCursorBridge &bridge = m_window->canvasController()->codeCursorBridge();
    QTRY_COMPARE(bridge.rulesetAndPropAtCursor().rulesetId, std::optional(small));
    QTRY_VERIFY(editor->textView()->hasFocus());

    // The caret stands at the rule's selector: the end of that line is
    // inside its block.
    QTest::keyClick(editor->textView(), Qt::Key_End);
    QTest::keyClick(editor->textView(), Qt::Key_Return);
    QTest::keyClicks(editor->textView(), u"border: 2px dashed;"_qs);
    QTRY_COMPARE(value(u"small"_qs, u"border"_qs), u"2px dashed"_qs);
    QCOMPARE(ruleset(u"small"_qs)->id(), small);

    QTest::mouseClick(frame()->toolBar()->tabButton(workspace::CanvasTab::Rulesets), Qt::LeftButton);
    QTRY_VERIFY(column()->isVisible());
    QCOMPARE(workspace().selectedRuleset()->id(), small);
    QTRY_VERIFY(row(u"border"_qs));
    QTRY_VERIFY(!column()->cardBodyRect(small).isEmpty());
    JOURNEY_STEP_PASSED();
}

void tst_Journey::pickAColour()
{
    JOURNEY_STEP();
    QVERIFY(clickCard(u"mark"_qs));
    QTRY_VERIFY(row(u"background-color"_qs) && row(u"background-color"_qs)->colorSwatch());
    auto *swatch = qobject_cast<pickers::CSSColorPicker *>(row(u"background-color"_qs)->colorSwatch());
    QVERIFY(swatch);
    QTest::mouseClick(swatch, Qt::LeftButton);
    QPointer<pickers::Popover> popover = swatch->holder()->popover;
    QVERIFY(isActive(popover));
    auto *picker = qobject_cast<pickers::ColorPickerPopover *>(popover->content());
    QVERIFY(picker && !picker->paletteGrid()->swatches().isEmpty());
    pickers::PaletteSwatch *choice = picker->paletteGrid()->swatches().first();
    const QString picked = choice->hex();
    QVERIFY(picked != u"#ff0000");
    QTest::mouseClick(choice, Qt::LeftButton);
    QTRY_VERIFY(!popover || popover->hasClosed());
    QCOMPARE(value(u"mark"_qs, u"background-color"_qs), picked);

    // One step.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    type(Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(value(u"mark"_qs, u"background-color"_qs), u"#ff0000"_qs);
    type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(value(u"mark"_qs, u"background-color"_qs), picked);
    JOURNEY_STEP_PASSED();
}

void tst_Journey::pickAShadowPreset()
{
    JOURNEY_STEP();
    // On the other file, which stays unsaved until the quit.
    QVERIFY(clickFileInSidebar(u"notes.css"_qs));
    QTRY_VERIFY(ruleset(u".note"_qs) && !column()->cardBodyRect(ruleset(u".note"_qs)->id()).isEmpty());
    QVERIFY(clickCard(u".note"_qs));
    QTRY_VERIFY(row(u"box-shadow"_qs) && row(u"box-shadow"_qs)->editorButton());
    auto *button = qobject_cast<pickers::BoxShadowPickerButton *>(row(u"box-shadow"_qs)->editorButton());
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<pickers::Popover> popover = button->holder()->popover;
    QVERIFY(isActive(popover));
    auto *editor = qobject_cast<pickers::BoxShadowPopover *>(popover->content());
    QVERIFY(editor && editor->presetMenuButton());

    // The preset menu, clicked open and its item clicked. The menu runs its
    // own event loop until then.
    bool chosen = false;
    QTimer clicker;
    clicker.setInterval(20);
    connect(&clicker, &QTimer::timeout, this, [&] {
        QMenu *menu = editor->presetMenuButton()->menu();
        if (!menu || !menu->isVisible())
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == u"Soft") {
                clicker.stop();
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
    });
    clicker.start();
    QTest::mouseClick(editor->presetMenuButton(), Qt::LeftButton);
    QTRY_VERIFY(chosen);
    const QString shadow = u"0px 1px 3px 0px rgba(0, 0, 0, 0.10), 0px 1px 2px -1px rgba(0, 0, 0, 0.10)"_qs;
    QTRY_COMPARE(value(u".note"_qs, u"box-shadow"_qs), shadow);
    QTest::keyClick(popover, Qt::Key_Escape);
    QTRY_VERIFY(!popover || popover->hasClosed());

    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    type(Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(value(u".note"_qs, u"box-shadow"_qs), u"none"_qs);
    type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(value(u".note"_qs, u"box-shadow"_qs), shadow);
    // The flag follows the model on the next turn of the event loop.
    QTRY_VERIFY(file().hasUnsavedChanges());
    JOURNEY_STEP_PASSED();
}

void tst_Journey::deleteCardsWithTheKeyboard()
{
    JOURNEY_STEP();
    QVERIFY(clickFileInSidebar(u"reboot.css"_qs));
    QTRY_VERIFY(ruleset(u".journey"_qs) && ruleset(u"mark"_qs));
    QVERIFY(clickCard(u".journey"_qs));
    QVERIFY(clickCard(u"mark"_qs, Qt::ControlModifier));
    QCOMPARE(workspace().selectedRulesetIds().size(), 2);
    const qsizetype count = file().rulesets().size();
    QTRY_VERIFY(column()->hasFocus());
    QTest::keyClick(column(), Qt::Key_Delete);
    QTRY_COMPARE(file().rulesets().size(), count - 2);
    QVERIFY(!ruleset(u".journey"_qs) && !ruleset(u"mark"_qs));
    JOURNEY_STEP_PASSED();
}

void tst_Journey::saveWithTheKeyboard()
{
    JOURNEY_STEP();
    QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!file().hasUnsavedChanges());
    const QByteArray onDisk = readFile(path(u"site/reboot.css"_qs));
    QCOMPARE(QString::fromUtf8(onDisk), file().generateCSS());

    // Read again, it gives the same rulesets.
    const model::CSSFilePtr reloaded =
        model::CSSFile::load(QUrl::fromLocalFile(path(u"site/reboot.css"_qs)), QString::fromUtf8(onDisk));
    QCOMPARE(describe(reloaded->rulesets()), describe(file().rulesets()));
    QVERIFY(onDisk.contains(u"var(%1)"_qs.arg(m_codeVariable).toUtf8()));
    QVERIFY(!onDisk.contains("mark {"));
    JOURNEY_STEP_PASSED();
}

void tst_Journey::quitWithAnUnsavedFile()
{
    JOURNEY_STEP();
    const model::CSSFilePtr notes = test::fileAt(workspace(), path(u"site"_qs), u"notes.css"_qs);
    QVERIFY(notes->hasUnsavedChanges());
    test::ScriptedAlerts alerts;

    alerts.alertAnswers = {u"Cancel"_qs};
    QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_COMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().message, u"Save changes to \"notes.css\" before quitting?"_qs);
    QCOMPARE(m_quitRequests, 0);
    QVERIFY(m_window && m_window->isVisible());
    QCOMPARE(readFile(path(u"site/notes.css"_qs)), notesCss);

    alerts.alertAnswers = {u"Save"_qs};
    QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_COMPARE(m_quitRequests, 1);
    QCOMPARE(alerts.alertRequests.size(), 2);
    QVERIFY(readFile(path(u"site/notes.css"_qs)).contains("rgba(0, 0, 0, 0.10)"));
    QTRY_VERIFY(!notes->hasUnsavedChanges());
    JOURNEY_STEP_PASSED();
}

QTEST_MAIN(tst_Journey)
#include "tst_journey.moc"
