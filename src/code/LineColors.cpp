#include "LineColors.h"

#include "TextStore.h"

namespace velorin::code {

namespace {

// How far a selector list over several lines is followed to its "{".
constexpr int SelectorLinesAhead = 64;

} // namespace

LineColors::LineColors(const TextStore *store)
    : m_store(store)
{
}

LineContext LineColors::contextOf(qsizetype line)
{
    LineContext context;
    context.firstLine = line == 0;
    context.lastLine = line == m_store->lineCount() - 1;
    context.blockFollows = !context.lastLine && blockFollows(line);
    context.open = openBefore(line);
    return context;
}

LineColoring LineColors::coloringOf(qsizetype line)
{
    return colorLine(m_store->line(line), contextOf(line));
}

void LineColors::textChangedFrom(qsizetype firstLine)
{
    // The lines before the first changed one end as they did.
    if (qsizetype(m_openAtEnd.size()) > firstLine)
        m_openAtEnd.resize(size_t(qMax<qsizetype>(0, firstLine)));
}

bool LineColors::blockFollows(qsizetype line) const
{
    const qsizetype last = qMin(m_store->lineCount() - 1, line + SelectorLinesAhead);
    for (qsizetype next = line + 1; next <= last; ++next) {
        switch (statementEndIn(m_store->line(next))) {
        case StatementEnd::Block:
            return true;
        case StatementEnd::Other:
            return false;
        case StatementEnd::None:
            break;
        }
    }
    return false;
}

OpenConstruct LineColors::openBefore(qsizetype line)
{
    if (line <= 0)
        return OpenConstruct::None;
    while (qsizetype(m_openAtEnd.size()) < line)
        carryThroughChunk();
    return m_openAtEnd[size_t(line - 1)];
}

void LineColors::carryThroughChunk()
{
    // One pass over the chunk's characters, reading comments and strings as
    // colorLine() does. Outside both it stops only where one may open: at
    // each "/", '"' and "'", each kind found by a search of its own that
    // runs again only once passed; in a comment at each "/" only; in a
    // string at its quote, a backslash or a line break. The lines between
    // two stops end as the first of them left the state.
    const auto next = qsizetype(m_openAtEnd.size());
    const TextStore::LineRun run = m_store->runOf(next);
    const QStringView text = run.text;
    const qsizetype size = text.size();
    const qsizetype none = size + 1; // a stop past every line's end
    const auto lineEnds = qsizetype(run.breaks.size()) + (run.last ? 1 : 0);
    const auto endOf = [&](qsizetype index) {
        return index < qsizetype(run.breaks.size()) ? qsizetype(run.breaks[size_t(index)]) - 1 : size;
    };
    qsizetype index = next - run.firstLine;
    qsizetype pos = index == 0 ? 0 : run.breaks[size_t(index - 1)];
    OpenConstruct open = m_openAtEnd.empty() ? OpenConstruct::None : m_openAtEnd.back();
    const auto settleBefore = [&](qsizetype stop) {
        for (; index < lineEnds && endOf(index) < stop; ++index)
            m_openAtEnd.push_back(open);
    };
    qsizetype slash = -1;
    qsizetype doubleQuote = -1;
    qsizetype singleQuote = -1;
    const auto nextOf = [&](qsizetype &found, char16_t ch) {
        if (found < pos) {
            found = text.indexOf(QChar(ch), pos);
            if (found < 0)
                found = none;
        }
        return found;
    };
    qsizetype insideFrom = pos; // a "*/" closes only with its "*" at or after this
    for (;;) {
        switch (open) {
        case OpenConstruct::None: {
            const qsizetype stop =
                qMin(nextOf(slash, u'/'), qMin(nextOf(doubleQuote, u'"'), nextOf(singleQuote, u'\'')));
            settleBefore(stop);
            if (stop == none)
                return;
            pos = stop + 1;
            if (stop == slash) {
                if (stop + 1 < size && text[stop + 1] == u'*') {
                    open = OpenConstruct::Comment;
                    insideFrom = stop + 2;
                    pos = stop + 2;
                }
            } else {
                open = stop == doubleQuote ? OpenConstruct::DoubleQuotedString : OpenConstruct::SingleQuotedString;
            }
            break;
        }
        case OpenConstruct::Comment: {
            const qsizetype stop = nextOf(slash, u'/');
            settleBefore(stop);
            if (stop == none)
                return;
            pos = stop + 1;
            if (stop - 1 >= insideFrom && text[stop - 1] == u'*')
                open = OpenConstruct::None;
            break;
        }
        case OpenConstruct::DoubleQuotedString:
        case OpenConstruct::SingleQuotedString: {
            const QChar quote = open == OpenConstruct::DoubleQuotedString ? QChar(u'"') : QChar(u'\'');
            qsizetype stop = pos;
            while (stop < size && text[stop] != quote && text[stop] != u'\\' && text[stop] != u'\n')
                ++stop;
            settleBefore(stop);
            if (stop == size) {
                // The text's last line ends the string with itself.
                open = OpenConstruct::None;
                settleBefore(none);
                return;
            }
            if (text[stop] == u'\\') {
                // Escapes the next character, a line break too (the string
                // goes on on the next line); at the text's end, it is left
                // open as a line ending so leaves it.
                if (stop + 1 == size) {
                    settleBefore(none);
                    return;
                }
                pos = stop + 2;
            } else {
                // Its closing quote, or the end of its line.
                open = OpenConstruct::None;
                pos = stop + 1;
            }
            break;
        }
        }
    }
}

} // namespace velorin::code
