#pragma once

#include "CSSRuleset.h"
#include "CSSWriter.h"
#include "KeptText.h"
#include "ShiftedIndex.h"
#include "TextAgreement.h"
#include "platform/TextFile.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velorin::platform {
class CopyAhead;
}

namespace velorin::model {

class BackgroundSave;

// One stylesheet of the open folder. Held by std::shared_ptr.
//
// changed() is emitted once for every write of rulesets or
// hasUnsavedChanges and for every change of isMissingOnDisk,
// unreadableVersionOnDisk or hasOtherVersionOnDisk, after the value is stored. url, originalContent and the comment lists are plain fields and
// announce nothing; changes inside a ruleset are announced by the ruleset
// only. Writes of the rulesets and the comment lists advance modelRevision().
//
// The file keeps the line ends it was read with: a file whose first line
// break is CR LF is written with CR LF throughout, any other with LF.
//
// Lifetime: the deferred work of markChanged(), save() and revert() and the
// pending auto-save belong to the file; destroying the file drops them, so
// nothing is written for a file that no longer exists.
class CSSFile : public QObject
{
    Q_OBJECT

public:
    // How the file at url stands against the version last read or written.
    enum class DiskChange {
        None,     // the same version; nothing there, and none known to
                  // compare; or something that is no file and cannot be
                  // written over anyway
        Modified, // another version of the file
        Removed,  // nothing there any more
    };

    // originalContent is the text as on disk; its line ends decide those the
    // file is written with.
    CSSFile(QUrl url, CSSRulesetList rulesets, QString originalContent);
    // The same with the text already encoded for keeping, which a loader
    // does on its own thread: on a large file the encoding is the longest
    // part of making the file.
    CSSFile(QUrl url, CSSRulesetList rulesets, KeptText originalContent);
    ~CSSFile() override;

    // Parses content, which the caller has read from url. The file starts
    // unchanged, whatever the writer would make of the text.
    static std::shared_ptr<CSSFile> load(const QUrl &url, const QString &content);

    QUuid id() const { return m_id; }

    const QUrl &url() const { return m_url; }
    void setUrl(QUrl url) { m_url = std::move(url); }
    // The file name with its extension.
    QString name() const;

    // Document order; a rule written nested inside another follows it.
    const CSSRulesetList &rulesets() const { return m_rulesets; }
    void setRulesets(CSSRulesetList rulesets);
    // Puts replacement in place of the rulesets [from, to), editing the list
    // in place where nothing else holds it.
    void replaceRulesets(qsizetype from, qsizetype to, const CSSRulesetList &replacement);
    // Puts added in place of the units [at, at + removed) of the value of
    // the declaration at index property of the ruleset at index ruleset,
    // for an editor whose text changed only there, inside a string of the
    // value closed before and after the edit (no quote, backslash or line
    // break removed or added, none before the edit escaping it): the text
    // read again would give the same rules with this value, and the writer
    // writes it as before but for these characters. The declaration takes
    // a new id, as one read again with another value does. The kept text
    // of the writer takes the same edit where it finds the value (else the
    // ruleset's block is written again on the next comparison), so that the
    // comparison after it costs what the edit does. beforeWrite, when
    // given, sees the ruleset just before it is written. False, having
    // changed nothing, when there is no such declaration or the value would
    // stay the same Unicode text; the caller calls markChanged().
    bool editValue(qsizetype ruleset, qsizetype property, qsizetype at, qsizetype removed, QStringView added,
                   const std::function<void(const CSSRuleset &)> &beforeWrite = {});
    // An editor's caret came to rest in that value, where the user is about
    // to type: the copies the first editValue() there makes of a long value
    // (its block of the kept text and, when valueKeptForUndo, as the editor
    // keeps the ruleset as it was for undo, the value) are made now on
    // another thread, and that edit takes them, waiting for what is left of
    // one under way. The copies made for another value are dropped.
    void copyAheadForValueEdit(qsizetype ruleset, qsizetype property, bool valueKeptForUndo);
    void dropCopiesMadeAhead();
    // Whether a copy made ahead is still to be made or being made.
    bool copiesMadeAheadUnderWay() const;
    // The copies asked for (for tests).
    const platform::CopyAhead &blockCopyAhead() const;
    const platform::CopyAhead &valueCopyAhead() const;
    // Changes the list in place and announces once.
    template<typename Modify>
    void modifyRulesets(Modify &&modify)
    {
        modify(m_rulesets);
        m_keptRulesets = m_keptTail = 0; // who knows what changed
        m_variablesListKnown = false;
        announceNewRulesetList();
    }

