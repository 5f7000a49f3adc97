/*
 * Builds the option cells for a flexbox property and lets clicks and keys pick among them. The
 * static tables map a property name to options and a column count; the constructor turns options
 * into cells and watches their key events. Return and Enter go through the cell's click(), so
 * keyboard and mouse picks reach onSelect by the same connection. The grid sets the selection at
 * construction and does not move it after a pick.
 */
#include "FlexOptionGrid.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>

#include <algorithm>

namespace velorin::pickers {

namespace {

// The keyword serves as label and as the diagram's value too, so it must be spelled exactly as
// FlexDiagram compares it, or its picture comes out empty or as flex-start.
QList<FlexOptionGrid::Option> diagramOptions(FlexDiagram::Kind kind, std::initializer_list<const char16_t *> keywords)
{
    QList<FlexOptionGrid::Option> options;
    for (const char16_t *keyword : keywords) {
        const QString text = QString::fromUtf16(keyword);
        options.append({text, text, FlexDiagram(kind, text)});
    }
    return options;
}

} // namespace

QList<FlexOptionGrid::Option> FlexOptionGrid::optionsFor(QStringView propertyName)
{
    using Kind = FlexDiagram::Kind;
    if (propertyName == u"flex-direction") {
        // The second string is only the cell's label, shortened for the reverse directions; picks
        // and the comparison with the current value use the first.
        return {{QStringLiteral("row"), QStringLiteral("row"), PickerIcon::ArrowRight},
                {QStringLiteral("row-reverse"), QStringLiteral("row-rev"), PickerIcon::ArrowLeft},
                {QStringLiteral("column"), QStringLiteral("column"), PickerIcon::ArrowDown},
                {QStringLiteral("column-reverse"), QStringLiteral("col-rev"), PickerIcon::ArrowUp}};
    }
    if (propertyName == u"flex-wrap") {
        return {{QStringLiteral("nowrap"), QStringLiteral("nowrap"), FlexDiagram(Kind::NoWrap)},
                {QStringLiteral("wrap"), QStringLiteral("wrap"), FlexDiagram(Kind::Wrap)},
                {QStringLiteral("wrap-reverse"), QStringLiteral("wrap-reverse"), FlexDiagram(Kind::WrapReverse)}};
    }
    if (propertyName == u"justify-content") {
        return diagramOptions(
            Kind::JustifyContent,
            {u"flex-start", u"center", u"flex-end", u"space-between", u"space-around", u"space-evenly"});
    }
    if (propertyName == u"align-items" || propertyName == u"align-self")
        return diagramOptions(Kind::AlignItems, {u"flex-start", u"center", u"flex-end", u"stretch", u"baseline"});
    if (propertyName == u"align-content") {
        return diagramOptions(Kind::AlignContent,
                              {u"flex-start", u"center", u"flex-end", u"space-between", u"space-around", u"stretch"});
    }
    return {};
}

// The four directions fit one row; the other tables take rows of three, so the five align-items
// options leave the last place of the second row empty.
int FlexOptionGrid::columnsFor(QStringView propertyName)
{
    return propertyName == u"flex-direction" ? 4 : 3;
}

FlexOptionGrid::FlexOptionGrid(const QList<Option> &options, int columns, const QString &current,
                               std::function<void(const QString &)> onSelect, QWidget *parent)
    : QWidget(parent)
    , m_columns(std::max(columns, 1))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    for (int column = 0; column < columns; ++column)
        layout->setColumnStretch(column, 1);
    // One callback object is shared by the cells' connections, so state kept inside it is common
    // to them; an empty one makes clicks do nothing.
    auto select = std::make_shared<std::function<void(const QString &)>>(std::move(onSelect));
    for (qsizetype i = 0; i < options.size(); ++i) {
        const Option &option = options[i];
        auto *cell = new OptionCell(option.keyword, option.label, current == option.keyword, option.picture, this);
        connect(cell, &OptionCell::clicked, this, [select, keyword = option.keyword] {
            if (*select)
                (*select)(keyword);
        });
        layout->addWidget(cell, int(i / columns), int(i % columns));
        cell->installEventFilter(this);
        m_cells.append(cell);
    }
}

// Null when the current value equals no keyword, as with a var() reference.
OptionCell *FlexOptionGrid::selectedCell() const
{
    for (OptionCell *cell : m_cells) {
        if (cell->isSelected())
            return cell;
    }
    return nullptr;
}

bool FlexOptionGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *cell = qobject_cast<OptionCell *>(watched);
    const qsizetype at = cell ? m_cells.indexOf(cell) : -1;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is masked out because macOS sets it on plain arrow keys, and the keypad's
    // Enter carries it too; with Shift, Ctrl or Alt the key goes on to the cell.
    if (at < 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    qsizetype target = at;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        cell->click();
        return true;
    case Qt::Key_Left:
        if (at % m_columns > 0)
            target = at - 1;
        break;
    case Qt::Key_Right:
        // The index bound matters in a short last row: of five cells in three columns, cell 4 is
        // in the middle column but has no right neighbour. Likewise Down from cell 2 would be 5,
        // past the end.
        if (at % m_columns < m_columns - 1 && at + 1 < m_cells.size())
            target = at + 1;
        break;
    case Qt::Key_Up:
        if (at >= m_columns)
            target = at - m_columns;
        break;
    case Qt::Key_Down:
        if (at + m_columns < m_cells.size())
            target = at + m_columns;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // An arrow at the grid's edge stays put, and goes no further either.
    if (target != at)
        m_cells[target]->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace velorin::pickers
