/*
 * Changes the text and its undo history in step and tells the listeners. A change from a program
 * or a user is first mended so that it splits no surrogate pair, then applied to the store,
 * recorded and announced last. Undo and redo apply a recorded step directly, since its range was
 * mended before it was recorded. A fill goes another way: it empties store and history, then
 * appends text without recording it.
 */
#include "CodeTextDocument.h"

#include <algorithm>

namespace velorin::code {

namespace {

// A high surrogate with a low one after it is passed over as a pair, so any surrogate still met is
// lone: D83D DE00 D83D gives true for its third unit.
bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            ++at;
        else
            return true;
    }
    return false;
}

// One unit replaces one unit, so the result is as long as text and lengths taken from the
// unrepaired text still hold.
QString withoutLoneSurrogates(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            result.append(c);
            result.append(text[++at]);
        } else {
            result.append(c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c);
        }
    }
    return result;
}

} // namespace

// With position 10, 4 removed, 6 added and no carry: 9 stays, 10 goes to 16, 12 to 10, 14 to 16
// and 20 to 22.
qsizetype CodeTextDocument::Change::moved(qsizetype at) const
{
    const qsizetype removedCount = removed.size();
    if (at < position)
        return at;
    // The range's end counts as inside here, so carry is asked about both ends; where it returns
    // nothing, the rules below decide.
    if (carry && at <= position + removedCount) {
        if (const std::optional<qsizetype> carried = carry(at))
            return *carried;
    }
    if (at == position)
        return position + added;
    if (at < position + removedCount)
        return position;
    return at + added - removedCount;
}

void CodeTextDocument::addListener(Listener *listener)
{
    m_listeners.push_back(listener);
}

void CodeTextDocument::removeListener(Listener *listener)
{
    std::erase(m_listeners, listener);
}

template<typename Call>
void CodeTextDocument::tell(Call call)
{
    // A listener may add or remove listeners while it is told.
    const std::vector<Listener *> listeners = m_listeners;
    for (Listener *listener : listeners) {
        // Looked up in the live list, since an earlier listener may have removed this one and its
        // pointer may be stale. One added meanwhile first hears the next announcement.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            call(listener);
    }
}

CodeTextDocument::Change CodeTextDocument::apply(qsizetype position, qsizetype removed, QStringView text,
                                                 const void *origin, TextSelection after)
{
    tell([](Listener *l) { l->textAboutToChange(); });
    Change change;
    change.position = position;
    // The removed text and both line numbers belong to the old text, so they are read before the
    // store changes.
    change.removed = m_store.text(position, removed);
    change.added = text.size();
    change.firstLine = m_store.lineAt(position);
    change.lastOldLine = m_store.lineAt(position + removed);
    const qsizetype oldCount = m_store.lineCount();
    m_store.replace(position, removed, text);
    change.lineDelta = m_store.lineCount() - oldCount;
    change.origin = origin;
    change.after = after;
    return change;
}

CodeTextDocument::Mended CodeTextDocument::mended(qsizetype position, qsizetype removed, QStringView text) const
{
    Mended result;
    result.position = qBound<qsizetype>(0, position, m_store.length());
    // Bounded by the position just clamped: in a text of 10, removing 5 at 8 becomes removing 2.
    result.removed = qBound<qsizetype>(0, removed, m_store.length() - result.position);
    // With a pair at 5 and 6, an insertion at 6 moves to 7, while removing 1 at 6 becomes removing
    // 2 at 5.
    if (m_store.splitsPair(result.position)) {
        if (result.removed == 0) {
            // Typed between the halves: after the character, which stays.
            ++result.position;
        } else {
            // A range that holds half a character takes all of it.
            --result.position;
            ++result.removed;
        }
    }
    // Needs the settled start: with that same pair, removing 3 from 3 would end at 6, so it grows
    // to 4.
    if (m_store.splitsPair(result.position + result.removed))
        ++result.removed;
    if (hasLoneSurrogate(text))
        result.repaired = withoutLoneSurrogates(text);
    return result;
}

