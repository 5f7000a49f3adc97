/*
 * Builds a filterable list of names and values and reports a click on a row as a signal carrying
 * its name. The constructor creates the widgets, connects them and runs refilter() once; after
 * that, each change of the search text runs it again. refilter() takes the matches from
 * filtered(), rebuilds the model, swaps the list for a message when nothing matches, and resizes
 * the widget and its window. The delegate paints each row from the model's roles. The full set
 * stays in m_variables, so clearing the search brings every row back.
 */
#include "VariablePickerPopover.h"

#include "GlyphButton.h"
#include "PanelLook.h"

#include "model/Color.h"
#include "platform/Text.h"
#include "look/Palette.h"
#include "look/Fonts.h"
#include "look/ShownText.h"
#include "look/TextFields.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace velorin::properties {

namespace {

constexpr int pickerWidth = 240;
constexpr int maximumListHeight = 220;
constexpr int ValueRole = VariablePickerPopover::ValueRole;
constexpr int ActiveRole = VariablePickerPopover::ActiveRole;

// The squares behind a colour chip, so that its opacity shows.
void paintCheckerboard(QPainter &painter, const QRectF &rect)
{
    constexpr qreal square = 4;
    painter.fillRect(rect, Qt::white);
    // Starts from white and greys every other square. Squares that overrun the edge are clipped to
    // rect: in a chip 14 high they start at 0, 4, 8 and 12, and the last keeps 2 of its 4 pixels.
    for (int row = 0; row * square < rect.height(); ++row) {
        for (int column = 0; column * square < rect.width(); ++column) {
            if ((row + column) % 2 == 0)
                painter.fillRect(
                    QRectF(rect.left() + column * square, rect.top() + row * square, square, square).intersected(rect),
                    QColor(Qt::lightGray));
        }
    }
}

// Draws the whole row itself, without the base class's painting: a tint and check mark for the
// active variable, a chip for a colour value, then the name above the value.
class VariableRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The sum mirrors the layout in paint(): 7 above and below, and 1 between the two text lines.
    // Change both together. Fonts 15 and 12 high give 7 + 15 + 1 + 12 + 7 = 42. Every row gets
    // this height, as setUniformItemSizes() requires.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const QFontMetrics name(velorin::look::monospaceFont(12));
        const QFontMetrics value(velorin::look::monospaceFont(10));
        return {pickerWidth, 7 + name.height() + 1 + value.height() + 7};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &palette = option.palette;
        QRectF rect = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool active = index.data(ActiveRole).toBool();
        if (active)
            painter->fillRect(rect, velorin::look::withAlpha(velorin::look::accentColor(palette), 0.08));
        // The divider under the row, indented like the row's content.
        painter->setPen(velorin::look::withAlpha(palette.color(QPalette::WindowText), 0.12));
        painter->drawLine(QPointF(rect.left() + 12, rect.bottom() + 0.5), QPointF(rect.right(), rect.bottom() + 0.5));

        // From here on rect is the space left for the text, and the chip and the check mark each
        // take their share of it. A row 240 wide leaves 216; a chip takes 14 + 8, leaving 194, and
        // a check mark 10 + 8, leaving 176.
        rect.adjust(12, 7, -12, -7);
        const QString value = index.data(ValueRole).toString();
        // A value that does not parse as a colour gets no chip, and its text starts at the row's
        // left inset.
        if (const std::optional<model::Color> color = model::Color::fromCssString(value)) {
            const QRectF chip(rect.left(), rect.center().y() - 7, 14, 14);
            QPainterPath rounded;
            rounded.addRoundedRect(chip, 2, 2);
            // The clip rounds the checkerboard's corners. The inner save and restore confine it to
            // the chip; otherwise the check mark and the text would be clipped away too.
            painter->save();
            painter->setClipPath(rounded);
            paintCheckerboard(*painter, chip);
            painter->fillPath(rounded, color->toQColor());
            painter->restore();
            // A faint outline keeps the chip's edge visible when its colour is close to the
            // background.
            painter->setPen(QPen(QColor(0, 0, 0, 38), 0.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(rounded);
            rect.setLeft(chip.right() + 8);
        }
        if (active) {
            const QRectF check(rect.right() - 10, rect.center().y() - 5, 10, 10);
            PanelLook::paintGlyph(*painter, PanelLook::Glyph::Check, check, velorin::look::accentColor(palette), 1.3);
            rect.setRight(check.left() - 8);
        }
        const QFont nameFont = velorin::look::monospaceFont(12);
        const QFont valueFont = velorin::look::monospaceFont(10);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics valueMetrics(valueFont);
        // Both lines share the remaining width but are elided separately, each with its own font's
        // metrics, so a long value does not shorten the name.
        const QRectF nameRect(rect.left(), rect.top(), rect.width(), nameMetrics.height());
        const QRectF valueRect(rect.left(), nameRect.bottom() + 1, rect.width(), valueMetrics.height());
        painter->setFont(nameFont);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(
            nameRect, Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, int(nameRect.width())));
        painter->setFont(valueFont);
        painter->setPen(velorin::look::secondaryTextColor(palette));
        painter->drawText(
            valueRect, Qt::AlignLeft | Qt::AlignVCenter,
            valueMetrics.elidedText(velorin::look::shownLine(value), Qt::ElideRight, int(valueRect.width())));
        painter->restore();
    }
};