    // Whether the text the writer would produce differs both from
    // originalContent and from what the writer made of the file as it was
    // read (so that a file Velorin did not write, its edits undone, is
    // unchanged although the writer lays it out otherwise), as last computed
    // after markChanged(). Written only by markChanged(), save() and
    // revert(); every write announces changed(), also one of the value
    // already held.
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    // The text last loaded from or saved to disk, exactly as read or written.
    // The file keeps it compactly (see KeptText): the first call after each
    // read or write decodes it and keeps the decoded copy until the next.
    const QString &originalContent() const { return m_originalContent.cachedString(); }

    // Unsaved changes, a queued step that has not run yet (an edit's
    // comparison, what follows a save or a revert) or a running save: what
    // must not be thrown away, nor raced, by reading the disk again. Also
    // true until the turn a step was queued for has come when settle() ran
    // it early: the event loop still holds a call for the file until then.
    // Input typed into an editor of the file and not in the model yet
    // (hasUnfinishedInput()) counts as well.
    bool hasPendingChanges() const
    {
        return m_hasUnsavedChanges || !m_queuedSteps.isEmpty() || m_settledSteps > 0 || m_runningSave
            || m_inputHolds > 0;
    }

    // Whether an editor holds input for the file that is not in the model
    // yet (see InputHold, which calls holdInput() and releaseInput()).
    bool hasUnfinishedInput() const { return m_inputHolds > 0; }
    void holdInput();
    void releaseInput();
    // Asks the editors whose unfinished input can go into the model at once
    // (the code tab's typing not merged yet) to put it there now, before
    // this returns: for a save of what the window shows.
    void commitPendingInput();

    // Waits for a running save to end, then runs now, in order, the queued
    // steps that would run on the next turns of the main event loop (an
    // edit's comparison, what follows a save or a revert), and any they
    // queue in turn, so that hasUnsavedChanges tells how the file stands at
    // this moment: for a question about unsaved work asked right after an
    // edit or a save. A slot may drop the file's last owner meanwhile: hold
    // a reference across the call.
    void settle();

    // The stamp of the version of the file that originalContent was read
    // from; set by whoever read it. Without one, only the text tells whether
    // the file on disk is still that version.
    void setDiskStamp(std::optional<platform::FileStamp> stamp) { m_diskStamp = stamp; }

    // Compares the file at url with the version last read or written: by
    // stamp, and by text when the stamps differ or cannot be trusted. A file
    // never read nor written (no stamp) that is absent counts as unchanged,
    // so saving creates it.
    DiskChange diskChange();
    // diskChange() with the reading and comparing of the text, when it is
    // needed, on another thread: done gets the answer on the main thread
    // (at once when the stamps settle it), unless the file is destroyed
    // first. An answer about a version the file has since replaced (a save
    // ended meanwhile) is not given: the question is asked again.
    void checkDiskInBackground(std::function<void(DiskChange)> done);

    // When the file at url is another version that can be read and the file
    // has no pending changes, takes that text as originalContent and its
    // rules and comments as the model's (new objects; the dirty flag stays
    // false) and returns true. When it has pending changes (unsaved edits,
    // unfinished input), they are kept and the file is marked
    // (hasOtherVersionOnDisk()). When it is another version that cannot be
    // read as text and the file has no pending changes, reads nothing into
    // the model and marks the file (unreadableVersionOnDisk()); a file
    // already marked is looked at again whatever its changes, and loses the
    // mark once the disk holds a version that can be read or the version
    // last read. Otherwise changes nothing. Returns whether the model was
    // read anew. Waits for no running save: while one runs, nothing is done.
    bool reloadIfChangedOnDisk();

    // Why the file on disk, another version than the one last read or
    // written, cannot be read as text (another program rewrote it in
    // another encoding, or took away the right to read it), as last found
    // by reloadIfChangedOnDisk(); nullopt when it can, or is that version.
    // The model keeps the version last read, and diskChange() tells
    // Modified, so that a save asks before it overwrites the other version.
    // Cleared when the file is saved, reverted or read anew, or goes
    // missing.
    const std::optional<platform::TextFile::ReadFailure> &unreadableVersionOnDisk() const { return m_unreadableOnDisk; }

