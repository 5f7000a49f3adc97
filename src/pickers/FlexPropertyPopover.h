#pragma once

#include <QWidget>

#include <functional>

namespace velorin::pickers {

class FlexOptionGrid;

// The flexbox option picker: the property name over the grid of its
// keywords (none for a name outside the six flexbox properties). One click
// on a cell reports its keyword through onSelect, also when it is the current
// value; the opener closes the popover. Always 248 pixels wide.
class FlexPropertyPopover : public QWidget
{
    Q_OBJECT

public:
    FlexPropertyPopover(const QString &propertyName, const QString &currentValue,
                        std::function<void(const QString &)> onSelect, QWidget *parent = nullptr);

    // Null for a property without a grid.
    FlexOptionGrid *grid() const { return m_grid; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FlexOptionGrid *m_grid = nullptr; // owned (child)
};

} // namespace velorin::pickers