// The rounded box around the search field.
class SearchBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the pen's width of 0.5, so that the whole stroke falls inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        painter.setBrush(velorin::look::withAlpha(palette().color(QPalette::Base), 0.7));
        painter.setPen(QPen(velorin::look::withAlpha(palette().color(QPalette::WindowText), 0.2), 0.5));
        painter.drawRoundedRect(box, 5, 5);
    }
};

// The magnifying glass before the search field: a picture, not a control.
class SearchGlyph : public QWidget
{
public:
    explicit SearchGlyph(QWidget *parent)
        : QWidget(parent)
    {
        // Lets mouse events through to the box behind it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        PanelLook::paintGlyph(painter, PanelLook::Glyph::MagnifyingGlass, QRectF(2, 2, 10, 10),
                              velorin::look::secondaryTextColor(palette()));
    }
};

// A plain frame line is drawn in the WindowText colour, so fading that colour in the line's own
// palette fades the line. The parent owns it; the caller adds it to a layout.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, velorin::look::withAlpha(palette.color(QPalette::WindowText), 0.12));
    line->setPalette(palette);
    return line;
}

} // namespace

VariablePickerPopover::VariablePickerPopover(QList<VariableChoice> variables, std::optional<QString> activeVarName,
                                             bool offersRawValue, QWidget *parent)
    : QWidget(parent)
    , m_variables(std::move(variables))
    , m_activeVarName(std::move(activeVarName))
{
    setFixedWidth(pickerWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 8);
    headerLayout->setSpacing(6);
    auto *title = new QLabel(tr("Variables"), header);
    title->setFont(velorin::look::systemFont(11, QFont::DemiBold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(palette()));
    title->setPalette(titlePalette);
    headerLayout->addWidget(title);

    auto *searchBox = new SearchBox(header);
    auto *searchLayout = new QHBoxLayout(searchBox);
    searchLayout->setContentsMargins(6, 4, 6, 4);
    searchLayout->setSpacing(4);
    searchLayout->addWidget(new SearchGlyph(searchBox));
    m_search = new QLineEdit(searchBox);
    velorin::look::holdWholeText(m_search);
    m_search->setFrame(false);
    m_search->setPlaceholderText(tr("Filter"));
    m_search->setAccessibleName(tr("Filter Variables"));
    m_search->setFont(velorin::look::systemFont(12));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette searchPalette = m_search->palette();
    // Lets the background painted by SearchBox show through the line edit.
    searchPalette.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(searchPalette);
    searchLayout->addWidget(m_search, 1);
    m_clear = new GlyphButton(PanelLook::Glyph::FilledCircledCross, 10, searchBox);
    m_clear->setGlyphColor(velorin::look::secondaryTextColor(palette()));
    m_clear->setAccessibleName(tr("Clear Filter"));
    m_clear->hide();
    searchLayout->addWidget(m_clear);
    headerLayout->addWidget(searchBox);
    layout->addWidget(header);
    layout->addWidget(divider(this));

    m_model = new QStandardItemModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    // Parented to the list, since a view does not take ownership of its delegate.
    m_list->setItemDelegate(new VariableRowDelegate(m_list));
    // Clicking a row must not take the keyboard from the search field. With selection off as well,
    // a click does nothing but emit clicked().
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    m_list->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_list);

    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(velorin::look::systemFont(12));
    m_empty->setContentsMargins(0, 20, 0, 20);
    QPalette emptyPalette = m_empty->palette();
    emptyPalette.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(palette()));
    m_empty->setPalette(emptyPalette);
    layout->addWidget(m_empty);

    // Tests the member, because the parameter was moved from in the initialiser list. Without an
    // active variable there is no reference to drop, so the footer is left out even when it is
    // offered.
    if (offersRawValue && m_activeVarName) {
        layout->addWidget(divider(this));
        auto *rawValue = new QToolButton(this);
        rawValue->setText(tr("Use raw value"));
        rawValue->setIcon(
            PanelLook::glyphIcon(PanelLook::Glyph::CircledCross, velorin::look::secondaryTextColor(palette()), 11));
        rawValue->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        rawValue->setAutoRaise(true);
        rawValue->setFocusPolicy(Qt::NoFocus);
        rawValue->setFont(velorin::look::systemFont(11));
        rawValue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QPalette rawPalette = rawValue->palette();
        rawPalette.setColor(QPalette::ButtonText, velorin::look::secondaryTextColor(palette()));
        rawValue->setPalette(rawPalette);
        // The insets of the list's rows above it.
        rawValue->setStyleSheet(QStringLiteral("QToolButton { padding: 7px 12px; text-align: left; }"));
        layout->addWidget(rawValue);
        m_rawValue = rawValue;
        connect(rawValue, &QToolButton::clicked, this, &VariablePickerPopover::rawValueRequested);
    }

    connect(m_search, &QLineEdit::textChanged, this, &VariablePickerPopover::refilter);
    // Clearing changes the text, so refilter() follows through textChanged; no separate call is
    // needed.
    connect(m_clear, &GlyphButton::clicked, m_search, &QLineEdit::clear);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { Q_EMIT variableChosen(index.data(Qt::DisplayRole).toString()); });
    // Connecting emits nothing, so the first fill is made by hand. It comes last because
    // refilter() uses the model, the list, the message label and the clear button.
    refilter();
}

