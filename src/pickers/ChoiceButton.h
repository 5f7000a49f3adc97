#pragma once

#include <QAbstractButton>

namespace velorin::pickers {

// A button that stands for one choice of a picker: a palette colour, a
// colour keyword. Besides Space, Return and the keypad's Enter click it, so a
// choice made from the keyboard is taken with the key that commits
// everywhere else in the editors.
class ChoiceButton : public QAbstractButton
{
    Q_OBJECT

public:
    using QAbstractButton::QAbstractButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace velorin::pickers
