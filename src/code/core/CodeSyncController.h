#pragma once

#include "AsTypedCheck.h"
#include "CodeEditHistory.h"
#include "RulesetLocator.h"
#include "StatementTable.h"
#include "SyncedText.h"

#include "tabs/CodeCursorBridge.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/CSSRulesetSource.h"
#include "model/ItemId.h"
#include "model/FileHold.h"
#include "model/CSSFile.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

class QTimer;

namespace velorin::platform {
class UndoManager;
}

namespace velorin::code {

// The code tab's behaviour without its widgets: the shown file's CSS text
// in a SyncedText kept in step with the model both ways. It follows every
// change of the text through the SyncedText's announcements, whichever
// view of it the change was made in; the view reports the end of typing
// and the moments a command may run to it, and places the caret and shows
// the progress of a fill when it asks. Main thread only.
//
// - Text from the model: the text is generated from the file when it is
//   shown, and generated again after each change of the file that this
//   controller did not make, while the user is not typing (from the first
//   edit until endEditing()), and after a revert in any case. Such a change
//   replaces only the part of the text that differs, and drops the
//   document's own undo steps.
// - Model from the text: every edit of the user is parsed and merged into the
//   shown file keeping ruleset and declaration identities; then the file is
//   marked changed. An edit is read again in its statements, the text between
//   the statement ends around it (StatementTable), and merged in place of the
//   rulesets those gave before, which costs about as much as those
//   statements, not the text; it is parsed whole (mergeParse()) after the
//   model changed elsewhere, and for the first edit of a text the controller
//   wrote (shown, or rewritten from the model) until a reading of that text
//   in the background found that it reads back into the model's own
//   rulesets. While that reading of the text an edit was made in is under
//   way, the edit's merge waits for it rather than parse the whole text on
//   this thread (one that cannot wait takes it as soon as it ends). An
//   edit inside a string of a long value (a data: URI) that types and
//   removes no quote, backslash or line break is put straight
//   into that value, in the model and in the file's kept written text,
//   without reading its statement again: what reading it again would give.
//   An edit is merged on the next turn of the event loop, once
//   for a burst of edits; when the last merge was slow (a parse of the
//   whole of a large text, or statements that opened something up to the end),
//   once typing pauses for a moment (at most a second after the first edit
//   of the burst). A pending edit is merged at once before anything may
//   read it: before another file is shown, before the caret is read, and
//   whenever the view calls applyPendingEdit() (the text view loses the
//   focus, a key with Ctrl, Alt or Meta is pressed, the window closes, the
//   view goes away), and when the file asks for its pending input
//   (CSSFile::commitPendingInput(), as a save does). Edits go into the file
//   that was shown when they were typed. Until it is merged, a pending edit
//   is unfinished input of the file (InputHold): a new version another
//   program writes meanwhile is not read over it. The copies the first key
//   in such a value makes (of the line shown, of the value and of its
//   written block: tens of megabytes for a long data: URI) are made on
//   other threads, so that the key and its merge take them rather than
//   copying on the spot: the line's as soon as the caret is put in the
//   value (caretMoved()), the others once it rests there, or once a key
//   typed there before that waits to be merged; the merge waits for them
//   on later turns.
// - What a save wrote is what the tab shows: once the shown file was
//   written, the text becomes the written text, also while the user types
//   (unless an edit made after the save took its text is still pending),
//   and the caret and the selection stay on the same characters. That
//   change is one step of the document's undo history, which stays.
// - The text is read as typed: no character is replaced (no-break spaces
//   and the other Unicode spaces stay).
// - Auto-save writes only text the user wrote: while the file's text as
//   the writer writes it is not the text as typed, laid out as the writer
//   lays out every text (isTypedInLayout(): a block still open, a ";" the
//   writer would add to text that forms no declaration, a "{" that nests
//   the rules after it), the shown file's auto-save waits (AutoSaveHold).
//   It goes on once an edit makes the text read back as typed, the text is
//   generated from the model again, another file is shown or the
//   controller goes (the user left the tab). An explicit save is not held.
// - A large text arrives a batch of lines at a time: a batch that fills the
//   window at once, the rest on later turns of the event loop, a few
//   milliseconds of it per turn, each batch after the end of what the
//   document holds, so
//   the window keeps answering; fillProgressed() tells how far it is.
//   What arrived can be edited at once, and the edits reach the model as
//   any others (the text as typed so far followed by what is still to come
//   is the text), and are undone within the text as any others. A change
//   of the model that replaces the text meanwhile starts
//   the text again from its start; a caret jump to a place not in yet lands
//   once it arrives; the caret names no ruleset while the rulesets' places
//   are not known. The caret stays where it was put while batches arrive.
// - The memory the text held is given back to the system shortly after the
//   controller goes (and after a large text arrived).
// - Caret jumps: 0.05 s after the jump targets are set, caretJumpRequested()
//   asks for the caret on the declaration of the variable to jump to when
//   both its ids are given, else on the selected ruleset's header; each
//   target once per visit, missed ones not retried. A jump the user's own
//   caret move or typing overtakes is dropped.
class CodeSyncController : public QObject
{
    Q_OBJECT

public:
    // How a text is put into the document. A text of at most atOnceChars
    // characters goes in at once; a longer one in batches of about batchChars
    // characters that end at a line break, as many each turn of the event
    // loop as fit in turnBudgetMs (one right away when the text is shown).
    // The search for the rulesets' places in it reads up to rulesetsPerTurn
    // rulesets of the model per turn.
    struct FillPacing
    {
        qsizetype atOnceChars = 256 * 1024;
        qsizetype batchChars = 16 * 1024;
        int turnBudgetMs = 10;
        qsizetype rulesetsPerTurn = 10000;
    };
    // For every fill and search started afterwards; tests make batches small.
    static void setFillPacing(const FillPacing &pacing);

