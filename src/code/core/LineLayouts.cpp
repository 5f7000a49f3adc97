#include "LineLayouts.h"

#include "LineColors.h"
#include "TextMotion.h"
#include "TextStore.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace velorin::code {

namespace {

// How far before a segment's limit its end is looked for after a space or
// punctuation.
constexpr qsizetype BreakReach = 256;

// All but blockFollows.
bool sameContextAbove(const LineContext &a, const LineContext &b)
{
    return a.open == b.open && a.group == b.group && a.firstLine == b.firstLine && a.lastLine == b.lastLine;
}

bool breaksAfter(QChar ch)
{
    const char16_t c = ch.unicode();
    return c == u' ' || c == u'\t' || c == u';' || c == u',' || c == u')' || c == u'/' || c == u'+' || c == u'}'
        || c == u'{' || c == u':' || c == u'-' || c == u'=' || c == u'&' || c == u'?';
}

// Scripts written without spaces between words, which a line may wrap
// between any two characters of.
bool wrapsBetweenCharacters(char32_t codePoint)
{
    switch (QChar::script(codePoint)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
        return true;
    default:
        return codePoint == 0x3000 || (codePoint >= 0x3001 && codePoint <= 0x3003)
            || (codePoint >= 0xFF01 && codePoint <= 0xFF0F);
    }
}

// Whether a screen line may end between text[at - 1] and text[at], as a
// reader would break it: after a space or punctuation, or between the
// characters of a script written without spaces. (That at is between two
// characters as the reader sees them is the layout's to say.)
bool wrapsAt(QStringView text, qsizetype at)
{
    return breaksAfter(text[at - 1]) || wrapsBetweenCharacters(codePointBefore(text, at))
        || (at < text.size() && wrapsBetweenCharacters(codePointAt(text, at)));
}

// A line's text as its layout holds it: the preedit at its column.
QString withPreedit(const QString &text, const QString &preedit, qsizetype column)
{
    if (preedit.isEmpty())
        return text;
    QString shown = text;
    shown.insert(column, preedit);
    return shown;
}

} // namespace

LineLayouts::LineLayouts(const TextStore *store, LineColors *colors)
    : m_store(store)
    , m_colors(colors)
{
}

LineLayouts::~LineLayouts() = default;

void LineLayouts::setFont(const QFont &font, int lineHeight)
{
    if (font == m_font && lineHeight == m_lineHeight)
        return;
    m_font = font;
    m_lineHeight = qMax(1, lineHeight);
    m_spaceAdvance = qMax<qreal>(1, QFontMetricsF(m_font).horizontalAdvance(u' '));
    setWidth(m_width);
    clear();
}

void LineLayouts::setWidth(int width)
{
    width = qMax(1, width);
    const qreal advance = qMax<qreal>(1, QFontMetricsF(m_font).horizontalAdvance(u'x'));
    const qsizetype rowLength = qMax<qsizetype>(8, qsizetype(width / advance));
    if (rowLength != m_rowLength) {
        m_rowLength = rowLength;
        m_rowIndexStale = true;
    }
    if (width == m_width)
        return;
    m_width = width;
    ++m_generation;
    // Where a segment ends without a reader's break depends on the width.
    m_cuts.clear();
}

void LineLayouts::setAppearance(CodeAppearance appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    ++m_generation;
}

void LineLayouts::setPreedit(qsizetype line, qsizetype column, const QString &text)
{
    m_preeditLine = text.isEmpty() ? -1 : line;
    m_preeditColumn = column;
    m_preedit = text;
}

// --- Segments ---------------------------------------------------------------

