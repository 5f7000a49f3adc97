#include "VariablesListModel.h"

#include "look/ShownText.h"
#include "platform/Memory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>

#include <memory>
#include <utility>

namespace velorin::variables {

namespace {

// Below this many rows, what the model holds is freed where it is let go.
constexpr qsizetype releasedGraduallyFrom = 20000;
// How long one turn of the event loop spends freeing a list let go: the
// window goes on answering meanwhile, and a list of hundreds of thousands of
// variables is gone within a few tenths of a second.
constexpr int releaseSliceMs = 3;
// How many elements are freed between two looks at the clock.
constexpr qsizetype releasedPerLook = 256;

// Frees list's elements from its end until deadline has passed; true once
// none is left. From the end, because the texts were made in list order:
// the last made lie at the heap's top, which the C library gives back to
// the system as it grows free.
template<typename T>
bool releaseSome(QList<T> &list, const QDeadlineTimer &deadline)
{
    if (!list.isDetached()) {
        // Shared with a list still in use: nothing of it is freed here.
        list = {};
        return true;
    }
    while (!list.isEmpty()) {
        list.resize(std::max(qsizetype(0), list.size() - releasedPerLook));
        if (deadline.hasExpired())
            break;
    }
    if (!list.isEmpty())
        return false;
    list = {};
    return true;
}

bool releaseSome(VariableLists &lists, const QDeadlineTimer &deadline)
{
    // The groups' items share their texts with the entries: the entries'
    // go last, when they are freed for good.
    while (!lists.filteredGroups.isEmpty()) {
        if (!releaseSome(lists.filteredGroups.last().items, deadline))
            return false;
        lists.filteredGroups.removeLast();
        if (deadline.hasExpired())
            return false;
    }
    lists.filteredGroups = {};
    return releaseSome(lists.filteredEntries, deadline);
}

bool releaseSome(VariableRows &held, const QDeadlineTimer &deadline)
{
    if (!releaseSome(held.lists, deadline) || !held.rowOfVariable.releaseSome(deadline))
        return false;
    // A few large blocks, freed at once.
    held = {};
    return true;
}

// Rows let go of, freed a slice per turn of the main event loop, one after
// the other: however many lists were let go of (a list made again several
// times in a row), a turn spends one slice on them. Then the heap's free
// memory is given back to the system from another thread, when one of them
// asked for it. Freeing there made the window wait on the heap's lock
// whenever the system left that thread waiting for a processor while it
// held the lock, on a busy machine for hundreds of milliseconds; giving
// memory back holds the lock far shorter once the freed blocks were
// gathered slice by slice.
//
// Rows let go while the tab stays open (a new list took their place) keep
// the heap's memory for the lists that follow: giving it back there walks a
// heap the next list is being made in, whose every request then waits for
// the walk.
struct Releasing
{
    std::deque<VariableRows> rows;
    bool giveBack = false;
    bool scheduled = false;
};

Releasing &releasing()
{
    static Releasing queue;
    return queue;
}

void releaseSlice();

void scheduleRelease()
{
    Releasing &queue = releasing();
    if (std::exchange(queue.scheduled, true))
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), releaseSlice);
}

void releaseSlice()
{
    Releasing &queue = releasing();
    queue.scheduled = false;
    const QDeadlineTimer deadline(releaseSliceMs);
    while (!queue.rows.empty() && releaseSome(queue.rows.front(), deadline)) {
        queue.rows.pop_front();
        if (deadline.hasExpired())
            break;
    }
    platform::settleFreedMemory();
    if (!queue.rows.empty()) {
        scheduleRelease();
        return;
    }
    if (std::exchange(queue.giveBack, false))
        platform::returnFreedMemoryInBackground(0);
}