    // Whether the file on disk is another version, readable, than the one
    // last read or written, which reloadIfChangedOnDisk() did not read
    // because the file has pending changes: the model keeps them, and a save
    // asks before it overwrites the other version. Cleared when the file is
    // saved, reverted or read anew, when the disk holds the version last
    // read again, and when the file goes missing.
    bool hasOtherVersionOnDisk() const { return m_otherVersionOnDisk; }
    // Either kind of other version: what the window marks as changed on
    // disk.
    bool isChangedOnDisk() const { return m_otherVersionOnDisk || m_unreadableOnDisk.has_value(); }

    // Set by the workspace while the file, with its unsaved changes, is kept
    // although it vanished from disk; a successful save clears it.
    bool isMissingOnDisk() const { return m_missingOnDisk; }
    // Clearing it also clears vanishedFolder().
    void setMissingOnDisk(bool missing);

    // Set by the workspace, with isMissingOnDisk(), while the open folder
    // that held the file is gone itself (moved, renamed or deleted by
    // another program): that folder's path, so that a save asks before it
    // makes the folder again where the user no longer keeps it. A plain
    // field; announces nothing.
    const std::optional<QString> &vanishedFolder() const { return m_vanishedFolder; }
    void setVanishedFolder(std::optional<QString> path) { m_vanishedFolder = std::move(path); }

    const QStringList &headerComments() const { return m_headerComments; }
    void setHeaderComments(QStringList comments)
    {
        m_headerComments = std::move(comments);
        advanceModelRevision();
    }
    const QStringList &trailerComments() const { return m_trailerComments; }
    void setTrailerComments(QStringList comments)
    {
        m_trailerComments = std::move(comments);
        advanceModelRevision();
    }

    // To be called after every edit of the file or of one of its rulesets.
    // Returns at once; on the next turn of the main event loop the text the
    // file would be saved with is compared with originalContent and, when
    // they differ, with the writer's text of originalContent as read (made
    // on the first such comparison after each read or write, and kept
    // compactly) (as Unicode text: canonically equivalent texts are equal),
    // and hasUnsavedChanges is written with the result. Calls made in one turn share one comparison.
    // When auto-save is on (read at that moment) and the file is dirty, the
    // one-shot auto-save timer is (re)started: the file saves itself one
    // second after the last edit that left it dirty. A pending timer is not
    // stopped by an edit that makes the file clean again, nor by turning
    // auto-save off.
    //
    // Auto-save never overwrites another program's change: when the file on
    // disk was changed or removed since it was last read or written, it
    // writes nothing. Then, and when the write fails, the file stays dirty
    // and autoSaveFailed() tells why, once until the file is next saved.
    void markChanged();

    // Writes generateCSS(), with the file's line ends, to url atomically (a
    // temporary file, flushed and synced, that then replaces the target) as
    // UTF-8 without a byte-order mark. Returns nullopt on success, else the
    // file system's error message; then the file on disk, originalContent,
    // hasUnsavedChanges and the model are unchanged. On success
    // originalContent is the written text at once, while hasUnsavedChanges
    // is cleared one turn of the main event loop later, after any
    // markChanged() queued before the save has run. Overwrites whatever is
    // at url: callers that must not, ask diskChange() first.
    // A save started by saveInBackground() that is still running is waited
    // for first.
    [[nodiscard]] std::optional<QString> save();

    // What a save that ends later tells.
    struct SaveResult
    {
        // nullopt on success, else the file system's error message, or why
        // nothing was replaced.
        std::optional<QString> error;
        // With error: another program wrote the file while the text was
        // being written, so the text replaced nothing.
        bool changedOnDisk = false;
    };
    using SaveDone = std::function<void(const SaveResult &result)>;

    // Which version of the file on disk a background save may replace.
    enum class Replacing {
        // The version last read or written, as diskChange() found it; when
        // none is known, whatever is at url as the write starts.
        KnownVersion,
        // Whatever is at url as the write starts, or nothing there: another
        // program's version the user chose to overwrite, or a file that
        // vanished and is written again.
        CurrentVersion,
    };

