/*
 * Passes reads and edits straight to the shared document, and takes the caret from one view. Edits
 * are not announced where they are made: the document's listener callbacks turn its changes into
 * announceChange() calls, so edits from elsewhere take the same path. Reads and writes need the
 * document still followed.
 */
#include "ViewSyncedText.h"

#include "CodeTextView.h"

namespace velorin::code {

ViewSyncedText::ViewSyncedText(CodeTextDocument *text, CodeTextView *view)
    : m_text(text)
    , m_view(view)
{
    m_text->addListener(this);
}

ViewSyncedText::~ViewSyncedText()
{
    stopFollowing();
}

void ViewSyncedText::stopFollowing()
{
    // The null check makes a second call harmless: the destructor after an explicit stop does not
    // touch a document that may be gone.
    if (m_text)
        m_text->removeListener(this);
    m_text = nullptr;
}

void ViewSyncedText::textChanged(const CodeTextDocument::Change &change)
{
    announceChange(change.position, change.removed.size(), change.added);
}

void ViewSyncedText::fillBegan(qsizetype oldLength, qsizetype lineCount)
{
    Q_UNUSED(lineCount);
    // A fill counts as removal of the whole old text: 500 characters give (0, 500, 0), and
    // textAppended() then reports each batch as a pure insertion.
    announceChange(0, oldLength, 0);
}

void ViewSyncedText::textAppended(qsizetype position, qsizetype count)
{
    announceChange(position, 0, count);
}

qsizetype ViewSyncedText::length() const
{
    return m_text->store().length();
}

QString ViewSyncedText::text() const
{
    return m_text->store().text();
}

QString ViewSyncedText::text(qsizetype position, qsizetype count) const
{
    return m_text->store().text(position, count);
}

TextReader::Line ViewSyncedText::lineAround(qsizetype position) const
{
    const TextStore &store = m_text->store();
    const qsizetype line = store.lineAt(position);
    const qsizetype start = store.lineStart(line);
    return {start, start + store.lineLength(line)};
}

void ViewSyncedText::replace(qsizetype position, qsizetype removed, QStringView text, const PlaceCarrier &carry)
{
    // The selection is read before the document changes, so it is the one from before the edit.
    m_text->replace(position, removed, text, m_view, {m_view->anchor(), m_view->position()}, carry);
}

void ViewSyncedText::beginFill(qsizetype lineCount, FillMode mode)
{
    // The view lays out only the lines in view, so a text that arrives at
    // once and one that arrives in batches are filled alike.
    Q_UNUSED(mode);
    m_text->beginFill(lineCount);
}

void ViewSyncedText::append(const QString &text, qsizetype from, qsizetype count)
{
    m_text->append(text, from, count);
}

void ViewSyncedText::endFill()
{
    m_text->endFill();
}

void ViewSyncedText::clearUndoHistory()
{
    m_text->clearHistory();
}

bool ViewSyncedText::holdsAt(qsizetype position, QStringView chars) const
{
    return m_text->store().holdsAt(position, chars);
}

void ViewSyncedText::getReadyToEditAt(qsizetype position)
{
    // Unlike the other forwarding calls, this one does nothing once following has stopped.
    if (m_text)
        m_text->copyAheadForEditAt(position);
}

TextSelection ViewSyncedText::selection() const
{
    // Anchor comes first, so a backward selection keeps its direction.
    return {m_view->anchor(), m_view->position()};
}

void ViewSyncedText::setSelection(TextSelection selection)
{
    m_view->setSelection(selection.anchor, selection.position);
}

} // namespace velorin::code