void CodeTextDocument::replace(qsizetype position, qsizetype removed, QStringView text, const void *origin,
                               TextSelection selection, std::function<std::optional<qsizetype>(qsizetype)> carry)
{
    const Mended change = mended(position, removed, text);
    if (change.repaired)
        text = *change.repaired;
    position = change.position;
    removed = change.removed;
    // The selection moves as every other view's does.
    Change shape;
    shape.position = position;
    // Only the size is read by moved(), so the characters need no values.
    shape.removed.resize(removed);
    shape.added = text.size();
    shape.carry = std::move(carry);
    const TextSelection after{shape.moved(selection.anchor), shape.moved(selection.position)};

    TypingStep step;
    step.position = position;
    step.inserted = text.toString();
    step.anchorBefore = selection.anchor;
    step.positionBefore = selection.position;
    step.anchorAfter = after.anchor;
    step.positionAfter = after.position;
    m_history.endRun();
    Change applied = apply(position, removed, text, origin, after);
    applied.carry = std::move(shape.carry);
    step.removed = applied.removed;
    // Recorded before the announcement, so a listener that reads the history finds this step in
    // it.
    m_history.record(step, TypingHistory::Kind::Other);
    tell([&](Listener *l) { l->textChanged(applied); });
}

void CodeTextDocument::edit(qsizetype position, qsizetype removed, const QString &text, TypingHistory::Kind kind,
                            const void *origin, TextSelection before, TextSelection after)
{
    Mended change = mended(position, removed, text);
    const QString &inserted = change.repaired ? *change.repaired : text;
    // Where the caller put the selection, on the ends of the change as
    // mended: the start of the change, or the end of what it inserted.
    const auto follow = [&](qsizetype at) {
        // With empty text both tests match and the start wins. For "x" typed at 6 between halves
        // at 5 and 6, the change moves to 7, so a caret given as 7 becomes 8.
        if (at == position)
            return change.position;
        if (at == position + text.size())
            return change.position + inserted.size();
        return at;
    };
    after = {follow(after.anchor), follow(after.position)};

    TypingStep step;
    step.position = change.position;
    step.inserted = inserted;
    step.anchorBefore = before.anchor;
    step.positionBefore = before.position;
    step.anchorAfter = after.anchor;
    step.positionAfter = after.position;
    Change applied = apply(change.position, change.removed, inserted, origin, after);
    step.removed = applied.removed;
    m_history.record(step, kind);
    tell([&](Listener *l) { l->textChanged(applied); });
}

bool CodeTextDocument::undo(const void *origin)
{
    const std::optional<TypingStep> step = m_history.undo();
    if (!step)
        return false;
    // The step's texts trade places: "ab" typed over "xyz" at 4 is undone by removing 2 characters
    // there and putting 3 back.
    const Change change =
        apply(step->position, step->inserted.size(), step->removed, origin, {step->anchorBefore, step->positionBefore});
    tell([&](Listener *l) { l->textChanged(change); });
    return true;
}

bool CodeTextDocument::redo(const void *origin)
{
    const std::optional<TypingStep> step = m_history.redo();
    if (!step)
        return false;
    const Change change =
        apply(step->position, step->removed.size(), step->inserted, origin, {step->anchorAfter, step->positionAfter});
    tell([&](Listener *l) { l->textChanged(change); });
    return true;
}

void CodeTextDocument::clearHistory()
{
    m_history.clear();
    tell([](Listener *l) { l->historyCleared(); });
}

void CodeTextDocument::beginFill(qsizetype lineCount)
{
    tell([](Listener *l) { l->textAboutToChange(); });
    const qsizetype oldLength = m_store.length();
    m_store.clear();
    // What arrives is no step to undo (appending records none); what the
    // user types meanwhile is.
    m_history.clear();
    // Set before the announcement, so isFilling() is already true for a listener told of the fill.
    m_filling = true;
    tell([&](Listener *l) { l->fillBegan(oldLength, lineCount); });
}

void CodeTextDocument::append(const QString &text, qsizetype from, qsizetype count)
{
    if (count <= 0)
        return;
    tell([](Listener *l) { l->textAboutToChange(); });
    // The old end is where the new characters begin, so it is read before they are added.
    const qsizetype position = m_store.length();
    m_store.append(text, from, count);
    tell([&](Listener *l) { l->textAppended(position, count); });
}

void CodeTextDocument::endFill()
{
    m_filling = false;
    tell([](Listener *l) { l->fillEnded(); });
}

} // namespace velorin::code