QList<VariableChoice> VariablePickerPopover::filtered() const
{
    const QStringView query = platform::trimmedSpaces(m_search->text());
    if (query.isEmpty())
        return m_variables;
    QList<VariableChoice> shown;
    // Searching for " 12 " looks for "12" and so finds a variable whose value is "12px", whatever
    // its name.
    for (const VariableChoice &choice : m_variables) {
        if (choice.name.contains(query, Qt::CaseInsensitive) || choice.value.contains(query, Qt::CaseInsensitive))
            shown.append(choice);
    }
    return shown;
}

// The label keeps its text while hidden, so its visibility decides. isVisibleTo() gives the right
// answer even before the popover itself is on screen, where isVisible() would be false.
QString VariablePickerPopover::emptyMessage() const
{
    return m_empty->isVisibleTo(this) ? m_empty->text() : QString();
}

bool VariablePickerPopover::showsRawValueButton() const
{
    return m_rawValue != nullptr;
}

// Defined here because the header only forward-declares GlyphButton, and turning it into a
// QAbstractButton needs the full class.
QAbstractButton *VariablePickerPopover::clearButton() const
{
    return m_clear;
}

void VariablePickerPopover::refilter()
{
    const QList<VariableChoice> shown = filtered();
    // Deletes the old items, which the model owns; indexes taken before this call are no longer
    // valid.
    m_model->clear();
    for (const VariableChoice &choice : shown) {
        auto *item = new QStandardItem(choice.name);
        item->setData(choice.value, ValueRole);
        // An exact comparison, unlike the search: custom property names are case-sensitive, so
        // "--Gap" does not mark "--gap". With no active name, no row is marked.
        item->setData(m_activeVarName && *m_activeVarName == choice.name, ActiveRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    // Goes by the untrimmed text: a single space still lists every variable, but there is
    // something to clear.
    m_clear->setVisible(!m_search->text().isEmpty());
    const bool empty = shown.isEmpty();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    m_empty->setText(m_search->text().isEmpty() ? tr("No variables") : tr("No matches"));
    if (!empty) {
        // Needs the rows in place, as it measures the first one. With rows 42 high, 3 rows take
        // 126, while 6 would need 252 and so scroll within 220.
        const int rowHeight = m_list->sizeHintForRow(0);
        m_list->setFixedHeight(std::min(int(shown.size()) * rowHeight, maximumListHeight));
    }
    adjustSize();
    // The enclosing window must follow the new height too. When the popover is itself the window,
    // the call above has already done it.
    if (QWidget *window = this->window(); window != this)
        window->adjustSize();
}

} // namespace velorin::properties
