#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// The fonts, colours and marks the editor area's views share: the tool bar,
// the empty-file screen and the variables tab.
namespace velorin::canvas::canvasLook {

// The "{}" mark of the empty screens, in the accent fading to 60 % towards
// its lower right.
class BracesMark : public QWidget
{
    Q_OBJECT

public:
    explicit BracesMark(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
};

} // namespace velorin::canvas::canvasLook
