#pragma once

#include "CodeEditHistory.h"
#include "RulesetLocator.h"
#include "StatementTable.h"

#include "canvas/TabViews.h"
#include "model/CSSFile.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>

#include <functional>
#include <optional>

class QProgressBar;
class QTimer;

namespace velorin::code {

class CodeHighlighter;
class CodeTextEdit;

// The code tab: the shown file as CSS text in an editable, coloured,
// line-numbered text view, kept in step with the model both ways.
//
// - Text from the model: the text is generated from the file when it is
//   shown, and generated again after each change of the file that this view
//   did not make, while the user is not typing here (from the first edit
//   until the view loses the focus), and after a revert in any case. Such a
//   change replaces only the part of the text that differs, and drops the
//   text's own undo steps.
// - Model from the text: every edit of the user is parsed and merged into
//   the shown file keeping ruleset and declaration identities; then the file
//   is marked changed. An edit is read again in the piece of text between
//   the statement ends around it (StatementTable) and merged in place of
//   the rulesets that piece gave before, which costs about as much as the
//   piece, not the text; it is parsed whole (mergeParse()) after the model
//   changed elsewhere, and for the first edit of a text the view wrote
//   (shown, or rewritten from the model) until a reading of that text in
//   the background found that it reads back into the model's own rulesets.
//   An edit is merged on the next turn of the event loop,
//   once for a burst of edits; when the last merge was slow (a parse of the
//   whole of a large text, or a piece that opened something up to the end),
//   once typing pauses for a moment (at most a second after the first edit
//   of the burst). A pending edit is merged at once before anything may read
//   it: before another file is shown, before the caret is read, when the
//   text view loses the focus or a key with Ctrl, Alt or Meta is pressed (a
//   command such as Save may follow), when the window closes and when the
//   view goes away. Edits go into the file that was shown when they were
//   typed.
// - The text is read as typed: no character is replaced (no-break spaces
//   and the other Unicode spaces stay).
// - A large text arrives a piece at a time: a piece that fills the window
//   at once, the rest on later turns of the event loop, a few milliseconds
//   of it per turn, each piece after the end of what the document holds, so
//   the window keeps answering and shows a progress bar meanwhile. What
//   arrived can be edited at once, and the edits reach the model as any
//   others (the text as typed so far followed by what is still to come is
//   the text); typing steps made before all is in cannot be undone within
//   the text (the window's history still takes back the visit's edits).
//   A change of the model that replaces the text meanwhile starts the text
//   again from its start; a caret jump to a place not in yet lands once it
//   arrives; the caret names no ruleset while the rulesets' places are not
//   known.
// - The memory the text held is given back to the system shortly after the
//   view goes (and after a large text arrived).
// - Caret jumps: 0.05 s after inputs arrive, the caret is put on the
//   declaration of the variable to jump to when both its ids are given, else
//   on the selected ruleset's header; each target once per visit, missed
//   ones not retried.
//
// Links itself to the canvas's CodeCursorBridge (weakly: the bridge reads
// as unlinked once this view is gone).
class CodeEditorView : public canvas::CodeTabView
{
    Q_OBJECT

public:
    explicit CodeEditorView(QWidget *parent = nullptr);
    ~CodeEditorView() override;

    void setInputs(const canvas::CodeTabInputs &inputs) override;

    CodeTextEdit *textEdit() const { return m_edit; }
    CodeHighlighter *highlighter() const { return m_highlighter; }
    const model::CSSFilePtr &file() const { return m_file; }

    // The ruleset whose block holds the caret (the start of the selection)
    // and the declaration on its line, as ids of the shown file; neither
    // while the text arrives and the rulesets' places are not known yet.
    canvas::CodeCaretPlace caretPlace();
    // Drops the undo steps of typing; the model's own steps stay.
    void clearUndoHistory();

    // Merges an edit still waiting for the next turn of the event loop now.
    void applyPendingEdit();

    // How a text is put into the view. A text of at most atOnceChars
    // characters goes in at once; a longer one in pieces of about pieceChars
    // characters that end at a line break, as many each turn of the event
    // loop as fit in turnBudgetMs (one right away when the text is shown).
    // The search for the rulesets' places in it reads up to rulesetsPerTurn
    // rulesets of the model per turn.
    struct FillPacing
    {
        qsizetype atOnceChars = 256 * 1024;
        qsizetype pieceChars = 16 * 1024;
        int turnBudgetMs = 10;
        qsizetype rulesetsPerTurn = 10000;
    };
    // For every view made afterwards; tests make pieces small.
    static void setFillPacing(const FillPacing &pacing);
    // Whether part of the text is still to arrive (see the class comment).
    bool isLoading() const { return m_fill.has_value(); }

    // The text as typed, line breaks as "\n", nothing else replaced; while
    // a large text arrives, the part of it in so far.
    QString text() const;

