/*
 * Edits one number in a line edit beside a label or icon. m_value holds the full number while the
 * edit shows it through format(). User input arrives by Return, loss of focus or the Up and Down
 * keys, and a changed number ends in store(), which applies the minimum, updates the text and
 * emits committed(). setValue() changes the number without emitting.
 */
#include "NumberField.h"

#include "NumberText.h"
#include "PickerLook.h"

#include "model/DecimalNumber.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace velorin::pickers {

NumberField::NumberField(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    m_label = new QLabel(this);
    m_label->setFixedWidth(16);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(velorin::look::monospaceFont(10));
    QPalette labelColors = m_label->palette();
    labelColors.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(labelColors));
    m_label->setPalette(labelColors);
    layout->addWidget(m_label);

    m_edit = new QLineEdit(this);
    m_edit->setFont(velorin::look::monospaceFont(11));
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit->setTextMargins(0, 0, 0, 0);
    // Wide enough for "-100.5" in the row's columns; the
    // row has room to spare at this width.
    m_edit->setFixedWidth(42);
    m_edit->setText(format(m_value));
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    setFocusProxy(m_edit);

    // Return commits here and leaving the field commits again through eventFilter; the second call
    // finds the text unchanged and emits nothing.
    connect(m_edit, &QLineEdit::returnPressed, this, &NumberField::commitText);
}

NumberField::NumberField(const QString &label, QWidget *parent)
    : NumberField(parent)
{
    m_label->setText(label);
    m_edit->setAccessibleName(label);
}

NumberField::NumberField(PickerIcon icon, const QString &help, QWidget *parent)
    : NumberField(parent)
{
    m_label->setPixmap(
        iconPixmap(icon, velorin::look::secondaryTextColor(m_label->palette()), 10, devicePixelRatioF()));
    m_label->setToolTip(help);
    m_edit->setAccessibleName(help);
}

QString NumberField::format(double value)
{
    return formatNumber(value, 1);
}

// Takes the value as given, without applying the minimum. The text is set only when it differs,
// since setText drops the selection and moves the cursor to the end.
void NumberField::setValue(double value)
{
    m_value = value;
    const QString text = format(value);
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void NumberField::setMinimum(std::optional<double> minimum)
{
    m_minimum = minimum;
}

void NumberField::store(double number)
{
    if (m_minimum && number < *m_minimum)
        number = *m_minimum;
    // Stored before the signal, so a slot that reads the field finds the new number. The signal
    // goes out even when the minimum gives back the old one: with minimum 0, Down at 0 reports 0
    // again.
    m_value = number;
    m_edit->setText(format(number));
    Q_EMIT committed(number);
}

void NumberField::commitText()
{
    const QString text = m_edit->text();
    // Unchanged text stands for m_value itself, which may have more decimals
    // than it shows; reading it back would round the number.
    if (text == format(m_value))
        return;
    // Text that is no number is dropped and the last number shown again, without a signal.
    if (const std::optional<double> number = model::readNumber(text))
        store(*number);
    else
        m_edit->setText(format(m_value));
}

void NumberField::step(double amount)
{
    // Starts from what is typed, committed or not: with 20 in the edit, Shift and Up gives 30.
    // Unreadable text counts as m_value.
    const double start = model::readNumber(m_edit->text()).value_or(m_value);
    store(start + amount);
}

bool NumberField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const double amount = key->modifiers().testFlag(Qt::ShiftModifier) ? 10.0 : 1.0;
            if (key->key() == Qt::Key_Up) {
                step(amount);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                step(-amount);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Unlike the arrow keys, the event still goes on to the line edit, which has its own
            // focus handling to do.
            commitText();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NumberField::mousePressEvent(QMouseEvent *event)
{
    // A click on the label belongs to the field, not to the row around it.
    event->accept();
}

} // namespace velorin::pickers
