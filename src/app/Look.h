#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPalette>
#include <QStringView>
#include <QWidget>

// The application's colours, fonts and icons, taken from the system palette
// so that light and dark desktops both look right. Sizes are logical pixels.
namespace velorin::app::look {

// Qt 6.4 has no colour-scheme query: a dark window background means a dark
// desktop.
bool isDark(const QPalette &palette);
// The colour of buttons that lead on and of the application's marks.
QColor accentColor(const QPalette &palette);
// The text on an accent-filled button.
QColor onAccentColor(const QPalette &palette);
// Text that explains rather than names: the window text, faded.
QColor secondaryTextColor(const QPalette &palette);

// The system font at pixelSize with weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// The icon of the application's set named name (the file name under
// :/icons without ".svg"), drawn in color, logicalSize pixels square, sharp
// at devicePixelRatio.
QPixmap icon(QStringView name, const QColor &color, int logicalSize, qreal devicePixelRatio);

// The "{}"-style marks of the welcome and empty-folder screens: accent at the
// top-leading corner fading to 60 % opacity at the bottom-trailing one.
void applyMarkGradient(QPixmap &pixmap, const QColor &accent);

// Sets one colour of widget's own palette, leaving the rest to the system.
void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);

} // namespace velorin::app::look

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
