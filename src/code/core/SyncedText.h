#pragma once

#include "TextReader.h"

#include <QString>
#include <QStringView>

namespace velorin::code {

// The text the code tab edits, as its controller (CodeSyncController) sees
// it: characters addressed by offset (UTF-16 units), line breaks read as
// "\n", nothing else replaced, plus the caret, which the document's own
// changes move as a text cursor moves. The application's is the text view's
// text (ViewSyncedText); tests use a plain string.
//
// Every change of the characters, the controller's own writes included, is
// reported to the controller (CodeSyncController::documentChanged()) after
// it happened.
class SyncedText : public TextReader
{
public:
    // How a text is put into an empty document by beginFill().
    enum class FillMode {
        AtOnce,   // one append() follows at once
        InPieces, // appends follow on later turns of the event loop
    };

    // The caret and the selection's other end.
    struct Selection
    {
        qsizetype anchor = 0;
        qsizetype position = 0;

        qsizetype start() const { return qMin(anchor, position); }
        friend bool operator==(const Selection &, const Selection &) = default;
    };

    virtual ~SyncedText() = default;

    // The number of characters held.
    qsizetype length() const override = 0;
    // The whole text: a copy of all of it, for tests and the few readers
    // that need the whole (a parse of all of it); the others read the part
    // they need.
    virtual QString text() const = 0;
    // count characters from position; both within the text.
    QString text(qsizetype position, qsizetype count) const override = 0;

    // Puts text in place of [position, position + removed), as one step of
    // the document's own undo history.
    virtual void replace(qsizetype position, qsizetype removed, QStringView text) = 0;

    // Empties the document for a text of lineCount lines and keeps what
    // arrives until endFill() out of the undo history: filling is no step
    // to undo, and undo must never bring one file's text into another.
    virtual void beginFill(qsizetype lineCount, FillMode mode) = 0;
    // Puts count characters of text from from after the end of what the
    // document holds. A document may keep pointing into text's characters
    // rather than copy them (text is the controller's, which it never
    // changes in place while the document may share it).
    virtual void append(const QString &text, qsizetype from, qsizetype count) = 0;
    virtual void endFill() = 0;

    // Drops the steps of the document's own undo history.
    virtual void clearUndoHistory() = 0;

    virtual Selection selection() const = 0;
    virtual void setSelection(Selection selection) = 0;
};

} // namespace velorin::code