    // save() without blocking the main thread: the text save() would write
    // is taken now, and written (atomically, synced) on another thread. Just
    // before the written text replaces the file, the file on disk is looked
    // at again: when it is no longer the version replacing names (another
    // program wrote it meanwhile), nothing is replaced and the result says
    // changedOnDisk. When the write has ended, on the main thread, the file
    // takes the written text as originalContent, its disk stamp and its
    // missing-on-disk state as after save(), then done is called with the
    // result; a failed or refused write changes nothing, as a failure of
    // save() does. The flag is then compared again on the next turn: an edit
    // made while the text was written leaves the file unsaved. A save asked
    // for while one runs waits for it and then writes the text as it is
    // then, replacing the version known by then (both callers are told,
    // each of its own). The file's destruction waits for a running write,
    // and writes the text of one that waits, so that nothing asked for is
    // lost, unless another program wrote the file meanwhile.
    void saveInBackground(SaveDone done, Replacing replacing = Replacing::KnownVersion);
    bool isSaving() const { return m_runningSave != nullptr; }
    // Waits for the saves started by saveInBackground() and applies their
    // results now (their done is called here).
    void finishSaving();
    // Whether the file is large enough for its saves to run on another
    // thread; smaller files are written at once.
    bool savesInBackground() const;

    // What the unsaved-changes check keeps of the writer's text (see
    // keptCSS()), made ahead by a loader.
    class PreparedText;
    // For a loader, on its own thread, before the parse's rulesets are
    // handed to the main thread: the writer's text of them, cut into pieces
    // and compared with the text read, so that the first edit of a large
    // file does not write and compare all of it on the main thread. Null for
    // a file too small for that to matter.
    static std::shared_ptr<PreparedText> prepareWrittenText(const CSSRulesetList &rulesets,
                                                            const QStringList &headerComments,
                                                            const QStringList &trailerComments, const KeptText &read);
    // Takes what prepareWrittenText() made of this file's rulesets, comments
    // and originalContent, on the main thread, before any edit.
    void adoptWrittenText(std::shared_ptr<PreparedText> prepared);

    // What variables() reads, made ahead by a loader.
    class PreparedVariables;
    // The custom properties of rulesets no file holds yet, read on the
    // loader's thread, so that the first view of a large file that resolves
    // var() (its cards, the property panel) does not read every declaration
    // on the main thread. Null for a file small enough (read: its text as
    // read) to read them in a few milliseconds when first asked.
    static std::shared_ptr<PreparedVariables> prepareVariables(const CSSRulesetList &rulesets, const KeptText &read);
    // Takes what prepareVariables() made of this file's rulesets, on the main
    // thread, before any edit of them; ignored when they are not the ones it
    // was made of.
    void adoptVariables(std::shared_ptr<PreparedVariables> prepared);

    // Throws the edits away, going back to the file as it is on disk: the
    // file at url is read again (when it cannot be, the text last read or
    // written is used) and parsed at once, and on the next turn of the main
    // event loop the parsed rulesets (new objects, so a selection held by
    // identity no longer matches) and comments replace the file's,
    // hasUnsavedChanges is cleared and reverted() is emitted. url and a
    // pending auto-save stay as they are. A running background save is
    // waited for first, so that the version read is the one it wrote.
    void revert();

    // Stops the pending auto-save, if any, and keeps the file from ever
    // scheduling another: the workspace calls this when it lets the file go
    // (folder closed, file trashed or vanished, edits discarded), so that an
    // undo step or a queued markChanged() cannot write a dropped file at its
    // old path again. An explicit save() still writes.
    void cancelAutoSave();
    bool isAutoSavePending() const { return m_autoSaveTimer.isActive(); }

    // While held (see AutoSaveHold, which calls these), an auto-save that
    // falls due waits; when the last hold goes, the file is compared again
    // and saves itself as after an edit if it is then dirty.
    void holdAutoSave();
    void releaseAutoSave();

    // The file's custom properties: for every declaration whose name begins
    // with "--", in document order (rules in @media blocks and nested rules
    // included), its value; a later declaration of a name replaces an
    // earlier one. Cached until the next write anywhere in the model, so
    // repeated reads cost a copy of an implicitly shared table; after a
    // write, only the rulesets written since are read again. The loader of
    // a large file reads them ahead (see prepareVariables()).
    CSSVariables variables() const;
    // How many declarations are custom properties (names that begin with
    // "--"). Cheap once variables() was read, as the views of the shown file
    // do; otherwise one pass over the declarations that keeps nothing, so
    // that files nobody looks into cost no memory for it.
    int customPropertyCount() const;
    // How many rulesets have no raw block: cheap, as customPropertyCount(),
    // once variables() was read.
    int rulesetCountWithoutRawBlocks() const;

