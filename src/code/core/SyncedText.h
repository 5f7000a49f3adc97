#pragma once

#include "TextReader.h"
#include "TextSelection.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace velorin::code {

// The text the code tab edits, as its controller (CodeSyncController) sees
// it: characters addressed by offset (UTF-16 units), line breaks read as
// "\n", nothing else replaced, plus the caret, which the document's own
// changes move as a text cursor moves. The application's is the code tab's
// document, whichever views show it (ViewSyncedText); tests use a plain
// string.
//
// Every change of the characters, in whichever view of the text it was
// made, the controller's own writes included, is announced to the change
// handler after it happened.
class SyncedText : public TextReader
{
public:
    // [position, position + removed) became [position, position + added).
    using ChangeHandler = std::function<void(qsizetype position, qsizetype removed, qsizetype added)>;
    // Where a place within a replaced range goes in what replaces it (both
    // offsets in the whole text), for a replacement that lays out the same
    // text anew; nothing when it goes where a text cursor would.
    using PlaceCarrier = std::function<std::optional<qsizetype>(qsizetype)>;

    // How a text is put into an empty document by beginFill().
    enum class FillMode {
        AtOnce,    // one append() follows at once
        InBatches, // appends follow on later turns of the event loop
    };

    virtual ~SyncedText() = default;

    // Told of every change from now on, in place of the handler before.
    void setChangeHandler(ChangeHandler handler) { m_changed = std::move(handler); }

    // The number of characters held.
    qsizetype length() const override = 0;
    // The whole text: a copy of all of it, for tests and the few readers
    // that need the whole (a parse of all of it); the others read the part
    // they need.
    virtual QString text() const = 0;
    // count characters from position; both within the text.
    QString text(qsizetype position, qsizetype count) const override = 0;

    // Puts text in place of [position, position + removed), as one step of
    // the document's own undo history. Every caret and selection end on
    // the text (of each view showing it) moves as a text cursor does, but
    // for one within the range that carry places.
    virtual void replace(qsizetype position, qsizetype removed, QStringView text, const PlaceCarrier &carry) = 0;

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

    // The caret was put at position, in a long value the user is about
    // to type into: a document that copies a long line before its first
    // edit may make that copy now, off the main thread. -1: nowhere such.
    virtual void getReadyToEditAt(qsizetype position) { Q_UNUSED(position); }

    // The caret and the selection's other end.
    virtual TextSelection selection() const = 0;
    virtual void setSelection(TextSelection selection) = 0;

protected:
    void announceChange(qsizetype position, qsizetype removed, qsizetype added) const
    {
        if (m_changed)
            m_changed(position, removed, added);
    }

private:
    ChangeHandler m_changed;
};

} // namespace velorin::code
