#include "AutocompleteField.h"

#include "PanelLook.h"

#include "platform/MainQueue.h"
#include "platform/Text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace velorin::properties {

namespace {

constexpr int maximumSuggestions = 12;
constexpr int minimumMenuWidth = 200;
constexpr int maximumMenuHeight = 260;
constexpr int menuPadding = 4;
constexpr int rowHorizontalInset = 10;
constexpr int rowVerticalInset = 6;

constexpr int TypedRowRole = Qt::UserRole + 1;

} // namespace

// The menu below the field: a window of its own that is never activated, so
// the field keeps the keyboard focus; its rows take clicks only.
class SuggestionMenu : public QFrame
{
    Q_OBJECT

public:
    explicit SuggestionMenu(AutocompleteField *field);

    QListWidget *list() const { return m_list; }
    void refresh();
    void place();

private:
    void followPalette();

    class Delegate;

    AutocompleteField *m_field;    // not owned (the parent)
    QListWidget *m_list = nullptr; // owned (child)
    QLabel *m_empty = nullptr;     // owned (child)
};

class SuggestionMenu::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(AutocompleteField *field, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_field(field)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const QFontMetrics metrics(PanelLook::monospaceFont());
        return {minimumMenuWidth, metrics.height() + 2 * rowVerticalInset};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &palette = option.palette;
        const bool selected = index.row() == m_field->selectedIndex();
        const bool typed = index.data(TypedRowRole).toBool();
        QRect rect = option.rect;
        painter->save();
        if (selected)
            painter->fillRect(rect, PanelLook::accentColor(palette));
        // A divider under every row but the last.
        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(PanelLook::withAlpha(palette.color(QPalette::WindowText), 0.12));
            painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        }
        rect.adjust(rowHorizontalInset, 0, -rowHorizontalInset, 0);
        if (typed) {
            const QColor glyphColor = selected ? Qt::white : PanelLook::secondaryTextColor(palette);
            PanelLook::paintGlyph(*painter, PanelLook::Glyph::TextCursor,
                                  QRectF(rect.left(), rect.center().y() - 5, 10, 10), glyphColor);
            rect.setLeft(rect.left() + 10 + 6);
        }
        painter->setFont(PanelLook::monospaceFont());
        painter->setPen(selected ? QColor(Qt::white) : palette.color(QPalette::Text));
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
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
    m_list->setItemDelegate(new Delegate(field, m_list));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    layout->addWidget(m_list);
    QObject::connect(m_list, &QListWidget::clicked, field,
                     [field](const QModelIndex &index) { field->takeRow(index.row()); });

    m_empty = new QLabel(AutocompleteField::tr("No suggestions"), this);
    m_empty->setFont(PanelLook::systemFont(11));
    m_empty->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_empty);
}

void SuggestionMenu::refresh()
{
    const QStringList rows = m_field->menuRows();
    const bool typed = m_field->showsTypedRow();
    m_list->setUpdatesEnabled(false);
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
    m_list->setVisible(!rows.isEmpty());
    m_empty->setVisible(rows.isEmpty());
    followPalette();
    if (!rows.isEmpty()) {
        const int rowHeight = m_list->sizeHintForRow(0);
        const int listHeight = std::min(int(rows.size()) * rowHeight, maximumMenuHeight - 2 * menuPadding);
        m_list->setFixedHeight(listHeight);
        m_list->scrollToItem(m_list->item(std::clamp(m_field->selectedIndex(), 0, int(rows.size()) - 1)));
    }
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
        if (at.y() + size.height() > available.bottom()
            && at.y() - m_field->height() - 4 - size.height() >= available.top())
            at.setY(at.y() - m_field->height() - 4 - size.height());
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - size.width())));
    }
    setGeometry(QRect(at, size));
}

// Keeps the menu's colours those of the field's window.
void SuggestionMenu::followPalette()
{
    setPalette(m_field->palette());
    QPalette emptyPalette = palette();
    emptyPalette.setColor(QPalette::WindowText, PanelLook::secondaryTextColor(emptyPalette));
    m_empty->setPalette(emptyPalette);
}

AutocompleteField::AutocompleteField(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &AutocompleteField::textDidChange);
}

AutocompleteField::~AutocompleteField() = default;

void AutocompleteField::setSuggestions(QStringList suggestions)
{
    if (m_suggestions == suggestions)
        return;
    m_suggestions = std::move(suggestions);
    if (isMenuShown())
        refreshMenu();
}

