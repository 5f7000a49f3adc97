#pragma once

#include <QtGlobal>

#include <map>
#include <optional>

namespace velorin::model {

class KeptText;
class WrittenPieces;

// How a text kept in pieces (the writer's text of a file) stands against a
// reference text (the text on disk, or the writer's text of the file as
// read), kept up to date as pieces are replaced, so that asking whether the
// two are the same Unicode text costs what the replaced pieces cost, not
// what the whole text does.
//
// It keeps the exact length of the common beginning and of the common end
// of the two texts. After pieces were replaced, both are worked out again
// from the first and the last replaced piece: a stretch of pieces left as
// they were, at the same distance from the start (or the end) as before, is
// known to agree as far as it agreed then; only a stretch whose agreement is
// not known is compared, up to the first difference. Nothing is guessed:
// what is not known is compared.
//
// Tell it of every replacement (pieceReplacing() or piecesReplacing(),
// before the pieces are replaced) and about the reference (forget() when it changes, or
// matchAll() when it is known to be the text as it stands).
class TextAgreement
{
public:
    // Nothing known: the next question compares the whole texts.
    void forget();
    // The reference is the text as it stands.
    void matchAll(const WrittenPieces &text);
    // The piece at index, oldLength units long, is about to be replaced.
    void pieceReplacing(qsizetype index, qsizetype oldLength);
    // The pieces [first, last) of text are about to be replaced by newCount
    // pieces (at least one).
    void piecesReplacing(const WrittenPieces &text, qsizetype first, qsizetype last, qsizetype newCount);
    // The text was edited within a piece: the units [offset, offset +
    // removed) became added units. What agreed before the edit, and what
    // agreed after it counted from the end, still does; an agreement that
    // reached into it is compared again from there, up to where the other
    // end's is known to begin. A replaced piece not compared yet, or one
    // replaced after this, makes it compare the whole texts again.
    void textEdited(qsizetype offset, qsizetype removed, qsizetype added);

    // Whether text and reference are the same Unicode text (canonically
    // equivalent texts are), as KeptText::sameUnicodeText() tells of the
    // whole text; nothing when the pieces cannot be compared with the
    // reference where they stand (they cut a character of it in two), and
    // then the caller compares the whole text.
    std::optional<bool> sameUnicodeText(const WrittenPieces &text, const KeptText &reference);

private:
    // Brings m_prefix and m_suffix up to date; false when it cannot.
    bool update(const WrittenPieces &text, const KeptText &reference);
    bool compareAll(const WrittenPieces &text, const KeptText &reference);
    // Works out again the agreements textEdited() left open.
    bool compareAroundEdits(const WrittenPieces &text, const KeptText &reference);
    std::optional<qsizetype> scanForward(const WrittenPieces &text, const KeptText &reference) const;
    std::optional<qsizetype> scanBackward(const WrittenPieces &text, const KeptText &reference, qsizetype prefix) const;

    bool m_known = false;
    qsizetype m_prefix = 0; // units the texts have in common from the start
    qsizetype m_suffix = 0; // and from the end, each counted on its own
    qsizetype m_size = 0;   // of the text when they were worked out
    // After textEdited(): the text agrees at least that far, and may agree
    // further.
    bool m_prefixOpen = false;
    bool m_suffixOpen = false;
    // The pieces replaced since, by index, with their length then.
    std::map<qsizetype, qsizetype> m_replaced;
};

} // namespace velorin::model
