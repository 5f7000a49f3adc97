#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace velorin::test {

// Types text into widget as a user does: each character as a key press of
// its own, line breaks as Return; any character, not only Latin-1 ones (a
// character outside the Basic Multilingual Plane, a surrogate pair, is one
// key press).
inline void typeInto(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        const qsizetype units = ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString typed = text.sliced(i, units);
        i += units - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(widget, &release);
    }
}

// Plays a script of keys into widget: the arrows below stand for keys, and
// everything else is typed (as typeInto() types it).
//   ← → ↑ ↓   Left, Right, Up, Down
//   ⇐ ⇒       Shift+Left, Shift+Right (select by character)
//   ↞ ↠       Ctrl+Left, Ctrl+Right (by word)
//   ⇜ ⇝       Ctrl+Shift+Left, Ctrl+Shift+Right (select by word)
//   ⌫ ⌦       Backspace, Delete
//   ↤ ↦       Ctrl+Backspace, Ctrl+Delete (by word)
inline void playKeys(QWidget *widget, const QString &script)
{
    struct Key
    {
        char16_t mark;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static const Key keys[] = {
        {u'←', Qt::Key_Left, Qt::NoModifier},
        {u'→', Qt::Key_Right, Qt::NoModifier},
        {u'↑', Qt::Key_Up, Qt::NoModifier},
        {u'↓', Qt::Key_Down, Qt::NoModifier},
        {u'⇐', Qt::Key_Left, Qt::ShiftModifier},
        {u'⇒', Qt::Key_Right, Qt::ShiftModifier},
        {u'↞', Qt::Key_Left, Qt::ControlModifier},
        {u'↠', Qt::Key_Right, Qt::ControlModifier},
        {u'⇜', Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
        {u'⇝', Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
        {u'⌫', Qt::Key_Backspace, Qt::NoModifier},
        {u'⌦', Qt::Key_Delete, Qt::NoModifier},
        {u'↤', Qt::Key_Backspace, Qt::ControlModifier},
        {u'↦', Qt::Key_Delete, Qt::ControlModifier},
    };
    QString typed;
    const auto flush = [&] {
        typeInto(widget, typed);
        typed.clear();
    };
    for (const QChar ch : script) {
        const Key *found = nullptr;
        for (const Key &key : keys) {
            if (key.mark == ch.unicode())
                found = &key;
        }
        if (!found) {
            typed += ch;
            continue;
        }
        flush();
        QTest::keyClick(widget, found->key, found->modifiers);
    }
    flush();
}

} // namespace velorin::test
