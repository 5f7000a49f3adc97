#include "FlexOptionGrid.h"

#include "PickerLook.h"

#include <QGridLayout>
#include <QPainter>

namespace velorin::pickers {

namespace {

constexpr int boxHeight = 28;
constexpr int labelGap = 5;

QFont labelFont()
{
    return look::monospaceFont(9);
}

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

OptionCell::OptionCell(const QString &keyword, const QString &label, bool selected, Picture picture, QWidget *parent)
    : QAbstractButton(parent)
    , m_keyword(keyword)
    , m_label(label)
    , m_selected(selected)
    , m_picture(std::move(picture))
{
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
    const QColor accent = look::accentColor(colors);
    const QRectF box = boxRect();
    if (m_selected)
        look::paintField(painter, box, 5, look::withAlpha(accent, 0.1), accent, 1.5);
    else
        look::paintField(painter, box, 5, look::withAlpha(look::textBackgroundColor(colors), 0.5),
                         look::separatorColor(colors), 0.5);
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
    painter.setPen(m_selected ? accent : look::secondaryTextColor(colors));
    const QRect labelArea(0, boxHeight + labelGap, width(), height() - boxHeight - labelGap);
    painter.drawText(labelArea, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(labelFont).elidedText(m_label, Qt::ElideMiddle, width()));
}

QList<FlexOptionGrid::Option> FlexOptionGrid::optionsFor(QStringView propertyName)
{
    using Kind = FlexDiagram::Kind;
    if (propertyName == u"flex-direction") {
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

int FlexOptionGrid::columnsFor(QStringView propertyName)
{
    return propertyName == u"flex-direction" ? 4 : 3;
}

FlexOptionGrid::FlexOptionGrid(const QList<Option> &options, int columns, const QString &current,
                               std::function<void(const QString &)> onSelect, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    for (int column = 0; column < columns; ++column)
        layout->setColumnStretch(column, 1);
    auto select = std::make_shared<std::function<void(const QString &)>>(std::move(onSelect));
    for (qsizetype i = 0; i < options.size(); ++i) {
        const Option &option = options[i];
        auto *cell = new OptionCell(option.keyword, option.label, current == option.keyword, option.picture, this);
        connect(cell, &OptionCell::clicked, this, [select, keyword = option.keyword] {
            if (*select)
                (*select)(keyword);
        });
        layout->addWidget(cell, int(i / columns), int(i % columns));
        m_cells.append(cell);
    }
}

} // namespace velorin::pickers
