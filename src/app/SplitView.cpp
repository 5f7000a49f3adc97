#include "SplitView.h"

#include "platform/MainQueue.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>

namespace velorin::app {

SplitView::SplitView(QWidget *first, QWidget *second, Pane togglable, int initialWidth, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
    , m_togglable(togglable)
    , m_savedWidth(initialWidth)
{
    installAccessibility();
    setChildrenCollapsible(false);
    setHandleWidth(1);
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

namespace {

// A one-pixel divider in the palette's frame colour. Painted here rather
// than by a style sheet, which would hand every widget of the window to the
// slower style sheet style.
class DividerHandle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
    }
};

// Assistive technology reads the divider as a separator between the panes
// (Qt would call it a grip, which screen readers do not know).
QAccessibleInterface *accessibleDivider(const QString &, QObject *object)
{
    if (auto *handle = dynamic_cast<DividerHandle *>(object))
        return new QAccessibleWidget(handle, QAccessible::Separator, SplitView::tr("Divider"));
    return nullptr;
}

} // namespace

void SplitView::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleDivider);
        return true;
    }();
    Q_UNUSED(installed);
}

QSplitterHandle *SplitView::createHandle()
{
    return new DividerHandle(orientation(), this);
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
