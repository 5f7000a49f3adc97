#pragma once

#include "look/Fonts.h"
#include "look/Palette.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// The fonts, colours and marks the editor area's views share: the tool bar,
// the empty-file screen and the variables tab.
namespace velorin::canvas::look {

// The colours and fonts every view shares.
using velorin::look::accentColor;
using velorin::look::secondaryTextColor;
using velorin::look::systemFont;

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

} // namespace velorin::canvas::look