    // When an edit is merged: on the next turn after a merge that took at
    // most cheapMergeNs, else once typing pauses for pauseMs, at most
    // longestWaitMs after the first edit of the burst. Tests make merges
    // wait, to look at the time in between.
    struct MergePacing
    {
        qint64 cheapMergeNs = 4'000'000;
        int pauseMs = 120;
        qint64 longestWaitMs = 1000;
    };
    static void setMergePacing(const MergePacing &pacing);

    // text: not owned; outlives every call into this controller, though not
    // necessarily the controller itself (its destructor does not touch it).
    // The controller is its change handler from now on.
    explicit CodeSyncController(SyncedText *text, QObject *parent = nullptr);
    ~CodeSyncController() override;

    // undoManager: not owned; may be null (then nothing is registered).
    void setUndoManager(platform::UndoManager *undoManager);
    // Shows file, or nothing when null, unless it is shown already: merges
    // the pending edit into the file shown until now, closes the visit's
    // step and fills the document with the generated text.
    void setFile(const model::CSSFilePtr &file);
    const model::CSSFilePtr &file() const { return m_file; }
    // Where the caret should go: the variable's declaration when both ids
    // are given, else the selected ruleset's header (see the class comment).
    void setJumpTargets(const model::CSSRulesetPtr &selectedRuleset,
                        const std::optional<model::RulesetId> &variableRulesetId,
                        const std::optional<model::DeclarationId> &variablePropertyId);

    // The user has stopped typing here (the text view lost the focus): the
    // model's changes replace the text again.
    void endEditing();
    // The user put the caret somewhere or typed: a jump asked for before
    // that no longer moves the caret away from where they work.
    void userTookCaret();
    // The caret moved. Once it rests in a long value, where the user is
    // about to type, the copies the first key there would make are made on
    // another thread (see model::CSSFile::copyAheadForValueEdit()).
    void caretMoved();
    // Merges an edit still waiting for the next turn of the event loop now.
    void applyPendingEdit();

    // The ruleset whose block holds the caret (the start of the selection)
    // and the declaration on its line, as ids of the shown file; neither
    // while the text arrives and the rulesets' places are not known yet.
    tabs::CodeCaretPlace caretPlace();

