#include "SidebarViewFixture.h"

#include "look/Contrast.h"

class tst_SidebarAccessibility : public SidebarViewFixture
{
    Q_OBJECT

private Q_SLOTS:
    void screenReaderReadsTheShownRowsInOrder();
    void onlyTheRowWithTheKeyboardSaysFocused();
    void aFolderRowWithTheKeyboardSaysSoAndShowsIt();
    void qtsOwnFocusEventsNameTheRowTheyMean();
};

namespace {

// The rows a screen reader reads under the tree, by name; "missing" or
// "misplaced" where a child is not where the tree says it is.
QStringList shownRowNames(QAccessibleInterface *tree)
{
    QStringList names;
    // Child 0 is the column header, hidden: QTreeView counts it in the
    // child numbers of its own events.
    for (int i = 1; i < tree->childCount(); ++i) {
        QAccessibleInterface *row = tree->child(i);
        if (!row)
            return {u"missing"_qs};
        if (tree->indexOfChild(row) != i || row->parent() != tree || row->role() != QAccessible::TreeItem)
            return {u"misplaced"_qs};
        names.append(row->text(QAccessible::Name));
    }
    return names;
}

// The names of the rows the focus events heard name.
QStringList heardFocus;

void hearFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface *node = event->accessibleInterface();
    heardFocus.append(node ? node->text(QAccessible::Name) : u"nothing"_qs);
}

} // namespace

void tst_SidebarAccessibility::screenReaderReadsTheShownRowsInOrder()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show(
        {{u"a.css"_qs, styles}, {u"sub/b.css"_qs, styles}, {u"sub/c.css"_qs, styles}, {u"z.css"_qs, styles}}));
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(sidebar.tree());
    QVERIFY(tree);
    QCOMPARE(tree->role(), QAccessible::Tree);
    QCOMPARE(tree->text(QAccessible::Name), u"Files"_qs);
    QAccessibleInterface *header = tree->child(0);
    QVERIFY(header);
    QCOMPARE(header->role(), QAccessible::ColumnHeader);
    QVERIFY(header->state().invisible);
    QCOMPARE(tree->indexOfChild(header), 0);

    // Folders first, as the tree shows them.
    const QStringList all{u"sub"_qs, u"b.css"_qs, u"c.css"_qs, u"a.css"_qs, u"z.css"_qs};
    QCOMPARE(shownRowNames(tree), all);
    QAccessibleInterface *folder = tree->child(1);
    QVERIFY(folder->state().expandable && folder->state().expanded);
    QVERIFY(!tree->child(4)->state().expandable);

    // A collapsed folder's files are not shown, and not read.
    sidebar.tree()->collapse(sidebar.row(u"sub"_qs));
    QCOMPARE(shownRowNames(tree), (QStringList{u"sub"_qs, u"a.css"_qs, u"z.css"_qs}));
    QVERIFY(folder->state().collapsed && !folder->state().expanded);
    QCOMPARE(tree->indexOfChild(folder), 1);
    sidebar.tree()->expand(sidebar.row(u"sub"_qs));
    QCOMPARE(shownRowNames(tree), all);

    // A file that comes is read where it shows; the rows after it move on.
    QAccessibleInterface *last = tree->child(5);
    sidebar.folder.workspace->createNewFile();
    QTRY_VERIFY(sidebar.row(u"untitled.css"_qs).isValid());
    QCOMPARE(shownRowNames(tree),
             (QStringList{u"sub"_qs, u"b.css"_qs, u"c.css"_qs, u"a.css"_qs, u"untitled.css"_qs, u"z.css"_qs}));
    QCOMPARE(tree->indexOfChild(last), 6);
    QCOMPARE(last->text(QAccessible::Name), u"z.css"_qs);
}

