#pragma once

#include "CodeTextDocument.h"
#include "SyncedText.h"

namespace velorin::code {

class CodeTextView;

// The code tab's text (CodeTextDocument) as its controller reads and
// writes it: read from and written to the document itself, which every view
// of it follows, and followed through the document's own announcements, so
// that a change made in any view of it, or by undo in any, reaches the
// controller. The caret is that of the view the controller serves, which
// the controller's changes move as a text cursor, and undo puts back.
class ViewSyncedText : public SyncedText, private CodeTextDocument::Listener
{
public:
    // view shows text; neither owned; both outlive every call into this
    // object until stopFollowing().
    ViewSyncedText(CodeTextDocument *text, CodeTextView *view);
    ~ViewSyncedText() override;
    ViewSyncedText(const ViewSyncedText &) = delete;
    ViewSyncedText &operator=(const ViewSyncedText &) = delete;

    // Stops listening to the document, which may go from here on; nothing
    // else is called afterwards.
    void stopFollowing();

    qsizetype length() const override;
    QString text() const override;
    QString text(qsizetype position, qsizetype count) const override;
    Line lineAround(qsizetype position) const override;
    bool holdsAt(qsizetype position, QStringView chars) const override;
    void replace(qsizetype position, qsizetype removed, QStringView text, const PlaceCarrier &carry) override;
    void beginFill(qsizetype lineCount, FillMode mode) override;
    void append(const QString &text, qsizetype from, qsizetype count) override;
    void endFill() override;
    void clearUndoHistory() override;
    void getReadyToEditAt(qsizetype position) override;
    TextSelection selection() const override;
    void setSelection(TextSelection selection) override;

private:
    void textAboutToChange() override { }
    void textChanged(const CodeTextDocument::Change &change) override;
    void fillBegan(qsizetype oldLength, qsizetype lineCount) override;
    void textAppended(qsizetype position, qsizetype count) override;
    void fillEnded() override { }
    void historyCleared() override { }

    CodeTextDocument *m_text; // not owned; null once no longer followed
    CodeTextView *m_view;     // not owned
};

} // namespace velorin::code
