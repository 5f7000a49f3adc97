#include "VariablesListModel.h"

#include "look/ShownText.h"
#include "platform/Memory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>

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

struct HeldRows
{
    VariableLists lists;
    QList<VariablesListModel::Row> rows;
    VariableRowIndex rowOfVariable;
    QList<int> rowOfFlat;
    QList<int> headerRows;
};

bool releaseSome(HeldRows &held, const QDeadlineTimer &deadline)
{
    if (!releaseSome(held.lists, deadline))
        return false;
    // A few thousand blocks, freed at once.
    held = {};
    return true;
}

// Frees held a slice per turn of the main event loop, then gives the heap's
// free memory back to the system from another thread. Freeing there made the
// window wait on the heap's lock whenever the system left that thread
// waiting for a processor while it held the lock, on a busy machine for
// hundreds of milliseconds; giving memory back holds the lock far shorter
// once the freed blocks were gathered slice by slice.
template<typename Held>
void releaseGradually(std::shared_ptr<Held> held)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        held.reset();
        platform::returnFreedMemory();
        return;
    }
    QTimer::singleShot(0, application, [held = std::move(held)]() mutable {
        const bool done = releaseSome(*held, QDeadlineTimer(releaseSliceMs));
        platform::settleFreedMemory();
        if (!done) {
            releaseGradually(std::move(held));
            return;
        }
        held.reset();
        platform::returnFreedMemoryInBackground(0);
    });
}

// Whether the rows of a are the first rows of b: the same groups with the
// same items in the same order, except that a's last group may have only
// the first items of b's when a is partial (b read further into its
// ruleset).
bool sameFirstRows(const VariableLists &a, bool aPartial, const VariableLists &b)
{
    if (a.filteredGroups.size() > b.filteredGroups.size() || a.filteredEntries.size() > b.filteredEntries.size())
        return false;
    for (qsizetype g = 0; g < a.filteredGroups.size(); ++g) {
        const VarGroup &x = a.filteredGroups[g];
        const VarGroup &y = b.filteredGroups[g];
        const bool mayGrow = aPartial && g == a.filteredGroups.size() - 1;
        if (x.id != y.id || x.items.size() > y.items.size() || (!mayGrow && x.items.size() != y.items.size()))
            return false;
        for (qsizetype i = 0; i < x.items.size(); ++i) {
            if (x.items[i].entry.propertyId != y.items[i].entry.propertyId)
                return false;
        }
    }
    return true;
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

void VariableRowIndex::clear()
{
    m_runs.clear();
    m_last = m_runs.end();
}

VariablesListModel::VariablesListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void releaseVariableLists(VariableLists lists)
{
    if (lists.filteredEntries.size() + lists.filteredGroups.size() < releasedGraduallyFrom)
        return;
    releaseGradually(std::make_shared<VariableLists>(std::move(lists)));
}

void VariablesListModel::release()
{
    beginResetModel();
    auto held = std::make_shared<HeldRows>(HeldRows{std::exchange(m_lists, {}), std::exchange(m_rows, {}),
                                                    std::exchange(m_rowOfVariable, {}), std::exchange(m_rowOfFlat, {}),
                                                    std::exchange(m_headerRows, {})});
    m_query.clear();
    m_complete = true;
    endResetModel();
    if (held->rows.size() >= releasedGraduallyFrom)
        releaseGradually(std::move(held));
}

bool VariablesListModel::showsNoMatches() const
{
    return m_complete && !m_query.isEmpty() && m_lists.filteredEntries.isEmpty();
}

void VariablesListModel::setLists(VariableLists lists, const QString &query, Completeness completeness)
{
    const bool complete = completeness == Completeness::Complete;
    const bool noMatches = complete && !query.isEmpty() && lists.filteredEntries.isEmpty();
    const bool hadNoMatches = !m_rows.isEmpty() && m_rows.last().kind == Kind::NoMatches;
    // The rows held stay when they begin the new ones; a no-matches line
    // only when the new list ends with it too, after the same groups.
    const bool keepsRows = !m_rows.isEmpty() && sameFirstRows(m_lists, !m_complete, lists)
        && (!hadNoMatches || (noMatches && m_lists.filteredGroups.size() == lists.filteredGroups.size()));
    if (keepsRows) {
        // The rows to add begin in the last group held, when it grew.
        const qsizetype lastHeld = m_lists.filteredGroups.size() - 1;
        const qsizetype heldItems = lastHeld >= 0 ? m_lists.filteredGroups[lastHeld].items.size() : 0;
        const int heldRows = int(m_rows.size());
        m_lists = std::move(lists);
        m_query = query;
        m_complete = complete;
        Q_EMIT dataChanged(index(0), index(heldRows - 1));
        if (!hadNoMatches)
            appendRows(std::max(lastHeld, qsizetype(0)), lastHeld >= 0 ? heldItems : -1);
        return;
    }

    beginResetModel();
    m_lists = std::move(lists);
    m_query = query;
    m_complete = complete;
    m_rows.clear();
    m_rowOfVariable.clear();
    m_rowOfFlat.clear();
    m_headerRows.clear();
    m_rows.reserve(m_lists.filteredGroups.size() + m_lists.filteredEntries.size() + 1);
    m_rowOfFlat.reserve(m_lists.filteredEntries.size());
    m_headerRows.reserve(m_lists.filteredGroups.size());
    for (qsizetype g = 0; g < m_lists.filteredGroups.size(); ++g) {
        m_headerRows.append(int(m_rows.size()));
        m_rows.append({Kind::Header, g, -1});
        const QList<VarGroup::Item> &items = m_lists.filteredGroups[g].items;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const int row = int(m_rows.size());
            m_rowOfVariable.insert(items[i].entry.propertyId, row);
            m_rowOfFlat.append(row);
            m_rows.append({Kind::Variable, g, i});
        }
    }
    if (noMatches)
        m_rows.append({Kind::NoMatches, -1, -1});
    endResetModel();
}

