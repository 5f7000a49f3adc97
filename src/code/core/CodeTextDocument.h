#pragma once

#include "TextSelection.h"
#include "TextStore.h"
#include "text/TypingHistory.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace velorin::code {

// Typing in the code tab is undone as in every text editor of the
// application.
using text::TypingHistory;
using text::TypingStep;

// The code tab's text apart from any view of it: its characters
// (TextStore, which keeps pointing into the text it was filled from rather
// than copy it) and the history that undoes and redoes typing in it
// (TypingHistory). Every change of the characters goes through it, and it
// announces each one after it happened; every text view showing it follows
// from that announcement alone (its caret, its layouts and colours, its
// scroll bar, what it tells assistive technology and input methods), so
// that any number of views show one text and typing in any of them undoes
// as one history. The tab's controller reads it through its SyncedText
// (ViewSyncedText). Main thread only, but for letting go of it, which
// may happen on any thread once nothing listens.
class CodeTextDocument
{
public:
    // One change of the characters, as announced: at position, removed went
    // and added characters came.
    struct Change
    {
        qsizetype position = 0;
        QString removed;
        qsizetype added = 0;
        // The lines it touched: position's line, and the line that held the
        // removed range's end before; the text after has lineDelta more
        // lines than before.
        qsizetype firstLine = 0;
        qsizetype lastOldLine = 0;
        qsizetype lineDelta = 0;
        // The view it was made in, whose selection is after; every other
        // view (all of them when origin is null) moves its own as a text
        // cursor would (moved()).
        const void *origin = nullptr;
        TextSelection after;
        // For a change that lays out the same text anew (a save's): where a
        // place within the removed range goes, when it says; called only
        // while the change is announced.
        std::function<std::optional<qsizetype>(qsizetype)> carry;

        // Where a text cursor at at goes: one before the change stays, one
        // after it shifts with the text, one within the removed range goes
        // where carry places it, else to position, one at position (when
        // carry does not place it) goes after the inserted text.
        qsizetype moved(qsizetype at) const;
    };

    // What a view of the document is told, in the order things happen.
    class Listener
    {
    public:
        // Before the characters change: a reader that points into them (a
        // selection offered to the clipboard) copies what it needs now.
        virtual void textAboutToChange() = 0;
        // After every change made by replace(), edit(), undo() and redo().
        virtual void textChanged(const Change &change) = 0;
        // After beginFill() emptied the document, which held oldLength
        // characters.
        virtual void fillBegan(qsizetype oldLength, qsizetype lineCount) = 0;
        // After append() added count characters at position.
        virtual void textAppended(qsizetype position, qsizetype count) = 0;
        virtual void fillEnded() = 0;
        // After the history was cleared outside a change.
        virtual void historyCleared() = 0;

    protected:
        ~Listener() = default;
    };

    CodeTextDocument() = default;
    CodeTextDocument(const CodeTextDocument &) = delete;
    CodeTextDocument &operator=(const CodeTextDocument &) = delete;

    // listener is told of every change from now until it is removed; not
    // owned, and removed before it goes.
    void addListener(Listener *listener);
    void removeListener(Listener *listener);

    const TextStore &store() const { return m_store; }
    const TypingHistory &history() const { return m_history; }
    bool isFilling() const { return m_filling; }

    // Both ways in below keep the text free of half a surrogate pair, on
    // every change: both ends are kept within the text, a lone half in
    // text becomes U+FFFD (as decoding a file makes it), a range that holds
    // half a pair takes the whole pair, and an insertion between the two
    // halves goes after the pair, which stays as it was.
    //
    // A program's change (the controller's, an accessibility client's),
    // made for origin, whose selection is selection: puts text in place of
    // [position, position + removed) as one step of the undo history.
    // carry, when given, places the selections within the range (see
    // Change::carry), origin's too.
    void replace(qsizetype position, qsizetype removed, QStringView text, const void *origin, TextSelection selection,
                 std::function<std::optional<qsizetype>(qsizetype)> carry = {});
    // A change the user made in origin (a key, the clipboard, an input
    // method): [position, position + removed) becomes text; origin's
    // selection was before and becomes after (an end of it on an end of
    // the change follows the change where it was mended). Recorded in the
    // history as kind, which decides what it merges with.
    void edit(qsizetype position, qsizetype removed, const QString &text, TypingHistory::Kind kind, const void *origin,
              TextSelection before, TextSelection after);
    // Undoes or redoes the latest step for origin, whose selection goes
    // where it was; false when there is none.
    bool undo(const void *origin);
    bool redo(const void *origin);
    // The caret came to rest at position: a long line there gets ready to
    // be typed into (TextStore::copyAheadForEditAt()).
    void copyAheadForEditAt(qsizetype position) { m_store.copyAheadForEditAt(position); }
    // The next change starts an undo step of its own.
    void endTypingRun() { m_history.endRun(); }
    void clearHistory();

    // Empties the document for a text of lineCount lines and drops the undo
    // history. What arrives until endFill() is no step to undo; what the
    // user types in the part already in is.
    void beginFill(qsizetype lineCount);
    // Adds count characters of text from from after the end; shares text's
    // characters.
    void append(const QString &text, qsizetype from, qsizetype count);
    void endFill();

private:
    // A change as the document takes it (see replace()): its range moved off
    // the middle of any pair, and its text when a lone half had to go.
    struct Mended
    {
        qsizetype position = 0;
        qsizetype removed = 0;
        std::optional<QString> repaired;
    };
    Mended mended(qsizetype position, qsizetype removed, QStringView text) const;

    // Puts text in place of [position, position + removed) and says what
    // changed; announces nothing and records no step.
    Change apply(qsizetype position, qsizetype removed, QStringView text, const void *origin, TextSelection after);

    template<typename Call>
    void tell(Call call);

    TextStore m_store;
    TypingHistory m_history;
    bool m_filling = false;
    std::vector<Listener *> m_listeners; // not owned
};

} // namespace velorin::code
