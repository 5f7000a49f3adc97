#include "TextViewDocument.h"

#include "CodeTextView.h"

namespace velorin::code {

TextViewDocument::TextViewDocument(CodeTextView *view)
    : m_view(view)
{
}

qsizetype TextViewDocument::length() const
{
    return m_view->store().length();
}

QString TextViewDocument::text() const
{
    return m_view->store().text();
}

QString TextViewDocument::text(qsizetype position, qsizetype count) const
{
    return m_view->store().text(position, count);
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
    return {m_view->anchor(), m_view->position()};
}

void TextViewDocument::setSelection(Selection selection)
{
    m_view->setSelection(selection.anchor, selection.position);
}

} // namespace velorin::code
