/*
 * Triggers the editing and stylesheet commands of a real window, by their actions and by keys, and
 * checks titles, enabled states and effects. Undo draws on two histories, that of the focused text
 * field and that of the window's UndoManager, and the field's is used up first. Commands meant for
 * the canvas or the property panel raise a request flag on the workspace, which the view that
 * answers it lowers again. Tables of rows give the cases, and the last test follows the window's
 * steps through a revert and the closing of the project.
 */
#include "WindowCommandsFixture.h"

#include "properties/LongValueField.h"

#include <QClipboard>

class tst_EditCommands : public WindowCommandsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void undoTitles_data();
    void undoTitles();
    void focusedTextFieldUndoesFirst_data();
    void focusedTextFieldUndoesFirst();
    void undoKeysPassAFieldWithNothingToUndo_data();
    void undoKeysPassAFieldWithNothingToUndo();
    void stylesheetCommands_data();
    void stylesheetCommands();
    void requestsAndTabs_data();
    void requestsAndTabs();
    void requestsWorkAgainOnceConsumed_data();
    void requestsWorkAgainOnceConsumed();
    void revertedOrClosedFilesLeaveNoUndo();
};

// Undoing the step moves its name from one title to the other: "Undo Edit Property" beside a bare
// "Redo" becomes a bare "Undo" beside "Redo Edit Property". The side with nothing to do is
// disabled.
void tst_EditCommands::undoTitles_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<bool>("undoFirst");
    QTest::addColumn<QString>("undoTitle");
    QTest::addColumn<bool>("undoEnabled");
    QTest::addColumn<QString>("redoTitle");
    QTest::addColumn<bool>("redoEnabled");

    QTest::newRow("named step") << u"Edit Property"_qs << false << u"Undo Edit Property"_qs << true << u"Redo"_qs
                                << false;
    QTest::newRow("named step undone") << u"Edit Property"_qs << true << u"Undo"_qs << false << u"Redo Edit Property"_qs
                                       << true;
    // A step without a name can still be undone, so the enabled state must not be read from the
    // title.
    QTest::newRow("unnamed step") << QString() << false << u"Undo"_qs << true << u"Redo"_qs << false;
}

void tst_EditCommands::undoTitles()
{
    QFETCH(QString, actionName);
    QFETCH(bool, undoFirst);

    MainWindow *window = windowOn(QStringLiteral("site"));
    const WindowCommands *commands = window->commands();
    QCOMPARE(commands->undoAction()->text(), u"&Undo"_qs);
    QVERIFY(!commands->undoAction()->isEnabled());
    QVERIFY(!commands->redoAction()->isEnabled());

    platform::UndoManager *manager = window->undoManager();
    int value = 1;
    // Each call stores the new value and registers a call that puts the old one back. A lambda
    // cannot name itself, so it is passed along as self. Here setValue(2) registers a return to 1;
    // undoing runs it, and the return to 2 registered meanwhile becomes the redo.
    const auto setValue = [manager, &value](int newValue, const auto &self) -> void {
        const int old = std::exchange(value, newValue);
        manager->registerUndo(&value, [&self, old] { self(old, self); });
    };
    setValue(2, setValue);
    if (!actionName.isEmpty())
        manager->setActionName(actionName);
    if (undoFirst) {
        commands->undoAction()->trigger();
        QCOMPARE(value, 1);
    }

    // The & marks the keyboard mnemonic in an action's text. It is removed so that the table can
    // hold plain titles.
    QTEST(QString(commands->undoAction()->text()).remove(u'&'), "undoTitle");
    QTEST(commands->undoAction()->isEnabled(), "undoEnabled");
    QTEST(QString(commands->redoAction()->text()).remove(u'&'), "redoTitle");
    QTEST(commands->redoAction()->isEnabled(), "redoEnabled");
}

void tst_EditCommands::focusedTextFieldUndoesFirst_data()
{
    QTest::addColumn<bool>("longValue"); // else a line edit

    QTest::newRow("line edit") << false;
    QTest::newRow("field of a long value") << true;
}

