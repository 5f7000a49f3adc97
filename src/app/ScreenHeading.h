#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace velorin::app {

// The top of a screen without columns (the welcome and empty-folder
// screens): a centred column that starts with a stretch, then the mark
// (drawn by the screen into mark) over a large title; the screen adds its
// own lines to heading, and what follows to column.
struct ScreenHeading
{
    QVBoxLayout *column = nullptr;  // the screen's layout
    QVBoxLayout *heading = nullptr; // added to column by the screen when it is complete
    QLabel *mark = nullptr;
    QLabel *title = nullptr;
};

ScreenHeading makeScreenHeading(QWidget *screen, const QString &title);

} // namespace velorin::app
