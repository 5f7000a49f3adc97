#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// The fonts, colours and marks the editor area's views share: the tool bar,
// the empty-file screen and the variables tab.
namespace velorin::canvas::look {

// The system font at pixelSize with weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The palette's text colour faded towards the window colour.
QColor secondaryText(const QPalette &palette);

// The accent: the palette's highlight.
QColor accent(const QPalette &palette);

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