void tst_EditCommands::focusedTextFieldUndoesFirst()
{
    QFETCH(bool, longValue);
    MainWindow *window = windowOn(QStringLiteral("site"));
    // Only one of the two fields is made, and the other pointer stays null. Both classes offer
    // text(), but the test needs it behind one call, hence the lambda below that asks whichever
    // exists.
    auto *longField = longValue ? new velorin::properties::LongValueField(window) : nullptr;
    auto *lineEdit = longValue ? nullptr : new QLineEdit(window);
    QWidget *field = longField ? static_cast<QWidget *>(longField) : lineEdit;
    const auto text = [longField, lineEdit] { return longField ? longField->text() : lineEdit->text(); };
    field->show();
    window->activateWindow();
    // A widget gets the keyboard focus only in an active window, so activation is awaited before
    // the focus is set and checked.
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    bool undone = false;
    // The window's step is there before the typing, so an undo that passed over the field would
    // show at once by setting undone.
    window->undoManager()->registerUndo(this, [&undone] { undone = true; });
    window->undoManager()->setActionName(QStringLiteral("Edit Property"));
    QTest::keyClicks(field, QStringLiteral("a"));
    QCOMPARE(text(), u"a"_qs);

    // The Edit menu's items act on the field.
    window->commands()->selectAllAction()->trigger();
    // The clipboard can hold the whole text only if Select All reached the field as well, so the
    // comparison after this line covers both commands.
    window->commands()->copyAction()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"a"_qs);

    window->commands()->undoAction()->trigger();
    QCOMPARE(text(), QString());
    QVERIFY(!undone);

    // With the field's own history spent, the window's comes next.
    window->commands()->undoAction()->trigger();
    QVERIFY(undone);
}

void tst_EditCommands::undoKeysPassAFieldWithNothingToUndo_data()
{
    QTest::addColumn<bool>("fieldKnowsCtrlY"); // false: a field of the X11 key scheme
    QTest::addColumn<QString>("typed");        // into the field first
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QStringList>("log"); // of the window's steps

    const QKeyCombination undo(Qt::ControlModifier, Qt::Key_Z);
    const QKeyCombination redo(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    const QKeyCombination redoY(Qt::ControlModifier, Qt::Key_Y);
    QTest::newRow("undo, empty field") << true << QString() << undo << QString() << QStringList{u"undone"_qs};
    // The line edit takes "ab" back as one step, so a single Ctrl+Z empties it, and the window's
    // step stays untouched.
    QTest::newRow("undo, field with typing") << true << u"ab"_qs << undo << QString() << QStringList();
    // The log begins with "undone" because the test presses Ctrl+Z before any redo key. The field
    // has no history, so both keys reach the window.
    QTest::newRow("redo, empty field") << true << QString() << redo << QString()
                                       << QStringList{u"undone"_qs, u"redone"_qs};
    QTest::newRow("redo by Ctrl+Y, empty field")
        << true << QString() << redoY << QString() << QStringList{u"undone"_qs, u"redone"_qs};
    // Typing "ab", undoing and redoing all happen inside the field: it ends with "ab" again and
    // the window logs nothing.
    QTest::newRow("redo by Ctrl+Y, field with typing") << true << u"ab"_qs << redoY << u"ab"_qs << QStringList();
    // The field leaves Ctrl+Y to the window's redo, which must know that the
    // field's own undo just made something to redo.
    QTest::newRow("redo by Ctrl+Y, empty field without that key")
        << false << QString() << redoY << QString() << QStringList{u"undone"_qs, u"redone"_qs};
    QTest::newRow("redo by Ctrl+Y, field without that key, with typing")
        << false << u"ab"_qs << redoY << u"ab"_qs << QStringList();
}

// The keys, unlike the menu, first reach the focused field: one with no
// history of its own must not swallow them.
void tst_EditCommands::undoKeysPassAFieldWithNothingToUndo()
{
    QFETCH(bool, fieldKnowsCtrlY);
    QFETCH(QString, typed);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, fieldAfter);
    QFETCH(QStringList, log);

    MainWindow *window = windowOn(QStringLiteral("site"));
    // Both redo keys, whatever the platform's key scheme names: the X11
    // scheme has no Ctrl+Y, the offscreen platform's has both.
    for (const QKeySequence &redo : {QKeySequence(u"Ctrl+Shift+Z"_qs), QKeySequence(u"Ctrl+Y"_qs)})
        QVERIFY(window->commands()->redoAction()->shortcuts().contains(redo));
    QLineEdit *field = fieldKnowsCtrlY ? new QLineEdit(window) : new FieldWithoutCtrlY(window);
    field->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // A step whose undo registers its redo, as the pickers' do.
    QStringList steps;
    platform::UndoManager *manager = window->undoManager();
    // The step flips its direction each time. step(true) logs "undone" and registers step(false)
    // as the redo; running that logs "redone" and registers step(true) again. It is a named
    // std::function so that the registered lambda can refer back to it.
    std::function<void(bool)> step = [&](bool undoing) {
        steps.append(undoing ? u"undone"_qs : u"redone"_qs);
        manager->registerUndo(this, [&step, undoing] { step(!undoing); });
    };
    manager->registerUndo(this, [&step] { step(true); });
    manager->setActionName(QStringLiteral("Edit Color"));
    QTest::keyClicks(field, typed);

    // A redo key needs something undone before it. This Ctrl+Z goes the same way as the key under
    // test: to the field if it has typing to take back, else to the window.
    if (key != QKeyCombination(Qt::ControlModifier, Qt::Key_Z))
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier); // the undo to redo
    QTest::keyClick(field, key.key(), key.keyboardModifiers());
    QCOMPARE(field->text(), fieldAfter);
    QCOMPARE(steps, log);
    // The registered lambdas refer to step and steps, which end with this function while the
    // window's manager lives on. They were registered with this as their target, so one call
    // removes them.
    manager->removeAllActions(this);
}

