/*
 * Works out where a caret step by character or by word lands in a TextStore, and which word lies
 * around an offset. The word functions turn the offset into a column of its line and group
 * neighbouring units of one CharClass; crossing to another line is a separate case at the line's
 * ends.
 */
#include "TextMotion.h"

#include "TextStore.h"

namespace velorin::code {

namespace {

enum class CharClass { Space, Word, Other };

CharClass classOf(QChar c)
{
    if (c.isSpace())
        return CharClass::Space;
    // Units are classed one at a time, so both halves of a surrogate pair must fall in the same
    // class, or a word boundary could split the pair.
    if (c.isLetterOrNumber() || c == u'_' || c.isMark() || c.isSurrogate())
        return CharClass::Word;
    return CharClass::Other;
}

} // namespace

qsizetype nextCharacter(const TextStore &store, qsizetype position)
{
    const qsizetype length = store.length();
    if (position >= length)
        return length;
    // Only a complete pair counts as two units; a lone surrogate is stepped over as one.
    if (store.at(position).isHighSurrogate() && position + 1 < length && store.at(position + 1).isLowSurrogate())
        return position + 2;
    return position + 1;
}

qsizetype previousCharacter(const TextStore &store, qsizetype position)
{
    if (position <= 0)
        return 0;
    if (store.at(position - 1).isLowSurrogate() && position >= 2 && store.at(position - 2).isHighSurrogate())
        return position - 2;
    return position - 1;
}

qsizetype nextWordStart(const TextStore &store, qsizetype position)
{
    const qsizetype line = store.lineAt(position);
    const qsizetype start = store.lineStart(line);
    const QStringView text = store.line(line);
    qsizetype column = position - start;
    if (column >= text.size())
        return line + 1 < store.lineCount() ? store.lineStart(line + 1) : store.length();
    const CharClass kind = classOf(text[column]);
    // From a space only the spaces are skipped. In "foo  bar", column 0 goes to 3 and then to 5.
    if (kind != CharClass::Space) {
        while (column < text.size() && classOf(text[column]) == kind)
            ++column;
    }
    while (column < text.size() && classOf(text[column]) == CharClass::Space)
        ++column;
    return start + column;
}

qsizetype previousWordStart(const TextStore &store, qsizetype position)
{
    const qsizetype line = store.lineAt(position);
    const qsizetype start = store.lineStart(line);
    const QStringView text = store.line(line);
    qsizetype column = position - start;
    if (column == 0)
        return line > 0 ? start - 1 : 0;
    // Spaces go first, then one run of a single class: in "foo bar ", column 8 goes to 7 and then
    // to 4.
    while (column > 0 && classOf(text[column - 1]) == CharClass::Space)
        --column;
    if (column > 0) {
        const CharClass kind = classOf(text[column - 1]);
        while (column > 0 && classOf(text[column - 1]) == kind)
            --column;
    }
    return start + column;
}

std::pair<qsizetype, qsizetype> wordAround(const TextStore &store, qsizetype position)
{
    const qsizetype line = store.lineAt(position);
    const qsizetype start = store.lineStart(line);
    const QStringView text = store.line(line);
    if (text.isEmpty())
        return {position, position};
    qsizetype column = position - start;
    // In "foo, bar", column 3 is the comma just after a word, so it steps back to 2 and gives [0,
    // 3). The line is not empty here, so a column at its end can step back too.
    if (column >= text.size()
        || (column > 0 && classOf(text[column]) != CharClass::Word && classOf(text[column - 1]) == CharClass::Word))
        --column;
    const CharClass kind = classOf(text[column]);
    qsizetype from = column;
    qsizetype to = column + 1;
    while (from > 0 && classOf(text[from - 1]) == kind)
        --from;
    while (to < text.size() && classOf(text[to]) == kind)
        ++to;
    return {start + from, start + to};
}

} // namespace velorin::code
