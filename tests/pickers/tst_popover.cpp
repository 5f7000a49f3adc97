/*
 * Tests popovers on their own, apart from the picker buttons: the arithmetic of popoverPosition(),
 * the closed signal, and the two ways to open one, openFromKeyboard() and openAtMouse(). Both put
 * the popover into the caller's PopoverHolder but differ over one that is already there: the mouse
 * path closes it, the keyboard path only lets go of it. The holder's closeObserver is set while a
 * dismiss callback given to the keyboard path is still due. Contents are mostly plain widgets of a
 * fixed size, which makes positions and sizes predictable.
 */
#include "ShownWindows.h"

#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velorin::pickers;

// Makes the enum usable as a column type in the test table. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Popover::Edge)

namespace {

using velorin::test::isActive;

// A main window with two fields, active and shown.
struct Window
{
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // Both fields are null until show() has built them.
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;

    bool show()
    {
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        first = new QLineEdit;
        second = new QLineEdit;
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch();
        window->setCentralWidget(central);
        window->setGeometry(40, 40, 400, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }
};

// The widget is returned without a parent. Its fixed size lets a test work out the popover's size
// in advance.
QWidget *fixedContent(const QSize &size = QSize(120, 60))
{
    auto *content = new QWidget;
    content->setFixedSize(size);
    return content;
}

PopoverContentFactory makeFixedContent()
{
    return [](Popover &) { return fixedContent(); };
}

} // namespace

class tst_Popover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void position_data();
    void position();

    void closedOnce_data();
    void closedOnce();
    void followsTheContentsSize();

    void documentWindow();
    void keyboardOpensBelowTheFocusedField();
    void keyboardWithoutDocumentWindowDoesNothing();
    void keyboardTwiceReportsOnlyTheSecond();
    void keyboardReportsAfterTheHolderIsGone();
    void keyboardWithoutDismissObservesNothing();
    void mouseClosesThePreviousPopover();
    void keyboardGoesBackToTheOpener_data();
    void keyboardGoesBackToTheOpener();
};

// A row gives the anchor, the popover's size, the usable screen area and the preferred edge;
// position is the top left corner expected. Anchors are one pixel in size, and the gap beside them
// is 4.
void tst_Popover::position_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<Popover::Edge>("edge");
    QTest::addColumn<QPoint>("position");

    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 100);
    const auto at = [](int x, int y) { return QRect(x, y, 1, 1); };
    const Popover::Edge below = Popover::Edge::Below;
    const Popover::Edge leading = Popover::Edge::Leading;

    // x = 500 - 200 / 2 = 400 and y = 300 + 1 + 4 = 305.
    QTest::newRow("below, centred") << at(500, 300) << size << screen << below << QPoint(400, 305);
    // Below, it would end at 755 + 100 = 855, past 800, so it flips: 750 - 4 - 100 = 646.
    QTest::newRow("no room below: above") << at(500, 750) << size << screen << below << QPoint(400, 646);
    // Centring gives 20 - 100 = -80, moved to 0. In the next row 990 - 100 = 890 would end at
    // 1090, so x is pulled back to 800.
    QTest::newRow("at the left edge: shifted in") << at(20, 300) << size << screen << below << QPoint(0, 305);
    QTest::newRow("at the right edge: shifted in") << at(990, 300) << size << screen << below << QPoint(800, 305);
    // Below there are 150 - 61 = 89 pixels and above 60, both short of 100. The larger side wins,
    // and y moves from 65 up to 50 so that the bottom fits.
    QTest::newRow("room on neither side: the larger, shifted in")
        << at(500, 60) << size << QRect(0, 0, 1000, 150) << below << QPoint(400, 50);
    // Centring gives 500 - 600 = -100. No shift fits 1200 into 1000, so the left edge is kept on
    // the screen and the right one runs off it.
    QTest::newRow("wider than the screen: leading part shown")
        << at(500, 300) << QSize(1200, 100) << screen << below << QPoint(0, 305);
    // 1010 - 100 = 910 lies outside this area, which starts at 1000; the limit is the area's own
    // left edge and not 0.
    QTest::newRow("second screen") << at(1010, 100) << size << QRect(1000, 0, 800, 600) << below << QPoint(1000, 105);

    // x = 500 - 4 - 200 = 296, and y is centred on the anchor: 300 - 50 = 250.
    QTest::newRow("leading, centred") << at(500, 300) << size << screen << leading << QPoint(296, 250);
    QTest::newRow("no room leading: trailing") << at(100, 300) << size << screen << leading << QPoint(105, 250);
    QTest::newRow("leading at the bottom: shifted up") << at(500, 790) << size << screen << leading << QPoint(296, 700);
    // Leading has 120 pixels and trailing 300 - 121 = 179, so trailing is chosen and its x of 125
    // is pulled back to 100.
    QTest::newRow("leading, room on neither side")
        << at(120, 300) << size << QRect(0, 0, 300, 800) << leading << QPoint(100, 250);
}

