/*
 * Shows grouped variables as a scrolling list that is painted by a delegate, and lays a real
 * VariableRow widget over a row that has been opened for editing. New content enters through
 * setLists, setRows or append; the model takes it first, then followLists brings the open rows,
 * the current item and the screen into line. Painting, hit testing, scrolling and widget placement
 * all rest on rowTop and rowHeight, so they agree on where a row lies. Row widgets are kept by
 * declaration id, made in openRow and let go in dropRow. Edits, folding and dragging go through
 * the controller, while the view keeps the mouse press, the keyboard's place and the turning
 * chevrons.
 */
#include "VariablesListView.h"

#include "VariableDelegate.h"
#include "VariableRowLook.h"
#include "VariablesController.h"
#include "VariablesListAccessible.h"
#include "VariablesListModel.h"

#include "model/Color.h"
#include "pickers/CSSColorPicker.h"
#include "platform/MainQueue.h"
#include "workspace/Workspace.h"
#include "look/Accessibility.h"
#include "look/Palette.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velorin::variables {

using model::DeclarationId;
using model::RulesetId;

namespace {

// Pixels in a straight line from the press, not per axis: 5 across and 6 down is about 7.8 and
// still a click, while 8 straight down is a drag.
constexpr int dragThreshold = 8;
// Each turn takes this long whatever angle it starts from, so one reversed halfway runs slower in
// degrees.
constexpr int chevronTurnMs = 150;
// Half of this is also the corner radius, which makes the ends of the bar round.
constexpr int indicatorHeight = 2;

// The y is the top edge of the bar. A width smaller than the two side paddings gives a bar of
// width 0 rather than a negative one, and the painter gets its old pen, brush and hints back.
void paintIndicator(QPainter &painter, int y, int width, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF bar(rowLook::sidePadding, y, qMax(0, width - 2 * rowLook::sidePadding), indicatorHeight);
    painter.drawRoundedRect(bar, indicatorHeight / 2.0, indicatorHeight / 2.0);
    painter.restore();
}

} // namespace

VariablesListView::VariablesListView(VariablesController *controller, QWidget *parent)
    : QAbstractItemView(parent)
    , m_controller(controller)
    , m_model(new VariablesListModel(this))
    , m_headerHeight(VariableDelegate::headerHeight())
    , m_noMatchesHeight(VariableDelegate::noMatchesHeight())
{
    VariablesListAccessible::install();
    setObjectName(u"variablesList"_qs);
    setModel(m_model);
    // setItemDelegate takes no ownership; the parent given here is what deletes the delegate with
    // the list.
    setItemDelegate(new VariableDelegate(this));
    // The current index is only the keyboard's place in the list. Which variable is selected is
    // asked of and told to the controller, so Qt's own selection stays out of it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Scrolling to the current variable is done where the keyboard moves
    // it, never when the list puts it back after new lists.
    setAutoScroll(false);
    setAccessibleName(tr("Variables"));
    setMouseTracking(false);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Window);
    // Two steps of the scroll bar move the list by one variable row.
    verticalScrollBar()->setSingleStep(rowLook::rowPitch / 2);
    m_controller->resetListState();
}

VariablesListView::~VariablesListView()
{
    // The rows die after this part of the list, with the viewport: a value
    // being typed is stored now, while the edits can still be made.
    for (VariableRow *row : std::as_const(m_rows))
        row->finish();
}

void VariablesListView::release()
{
    m_model->release();
}

// The model must have the new lists before followLists runs, as that looks up each open row in the
// model by its id.
void VariablesListView::setLists(VariableLists lists, const QString &query,
                                 VariablesListModel::Completeness completeness)
{
    m_model->setLists(std::move(lists), query, completeness);
    followLists();
}

void VariablesListView::setRows(VariableRows rows, const QString &query, VariablesListModel::Completeness completeness,
                                bool beginsWithHeld)
{
    m_model->setRows(std::move(rows), query, completeness, beginsWithHeld);
    followLists();
}

void VariablesListView::append(VariableLists part, VariablesListModel::Completeness completeness)
{
    m_model->append(std::move(part), completeness);
    followLists();
}

// Runs after each change of content. The order counts: open rows get their new entry or go, then
// the keyboard's place is restored, then the widgets that are left move to the new positions, and
// renamed rows are announced last.
void VariablesListView::followLists()
{
    const bool complete = m_model->isComplete();
    // Row widgets follow the stored texts; those whose variable is no longer
    // shown go, once the list is whole.
    const QList<DeclarationId> ids = m_rows.keys();
    // The loop runs over a copy of the keys because dropRow takes entries out of m_rows.
    for (const DeclarationId &id : ids) {
        const int row = m_model->rowOfVariable(id);
        if (row >= 0)
            m_rows.value(id)->setEntry(m_model->item(row).entry);
        else if (complete)
            dropRow(id);
    }
    // Only a whole list can show that a variable is gone, so the fallback to a neighbour in
    // restoreCurrent has to wait for it.
    if (complete) {
        m_controller->listChanged(m_model->lists().filteredEntries);
        restoreCurrent();
    } else if (m_currentId && m_model->rowOfVariable(*m_currentId) >= 0) {
        // The keyboard's variable may come later in a list still filling.
        restoreCurrent();
    }
    placeRows();
    viewport()->update();
    // A row that reads otherwise now (a renamed variable, a new value) is
    // told of, so a screen reader does not keep its old name.
    if (velorin::look::accessibility::isListening()) {
        // The cast gives null when there is no interface or it is of another class, and then
        // nothing is announced.
        if (auto *face = dynamic_cast<VariablesListAccessible *>(QAccessible::queryAccessibleInterface(this)))
            face->tellRenamedRows();
    }
}