// Qt's own tree marks its current row focused wherever the keyboard is: a
// screen reader would find the file's row focused beside the card or text
// that holds the keyboard.
void tst_SidebarAccessibility::onlyTheRowWithTheKeyboardSaysFocused()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{u"a.css"_qs, styles}, {u"z.css"_qs, styles}}));
    QVERIFY(sidebar.activate());
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(sidebar.tree());
    sidebar.tree()->setCurrentIndex(sidebar.row(u"z.css"_qs));
    QAccessibleInterface *first = tree->child(1);
    QAccessibleInterface *current = tree->child(2);
    QCOMPARE(current->text(QAccessible::Name), u"z.css"_qs);
    QVERIFY(current->state().selected);

    auto *elsewhere = sidebar.view->findChild<QToolButton *>();
    QVERIFY(elsewhere);
    elsewhere->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());
    QVERIFY(!current->state().focused);
    QVERIFY(!tree->state().focused);

    heardFocus.clear();
    velorin::look::accessibility::setSinkForTests(hearFocus);
    const auto noSink = qScopeGuard([] { velorin::look::accessibility::setSinkForTests(nullptr); });
    sidebar.tree()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(sidebar.tree()->hasFocus());
    QVERIFY(current->state().focused);
    // The row holds the keyboard; the tree does not say so too.
    QVERIFY(!tree->state().focused);
    QCOMPARE(tree->focusChild(), current);
    // Told of once the tree has taken the focus (again, on a window
    // manager, when the window's activation brings the focus in once more).
    QTRY_VERIFY(!heardFocus.isEmpty());
    heardFocus.removeDuplicates();
    QCOMPARE(heardFocus, QStringList{u"z.css"_qs});

    QTest::keyClick(sidebar.tree(), Qt::Key_Up);
    QVERIFY(first->state().focused);
    QVERIFY(!current->state().focused);
    QCOMPARE(tree->focusChild(), first);
}

// A folder row is never selected, yet the keyboard stops on it as on a
// file: it says it can take the keyboard, and when it has it the row is
// marked on screen, in a colour that stands out from the tree.
void tst_SidebarAccessibility::aFolderRowWithTheKeyboardSaysSoAndShowsIt()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{u"sub/b.css"_qs, styles}, {u"a.css"_qs, styles}}));
    QVERIFY(sidebar.activate());
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(sidebar.tree());
    const QModelIndex folder = sidebar.row(u"sub"_qs);
    QAccessibleInterface *row = tree->child(1);
    QCOMPARE(row->text(QAccessible::Name), u"sub"_qs);
    QVERIFY(row->state().focusable);
    QVERIFY(!row->state().selectable);

    sidebar.tree()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(sidebar.tree()->hasFocus());
    sidebar.tree()->setCurrentIndex(sidebar.row(u"a.css"_qs));
    const QRect shown = sidebar.tree()->visualRect(folder);
    const QImage unmarked = sidebar.tree()->viewport()->grab(shown).toImage();
    sidebar.tree()->setCurrentIndex(folder);
    QVERIFY(row->state().focused && row->state().focusable);
    const QImage marked = sidebar.tree()->viewport()->grab(shown).toImage();
    QCOMPARE(marked.size(), unmarked.size());
    const QColor background = sidebar.tree()->viewport()->palette().color(QPalette::Window);
    double strongest = 1;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            if (marked.pixel(x, y) != unmarked.pixel(x, y))
                strongest = std::max(strongest, velorin::look::contrastRatio(marked.pixelColor(x, y), background));
        }
    }
    QVERIFY2(strongest >= velorin::look::glyphContrast, qPrintable(QString::number(strongest)));
}

// QTreeView tells of the current row by its own child number: the tree's
// interface must find the same row there. Only with a bridge listening
// (the desktop tier's run of this test) does Qt send those events.
void tst_SidebarAccessibility::qtsOwnFocusEventsNameTheRowTheyMean()
{
    if (!QAccessible::isActive())
        QSKIP("Qt tells of the tree's rows only while an accessibility bridge listens");
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{u"a.css"_qs, styles}, {u"sub/b.css"_qs, styles}, {u"z.css"_qs, styles}}));
    QVERIFY(sidebar.activate());
    sidebar.tree()->setCurrentIndex(sidebar.row(u"sub"_qs));
    sidebar.tree()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(sidebar.tree()->hasFocus());
    QVERIFY(letOneTurnPass());
    heardFocus.clear();
    QAccessible::installUpdateHandler(hearFocus);
    const auto noHandler = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(sidebar.tree(), Qt::Key_Down);
    QCOMPARE(heardFocus, (QStringList{u"b.css"_qs, u"a.css"_qs, u"z.css"_qs}));
}

QTEST_MAIN(tst_SidebarAccessibility)
#include "tst_sidebaraccessibility.moc"