qsizetype LineLayouts::segmentEnd(QStringView text, qsizetype lineStart, qsizetype start) const
{
    const qsizetype size = text.size();
    if (size - start <= SegmentLength)
        return size;
    const qsizetype limit = start + SegmentLength;
    const auto whole = [&](qsizetype at) { return characterStartAt(*m_store, lineStart + at) == lineStart + at; };
    const qsizetype reach = qMax(start + 1, limit - BreakReach);
    for (qsizetype at = limit; at > reach; --at) {
        if (breaksAfter(text[at - 1]) && whole(at))
            return at;
    }
    // Nowhere a reader would break near the limit: where the width ends the
    // last screen line that the segment fills, so that the next segment goes
    // on with a screen line of its own and none is left short between them.
    if (const qsizetype end = lastScreenLineStart(text.sliced(start, limit - start)); end > 0 && whole(start + end))
        return start + end;
    // Else the last place between two characters.
    for (qsizetype at = limit; at > start; --at) {
        if (whole(at))
            return at;
    }
    // One character longer than a segment (a letter with thousands of
    // accents): it stays whole, however far it goes.
    return characterEnd(text, start);
}

qsizetype LineLayouts::lastScreenLineStart(QStringView text) const
{
    if (m_width <= 1)
        return -1;
    Entry entry;
    entry.text = text.toString();
    const std::unique_ptr<QTextLayout> layout = layOut(entry);
    if (layout->lineCount() < 2)
        return -1;
    return layout->lineAt(layout->lineCount() - 1).textStart();
}

qsizetype LineLayouts::characterEnd(QStringView text, qsizetype start)
{
    // The character starts at start (a segment begins between two
    // characters); its end is looked for in a stretch twice as long each
    // time it reaches the stretch's end, since a mark there may join on.
    for (qsizetype reach = 2 * SegmentLength;; reach *= 2) {
        const QStringView stretch = text.sliced(start, qMin(reach, text.size() - start));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stretch.data(), int(stretch.size()));
        finder.setPosition(0);
        const qsizetype next = finder.toNextBoundary();
        if (start + stretch.size() == text.size() || (next > 0 && next < stretch.size()))
            return next > 0 ? start + next : text.size();
    }
}

const std::vector<qsizetype> &LineLayouts::cutsOf(qsizetype line)
{
    static const std::vector<qsizetype> one{0};
    const QStringView text = m_store->line(line);
    if (text.size() <= SegmentLength)
        return one;
    const auto found = m_cuts.find(line);
    if (found != m_cuts.end())
        return found->second;
    std::vector<qsizetype> &cuts = m_cuts[line];
    cuts.reserve(size_t(text.size() / SegmentLength + 2));
    const qsizetype lineStart = m_store->lineStart(line);
    for (qsizetype start = 0; start < text.size(); start = segmentEnd(text, lineStart, start))
        cuts.push_back(start);
    return cuts;
}

void LineLayouts::moveCutsOverEdit(qsizetype line, const LineEdit &edit)
{
    const auto found = m_cuts.find(line);
    if (found == m_cuts.end())
        return;
    const QStringView text = m_store->line(line);
    if (text.size() <= SegmentLength) {
        m_cuts.erase(found);
        return;
    }
    const std::vector<qsizetype> old = std::move(found->second);
    m_cuts.erase(found);
    const qsizetype oldEnd = edit.column + edit.removed.size();
    const qsizetype delta = edit.added - edit.removed.size();
    // A segment's end is found reading up to a segment's length past its
    // start, and a character's edges a few characters around them: the
    // segments that start a segment's length and a little more before the
    // edit stay.
    constexpr qsizetype Margin = 16;
    const auto keptEnd = std::upper_bound(old.cbegin(), old.cend(), edit.column - SegmentLength - Margin);
    std::vector<qsizetype> cuts(old.cbegin(), keptEnd == old.cbegin() ? old.cbegin() + 1 : keptEnd);
    cuts.reserve(old.size() + 2);
    // Read again until a segment starts where one started before, past the
    // edit, between two ASCII characters (a place no earlier character can
    // join across): from there on the segments are the old ones, moved.
    auto next = std::upper_bound(old.cbegin(), old.cend(), oldEnd + Margin);
    const qsizetype lineStart = m_store->lineStart(line);
    for (qsizetype start = segmentEnd(text, lineStart, cuts.back()); start < text.size();
         start = segmentEnd(text, lineStart, start)) {
        while (next != old.cend() && *next + delta < start)
            ++next;
        if (next != old.cend() && *next + delta == start && text[start - 1].unicode() < 0x80
            && text[start].unicode() < 0x80) {
            for (; next != old.cend(); ++next)
                cuts.push_back(*next + delta);
            break;
        }
        cuts.push_back(start);
    }
    m_cuts.emplace(line, std::move(cuts));
}

