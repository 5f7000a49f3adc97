#include "OptionCell.h"

#include "PickerLook.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace velorin::pickers {

namespace {

constexpr int boxHeight = 28;
constexpr int labelGap = 5;

QFont labelFont()
{
    return velorin::look::monospaceFont(9);
}

// A cell reads as one of a set of radio buttons, the one in use checked:
// picking one is choosing among them, though a click on the checked one
// picks it again and the highlight follows the value, not the click.
class OptionCellAccessible : public QAccessibleWidget
{
public:
    explicit OptionCellAccessible(OptionCell *cell)
        : QAccessibleWidget(cell, QAccessible::RadioButton)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<const OptionCell *>(widget())->isSelected();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<OptionCell *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *accessibleCell(const QString &, QObject *object)
{
    if (auto *cell = qobject_cast<OptionCell *>(object))
        return new OptionCellAccessible(cell);
    return nullptr;
}

} // namespace

void OptionCell::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleCell);
        return true;
    }();
    Q_UNUSED(installed);
}

OptionCell::OptionCell(const QString &keyword, const QString &label, bool selected, Picture picture, QWidget *parent)
    : QAbstractButton(parent)
    , m_keyword(keyword)
    , m_label(label)
    , m_selected(selected)
    , m_picture(std::move(picture))
{
    installAccessibility();
    setText(label);
    setAccessibleName(keyword);
    setToolTip(QString());
    setFont(labelFont());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRectF OptionCell::boxRect() const
{
    return {0, 0, qreal(width()), qreal(boxHeight)};
}

QSize OptionCell::sizeHint() const
{
    return {50, boxHeight + labelGap + fontMetrics().height()};
}

QSize OptionCell::minimumSizeHint() const
{
    return {10, sizeHint().height()};
}

void OptionCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colors = palette();
    const QColor accent = velorin::look::accentColor(colors);
    const QRectF box = boxRect();
    if (m_selected)
        pickerLook::paintField(painter, box, 5, velorin::look::withAlpha(accent, 0.1), accent, 1.5);
    else
        pickerLook::paintField(painter, box, 5,
                               velorin::look::withAlpha(velorin::look::textBackgroundColor(colors), 0.5),
                               velorin::look::separatorColor(colors), 0.5);
    if (hasFocus()) {
        // Dashed, so the keyboard's place never reads as the selection.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(accent, 1, Qt::DashLine);
        painter.setPen(pen);
        painter.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
        painter.restore();
    }

    const QColor color = itemColor(m_selected, colors);
    if (const auto *icon = std::get_if<PickerIcon>(&m_picture)) {
        const QRectF glyph(box.center() - QPointF(7.5, 7.5), QSizeF(15, 15));
        paintIcon(painter, *icon, glyph, color);
    } else {
        std::get<FlexDiagram>(m_picture).paint(painter, box, color);
    }

    // A label a little too long for the cell ("space-between" in a third of
    // the grid) is set a little tighter before it is cut in the middle.
    QFont labelFont = font();
    for (const int spacing : {100, 95, 90}) {
        labelFont.setLetterSpacing(QFont::PercentageSpacing, spacing);
        if (QFontMetrics(labelFont).horizontalAdvance(m_label) <= width())
            break;
    }
    painter.setFont(labelFont);
    painter.setPen(m_selected ? accent : velorin::look::secondaryTextColor(colors));
    const QRect labelArea(0, boxHeight + labelGap, width(), height() - boxHeight - labelGap);
    painter.drawText(labelArea, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(labelFont).elidedText(m_label, Qt::ElideMiddle, width()));
}

} // namespace velorin::pickers
