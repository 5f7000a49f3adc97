#pragma once

#include "CodeDocument.h"

namespace velorin::code {

class CodeTextView;

// The code tab's text view's text as the controller reads and writes it;
// the caret is the view's.
class TextViewDocument : public CodeDocument
{
public:
    // view: not owned; outlives this object.
    explicit TextViewDocument(CodeTextView *view);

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
    CodeTextView *m_view; // not owned
};

} // namespace velorin::code
