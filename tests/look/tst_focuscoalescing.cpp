#include "look/Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using namespace velorin;

namespace {

// What a screen reader is told: the focus events by the name of their node,
// and how many other events passed.
QStringList toldFocus;
int toldOthers = 0;

void hear(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus) {
        ++toldOthers;
        return;
    }
    QAccessibleInterface *node = event->accessibleInterface();
    toldFocus.append(node ? node->text(QAccessible::Name) : u"nothing"_qs);
}

// As Qt and the views tell: through the update handler, which offscreen
// (with no bridge) only the views' own road reaches.
void tellFocus(QObject *about)
{
    QAccessibleEvent event(about, QAccessible::Focus);
    look::accessibility::send(&event);
}

} // namespace

// Each move of the keyboard is told once, of the node that has the
// keyboard, whatever Qt and the views tell on the way.
class tst_FocusCoalescing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void oneMoveIsToldOnce_data();
    void oneMoveIsToldOnce();
    void itemsOfAMenuWithTheKeyboard();
    void otherEventsPassAtOnce();

private:
    QWidget m_window;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
    QLineEdit *m_elsewhere = nullptr; // a window of its own, as a menu is
};

void tst_FocusCoalescing::initTestCase()
{
    m_window.setAccessibleName(u"window"_qs);
    auto *layout = new QVBoxLayout(&m_window);
    m_first = new QLineEdit(&m_window);
    m_first->setAccessibleName(u"first"_qs);
    m_second = new QLineEdit(&m_window);
    m_second->setAccessibleName(u"second"_qs);
    layout->addWidget(m_first);
    layout->addWidget(m_second);
    m_elsewhere = new QLineEdit;
    m_elsewhere->setAccessibleName(u"elsewhere"_qs);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowActive(&m_window));
    look::accessibility::setSinkForTests(hear);
    look::accessibility::installFocusCoalescing();
}

// Each case starts with the keyboard on the first field, told.
void tst_FocusCoalescing::init()
{
    m_first->setFocus();
    QTRY_VERIFY(m_first->hasFocus());
    tellFocus(m_first);
    QTRY_VERIFY(!look::accessibility::isFocusHeld());
    toldFocus.clear();
    toldOthers = 0;
}

void tst_FocusCoalescing::cleanupTestCase()
{
    delete m_elsewhere;
    look::accessibility::setSinkForTests(nullptr);
}

void tst_FocusCoalescing::oneMoveIsToldOnce_data()
{
    QTest::addColumn<QStringList>("told"); // the nodes Qt and the views tell of, in one turn
    QTest::addColumn<QStringList>("heard");

    QTest::newRow("the item, then its container")
        << QStringList{u"second"_qs, u"window"_qs} << QStringList{u"second"_qs};
    QTest::newRow("the container, then the item")
        << QStringList{u"window"_qs, u"second"_qs} << QStringList{u"second"_qs};
    QTest::newRow("the same node twice") << QStringList{u"second"_qs, u"second"_qs} << QStringList{u"second"_qs};
    QTest::newRow("the node that had the keyboard before") << QStringList{u"first"_qs} << QStringList{u"second"_qs};
    QTest::newRow("a node apart from the keyboard's")
        << QStringList{u"second"_qs, u"elsewhere"_qs} << QStringList{u"elsewhere"_qs};
}

void tst_FocusCoalescing::oneMoveIsToldOnce()
{
    QFETCH(QStringList, told);
    QFETCH(QStringList, heard);
    const QHash<QString, QObject *> nodes = {
        {u"window"_qs, &m_window}, {u"first"_qs, m_first}, {u"second"_qs, m_second}, {u"elsewhere"_qs, m_elsewhere}};

    m_second->setFocus();
    QVERIFY(m_second->hasFocus());
    toldFocus.clear();
    for (const QString &node : std::as_const(told))
        tellFocus(nodes.value(node));
    // Held while the keyboard may still move on.
    QCoreApplication::processEvents();
    QCOMPARE(toldFocus, QStringList());
    QTRY_COMPARE(toldFocus, heard);

    // Told again later, the node told last is not heard twice.
    tellFocus(nodes.value(told.last()));
    QVERIFY(look::accessibility::isFocusHeld());
    QTRY_VERIFY(!look::accessibility::isFocusHeld());
    QCOMPARE(toldFocus, heard);
}

// A menu that has taken the keyboard names no item as its focus child: each
// item it tells of is heard by name, once.
void tst_FocusCoalescing::itemsOfAMenuWithTheKeyboard()
{
    QMenu menu;
    const QStringList items = {u"New Window"_qs, u"Open…"_qs, u"Save"_qs};
    for (const QString &item : items)
        menu.addAction(item);
    menu.popup(m_window.mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    menu.setFocus(Qt::PopupFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), &menu);
    QTRY_VERIFY(!look::accessibility::isFocusHeld());
    toldFocus.clear();

    const int moves[] = {0, 1, 2, 1};
    QStringList heard;
    for (const int index : moves) {
        QAccessibleEvent event(&menu, QAccessible::Focus);
        event.setChild(index);
        look::accessibility::send(&event);
        heard.append(items[index]);
        QTRY_COMPARE(toldFocus, heard);
    }
    menu.hide();
}

void tst_FocusCoalescing::otherEventsPassAtOnce()
{
    QAccessibleEvent renamed(m_first, QAccessible::NameChanged);
    look::accessibility::send(&renamed);
    QCOMPARE(toldOthers, 1);
}

QTEST_MAIN(tst_FocusCoalescing)
#include "tst_focuscoalescing.moc"
