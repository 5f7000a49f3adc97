#pragma once

#include "DeclarationId.h"

#include <QList>

#include <optional>

namespace velorin::properties {

// The order of a ruleset's declarations: moving one before another, sorting
// by name, putting an earlier order back. Declarations are found by id;
// positions only say where one goes.

// Where moving one declaration before another would take it, read from the
// list without changing it. from and to are positions in the list; the move
// removes the declaration at from and inserts it at to - 1 when from < to,
// else at to.
struct DeclarationMove
{
    qsizetype from = -1;
    qsizetype to = -1;
    // The declaration that stood right after the moved one (none: it was the
    // last). Moving it back before this one undoes the move.
    std::optional<DeclarationId> formerSuccessor;
};

// The move that puts source directly before `before`, or last when before
// is none or names no declaration; nullopt when source is not in the list or
// already stands there.
std::optional<DeclarationMove> planMove(const QList<model::CSSProperty> &properties, const DeclarationId &source,
                                        const std::optional<DeclarationId> &before);
void applyMove(QList<model::CSSProperty> &properties, const DeclarationMove &move);

// The list ordered by name, ascending, with the current locale's collation
// and letter case ignored; declarations whose names compare equal keep their
// order.
QList<model::CSSProperty> sortedByName(const QList<model::CSSProperty> &properties);

// The declarations of current (with their current texts) in the order of the
// ids in order; those that order does not name follow, in their current
// order. Ids of declarations no longer in current are passed over.
QList<model::CSSProperty> orderedById(const QList<model::CSSProperty> &current, const QList<DeclarationId> &order);

// The position before which a dragged row would land: the row's position
// plus the drag's vertical translation (downwards positive) in rows of
// rowHeight, rounded to the nearest row with a half going away from zero,
// clamped to 0 ... rowCount (rowCount: after the last row).
qsizetype dropPosition(qsizetype rowPosition, double translationY, qsizetype rowCount);
inline constexpr double dragRowHeight = 41.0;

} // namespace velorin::properties