// An id the model does not show leaves the scroll position as it is.
void VariablesListView::scrollToVariable(const DeclarationId &id)
{
    const int row = m_model->rowOfVariable(id);
    if (row < 0)
        return;
    // Qt puts off layout after a change of the model. What is pending runs now, so the scroll
    // below works on settled geometry.
    executeDelayedItemsLayout();
    scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
}

// Estimates on the high side: the lowest of the three row heights divides the larger of viewport
// and screen height, so a viewport that is still small gets the count for a full screen. With a
// lowest height of 20 and 1000 pixels this gives 51. The inner limit of 1 keeps the division from
// being by zero.
int VariablesListView::rowsOnScreen() const
{
    const int lowest = std::max(1, std::min({m_headerHeight, m_noMatchesHeight, int(rowLook::rowPitch)}));
    const QScreen *shown = screen();
    const int height = std::max(viewport()->height(), shown ? shown->geometry().height() : 0);
    return height / lowest + 1;
}

int VariablesListView::rowHeight(int row) const
{
    switch (m_model->row(row).kind) {
    case VariablesListModel::Kind::Header:
        return m_headerHeight;
    case VariablesListModel::Kind::Variable:
        return rowLook::rowPitch;
    case VariablesListModel::Kind::NoMatches:
        return m_noMatchesHeight;
    }
    return 0;
}

// Gives the top in content coordinates, before scrolling. It is worked out from counts instead of
// adding up the rows: with headers of 30 and a pitch of 24, row 5 with two headers before it
// starts at 2 * 30 + 3 * 24 = 132. A new kind of row with its own height would need a term here as
// well as in rowHeight.
int VariablesListView::rowTop(int row) const
{
    // Rows before the no-matches line are headers and variables only.
    const qsizetype headers = m_model->headersBefore(row);
    return int(headers * m_headerHeight + (row - headers) * rowLook::rowPitch);
}

// The bottom of the last row is the whole height, since rows follow each other without gaps. An
// empty list gives 0, which makes rowAtY answer -1 for every y.
int VariablesListView::contentHeight() const
{
    const int count = m_model->rowCount();
    return count == 0 ? 0 : rowTop(count - 1) + rowHeight(count - 1);
}

// Takes a y in content coordinates and gives -1 above the first row and below the last. The search
// relies on rowTop growing with the row number.
int VariablesListView::rowAtY(int y) const
{
    if (y < 0 || y >= contentHeight())
        return -1;
    // The last row beginning at or above y.
    int low = 0;
    int high = m_model->rowCount() - 1;
    while (low < high) {
        // Rounds up on purpose. With low 3 and high 4 it tests 4; rounding down would test 3, set
        // low to 3 again and loop for ever.
        const int middle = low + (high - low + 1) / 2;
        if (rowTop(middle) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

int VariablesListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

// The result is in viewport coordinates and may lie outside the visible part. An index that is
// invalid, foreign or past the end gives an empty rectangle, which callers read as not shown.
QRect VariablesListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != m_model || index.row() >= m_model->rowCount())
        return {};
    return QRect(0, rowTop(index.row()) - verticalOffset(), viewport()->width(), rowHeight(index.row()));
}

// The point is in viewport coordinates; adding the scroll offset turns its y into the content
// coordinate rowAtY works with.
QModelIndex VariablesListView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAtY(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : m_model->index(row);
}

void VariablesListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != m_model || index.row() >= m_model->rowCount())
        return;
    // The scroll bar cuts a value to its range, so the range has to fit the present rows before a
    // target is set.
    updateGeometries();
    const int top = rowTop(index.row());
    const int height = rowHeight(index.row());
    const int shown = viewport()->height();
    const int offset = verticalOffset();
    int target = offset;
    switch (hint) {
    // Moves no further than needed, and not at all when the row is in full view. With offset 100
    // and 200 pixels shown, a row at 500 of height 30 gives min(500, 330) = 330, its bottom on the
    // lower edge. If only 20 pixels are shown the minimum is 500, so a row taller than the
    // viewport shows its top.
    case EnsureVisible:
        if (top < offset)
            target = top;
        else if (top + height > offset + shown)
            target = std::min(top, top + height - shown);
        break;
    case PositionAtTop:
        target = top;
        break;
    case PositionAtBottom:
        target = top + height - shown;
        break;
    case PositionAtCenter:
        target = top + height / 2 - shown / 2;
        break;
    }
    // The targets above may be negative or past the end, as when the first row is to be centred;
    // the scroll bar limits them to its range.
    verticalScrollBar()->setValue(target);
}

// The base class does not know this layout, so the scroll range and the places of the row widgets
// are worked out anew here, as they are after rowsInserted.
void VariablesListView::reset()
{
    QAbstractItemView::reset();
    updateGeometries();
    viewport()->update();
}

void VariablesListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    viewport()->update();
}

// Gives an empty rectangle for an id the model has no row for, which placeRows takes as a sign to
// leave the widget alone.
QRect VariablesListView::variableRect(const DeclarationId &id) const
{
    const int row = m_model->rowOfVariable(id);
    if (row < 0)
        return {};
    QRect rect = visualRect(m_model->index(row));
    rect.setLeft(0);
    rect.setRight(viewport()->width() - 1);
    return rect;
}

