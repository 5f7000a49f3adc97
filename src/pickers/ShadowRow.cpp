/*
 * Builds the controls of one layer and keeps them in step with the row's own ShadowSpec. An edit
 * goes from a control's signal into m_shadow, and committed() then carries the whole layer out.
 * State from the owner comes in through setShadow(), which overwrites m_shadow and then every
 * control. Selection is merely a painted state: a left click asks for it, and nothing changes
 * until setSelected() is called.
 */
#include "ShadowRow.h"

#include "IconButtonField.h"
#include "NumberField.h"
#include "PickerLook.h"
#include "PillToggle.h"
#include "look/Palette.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velorin::pickers {

namespace {

// The new layout has no parent until addLayout() hands it to row, which then owns it.
QVBoxLayout *column(QHBoxLayout *row)
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    row->addLayout(layout);
    return layout;
}

// Keeps the place of a control the property does not have.
void holdPlace(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    // A layout gives a hidden widget no room by default, so without this the neighbouring controls
    // would move into the gap.
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    widget->hide();
}

} // namespace

ShadowRow::ShadowRow(const ShadowSpec &shadow, bool supportsSpread, bool supportsInset, QWidget *parent)
    : QWidget(parent)
    , m_shadow(shadow)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);

    using Field = ShadowSpec::Field;
    auto *first = column(row);
    auto *second = column(row);

    // Made in reading order, which Tab follows: X and Y side by side, then
    // Blur and Spread below them.
    m_fields[size_t(Field::X)] = new NumberField(QStringLiteral("X"), this);
    m_fields[size_t(Field::Y)] = new NumberField(QStringLiteral("Y"), this);
    m_fields[size_t(Field::Blur)] = new NumberField(PickerIcon::Blur, tr("Blur"), this);
    m_fields[size_t(Field::Blur)]->setMinimum(0.0);
    m_fields[size_t(Field::Spread)] = new NumberField(PickerIcon::Spread, tr("Spread"), this);
    first->addWidget(field(Field::X));
    first->addWidget(field(Field::Blur));
    second->addWidget(field(Field::Y));
    second->addWidget(field(Field::Spread));
    if (!supportsSpread)
        holdPlace(field(Field::Spread));

    for (const Field which : {Field::X, Field::Y, Field::Blur, Field::Spread}) {
        // The field is captured by value, since the loop variable is gone by the time a commit
        // arrives.
        connect(field(which), &NumberField::committed, this, [this, which](double value) { storeField(which, value); });
    }

    m_inset = new PillToggle(QStringLiteral("inset"), this);
    m_remove = new IconButtonField(PickerIcon::Trash, tr("Remove shadow"), this);
    // A widget rather than a bare layout, because only a widget can be given a fixed width.
    auto *thirdColumn = new QWidget(this);
    thirdColumn->setFixedWidth(36);
    auto *third = new QVBoxLayout(thirdColumn);
    third->setSpacing(4);
    third->setContentsMargins(0, 0, 0, 0);
    third->addWidget(m_inset);
    third->addWidget(m_remove);
    row->addWidget(thirdColumn, 0, Qt::AlignTop);
    if (!supportsInset)
        holdPlace(m_inset);
    connect(m_inset, &PillToggle::clicked, this, [this](bool on) {
        m_shadow.inset = on;
        Q_EMIT committed(m_shadow);
    });
    // The row does not remove itself; the request is passed on for a listener to act on.
    connect(m_remove, &IconButtonField::clicked, this, &ShadowRow::removeRequested);

    // Comes last, as it writes to all four fields and the toggle, which must exist by then.
    setShadow(shadow);
}

void ShadowRow::setShadow(const ShadowSpec &shadow)
{
    m_shadow = shadow;
    for (const auto which :
         {ShadowSpec::Field::X, ShadowSpec::Field::Y, ShadowSpec::Field::Blur, ShadowSpec::Field::Spread})
        field(which)->setValue(shadow.value(which));
    m_inset->setChecked(shadow.inset);
}

void ShadowRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ShadowRow::storeField(ShadowSpec::Field which, double value)
{
    // Blur is never negative, whatever the field gives.
    if (which == ShadowSpec::Field::Blur)
        value = std::max(0.0, value);
    m_shadow.setValue(which, value);
    // The number goes back to the field because the clamp may have changed it: a blur of -3 is
    // stored as 0, and the field gets 0 too. This precedes the signal, so a listener finds field
    // and layer in agreement.
    field(which)->setValue(value);
    Q_EMIT committed(m_shadow);
}

void ShadowRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colors = palette();
    const QColor accent = velorin::look::accentColor(colors);
    if (m_selected)
        pickerLook::paintField(painter, QRectF(rect()), 5, velorin::look::withAlpha(accent, 0.08),
                               velorin::look::withAlpha(accent, 0.6), 1.0);
    else
        pickerLook::paintField(painter, QRectF(rect()), 5,
                               velorin::look::withAlpha(velorin::look::textBackgroundColor(colors), 0.4),
                               velorin::look::separatorColor(colors), 0.5);
}

void ShadowRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        Q_EMIT selectRequested();
        event->accept();
        return;
    }
    // The base class ignores the press, which lets it travel on to the parent widget.
    QWidget::mousePressEvent(event);
}

} // namespace velorin::pickers
