/*
 * Builds the shared top of a screen and hands back its layouts and labels for the caller to
 * complete; the screen must not have a layout yet, as the column is installed as its own.
 */
#include "ScreenHeading.h"

#include "AppLook.h"
#include "look/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velorin::app {

ScreenHeading makeScreenHeading(QWidget *screen, const QString &title)
{
    ScreenHeading parts;
    screen->setAutoFillBackground(true);
    screen->setBackgroundRole(QPalette::Window);
    parts.column = new QVBoxLayout(screen);
    parts.column->setContentsMargins(60, 0, 60, 0);
    parts.column->setSpacing(0);
    parts.column->addStretch(1);

    // Has no parent until the caller adds it to column, so the labels are given screen as their
    // parent directly.
    parts.heading = new QVBoxLayout;
    parts.heading->setSpacing(8);
    parts.mark = new QLabel(screen);
    parts.mark->setObjectName(QStringLiteral("mark"));
    parts.mark->setAlignment(Qt::AlignCenter);
    parts.heading->addWidget(parts.mark, 0, Qt::AlignHCenter);
    parts.title = new QLabel(title, screen);
    parts.title->setFont(velorin::look::systemFont(28, QFont::DemiBold));
    parts.heading->addWidget(parts.title, 0, Qt::AlignHCenter);
    return parts;
}

} // namespace velorin::app