// Goes through the rows from the top, asking for the kind first so that only a header's group is
// compared. The result is empty when the group has no header in the list.
QRect VariablesListView::headerRect(const RulesetId &id) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->row(row).kind == VariablesListModel::Kind::Header && m_model->group(row).id == id) {
            QRect rect = visualRect(m_model->index(row));
            rect.setLeft(0);
            rect.setRight(viewport()->width() - 1);
            return rect;
        }
    }
    return {};
}

// A folded group points at 0 degrees and an open one at 90. A running turn comes before the
// controller's state, which has already changed when the turn begins.
qreal VariablesListView::chevronAngle(const RulesetId &id) const
{
    if (const auto turn = m_turns.constFind(id); turn != m_turns.cend())
        return turn->angle;
    return m_controller->isCollapsed(id) ? 0 : 90;
}

// Without a current item the row is -1, which entryAt answers with null, as it does for a header.
std::optional<DeclarationId> VariablesListView::currentVariable() const
{
    if (const VariableEntry *entry = entryAt(currentIndex().row()))
        return entry->propertyId;
    return std::nullopt;
}

// The frame belongs to the keyboard: a mouse press clears m_focusVisible, so the current variable
// then has no frame although the list has the focus.
std::optional<DeclarationId> VariablesListView::focusFrameId() const
{
    if (!m_focusVisible || !hasFocus())
        return std::nullopt;
    return currentVariable();
}

std::optional<RulesetId> VariablesListView::currentGroupHeader() const
{
    const int row = currentIndex().row();
    if (row < 0 || row >= m_model->rowCount() || m_model->row(row).kind != VariablesListModel::Kind::Header)
        return std::nullopt;
    return m_model->group(row).id;
}

std::optional<RulesetId> VariablesListView::focusFrameGroup() const
{
    if (!m_focusVisible || !hasFocus())
        return std::nullopt;
    return currentGroupHeader();
}

const std::optional<DeclarationId> &VariablesListView::renamingId() const
{
    return m_controller->renamingId();
}

const std::optional<DeclarationId> &VariablesListView::draggingId() const
{
    return m_controller->draggingId();
}

const std::optional<qsizetype> &VariablesListView::dropTargetIndex() const
{
    return m_controller->dropTargetIndex();
}

// The pointer leads into what the model holds. A caller that goes on to select, open or edit
// something takes a copy of the entry first, as tapVariable and contextMenuEvent do, because the
// lists may be replaced meanwhile.
const VariableEntry *VariablesListView::entryAt(int row) const
{
    if (row < 0 || row >= m_model->rowCount() || m_model->row(row).kind != VariablesListModel::Kind::Variable)
        return nullptr;
    return &m_model->item(row).entry;
}

int VariablesListView::variableRowFrom(int row, int step) const
{
    for (; row >= 0 && row < m_model->rowCount(); row += step) {
        if (m_model->row(row).kind == VariablesListModel::Kind::Variable)
            return row;
    }
    return -1;
}

// Each group offers the keyboard either its variables or its header, not both. An open group of
// three variables has three stops; folded, it has one.
bool VariablesListView::isStop(int row) const
{
    // The group's state, not the rows: a list not yet derived again after a
    // fold still shows the variables that are going.
    switch (m_model->row(row).kind) {
    case VariablesListModel::Kind::Variable:
        return !m_controller->isCollapsed(m_model->group(row).id);
    case VariablesListModel::Kind::Header:
        return m_controller->isCollapsed(m_model->group(row).id);
    case VariablesListModel::Kind::NoMatches:
        return false;
    }
    return false;
}

// Tests the given row itself first, so a caller who wants to leave the current row passes the one
// beside it. A start just outside the list is fine and gives -1, as does running off either end.
int VariablesListView::stopFrom(int row, int step) const
{
    for (; row >= 0 && row < m_model->rowCount(); row += step) {
        if (isStop(row))
            return row;
    }
    return -1;
}

// Walks upwards, since a group's variables follow its header; a header row gives itself.
int VariablesListView::headerRowOf(int row) const
{
    for (; row >= 0; --row) {
        if (m_model->row(row).kind == VariablesListModel::Kind::Header)
            return row;
    }
    return -1;
}