qsizetype LineLayouts::segmentCount(qsizetype line)
{
    return qsizetype(cutsOf(line).size());
}

std::pair<qsizetype, qsizetype> LineLayouts::segmentRange(qsizetype line, qsizetype segment)
{
    const std::vector<qsizetype> &cuts = cutsOf(line);
    segment = qBound<qsizetype>(0, segment, qsizetype(cuts.size()) - 1);
    const qsizetype end = segment + 1 < qsizetype(cuts.size()) ? cuts[size_t(segment + 1)] : m_store->lineLength(line);
    return {cuts[size_t(segment)], end};
}

qsizetype LineLayouts::segmentAt(qsizetype line, qsizetype column)
{
    const std::vector<qsizetype> &cuts = cutsOf(line);
    const auto after = std::upper_bound(cuts.cbegin(), cuts.cend(), column);
    return qMax<qsizetype>(0, qsizetype(after - cuts.cbegin()) - 1);
}

// --- Layouts -------------------------------------------------------------------

bool LineLayouts::isCurrent(const Entry &entry, qsizetype line, qsizetype segment)
{
    if (entry.generation != m_generation)
        return false;
    // A layout's positions are from its segment's start: a segment that moved
    // with an edit before it keeps its layout.
    const auto [start, end] = segmentRange(line, segment);
    if (entry.text != m_store->line(line).sliced(start, end - start))
        return false;
    if (line == m_preeditLine && segmentAt(line, m_preeditColumn) == segment)
        return entry.preedit == m_preedit && entry.preeditColumn == m_preeditColumn - start;
    return entry.preedit.isEmpty();
}

const QTextLayout *LineLayouts::geometry(qsizetype line, qsizetype segment)
{
    const auto it = m_entries.find({line, segment});
    if (it != m_entries.end() && isCurrent(it->second, line, segment))
        return it->second.layout.get();
    return make(line, segment, false).layout.get();
}

const QTextLayout *LineLayouts::colored(qsizetype line, qsizetype segment)
{
    const auto it = m_entries.find({line, segment});
    if (it != m_entries.end() && it->second.colored && isCurrent(it->second, line, segment)
        && it->second.spans == segmentSpans(line, segment))
        return it->second.layout.get();
    return make(line, segment, true).layout.get();
}

qsizetype LineLayouts::screenLineCount(qsizetype line, qsizetype segment)
{
    return qMax(1, geometry(line, segment)->lineCount());
}

std::optional<QList<ColoredSpan>> LineLayouts::shownColors(qsizetype line)
{
    const auto it = m_lineColors.find(line);
    if (it == m_lineColors.end() || !it->second.known || it->second.provisional
        || !isColoredInContext(line, it->second))
        return std::nullopt;
    return it->second.spans;
}

bool LineLayouts::isColoredInContext(qsizetype line, const LineColoringCache &cache) const
{
    // The line after the line is read only for a line whose colours depend
    // on it: most lines, and a long value's, do not.
    return sameContextAbove(cache.context, m_colors->contextAboveOf(line))
        && (!cache.readsBlockFollows || cache.context.blockFollows == m_colors->blockFollowsOf(line));
}

const QList<ColoredSpan> &LineLayouts::lineSpans(qsizetype line)
{
    LineColoringCache &cache = m_lineColors[line];
    if (!cache.known || !isColoredInContext(line, cache))
        colorWhole(line, cache);
    return cache.spans;
}

void LineLayouts::colorWhole(qsizetype line, LineColoringCache &cache)
{
    const QStringView text = m_store->line(line);
    cache.context = m_colors->contextAboveOf(line);
    const LineColoring coloring = m_colors->colorLineIn(line, text, cache.context);
    cache.spans = coloring.spans;
    cache.readsBlockFollows = coloring.readsBlockFollows;
    cache.known = true;
    cache.provisional = false;
    cache.longStrings.clear();
    if (text.size() <= LongColoring)
        return;
    for (const auto &string : closedStringsIn(text, cache.context.open)) {
        if (string.second - string.first >= LongString)
            cache.longStrings.push_back(string);
    }
}