    // The whole stylesheet as CSS text in Velorin's fixed layout: four-space
    // indents, LF line ends, a blank line between top-level blocks, nested
    // rules written inside their parent where that reads back the same, and
    // consecutive rules of one media condition grouped in one @media block.
    // Reading the text back gives the same rules, declarations and comments.
    QString generateCSS() const;
    // generateCSS() for repeated calls on the main thread, as the
    // unsaved-changes flag needs after each edit and the code tab when it
    // shows the file: the file keeps the text in pieces, one per block
    // written outside any rule, and writes again only the blocks of the
    // rulesets written since the last call. The text returned shares its
    // characters with the kept text, so holding it costs no memory while
    // the file does not change.
    QString keptCSS() const;

    // How the selector of a nested rule is written inside its parent's block
    // ("&:hover", ".title", "> p"); a part that has no nested form is
    // returned as it is.
    static QString nestedForm(QStringView childSelector, QStringView parent);

Q_SIGNALS:
    void changed();
    // Emitted after changed() when a write of hasUnsavedChanges actually
    // flips it, for views that only show the flag.
    void dirtyChanged(bool hasUnsavedChanges);
    // An auto-save wrote nothing, for reason (the file system's message, or
    // why it left another program's change alone). Emitted once until the
    // file is next saved.
    void autoSaveFailed(const QString &reason);
    // After revert() (or a fresh read of the file from disk) has put the
    // disk's rulesets in place: undo steps made for the rulesets it replaced
    // can no longer apply.
    void reverted();
    // The last hold on unfinished input went: the input was committed (then
    // an edit's markChanged() has been called) or abandoned.
    void inputFinished();
    // See commitPendingInput().
    void inputCommitRequested();
    // A save (save(), saveInBackground(), auto-save) wrote the file:
    // originalContent is the text on disk now.
    void saved();

private:
    // After the list of rulesets was set or edited: the model's and the
    // outline's revisions move on, and changed() is sent.
    void announceNewRulesetList();

    enum class LineEnds { Lf, CrLf };

    // From this size (UTF-16 units, about as many bytes) a save runs on
    // another thread: joining, encoding, writing and syncing several
    // megabytes would hold the window. Nor is the writer's text of a file
    // smaller than that made ahead by its loader.
    static constexpr qsizetype BackgroundSaveUnits = 1024 * 1024;

    // A block the writer wrote outside any rule, which it can write again
    // on its own (see CSSWriter).
    using WrittenBlock = CSSWriter::WrittenBlock;
    using BlockwiseText = CSSWriter::BlockwiseText;
    // generateCSS(), with where each block that can be written again alone
    // stands in it. Main thread only: rules unchanged since the last call
    // for this file are copied from its text.
    BlockwiseText generateBlockwise() const;
    // The same of rules no file holds yet, on any thread.
    static BlockwiseText generateBlockwise(const CSSRulesetList &rulesets, const QStringList &header,
                                           const QStringList &trailer, qsizetype sizeHint);
    // The block's text as the writer writes it now, or nothing when it no
    // longer holds the same rulesets.
    std::optional<QString> generateBlock(const WrittenBlock &block) const;

    // The writer's text kept in pieces; see CSSFileWritten.h.
    struct Written;
    // Brings the kept text up to date with the model: the pieces of the
    // rulesets written since, or all of it.
    Written &updateWritten() const;
    void writeAllAgain() const;
    // Cuts made into written's pieces, with the file's line ends, and notes
    // which block holds each ruleset.
    static void takePieces(Written &written, BlockwiseText made, const CSSRulesetList &rulesets, LineEnds lineEnds);
    // After a change of the outline: writes the text again from the last
    // block the writer began a part of the text with before the first
    // ruleset that changed or was written since (or that the blocks
    // writtenBlocks hold), up to the first such block after them all that
    // stands as it was, or to the end, when that is a short stretch of the
    // text. False, having changed nothing, when it is not.
    bool rewriteStretch(Written &written, const std::vector<qsizetype> &writtenBlocks) const;
    // Puts blocks, written from the rulesets [from, end), in place of the
    // blocks [firstBlock, lastBlock) written from those [from, oldEnd), and
    // notes which block holds each ruleset. The blocks after them move by
    // offsetShift units in the text.
    struct Splice
    {
        qsizetype from = 0;
        qsizetype end = 0;
        qsizetype oldEnd = 0;
        qsizetype firstBlock = 0;
        qsizetype lastBlock = 0;
        qsizetype offsetShift = 0;
    };
    static void spliceBlocks(Written &written, const CSSRulesetList &rulesets, const Splice &splice,
                             std::vector<WrittenBlock> blocks);
    // Where the value of the declaration at index property of ruleset
    // stands in the kept text: the index of its piece and its offset there;
    // nothing when that cannot be told.
    struct ValuePlace
    {
        qsizetype piece = 0;
        qsizetype offset = 0;
    };
    static std::optional<ValuePlace> writtenValuePlace(Written &written, const CSSRuleset &ruleset, qsizetype property);
    // Whether the writer's text, with the file's line ends, is reference
    // as Unicode text, tracked by agreement.
    bool writtenTextMatches(TextAgreement &agreement, const KeptText &reference) const;

