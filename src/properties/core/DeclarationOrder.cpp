/*
 * Works on plain lists of declarations and leaves undo and announcing to the caller. planMove
 * describes a move and applyMove carries it out, so both must see the same list. Targets are gaps
 * between rows, numbered from 0 before the first row to the row count after the last.
 */
#include "DeclarationOrder.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace velorin::properties {

using model::CSSProperty;

namespace {

qsizetype indexOf(const QList<CSSProperty> &properties, const DeclarationId &id)
{
    for (qsizetype i = 0; i < properties.size(); ++i) {
        if (properties[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

std::optional<DeclarationMove> planMove(const QList<CSSProperty> &properties, const DeclarationId &source,
                                        const std::optional<DeclarationId> &before)
{
    const qsizetype from = indexOf(properties, source);
    if (from < 0)
        return std::nullopt;
    qsizetype to = before ? indexOf(properties, *before) : -1;
    if (to < 0)
        to = properties.size();
    // The gaps on either side of a row leave it where it is: for a row at 2, both 2 and 3 mean no
    // move.
    if (to == from || to == from + 1)
        return std::nullopt;
    DeclarationMove move{from, to, std::nullopt};
    if (from + 1 < properties.size())
        move.formerSuccessor = properties[from + 1].id;
    return move;
}

void applyMove(QList<CSSProperty> &properties, const DeclarationMove &move)
{
    CSSProperty moved = properties.takeAt(move.from);
    // takeAt shifts the later rows up by one. In A B C D, a move from 0 to 2 takes A out and
    // inserts it at 1, giving B A C D.
    properties.insert(move.from < move.to ? move.to - 1 : move.to, std::move(moved));
}

QList<CSSProperty> sortedByName(const QList<CSSProperty> &properties)
{
    QCollator collator; // the current locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<CSSProperty> sorted = properties;
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const CSSProperty &a, const CSSProperty &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return sorted;
}

QList<CSSProperty> orderedById(const QList<CSSProperty> &current, const QList<DeclarationId> &order)
{
    QHash<DeclarationId, qsizetype> positions;
    positions.reserve(current.size());
    for (qsizetype i = 0; i < current.size(); ++i)
        positions.insert(current[i].id, i);
    QList<CSSProperty> result;
    result.reserve(current.size());
    QList<bool> placed(current.size(), false);
    for (const DeclarationId &id : order) {
        const auto found = positions.constFind(id);
        // An id repeated in order is placed once, so no declaration is doubled.
        if (found == positions.cend() || placed[*found])
            continue;
        placed[*found] = true;
        result.append(current[*found]);
    }
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!placed[i])
            result.append(current[i]);
    }
    return result;
}

qsizetype dropPosition(qsizetype rowPosition, double translationY, qsizetype rowCount)
{
    // The rounding applies to the rows dragged over, so that half a row up
    // from any position is one row up.
    // A drag far off the list clamps to its ends; a translation that is not a
    // number moves nothing.
    const double rows = std::isnan(translationY) ? 0.0 : std::round(translationY / dragRowHeight);
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined. Row 2 of 5 dragged by -62 gives -1.51 rows, rounded to -2, so position 0.
    const double target = std::clamp(double(rowPosition) + rows, 0.0, double(rowCount));
    return qsizetype(target);
}

} // namespace velorin::properties