bool LineLayouts::isWithinString(const LineColoringCache &cache, QStringView after, const LineEdit &edit) const
{
    if (cache.provisional)
        return false;
    const qsizetype oldEnd = edit.column + edit.removed.size();
    // The last string opening before the edit.
    const auto it = std::partition_point(cache.longStrings.cbegin(), cache.longStrings.cend(),
                                         [&](const auto &string) { return string.first < edit.column; });
    if (it == cache.longStrings.cbegin())
        return false;
    const std::pair<qsizetype, qsizetype> &string = *std::prev(it);
    // Between its quotes, after a character that escapes nothing.
    if (oldEnd > string.second - 1 || after[edit.column - 1] == u'\\')
        return false;
    const auto inert = [](QStringView text) {
        return std::none_of(text.cbegin(), text.cend(), [](QChar ch) {
            return ch == u'"' || ch == u'\'' || ch == u'\\' || ch == u'\n' || ch == u'\r' || ch == u'\f';
        });
    };
    return inert(edit.removed) && inert(after.sliced(edit.column, edit.added));
}

bool LineLayouts::moveColorsOverEdit(qsizetype line, const LineEdit &edit)
{
    const auto it = m_lineColors.find(line);
    if (it == m_lineColors.end() || !it->second.known)
        return false;
    LineColoringCache &cache = it->second;
    const QStringView after = m_store->line(line);
    if (after.size() <= LongColoring)
        return false;
    const qsizetype prefix = edit.column;
    const qsizetype oldEnd = edit.column + edit.removed.size();
    const qsizetype newEnd = edit.column + edit.added;
    const qsizetype delta = edit.added - edit.removed.size();
    const bool own = isWithinString(cache, after, edit);
    // A span over the edit takes in what was typed there. The spans that
    // end before the edit stay as they are.
    const auto movedStart = [&](qsizetype at) { return at < prefix ? at : at >= oldEnd ? at + delta : prefix; };
    const auto movedEnd = [&](qsizetype at) { return at <= prefix ? at : at >= oldEnd ? at + delta : newEnd; };
    auto span = std::partition_point(cache.spans.begin(), cache.spans.end(),
                                     [&](const ColoredSpan &span) { return span.start + span.length < prefix; });
    for (; span != cache.spans.end(); ++span) {
        const qsizetype start = movedStart(span->start);
        const qsizetype end = movedEnd(span->start + span->length);
        span->start = start;
        span->length = end - start;
    }
    cache.spans.removeIf([](const ColoredSpan &span) { return span.length <= 0; });
    if (own) {
        for (auto &string : cache.longStrings) {
            if (string.second > prefix)
                string.second += delta;
            if (string.first > prefix)
                string.first += delta;
        }
    } else {
        cache.longStrings.clear();
        cache.provisional = true;
    }
    return true;
}

bool LineLayouts::settleColors()
{
    bool changed = false;
    for (auto &[line, cache] : m_lineColors) {
        if (!cache.provisional)
            continue;
        const QList<ColoredSpan> moved = std::move(cache.spans);
        colorWhole(line, cache);
        changed = changed || moved != cache.spans;
    }
    return changed;
}

bool LineLayouts::hasProvisionalColors() const
{
    return std::any_of(m_lineColors.cbegin(), m_lineColors.cend(),
                       [](const auto &entry) { return entry.second.provisional; });
}

QList<ColoredSpan> LineLayouts::segmentSpans(qsizetype line, qsizetype segment)
{
    const QList<ColoredSpan> &spans = lineSpans(line);
    const std::pair<qsizetype, qsizetype> range = segmentRange(line, segment);
    const qsizetype start = range.first;
    const qsizetype end = range.second;
    // The first span that ends after the segment's start.
    auto it = std::partition_point(spans.cbegin(), spans.cend(),
                                   [start](const ColoredSpan &span) { return span.start + span.length <= start; });
    QList<ColoredSpan> inSegment;
    for (; it != spans.cend() && it->start < end; ++it) {
        const qsizetype from = qMax(it->start, start);
        const qsizetype to = qMin(it->start + it->length, end);
        if (to > from)
            inSegment.append(ColoredSpan{from - start, to - from, it->role});
    }
    return inSegment;
}

