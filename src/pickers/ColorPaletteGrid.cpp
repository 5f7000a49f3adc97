/*
 * Shows one colour list as rows of swatches, chosen by the model's palette index. The chevrons
 * write a clamped index to the model, whose changed() signal runs rebuild() to replace the
 * swatches and refresh the header. This widget is the event filter of its swatches, so their arrow
 * keys arrive in eventFilter(), which asks swatchAfterArrow() for the target and moves the focus
 * there. The room for the fullest list is set once in the constructor, which works because the
 * lists are a copy that stays unchanged.
 */
#include "ColorPaletteGrid.h"

#include "ColorPickerModel.h"
#include "ColorSwatchView.h"
#include "PickerIcons.h"
#include "PickerLook.h"

#include "look/ElidedTitle.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velorin::pickers {

namespace {

constexpr int maximumEntries = 60;
constexpr int perRow = 10;
constexpr int swatchSpacing = 4;

} // namespace

// An index outside the lists gives an empty title. A nameless list at index 2 becomes "Palette 3".
QString ColorPaletteGrid::titleOf(const QList<ColorList> &lists, int index)
{
    if (index < 0 || index >= lists.size())
        return {};
    const QString &name = lists.at(index).name;
    return name.isEmpty() ? tr("Palette %1").arg(index + 1) : name;
}

