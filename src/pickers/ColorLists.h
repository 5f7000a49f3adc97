#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace velorin::pickers {

// A named list of named colours, as the colour popover's palette pages
// through them.
struct ColorList
{
    struct Entry
    {
        QString name; // the swatch's tooltip
        QColor color;
    };

    QString name; // may be empty: the palette then titles it by position
    QList<Entry> entries;
};

namespace ColorLists {

// The palette's lists, in this order: "Standard" (the 48 standard colours
// of the colour dialog), "System" (the colour roles of the application's
// palette), "Custom" (the colour dialog's 16 custom colours) and the CSS
// named colours in pages of at most 60. Read once, on first use, and kept
// for the life of the process: lists that change later show their old
// colours until the next launch.
const QList<ColorList> &all();

} // namespace ColorLists

} // namespace velorin::pickers