// NoUpdate moves the current item without touching a selection. The change comes back through
// currentChanged, which notes the place for restoreCurrent. Scroll::Keep is for clicks and
// refreshed lists, where the content must not jump.
void VariablesListView::setCurrentRow(int row, Scroll scroll)
{
    const QModelIndex index = m_model->index(row);
    if (currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (scroll == Scroll::EnsureVisible)
        scrollTo(index, QAbstractItemView::EnsureVisible);
}

// Makes sure the keyboard has a place to start from. The selected variable comes first if that is
// preferred and it is in the list; then an existing current item stays, and failing that the first
// stop is taken. A list without stops is left with no current item.
void VariablesListView::ensureCurrent(Prefer prefer)
{
    if (prefer == Prefer::Selection) {
        if (const std::optional<DeclarationId> selected = m_controller->workspace()->selectedVariablePropertyId()) {
            if (const int row = m_model->rowOfVariable(*selected); row >= 0) {
                setCurrentRow(row, Scroll::EnsureVisible);
                return;
            }
        }
    }
    if (currentVariable() || currentGroupHeader())
        return;
    if (const int row = stopFrom(0, 1); row >= 0)
        setCurrentRow(row, Scroll::EnsureVisible);
}

// Puts the keyboard back by id after the rows have changed. A remembered header is tried first; if
// its group is gone, the last current variable is used, as currentChanged keeps that id while a
// header is current.
void VariablesListView::restoreCurrent()
{
    if (m_currentGroupId) {
        for (const int row : m_model->headerRows()) {
            if (m_model->group(row).id == *m_currentGroupId) {
                setCurrentRow(row, Scroll::Keep);
                return;
            }
        }
    }
    if (!m_currentId)
        return;
    int row = m_model->rowOfVariable(*m_currentId);
    if (row < 0) {
        const qsizetype count = m_model->lists().filteredEntries.size();
        if (count == 0)
            return;
        // The variable is gone, so the one now at its old position takes over, limited to the
        // last. If number 7 went and five are left, this takes index 4; if number 2 went, it takes
        // whatever is at 2 now.
        row = m_model->rowOfFlatIndex(qBound(qsizetype(0), m_currentFlatIndex, count - 1));
    }
    setCurrentRow(row, Scroll::Keep);
}

// Scrolls first, so that the name field opens, or takes the focus again, where it can be seen.
void VariablesListView::renameFromKeyboard(const VariableEntry &entry)
{
    scrollTo(m_model->index(m_model->rowOfVariable(entry.propertyId)), QAbstractItemView::EnsureVisible);
    // A rename left open by Shift+Tab goes on with what was typed.
    if (VariableRow *row = m_rows.value(entry.propertyId); row && row->isRenamingName()) {
        row->nameField()->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_controller->selectVariable(entry);
    beginRename(entry);
}

// openRow hands back a widget in every case, an existing one or a new one, so its result is used
// without a test.
void VariablesListView::editValueFromKeyboard(const VariableEntry &entry)
{
    scrollTo(m_model->index(m_model->rowOfVariable(entry.propertyId)), QAbstractItemView::EnsureVisible);
    openRow(entry)->tabIntoValue();
}

void VariablesListView::takeFocusFrom(VariableRow *row, VariableRow::FocusExit exit)
{
    const int at = m_model->rowOfVariable(row->entry().propertyId);
    m_focusVisible = true;
    switch (exit) {
    case VariableRow::FocusExit::Close:
        setFocus(Qt::OtherFocusReason);
        break;
    case VariableRow::FocusExit::Backward:
        setFocus(Qt::BacktabFocusReason);
        break;
    case VariableRow::FocusExit::Forward:
        // From the list, on as Tab goes from it in the window.
        setFocus(Qt::OtherFocusReason);
        // The base version is called by name. The list's own override would see a current variable
        // and open its value field again, and Tab would not get out of the list.
        QAbstractItemView::focusNextPrevChild(true);
        break;
    }
    // After the focus came: arriving by keyboard would otherwise put it on
    // the selected variable.
    if (at >= 0)
        setCurrentRow(at, Scroll::Keep);
    syncFocusFrames();
}

// An empty id equals no key, so without a visible focus every widget loses its frame. The repaint
// does the same for the rows that are only painted.
void VariablesListView::syncFocusFrames()
{
    const std::optional<DeclarationId> framed = focusFrameId();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setShowsFocusFrame(framed == it.key());
    viewport()->update();
}

VariableRow::Callbacks VariablesListView::callbacksFor(const VariableEntry &entry)
{
    // Each callback holds the two ids as they were when the row was made;
    // the edits look them up again.
    // They also hold the file the row was made for: what a row stores
    // never goes into a file selected since.
    const DeclarationId id = entry.propertyId;
    const RulesetId rulesetId = entry.rulesetId;
    const VariablesController::WeakFile file = m_controller->file();
    VariablesController *controller = m_controller;
    VariableRow::Callbacks callbacks;
    callbacks.onSelect = [controller, entry] { controller->selectVariable(entry); };
    callbacks.onChange = [controller, file, id, rulesetId](const QString &value) {
        return controller->changeValue(file, id, rulesetId, value);
    };
    // The rename mode ends only after the controller has taken the name. When it is refused, false
    // goes back to the row and the mode is left on.
    callbacks.onRename = [this, file, id, rulesetId](const QString &name) {
        if (!m_controller->commitRename(file, id, rulesetId, name))
            return false;
        endRename(id);
        return true;
    };
    callbacks.onBeginRename = [this, entry] { beginRename(entry); };
    callbacks.onCancelRename = [this, id] { endRename(id); };
    callbacks.onDuplicate = [controller, file, id, rulesetId] { controller->duplicateVariable(file, id, rulesetId); };
    callbacks.onDelete = [controller, file, id, rulesetId] { controller->deleteVariable(file, id, rulesetId); };
    return callbacks;
}

// One rename runs at a time: the controller gives back the id that was being renamed before, and
// that row is taken out of the mode before the new one enters it. It may have no widget any more,
// hence the test.
void VariablesListView::beginRename(const VariableEntry &entry)
{
    // The other row leaves rename mode without committing.
    if (const std::optional<DeclarationId> previous = m_controller->beginRename(entry.propertyId)) {
        if (VariableRow *row = m_rows.value(*previous))
            row->setRenamingName(false);
    }
    openRow(entry)->setRenamingName(true);
}

void VariablesListView::endRename(const DeclarationId &id)
{
    m_controller->endRename(id);
    if (VariableRow *row = m_rows.value(id))
        row->setRenamingName(false);
}

// Gives the widget for a variable, making it on first use, so there is one at most per id. The row
// opened last is remembered in m_idleRowId and keeps its widget even when nothing in it is being
// edited.
VariableRow *VariablesListView::openRow(const VariableEntry &entry)
{
    VariableRow *row = m_rows.value(entry.propertyId);
    if (!row) {
        row = new VariableRow(entry, callbacksFor(entry), viewport());
        m_rows.insert(entry.propertyId, row);
        // Held weakly so that an open row does not keep the file in memory. If the file is gone,
        // lock gives null and followRowInput removes the row's hold.
        const std::weak_ptr<model::CSSFile> file = m_controller->file();
        connect(row, &VariableRow::editingChanged, this, [this, row, file] {
            followRowInput(row, file.lock());
            rowEditingChanged(row);
        });
        connect(row, &VariableRow::focusLeaving, this,
                [this, row](VariableRow::FocusExit exit) { takeFocusFrom(row, exit); });
        // The last syncFocusFrames ran before this widget existed, so its frame is set here.
        row->setShowsFocusFrame(focusFrameId() == entry.propertyId);
    }
    // Opening B after A drops A at once if A is idle. If A is still being edited it stays, and
    // rowEditingChanged drops it when its fields close.
    if (m_idleRowId && *m_idleRowId != entry.propertyId) {
        if (VariableRow *idle = m_rows.value(*m_idleRowId); idle && !idle->isEditing())
            dropRow(*m_idleRowId);
    }
    m_idleRowId = entry.propertyId;
    // A child made after its parent is on screen starts out hidden; placeRows gives it its place
    // and shows it.
    placeRows();
    return row;
}

// Keeps one hold on the file for each row being edited. A repeated signal during the same edit
// leaves the existing hold in place, and the end of editing removes it.
void VariablesListView::followRowInput(const VariableRow *row, const model::CSSFilePtr &file)
{
    const DeclarationId id = row->entry().propertyId;
    if (!row->isEditing() || !file)
        m_openInputs.remove(id);
    else if (!m_openInputs.contains(id))
        m_openInputs.insert(id, std::make_shared<model::InputHold>(file));
}

void VariablesListView::rowEditingChanged(VariableRow *row)
{
    const DeclarationId id = row->entry().propertyId;
    if (row->isEditing() || m_idleRowId == id)
        return;
    // A row whose fields both closed is painted again, unless it is the
    // one last opened.
    dropRow(id);
}

// Must run whenever positions, the width or the scroll offset change, since the widgets lie over
// the painted rows and would otherwise drift off them. Rows scrolled out of view are placed too,
// so a field being edited is not closed by scrolling.
void VariablesListView::placeRows()
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const QRect rect = variableRect(it.key());
        // While a list is still filling, an open row's variable may not have come yet. Its widget
        // stays where it is until followLists finds the variable or, with the list whole, drops
        // the row.
        if (rect.isEmpty())
            continue;
        if (it.value()->geometry() != rect)
            it.value()->setGeometry(rect);
        if (!it.value()->isVisible())
            it.value()->show();
    }
}

