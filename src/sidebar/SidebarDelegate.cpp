/*
 * Draws the rows of the sidebar's tree and runs the rename field that lies over a row's name. Row
 * height, painting, click area and field position all come from the same pixel constants and the
 * same name line rectangle, so a change to one has to suit the others. While a rename is open, a
 * hash ties the field to its row: createEditor adds the entry, eventFilter looks it up for each
 * key or focus event, and destroyEditor removes it. The typed text leaves through signals and is
 * never written to the model here.
 */
#include "SidebarDelegate.h"

#include "SidebarIcons.h"
#include "SidebarModel.h"
#include "SidebarTreeView.h"

#include "platform/FocusReasons.h"
#include "look/Contrast.h"
#include "look/TextFields.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace velorin::sidebar {

namespace {

// Logical pixels.
constexpr int nameFontPixels = 12;
// The two pixel sizes replace whatever size the view's font has, so a row's height depends on the
// font only through the metrics at these sizes.
constexpr int statisticsFontPixels = 10;
constexpr int leftPadding = 2;
constexpr int glyphSize = 14;
constexpr int glyphSpacing = 6;
constexpr int verticalPadding = 3;
constexpr int lineSpacing = 1;
constexpr int dotSize = 6;
constexpr int dotSpacing = 4;

QFont fontOfPixels(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

bool isFileRow(const QModelIndex &index)
{
    return index.data(SidebarModel::KindRole).toInt() == int(SidebarNode::Kind::File);
}

// File rows and unreadable rows have a second line.
bool hasSecondLine(const QModelIndex &index)
{
    return index.data(SidebarModel::KindRole).toInt() != int(SidebarNode::Kind::Folder);
}

// The two extra pixels are part of the name line itself, so painting, the click area and the
// rename field all get them. A font 15 pixels high gives a line of 17.
int nameLineHeight(const QFont &base)
{
    return QFontMetrics(fontOfPixels(base, nameFontPixels)).height() + 2;
}

int statisticsLineHeight(const QFont &base)
{
    return QFontMetrics(fontOfPixels(base, statisticsFontPixels)).height();
}

// Replaces the alpha of the colour rather than multiplying it, so fading a colour that is already
// faded to 0.55 leaves it at 0.55.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

SidebarDelegate::SidebarDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Only the active group of the palette is read, so the colours do not change with the window's own
// active state; focus comes in through viewFocused alone. For example, a selected unsaved row in
// an unfocused view gets a glyph and name in the plain text colour and a dot in the accent, while
// focus turns all three to the highlighted text colour.
SidebarDelegate::MarkColors SidebarDelegate::markColors(const QPalette &palette, bool selected, bool unsaved,
                                                        bool viewFocused)
{
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor primary = selected && viewFocused ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                                   : palette.color(QPalette::Active, QPalette::Text);
    const QColor secondary = withAlpha(primary, 0.55);
    MarkColors colors;
    colors.glyph = selected ? primary : unsaved ? accent : secondary;
    colors.dot = selected && viewFocused ? primary : accent;
    colors.name = primary;
    return colors;
}

// The sum must match the way paint stacks the lines. With a name font 15 pixels high and a
// statistics font 12 high, a folder row is 3 + 17 + 3 = 23 pixels, and a file row adds 1 + 12 to
// reach 36.
QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int height = verticalPadding * 2 + nameLineHeight(option.font);
    if (hasSecondLine(index))
        height += lineSpacing + statisticsLineHeight(option.font);
    return {120, height};
}

QRect SidebarDelegate::nameLineRect(const QRect &rowRect, const QModelIndex &) const
{
    const int left = rowRect.left() + leftPadding + glyphSize + glyphSpacing;
    const QFont font; // the application font; rows use no other family
    return {left, rowRect.top() + verticalPadding, rowRect.right() - left - 2, nameLineHeight(font)};
}

// Narrows the name line to the text itself, so a click to the right of a short name does not count
// as one on the name. A name too long for the line gets the whole line.
QRect SidebarDelegate::nameRect(const QRect &rowRect, const QModelIndex &index) const
{
    const QRect line = nameLineRect(rowRect, index);
    const QFontMetrics metrics(fontOfPixels(QFont(), nameFontPixels));
    const int width = qMin(line.width(), metrics.horizontalAdvance(index.data().toString()));
    return {line.left(), line.top(), width, line.height()};
}

// Handles only tooltip requests on rows whose model tooltip is empty; the rest go to the base
// class, which shows the model's own text. The name is measured as paint measures it, less the
// room for the dot, so the tooltip appears just when the name is cut: on a line of 175 pixels an
// unsaved file's name has 165.
bool SidebarDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid() && index.data(Qt::ToolTipRole).toString().isEmpty()) {
        const bool unsaved = isFileRow(index) && index.data(SidebarModel::UnsavedRole).toBool();
        const QRect nameLine = nameLineRect(option.rect, index);
        const QString name = index.data().toString();
        const int room = nameLine.width() - (unsaved ? dotSpacing + dotSize : 0);
        if (QFontMetrics(fontOfPixels(option.font, nameFontPixels)).horizontalAdvance(name) > room) {
            QToolTip::showText(event->globalPos(), name, view, option.rect);
            return true;
        }
        // The name fits, so a tooltip left over from another row is taken down. The event still
        // counts as handled, which keeps the base class out of it.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void SidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Without an item view as its widget the row is painted as if unfocused, and the ring below,
    // which needs the view's current index, is not drawn.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const bool viewFocused = view && view->hasFocus();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette &palette = option.palette;
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    const bool isFile = isFileRow(index);
    const bool unsaved = isFile && index.data(SidebarModel::UnsavedRole).toBool();
    MarkColors colors = markColors(palette, selected, unsaved, viewFocused);
    QColor secondary = withAlpha(colors.name, 0.55);
    // An unreadable file: greyed throughout, its second line saying why.
    const QString unreadableReason = index.data(SidebarModel::UnreadableReasonRole).toString();
    const bool unreadable = !unreadableReason.isEmpty();
    // Runs after markColors so that it overrides its choice: an unreadable row takes the disabled
    // text colour whatever its selection or focus. The second line shares the glyph's fainter
    // shade.
    if (unreadable) {
        colors.name = palette.color(QPalette::Disabled, QPalette::Text);
        colors.glyph = withAlpha(colors.name, 0.55);
        secondary = colors.glyph;
    }

    painter->save();
    // One pixel is left free above and below, so the fills of two adjacent rows stay two pixels
    // apart.
    const QRectF rowRect = QRectF(option.rect).adjusted(0, 1, -2, -1);
    if (selected) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(viewFocused ? accent : withAlpha(palette.color(QPalette::Active, QPalette::Text), 0.12));
        painter->drawRoundedRect(rowRect, 5, 5);
    } else if (viewFocused && view->currentIndex() == index) {
        // The keyboard's row where the selection does not show it (a
        // folder, never selected): a ring in the accent colour.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(velorin::look::accentInk(palette, QPalette::Window, velorin::look::glyphContrast), 2));
        painter->setBrush(Qt::NoBrush);
        // A pen two pixels wide reaches one pixel to each side of its path, so moving the path in
        // by one keeps the whole ring inside the row's rectangle.
        painter->drawRoundedRect(rowRect.adjusted(1, 1, -1, -1), 4, 4);
    }
    // The drop highlight is laid over the selection fill or the ring but under the glyph and text,
    // which is why it comes at this point. The validity check matters because an invalid target
    // would equal an invalid index.
    if (const auto *tree = qobject_cast<const SidebarTreeView *>(option.widget)) {
        if (tree->dropTargetIndex().isValid() && tree->dropTargetIndex() == index) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(accent, 0.2));
            painter->drawRoundedRect(rowRect, 4, 4);
        }
    }

    const QRect nameLine = nameLineRect(option.rect, index);
    // QRect's center() is a whole pixel, so the added half puts the glyph around the middle of
    // that pixel. With a name line from 3 to 18 the centre is 10 and the glyph runs from 3.5 to
    // 17.5.
    const QRectF glyph(option.rect.left() + leftPadding, nameLine.center().y() - glyphSize / 2.0 + 0.5, glyphSize,
                       glyphSize);
    if (isFile || unreadable) {
        SidebarIcons::paintDocument(*painter, glyph.adjusted(1, 1, -1, -1), colors.glyph);
    } else {
        SidebarIcons::paintFolder(*painter, glyph.adjusted(1, 1, -1, -1), secondary);
    }

    QFont nameFont = fontOfPixels(option.font, nameFontPixels);
    // A file gone from disk, kept for its unsaved edits.
    nameFont.setStrikeOut(isFile && index.data(SidebarModel::MissingRole).toBool());
    const QFontMetrics nameMetrics(nameFont);
    const int dotRoom = unsaved ? dotSpacing + dotSize : 0;
    // The dot's room is taken off before the name is cut, so a long name gives way and the dot
    // still fits on the line. The lower bound of 0 covers a sidebar narrower than the dot's room.
    const QString name =
        nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, qMax(0, nameLine.width() - dotRoom));
    painter->setFont(nameFont);
    painter->setPen(colors.name);
    painter->drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (unsaved) {
        // Measured from the name as cut, so the dot sits four pixels after the last visible
        // character rather than at the row's edge.
        const qreal x = nameLine.left() + nameMetrics.horizontalAdvance(name) + dotSpacing;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.dot);
        painter->drawEllipse(QRectF(x, nameLine.center().y() - dotSize / 2.0 + 1, dotSize, dotSize));
    }

    if (isFile || unreadable) {
        const QFont statisticsFont = fontOfPixels(option.font, statisticsFontPixels);
        // QRect's bottom() is the last pixel inside, so adding 1 gives the first free row of
        // pixels, and lineSpacing then leaves the gap that sizeHint has counted.
        const QRect statisticsLine(nameLine.left(), nameLine.bottom() + 1 + lineSpacing, nameLine.width(),
                                   statisticsLineHeight(option.font));
        // A file whose version on disk cannot be read says so in place of
        // the counts, which are those of the version read before.
        const QString changedOnDisk = isFile ? index.data(SidebarModel::ChangedOnDiskRole).toString() : QString();
        // Why the file is unreadable comes first, then a change on disk, then the counts. The
        // first two are empty strings when they do not apply, which is what makes this chain work.
        const QString secondLine = unreadable ? unreadableReason
            : !changedOnDisk.isEmpty()        ? changedOnDisk
                                              : index.data(SidebarModel::StatisticsRole).toString();
        painter->setFont(statisticsFont);
        painter->setPen(secondary);
        painter->drawText(statisticsLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(statisticsFont).elidedText(secondLine, Qt::ElideRight, statisticsLine.width()));
    }
    painter->restore();
}

