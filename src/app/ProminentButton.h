#pragma once

#include <QPushButton>
#include <QString>

namespace velorin::app {

// The large accent-filled button that leads on from an empty screen: an icon
// of the application's set and a label, both at 14 px medium, 24 px of
// padding at the sides and 10 px above and below.
class ProminentButton : public QPushButton
{
    Q_OBJECT

public:
    ProminentButton(QString iconName, const QString &text, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Colours follow the palette, which changes with the desktop's theme.
    void applyLook();

    QString m_iconName;
};

} // namespace velorin::app
