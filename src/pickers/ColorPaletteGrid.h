#pragma once

#include "ColorLists.h"
#include "PaletteSwatch.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QToolButton;

namespace velorin::pickers {

class ColorPickerModel;

// The palette of the colour popover: the colours of one list (at most its
// first 60), ten to a row, under a header that steps from list to list when
// there is more than one. The list shown is the model's palette index, so it
// stays chosen from one popover of a picker to the next. A click reports the
// colour's hex text through onPick and changes nothing. The arrow keys move
// the keyboard through the swatches as they stand, as in the flexbox grids:
// Left and Right along the row, Up and Down to the swatch above and below
// (the last one of a shorter row below); at the grid's edges they stay.
class ColorPaletteGrid : public QWidget
{
    Q_OBJECT

public:
    ColorPaletteGrid(ColorPickerModel *model, const QList<ColorList> &lists,
                     std::function<void(const QString &)> onPick, QWidget *parent = nullptr);

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QLabel *title() const { return m_title; }
    // Null when there is one list or none.
    QWidget *header() const { return m_header; }
    const QList<PaletteSwatch *> &swatches() const { return m_swatches; }

    // The list's name, or "Palette N" (counting from 1) for a list without one.
    static QString titleOf(const QList<ColorList> &lists, int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // The swatch an arrow key leads to from the one at index, else -1.
    int swatchAfterArrow(int index, int key) const;

    QPointer<ColorPickerModel> m_model; // not owned: the picker's
    QList<ColorList> m_lists;
    std::function<void(const QString &)> m_onPick;
    QWidget *m_header = nullptr;       // owned (child)
    QToolButton *m_previous = nullptr; // in m_header
    QToolButton *m_next = nullptr;     // in m_header
    QLabel *m_title = nullptr;         // in m_header
    QGridLayout *m_grid = nullptr;
    QList<PaletteSwatch *> m_swatches; // owned (children), in list order
    int m_shownIndex = -1;
};

} // namespace velorin::pickers