void releaseGradually(VariableRows held, GiveBack giveBack)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        held = {};
        if (giveBack == GiveBack::Yes)
            platform::returnFreedMemory();
        return;
    }
    Releasing &queue = releasing();
    queue.rows.push_back(std::move(held));
    queue.giveBack = queue.giveBack || giveBack == GiveBack::Yes;
    scheduleRelease();
}

} // namespace

VariableRowIndex::VariableRowIndex(VariableRowIndex &&other) noexcept
    : m_runs(std::move(other.m_runs))
    , m_last(other.m_last == other.m_runs.end() ? m_runs.end() : other.m_last)
{
    other.clear();
}

VariableRowIndex &VariableRowIndex::operator=(VariableRowIndex &&other) noexcept
{
    if (this != &other) {
        const bool hasLast = other.m_last != other.m_runs.end();
        m_runs = std::move(other.m_runs);
        m_last = hasLast ? other.m_last : m_runs.end();
        other.clear();
    }
    return *this;
}

void VariableRowIndex::insert(const model::DeclarationId &id, int row)
{
    if (m_last != m_runs.end() && id.value() == m_last->first + quint64(m_last->second.count)
        && row == m_last->second.firstRow + m_last->second.count) {
        ++m_last->second.count;
        return;
    }
    m_last = m_runs.insert_or_assign(id.value(), Run{row, 1}).first;
}

int VariableRowIndex::value(const model::DeclarationId &id) const
{
    auto run = m_runs.upper_bound(id.value());
    if (run == m_runs.begin())
        return -1;
    --run;
    const quint64 offset = id.value() - run->first;
    return offset < quint64(run->second.count) ? run->second.firstRow + int(offset) : -1;
}

bool VariableRowIndex::releaseSome(const QDeadlineTimer &deadline)
{
    m_last = m_runs.end();
    while (!m_runs.empty()) {
        for (qsizetype i = 0; i < releasedPerLook && !m_runs.empty(); ++i)
            m_runs.erase(std::prev(m_runs.end()));
        if (deadline.hasExpired())
            break;
    }
    return m_runs.empty();
}

void VariableRowIndex::clear()
{
    m_runs.clear();
    m_last = m_runs.end();
}

VariablesListModel::VariablesListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void releaseVariableRows(VariableRows rows, GiveBack giveBack)
{
    if (rows.rows.size() + rows.lists.filteredEntries.size() < releasedGraduallyFrom)
        return;
    releaseGradually(std::move(rows), giveBack);
}

void VariablesListModel::release()
{
    beginResetModel();
    VariableRows held = std::exchange(m_shown, {});
    m_query.clear();
    m_complete = true;
    endResetModel();
    releaseVariableRows(std::move(held), GiveBack::Yes);
}

void VariableRows::append(VariableLists part)
{
    // The rows to add begin in the last group held, when it grows.
    const qsizetype lastHeld = lists.filteredGroups.size() - 1;
    const qsizetype heldItems = lastHeld >= 0 ? lists.filteredGroups[lastHeld].items.size() : 0;
    appendVariableLists(lists, std::move(part));
    addRows(std::max(lastHeld, qsizetype(0)), lastHeld >= 0 ? heldItems : -1);
}

qsizetype VariableRows::rowsFrom(qsizetype firstGroup, qsizetype firstItem) const
{
    // firstItem -1: firstGroup's header too.
    qsizetype count = 0;
    for (qsizetype g = firstGroup; g < lists.filteredGroups.size(); ++g) {
        const bool whole = g != firstGroup || firstItem < 0;
        count += (whole ? 1 : 0) + lists.filteredGroups[g].items.size() - (whole ? 0 : firstItem);
    }
    return count;
}