    void setHasUnsavedChanges(bool hasUnsavedChanges);
    void setUnreadableOnDisk(std::optional<platform::TextFile::ReadFailure> failure,
                             std::optional<platform::FileStamp> stamp);
    // Marks (stamp: of the other version, when known) or clears
    // hasOtherVersionOnDisk(), announcing a flip.
    void setOtherVersionOnDisk(bool other, std::optional<platform::FileStamp> stamp);
    // After a successful write: the file on disk is the version written, so
    // neither missing nor unreadable. A slot may drop the file.
    void noteWrittenOnDisk();
    // The version on disk a background save starting now may replace.
    platform::TextFile::ExpectedVersion expectedVersion(Replacing replacing) const;
    void startBackgroundSave(std::vector<SaveDone> done, Replacing replacing);
    void finishBackgroundSave();
    void reportAutoSaveFailure(const QString &reason);
    void recomputeUnsavedChanges();
    void autoSave();
    // generateCSS() written into buffer's allocation when it can hold the
    // text (see TextBuffer), so a caller that keeps one buffer writes without
    // allocating.
    QString generateCSS(QString buffer) const;
    // generateCSS() with the file's line ends: the text save() writes.
    QString diskText() const;
    // Makes contents the version last read, which also clears
    // unreadableVersionOnDisk() (announced by the caller's changed()).
    // utf8: contents' text as UTF-8 (exactUtf8()), when a parse of it made
    // it, so the kept text shares it; null to encode it here.
    void takeDiskVersion(platform::TextFile::Contents contents, const QByteArray &utf8 = QByteArray());
    // Whether the file on disk may not be the version last read or written.
    bool mayDifferOnDisk(const std::optional<platform::FileStamp> &current) const;
    // Whether the writer's text (with the file's line ends) is what it makes
    // of originalContent as read.
    bool isWrittenAsRead();
    void forgetWrittenAsRead();
    // Queues fn as the file's next deferred step; see m_lastQueuedStep.
    template<typename Function>
    quint64 queueStep(Function &&fn);
    // What each turn's call posted by queueStep() does: runs the oldest
    // queued step, unless settle() ran it already.
    void runNextQueuedStep();

    const QUuid m_id;
    QUrl m_url;
    CSSRulesetList m_rulesets;
    bool m_hasUnsavedChanges = false;
    KeptText m_originalContent;
    // What the writer makes of originalContent as read, with the file's
    // line ends; empty until first needed after each read or write, and
    // when that is originalContent itself.
    std::optional<KeptText> m_writtenAsRead;
    bool m_writtenAsReadIsOriginal = false;
    LineEnds m_lineEnds = LineEnds::Lf;
    std::unique_ptr<Written> m_written; // owned; never null
    // How many rulesets at the start of the list are the very ones the kept
    // text was last written from (told by address while both lists live,
    // so none is a new one at an old one's address): only those after them
    // can have changed places.
    mutable qsizetype m_keptRulesets = 0;
    // And how many at its end are.
    mutable qsizetype m_keptTail = 0;
    std::optional<platform::FileStamp> m_diskStamp;
    quint64 m_diskVersion = 0; // counts the versions read or written
    bool m_missingOnDisk = false;
    std::optional<platform::TextFile::ReadFailure> m_unreadableOnDisk;
    std::optional<platform::FileStamp> m_unreadableStamp; // of that version, when known
    bool m_otherVersionOnDisk = false;
    std::optional<platform::FileStamp> m_otherVersionStamp; // of that version, when known
    int m_inputHolds = 0;
    std::optional<QString> m_vanishedFolder;
    bool m_autoSaveFailureReported = false;
    QStringList m_headerComments;
    QStringList m_trailerComments;

