#include "PositionMap.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace velorin::code {

namespace {

// More differences than this and the furthest points kept for each (which
// grow with the square of their number) would cost more than placing the
// caret is worth.
constexpr qsizetype MostDifferences = 1000;

} // namespace

std::optional<std::vector<qsizetype>> mapPositions(QStringView from, QStringView to,
                                                   const std::vector<qsizetype> &positions, qint64 maxWork)
{
    const qsizetype n = from.size();
    const qsizetype m = to.size();
    // For each count of differences d, the furthest x reached on each
    // diagonal k = x - y from -d to d: the trace the shared run is read
    // back from.
    std::vector<std::vector<qsizetype>> trace;
    std::vector<qsizetype> furthest(3, 0); // diagonals -1 .. 1 before the first round
    qint64 work = 0;
    qsizetype found = -1;
    for (qsizetype d = 0; d <= qMin<qsizetype>(n + m, MostDifferences); ++d) {
        std::vector<qsizetype> next(size_t(2 * d + 1), 0);
        const auto before = [&](qsizetype k) { return furthest[size_t(k + d)]; }; // round d - 1, offset d - 1 + 1
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x;
            if (d == 0)
                x = 0;
            else if (k == -d || (k != d && before(k - 1) < before(k + 1)))
                x = before(k + 1); // down: a character of to inserted
            else
                x = before(k - 1) + 1; // right: a character of from removed
            // Within the two texts: a path past either end leads nowhere
            // (and a diagonal outside them never reads a character).
            x = qMax(qMax<qsizetype>(0, k), qMin(x, qMin(n, m + k)));
            qsizetype y = x - k;
            const qsizetype start = x;
            while (x < n && y < m && from[x] == to[y]) {
                ++x;
                ++y;
            }
            work += x - start + 1;
            next[size_t(k + d)] = x;
            if (x == n && y == m) {
                found = d;
                break;
            }
        }
        trace.push_back(std::move(next));
        if (found >= 0)
            break;
        if (work > maxWork)
            return std::nullopt;
        // Round d's values, padded by one on each side for round d + 1.
        furthest.assign(size_t(2 * d + 3), 0);
        std::copy(trace.back().begin(), trace.back().end(), furthest.begin() + 1);
    }
    if (found < 0)
        return std::nullopt;

    // The shared characters, read back from the end: for each, where it
    // stands in from and in to.
    std::vector<std::pair<qsizetype, qsizetype>> kept; // (x, y), last first
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = found; d >= 0; --d) {
        const qsizetype k = x - y;
        qsizetype startX = 0;
        qsizetype startY = 0;
        if (d > 0) {
            const std::vector<qsizetype> &previous = trace[size_t(d - 1)];
            const auto at = [&](qsizetype diagonal) { return previous[size_t(diagonal + d - 1)]; };
            const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
            const qsizetype previousK = down ? k + 1 : k - 1;
            const qsizetype previousX = at(previousK);
            startX = down ? previousX : previousX + 1;
            startY = startX - k;
            while (x > startX && y > startY)
                kept.emplace_back(--x, --y);
            x = previousX;
            y = previousX - previousK;
        } else {
            while (x > 0 && y > 0)
                kept.emplace_back(--x, --y);
        }
    }
    std::reverse(kept.begin(), kept.end());

    const auto keptAt = [&](qsizetype at) {
        return std::lower_bound(kept.begin(), kept.end(), at,
                                [](const std::pair<qsizetype, qsizetype> &a, qsizetype p) { return a.first < p; });
    };
    std::vector<qsizetype> result;
    result.reserve(positions.size());
    for (const qsizetype position : positions) {
        if (position <= 0) {
            result.push_back(0);
            continue;
        }
        // After the character before it, when both keep that one.
        const auto before = keptAt(position - 1);
        if (before != kept.end() && before->first == position - 1) {
            result.push_back(before->second + 1);
            continue;
        }
        // Else before the character after it, when both keep that one.
        if (before != kept.end() && before->first == position) {
            result.push_back(before->second);
            continue;
        }
        // Else after the last character both keep before it.
        result.push_back(before == kept.begin() ? 0 : std::prev(before)->second + 1);
    }
    return result;
}

} // namespace velorin::code
