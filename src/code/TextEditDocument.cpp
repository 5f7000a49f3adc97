#include "TextEditDocument.h"

#include "CodeTextEdit.h"

#include <QTextCursor>
#include <QTextDocument>

namespace velorin::code {

namespace {

void readLineBreaks(QString &text)
{
    QChar *chars = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (chars[i] == QChar::ParagraphSeparator)
            chars[i] = u'\n';
    }
}

} // namespace

TextEditDocument::TextEditDocument(CodeTextEdit *edit)
    : m_edit(edit)
{
}

qsizetype TextEditDocument::length() const
{
    // The document's own end mark is not part of the text.
    return m_edit->document()->characterCount() - 1;
}

QString TextEditDocument::text() const
{
    // toPlainText() would turn no-break spaces into spaces.
    QString text = m_edit->document()->toRawText();
    readLineBreaks(text);
    return text;
}

QString TextEditDocument::text(qsizetype position, qsizetype count) const
{
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(int(position));
    cursor.setPosition(int(position + count), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    readLineBreaks(text);
    return text;
}

void TextEditDocument::replace(qsizetype position, qsizetype removed, QStringView text)
{
    QTextCursor cursor(m_edit->document());
    cursor.beginEditBlock();
    cursor.setPosition(int(position));
    cursor.setPosition(int(position + removed), QTextCursor::KeepAnchor);
    cursor.insertText(text.toString());
    cursor.endEditBlock();
}

void TextEditDocument::beginFill(qsizetype lineCount, FillMode mode)
{
    QTextDocument *document = m_edit->document();
    // The gutter and the scroll bar take their room while the document is
    // empty: every change of the text's width once the text is in lays out
    // each of its lines again, which on a large text costs more than
    // filling it.
    document->clear();
    document->setUndoRedoEnabled(false);
    m_edit->prepareForLines(int(lineCount));
    if (mode == FillMode::InPieces)
        m_edit->setCenterOnScroll(true);
}

void TextEditDocument::append(const QString &whole, qsizetype from, qsizetype count)
{
    const QStringView text = QStringView(whole).sliced(from, count);
    QTextCursor end(m_edit->document());
    end.movePosition(QTextCursor::End);
    // The document copies the characters; the piece only points at them.
    end.insertText(QString::fromRawData(text.data(), text.size()));
}

void TextEditDocument::endFill()
{
    m_edit->document()->setUndoRedoEnabled(true);
    m_edit->setCenterOnScroll(false);
}

void TextEditDocument::clearUndoHistory()
{
    m_edit->document()->clearUndoRedoStacks();
}

CodeDocument::Selection TextEditDocument::selection() const
{
    const QTextCursor caret = m_edit->textCursor();
    return {caret.anchor(), caret.position()};
}

void TextEditDocument::setSelection(Selection selection)
{
    QTextCursor caret(m_edit->document());
    caret.setPosition(int(selection.anchor));
    caret.setPosition(int(selection.position), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(caret);
}

} // namespace velorin::code
