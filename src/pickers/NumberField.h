#pragma once

#include "PickerIcons.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace velorin::pickers {

// The compact number input of the shadow editor's layer rows: a short label
// (a text, or an icon with a tooltip) beside a small text field. The number
// belongs to the caller, who sets it with setValue() and hears of the user's
// numbers through committed().
//
// The field commits on Return and when it loses focus, but only text the
// user changed: tabbing through the fields never rounds a number that shows
// with fewer decimals than it has. Text that is no number is replaced by the
// current number. Up and Down step the number by 1 (10 with Shift) from the
// number shown and commit at once. Every committed number is raised to the
// minimum when there is one.
class NumberField : public QWidget
{
    Q_OBJECT

public:
    NumberField(const QString &label, QWidget *parent = nullptr);
    NumberField(PickerIcon icon, const QString &help, QWidget *parent = nullptr);

    // The text shown for a number: a whole number as an integer ("4", "-3",
    // "0" for negative zero), any other with one decimal ("2.5", "3.0" for
    // 2.96).
    static QString format(double value);

    double value() const { return m_value; }
    // Shows value; the text changes only when it reads differently, also
    // while the field has focus. Commits nothing.
    void setValue(double value);

    std::optional<double> minimum() const { return m_minimum; }
    void setMinimum(std::optional<double> minimum);

    QLineEdit *lineEdit() const { return m_edit; }

Q_SIGNALS:
    // The user's number, already stored as value(); emitted once per commit
    // or step, also when the number did not change.
    void committed(double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    explicit NumberField(QWidget *parent);
    void commitText();
    void step(double amount);
    void store(double number);

    QLabel *m_label = nullptr;   // owned (child)
    QLineEdit *m_edit = nullptr; // owned (child)
    double m_value = 0.0;
    std::optional<double> m_minimum;
};

} // namespace velorin::pickers