    // The write saveInBackground() started, shared with the thread that
    // writes; null when none runs. Who asked for it, and for the next.
    std::shared_ptr<BackgroundSave> m_runningSave;
    std::vector<SaveDone> m_runningSaveDone;
    std::vector<SaveDone> m_queuedSaveDone;
    bool m_saveQueued = false;

    QTimer m_autoSaveTimer; // owned; single-shot, dies with the file
    bool m_autoSaveCancelled = false;
    int m_autoSaveHolds = 0;
    bool m_autoSaveDue = false; // fell due while held

    // Deferred steps (recompute, clear after save, install after revert) run
    // in the order they were queued, so a recompute queued after a save sees
    // the saved text. Calls of markChanged() share the queued recompute only
    // while it is still the last step queued: one queued after a save or
    // revert step must run after it, or it would be overwritten.
    quint64 m_lastQueuedStep = 0;
    quint64 m_queuedRecomputeStep = 0;          // 0: none queued
    QList<std::function<void()>> m_queuedSteps; // queued and not yet run, oldest first
    // Posted calls whose step settle() has run: each skips its turn, so a
    // step queued later still runs one turn after it was queued.
    int m_settledSteps = 0;

    // Where variables() took the custom properties from: for each ruleset
    // of the list, in order, its id and write count then and how many
    // custom properties it gave, so that a ruleset written since is found
    // by one pass over the list and only it is read again.
    struct VariableSource
    {
        static constexpr quint32 UnknownWrites = ~quint32(0); // never a count writeCount() gives
        ItemId rulesetId;
        quint32 writes = UnknownWrites;
        quint32 customCount : 31 = 0;
        quint32 raw : 1 = 0;       // the ruleset had a raw block
        qsizetype firstCustom = 0; // of VariableTable::customs
    };
    // What variables() read, and from where.
    struct VariableTable
    {
        QList<VariableSource> sources;              // one for each ruleset of the list
        qsizetype rawCount = 0;                     // of sources with raw set
        QList<std::pair<QString, QString>> customs; // document order
        CSSVariables variables;
        ShiftedIndex sourceIndex; // of each ruleset in sources
    };
    // Reads the custom properties of rulesets; those of a ruleset that stands
    // where it stood in previous, with the same id and write count, are
    // taken from there. changed tells whether the variables differ from
    // previous's; when they do not, the table shares previous's. On any
    // thread for rules no file holds yet; otherwise on the main thread.
    static VariableTable readVariables(const CSSRulesetList &rulesets, const VariableTable *previous, bool &changed);
    void refreshVariables() const;
    // After edits that left the number and names of the custom properties
    // as they were (typing a value, or a selector, or a rule without custom
    // properties typed in or deleted): reads again only the rulesets that
    // replaceRulesets() put in, and those the model's write log names.
    // False, having left the cache consistent, when it cannot tell.
    bool refreshWrittenVariables() const;
    // The rulesets that replaced others in the list since the table was
    // read, put in its place in the table; false when their custom
    // properties differ in number or names from those they replaced.
    // valuesChanged is set when their values differ.
    bool spliceVariables(bool &valuesChanged) const;
    // Notes that the table stands for the model as it is now.
    void noteVariablesCurrent() const;

    mutable std::optional<quint64> m_variablesRevision;
    mutable VariableTable m_variableTable;
    // How the list of rulesets changed since the table was read: not at all
    // (no splice), only by replaceRulesets() (the stretch [from, oldEnd) of
    // the list the table was read from is now [from, newEnd)), or otherwise
    // (m_variablesListKnown false).
    struct ListSplice
    {
        qsizetype from = 0;
        qsizetype oldEnd = 0;
        qsizetype newEnd = 0;
    };
    mutable std::optional<ListSplice> m_variablesSplice;
    mutable bool m_variablesListKnown = false;
    // What refreshWrittenVariables() needs: the write log's position when
    // the sources were taken.
    mutable quint64 m_variablesLogPosition = 0;
    mutable quint64 m_variablesOffMainThreadWrites = 0;
};

using CSSFilePtr = std::shared_ptr<CSSFile>;
// What an undo step holds its file by, so that the step keeps no closed file
// alive.
using CSSFileWeakPtr = std::weak_ptr<CSSFile>;

} // namespace velorin::model