// Three conditions show in the rows. The file commands need a selected stylesheet, even an empty
// one; New Property needs a selected ruleset; the filter needs something to filter on the current
// tab. Its title follows the tab, and the Code tab, which has nothing to filter, shows the title
// for rulesets, disabled.
void tst_EditCommands::stylesheetCommands_data()
{
    QTest::addColumn<QByteArray>("content"); // of the only stylesheet; null: none
    QTest::addColumn<workspace::CanvasTab>("tab");
    QTest::addColumn<bool>("selectRuleset");
    QTest::addColumn<bool>("fileCommands"); // New Ruleset, New Variable, the tabs
    QTest::addColumn<bool>("newProperty");
    QTest::addColumn<QString>("filterTitle");
    QTest::addColumn<bool>("filterEnabled");

    using workspace::CanvasTab;
    const QString rulesets = QStringLiteral("Filter Rulesets");
    const QString variables = QStringLiteral("Filter Variables");
    QTest::newRow("no stylesheet") << QByteArray() << CanvasTab::Rulesets << false << false << false << rulesets
                                   << false;
    QTest::newRow("rulesets on the Rulesets tab")
        << QByteArray("a{color:red}") << CanvasTab::Rulesets << false << true << false << rulesets << true;
    QTest::newRow("no rulesets on the Rulesets tab")
        << QByteArray("") << CanvasTab::Rulesets << false << true << false << rulesets << false;
    QTest::newRow("ruleset selected") << QByteArray("a{color:red}") << CanvasTab::Rulesets << true << true << true
                                      << rulesets << true;
    QTest::newRow("no custom properties on the variables tab")
        << QByteArray("a{color:red}") << CanvasTab::Variables << false << true << false << variables << false;
    // The :root rule declares --accent, a custom property, which gives the variables tab something
    // to filter. The row before has only a plain color and leaves the filter disabled.
    QTest::newRow("custom property on the variables tab")
        << QByteArray("a{color:red}:root{--accent:red}") << CanvasTab::Variables << false << true << false << variables
        << true;
    QTest::newRow("code tab") << QByteArray(":root{--accent:red}") << CanvasTab::Code << false << true << false
                              << rulesets << false;
}

