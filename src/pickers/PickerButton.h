#pragma once

#include "PickerIcons.h"

#include <QToolButton>

namespace velorin::pickers {

class PopoverHolder;

// The small borderless icon button that a property row places beside a
// value to open an editor in a popover at the mouse; pressed from the
// keyboard (Space or Return), below the button with the keyboard in it. The row keeps the
// property name and value current; each click builds the editor afresh from
// them. The button owns its holder: a click closes the popover it opened
// before.
class PickerButton : public QToolButton
{
    Q_OBJECT

public:
    const QString &propertyName() const { return m_propertyName; }
    void setPropertyName(const QString &name) { m_propertyName = name; }
    const QString &currentValue() const { return m_currentValue; }
    void setCurrentValue(const QString &value) { m_currentValue = value; }

    PopoverHolder *holder() const { return m_holder; }

protected:
    PickerButton(PickerIcon icon, const QString &help, const QString &propertyName, const QString &currentValue,
                 QWidget *parent);

    // fromKeyboard: the button was pressed with a key.
    virtual void openPopover(bool fromKeyboard) = 0;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateIcon();

    PickerIcon m_icon;
    QString m_propertyName;
    QString m_currentValue;
    PopoverHolder *m_holder; // owned (child)
};

} // namespace velorin::pickers
