#pragma once

#include "VariableList.h"

#include <QAbstractListModel>
#include <QDeadlineTimer>

#include <map>

namespace velorin::variables {

// Which row shows each variable. The declarations a ruleset was read with
// are named by ids that follow each other, and are listed in rows that
// follow each other: such a run is kept as one entry, so that hundreds of
// thousands of rows are indexed by a few entries, at a constant cost per
// row added and without ever rehashing what is held.
class VariableRowIndex
{
public:
    VariableRowIndex() = default;
    VariableRowIndex(VariableRowIndex &&other) noexcept;
    VariableRowIndex &operator=(VariableRowIndex &&other) noexcept;
    VariableRowIndex(const VariableRowIndex &) = delete;
    VariableRowIndex &operator=(const VariableRowIndex &) = delete;

    // id is not indexed yet.
    void insert(const model::DeclarationId &id, int row);
    // The row of id, or -1.
    int value(const model::DeclarationId &id) const;
    void clear();
    // Lets go of runs from the last one until deadline has passed; true once
    // none is left.
    bool releaseSome(const QDeadlineTimer &deadline);

private:
    struct Run
    {
        int firstRow;
        int count;
    };
    std::map<quint64, Run> m_runs; // by the id of their first row
    // The run last added to, which the next row most likely continues.
    std::map<quint64, Run>::iterator m_last = m_runs.end();
};

enum class VariableRowKind { Header, Variable, NoMatches };

// The rows of a variables list (per group its header and then its shown
// variables, and at the end the line that says a search found nothing) with
// the lists they show and the indexes that find them. Made a part of the
// list at a time, each part costing as much as the rows it adds.
struct VariableRows
{
    struct Row
    {
        VariableRowKind kind;
        qsizetype group; // index in lists.filteredGroups; -1 for NoMatches
        qsizetype item;  // index in that group's items; -1 for a header

        friend bool operator==(const Row &, const Row &) = default;
    };

    VariableLists lists;
    QList<Row> rows;
    VariableRowIndex rowOfVariable;
    QList<int> rowOfFlat;
    QList<int> headerRows; // ascending

    // Adds part, derived from what follows what lists was derived from (see
    // appendVariableLists()), and its rows.
    void append(VariableLists part);
    // Rows for the groups from firstGroup on, of firstGroup only its items
    // from firstItem on when that is not -1 (a group grown at the end).
    void addRows(qsizetype firstGroup, qsizetype firstItem);
    // How many rows addRows() adds.
    qsizetype rowsFrom(qsizetype firstGroup, qsizetype firstItem) const;
    // Makes room for as many variables and groups in all: growing lists of
    // hundreds of thousands of rows would move them all, several times over.
    void reserve(qsizetype variables, qsizetype groups);
};

// Whether the rows of a list shown are the first rows of a new list: the
// same groups with the same items in the same order, except that the last
// group shown may have only the first items of the new one's when the list
// shown is partial (the new one read further into its ruleset). Found out a
// part at a time while the new list is derived, each part costing as much as
// the rows it added, so that a list of hundreds of thousands of rows is not
// compared whole in one turn.
class ListBeginning
{
public:
    // Compares what was added to next since the last call; nextComplete:
    // nothing more will be.
    void advance(const VariableLists &shown, bool shownPartial, const VariableLists &next, bool nextComplete);
    // Whether shown's rows are the first rows of next as it is now.
    bool holds(const VariableLists &shown, bool shownPartial, const VariableLists &next) const;

private:
    qsizetype m_group = 0; // of shown, compared up to m_item
    qsizetype m_item = 0;
    bool m_differs = false;
};

// Lets go of rows. Hundreds of thousands of variables take long to free and
// leave the heap large: they are freed a few milliseconds at a time on the
// next turns of the event loop, and with GiveBack::Yes (the tab left) the
// heap's free memory is given back to the system after; else it is kept for
// the lists that follow.
enum class GiveBack { No, Yes };
void releaseVariableRows(VariableRows rows, GiveBack giveBack);

// The variables list as rows of a list view: per group its header and then
// its shown variables, and at the end the line that says a search found
// nothing. It holds the lists it was last given; the panel derives them
// again on every change and hands them over with setLists(), or, for a
// large file, a part at a time: the first parts with setLists() and
// Completeness::Partial, the rest with append(), the last one marked
// Complete. The no-matches line waits for the whole list.
class VariablesListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using Kind = VariableRowKind;
    using Row = VariableRows::Row;

    // Whether lists handed over are the whole list or its beginning, whose
    // rest follows with append().
    enum class Completeness { Complete, Partial };

    explicit VariablesListModel(QObject *parent = nullptr);

    // Takes the lists; query is the trimmed search text. When the rows held
    // are the first rows of the new ones (the same groups, variables and
    // line in the same order), only their texts are announced as changed
    // and the rest inserted after them (views keep their scroll position
    // and anything placed over a row); otherwise the model is reset.
    void setLists(VariableLists lists, const QString &query, Completeness completeness = Completeness::Complete);
    // The same with rows made beforehand, a part at a time, and whether the
    // rows held begin them (ListBeginning), so that a list of hundreds of
    // thousands of rows takes their place in one short turn. The rows held
    // are let go as releaseVariableRows() does.
    void setRows(VariableRows rows, const QString &query, Completeness completeness, bool beginsWithHeld);
    // Adds the groups that follow those held (see appendVariableLists()),
    // while the list is partial.
    void append(VariableLists part, Completeness completeness);
    bool isComplete() const { return m_complete; }
    // Makes room for as many variables and groups in all, while the list is
    // partial.
    void reserve(qsizetype variables, qsizetype groups);

    // Empties the model. What it held, when it is much (hundreds of
    // thousands of variables take long to free and leave the heap large), is
    // freed as releaseVariableRows() frees, so that leaving the tab neither
    // stalls nor keeps the memory.
    void release();

    const VariableLists &lists() const { return m_shown.lists; }
    const QString &query() const { return m_query; }
    const Row &row(int row) const { return m_shown.rows[row]; }
    const VarGroup &group(int row) const { return m_shown.lists.filteredGroups[m_shown.rows[row].group]; }
    // For a Variable row.
    const VarGroup::Item &item(int row) const { return group(row).items[m_shown.rows[row].item]; }

    // The row of a shown variable, or -1.
    int rowOfVariable(const model::DeclarationId &id) const { return m_shown.rowOfVariable.value(id); }
    // The row of the variable at flat index, or -1.
    int rowOfFlatIndex(qsizetype flatIndex) const;
    // How many group headers the rows before row hold: with the height of
    // each kind of row, where a row begins, without asking every row.
    qsizetype headersBefore(int row) const;
    // The rows of the group headers, ascending.
    const QList<int> &headerRows() const { return m_shown.headerRows; }
    QString noMatchesText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    // The text a row shows (selector, "name: value", no-matches line), for
    // accessibility and type-ahead; the delegate paints from the lists.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // Rows for the groups from firstGroup on, of firstGroup only its items
    // from firstItem on when that is not -1 (a group grown at the end), and
    // the no-matches line when the list is complete and shows no variable.
    void appendRows(qsizetype firstGroup, qsizetype firstItem);
    bool showsNoMatches() const;

    VariableRows m_shown;
    bool m_complete = true;
    QString m_query;
};

} // namespace velorin::variables