void tst_Popover::position()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QRect, available);
    QFETCH(Popover::Edge, edge);
    QFETCH(QPoint, position);
    QCOMPARE(popoverPosition(anchor, size, available, edge), position);
}

void tst_Popover::closedOnce_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"close", "hide", "escape", "click outside", "delete", "window destroyed"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// However the popover goes away, closed has to be emitted exactly once: a second signal would run
// a caller's clean-up twice, and none would leave it waiting.
void tst_Popover::closedOnce()
{
    QFETCH(QString, how);
    Window window;
    QVERIFY(window.show());
    // The main window is the parent, so destroying the window takes the popover with it.
    QPointer<Popover> popover = new Popover(window.window.get());
    auto *field = new QLineEdit;
    popover->setContent(field);
    int reports = 0;
    QObject::connect(popover, &Popover::closed, this, [&reports] { ++reports; });
    popover->showAt(QRect(window.first->mapToGlobal(QPoint(10, 30)), QSize(1, 1)), Popover::Edge::Below);
    QVERIFY(isActive(popover));
    QTRY_COMPARE(QApplication::focusWidget(), field);

    if (how == u"close") {
        popover->close();
    } else if (how == u"hide") {
        popover->hide();
    } else if (how == u"escape") {
        QTest::keyClick(field, Qt::Key_Escape);
    } else if (how == u"click outside") {
        // A point 20 pixels beyond the popover's bottom right corner, turned into window
        // coordinates because the click is sent to the main window's own QWindow.
        const QPoint outside = window.window->mapFromGlobal(popover->geometry().bottomRight() + QPoint(20, 20));
        QTest::mouseClick(window.window->windowHandle(), Qt::LeftButton, {}, outside);
    } else if (how == u"delete") {
        delete popover;
    } else {
        window.window.reset();
    }

    QTRY_VERIFY(popover.isNull());
    QCOMPARE(reports, 1);
}

void tst_Popover::followsTheContentsSize()
{
    Window window;
    QVERIFY(window.show());
    auto *popover = new Popover(window.window.get());
    QWidget *content = fixedContent(QSize(100, 40));
    popover->setContent(content);
    popover->showAt(QRect(window.first->mapToGlobal(QPoint(10, 30)), QSize(1, 1)), Popover::Edge::Below);
    QVERIFY(isActive(popover));
    const int top = popover->geometry().top();
    // The popover is 2 pixels larger than its content each way: 100 × 40 gives 102 × 42, and later
    // 160 × 90 gives 162 × 92.
    QCOMPARE(popover->size(), QSize(102, 42));

    content->setFixedSize(160, 90);
    QTRY_COMPARE(popover->size(), QSize(162, 92));
    QCOMPARE(popover->geometry().top(), top); // still below its anchor
    popover->close();
}

void tst_Popover::documentWindow()
{
    // The qualified name is needed: inside this class a plain documentWindow would name the test
    // slot. With no window made yet the result is null.
    QCOMPARE(velorin::pickers::documentWindow(), nullptr);

    Window window;
    QVERIFY(window.show());
    QCOMPARE(velorin::pickers::documentWindow(), window.window.get());

    // A title-less tool window of the main window: the main window.
    auto *tool = new QWidget(window.window.get(), Qt::Tool | Qt::FramelessWindowHint);
    tool->setGeometry(500, 100, 50, 50);
    tool->show();
    QApplication::setActiveWindow(tool);
    QTRY_COMPARE(QApplication::activeWindow(), tool);
    QCOMPARE(velorin::pickers::documentWindow(), window.window.get());

    // No window active: the visible main window.
    QApplication::setActiveWindow(nullptr);
    QCOMPARE(velorin::pickers::documentWindow(), window.window.get());
}

void tst_Popover::keyboardOpensBelowTheFocusedField()
{
    Window window;
    QVERIFY(window.show());
    window.first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), window.first);

    PopoverHolder holder;
    QPointer<Popover> popover = openFromKeyboard(holder, makeFixedContent(), nullptr);
    QVERIFY(isActive(popover));
    QCOMPARE(holder.popover, popover);
    const QRect anchor = anchorBelow(*window.first);
    // bottom() of a QRect is its last row, so + 1 steps past it and + 4 is the gap.
    QCOMPARE(popover->geometry().top(), anchor.bottom() + 1 + 4);
    QCOMPARE(popover->geometry().left(), anchor.left() - popover->width() / 2);
    popover->close();
}

// No Window is made here. The request has to end before the factory is called, leaving the holder
// empty and counting no dismissal.
void tst_Popover::keyboardWithoutDocumentWindowDoesNothing()
{
    PopoverHolder holder;
    bool made = false;
    int dismissals = 0;
    Popover *popover = openFromKeyboard(
        holder,
        [&made](Popover &) {
            made = true;
            return fixedContent();
        },
        [&dismissals] { ++dismissals; });
    QCOMPARE(popover, nullptr);
    QVERIFY(!made);
    QVERIFY(!holder.popover);
    QVERIFY(!holder.closeObserver);
    QCOMPARE(dismissals, 0);
}

