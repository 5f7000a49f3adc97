/*
 * Shows a field's suggestions in a floating list and keeps that list matched to the field's state.
 * refresh() pulls the rows from the field, rewrites the list items, sizes the window to them and
 * ends with place(), which fits it to the screen. The delegate asks the field for the highlighted
 * row at each paint, so the highlight is not stored in the list. A click travels the other way, as
 * a row number handed to the field's takeRow().
 */
#include "SuggestionMenu.h"

#include "AutocompleteField.h"
#include "PanelLook.h"
#include "look/Palette.h"
#include "look/Fonts.h"
#include "look/ShownText.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace velorin::properties {

namespace {

constexpr int minimumMenuWidth = 200;
constexpr int maximumMenuHeight = 260;
constexpr int menuPadding = 4;
constexpr int rowHorizontalInset = 10;
constexpr int rowVerticalInset = 6;

// Set by refresh() on row 0 alone, and only while the field shows a typed row; paint() then puts a
// text cursor glyph before the text.
constexpr int TypedRowRole = Qt::UserRole + 1;

} // namespace

class SuggestionMenu::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(AutocompleteField *field, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_field(field)
    {
    }

    // The same height for every row, which setUniformItemSizes() relies on. A font 15 high gives
    // 15 + 2 * 6 = 27.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const QFontMetrics metrics(velorin::look::monospaceFont());
        return {minimumMenuWidth, metrics.height() + 2 * rowVerticalInset};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &palette = option.palette;
        // Read from the field, not from the list's selection, which is switched off. A negative
        // index matches no row.
        const bool selected = index.row() == m_field->selectedIndex();
        const bool typed = index.data(TypedRowRole).toBool();
        QRect rect = option.rect;
        painter->save();
        if (selected)
            painter->fillRect(rect, velorin::look::accentColor(palette));
        // A divider under every row but the last.
        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(velorin::look::withAlpha(palette.color(QPalette::WindowText), 0.12));
            painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        }
        // Inset only after the fill and the divider, which span the full row. In a typed row the
        // text then starts 10 + 10 + 6 = 26 from the row's left edge.
        rect.adjust(rowHorizontalInset, 0, -rowHorizontalInset, 0);
        if (typed) {
            const QColor glyphColor = selected ? Qt::white : velorin::look::secondaryTextColor(palette);
            PanelLook::paintGlyph(*painter, PanelLook::Glyph::TextCursor,
                                  QRectF(rect.left(), rect.center().y() - 5, 10, 10), glyphColor);
            rect.setLeft(rect.left() + 10 + 6);
        }
        painter->setFont(velorin::look::monospaceFont());
        painter->setPen(selected ? QColor(Qt::white) : palette.color(QPalette::Text));
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(
            rect, Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(velorin::look::shownLine(text), Qt::ElideRight, rect.width()));
        painter->restore();
    }

private:
    AutocompleteField *m_field; // not owned
};

SuggestionMenu::SuggestionMenu(AutocompleteField *field)
    : QFrame(field, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_field(field)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, menuPadding, 1, menuPadding);
    layout->setSpacing(0);

    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    // A view does not own its delegate, so the list is made its parent to delete it.
    m_list->setItemDelegate(new Delegate(field, m_list));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    layout->addWidget(m_list);
    QObject::connect(m_list, &QListWidget::clicked, field,
                     [field](const QModelIndex &index) { field->takeRow(index.row()); });

    m_empty = new QLabel(AutocompleteField::tr("No suggestions"), this);
    m_empty->setFont(velorin::look::systemFont(11));
    m_empty->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_empty);
}

void SuggestionMenu::refresh()
{
    const QStringList rows = m_field->menuRows();
    const bool typed = m_field->showsTypedRow();
    m_list->setUpdatesEnabled(false);
    // Items are reused while the row count stays the same. On a change the list is refilled with
    // blank items, which the loop below fills in.
    if (m_list->count() != rows.size()) {
        m_list->clear();
        for (qsizetype i = 0; i < rows.size(); ++i)
            m_list->addItem(QString());
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QListWidgetItem *item = m_list->item(int(i));
        item->setText(rows[i]);
        item->setData(TypedRowRole, typed && i == 0);
    }
    m_list->setUpdatesEnabled(true);
    // Either the list or the label is shown. The hidden one drops out of the layout, so the size
    // hint used by place() counts only the other.
    m_list->setVisible(!rows.isEmpty());
    m_empty->setVisible(rows.isEmpty());
    followPalette();
    if (!rows.isEmpty()) {
        const int rowHeight = m_list->sizeHintForRow(0);
        // Capped at 260 - 2 * 4 = 252. With rows 27 high, 5 rows take 135, while 10 would need 270
        // and so scroll within 252.
        const int listHeight = std::min(int(rows.size()) * rowHeight, maximumMenuHeight - 2 * menuPadding);
        m_list->setFixedHeight(listHeight);
        // An index of -1 scrolls to the first row. The clamp needs a non-empty list, or its upper
        // bound would fall below 0.
        m_list->scrollToItem(m_list->item(std::clamp(m_field->selectedIndex(), 0, int(rows.size()) - 1)));
    }
    // When only the highlight moved, no item data changed, so the repaint has to be asked for.
    m_list->viewport()->update();
    adjustSize();
    place();
}

void SuggestionMenu::place()
{
    const int width = std::max(minimumMenuWidth, m_field->width());
    const QSize size(width, sizeHint().height());
    QPoint at = m_field->mapToGlobal(QPoint(0, m_field->height() + 2));
    if (const QScreen *screen = m_field->screen()) {
        const QRect available = screen->availableGeometry();
        // Moves above the field only if the menu overruns the bottom and fits above. With the
        // field at y 700, 24 high, and a menu of 100, y goes from 726 to 598, leaving a gap of 2
        // on either side. If neither side fits, it stays below.
        if (at.y() + size.height() > available.bottom()
            && at.y() - m_field->height() - 4 - size.height() >= available.top())
            at.setY(at.y() - m_field->height() - 4 - size.height());
        // The inner max keeps the clamp's bounds in order when the menu is wider than the screen;
        // its left edge then stays visible.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - size.width())));
    }
    setGeometry(QRect(at, size));
}

// Keeps the menu's colours those of the field's window.
void SuggestionMenu::followPalette()
{
    setPalette(m_field->palette());
    // Derived from the palette just set, so it must come second; the label's muted colour is
    // worked out anew on each refresh().
    QPalette emptyPalette = palette();
    emptyPalette.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(emptyPalette));
    m_empty->setPalette(emptyPalette);
}

} // namespace velorin::properties