    // Whether the places of the rulesets in the current text are known, so
    // that reading the caret costs one pass over them. They are found after
    // each parse of an edit, and in the background after the view itself
    // wrote the text; otherwise the caret's reader waits for a parse.
    bool knowsPlaces() const;
    // Whether the next edit can be read again in its own piece of the text
    // rather than the whole text.
    bool readsNextEditInItsPiece() const { return m_statements.isValid(); }

private:
    void showFile(const model::CSSFilePtr &file);
    // Shows generated as the text, with no undo steps: at once or a piece
    // at a time.
    void fillDocument(const QString &generated);
    // Puts pieces of the text still to arrive into the document until
    // budgetNs has passed, at least one; then finishes the fill once all
    // is in, else waits for the next turn.
    void fillPieces(qint64 budgetNs);
    void finishFill();
    void showProgress();
    // At the lower right corner of the text, over it.
    void placeProgress();
    void onContentsChange(int position, int removed, int added);
    // Reads the pending edit in its piece of the text and merges it; false
    // when it has to be read whole.
    bool mergePiece(const TextChange &edit, const BeforeChange &beforeChange);
    void mergeWhole(const BeforeChange &beforeChange);
    // The characters of the document from position, count of them.
    QString documentText(int position, int count) const;
    void onFileChanged();
    void refreshText(bool evenWhileEditing);
    void replaceText(const QString &text);
    const RulesetLocator &locator();
    void scheduleJumps();
    void jumpToRuleset(const canvas::RulesetId &rulesetId);
    void jumpToDeclaration(const canvas::RulesetId &rulesetId, const canvas::DeclarationId &propertyId);
    void placeCaret(qsizetype offset);
    // Runs jump once the places of the rulesets in the text are known: now
    // when they are, when the search under way finishes, or else now after
    // a search of its own.
    void whenLocated(std::function<void()> jump);
    void locateInBackground();
    // Reads the next slice of the model's rulesets for the search; starts
    // it once all are read.
    void collectShapes();
    void readInBackground(quint64 generation, const model::CSSRulesetList &rulesets,
                          const QList<RulesetLocator::Shape> &shapes);
    // Takes what a reading of the current text found, for the model's rulesets.
    void adoptReading(RulesetLocator::Reading reading, const model::CSSRulesetList &rulesets);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    CodeTextEdit *m_edit;           // owned (child)
    CodeHighlighter *m_highlighter; // owned (child of the text view)
    QProgressBar *m_progress;       // owned (child); shown while the text arrives
    QTimer *m_fillTimer;            // owned (child); turns while the text arrives
    model::CSSFilePtr m_file;
    CodeEditHistory m_history; // the visit's step on the window's undo history
    QMetaObject::Connection m_fileChanged;
    QMetaObject::Connection m_fileReverted;
    model::CSSRulesetPtr m_selectedRuleset;
    std::optional<canvas::RulesetId> m_jumpRulesetId;
    std::optional<canvas::DeclarationId> m_jumpPropertyId;
    canvas::CodeCursorBridge *m_bridge = nullptr; // not owned: the canvas's, which outlives the view

    bool m_applyingContent = false; // the view itself writes the text
    // The text as last seen, to tell a change of characters from a change of
    // colours (both are announced as changes of the document), and a count
    // of the changes of characters.
    QString m_shadow;
    quint64 m_textRevision = 1;
    bool m_userIsEditing = false;
    bool m_merging = false; // the view itself writes the model
    bool m_editPending = false;
    QTimer *m_parseTimer;         // owned (child); single-shot
    QElapsedTimer m_pendingSince; // since the first edit not merged yet
    // What the last merge took, of an edit read in its piece and of the
    // whole text.
    qint64 m_lastPieceNs = 0;
    qint64 m_lastWholeNs = 0;
    // Where the statements of the text as last merged end, and what changed
    // in the text since.
    StatementTable m_statements;
    std::optional<TextChange> m_pendingTextChange;
    quint64 m_mergedTextRevision = 0; // of the text the model last matched
    QPointer<QWidget> m_watchedWindow;
    bool m_refreshPending = false;
    quint64 m_ownModelRevision = 0; // the model's revision when this view last looked
    quint64 m_modelChanges = 0;     // writes of the model seen since the view was made

    std::optional<canvas::RulesetId> m_lastPositionedRulesetId;
    std::optional<canvas::DeclarationId> m_lastPositionedPropertyId;

    // Where the rulesets stand, for the text at m_locatorTextRevision and
    // the model at m_locatorModelChanges.
    std::optional<RulesetLocator> m_locator;
    quint64 m_locatorTextRevision = 0;
    quint64 m_locatorModelChanges = 0;
    quint64 m_locateGeneration = 0; // of the background search that may apply
    bool m_locateDue = false;       // a background search is being prepared (see collectShapes())
    // The background search under way, for the text and model it was started
    // on: a caret lookup that cannot wait waits for it rather than searching
    // the same text a second time.
    struct Locating
    {
        QFuture<RulesetLocator::Reading> future;
        quint64 generation = 0;
        quint64 textRevision = 0;
        quint64 modelChanges = 0;
        model::CSSRulesetList rulesets;
    };
    std::optional<Locating> m_locating;
    // The rulesets of the search about to start, and what was read of them.
    struct Shaping
    {
        quint64 generation = 0;
        quint64 modelRevision = 0; // the model's when the reading (re)started
        int restarts = 0;
        model::CSSRulesetList rulesets;
        QList<RulesetLocator::Shape> shapes;
    };
    std::optional<Shaping> m_shaping;
    // A jump waiting for the background search.
    std::function<void()> m_jumpWhenLocated;

    // The text arriving, as generated, and how much of it went into the
    // document; the rest of it is the end of the shadow.
    struct Fill
    {
        QString text;
        qsizetype filled = 0;
    };
    std::optional<Fill> m_fill;
    std::optional<qsizetype> m_caretOnArrival; // a caret place not in yet
};

// What the canvas frame makes the code tab with.
canvas::CodeTabFactory codeTabFactory();

} // namespace velorin::code
