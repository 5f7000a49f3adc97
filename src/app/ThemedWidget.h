#pragma once

#include <QWidget>

namespace velorin::app {

// A widget that colours its parts from the palette: once when it is built,
// and again whenever the desktop's palette changes (light to dark, say).
// Subclasses build their children, then call lookReady().
class ThemedWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    virtual void applyLook() = 0;

    void lookReady()
    {
        m_lookReady = true;
        applyLook();
    }

    void changeEvent(QEvent *event) override;

private:
    bool m_lookReady = false; // palette changes arrive while the children are built, too
};

} // namespace velorin::app
