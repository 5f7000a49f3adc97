/*
 * Stacks the property name, a one-pixel line and the option grid in a widget of fixed width. The
 * options come from FlexOptionGrid::optionsFor; the constructor hands onSelect on to the grid, so
 * picks do not pass through this class.
 */
#include "FlexPropertyPopover.h"

#include "FlexOptionGrid.h"
#include "PickerLook.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velorin::pickers {

FlexPropertyPopover::FlexPropertyPopover(const QString &propertyName, const QString &currentValue,
                                         std::function<void(const QString &)> onSelect, QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Flexbox"));
    setFixedWidth(248);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *title = new QLabel(propertyName, this);
    // Keeps a name containing markup from being shown as rich text, which QLabel would otherwise
    // detect.
    title->setTextFormat(Qt::PlainText);
    title->setFont(velorin::look::monospaceFont(11, QFont::DemiBold));
    title->setContentsMargins(12, 10, 12, 8);
    QPalette titleColors = title->palette();
    titleColors.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(titleColors));
    title->setPalette(titleColors);
    layout->addWidget(title);

    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    // A plain QWidget child fills itself with its Window colour only when this is set.
    line->setAutoFillBackground(true);
    QPalette lineColors = line->palette();
    lineColors.setColor(QPalette::Window, velorin::look::separatorColor(lineColors));
    line->setPalette(lineColors);
    layout->addWidget(line);

    const QList<FlexOptionGrid::Option> options = FlexOptionGrid::optionsFor(propertyName);
    // With no options m_grid stays null, and the widget shows just the name and the line.
    if (!options.isEmpty()) {
        m_grid = new FlexOptionGrid(options, FlexOptionGrid::columnsFor(propertyName), currentValue,
                                    std::move(onSelect), this);
        // These insets leave 224 of the 248 pixels: with gaps of 8, four columns of 50 or three of
        // about 69.
        m_grid->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(m_grid);
        // Opened from the keyboard, the keyboard starts on the option in use.
        if (OptionCell *selected = m_grid->selectedCell())
            setFocusProxy(selected);
    }
}

void FlexPropertyPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace velorin::pickers
