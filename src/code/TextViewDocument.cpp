/*
 * Presents a CodeTextDocument and its CodeTextView as one document: length, text and line bounds
 * are read from the text's store, while edits, filling, undo history and the selection go through
 * the view. Both pointers are used without a null check, so both objects must be alive at each
 * such call.
 */
#include "TextViewDocument.h"

#include "CodeTextView.h"

namespace velorin::code {

TextViewDocument::TextViewDocument(const CodeTextDocument *text, CodeTextView *view)
    : m_text(text)
    , m_view(view)
{
}

qsizetype TextViewDocument::length() const
{
    return m_text->store().length();
}

QString TextViewDocument::text() const
{
    return m_text->store().text();
}

QString TextViewDocument::text(qsizetype position, qsizetype count) const
{
    return m_text->store().text(position, count);
}

TextSource::Line TextViewDocument::lineAround(qsizetype position) const
{
    const TextStore &store = m_text->store();
    const qsizetype line = store.lineAt(position);
    const qsizetype start = store.lineStart(line);
    // Offsets into the whole text, not columns: a line that starts at 10 with length 5 gives {10,
    // 15}.
    return {start, start + store.lineLength(line)};
}

void TextViewDocument::replace(qsizetype position, qsizetype removed, QStringView text)
{
    m_view->replaceText(position, removed, text);
}

void TextViewDocument::beginFill(qsizetype lineCount, FillMode mode)
{
    // The view lays out only the lines in view, so a text that arrives at
    // once and one that arrives in pieces are filled alike.
    Q_UNUSED(mode);
    m_view->beginFill(lineCount);
}

void TextViewDocument::append(const QString &text, qsizetype from, qsizetype count)
{
    m_view->appendText(text, from, count);
}

void TextViewDocument::endFill()
{
    m_view->endFill();
}

void TextViewDocument::clearUndoHistory()
{
    m_view->clearUndoHistory();
}

CodeDocument::Selection TextViewDocument::selection() const
{
    // The anchor comes first and is not sorted against the position, so a backward selection keeps
    // its direction.
    return {m_view->anchor(), m_view->position()};
}

void TextViewDocument::setSelection(Selection selection)
{
    m_view->setSelection(selection.anchor, selection.position);
}

} // namespace velorin::code
