#include "LineColors.h"

#include "TextStore.h"

namespace velorin::code {

namespace {

// How far a selector list over several lines is followed to its "{".
constexpr int SelectorLinesAhead = 64;

// Whether a comment is still open at the end of line.
bool commentOpenAtEnd(QStringView line, bool inComment)
{
    qsizetype pos = 0;
    for (;;) {
        if (inComment) {
            const qsizetype close = line.indexOf(u"*/", pos);
            if (close < 0)
                return true;
            pos = close + 2;
            inComment = false;
        }
        const qsizetype open = line.indexOf(u"/*", pos);
        if (open < 0)
            return false;
        pos = open + 2;
        inComment = true;
    }
}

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
    // Carry the comment state down from the last line that knows it.
    bool open = !m_endsInComment.empty() && m_endsInComment.back();
    for (qsizetype known = qsizetype(m_endsInComment.size()); known < line; ++known) {
        open = commentOpenAtEnd(m_store->line(known), open);
        m_endsInComment.push_back(open);
    }
    return m_endsInComment[size_t(line - 1)];
}

} // namespace velorin::code
