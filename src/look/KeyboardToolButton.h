#pragma once

#include <QToolButton>

class QAbstractButton;
class QKeyEvent;

namespace velorin::look {

// Return or Enter without modifiers presses button, as Space does; true when
// the key was taken so.
bool clickOnReturn(QAbstractButton *button, QKeyEvent *event);

// A borderless tool button that the keyboard reaches by Tab (a click leaves
// the focus where it was): Space or Return presses it, and a ring in the
// accent colour shows it has the keyboard, which a raised-on-hover tool
// button of the platform's style does not show.
class KeyboardToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit KeyboardToolButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velorin::look