void VariablesListView::dropRow(const DeclarationId &id)
{
    // Taken out of the map before anything else. Closing the fields can send editingChanged and
    // lead back here for the same id; that nested call finds nothing and returns.
    VariableRow *row = m_rows.take(id);
    if (!row)
        return;
    if (m_idleRowId == id)
        m_idleRowId.reset();
    m_controller->endRename(id);
    // A field of the row that still has the focus gives it to the list
    // rather than to the next widget of the window when the row hides.
    if (row->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // What is typed in its value field is stored as on a loss of the focus;
    // the widget goes on the next turn, away from whatever event is running.
    row->finish();
    m_openInputs.remove(id);
    platform::postToMain(row, [row] {
        row->hide();
        row->deleteLater();
    });
}

void VariablesListView::toggleGroup(const RulesetId &id)
{
    // Read before the controller folds or unfolds the group, because without a running turn the
    // angle comes from that very state and would already be the final one.
    const qreal from = chevronAngle(id);
    const bool collapsing = m_controller->toggleGroup(id);
    // A screen reader hears the header fold or unfold; the rows before it
    // stay as they are, so it keeps its place.
    if (velorin::look::accessibility::isListening()) {
        const QRect header = headerRect(id);
        // The header's row number is found by hit testing its centre. This works for a header
        // scrolled out of view too, as indexAt limits only x to the viewport. A group without a
        // header gives -1 and no event.
        if (const int row = header.isEmpty() ? -1 : indexAt(header.center()).row(); row >= 0) {
            // In this event the flags say which states have changed, not what they are now, so
            // both are set for folding and unfolding alike.
            QAccessible::State changed;
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent event(this, changed);
            event.setChild(row);
            velorin::look::accessibility::send(&event);
        }
    }
    const qreal to = collapsing ? 0 : 90;
    Turn &turn = m_turns[id];
    // A second toggle during a turn stops the first and carries on from the angle on screen:
    // folding again at 60 degrees runs from 60 to 0.
    if (turn.animation)
        turn.animation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(chevronTurnMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    turn.animation = animation;
    // Set at once, so that a repaint before the first step of the animation shows the old angle
    // and not the final one.
    turn.angle = from;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, id, animation](const QVariant &value) {
        auto it = m_turns.find(id);
        if (it != m_turns.end() && it->animation == animation) {
            it->angle = value.toReal();
            viewport()->update();
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this, id, animation] {
        auto it = m_turns.find(id);
        // With the entry gone, chevronAngle goes back to the controller's state, which is the
        // angle the turn ended on. The comparison keeps an older animation from removing the entry
        // of a newer one.
        if (it != m_turns.end() && it->animation == animation)
            m_turns.erase(it);
        viewport()->update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void VariablesListView::tapVariable(int row, const QPoint &at)
{
    // The row must be a variable's, which the caller has checked. The entry is copied because
    // selecting and opening below may change the lists it came from.
    const VariableEntry entry = *entryAt(row);
    setCurrentRow(row, Scroll::Keep);
    // Whether the value reads as a colour decides if the row is laid out with a swatch, so the
    // areas tested below match the kind of row. A click outside all of them only makes the row
    // current.
    const bool colour = model::Color::fromCssString(entry.value).has_value();
    const rowLook::RowGeometry geometry = rowLook::rowGeometry(variableRect(entry.propertyId), colour);
    if (geometry.nameArea.contains(at)) {
        m_controller->selectVariable(entry);
        beginRename(entry);
    } else if (colour && geometry.swatch.contains(at)) {
        VariableRow *widget = openRow(entry);
        if (pickers::CSSColorPicker *swatch = widget->swatch())
            swatch->click();
    } else if (geometry.valueArea.contains(at)) {
        openRow(entry)->tapValue();
    }
}

void VariablesListView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons do nothing here; the context menu comes as an event of its own.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // A click on the list takes the focus, so an open value field commits.
    m_focusVisible = false;
    setFocus(Qt::MouseFocusReason);
    // Called directly because setFocus sends no focus event when the list already has the focus,
    // and a frame left by the keyboard would stay.
    syncFocusFrames();
    m_pressPos = event->position().toPoint();
    // A press only notes the place; folding, renaming and opening wait for the release. A press
    // below the last row gives -1.
    m_pressRow = indexAt(*m_pressPos).row();
    event->accept();
}

void VariablesListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPos || !(event->buttons() & Qt::LeftButton))
        return;
    const VariableEntry *entry = entryAt(m_pressRow);
    if (!entry)
        return;
    const QPoint delta = event->position().toPoint() - *m_pressPos;
    // The threshold counts only until a drag has begun. After that, small distances count as well,
    // so the variable can be brought back to where it started.
    if (!m_controller->draggingId() && std::hypot(delta.x(), delta.y()) < dragThreshold)
        return;
    const qsizetype flatIndex = m_model->item(m_pressRow).flatIndex;
    // The distance is measured from the press, not from the last move, so each call stands for the
    // whole drag so far.
    if (m_controller->dragVariable(entry->propertyId, flatIndex, delta.y(), rowLook::rowPitch,
                                   m_model->lists().filteredEntries.size()))
        viewport()->update();
}

void VariablesListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressPos)
        return;
    // The press is copied and cleared first, so that nothing started below still finds it pending.
    const QPoint pressPos = *m_pressPos;
    const int pressRow = m_pressRow;
    m_pressPos.reset();
    m_pressRow = -1;

    // A release far from the press counts as the end of a drag even when none was begun, as after
    // a press on a header, so it does not fold or open anything.
    if (m_controller->draggingId()
        || std::hypot((event->position().toPoint() - pressPos).x(), (event->position().toPoint() - pressPos).y())
            >= dragThreshold) {
        endDrag();
        return;
    }
    // A click needs press and release on the same row; sliding off a row before letting go cancels
    // it.
    if (pressRow < 0 || indexAt(event->position().toPoint()).row() != pressRow)
        return;
    switch (m_model->row(pressRow).kind) {
    case VariablesListModel::Kind::Header:
        toggleGroup(m_model->group(pressRow).id);
        break;
    case VariablesListModel::Kind::Variable:
        tapVariable(pressRow, event->position().toPoint());
        break;
    case VariablesListModel::Kind::NoMatches:
        break;
    }
}