LineLayouts::Entry &LineLayouts::make(qsizetype line, qsizetype segment, bool colored)
{
    Entry &entry = m_entries[{line, segment}];
    const auto [start, end] = segmentRange(line, segment);
    entry.text = m_store->line(line).sliced(start, end - start).toString();
    entry.colored = colored;
    entry.spans = colored ? segmentSpans(line, segment) : QList<ColoredSpan>();
    const bool composing = line == m_preeditLine && segmentAt(line, m_preeditColumn) == segment;
    entry.preedit = composing ? m_preedit : QString();
    entry.preeditColumn = composing ? m_preeditColumn - start : 0;
    entry.generation = m_generation;
    entry.layout = layOut(entry);
    return entry;
}

QString LineLayouts::spreadWideSpaceRuns(const QString &text) const
{
    const qsizetype wide = qsizetype(m_width / m_spaceAdvance) + 1;
    QString spread;
    qsizetype run = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] == u' ') {
            ++run;
            continue;
        }
        if (run >= wide) {
            if (spread.isEmpty())
                spread = text;
            for (qsizetype space = at - run; space < at; ++space)
                spread[space] = QChar::Nbsp;
        }
        run = 0;
    }
    return spread.isEmpty() ? text : spread;
}

void LineLayouts::wrapAtReadersBreak(QTextLayout &layout, QTextLine &screenLine, QStringView text,
                                     QStringView shown) const
{
    const qsizetype start = screenLine.textStart();
    const qsizetype end = start + screenLine.textLength();
    if (end >= text.size() || end <= start + 1 || wrapsAt(text, end))
        return;
    qsizetype at = end - 1;
    while (at > start && !(wrapsAt(text, at) && layout.isValidCursorPosition(int(at))))
        --at;
    // A word longer than the whole screen line: it is cut where the width
    // ends, as the layout did.
    if (at <= start)
        return;
    qsizetype next = at + 1;
    while (next < end && !layout.isValidCursorPosition(int(next)))
        ++next;
    const qreal left = screenLine.cursorToX(int(start));
    const qreal breakX = screenLine.cursorToX(int(at)) - left;
    const qreal nextX = screenLine.cursorToX(int(next)) - left;
    // The layout ends a screen line where the next character no longer fits
    // its width, so a width between the break and the next character ends
    // it at the break. Spaces that begin a screen line are the exception:
    // it always takes the first character after them, unless the spaces
    // alone are wider than it.
    const bool onlySpaces = std::all_of(shown.begin() + start, shown.begin() + at, [](QChar ch) { return ch == u' '; });
    const qreal width = onlySpaces ? breakX - m_spaceAdvance / 2 : (breakX + nextX) / 2;
    screenLine.setLineWidth(width);
    if (screenLine.textStart() + screenLine.textLength() != at)
        screenLine.setLineWidth(m_width);
}