ColorPaletteGrid::ColorPaletteGrid(ColorPickerModel *model, const QList<ColorList> &lists,
                                   std::function<void(const QString &)> onPick, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_lists(lists)
    , m_onPick(std::move(onPick))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    if (m_lists.size() > 1) {
        m_header = new QWidget(this);
        auto *header = new QHBoxLayout(m_header);
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(4);
        const QColor secondary = velorin::look::secondaryTextColor(palette());
        // Holds the local colour by reference, so it may be called only inside this block. It also
        // adds the button to the header, so the order of the calls places the title between the
        // two chevrons.
        const auto chevron = [this, header, &secondary](PickerIcon icon, const QString &name) {
            auto *button = new QToolButton(m_header);
            button->setAutoRaise(true);
            button->setIcon(makeIcon(icon, secondary, 10));
            button->setIconSize(QSize(10, 10));
            button->setAccessibleName(name);
            button->setFocusPolicy(Qt::TabFocus);
            header->addWidget(button);
            return button;
        };
        m_previous = chevron(PickerIcon::ChevronLeft, tr("Previous palette"));
        m_title = new velorin::look::ElidedTitle(m_header);
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setFont(velorin::look::systemFont(11));
        m_title->setMinimumWidth(10);
        // The title's own width is ignored and it takes what the chevrons leave, so a long name
        // cannot widen the header.
        m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette titleColors = m_title->palette();
        titleColors.setColor(QPalette::WindowText, secondary);
        m_title->setPalette(titleColors);
        header->addWidget(m_title, 1);
        m_next = chevron(PickerIcon::ChevronRight, tr("Next palette"));
        layout->addWidget(m_header);

        // Only the model is written here; the swatches follow through changed(). Once the model is
        // gone, the click does nothing.
        connect(m_previous, &QToolButton::clicked, this, [this] {
            if (m_model)
                m_model->setPaletteIndex(std::max(0, m_model->paletteIndex() - 1));
        });
        connect(m_next, &QToolButton::clicked, this, [this] {
            if (m_model)
                m_model->setPaletteIndex(std::min(int(m_lists.size()) - 1, m_model->paletteIndex() + 1));
        });
    }

    // The swatches' room is that of the fullest list on every page: paging
    // keeps the popover's size, so it stays put and the controls below do
    // not move under the pointer.
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(swatchSpacing);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    qsizetype most = 0;
    for (const ColorList &list : m_lists)
        most = std::max(most, std::min<qsizetype>(list.entries.size(), maximumEntries));
    // Counts the gaps between swatches but none after the last: ten swatches take 10 * (side + 4)
    // - 4 pixels.
    const auto extent = [](qsizetype count) {
        return count > 0 ? int(count) * (PaletteSwatch::side + swatchSpacing) - swatchSpacing : 0;
    };
    // Struts beside and below the grid hold that room.
    auto *beside = new QHBoxLayout;
    beside->setSpacing(0);
    beside->addLayout(m_grid);
    // The row count rounds up: 48 entries give (48 + 9) / 10 = 5 rows.
    beside->addSpacerItem(
        new QSpacerItem(0, extent((most + perRow - 1) / perRow), QSizePolicy::Fixed, QSizePolicy::Fixed));
    auto *below = new QVBoxLayout;
    below->setSpacing(0);
    below->addLayout(beside);
    below->addSpacerItem(
        new QSpacerItem(extent(std::min<qsizetype>(most, perRow)), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addLayout(below);

    if (m_model)
        connect(m_model, &ColorPickerModel::changed, this, &ColorPaletteGrid::rebuild);
    // The first fill. m_shownIndex is still -1, so index 0 counts as a change.
    rebuild();
}

void ColorPaletteGrid::rebuild()
{
    const int index = m_model ? m_model->paletteIndex() : 0;
    // Picks rely on this too: a pick that writes the model's text comes back here while the
    // swatch's click is still running, and going on would delete that swatch.
    if (index == m_shownIndex)
        return; // the field's text changed, not the list
    m_shownIndex = index;

    // A deleted widget leaves its layout by itself, so m_grid needs no clearing.
    qDeleteAll(m_swatches);
    m_swatches.clear();
    if (index >= 0 && index < m_lists.size()) {
        const QList<ColorList::Entry> &entries = m_lists.at(index).entries;
        // At most the first 60; an invalid colour is skipped after the cut.
        for (qsizetype i = 0; i < std::min<qsizetype>(entries.size(), maximumEntries); ++i) {
            if (!entries[i].color.isValid())
                continue;
            auto *swatch = new PaletteSwatch(entries[i], this);
            connect(swatch, &PaletteSwatch::clicked, this, [this, swatch] {
                if (m_onPick)
                    m_onPick(swatch->hex());
            });
            swatch->installEventFilter(this);
            // Counts the swatches placed, not the entries read, so a skipped colour leaves no
            // hole. Position 23 goes to row 2, column 3.
            const int position = int(m_swatches.size());
            m_grid->addWidget(swatch, position / perRow, position % perRow);
            m_swatches.append(swatch);
        }
    }
    if (m_header) {
        const QString title = titleOf(m_lists, index);
        m_title->setText(title);
        m_title->setToolTip(title);
        m_previous->setEnabled(index > 0);
        m_next->setEnabled(index < m_lists.size() - 1);
    }
}

// Expects an index from 0 to count - 1 and works in left-to-right order. With 25 swatches, Down
// from 17 gives min(27, 24) = 24. Down from 21 gives -1, as the next row would start at 30, and
// Right from 24 gives -1 because the row ends early.
int ColorPaletteGrid::swatchAfterArrow(int index, int key) const
{
    const int count = int(m_swatches.size());
    switch (key) {
    case Qt::Key_Left:
        return index % perRow > 0 ? index - 1 : -1;
    case Qt::Key_Right:
        return index % perRow < perRow - 1 && index + 1 < count ? index + 1 : -1;
    case Qt::Key_Up:
        return index >= perRow ? index - perRow : -1;
    case Qt::Key_Down:
        // A shorter last row: its last swatch is the one below.
        if ((index / perRow + 1) * perRow >= count)
            return -1;
        return std::min(index + perRow, count - 1);
    default:
        return -1;
    }
}

bool ColorPaletteGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up
        || key->key() == Qt::Key_Down;
    // Arrows of the keypad carry KeypadModifier and count as plain ones. With Shift, Ctrl or the
    // like the key goes on to the swatch.
    if (!arrow || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    const int index = int(m_swatches.indexOf(qobject_cast<PaletteSwatch *>(watched)));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    int target = swatchAfterArrow(index, key->key());
    // A right-to-left layout mirrors the grid, with column 0 at the right, so Left has to lead to
    // the next higher index.
    if (layoutDirection() == Qt::RightToLeft && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right))
        target = swatchAfterArrow(index, key->key() == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left);
    if (target >= 0)
        m_swatches[target]->setFocus(Qt::OtherFocusReason);
    // Taken at the edges as well, so the swatch never acts on a plain arrow itself.
    return true;
}

} // namespace velorin::pickers
