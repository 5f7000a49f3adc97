#pragma once

#include "ChoiceButton.h"
#include "ColorLists.h"

namespace velorin::pickers {

// One colour of the palette: a 20-pixel rounded swatch with the colour's
// name as tooltip. A click, Space or Return picks it. The palette grid lays
// these out ten to a row. Assistive technology reads it by spokenName().
class PaletteSwatch : public ChoiceButton
{
    Q_OBJECT

public:
    // The swatch's width and height, in logical pixels.
    static constexpr int side = 20;

    PaletteSwatch(const ColorList::Entry &entry, QWidget *parent = nullptr);

    // The name a person would read the colour by: the entry's name, its
    // words apart ("Highlighted Text"); for an entry named by its hex code,
    // the CSS name of that colour, else the colour described in words
    // before its hex code ("dark blue, #123456").
    static QString spokenName(const ColorList::Entry &entry);

    const ColorList::Entry &entry() const { return m_entry; }
    // The colour as CSS text: "#RRGGBB", or "#RRGGBBAA" when translucent.
    QString hex() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorList::Entry m_entry;
};

} // namespace velorin::pickers
