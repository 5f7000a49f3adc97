/*
 * Keeps one QTextLayout for each line asked for, and makes it again once what it was made from no
 * longer holds. geometry() and colored() look in m_entries first and fall back to make(), which
 * gathers colours and preedit and has layOut() build the layout. A changed width, appearance or
 * preedit is noticed at the look-up, by isCurrent(). A changed text is not, so linesChanged() must
 * follow an edit before a line is asked for again. The pointers handed out belong to the entries
 * and end when their line is made again or dropped.
 */
#include "LineLayouts.h"

#include "LineColors.h"
#include "TextStore.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace velorin::code {

namespace {

bool sameContext(const LineContext &a, const LineContext &b)
{
    return a.open == b.open && a.firstLine == b.firstLine && a.lastLine == b.lastLine
        && a.blockFollows == b.blockFollows;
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
    clear();
}

void LineLayouts::setWidth(int width)
{
    width = qMax(1, width);
    if (width == m_width)
        return;
    m_width = width;
    // Entries stay in the map but no longer match, so each line is laid out again only when next
    // asked for.
    ++m_generation;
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
    // No line has number -1, so an empty text makes isCurrent() turn down just the entry still
    // holding a preedit.
    m_preeditLine = text.isEmpty() ? -1 : line;
    m_preeditColumn = column;
    m_preedit = text;
}

// Says nothing of the line's text or its colours' context: linesChanged() sees to the first,
// colored() and shownColors() to the second.
bool LineLayouts::isCurrent(const Entry &entry, qsizetype line) const
{
    if (entry.generation != m_generation)
        return false;
    if (line == m_preeditLine)
        return entry.preedit == m_preedit && entry.preeditColumn == m_preeditColumn;
    return entry.preedit.isEmpty();
}

const QTextLayout *LineLayouts::geometry(qsizetype line)
{
    const auto it = m_entries.find(line);
    if (it != m_entries.end() && isCurrent(it->second, line))
        return it->second.layout.get();
    return make(line, false).layout.get();
}

const QTextLayout *LineLayouts::colored(qsizetype line)
{
    const auto it = m_entries.find(line);
    if (it != m_entries.end() && it->second.colored && isCurrent(it->second, line)
        && sameContext(it->second.context, m_colors->contextOf(line)))
        return it->second.layout.get();
    return make(line, true).layout.get();
}

qsizetype LineLayouts::screenLineCount(qsizetype line)
{
    return qMax(1, geometry(line)->lineCount());
}

std::optional<QList<ColoredSpan>> LineLayouts::shownColors(qsizetype line)
{
    const auto it = m_entries.find(line);
    // The generation is not asked: spans hold roles and columns of the stored text, which neither
    // width nor appearance alters.
    if (it == m_entries.end() || !it->second.colored || !sameContext(it->second.context, m_colors->contextOf(line)))
        return std::nullopt;
    return it->second.spans;
}

LineLayouts::Entry &LineLayouts::make(qsizetype line, bool colored)
{
    // Reuses a stale entry in place; its old layout is deleted once the new one is assigned below.
    Entry &entry = m_entries[line];
    entry.colored = colored;
    if (colored) {
        entry.context = m_colors->contextOf(line);
        entry.spans = colorLine(m_store->line(line), entry.context).spans;
    } else {
        // The old context may stay, as it is read only while colored is set.
        entry.spans.clear();
    }
    const bool composing = line == m_preeditLine;
    entry.preedit = composing ? m_preedit : QString();
    entry.preeditColumn = composing ? m_preeditColumn : 0;
    entry.generation = m_generation;
    entry.layout = layOut(line, entry.spans);
    return entry;
}

std::unique_ptr<QTextLayout> LineLayouts::layOut(qsizetype line, const QList<ColoredSpan> &spans) const
{
    auto layout = std::make_unique<QTextLayout>(m_store->line(line).toString(), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(QFontMetricsF(m_font).horizontalAdvance(u' ') * 4);
    // Code reads left to right whatever its script: a line is not turned
    // around because a selector begins with a Hebrew or Arabic letter.
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout->setTextOption(option);
    // Keeps the shaped text after endLayout(), so that repeated painting needn't shape it again.
    layout->setCacheEnabled(true);

    QList<QTextLayout::FormatRange> formats;
    formats.reserve(spans.size() + 1);
    const bool composing = line == m_preeditLine;
    if (composing) {
        layout->setPreeditArea(int(m_preeditColumn), m_preedit);
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        formats.append({int(m_preeditColumn), int(m_preedit.size()), underline});
    }
    for (const ColoredSpan &span : spans) {
        const QColor color = colorOf(span.role, m_appearance);
        if (!color.isValid())
            continue;
        QTextCharFormat format;
        format.setForeground(color);
        // The layout's text holds the preedit at its column.
        qsizetype start = span.start;
        qsizetype length = span.length;
        // With two preedit characters at column 5, a span at 5 moves to 7, one from 3 of length 4
        // grows to 6, and one from 3 of length 2 ends before the preedit and stays.
        if (composing && start >= m_preeditColumn)
            start += m_preedit.size();
        else if (composing && start + length > m_preeditColumn)
            length += m_preedit.size();
        formats.append({int(start), int(length), format});
    }
    layout->setFormats(formats);

    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine screenLine = layout->createLine();
        if (!screenLine.isValid())
            break;
        screenLine.setLineWidth(m_width);
        screenLine.setPosition(QPointF(0, y));
        // Steps by the fixed height, not the line's own, so a taller fallback font doesn't shift
        // the lines below.
        y += m_lineHeight;
    }
    layout->endLayout();
    return layout;
}

void LineLayouts::linesChanged(qsizetype firstLine, qsizetype lastOldLine, qsizetype lineDelta)
{
    // With no renumbering, erasing by number is enough, and is done when the range is smaller than
    // the map; otherwise the entries are walked, however long the range.
    if (lineDelta == 0 && lastOldLine - firstLine < qsizetype(m_entries.size())) {
        for (qsizetype line = firstLine; line <= lastOldLine; ++line)
            m_entries.erase(line);
        return;
    }
    std::unordered_map<qsizetype, Entry> kept;
    kept.reserve(m_entries.size());
    for (auto &[line, entry] : m_entries) {
        if (line < firstLine)
            kept.emplace(line, std::move(entry));
        else if (line > lastOldLine)
            kept.emplace(line + lineDelta, std::move(entry));
    }
    m_entries = std::move(kept);
}

void LineLayouts::clear()
{
    ++m_generation;
    m_entries.clear();
}

void LineLayouts::keepOnly(qsizetype first, qsizetype last)
{
    std::erase_if(m_entries, [&](const auto &entry) { return entry.first < first || entry.first > last; });
}

} // namespace velorin::code