void tst_EditCommands::stylesheetCommands()
{
    QFETCH(QByteArray, content);
    QFETCH(workspace::CanvasTab, tab);
    QFETCH(bool, selectRuleset);

    // The test is for null and not for empty: QByteArray() writes no file at all, while
    // QByteArray("") writes an empty stylesheet that can still be selected. Without a file the
    // folder is made by hand, so that the window has something to open.
    if (!content.isNull())
        QVERIFY(test::writeFile(path(u"sheets/only.css"_qs), content));
    else
        QVERIFY(QDir().mkpath(path(u"sheets"_qs)));
    MainWindow *window = windowOn(QStringLiteral("sheets"));
    const workspace::WorkspacePtr workspace = window->workspace();
    // Confirms the row's premise before the commands are judged: a file is selected exactly when
    // one was written. The row that selects a ruleset relies on it, as it goes through
    // selectedFile().
    QCOMPARE(workspace->selectedFile() != nullptr, !content.isNull());
    workspace->setCanvasTab(tab);
    if (selectRuleset)
        workspace->setSelectedRuleset(workspace->selectedFile()->rulesets().first());

    const WindowCommands *commands = window->commands();
    QFETCH(bool, fileCommands);
    // These five actions have to agree on one condition, so one column serves them all, and the
    // action's text in the message tells which one differs.
    for (const QAction *action :
         {commands->newRulesetAction(), commands->newVariableAction(), commands->rulesetsTabAction(),
          commands->variablesTabAction(), commands->codeTabAction()})
        QVERIFY2(action->isEnabled() == fileCommands, qPrintable(action->text()));
    QTEST(commands->newPropertyAction()->isEnabled(), "newProperty");
    QTEST(QString(commands->filterAction()->text()).remove(u'&'), "filterTitle");
    QTEST(commands->filterAction()->isEnabled(), "filterEnabled");
}

void tst_EditCommands::requestsAndTabs_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("raised"); // the request flag, or empty
    QTest::addColumn<workspace::CanvasTab>("tab");

    using workspace::CanvasTab;
    // The window's canvas answers (and lowers) the requests for sheets and
    // the filter field at once; the property panel's is still waiting.
    QTest::newRow("New Ruleset") << u"newRulesetAction"_qs << QString() << CanvasTab::Rulesets;
    // This flag is expected to stay up after the trigger, unlike those of the other requests, so
    // it is the only one a row names.
    QTest::newRow("New Property") << u"newPropertyAction"_qs << u"addProperty"_qs << CanvasTab::Rulesets;
    QTest::newRow("New Variable") << u"newVariableAction"_qs << QString() << CanvasTab::Variables;
    QTest::newRow("Filter") << u"filterAction"_qs << QString() << CanvasTab::Rulesets;
    QTest::newRow("Variables") << u"variablesTabAction"_qs << QString() << CanvasTab::Variables;
    QTest::newRow("Code") << u"codeTabAction"_qs << QString() << CanvasTab::Code;
}

void tst_EditCommands::requestsAndTabs()
{
    QFETCH(QString, action);
    QFETCH(QString, raised);

    MainWindow *window = windowOn(QStringLiteral("site"));
    const workspace::WorkspacePtr workspace = window->workspace();
    // New Property is disabled without a selected ruleset, so one is selected for all rows alike.
    workspace->setSelectedRuleset(workspace->selectedFile()->rulesets().first());
    // The action is found by its object name, so the names in the table must stay the same as
    // those the window gives its actions.
    auto *item = window->findChild<QAction *>(action);
    QVERIFY(item);
    QVERIFY(item->isEnabled());

    item->trigger();

    // Each flag is compared with its own name, which also catches a command that raises the wrong
    // one. An empty name expects all four to be down.
    QCOMPARE(workspace->shouldShowNewRulesetSheet(), raised == u"newRuleset");
    QCOMPARE(workspace->shouldAddProperty(), raised == u"addProperty");
    QCOMPARE(workspace->shouldAddVariable(), raised == u"addVariable");
    QCOMPARE(workspace->shouldFocusSearch(), raised == u"focusSearch");
    QTEST(workspace->canvasTab(), "tab");

    // Going back from the Code tab gives the Rulesets command something to change; triggered on
    // its own tab it would prove nothing.
    if (action == u"codeTabAction") {
        window->commands()->rulesetsTabAction()->trigger();
        QCOMPARE(workspace->canvasTab(), workspace::CanvasTab::Rulesets);
    }
}

void tst_EditCommands::requestsWorkAgainOnceConsumed_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<workspace::CanvasTab>("tab");
    // The column holds a predicate, since each command shows its effect in a different field of
    // the canvas state.
    QTest::addColumn<std::function<bool(const canvas::CanvasState &)>>("answered");

    using canvas::CanvasState;
    using workspace::CanvasTab;
    // A column takes only values of exactly its own type, so the lambda is wrapped in
    // std::function, which deduces the signature from it.
    QTest::newRow("New Ruleset") << u"newRulesetAction"_qs << CanvasTab::Rulesets
                                 << std::function([](const CanvasState &state) { return state.showNewRulesetSheet; });
    QTest::newRow("New Variable") << u"newVariableAction"_qs << CanvasTab::Variables
                                  << std::function([](const CanvasState &state) { return state.showNewVariableSheet; });
    QTest::newRow("Filter") << u"filterAction"_qs << CanvasTab::Rulesets
                            << std::function([](const CanvasState &state) { return state.searchFocused; });
}