void VariablesListModel::append(VariableLists part, Completeness completeness)
{
    Q_ASSERT(!m_complete);
    const qsizetype lastHeld = m_lists.filteredGroups.size() - 1;
    const qsizetype heldItems = lastHeld >= 0 ? m_lists.filteredGroups[lastHeld].items.size() : 0;
    const qsizetype heldCount = lastHeld >= 0 ? m_lists.filteredGroups[lastHeld].totalCount : 0;
    appendVariableLists(m_lists, std::move(part));
    m_complete = completeness == Completeness::Complete;
    if (lastHeld >= 0 && m_lists.filteredGroups[lastHeld].totalCount != heldCount) {
        // Its header's count.
        const int header = int(
            heldItems > 0 ? m_rowOfVariable.value(m_lists.filteredGroups[lastHeld].items.first().entry.propertyId) - 1
                          : m_rows.size() - 1);
        Q_EMIT dataChanged(index(header), index(header));
    }
    appendRows(std::max(lastHeld, qsizetype(0)), lastHeld >= 0 ? heldItems : -1);
}

void VariablesListModel::reserve(qsizetype variables)
{
    // Only address space until rows are added: the pages are touched as
    // they fill.
    m_lists.filteredEntries.reserve(variables);
    m_rowOfFlat.reserve(variables);
    m_rows.reserve(variables + m_lists.filteredGroups.size() + 1);
}

void VariablesListModel::appendRows(qsizetype firstGroup, qsizetype firstItem)
{
    // firstItem -1: firstGroup's header too.
    const auto itemsFrom = [firstGroup, firstItem](qsizetype g) {
        return g == firstGroup && firstItem >= 0 ? firstItem : 0;
    };
    const auto withHeader = [firstGroup, firstItem](qsizetype g) { return g != firstGroup || firstItem < 0; };
    qsizetype added = showsNoMatches() ? 1 : 0;
    for (qsizetype g = firstGroup; g < m_lists.filteredGroups.size(); ++g)
        added += (withHeader(g) ? 1 : 0) + m_lists.filteredGroups[g].items.size() - itemsFrom(g);
    if (added == 0)
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(added) - 1);
    for (qsizetype g = firstGroup; g < m_lists.filteredGroups.size(); ++g) {
        if (withHeader(g)) {
            m_headerRows.append(int(m_rows.size()));
            m_rows.append({Kind::Header, g, -1});
        }
        const QList<VarGroup::Item> &items = m_lists.filteredGroups[g].items;
        for (qsizetype i = itemsFrom(g); i < items.size(); ++i) {
            const int row = int(m_rows.size());
            m_rowOfVariable.insert(items[i].entry.propertyId, row);
            m_rowOfFlat.append(row);
            m_rows.append({Kind::Variable, g, i});
        }
    }
    if (showsNoMatches())
        m_rows.append({Kind::NoMatches, -1, -1});
    endInsertRows();
}

int VariablesListModel::rowOfFlatIndex(qsizetype flatIndex) const
{
    return flatIndex >= 0 && flatIndex < m_rowOfFlat.size() ? m_rowOfFlat[flatIndex] : -1;
}

qsizetype VariablesListModel::headersBefore(int row) const
{
    return std::lower_bound(m_headerRows.cbegin(), m_headerRows.cend(), row) - m_headerRows.cbegin();
}

QString VariablesListModel::noMatchesText() const
{
    return tr("No matches for ") + u'"' + m_query + u'"';
}

int VariablesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VariablesListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    switch (m_rows[index.row()].kind) {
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