    // Whether part of the text is still to arrive.
    bool isLoading() const { return m_fill.has_value(); }
    // Whether the places of the rulesets in the current text are known, so
    // that reading the caret costs one pass over them. They are found after
    // each parse of an edit, and in the background after the controller
    // itself wrote the text; otherwise the caret's reader waits for a parse.
    bool knowsPlaces() const;
    // Whether the next edit can be read again in its own statements
    // (StatementTable) rather than the whole text.
    bool readsNextEditInItsStatements() const { return m_statements.isValid(); }
    // Whether the last edit merged went straight into the value it was
    // typed in, without reading its statement again (see the class
    // comment).
    bool lastEditWentIntoItsValue() const { return m_lastEditInValue; }

Q_SIGNALS:
    // Part of a text arriving in batches is in: filled of total characters.
    void fillProgressed(qsizetype filled, qsizetype total);
    // All of the text is in.
    void fillFinished();
    // A caret jump: the caret goes to offset, shown and with the focus.
    void caretJumpRequested(qsizetype offset);

private:
    // Which text and which model something the controller found in them
    // (the rulesets' places, a reading under way) holds for.
    struct Revisions
    {
        quint64 text = 0;  // counts the changes of the text's characters
        quint64 model = 0; // counts the writes of the model by others, and reverts
        friend bool operator==(const Revisions &, const Revisions &) = default;
    };
    // The text's characters [position, position + removed) became
    // [position, position + added); told of every change, also those the
    // controller makes itself (which it ignores).
    void textChanged(qsizetype position, qsizetype removed, qsizetype added);
    class WholeText;
    // The text shown: the document's, and what is still to arrive.
    WholeText wholeText() const;
    // The text the shown file is written as: the file's kept written text,
    // brought up to date with the model and shared, not copied; the one
    // place a shown file's text comes from.
    QString generatedText() const;
    void showFile(const model::CSSFilePtr &file);
    // Shows generated as the text, with no undo steps: at once or a batch
    // at a time.
    void fillDocument(const QString &generated);
    // Puts batches of the text still to arrive into the document until
    // budgetNs has passed, at least one; then finishes the fill once all
    // is in, else waits for the next turn.
    void fillBatches(qint64 budgetNs);
    void finishFill();
    // The user's edit not merged into the model yet.
    struct PendingEdit
    {
        EditedRange range;        // what changed in the text as last merged
        quint64 textRevision = 0; // of the text as last merged, which the model holds
        QElapsedTimer since;      // since its first change
        model::InputHold input;   // the file's input is unfinished until it is merged
        // Its merge is due and waits for the reading under way of the text
        // it was made in (see mergeWhenDue()).
        bool waitsForReading = false;
    };
    // Merges the pending edit once it is due: now, unless a reading of the
    // text it was made in is under way on another thread that would spare
    // reading the whole text here (see readingWouldSpareAWholeMerge()); then
    // when that reading ends.
    void mergeWhenDue();
    // Whether the pending edit, merged now, would be read whole (or its
    // long value read in its statements) where the reading of the text it
    // was made in would let it be merged in its statements or straight
    // into its value, and that reading is under way or being prepared.
    bool readingWouldSpareAWholeMerge(const PendingEdit &pending) const;
    // Whether the statement table tells what the model holds, so that an
    // edit can be merged in its statements.
    bool statementsHoldTheModel() const;
    class OwnModelWrite;
    // Reads the pending edit in its statements and merges it; false
    // when it has to be read whole.
    bool mergeEditedStatements(const PendingEdit &pending, const BeforeChange &beforeChange);
    void mergeWhole(const BeforeChange &beforeChange, const EditedRange &edit);
    // Puts the pending edit straight into the value it was typed in when
    // it lies inside a string of the long value noted last (noteLongValue())
    // and types or removes no character that could end the string or
    // change how the text is read: then reading the text again would give
    // the same rules with that value changed, and only the value is edited,
    // in the model and in the writer's text, at a cost that follows the
    // edit rather than the value. False, having changed nothing, otherwise.
    bool editInLongValue(const PendingEdit &pending, const BeforeChange &beforeChange);
    // Notes the value of at least LongValueChars characters that holds
    // position in the text as last merged, where the text holds it as the
    // model does, and its closed strings. around: the file's rulesets whose
    // blocks hold position, with their indexes and places in that text.
    // text is that text, or with pending, the edit not merged yet, made in
    // it.
    using SourcesAround = QList<std::pair<qsizetype, model::CSSRulesetSource>>;
    void noteLongValue(const TextReader &text, const SourcesAround &around, qsizetype position,
                       const PendingEdit *pending = nullptr);
    // Of the ruleset at index whose block, placed at source, holds
    // position: the declaration that begins last before position, where
    // its value, as the model holds it, may be noted (noteLongValue());
    // -1 otherwise. Reads the model only.
    qsizetype longValueDeclaration(qsizetype index, const model::CSSRulesetSource &source, qsizetype position) const;
    // Of sources (of the file's rulesets from firstRuleset on, offsets from
    // textStart), those around position, as noteLongValue() takes them.
    static SourcesAround sourcesAround(const QList<model::CSSRulesetSource> &sources, qsizetype textStart,
                                       qsizetype firstRuleset, qsizetype position);
    // The text is the writer's own again: auto-save no longer waits for it.
    void textIsWritten();
    // After a merge: holds the file's auto-save while the text does not
    // read back as typed, lets it go once it does.
    void holdAutoSaveUnlessAsTyped();
    void onFileChanged();
    void onFileReverted();
    void onFileSaved();
    // Why the text is written again from the model.
    enum class Refresh {
        ModelChanged, // the model changed elsewhere: while the user is not typing
        Reverted,     // the edits were thrown away
        Saved,        // the file was written: the tab shows what is on disk
    };
    void refreshText(Refresh reason);
    // Replaces the part of current, the text shown, that differs from text.
    void replaceDifferingPart(const QString &current, const QString &text, Refresh reason);
    const RulesetLocator &locator();
    void scheduleJumps();
    void jumpToRuleset(const model::RulesetId &rulesetId);
    void jumpToDeclaration(const model::RulesetId &rulesetId, const model::DeclarationId &propertyId);
    // Asks for the caret at offset, or once it arrives when it is not in yet.
    void jumpCaret(qsizetype offset);
    // Runs jump once the places of the rulesets in the text are known: now
    // when they are, when the search under way finishes, or else now after
    // a search of its own.
    void whenLocated(std::function<void()> jump);
    // Finds the rulesets' places in text, the text shown now, on another
    // thread.
    void locateInBackground(const QString &text);
    // Reads the next slice of the model's rulesets for the search; starts
    // it once all are read.
    void collectShapes();
    // text is the text shown at revisions.
    void readInBackground(quint64 generation, Revisions revisions, const QString &text,
                          const model::CSSRulesetList &rulesets, const RulesetLocator::Shapes &shapes);
    // Takes what a reading of the text at textRevision found, for the
    // model's rulesets, when that is the text as last merged: the current
    // one, or the one the edit not merged yet was made in.
    void adoptReading(RulesetLocator::Reading reading, const model::CSSRulesetList &rulesets, quint64 textRevision);

