/*
 * Gathers the palette's lists from Qt's colour dialog, the application's palette and the model's
 * CSS names. One builder makes each kind of list, and all() joins them in a fixed order on its
 * first call. Colours and translated titles are copied then, so a translator installed later does
 * not change the titles.
 */
#include "ColorLists.h"

#include "model/NamedColors.h"

#include <QApplication>
#include <QColorDialog>
#include <QMetaEnum>
#include <QPalette>

namespace velorin::pickers::ColorLists {

namespace {

// Opaque colours become #RRGGBB. Others become #AARRGGBB, alpha first, which is Qt's order and not
// that of CSS.
QString hexName(const QColor &color)
{
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
}

ColorList standard()
{
    ColorList list{QApplication::translate("ColorLists", "Standard"), {}};
    for (int i = 0; i < 48; ++i) {
        const QColor color = QColorDialog::standardColor(i);
        list.entries.append({hexName(color), color});
    }
    return list;
}

ColorList system()
{
    ColorList list{QApplication::translate("ColorLists", "System"), {}};
    const QPalette palette = QApplication::palette();
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (int i = 0; i < roles.keyCount(); ++i) {
        const auto role = static_cast<QPalette::ColorRole>(roles.value(i));
        // NoRole has a value below NColorRoles, so the range test alone would let it through as a
        // colour.
        if (role >= QPalette::NColorRoles || role == QPalette::NoRole)
            continue;
        list.entries.append({QString::fromLatin1(roles.key(i)), palette.color(QPalette::Active, role)});
    }
    return list;
}

ColorList custom()
{
    ColorList list{QApplication::translate("ColorLists", "Custom"), {}};
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        list.entries.append(
            {QApplication::translate("ColorLists", "Custom %1").arg(i + 1), QColorDialog::customColor(i)});
    return list;
}

// The CSS named colours as stylesheet text reads them, so that a picked name
// shows the colour its name gives on the card; "transparent" is a keyword
// button of its own.
QList<ColorList> namedColors()
{
    QList<ColorList::Entry> entries;
    for (const model::NamedColors::Entry &named : model::NamedColors::all())
        entries.append({named.name.toString(), named.color().toQColor()});
    constexpr int pageSize = 60;
    // Rounds up, so a part-filled last page counts: 130 entries give (130 + 59) / 60 = 3 pages,
    // the last with 10. No entries give no page.
    const int pages = int((entries.size() + pageSize - 1) / pageSize);
    QList<ColorList> lists;
    for (int page = 0; page < pages; ++page) {
        ColorList list{QApplication::translate("ColorLists", "CSS Named Colors %1/%2").arg(page + 1).arg(pages), {}};
        list.entries = entries.mid(page * pageSize, pageSize);
        lists.append(list);
    }
    return lists;
}

} // namespace

const QList<ColorList> &all()
{
    static const QList<ColorList> lists = [] {
        QList<ColorList> result{standard(), system(), custom()};
        result.append(namedColors());
        return result;
    }();
    return lists;
}

} // namespace velorin::pickers::ColorLists