// Rename field

QWidget *SidebarDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    velorin::look::holdWholeText(editor);
    editor->setFrame(false);
    // The row goes on being painted under the field, so the field needs a filled background to
    // keep the old name from showing through the new one.
    editor->setAutoFillBackground(true);
    editor->setFont(fontOfPixels(option.font, nameFontPixels));
    editor->setTextMargins(0, 0, 0, 0);
    editor->setContentsMargins(0, 0, 0, 0);
    // A persistent index follows its row when others are inserted or removed during the rename, so
    // the signals name the right row even if its number has changed.
    m_editorIndexes.insert(editor, QPersistentModelIndex(index));
    return editor;
}

void SidebarDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Removed before the base class disposes of the field, so a focus change that arrives while it
    // is going away finds no entry and emits nothing.
    m_editorIndexes.remove(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

// Left empty on purpose: the base class would put the model's value into the field, over what is
// being typed, whenever the row's data changes.
void SidebarDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
}

void SidebarDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
}

void SidebarDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    // The field begins two pixels left of the name and keeps the line's right edge: with the name
    // at 22 it starts at 20. Its height is that of the name line alone.
    editor->setGeometry(nameLineRect(option.rect, index).adjusted(-2, 0, 0, 0));
}

// Returning true stops the event here; returning false passes it on to the field, so typing and
// cursor keys work as in a plain line edit.
bool SidebarDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The base class's handling (which commits on any focus-out, and moves
    // on with Tab) is skipped: only these ends are wanted.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::FocusOut)
        return false;
    const auto found = m_editorIndexes.constFind(object);
    if (found == m_editorIndexes.cend())
        return false;
    // Copied out of the hash because a slot on the signals below may close the field, and
    // destroyEditor then removes the entry that found points to.
    const QPersistentModelIndex index = *found;
    const auto *edit = qobject_cast<const QLineEdit *>(object);

    if (type == QEvent::FocusOut) {
        // Leaving the field ends the rename as Return does: the workspace
        // refuses an empty, taken or unchanged name, which leaves the row as
        // it was. Another window coming forward, or a menu opening over the
        // field, is no leave: the field keeps its text and gets focus back.
        // A field losing focus as it is destroyed (its view going away) is
        // no longer a line edit, and ends nothing.
        if (edit && platform::leavesField(static_cast<QFocusEvent *>(event)->reason()))
            Q_EMIT renameCommitted(index, edit->text());
        // The line edit still needs its own focus-out handling, such as hiding the cursor, so the
        // event is passed on even after a commit.
        return false;
    }

    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
        return false;
    // Qt sends this event ahead of the key press. Accepting it makes the key come back as an
    // ordinary KeyPress, and it is that second event which commits or cancels; acting here as well
    // would emit twice.
    if (type == QEvent::ShortcutOverride) {
        // Keep window shortcuts on these keys from taking them.
        event->accept();
        return true;
    }
    if (key == Qt::Key_Escape)
        Q_EMIT renameCancelled(index);
    else
        Q_EMIT renameCommitted(index, edit ? edit->text() : QString());
    return true;
}

} // namespace velorin::sidebar