void VariableRows::addRows(qsizetype firstGroup, qsizetype firstItem)
{
    for (qsizetype g = firstGroup; g < lists.filteredGroups.size(); ++g) {
        const bool whole = g != firstGroup || firstItem < 0;
        if (whole) {
            headerRows.append(int(rows.size()));
            rows.append({VariableRowKind::Header, g, -1});
        }
        const QList<VarGroup::Item> &items = lists.filteredGroups[g].items;
        for (qsizetype i = whole ? 0 : firstItem; i < items.size(); ++i) {
            const int row = int(rows.size());
            rowOfVariable.insert(items[i].entry.propertyId, row);
            rowOfFlat.append(row);
            rows.append({VariableRowKind::Variable, g, i});
        }
    }
}

void VariableRows::reserve(qsizetype variables, qsizetype groups)
{
    // Only address space until rows are added: the pages are touched as
    // they fill.
    lists.filteredEntries.reserve(variables);
    lists.filteredGroups.reserve(groups);
    rowOfFlat.reserve(variables);
    headerRows.reserve(groups);
    rows.reserve(variables + groups + 1);
}

void ListBeginning::advance(const VariableLists &shown, bool shownPartial, const VariableLists &next, bool nextComplete)
{
    const qsizetype nextGroups = next.filteredGroups.size();
    while (!m_differs && m_group < shown.filteredGroups.size()) {
        if (m_group >= nextGroups) {
            m_differs = nextComplete;
            return;
        }
        const VarGroup &x = shown.filteredGroups[m_group];
        const VarGroup &y = next.filteredGroups[m_group];
        // Only the last group of next may still grow.
        const bool yFinal = nextComplete || m_group < nextGroups - 1;
        if (x.id != y.id) {
            m_differs = true;
            return;
        }
        const qsizetype common = std::min(x.items.size(), y.items.size());
        for (; m_item < common; ++m_item) {
            if (x.items[m_item].entry.propertyId != y.items[m_item].entry.propertyId) {
                m_differs = true;
                return;
            }
        }
        const bool mayGrow = shownPartial && m_group == shown.filteredGroups.size() - 1;
        if (x.items.size() < y.items.size() && !mayGrow) {
            m_differs = true;
            return;
        }
        if (x.items.size() > y.items.size()) {
            m_differs = yFinal; // else y may yet grow to x's size
            return;
        }
        if (!mayGrow && !yFinal)
            return; // as large as x, and may yet grow past it
        ++m_group;
        m_item = 0;
    }
}

bool ListBeginning::holds(const VariableLists &shown, bool shownPartial, const VariableLists &next) const
{
    // The rest compared as next is now, as if nothing more came.
    ListBeginning rest = *this;
    rest.advance(shown, shownPartial, next, true);
    return !rest.m_differs && shown.filteredEntries.size() <= next.filteredEntries.size();
}

bool VariablesListModel::showsNoMatches() const
{
    return m_complete && !m_query.isEmpty() && m_shown.lists.filteredEntries.isEmpty();
}

void VariablesListModel::setLists(VariableLists lists, const QString &query, Completeness completeness)
{
    ListBeginning beginning;
    const bool beginsWithHeld = beginning.holds(m_shown.lists, !m_complete, lists);
    VariableRows rows;
    rows.rows.reserve(lists.filteredGroups.size() + lists.filteredEntries.size() + 1);
    rows.rowOfFlat.reserve(lists.filteredEntries.size());
    rows.headerRows.reserve(lists.filteredGroups.size());
    rows.append(std::move(lists));
    setRows(std::move(rows), query, completeness, beginsWithHeld);
}

