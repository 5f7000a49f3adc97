#pragma once

#include "SyncedText.h"

namespace velorin::code {

class CodeTextDocument;
class CodeTextView;

// The code tab's text (CodeTextDocument) as its controller reads and
// writes it: read from and written to the document itself, which every view
// of it follows; the caret is that of the view the controller serves, which
// the controller's changes move as a text cursor, and undo puts back.
class ViewSyncedText : public SyncedText
{
public:
    // view shows text; neither owned; both outlive every call into this
    // object.
    ViewSyncedText(CodeTextDocument *text, CodeTextView *view);

    qsizetype length() const override;
    QString text() const override;
    QString text(qsizetype position, qsizetype count) const override;
    Line lineAround(qsizetype position) const override;
    void replace(qsizetype position, qsizetype removed, QStringView text) override;
    void beginFill(qsizetype lineCount, FillMode mode) override;
    void append(const QString &text, qsizetype from, qsizetype count) override;
    void endFill() override;
    void clearUndoHistory() override;
    Selection selection() const override;
    void setSelection(Selection selection) override;

private:
    CodeTextDocument *m_text; // not owned
    CodeTextView *m_view;     // not owned
};

} // namespace velorin::code