    SyncedText *m_syncedText; // not owned
    QTimer *m_fillTimer;      // owned (child); turns while the text arrives
    model::CSSFilePtr m_file;
    CodeEditHistory m_history; // the visit's step on the window's undo history
    QMetaObject::Connection m_fileChanged;
    QMetaObject::Connection m_fileReverted;
    QMetaObject::Connection m_inputWanted;
    QMetaObject::Connection m_fileSaved;
    model::CSSRulesetPtr m_selectedRuleset;
    std::optional<model::RulesetId> m_jumpRulesetId;
    std::optional<model::DeclarationId> m_jumpPropertyId;

    // What the controller itself is writing now, whose announcements it
    // ignores: it sets what follows its own writes itself (OwnModelWrite).
    enum class Writing {
        Nothing,
        Text,  // the document's text (a fill, a replacement from the model)
        Model, // the shown file (a merge)
    };
    Writing m_writing = Writing::Nothing;
    // Which text and which model are the current ones.
    Revisions m_revisions;
    // The model's revision (model::modelRevision()) after this controller
    // last wrote it or saw it change: has anyone else written it since?
    quint64 m_modelRevisionSeen = 0;

    // Is the user typing here? Then the model's changes wait until
    // endEditing() to replace the text.
    bool m_userIsEditing = false;
    // Is a replacement of the text by the model's changes queued for the
    // next turn?
    bool m_refreshPending = false;
    std::optional<PendingEdit> m_pending;
    QTimer *m_parseTimer; // owned (child); single-shot: merges the pending edit
    QTimer *m_restTimer;  // owned (child); single-shot: the caret came to rest
    // What the last merge took, of an edit read in its statements and of
    // the whole text.
    qint64 m_lastStatementsNs = 0;
    qint64 m_lastWholeNs = 0;
    // Did the last edit merged go straight into its value?
    bool m_lastEditInValue = false;
    // Where the statements of the text as last merged end.
    StatementTable m_statements;
    AsTypedCheck m_asTyped;
    std::optional<model::AutoSaveHold> m_autoSaveHold; // while the text does not read back as typed
    // A long value of the text as last merged, where it stands in the text
    // and in the model (see editInLongValue()).
    struct LongValue
    {
        qsizetype ruleset = 0; // its index in the file
        model::RulesetId rulesetId;
        qsizetype property = 0; // and the declaration's in the ruleset
        model::DeclarationId propertyId;
        qsizetype start = 0; // in the text
        qsizetype length = 0;
        // Its closed strings, from their opening quote to past their
        // closing one, from start, in order.
        QList<std::pair<qsizetype, qsizetype>> strings;
        model::CSSRulesetSource source; // of the ruleset, in the text
        quint64 textRevision = 0;       // of the text it was noted in
    };
    std::optional<LongValue> m_longValue;
    // Whether the long value the pending edit lies in is noted in the text
    // as merged, noting it where the rulesets' places in that text are
    // known.
    bool noteLongValueOf(const PendingEdit &pending, const TextReader &text);
    // Starts the copies the merge of the pending edit makes of its long
    // value and of the value's written block; whether any is under way.
    bool copyAheadForPendingEdit();
    // The caret rests: a long value it is in gets ready to be typed into.
    void getReadyToTypeAtCaret();
    // The caret was put in a long value: the copy of its line, which the
    // first key there makes, is started at once (the rest then gets the
    // merge's copies ready, after checking the value against the text).
    void copyLineAheadAtCaret();
    // The line copyLineAheadAtCaret() looked at last, by its start, in the
    // text and model at revisions.
    struct LineLookedAt
    {
        qsizetype start = -1;
        Revisions revisions;
        bool operator==(const LineLookedAt &) const = default;
    };
    std::optional<LineLookedAt> m_lineLookedAt;