std::unique_ptr<QTextLayout> LineLayouts::layOut(const Entry &entry) const
{
    // Spaces wider together than the screen line (the indentation of a
    // deeply nested line) wrap as the letters do, each screen line holding
    // as many as fit; the layout would keep them on one screen line, most
    // of them past its right edge where the caret cannot be seen.
    const QString shown = spreadWideSpaceRuns(entry.text);
    auto layout = std::make_unique<QTextLayout>(shown, m_font);
    QTextOption option;
    // The layout breaks wherever the width ends; wrapAtReadersBreak() moves
    // each break back to where a reader would break. The layout's own
    // breaks at words are not used: a screen line that begins with spaces
    // always takes the first word after them, and cuts it when it does not
    // fit ("co" / "lor: red;" on a deeply nested line).
    option.setWrapMode(QTextOption::WrapAnywhere);
    option.setTabStopDistance(QFontMetricsF(m_font).horizontalAdvance(u' ') * 4);
    // Code reads left to right whatever its script: a line is not turned
    // around because a selector begins with a Hebrew or Arabic letter.
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);

    QList<QTextLayout::FormatRange> formats;
    formats.reserve(entry.spans.size() + 1);
    const bool composing = !entry.preedit.isEmpty();
    if (composing) {
        layout->setPreeditArea(int(entry.preeditColumn), entry.preedit);
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        formats.append({int(entry.preeditColumn), int(entry.preedit.size()), underline});
    }
    for (const ColoredSpan &span : entry.spans) {
        const QColor color = colorOf(span.role, m_appearance);
        if (!color.isValid())
            continue;
        QTextCharFormat format;
        format.setForeground(color);
        // The layout's text holds the preedit at its column.
        qsizetype start = span.start;
        qsizetype length = span.length;
        if (composing && start >= entry.preeditColumn)
            start += entry.preedit.size();
        else if (composing && start + length > entry.preeditColumn)
            length += entry.preedit.size();
        formats.append({int(start), int(length), format});
    }
    layout->setFormats(formats);

    const QString text = withPreedit(entry.text, entry.preedit, entry.preeditColumn);
    const QString shownText = withPreedit(shown, entry.preedit, entry.preeditColumn);
    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine screenLine = layout->createLine();
        if (!screenLine.isValid())
            break;
        screenLine.setLineWidth(m_width);
        wrapAtReadersBreak(*layout, screenLine, text, shownText);
        screenLine.setPosition(QPointF(0, y));
        y += m_lineHeight;
    }
    layout->endLayout();
    return layout;
}

void LineLayouts::linesChanged(qsizetype firstLine, qsizetype lastOldLine, qsizetype lineDelta,
                               const std::optional<LineEdit> &edit)
{
    // The lines changed read again; their layouts are kept while their
    // segments' text is the same (checked when asked for).
    if (edit && firstLine == lastOldLine && lineDelta == 0) {
        moveCutsOverEdit(firstLine, *edit);
        if (!moveColorsOverEdit(firstLine, *edit))
            m_lineColors.erase(firstLine);
    } else {
        for (qsizetype line = firstLine; line <= lastOldLine && lineDelta == 0; ++line) {
            m_cuts.erase(line);
            m_lineColors.erase(line);
        }
    }
    // The long lines: the changed ones read again, the ones after renumbered.
    if (m_scannedLines > lastOldLine) {
        m_scannedLines = qMax(firstLine, m_scannedLines + lineDelta);
        std::map<qsizetype, qsizetype> kept;
        for (const auto &[line, length] : m_longLines) {
            if (line < firstLine)
                kept.emplace_hint(kept.end(), line, length);
            else if (line > lastOldLine)
                kept.emplace_hint(kept.end(), line + lineDelta, length);
        }
        for (qsizetype line = firstLine; line <= lastOldLine + lineDelta && line < m_scannedLines; ++line) {
            const qsizetype length = m_store->lineLength(line);
            if (length > SegmentLength)
                kept.emplace(line, length);
        }
        m_longLines = std::move(kept);
    } else {
        m_scannedLines = qMin(m_scannedLines, firstLine);
        m_longLines.erase(m_longLines.lower_bound(m_scannedLines), m_longLines.end());
    }
    m_rowIndexStale = true;
    if (lineDelta == 0)
        return;

    const auto shift = [&](auto &map) {
        std::remove_reference_t<decltype(map)> kept;
        kept.reserve(map.size());
        for (auto &entry : map) {
            auto &key = entry.first;
            auto &value = entry.second;
            const qsizetype line = [&] {
                if constexpr (std::is_same_v<std::decay_t<decltype(key)>, Key>)
                    return key.line;
                else
                    return key;
            }();
            if (line >= firstLine && line <= lastOldLine)
                continue;
            auto moved = key;
            if (line > lastOldLine) {
                if constexpr (std::is_same_v<std::decay_t<decltype(key)>, Key>)
                    moved.line += lineDelta;
                else
                    moved += lineDelta;
            }
            kept.emplace(moved, std::move(value));
        }
        map = std::move(kept);
    };
    shift(m_entries);
    shift(m_cuts);
    shift(m_lineColors);
}

