#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QWidget>

// Keys as a user presses them in a whole window, for the tests that walk it
// by keyboard.
namespace velorin::test {

// The key as a user types it: into the open popup, else the focused
// widget, else the active window.
inline void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

inline void typeText(const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClicks(target, text);
}

// The name a screen reader reads for the widget with the keyboard, empty
// when none has it. Where a key sends the keyboard is waited for by this
// name: the panel hands the keyboard on after a turn or two, later on a busy
// machine than a settled focus waits for.
inline QString focusName()
{
    const QWidget *focus = QApplication::focusWidget();
    return focus ? focus->accessibleName() : QString();
}

// Waits until the keyboard has come to rest, as a person does before the
// next key: on a widget, and on the same one for a little longer than the
// panel and the lists take to hand it on (50 ms).
inline bool focusSettled()
{
    QPointer<QWidget> last = QApplication::focusWidget();
    QElapsedTimer still;
    still.start();
    return QTest::qWaitFor([&] {
        if (QApplication::focusWidget() != last) {
            last = QApplication::focusWidget();
            still.restart();
        }
        return last && still.elapsed() >= 120;
    });
}

// Presses Tab once the keyboard has come to rest after the last key, until
// accept() holds for the focused widget; false after a round of the window
// without it.
template<typename Accept>
bool tabUntil(Accept accept)
{
    for (int press = 0; press < 40; ++press) {
        if (!focusSettled())
            return false;
        if (accept(QApplication::focusWidget()))
            return true;
        type(Qt::Key_Tab);
    }
    return false;
}

} // namespace velorin::test