    std::optional<model::RulesetId> m_lastPositionedRulesetId;
    std::optional<model::DeclarationId> m_lastPositionedPropertyId;

    // Where the rulesets stand, and in which text and model.
    struct Places
    {
        RulesetLocator locator;
        Revisions revisions;
    };
    std::optional<Places> m_places;
    // Whether the places are known for the text and model at revisions.
    bool knowsPlacesIn(const Revisions &revisions) const { return m_places && m_places->revisions == revisions; }
    void setPlaces(RulesetLocator locator) { m_places = Places{std::move(locator), m_revisions}; }
    // Which background search is the latest: only its reading may be taken,
    // and only its end runs the jump waiting for it.
    quint64 m_locateGeneration = 0;
    // The background search under way, for the text and model it was started
    // on: a caret lookup that cannot wait waits for it rather than searching
    // the same text a second time.
    struct Locating
    {
        QFuture<RulesetLocator::Reading> future;
        quint64 generation = 0;
        Revisions revisions;
        model::CSSRulesetList rulesets;
    };
    std::optional<Locating> m_locating;
    // Waits for the search under way (currentSearch(textRevision)) and
    // takes what it found; it is no longer under way.
    void adoptSearchUnderWay(quint64 textRevision);
    // The search under way when it is the latest and reads the model as it
    // stands and the text at textRevision (by default the current one);
    // else null.
    const Locating *currentSearch(std::optional<quint64> textRevision = std::nullopt) const;
    // The rulesets of the search about to start, and what was read of them:
    // a background search is being prepared while there are such (see
    // collectShapes()).
    struct Shaping
    {
        quint64 generation = 0;
        quint64 modelRevision = 0; // the model's when the reading (re)started
        int restarts = 0;
        Revisions revisions; // of the text and the model it was shown from
        QString text;        // shared with the document
        model::CSSRulesetList rulesets;
        RulesetLocator::Shapes shapes;
    };
    std::optional<Shaping> m_shaping;
    // A jump waiting for the background search.
    std::function<void()> m_jumpWhenLocated;

    // The text arriving, as generated, and how much of it went into the
    // document; the rest of it is the end of the text (WholeText).
    struct Fill
    {
        QString text;
        qsizetype filled = 0;
    };
    std::optional<Fill> m_fill;
    std::optional<qsizetype> m_caretOnArrival; // a caret place not in yet
    // How often the user took the caret (userTookCaret()): a jump asked for
    // before the count moved is dropped.
    quint64 m_userCaretMoves = 0;
};

} // namespace velorin::code