// Qt sends this event in place of the second press. Without passing it on, the second release
// would find no press noted and do nothing.
void VariablesListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Two taps, each its own.
    mousePressEvent(event);
}

void VariablesListView::endDrag()
{
    viewport()->update();
    m_controller->endDrag(m_model->lists().filteredEntries);
}

void VariablesListView::contextMenuEvent(QContextMenuEvent *event)
{
    const VariableEntry *entry = entryAt(indexAt(event->pos()).row());
    if (!entry)
        return;
    // A copy, because opening the row for the menu may change what the pointer leads to.
    const VariableEntry shown = *entry;
    setCurrentRow(m_model->rowOfVariable(shown.propertyId), Scroll::Keep);
    // The menu acts on the row as a widget would, so it opens one.
    QMenu *menu = openRow(shown)->makeContextMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Movement keys become a cursor action that is carried out at the end; the other keys handled here
// return from within the switch. What is left goes to the base class, which turns typed letters
// into keyboardSearch.
void VariablesListView::keyPressEvent(QKeyEvent *event)
{
    // Keys a row's field leaves unhandled travel up here; they are not the
    // list's.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    std::optional<CursorAction> action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const VariableEntry *entry = entryAt(currentIndex().row())) {
            m_focusVisible = true;
            renameFromKeyboard(*entry);
            event->accept();
            return;
        }
        // On a header Return and Enter fold or unfold the group, while F2 has nothing to rename
        // there and goes on to the base class.
        if (event->key() != Qt::Key_F2 && foldFromKeyboard(Fold::Toggle)) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
        if (foldFromKeyboard(Fold::Toggle)) {
            event->accept();
            return;
        }
        break;
    // Left and Right are accepted even when nothing folds, so they do not reach the base class,
    // which would treat them as cursor movement.
    case Qt::Key_Left:
        foldFromKeyboard(Fold::Close);
        event->accept();
        return;
    case Qt::Key_Right:
        foldFromKeyboard(Fold::Open);
        event->accept();
        return;
    default:
        break;
    }
    if (!action) {
        QAbstractItemView::keyPressEvent(event);
        return;
    }

    event->accept();
    m_focusVisible = true;
    const QModelIndex target = moveCursor(*action, event->modifiers());
    if (const VariableEntry *entry = entryAt(target.row())) {
        // Compared before setCurrentRow changes the current index. Pressing Down on the last
        // variable gives the same index back, and the variable is then not selected a second time.
        const bool moved = target != currentIndex();
        setCurrentRow(target.row(), Scroll::EnsureVisible);
        if (moved)
            m_controller->selectVariable(*entry);
    } else if (target.isValid()) {
        // A folded group's header: the selected variable stays as it is.
        setCurrentRow(target.row(), Scroll::EnsureVisible);
    }
    syncFocusFrames();
}