// The canvas lowers the requests it answers, so each command works again.
void tst_EditCommands::requestsWorkAgainOnceConsumed()
{
    QFETCH(QString, action);
    QFETCH(std::function<bool(const canvas::CanvasState &)>, answered);

    MainWindow *window = windowOn(QStringLiteral("site"));
    const workspace::WorkspacePtr workspace = window->workspace();
    canvas::CanvasController &canvas = *window->canvasController();
    auto *item = window->findChild<QAction *>(action);
    QVERIFY(item);

    // The second round is the point of the test: a flag left raised by the first would make
    // raising it again no change, and the canvas would not answer.
    for (int time = 0; time < 2; ++time) {
        // Back to a default state before each trigger, so that a true answer can come only from
        // this round and not from the sheet or focus of the one before.
        canvas.modifyState([](canvas::CanvasState &state) { state = canvas::CanvasState(); });
        item->trigger();
        QVERIFY(answered(canvas.state()));
        QTEST(workspace->canvasTab(), "tab");
        QVERIFY(!workspace->shouldShowNewRulesetSheet());
        QVERIFY(!workspace->shouldAddVariable());
        QVERIFY(!workspace->shouldFocusSearch());
    }
}

// The undo steps of a reverted file, or of the files of a closed folder,
// would put back rulesets the file no longer has.
void tst_EditCommands::revertedOrClosedFilesLeaveNoUndo()
{
    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(QStringLiteral("site"));
    const workspace::WorkspacePtr workspace = window->workspace();
    platform::UndoManager *undo = window->undoManager();
    canvas::CanvasController &canvas = *window->canvasController();
    const model::CSSFilePtr a = fileAt(*workspace, path(u"site"_qs), u"a.css"_qs);
    const model::CSSFilePtr b = fileAt(*workspace, path(u"site"_qs), u"b.css"_qs);
    QCOMPARE(workspace->selectedFile(), a);

    canvas.deleteRuleset(a->rulesets().first()->id());
    // A turn of the event loop passes after each edit, so that the deletion in a and the
    // duplication in b are separate steps. The revert has to drop the one and keep the other.
    QVERIFY(test::letOneTurnPass());
    workspace->setSelectedFile(b);
    canvas.duplicateRuleset(b->rulesets().first()->id());
    QVERIFY(test::letOneTurnPass());
    workspace->setSelectedFile(a);

    // The answer is queued first, because the revert asks through an alert and takes it from this
    // list.
    alerts.alertAnswers = {u"Revert"_qs};
    window->commands()->revertAction()->trigger();
    // The deletion left a with no ruleset, and the file on disk has one. The count returning to 1
    // shows that it was read again, which may take some turns of the event loop.
    QTRY_COMPARE(a->rulesets().size(), 1);
    QTRY_VERIFY(!a->hasUnsavedChanges());
    // Only b's step is left, and undoing it leaves a alone.
    QCOMPARE(undo->undoActionName(), u"Duplicate Ruleset"_qs);
    undo->undo();
    // One undo used up the history, so the deletion in a left no step behind. b had gone from one
    // ruleset to two and is back at one.
    QVERIFY(!undo->canUndo());
    QCOMPARE(a->rulesets().size(), 1);
    QCOMPARE(b->rulesets().size(), 1);

    // A new edit gives a unsaved changes and an undo step again, so that closing the project has
    // both a question to ask and a history to clear.
    canvas.duplicateRuleset(a->rulesets().first()->id());
    QVERIFY(test::letOneTurnPass());
    QVERIFY(undo->canUndo());
    // With unsaved changes in a, closing the project asks what to do with them. This answer drops
    // them and lets the closing go on.
    alerts.alertAnswers = {u"Don't Save"_qs};
    workspace->closeProject();
    // Both directions have to be empty: a redo kept after closing would act on files that are no
    // longer open, just as an undo would.
    QVERIFY(!undo->canUndo());
    QVERIFY(!undo->canRedo());
}

QTEST_MAIN(tst_EditCommands)
#include "tst_editcommands.moc"