void LineLayouts::clear()
{
    ++m_generation;
    m_entries.clear();
    m_cuts.clear();
    m_lineColors.clear();
    m_longLines.clear();
    m_scannedLines = 0;
    m_rowIndexStale = true;
}

void LineLayouts::keepOnly(qsizetype first, qsizetype last)
{
    const auto outside = [&](qsizetype line) { return line < first || line > last; };
    std::erase_if(m_entries, [&](const auto &entry) { return outside(entry.first.line); });
    std::erase_if(m_lineColors, [&](const auto &entry) { return outside(entry.first); });
    // The segments of a long line cost little to keep and much to find again.
    if (m_cuts.size() > 64)
        std::erase_if(m_cuts, [&](const auto &entry) { return outside(entry.first); });
}

// --- Rows --------------------------------------------------------------------

void LineLayouts::scanLongLines()
{
    const qsizetype count = m_store->lineCount();
    if (m_scannedLines >= count) {
        m_scannedLines = count;
        return;
    }
    qsizetype line = m_scannedLines;
    while (line < count) {
        const TextStore::LineRun run = m_store->runOf(line);
        const qsizetype lines = qsizetype(run.breaks.size()) + (run.last ? 1 : 0);
        for (qsizetype index = line - run.firstLine; index < lines; ++index) {
            const qsizetype start = index == 0 ? 0 : qsizetype(run.breaks[size_t(index - 1)]);
            const qsizetype end =
                index < qsizetype(run.breaks.size()) ? qsizetype(run.breaks[size_t(index)]) - 1 : run.text.size();
            if (end - start > SegmentLength)
                m_longLines.emplace(run.firstLine + index, end - start);
        }
        line = run.firstLine + lines;
    }
    m_scannedLines = count;
    m_rowIndexStale = true;
}

void LineLayouts::updateRowIndex()
{
    scanLongLines();
    if (!m_rowIndexStale)
        return;
    m_rowIndex.clear();
    m_rowIndex.reserve(m_longLines.size());
    qsizetype extra = 0; // rows beyond one per line, of the long lines so far
    for (const auto &[line, length] : m_longLines) {
        m_rowIndex.emplace_back(line, line + extra);
        extra += (length + m_rowLength - 1) / m_rowLength - 1;
    }
    m_rowIndexStale = false;
}

qsizetype LineLayouts::rowsOf(qsizetype line)
{
    const qsizetype length = m_store->lineLength(line);
    return length > SegmentLength ? (length + m_rowLength - 1) / m_rowLength : 1;
}

qsizetype LineLayouts::rowsBefore(qsizetype line)
{
    updateRowIndex();
    const auto after = std::lower_bound(m_rowIndex.cbegin(), m_rowIndex.cend(), line,
                                        [](const auto &entry, qsizetype number) { return entry.first < number; });
    if (after == m_rowIndex.cbegin())
        return line;
    const auto &[longLine, before] = *std::prev(after);
    return before + rowsOf(longLine) + (line - longLine - 1);
}

qsizetype LineLayouts::rowCount()
{
    const qsizetype lastLine = m_store->lineCount() - 1;
    return rowsBefore(lastLine) + rowsOf(lastLine);
}

std::pair<qsizetype, qsizetype> LineLayouts::lineOfRow(qsizetype row)
{
    updateRowIndex();
    row = qMax<qsizetype>(0, row);
    const auto after = std::upper_bound(m_rowIndex.cbegin(), m_rowIndex.cend(), row,
                                        [](qsizetype number, const auto &entry) { return number < entry.second; });
    const qsizetype lastLine = m_store->lineCount() - 1;
    if (after == m_rowIndex.cbegin())
        return {qMin(row, lastLine), 0};
    const auto &[longLine, before] = *std::prev(after);
    const qsizetype rows = rowsOf(longLine);
    if (row < before + rows)
        return {longLine, row - before};
    return {qMin(longLine + 1 + (row - before - rows), lastLine), 0};
}

} // namespace velorin::code