// Tells whether the key was used, not whether the group changed: Open on an open group gives true
// and toggles nothing. On a variable only Close works, so Space there falls through to the base
// class.
bool VariablesListView::foldFromKeyboard(Fold fold)
{
    const int current = currentIndex().row();
    if (current < 0 || current >= m_model->rowCount())
        return false;
    const VariablesListModel::Kind kind = m_model->row(current).kind;
    if (kind == VariablesListModel::Kind::NoMatches)
        return false;
    // A variable stands for its group, whose header takes the keyboard
    // when the group folds.
    const bool onVariable = kind == VariablesListModel::Kind::Variable;
    if (onVariable && fold != Fold::Close)
        return false;
    const int header = onVariable ? headerRowOf(current) : current;
    if (header < 0)
        return false;
    const RulesetId id = m_model->group(header).id;
    const bool folded = m_controller->isCollapsed(id);
    m_focusVisible = true;
    // The keyboard moves to the header before the fold, since the variable it stands on is about
    // to leave the list.
    if (header != current)
        setCurrentRow(header, Scroll::EnsureVisible);
    if ((fold == Fold::Close && !folded) || (fold == Fold::Open && folded) || fold == Fold::Toggle)
        toggleGroup(id);
    syncFocusFrames();
    return true;
}

void VariablesListView::keyboardSearch(const QString &search)
{
    // Typing a name's first letters goes to that variable, never to a
    // header whose selector matches.
    const QModelIndex before = currentIndex();
    QAbstractItemView::keyboardSearch(search);
    const QModelIndex after = currentIndex();
    if (after == before)
        return;
    if (const VariableEntry *entry = entryAt(after.row())) {
        scrollTo(after, QAbstractItemView::EnsureVisible);
        m_controller->selectVariable(*entry);
    } else {
        // The search had already made a header current, and currentChanged had noted its group.
        // Going back to a variable clears that note, so restoreCurrent does not jump to the header
        // later.
        selectionModel()->setCurrentIndex(before, QItemSelectionModel::NoUpdate);
    }
}

bool VariablesListView::focusNextPrevChild(bool next)
{
    // Tab in a field of a row reaches this through the field's parents, and
    // Qt calls it when the focused list hides: neither is the list's Tab.
    if (!hasFocus() || !isVisible())
        return QAbstractItemView::focusNextPrevChild(next);
    // Tab on a variable goes into its value field. On a folded header, or with no current item, it
    // leaves the list, as Shift+Tab does in each case.
    if (next) {
        if (const VariableEntry *entry = entryAt(currentIndex().row())) {
            editValueFromKeyboard(*entry);
            return true;
        }
    }
    // On through the window's order; the rows' fields are reached through
    // the list, not by Tab.
    return QAbstractItemView::focusNextPrevChild(next);
}

// The reason for the focus decides whether the frame shows and where the keyboard starts. After a
// mouse press no current item is chosen, as the row clicked becomes current on release. The frames
// are synced last, when both are settled.
void VariablesListView::focusInEvent(QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        m_focusVisible = false;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // Back where it was, as it was.
        ensureCurrent(Prefer::Current);
        break;
    // Arriving by keyboard starts at the selected variable, even if the list had another current
    // item when it was left.
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_focusVisible = true;
        ensureCurrent(Prefer::Selection);
        break;
    default:
        m_focusVisible = true;
        ensureCurrent(Prefer::Current);
        break;
    }
    QAbstractItemView::focusInEvent(event);
    syncFocusFrames();
}

// By now hasFocus is false, so syncing the frames takes them all away.
void VariablesListView::focusOutEvent(QFocusEvent *event)
{
    QAbstractItemView::focusOutEvent(event);
    syncFocusFrames();
}

// Finds the row one viewport height away. With 300 pixels shown, a row at 450 paged down aims at
// 750; in content 600 high that is cut to 599, which is in the last row. The inner limit of 0
// keeps the bounds in order for an empty list.
int VariablesListView::pagedRow(int row, int step) const
{
    const int y = rowTop(row) + step * viewport()->height();
    return rowAtY(std::clamp(y, 0, std::max(0, contentHeight() - 1)));
}

