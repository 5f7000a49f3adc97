#include "PanelAccessibility.h"

#include "AddPropertyRow.h"
#include "ElidedLabel.h"
#include "MediaQueryRow.h"
#include "PropertyListView.h"
#include "PropertyRowView.h"
#include "WrappedTitle.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace velorin::properties::accessibility {

namespace {

// The list that shows item, when item is one of its rows.
PropertyListView *listOf(const QWidget *item)
{
    QWidget *content = item->parentWidget();
    QWidget *viewport = content ? content->parentWidget() : nullptr;
    auto *list = viewport ? qobject_cast<PropertyListView *>(viewport->parentWidget()) : nullptr;
    return list && list->widget() == content ? list : nullptr;
}

// The rows the list shows, top to bottom.
QList<QWidget *> shownRows(const PropertyListView *list)
{
    QList<QWidget *> rows;
    QWidget *content = list->widget();
    if (!content)
        return rows;
    for (QObject *child : content->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isHidden())
            continue;
        if (qobject_cast<PropertyRowView *>(widget) || qobject_cast<MediaQueryRow *>(widget)
            || qobject_cast<AddPropertyRow *>(widget))
            rows.append(widget);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return rows;
}

// A widget of the panel with a role of its own; one that holds the keyboard
// says it can.
class PanelWidgetAccessible : public QAccessibleWidget
{
public:
    PanelWidgetAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (state.focused)
            state.focusable = true;
        return state;
    }
};

// One row of the list: its parent is the list itself, not the scroll
// area's inner widgets, which the list leaves out.
class RowAccessible : public PanelWidgetAccessible
{
public:
    using PanelWidgetAccessible::PanelWidgetAccessible;

    QAccessibleInterface *parent() const override
    {
        if (PropertyListView *list = listOf(widget()))
            return QAccessible::queryAccessibleInterface(list);
        return PanelWidgetAccessible::parent();
    }
};

// A declaration's row: the panel puts the keyboard on it (after an edit,
// for the keys that act on the row), so it says it can take it.
class DeclarationAccessible : public RowAccessible
{
public:
    explicit DeclarationAccessible(PropertyRowView *row)
        : RowAccessible(row, QAccessible::ListItem)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = RowAccessible::state();
        state.focusable = true;
        return state;
    }
};

// The media row: a button that asks for the media query sheet.
class MediaRowAccessible : public RowAccessible
{
public:
    explicit MediaRowAccessible(MediaQueryRow *row)
        : RowAccessible(row, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + RowAccessible::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            Q_EMIT static_cast<MediaQueryRow *>(widget())->editRequested();
        else
            RowAccessible::doAction(action);
    }
};

// The panel's title: the selector of the one ruleset shown is a button
// that renames it; the count of several selected rulesets is a heading.
class TitleAccessible : public PanelWidgetAccessible
{
public:
    explicit TitleAccessible(WrappedTitle *title)
        : PanelWidgetAccessible(title, QAccessible::Heading)
    {
    }

    QAccessible::Role role() const override
    {
        return title()->isRenamable() ? QAccessible::Button : QAccessible::Heading;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description && title()->isRenamable())
            return WrappedTitle::tr("Rename the selector");
        return PanelWidgetAccessible::text(kind);
    }

    QStringList actionNames() const override
    {
        return title()->isRenamable() ? QStringList{pressAction()} + PanelWidgetAccessible::actionNames()
                                      : PanelWidgetAccessible::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && title()->isRenamable())
            Q_EMIT title()->clicked();
        else
            PanelWidgetAccessible::doAction(action);
    }

private:
    WrappedTitle *title() const { return static_cast<WrappedTitle *>(widget()); }
};

// The list of properties, whose children are its rows.
class ListAccessible : public PanelWidgetAccessible
{
public:
    explicit ListAccessible(PropertyListView *list)
        : PanelWidgetAccessible(list, QAccessible::List)
    {
    }

    int childCount() const override { return int(shownRows(list()).size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> rows = shownRows(list());
        return index >= 0 && index < rows.size() ? QAccessible::queryAccessibleInterface(rows[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(shownRows(list()).indexOf(static_cast<QWidget *>(child->object())));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QWidget *row : shownRows(list())) {
            if (QRect(row->mapToGlobal(QPoint(0, 0)), row->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(row);
        }
        return nullptr;
    }

private:
    PropertyListView *list() const { return static_cast<PropertyListView *>(widget()); }
};

// A text the panel shows ("color", ":", "red"): a label that reads its
// text, also when it is cut short at its width. A cut label describes itself
// by that text, as the tooltip over it shows it to the mouse; one shown
// whole has no description. Both are as much of the text as a line shows
// (a value of megabytes is read by its start, as the tooltip shows it).
class LabelAccessible : public QAccessibleWidget
{
public:
    explicit LabelAccessible(ElidedLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        const auto *label = static_cast<ElidedLabel *>(widget());
        if (kind == QAccessible::Name && own.isEmpty())
            return label->shownText();
        if (kind == QAccessible::Description && own.isEmpty() && label->isElided())
            return label->shownText();
        return own;
    }
};

QAccessibleInterface *panelFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto *list = qobject_cast<PropertyListView *>(object))
        return new ListAccessible(list);
    if (auto *row = qobject_cast<MediaQueryRow *>(object))
        return new MediaRowAccessible(row);
    if (auto *row = qobject_cast<PropertyRowView *>(object))
        return new DeclarationAccessible(row);
    if (auto *row = qobject_cast<AddPropertyRow *>(object))
        return new RowAccessible(row, QAccessible::ListItem);
    if (auto *title = qobject_cast<WrappedTitle *>(object))
        return new TitleAccessible(title);
    if (auto *label = qobject_cast<ElidedLabel *>(object))
        return new LabelAccessible(label);
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace velorin::properties::accessibility
