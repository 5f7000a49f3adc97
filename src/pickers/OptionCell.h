#pragma once

#include "FlexDiagrams.h"
#include "PickerIcons.h"

#include <QAbstractButton>

#include <variant>

namespace velorin::pickers {

// One option of a flexbox grid: a picture in a rounded box with the short
// label under it. The whole cell is one button; a click runs clicked().
// The cell names its keyword to assistive tools, while it shows the label,
// and reads as a radio button, checked while it is the value in use.
class OptionCell : public QAbstractButton
{
    Q_OBJECT

public:
    // A direction arrow or a diagram.
    using Picture = std::variant<PickerIcon, FlexDiagram>;

    OptionCell(const QString &keyword, const QString &label, bool selected, Picture picture, QWidget *parent = nullptr);

    // Makes QAccessible ask for the cells' interface; the constructor
    // calls it, before Qt can make one of its own. Once is enough.
    static void installAccessibility();

    const QString &keyword() const { return m_keyword; }
    const QString &label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    const Picture &picture() const { return m_picture; }
    // The picture's box, in the cell's coordinates.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_keyword;
    QString m_label;
    bool m_selected;
    Picture m_picture;
};

} // namespace velorin::pickers