QModelIndex VariablesListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    // The keyboard stops on variables and on the headers of folded groups
    // (an open group's variables stand for it); it may stand on an open
    // group's header it has just unfolded.
    const int current = currentVariable() || currentGroupHeader() ? currentIndex().row() : -1;
    // Where movement begins when there is no current item: the first Up or Down lands here instead
    // of stepping past it.
    const int first = stopFrom(0, 1);
    int row = current;
    switch (cursorAction) {
    case MoveHome:
        row = first;
        break;
    case MoveEnd:
        row = stopFrom(m_model->rowCount() - 1, -1);
        break;
    case MoveUp:
    case MovePrevious:
        row = current < 0 ? first : stopFrom(current - 1, -1);
        break;
    case MoveDown:
    case MoveNext:
        row = current < 0 ? first : stopFrom(current + 1, 1);
        break;
    case MovePageUp:
    case MovePageDown: {
        // A page as the list measures it, then the nearest stop in that
        // direction, or else the other way.
        const int step = cursorAction == MovePageDown ? 1 : -1;
        const int from = current < 0 ? 0 : pagedRow(current, step);
        row = stopFrom(from, step);
        // Paging to the end may land on a row that is no stop, such as the no-matches line, with
        // no stop after it. The search then turns back to the nearest one.
        if (row < 0)
            row = stopFrom(from, -step);
        break;
    }
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Up on the first stop finds nothing further, so the keyboard stays where it is. Without a
    // current item either, the result is an invalid index.
    if (row < 0)
        row = current;
    return row < 0 ? QModelIndex() : m_model->index(row);
}

// Notes the keyboard's place by id and flat index, because row numbers do not outlive new lists.
// An invalid current item, as after a reset, changes none of these, and that is what lets
// restoreCurrent find the place again.
void VariablesListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (const VariableEntry *entry = entryAt(current.row())) {
        m_currentId = entry->propertyId;
        m_currentFlatIndex = m_model->item(current.row()).flatIndex;
        m_currentGroupId.reset();
    } else if (const std::optional<RulesetId> group = currentGroupHeader()) {
        m_currentGroupId = group;
    }
    syncFocusFrames();
    // Qt's item views tell a screen reader of the item the keyboard moves
    // to; a plain QAbstractItemView does not.
    if (current.isValid() && hasFocus() && velorin::look::accessibility::isListening()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        velorin::look::accessibility::send(&event);
    }
}

void VariablesListView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const int offset = verticalOffset();
    // Drawing starts at the row under the top of the exposed area and ends at the first one below
    // it, so the cost does not grow with the length of the list. Below the last row this is -1 and
    // no row is drawn.
    const int first = rowAtY(area.top() + offset);
    if (first >= 0) {
        QAbstractItemDelegate *delegate = itemDelegate();
        const QModelIndex current = currentIndex();
        for (int row = first; row < m_model->rowCount(); ++row) {
            const QModelIndex index = m_model->index(row);
            option.rect = visualRect(index);
            if (option.rect.top() > area.bottom())
                break;
            option.state.setFlag(QStyle::State_HasFocus, index == current && hasFocus());
            delegate->paint(&painter, option, index);
        }
    }
    const std::optional<qsizetype> &dropTargetIndex = m_controller->dropTargetIndex();
    if (!dropTargetIndex)
        return;
    const QColor color = velorin::look::accentColor(palette());
    const qsizetype count = m_model->lists().filteredEntries.size();
    // The target is a position among the filtered entries. One equal to their count means after
    // the last and is handled further down.
    if (*dropTargetIndex < count) {
        const int row = m_model->rowOfFlatIndex(*dropTargetIndex);
        const VariableEntry *entry = entryAt(row);
        // No bar is drawn at the dragged variable itself. The bar is 2 pixels high and starts one
        // above the row, so for a row at 100 it covers 99 and 100, across the border.
        if (entry && entry->propertyId != m_controller->draggingId())
            paintIndicator(painter, visualRect(m_model->index(row)).top() - 1, viewport()->width(), color);
        return;
    }
    // After the last group: below its last row, or its header when it is
    // collapsed.
    int last = m_model->rowCount() - 1;
    // The no-matches line is not part of a group, so the bar goes above it, under the last real
    // row.
    if (last >= 0 && m_model->row(last).kind == VariablesListModel::Kind::NoMatches)
        --last;
    // bottom of a QRect is its last pixel: a row at 100 with height 28 ends at 127, and the bar
    // starts at 128.
    if (last >= 0)
        paintIndicator(painter, visualRect(m_model->index(last)).bottom() + 1, viewport()->width(), color);
}

// Fits the scroll range to the present rows and viewport. Content of 1000 in a viewport of 300 can
// scroll from 0 to 700; content that fits gets a range of 0.
void VariablesListView::updateGeometries()
{
    const int shown = viewport()->height();
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - shown));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
    // A change of width moves no scroll bar, so scrollContentsBy does not run for it and the row
    // widgets have to be fitted here.
    placeRows();
}

// The scroll bar already has its new value when Qt calls this. The painted pixels are shifted, and
// placeRows then sets each widget by the new offset.
void VariablesListView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
    placeRows();
}

} // namespace velorin::variables
