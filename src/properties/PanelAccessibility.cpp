#include "PanelAccessibility.h"

#include "AddPropertyRow.h"
#include "ElidedLabel.h"
#include "LongValueField.h"
#include "MediaQueryRow.h"
#include "PropertyListView.h"
#include "PropertyRowView.h"
#include "WrappedTitle.h"

#include "look/ShownText.h"
#include "text/CharacterMotion.h"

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

    // The selector keeps the keyboard after a rename: it says it can.
    QAccessible::State state() const override
    {
        QAccessible::State state = PanelWidgetAccessible::state();
        state.focusable = state.focusable || title()->isRenamable();
        return state;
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

// A stretch of a long value, read by Qt's own rules for characters, words,
// sentences and lines, which read the whole of the text they are given.
class TextStretch : public QAccessibleTextInterface
{
public:
    explicit TextStretch(QString text)
        : m_text(std::move(text))
    {
    }

    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int start, int end) const override { return m_text.mid(start, end - start); }
    QRect characterRect(int) const override { return {}; }
    int characterCount() const override { return int(m_text.size()); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    QString m_text;
};

// The field of a long value: an editable text read a stretch at a time,
// never the whole of its megabytes. A line, a paragraph or the text asked
// for at once is the stretch of a few lines' worth around the offset.
class LongValueAccessible : public PanelWidgetAccessible,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface
{
public:
    explicit LongValueAccessible(LongValueField *field)
        : PanelWidgetAccessible(field, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return PanelWidgetAccessible::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = PanelWidgetAccessible::state();
        state.editable = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return velorin::look::shownLine(field()->text());
        return PanelWidgetAccessible::text(kind);
    }

    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value) {
            PanelWidgetAccessible::setText(kind, text);
            return;
        }
        field()->selectAll();
        field()->insert(text);
    }

    // QAccessibleTextInterface: offsets are code points, as assistive
    // technology counts characters.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && field()->hasSelectedText()) {
            *start = offsetOf(field()->selectionStart());
            *end = offsetOf(field()->selectionStart() + field()->selectionLength());
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            field()->setCursorPosition(field()->cursorPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        const qsizetype from = positionOf(start);
        field()->setSelection(from, positionOf(end) - from);
    }
    int cursorPosition() const override { return offsetOf(field()->cursorPosition()); }
    void setCursorPosition(int position) override { field()->setCursorPosition(positionOf(position)); }
    QString text(int start, int end) const override
    {
        const qsizetype from = positionOf(start);
        // An end of -1 stands for the end of the text.
        const qsizetype to = end < 0 ? field()->text().size() : positionOf(end);
        return to > from ? field()->text().mid(from, to - from) : QString();
    }
    QRect characterRect(int offset) const override
    {
        const QRect rect = field()->characterRect(positionOf(offset));
        return rect.isEmpty() ? rect : QRect(field()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int characterCount() const override { return offsetOf(field()->text().size()); }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = field()->mapFromGlobal(point);
        return field()->rect().contains(local) ? offsetOf(field()->positionAt(local)) : -1;
    }
    void scrollToSubstring(int, int end) override { field()->setCursorPosition(positionOf(end)); }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return inStretch(offset, start, end, [type](TextStretch &stretch, int at, int *from, int *to) {
            return stretch.textBeforeOffset(at, type, from, to);
        });
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return inStretch(offset, start, end, [type](TextStretch &stretch, int at, int *from, int *to) {
            return stretch.textAfterOffset(at, type, from, to);
        });
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return inStretch(offset, start, end, [type](TextStretch &stretch, int at, int *from, int *to) {
            return stretch.textAtOffset(at, type, from, to);
        });
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override
    {
        const qsizetype count = field()->accessibleOffset(field()->text().size());
        if (start < 0 || end < start || end > count)
            return;
        const qsizetype from = positionOf(start);
        const qsizetype to = positionOf(end);
        // An edit that would cut a character the reader sees as one (half an
        // emoji, a flag, an emoji from its variation selector) is refused.
        if (!text::keepsCharactersWhole(field()->text(), from, to))
            return;
        field()->setSelection(from, to - from);
        field()->insert(text);
    }

private:
    LongValueField *field() const { return static_cast<LongValueField *>(widget()); }
    int offsetOf(qsizetype position) const { return field()->accessibleOffset(position); }
    qsizetype positionOf(int offset) const { return field()->positionOfAccessibleOffset(offset); }

    // Reads around offset within a stretch of the text reaching a few lines'
    // worth either side of it, the offsets it finds given in the whole text.
    template<typename Read>
    QString inStretch(int offset, int *start, int *end, Read read) const
    {
        const QString &whole = field()->text();
        const qsizetype reach = velorin::look::shownTextLimit;
        const qsizetype size = whole.size();
        const qsizetype at = positionOf(offset);
        qsizetype from = std::max<qsizetype>(0, at - reach);
        qsizetype to = std::min(size, at + reach);
        if (from > 0 && whole[from].isLowSurrogate())
            --from;
        if (to < size && whole[to].isLowSurrogate())
            ++to;
        // Qt's rules read the stretch in UTF-16 units; what they find is
        // told in code points of the whole text.
        TextStretch stretch(whole.mid(from, to - from));
        const QString found = read(stretch, int(at - from), start, end);
        if (*start >= 0)
            *start = offsetOf(from + *start);
        if (*end >= 0)
            *end = offsetOf(from + *end);
        return found;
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
    if (auto *field = qobject_cast<LongValueField *>(object))
        return new LongValueAccessible(field);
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
