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
    context.inComment = inCommentBefore(line);
    return context;
}

LineColoring LineColors::coloringOf(qsizetype line)
{
    return colorLine(m_store->line(line), contextOf(line));
}

void LineColors::textChangedFrom(qsizetype firstLine)
{
    // The lines before the first changed one end as they did.
    if (qsizetype(m_endsInComment.size()) > firstLine)
        m_endsInComment.resize(size_t(qMax<qsizetype>(0, firstLine)));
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

bool LineColors::inCommentBefore(qsizetype line)
{
    if (line <= 0)
        return false;
    while (qsizetype(m_endsInComment.size()) < line)
        carryThroughChunk();
    return m_endsInComment[size_t(line - 1)];
}

void LineColors::carryThroughChunk()
{
    // One pass over the chunk's characters, stopping only at each "/" (the
    // only character that opens or closes a comment); the lines between two
    // stops end as the first of them left the comment state.
    const auto next = qsizetype(m_endsInComment.size());
    const TextStore::LineRun run = m_store->runOf(next);
    const QStringView text = run.text;
    const auto lineEnds = qsizetype(run.breaks.size()) + (run.last ? 1 : 0);
    const auto endOf = [&](qsizetype index) {
        return index < qsizetype(run.breaks.size()) ? qsizetype(run.breaks[size_t(index)]) - 1 : text.size();
    };
    qsizetype index = next - run.firstLine;
    qsizetype pos = index == 0 ? 0 : run.breaks[size_t(index - 1)];
    bool open = !m_endsInComment.empty() && m_endsInComment.back();
    qsizetype insideFrom = pos; // a "*/" closes only with its "*" at or after this
    for (;;) {
        const qsizetype slash = text.indexOf(u'/', pos);
        const qsizetype stop = slash < 0 ? text.size() + 1 : slash;
        for (; index < lineEnds && endOf(index) < stop; ++index)
            m_endsInComment.push_back(open);
        if (slash < 0)
            break;
        pos = slash + 1;
        if (open && slash - 1 >= insideFrom && text[slash - 1] == u'*') {
            open = false;
        } else if (!open && slash + 1 < text.size() && text[slash + 1] == u'*') {
            open = true;
            insideFrom = slash + 2;
            pos = slash + 2;
        }
    }
}

} // namespace velorin::code
