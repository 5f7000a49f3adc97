#include "SplitView.h"

#include "platform/MainQueue.h"

#include <QPointer>

namespace velorin::app {

SplitView::SplitView(QWidget *first, QWidget *second, Pane togglable, int initialWidth, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
    , m_togglable(togglable)
    , m_savedWidth(initialWidth)
{
    setChildrenCollapsible(false);
    setHandleWidth(1);
    // A one-pixel divider in the palette's frame colour.
    setStyleSheet(QStringLiteral("QSplitter::handle { background-color: palette(mid); }"));
    addWidget(first);
    addWidget(second);
    // The user may drag the togglable pane shut; the other keeps its
    // minimum width.
    setCollapsible(paneIndex(), true);
    setStretchFactor(paneIndex(), 0);
    setStretchFactor(1 - paneIndex(), 1);
    QList<int> initial = {10000, 10000};
    initial[paneIndex()] = initialWidth;
    setSizes(initial);
}

void SplitView::setPaneShown(bool shown)
{
    platform::postToMain(this, [this, shown] { setPaneCollapsed(!shown); });
}

void SplitView::hidePaneNow()
{
    if (isPaneCollapsed())
        return;
    setPaneCollapsed(true);
    refresh();
}

bool SplitView::isPaneCollapsed() const
{
    return pane()->isHidden() || sizes().value(paneIndex()) == 0;
}

void SplitView::setPaneCollapsed(bool collapsed)
{
    if (isPaneCollapsed() == collapsed)
        return;
    QWidget *widget = pane();
    if (collapsed) {
        // A pane that was never laid out keeps the width it was given.
        if (widget->width() > 0 && widget->isVisible())
            m_savedWidth = widget->width();
        widget->hide();
        return;
    }
    widget->show();
    const int saved = m_savedWidth;
    platform::postToMain(this, [this, saved] {
        const int rest = width() - saved - handleWidth();
        if (rest <= 0)
            return;
        QList<int> widths = {rest, rest};
        widths[paneIndex()] = saved;
        setSizes(widths);
    });
}

} // namespace velorin::app