void tst_Popover::keyboardTwiceReportsOnlyTheSecond()
{
    Window window;
    QVERIFY(window.show());
    window.first->setFocus();
    PopoverHolder holder;
    int firstDismissals = 0;
    int secondDismissals = 0;
    QPointer<Popover> first = openFromKeyboard(holder, makeFixedContent(), [&] { ++firstDismissals; });
    QVERIFY(isActive(first));
    QVERIFY(holder.closeObserver);

    // From here the holder follows the second popover. Closing the first later must not clear the
    // observer that now belongs to the second, or the second dismissal would be lost.
    QPointer<Popover> second = openFromKeyboard(holder, makeFixedContent(), [&] { ++secondDismissals; });
    QVERIFY(isActive(second));
    QCOMPARE(holder.popover, second);
    // The first popover was forgotten, not closed; its close reports nothing.
    QVERIFY(first && first->isVisible());
    first->close();
    QTRY_VERIFY(first.isNull());
    QCOMPARE(firstDismissals, 0);
    QVERIFY(holder.closeObserver);

    second->close();
    QTRY_VERIFY(second.isNull());
    QCOMPARE(firstDismissals, 0);
    QCOMPARE(secondDismissals, 1);
    QVERIFY(!holder.closeObserver);
}

void tst_Popover::keyboardReportsAfterTheHolderIsGone()
{
    Window window;
    QVERIFY(window.show());
    // Made on the heap so that the test can destroy it while the popover is open; the dismiss
    // callback must not depend on it.
    auto holder = std::make_unique<PopoverHolder>();
    int dismissals = 0;
    QPointer<Popover> popover = openFromKeyboard(*holder, makeFixedContent(), [&] { ++dismissals; });
    QVERIFY(isActive(popover));
    holder.reset();
    QVERIFY(popover && popover->isVisible()); // destroying the holder does not close it
    popover->close();
    QTRY_VERIFY(popover.isNull());
    QCOMPARE(dismissals, 1);
}

void tst_Popover::keyboardWithoutDismissObservesNothing()
{
    Window window;
    QVERIFY(window.show());
    PopoverHolder holder;
    QPointer<Popover> popover = openFromKeyboard(holder, makeFixedContent(), nullptr);
    QVERIFY(isActive(popover));
    QVERIFY(!holder.closeObserver);
    popover->close();
    QTRY_VERIFY(popover.isNull());
}

void tst_Popover::mouseClosesThePreviousPopover()
{
    Window window;
    QVERIFY(window.show());
    PopoverHolder holder;
    QPointer<Popover> first = openAtMouse(holder, *window.second, makeFixedContent());
    QVERIFY(isActive(first));
    QSignalSpy firstClosed(first.data(), &Popover::closed);
    QPointer<Popover> second = openAtMouse(holder, *window.second, makeFixedContent());
    QVERIFY(second);
    // Compared without waiting: the first popover has reported its close by the time openAtMouse()
    // returns, while its deletion may come later.
    QCOMPARE(firstClosed.size(), 1);
    QVERIFY(isActive(second));
    QTRY_VERIFY(first.isNull());
    QCOMPARE(holder.popover, second);
    QVERIFY(!holder.closeObserver);
    second->close();
    QTRY_VERIFY(second.isNull());
}

void tst_Popover::keyboardGoesBackToTheOpener_data()
{
    QTest::addColumn<bool>("fromMouse");
    QTest::addColumn<bool>("byEscape"); // else closed by its editor (a pick)

    QTest::newRow("clicked open, Escape") << true << true;
    QTest::newRow("clicked open, picked") << true << false;
    QTest::newRow("opened from the keyboard, Escape") << false << true;
    QTest::newRow("opened from the keyboard, picked") << false << false;
}

// A click on a button does not give it the keyboard; the popover it opens
// does when it closes, and not the widget that had it before (the cards,
// where Delete deletes rulesets). Opened from the keyboard, the popover
// gives it back to the widget that had it.
void tst_Popover::keyboardGoesBackToTheOpener()
{
    QFETCH(bool, fromMouse);
    QFETCH(bool, byEscape);

    Window window;
    QVERIFY(window.show());
    // By mouse the focus starts in first while second is the opener, so a return to the former
    // focus would fail the last check. From the keyboard the focused field is itself the opener.
    QWidget *before = fromMouse ? window.first : window.second;
    before->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(before->hasFocus());
    PopoverHolder holder;
    QPointer<Popover> popover = fromMouse ? openAtMouse(holder, *window.second, makeFixedContent())
                                          : openFromKeyboard(holder, makeFixedContent(), nullptr);
    QVERIFY(isActive(popover));
    if (byEscape)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        popover->close();
    QTRY_VERIFY(popover.isNull());
    QTRY_COMPARE(QApplication::focusWidget(), window.second);
}

QTEST_MAIN(tst_Popover)
#include "tst_popover.moc"
