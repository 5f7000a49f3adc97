#pragma once

#include "CodeDocument.h"

namespace velorin::code {

class CodeTextEdit;

// The code tab's text view's document as the controller reads and writes
// it. Line breaks (U+2029 in the document) read as "\n"; toPlainText()'s
// replacement of no-break spaces is not made. The caret is the text view's.
//
// While a text arrives in pieces the view centres on scroll: otherwise it
// lays out the last screen of lines after each piece, to know how far it
// scrolls, which costs the time of a piece again and keeps a layout for
// each of those lines.
class TextEditDocument : public CodeDocument
{
public:
    // edit: not owned; outlives this object.
    explicit TextEditDocument(CodeTextEdit *edit);

    qsizetype length() const override;
    QString text() const override;
    QString text(qsizetype position, qsizetype count) const override;
    void replace(qsizetype position, qsizetype removed, QStringView text) override;
    void beginFill(qsizetype lineCount, FillMode mode) override;
    void append(const QString &text, qsizetype from, qsizetype count) override;
    void endFill() override;
    void clearUndoHistory() override;
    Selection selection() const override;
    void setSelection(Selection selection) override;

private:
    CodeTextEdit *m_edit; // not owned
};

} // namespace velorin::code
