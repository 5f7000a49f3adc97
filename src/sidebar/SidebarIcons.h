#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The sidebar's small glyphs, drawn as vector shapes in one colour so they
// follow the palette and stay sharp at any scale.
namespace velorin::sidebar::SidebarIcons {

// A sheet of paper with a folded corner and text lines, in box.
void paintDocument(QPainter &painter, const QRectF &box, const QColor &color);
// A folder with a tab, in box.
void paintFolder(QPainter &painter, const QRectF &box, const QColor &color);

// A folder with a plus badge (the open-folder button).
QIcon folderWithPlus(const QColor &color);
// A plus sign (the New menu).
QIcon plus(const QColor &color);

} // namespace velorin::sidebar::SidebarIcons