bool AutocompleteField::isMenuShown() const
{
    return m_menuShown;
}

bool AutocompleteField::showsTypedRow() const
{
    return !platform::trimmedSpaces(text()).isEmpty();
}

QStringList AutocompleteField::filteredSuggestions() const
{
    const QString typed = text();
    if (typed.isEmpty())
        return m_suggestions.mid(0, maximumSuggestions);
    QStringList filtered;
    for (const QString &suggestion : m_suggestions) {
        if (suggestion.contains(typed, Qt::CaseInsensitive)) {
            filtered.append(suggestion);
            if (filtered.size() == maximumSuggestions)
                break;
        }
    }
    return filtered;
}

QStringList AutocompleteField::menuRows() const
{
    QStringList rows;
    if (showsTypedRow())
        rows.append(text());
    rows.append(filteredSuggestions());
    return rows;
}

int AutocompleteField::totalRows() const
{
    return int(menuRows().size());
}

QAbstractItemView *AutocompleteField::menuList() const
{
    return m_menu ? m_menu->list() : nullptr;
}

void AutocompleteField::setMenuShown(bool shown)
{
    if (shown && m_suggestions.isEmpty())
        shown = false;
    m_menuShown = shown;
    if (!shown) {
        if (m_menu)
            m_menu->hide();
        return;
    }
    if (!m_menu)
        m_menu = new SuggestionMenu(this);
    refreshMenu();
    m_menu->show();
}

void AutocompleteField::refreshMenu()
{
    if (m_menu && m_menuShown)
        m_menu->refresh();
}

void AutocompleteField::textDidChange()
{
    m_selectedIndex = 0;
    setMenuShown(hasFocus());
}

void AutocompleteField::moveSelection(int delta)
{
    const int rows = totalRows();
    if (!m_menuShown || rows == 0)
        return;
    m_selectedIndex = std::clamp(m_selectedIndex + delta, 0, rows - 1);
    if (m_menu) {
        m_menu->list()->scrollToItem(m_menu->list()->item(m_selectedIndex));
        m_menu->list()->viewport()->update();
    }
}

void AutocompleteField::commitSelection()
{
    if (!m_menuShown)
        return;
    const bool typed = showsTypedRow();
    const QStringList filtered = filteredSuggestions();
    const int index = m_selectedIndex - (typed ? 1 : 0);
    setMenuShown(false);
    if (typed && m_selectedIndex == 0)
        return;
    if (index >= 0 && index < filtered.size())
        setText(filtered[index]);
}

void AutocompleteField::takeRow(int row)
{
    const QStringList rows = menuRows();
    setMenuShown(false);
    if (row >= 0 && row < rows.size() && rows[row] != text())
        setText(rows[row]);
}

bool AutocompleteField::handleTab(bool shift)
{
    const Action &action = shift ? m_onShiftTab : m_onTab;
    if (!action)
        return false;
    // Run after the key's own handling has finished, as a field that
    // disappears in the action must not be inside its own event handler.
    platform::postToMain(this, [action] { action(); });
    return true;
}

bool AutocompleteField::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool shift = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            if (shift ? bool(m_onShiftTab) : bool(m_onTab)) {
                event->accept();
                if (event->type() == QEvent::KeyPress)
                    handleTab(shift);
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

void AutocompleteField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const NudgeDirection direction = event->key() == Qt::Key_Up ? NudgeDirection::Up : NudgeDirection::Down;
        std::optional<QString> stepped;
        if (m_allowNumericStep)
            stepped = nudgeNumeric(text(), direction, event->modifiers());
        if (stepped)
            setText(*stepped);
        else
            moveSelection(direction == NudgeDirection::Up ? -1 : 1);
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_menuShown) {
            commitSelection();
            if (m_onConfirm)
                m_onConfirm();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (m_menuShown)
            setMenuShown(false);
        else if (m_onEscape)
            m_onEscape();
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void AutocompleteField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_selectedIndex = 0;
    setMenuShown(m_showSuggestionsOnFocus);
}

void AutocompleteField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    setMenuShown(false);
}

void AutocompleteField::hideEvent(QHideEvent *event)
{
    QLineEdit::hideEvent(event);
    setMenuShown(false);
}

} // namespace velorin::properties

#include "AutocompleteField.moc"