void VariablesListModel::setRows(VariableRows rows, const QString &query, Completeness completeness,
                                 bool beginsWithHeld)
{
    const bool complete = completeness == Completeness::Complete;
    const bool noMatches = complete && !query.isEmpty() && rows.lists.filteredEntries.isEmpty();
    const bool hadNoMatches = !m_shown.rows.isEmpty() && m_shown.rows.last().kind == Kind::NoMatches;
    // The rows held stay when they begin the new ones; a no-matches line
    // only when the new list ends with it too, after the same groups.
    const bool keepsRows = !m_shown.rows.isEmpty() && beginsWithHeld
        && (!hadNoMatches || (noMatches && m_shown.lists.filteredGroups.size() == rows.lists.filteredGroups.size()));
    if (noMatches)
        rows.rows.append({Kind::NoMatches, -1, -1});
    VariableRows held;
    if (keepsRows) {
        // The rows after those held are inserted; the held ones are told
        // their texts changed.
        const int heldRows = int(m_shown.rows.size());
        const int added = int(rows.rows.size()) - heldRows;
        if (added > 0)
            beginInsertRows({}, heldRows, heldRows + added - 1);
        held = std::exchange(m_shown, std::move(rows));
        m_query = query;
        m_complete = complete;
        if (added > 0)
            endInsertRows();
        Q_EMIT dataChanged(index(0), index(heldRows - 1));
    } else {
        beginResetModel();
        held = std::exchange(m_shown, std::move(rows));
        m_query = query;
        m_complete = complete;
        endResetModel();
    }
    releaseVariableRows(std::move(held), GiveBack::No);
}

void VariablesListModel::append(VariableLists part, Completeness completeness)
{
    Q_ASSERT(!m_complete);
    VariableLists &lists = m_shown.lists;
    const qsizetype lastHeld = lists.filteredGroups.size() - 1;
    const qsizetype heldItems = lastHeld >= 0 ? lists.filteredGroups[lastHeld].items.size() : 0;
    const qsizetype heldCount = lastHeld >= 0 ? lists.filteredGroups[lastHeld].totalCount : 0;
    appendVariableLists(lists, std::move(part));
    m_complete = completeness == Completeness::Complete;
    if (lastHeld >= 0 && lists.filteredGroups[lastHeld].totalCount != heldCount) {
        // Its header's count.
        const int header =
            int(heldItems > 0
                    ? m_shown.rowOfVariable.value(lists.filteredGroups[lastHeld].items.first().entry.propertyId) - 1
                    : m_shown.rows.size() - 1);
        Q_EMIT dataChanged(index(header), index(header));
    }
    appendRows(std::max(lastHeld, qsizetype(0)), lastHeld >= 0 ? heldItems : -1);
}

void VariablesListModel::reserve(qsizetype variables, qsizetype groups)
{
    m_shown.reserve(variables, groups);
}

void VariablesListModel::appendRows(qsizetype firstGroup, qsizetype firstItem)
{
    const qsizetype added = m_shown.rowsFrom(firstGroup, firstItem) + (showsNoMatches() ? 1 : 0);
    if (added == 0)
        return;
    const int first = int(m_shown.rows.size());
    beginInsertRows({}, first, first + int(added) - 1);
    m_shown.addRows(firstGroup, firstItem);
    if (showsNoMatches())
        m_shown.rows.append({Kind::NoMatches, -1, -1});
    endInsertRows();
}

int VariablesListModel::rowOfFlatIndex(qsizetype flatIndex) const
{
    return flatIndex >= 0 && flatIndex < m_shown.rowOfFlat.size() ? m_shown.rowOfFlat[flatIndex] : -1;
}

qsizetype VariablesListModel::headersBefore(int row) const
{
    const QList<int> &headers = m_shown.headerRows;
    return std::lower_bound(headers.cbegin(), headers.cend(), row) - headers.cbegin();
}

QString VariablesListModel::noMatchesText() const
{
    return tr("No matches for ") + u'"' + m_query + u'"';
}

int VariablesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.rows.size());
}

QVariant VariablesListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.rows.size()
        || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    switch (m_shown.rows[index.row()].kind) {
    case Kind::Header:
        return group(index.row()).selector;
    case Kind::Variable: {
        const VariableEntry &entry = item(index.row()).entry;
        // A value of megabytes is read by its start.
        return QString(entry.name + u": "_qs + velorin::look::shownLine(entry.value));
    }
    case Kind::NoMatches:
        return noMatchesText();
    }
    return {};
}

} // namespace velorin::variables
