#include "CodeSyncController.h"

#include "LineFeedText.h"
#include "PositionMap.h"
#include "RulesetMerge.h"
#include "TextMotion.h"

#include "model/CSSParser.h"
#include "model/CSSTokenizer.h"
#include "model/ModelRevision.h"
#include "platform/CopyAhead.h"
#include "platform/MainQueue.h"
#include "platform/Memory.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velorin::code {

namespace {

constexpr int JumpDelayMs = 50;

// What a controller was left holding is given back to the system this long
// after it went: its document is gone by then.
constexpr int ReturnMemoryDelayMs = 100;

constexpr int MostShapingRestarts = 2;

// A value at least this long is noted after a merge that read it, so that
// typing inside one of its strings goes into it directly.
constexpr qsizetype LongValueChars = 4096;
// How long the caret stays put before the user is taken to be about to type
// there: long enough that a caret moved by a held arrow key does not rest on
// every line it passes, short beside the time a user takes to start typing
// where they clicked.
constexpr int CaretRestMs = 150;
// How often a due merge looks whether the copies it waits for are done.
constexpr int CopyAheadPollMs = 10;

// Whether characters removed from or typed into a closed string leave it
// the string it was, and the text around it read as it was: no quote or
// backslash, nothing the text or the view reads as a line break or drops,
// no half of a surrogate pair.
bool isPlainInString(QStringView chars)
{
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char16_t c = chars[i].unicode();
        if (c == u'"' || c == u'\\' || c == u'\'' || c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029
            || c == 0xFDD0 || c == 0xFDD1 || c == 0xFEFF) {
            return false;
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= chars.size() || !chars[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

CodeSyncController::FillPacing fillPacing;
CodeSyncController::MergePacing mergePacing;

// Where a batch of text that starts at from and holds about size characters
// ends: after the last line break within it, else after the first one past
// it, else at the end of the text. A batch of whole lines leaves each line
// to be laid out once, as the document lays out the line a batch ends in.
qsizetype batchEnd(const QString &text, qsizetype from, qsizetype size)
{
    const qsizetype end = from + size;
    if (end >= text.size())
        return text.size();
    const qsizetype before = text.lastIndexOf(u'\n', end - 1);
    if (before >= from)
        return before + 1;
    const qsizetype after = text.indexOf(u'\n', end);
    return after < 0 ? text.size() : after + 1;
}

} // namespace

// The text the controller stands for: what the document holds, followed,
// while a text arrives, by what is still to come. Read a part at a time;
// the characters stay where they are.
class CodeSyncController::WholeText : public TextReader
{
public:
    WholeText(const SyncedText &document, QStringView rest)
        : m_syncedText(document)
        , m_rest(rest)
    {
    }

    qsizetype length() const override { return m_syncedText.length() + m_rest.size(); }
    QString text(qsizetype position, qsizetype count) const override
    {
        const qsizetype held = m_syncedText.length();
        if (position + count <= held)
            return m_syncedText.text(position, count);
        if (position >= held)
            return m_rest.sliced(position - held, count).toString();
        return m_syncedText.text(position, held - position).append(m_rest.first(position + count - held));
    }
    Line lineAround(qsizetype position) const override
    {
        return m_rest.isEmpty() ? m_syncedText.lineAround(position) : TextReader::lineAround(position);
    }
    bool holdsAt(qsizetype position, QStringView chars) const override
    {
        return m_rest.isEmpty() ? m_syncedText.holdsAt(position, chars) : TextReader::holdsAt(position, chars);
    }
    // A copy of all of it, for a parse of the whole.
    QString all() const { return m_rest.isEmpty() ? m_syncedText.text() : m_syncedText.text().append(m_rest); }

private:
    const SyncedText &m_syncedText;
    QStringView m_rest;
};

// The controller writes the model while it lives: the file's announcements
// of that are its own, and the model's revision after it is one the
// controller has seen.
class CodeSyncController::OwnModelWrite
{
public:
    explicit OwnModelWrite(CodeSyncController &controller)
        : m_controller(controller)
        , m_writing(controller.m_writing, Writing::Model)
    {
    }
    ~OwnModelWrite() { m_controller.m_modelRevisionSeen = model::modelRevision(); }
    OwnModelWrite(const OwnModelWrite &) = delete;
    OwnModelWrite &operator=(const OwnModelWrite &) = delete;

private:
    CodeSyncController &m_controller;
    QScopedValueRollback<Writing> m_writing;
};

CodeSyncController::WholeText CodeSyncController::wholeText() const
{
    return WholeText(*m_syncedText, m_fill ? QStringView(m_fill->text).sliced(m_fill->filled) : QStringView());
}

void CodeSyncController::setFillPacing(const FillPacing &pacing)
{
    fillPacing = pacing;
}

void CodeSyncController::setMergePacing(const MergePacing &pacing)
{
    mergePacing = pacing;
}

CodeSyncController::CodeSyncController(SyncedText *text, QObject *parent)
    : QObject(parent)
    , m_syncedText(text)
    , m_fillTimer(new QTimer(this))
    , m_parseTimer(new QTimer(this))
    , m_restTimer(new QTimer(this))
{
    m_syncedText->setChangeHandler(
        [this](qsizetype position, qsizetype removed, qsizetype added) { textChanged(position, removed, added); });
    connect(m_fillTimer, &QTimer::timeout, this, [this] { fillBatches(qint64(fillPacing.turnBudgetMs) * 1'000'000); });
    m_parseTimer->setSingleShot(true);
    connect(m_parseTimer, &QTimer::timeout, this, &CodeSyncController::mergeWhenDue);
    m_restTimer->setSingleShot(true);
    m_restTimer->setInterval(CaretRestMs);
    connect(m_restTimer, &QTimer::timeout, this, &CodeSyncController::getReadyToTypeAtCaret);
}

CodeSyncController::~CodeSyncController()
{
    if (m_file)
        m_file->dropCopiesMadeAhead();
    // The document and the text go with the view; the C library keeps the
    // memory they held for itself unless told to give it back. A search
    // still reading a copy of the text lets go of it only when it ends.
    platform::returnFreedMemoryInBackground(ReturnMemoryDelayMs);
    if (QCoreApplication *application = QCoreApplication::instance();
        application && m_locating && !m_locating->future.isFinished()) {
        auto *watcher = new QFutureWatcher<RulesetLocator::Reading>(application);
        connect(watcher, &QFutureWatcherBase::finished, application, [watcher] {
            watcher->deleteLater();
            platform::returnFreedMemoryInBackground(ReturnMemoryDelayMs);
        });
        watcher->setFuture(m_locating->future);
    }
}

void CodeSyncController::setUndoManager(platform::UndoManager *undoManager)
{
    m_history.setUndoManager(undoManager);
}

void CodeSyncController::setFile(const model::CSSFilePtr &file)
{
    if (file != m_file)
        showFile(file);
}

void CodeSyncController::setJumpTargets(const model::CSSRulesetPtr &selectedRuleset,
                                        const std::optional<model::RulesetId> &variableRulesetId,
                                        const std::optional<model::DeclarationId> &variablePropertyId)
{
    m_selectedRuleset = selectedRuleset;
    m_jumpRulesetId = variableRulesetId;
    m_jumpPropertyId = variablePropertyId;
    scheduleJumps();
}

QString CodeSyncController::generatedText() const
{
    return m_file ? m_file->keptCSS() : QString();
}

void CodeSyncController::showFile(const model::CSSFilePtr &file)
{
    // Edits typed so far belong to the file shown until now.
    applyPendingEdit();
    m_history.close();
    disconnect(m_fileChanged);
    disconnect(m_fileReverted);
    disconnect(m_inputWanted);
    disconnect(m_fileSaved);
    // What was typed into the file shown until now is all it will get.
    m_autoSaveHold.reset();
    if (m_file)
        m_file->dropCopiesMadeAhead();
    m_longValue.reset();
    m_file = file;
    m_userIsEditing = false;
    m_jumpWhenLocated = nullptr;
    m_places.reset();
    m_statements.clear();
    m_modelRevisionSeen = model::modelRevision();
    fillDocument(generatedText());
    if (!m_file)
        return;
    m_fileChanged = connect(m_file.get(), &model::CSSFile::changed, this, &CodeSyncController::onFileChanged);
    m_fileReverted = connect(m_file.get(), &model::CSSFile::reverted, this, &CodeSyncController::onFileReverted);
    m_inputWanted =
        connect(m_file.get(), &model::CSSFile::inputCommitRequested, this, &CodeSyncController::applyPendingEdit);
    m_fileSaved = connect(m_file.get(), &model::CSSFile::saved, this, &CodeSyncController::onFileSaved);
}

void CodeSyncController::fillDocument(const QString &generated)
{
    QScopedValueRollback writing(m_writing, Writing::Text);
    m_fill.reset();
    m_fillTimer->stop();
    m_caretOnArrival.reset();
    textIsWritten();
    ++m_revisions.text;
    // The text as the document will hold it, known before the document is
    // filled: the rulesets' places are found in it on another thread
    // meanwhile.
    LineFeedText form = lineFeedTextOf(generated);
    const bool atOnce = form.text.size() <= fillPacing.atOnceChars;
    locateInBackground(form.text);
    m_syncedText->beginFill(form.lineCount, atOnce ? SyncedText::FillMode::AtOnce : SyncedText::FillMode::InBatches);
    // The document keeps pointing into the text's characters: the text is
    // held once, by the document, once it is in.
    m_fill = Fill{std::move(form.text), 0};
    if (atOnce) {
        m_syncedText->append(m_fill->text, 0, m_fill->text.size());
        finishFill();
        m_syncedText->setSelection({});
        return;
    }
    // A batch fills the window; the rest waits until it is painted.
    fillBatches(0);
    m_syncedText->setSelection({});
}

void CodeSyncController::fillBatches(qint64 budgetNs)
{
    if (!m_fill)
        return;
    QScopedValueRollback writing(m_writing, Writing::Text);
    // The caret as plain positions: a cursor would move along with what
    // arrives where it stands.
    const TextSelection caret = m_syncedText->selection();
    QElapsedTimer spent;
    spent.start();
    do {
        const qsizetype from = m_fill->filled;
        const qsizetype to = batchEnd(m_fill->text, from, qMax<qsizetype>(1, fillPacing.batchChars));
        m_syncedText->append(m_fill->text, from, to - from);
        m_fill->filled = to;
    } while (m_fill->filled < m_fill->text.size() && spent.nsecsElapsed() < budgetNs);
    // A caret at the end of the text that was in moved along with what
    // arrived; it stays where it was put.
    if (m_syncedText->selection() != caret)
        m_syncedText->setSelection(caret);
    if (m_caretOnArrival && *m_caretOnArrival <= m_syncedText->length())
        jumpCaret(*std::exchange(m_caretOnArrival, std::nullopt));
    if (m_fill->filled < m_fill->text.size()) {
        Q_EMIT fillProgressed(m_fill->filled, m_fill->text.size());
        if (!m_fillTimer->isActive())
            m_fillTimer->start(0);
        return;
    }
    finishFill();
    // The document grew by steps, each leaving the smaller allocation behind.
    platform::returnFreedMemoryInBackground(0);
}

void CodeSyncController::finishFill()
{
    m_fill.reset();
    m_fillTimer->stop();
    m_syncedText->endFill();
    // The text is in and may be typed into: the visit's undo step gets
    // ready to keep the file's rulesets as they are.
    m_history.prepareVisit(m_file);
    Q_EMIT fillFinished();
    if (m_caretOnArrival)
        jumpCaret(*std::exchange(m_caretOnArrival, std::nullopt));
}

void CodeSyncController::textChanged(qsizetype position, qsizetype removed, qsizetype added)
{
    if (m_writing == Writing::Text)
        return;
    if (m_pending) {
        m_pending->range.add(position, removed, added);
    } else {
        m_pending.emplace(PendingEdit{
            EditedRange::replacing(position, removed, added), m_revisions.text, {}, model::InputHold(m_file)});
        m_pending->since.start();
        // The first key typed into a long value before the caret rested
        // there: its merge's copies are made while the user goes on typing,
        // found on the next turn, once this key is painted.
        QTimer::singleShot(0, this, [this] { copyAheadForPendingEdit(); });
    }
    ++m_revisions.text;
    m_userIsEditing = true;
    userTookCaret();
    // Each keystroke of a burst moves the merge on, but not for ever.
    if (m_parseTimer->isActive() && m_pending->since.elapsed() >= mergePacing.longestWaitMs)
        return;
    const qint64 expectedNs = m_statements.isValid() ? m_lastStatementsNs : m_lastWholeNs;
    m_parseTimer->start(expectedNs > mergePacing.cheapMergeNs ? mergePacing.pauseMs : 0);
}

void CodeSyncController::endEditing()
{
    m_userIsEditing = false;
}

void CodeSyncController::userTookCaret()
{
    ++m_userCaretMoves;
    m_caretOnArrival.reset();
    m_jumpWhenLocated = nullptr;
}

void CodeSyncController::caretMoved()
{
    m_restTimer->start();
    copyLineAheadAtCaret();
}

void CodeSyncController::copyLineAheadAtCaret()
{
    // Only where the rest would make the same copy: in a long value of the
    // text as merged, found from the places alone (the rest reads the value
    // to check it). While the user types, the keys made the line their own.
    if (!m_file || m_pending || m_fill || !knowsPlacesIn(m_revisions))
        return;
    const qsizetype caret = m_syncedText->selection().start();
    const TextReader::Line line = wholeText().lineAround(caret);
    // The rulesets around are found by a walk over all of them: once when
    // the caret comes to a line, not on every arrow key along it.
    const LineLookedAt lookedAt{line.start, m_revisions};
    if (std::exchange(m_lineLookedAt, lookedAt) == lookedAt || line.end - line.start < LongValueChars)
        return;
    for (const auto &[index, source] : m_places->locator.sourcesAround(caret)) {
        if (longValueDeclaration(index, source, caret) >= 0) {
            m_syncedText->getReadyToEditAt(caret);
            return;
        }
    }
}

void CodeSyncController::getReadyToTypeAtCaret()
{
    // The line's copy is made only for a long value: a long line of short
    // rules (a minified stylesheet) is not copied for a caret that only
    // rests there. It is started last: the checks below read the value
    // whole, and would share the memory's bandwidth with it.
    const qsizetype caret = m_syncedText->selection().start();
    bool inLongValue = false;
    const auto readyTheLine = qScopeGuard([&] { m_syncedText->getReadyToEditAt(inLongValue ? caret : -1); });
    // Once what was typed is merged, with the text and the model agreeing
    // and the rulesets' places known; else the first key pays, as before.
    if (!m_file || m_pending || m_fill || !statementsHoldTheModel() || !knowsPlacesIn(m_revisions))
        return;
    const auto holdsCaret = [&] {
        return m_longValue && m_longValue->textRevision == m_revisions.text && caret >= m_longValue->start
            && caret <= m_longValue->start + m_longValue->length;
    };
    if (!holdsCaret()) {
        m_longValue.reset();
        const WholeText text = wholeText();
        if (const TextReader::Line line = text.lineAround(caret); line.end - line.start >= LongValueChars)
            noteLongValue(text, m_places->locator.sourcesAround(caret), caret);
    }
    inLongValue = holdsCaret();
    if (!inLongValue) {
        m_file->dropCopiesMadeAhead();
        return;
    }
    m_file->copyAheadForValueEdit(m_longValue->ruleset, m_longValue->property,
                                  m_history.keepsBeforeMerge(m_file, m_longValue->rulesetId));
}

bool CodeSyncController::readingWouldSpareAWholeMerge(const PendingEdit &pending) const
{
    const Revisions asMerged{pending.textRevision, m_revisions.model};
    const bool underWay = currentSearch(pending.textRevision)
        || (m_shaping && m_shaping->generation == m_locateGeneration && m_shaping->revisions == asMerged);
    if (!m_file || !underWay || knowsPlacesIn(asMerged))
        return false;
    if (!statementsHoldTheModel())
        return true;
    // The statements hold the model, but a long value is found to be
    // edited in place only from the rulesets' places.
    const TextReader::Line line = wholeText().lineAround(pending.range.start);
    return line.end - line.start >= LongValueChars;
}

void CodeSyncController::mergeWhenDue()
{
    // A text the controller wrote is read on another thread, to find where
    // its rulesets stand and that it reads back into them; until then an
    // edit is read whole. The first keys typed into a large text mostly
    // come before that reading ends: rather than read the whole text here,
    // their merge waits for it (the edit stays the file's unfinished input
    // meanwhile, and whatever must read the model merges it at once).
    if (m_pending && readingWouldSpareAWholeMerge(*m_pending)) {
        m_pending->waitsForReading = true;
        return;
    }
    // The copies the merge makes of a long value and its written block,
    // made on other threads meanwhile, are waited for here rather than in
    // the merge, up to the longest a burst's merge waits.
    if (m_pending && m_file && m_file->copiesMadeAheadUnderWay()
        && m_pending->since.elapsed() < mergePacing.longestWaitMs) {
        m_parseTimer->start(CopyAheadPollMs);
        return;
    }
    applyPendingEdit();
}

void CodeSyncController::applyPendingEdit()
{
    if (!m_pending)
        return;
    m_parseTimer->stop();
    // A merge that cannot wait takes the reading of the text the edit was
    // made in, if one is under way: it ends sooner than a reading of the
    // whole text started now would.
    if (const Locating *search = currentSearch(m_pending->textRevision);
        search && m_file && search->rulesets == m_file->rulesets() && readingWouldSpareAWholeMerge(*m_pending)) {
        adoptSearchUnderWay(m_pending->textRevision);
    }
    // Its input hold goes at the end, once the merge has marked the file
    // changed: until then the typing is what the file must not be read over.
    const PendingEdit pending = std::move(*m_pending);
    m_pending.reset();
    if (!m_file)
        return;
    const BeforeChange beforeChange = m_history.beforeMerge(m_file);
    QElapsedTimer cost;
    cost.start();
    m_lastEditInValue = editInLongValue(pending, beforeChange);
    if (m_lastEditInValue || mergeEditedStatements(pending, beforeChange)) {
        m_lastStatementsNs = cost.nsecsElapsed();
    } else {
        mergeWhole(beforeChange, pending.range);
        m_lastWholeNs = cost.nsecsElapsed();
        m_lastStatementsNs = 0;
    }
    // Copies made ahead that this merge did not take are of a value or a
    // block it wrote anew: none can serve again.
    m_file->dropCopiesMadeAhead();
    holdAutoSaveUnlessAsTyped();
    m_file->markChanged();
}

void CodeSyncController::textIsWritten()
{
    m_asTyped.reset();
    m_autoSaveHold.reset();
}

void CodeSyncController::holdAutoSaveUnlessAsTyped()
{
    if (m_asTyped.isAllAsTyped())
        m_autoSaveHold.reset();
    else if (!m_autoSaveHold)
        m_autoSaveHold.emplace(m_file);
}

bool CodeSyncController::statementsHoldTheModel() const
{
    // The table tells what the model holds only while nothing but this
    // controller's merges wrote it.
    return m_statements.isValid() && model::modelRevision() == m_modelRevisionSeen
        && m_file->rulesets().size() == m_statements.rulesetCount();
}

bool CodeSyncController::mergeEditedStatements(const PendingEdit &pending, const BeforeChange &beforeChange)
{
    const EditedRange &edit = pending.range;
    if (!statementsHoldTheModel())
        return false;
    const WholeText text = wholeText();
    std::optional<StatementTable::EditedStatements> edited = m_statements.read(text, edit);
    if (!edited)
        return false;
    const bool locatorFollows = knowsPlacesIn({pending.textRevision, m_revisions.model});
    if (locatorFollows)
        m_places->locator.letGoOfRulesets();
    {
        const OwnModelWrite writing(*this);
        code::mergeEditedStatements(*m_file, *edited, beforeChange);
    }
    noteLongValue(text, sourcesAround(edited->parsed.sources, edited->textStart, edited->firstRuleset, edit.newEnd),
                  edit.newEnd);
    const EditedRange editedRange{edited->textStart, edited->oldTextEnd, edited->newTextEnd};
    if (locatorFollows) {
        m_places->locator.takeEditedStatements(m_file->rulesets(), edited->firstRuleset, edited->oldRulesetEnd,
                                               std::move(edited->parsed.sources), edited->textStart,
                                               edited->newTextEnd - edited->oldTextEnd);
        m_places->revisions = m_revisions;
    }
    m_statements.take(*edited);
    m_asTyped.checkEditedStatements(text, m_statements, editedRange, *m_file);
    return true;
}

bool CodeSyncController::editInLongValue(const PendingEdit &pending, const BeforeChange &beforeChange)
{
    const EditedRange &edit = pending.range;
    // The value stands where it was noted only while nothing but this
    // controller's merges wrote the model and the text.
    if (!statementsHoldTheModel())
        return false;
    const WholeText text = wholeText();
    const bool placesKnown = knowsPlacesIn({pending.textRevision, m_revisions.model});
    if (!noteLongValueOf(pending, text))
        return false;
    LongValue &value = *m_longValue;
    const model::CSSRulesetList &rulesets = m_file->rulesets();
    if (value.ruleset >= rulesets.size() || rulesets[value.ruleset]->id() != value.rulesetId
        || value.property >= rulesets[value.ruleset]->propertyCount()) {
        return false;
    }
    const qsizetype at = edit.start - value.start;
    const qsizetype removed = edit.oldEnd - edit.start;
    const qsizetype added = edit.newEnd - edit.start;
    // Within one closed string, after its opening quote and up to its
    // closing one.
    const qsizetype string = (std::upper_bound(value.strings.cbegin(), value.strings.cend(), at,
                                               [](qsizetype offset, const auto &s) { return offset < s.first; })
                              - value.strings.cbegin())
        - 1;
    if (string < 0 || at <= value.strings[string].first || at + removed > value.strings[string].second - 1)
        return false;
    const QString addedText = text.text(edit.start, added);
    {
        // A copy, dropped before the value is edited.
        const model::CSSProperty declaration = rulesets[value.ruleset]->propertyAt(value.property);
        const QString &chars = declaration.value;
        if (declaration.id != value.propertyId || chars.size() != value.length)
            return false;
        // A backslash before the edit would escape its first character; a
        // surrogate pair is not cut in two.
        if (chars[at - 1] == u'\\' || chars[at - 1].isHighSurrogate()
            || (at + removed < chars.size() && chars[at + removed].isLowSurrogate())
            || !isPlainInString(QStringView(chars).sliced(at, removed)) || !isPlainInString(addedText)) {
            return false;
        }
    }
    {
        const OwnModelWrite writing(*this);
        if (!m_file->editValue(value.ruleset, value.property, at, removed, addedText, beforeChange))
            return false;
    }
    const qsizetype shift = added - removed;
    m_statements.moveEndsAfter(edit.start, removed, added);
    m_asTyped.textEdited(edit.start, removed, added);
    // The ruleset's end and its declarations after this one move.
    model::CSSRulesetSource &source = value.source;
    source.bodyEnd += shift;
    for (qsizetype i = value.property + 1; i < source.declarationStarts.size(); ++i)
        source.declarationStarts[i] += shift;
    if (placesKnown) {
        m_places->locator.takeEditedStatements(rulesets, value.ruleset, value.ruleset + 1, {source}, 0, shift);
        m_places->revisions = m_revisions;
    }
    value.propertyId = rulesets[value.ruleset]->propertyAt(value.property).id;
    value.length += shift;
    value.strings[string].second += shift;
    for (qsizetype later = string + 1; later < value.strings.size(); ++later) {
        value.strings[later].first += shift;
        value.strings[later].second += shift;
    }
    value.textRevision = m_revisions.text;
    return true;
}

bool CodeSyncController::noteLongValueOf(const PendingEdit &pending, const TextReader &text)
{
    // A value not noted yet is found where the rulesets' places tell, once
    // they are known for the text as merged; only on a line long enough to
    // hold one, so that a key elsewhere in a file of many rules does not
    // look through all of them.
    const EditedRange &edit = pending.range;
    const bool noted = m_longValue && m_longValue->textRevision == pending.textRevision
        && edit.start >= m_longValue->start && edit.oldEnd <= m_longValue->start + m_longValue->length;
    if (!noted && knowsPlacesIn({pending.textRevision, m_revisions.model}) && !m_fill) {
        if (const TextReader::Line line = text.lineAround(edit.start); line.end - line.start >= LongValueChars)
            noteLongValue(text, m_places->locator.sourcesAround(edit.start), edit.start, &pending);
    }
    return m_longValue && m_longValue->textRevision == pending.textRevision;
}

bool CodeSyncController::copyAheadForPendingEdit()
{
    if (!m_file || !m_pending || !statementsHoldTheModel() || !noteLongValueOf(*m_pending, wholeText()))
        return false;
    // The value noted last may be another, where the edit is elsewhere.
    const EditedRange &edit = m_pending->range;
    if (edit.start < m_longValue->start || edit.oldEnd > m_longValue->start + m_longValue->length)
        return false;
    m_file->copyAheadForValueEdit(m_longValue->ruleset, m_longValue->property,
                                  m_history.keepsBeforeMerge(m_file, m_longValue->rulesetId));
    return m_file->valueCopyAhead().isPending() || m_file->blockCopyAhead().isPending();
}

CodeSyncController::SourcesAround CodeSyncController::sourcesAround(const QList<model::CSSRulesetSource> &sources,
                                                                    qsizetype textStart, qsizetype firstRuleset,
                                                                    qsizetype position)
{
    SourcesAround around;
    for (qsizetype k = 0; k < sources.size(); ++k) {
        const model::CSSRulesetSource &source = sources[k];
        if (!source.isBlock() || position < textStart + source.bodyStart || position > textStart + source.bodyEnd)
            continue;
        model::CSSRulesetSource placed = source;
        for (qsizetype *offset : {&placed.selectorStart, &placed.selectorEnd, &placed.bodyStart, &placed.bodyEnd})
            *offset += textStart;
        for (qsizetype &offset : placed.declarationStarts)
            offset += textStart;
        around.append({firstRuleset + k, std::move(placed)});
    }
    return around;
}

qsizetype CodeSyncController::longValueDeclaration(qsizetype index, const model::CSSRulesetSource &source,
                                                   qsizetype position) const
{
    const model::CSSRulesetList &rulesets = m_file->rulesets();
    if (index >= rulesets.size() || position < source.bodyStart || position > source.bodyEnd)
        return -1;
    // The declaration that begins last before the position, in this
    // ruleset or (a rule nested in it) a later one.
    const QList<qsizetype> &starts = source.declarationStarts;
    const qsizetype property = (std::upper_bound(starts.cbegin(), starts.cend(), position) - starts.cbegin()) - 1;
    const model::CSSRuleset &ruleset = *rulesets[index];
    if (property < 0 || property >= ruleset.propertyCount())
        return -1;
    const model::CSSProperty declaration = ruleset.propertyAt(property);
    if (declaration.value.size() < LongValueChars || declaration.isKeptText() || declaration.name.contains(u'\\'))
        return -1;
    return property;
}

void CodeSyncController::noteLongValue(const TextReader &text, const SourcesAround &around, qsizetype position,
                                       const PendingEdit *pendingEdit)
{
    const EditedRange *pending = pendingEdit ? &pendingEdit->range : nullptr;
    m_longValue.reset();
    const model::CSSRulesetList &rulesets = m_file->rulesets();
    // Where a place of the text as merged stands in text.
    const qsizetype shift = pending ? pending->newEnd - pending->oldEnd : 0;
    for (const auto &[index, source] : around) {
        const qsizetype property = longValueDeclaration(index, source, position);
        if (property < 0)
            continue;
        const model::CSSRuleset &ruleset = *rulesets[index];
        const model::CSSProperty declaration = ruleset.propertyAt(property);
        const QString &chars = declaration.value;
        // Its name, then white space around one ":", then the value, as
        // the model holds it (before the edit not merged yet, which lies
        // within it).
        const qsizetype nameStart = source.declarationStarts[property];
        if (pending && nameStart >= pending->start)
            continue;
        const QString head = text.text(nameStart, qMin(declaration.name.size() + 64, text.length() - nameStart));
        if (!head.startsWith(declaration.name))
            continue;
        qsizetype valueStart = declaration.name.size();
        bool colon = false;
        for (; valueStart < head.size(); ++valueStart) {
            const char16_t c = head[valueStart].unicode();
            if (c == u':' && !colon)
                colon = true;
            else if (!model::CSSTokenizer::isWhitespace(c))
                break;
        }
        valueStart += nameStart;
        const qsizetype valueEnd = valueStart + chars.size();
        if (!colon || position < valueStart || position > valueEnd || valueEnd + shift > text.length())
            continue;
        if (pending) {
            if (pending->start < valueStart || pending->oldEnd > valueEnd
                || !text.holdsAt(valueStart, QStringView(chars).first(pending->start - valueStart))
                || !text.holdsAt(pending->newEnd, QStringView(chars).sliced(pending->oldEnd - valueStart))) {
                continue;
            }
        } else if (!text.holdsAt(valueStart, chars)) {
            continue;
        }
        LongValue noted{index,
                        ruleset.id(),
                        property,
                        declaration.id,
                        valueStart,
                        chars.size(),
                        {},
                        source,
                        pendingEdit ? pendingEdit->textRevision : m_revisions.text};
        // The strings as the parser reads them: the value begins where
        // nothing is open (after ":" and white space).
        model::CSSTokenizer tokens(chars);
        for (model::CSSToken token = tokens.next(); token.kind != model::CSSTokenKind::End; token = tokens.next()) {
            if (token.kind == model::CSSTokenKind::String && token.terminated)
                noted.strings.append({token.offset, token.end()});
        }
        m_longValue = std::move(noted);
        return;
    }
}

void CodeSyncController::mergeWhole(const BeforeChange &beforeChange, const EditedRange &edit)
{
    // The one reading of the whole text an edit may need: after the model
    // changed elsewhere, or for the first edit of a text the controller
    // wrote before it was known to read back as the model.
    const QString current = wholeText().all();
    model::CSSParser::ParseWithSources parsed = model::CSSParser::parseFullWithSources(current);
    {
        const OwnModelWrite writing(*this);
        mergeParse(*m_file, std::move(parsed.result), beforeChange);
    }
    noteLongValue(StringReader(current), sourcesAround(parsed.sources, 0, 0, edit.newEnd), edit.newEnd);
    setPlaces(RulesetLocator(m_file->rulesets(), std::move(parsed.sources)));
    m_statements.reset(current.size(), m_file->rulesets().size(), std::move(parsed.statementEnds));
    m_asTyped.checkWhole(current, m_statements, *m_file);
}

void CodeSyncController::onFileChanged()
{
    if (m_writing == Writing::Model)
        return;
    // Something may have written the model since this controller last did
    // (the count also moves when a parse elsewhere advanced the revision:
    // then the places are found again, which is only slower).
    if (model::modelRevision() != m_modelRevisionSeen) {
        ++m_revisions.model;
        m_modelRevisionSeen = model::modelRevision();
        // The next edit is read whole, so that the model is the text's
        // again everywhere, not only in the edit's statements.
        m_statements.clear();
    }
    // A step of the window's history puts the model where the text is
    // not: the text follows it, also while the user is typing here.
    if (m_history.isStepRunning())
        m_userIsEditing = false;
    if (m_userIsEditing || m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refreshText(Refresh::ModelChanged);
    });
}

void CodeSyncController::onFileReverted()
{
    // A revert throws the edits away, also those being typed.
    m_history.close();
    m_pending.reset();
    m_statements.clear();
    m_parseTimer->stop();
    m_userIsEditing = false;
    ++m_revisions.model;
    refreshText(Refresh::Reverted);
}

void CodeSyncController::onFileSaved()
{
    // Typing after the save took its text stays as typed: the file is
    // unsaved again, and the text is not the one on disk.
    if (m_pending)
        return;
    refreshText(Refresh::Saved);
}

void CodeSyncController::refreshText(Refresh reason)
{
    if (!m_file || (m_userIsEditing && reason == Refresh::ModelChanged))
        return;
    const QString generated = generatedText();
    const QString current = wholeText().all();
    if (platform::canonicallyEqual(current, generated)) {
        textIsWritten();
        return;
    }
    // Part of the text is not in the document yet: the new text arrives in
    // its place from the start, as a new text does.
    if (m_fill) {
        m_statements.clear();
        m_places.reset();
        fillDocument(generated);
        return;
    }
    replaceDifferingPart(current, generated, reason);
}

void CodeSyncController::replaceDifferingPart(const QString &current, const QString &text, Refresh reason)
{
    const QString replacement = lineFeedTextOf(text).text;
    // Only the part that differs is replaced, so the caret and the scroll
    // position stay where the text around them did not change.
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(current.size(), replacement.size());
    while (prefix < shorter && current[prefix] == replacement[prefix])
        ++prefix;
    // The change begins and ends between characters as the reader sees
    // them, in the old text and in the new: a common first half of a
    // surrogate pair, or a common letter whose accent changes, goes with
    // the change, so that neither the edit nor the caret it moves ever
    // stands inside a character.
    for (;;) {
        const qsizetype start = qMin(characterStartAt(current, prefix), characterStartAt(replacement, prefix));
        if (start == prefix)
            break;
        prefix = start;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && current[current.size() - 1 - suffix] == replacement[replacement.size() - 1 - suffix]) {
        ++suffix;
    }
    for (;;) {
        const qsizetype currentEnd = current.size() - suffix;
        const qsizetype replacementEnd = replacement.size() - suffix;
        const qsizetype lengthen = qMax(characterEndAt(current, currentEnd) - currentEnd,
                                        characterEndAt(replacement, replacementEnd) - replacementEnd);
        if (lengthen == 0)
            break;
        suffix -= qMin(lengthen, suffix);
    }
    const QStringView oldPart = QStringView(current).sliced(prefix, current.size() - suffix - prefix);
    const QStringView newPart = QStringView(replacement).sliced(prefix, replacement.size() - suffix - prefix);
    // After a save the text changes under the user's carets, in every view
    // of it: each stays by the same character (within the part replaced, a
    // character both texts share; see mapPositions()), not at the start of
    // what changed.
    SyncedText::PlaceCarrier carry;
    std::vector<std::pair<qsizetype, std::optional<qsizetype>>> carried; // a caret's two ends are often one
    if (reason == Refresh::Saved) {
        carry = [&](qsizetype at) -> std::optional<qsizetype> {
            if (at < prefix || at > prefix + oldPart.size())
                return std::nullopt;
            for (const auto &[from, to] : std::as_const(carried)) {
                if (from == at)
                    return to;
            }
            const std::optional<std::vector<qsizetype>> mapped = mapPositions(oldPart, newPart, {at - prefix});
            const std::optional<qsizetype> to = mapped ? std::optional(prefix + mapped->front()) : std::nullopt;
            carried.emplace_back(at, to);
            return to;
        };
    }
    QScopedValueRollback writing(m_writing, Writing::Text);
    m_syncedText->replace(prefix, oldPart.size(), newPart, carry);
    textIsWritten();
    ++m_revisions.text;
    m_statements.clear();
    // The typing steps would apply to a text that is no longer there, but
    // for the text a save wrote, which only lays out the text typed: that
    // change is a step of the history too, and undoes as one.
    if (reason != Refresh::Saved)
        m_syncedText->clearUndoHistory();
    m_places.reset();
    locateInBackground(replacement);
}

bool CodeSyncController::knowsPlaces() const
{
    return knowsPlacesIn(m_revisions);
}

void CodeSyncController::locateInBackground(const QString &text)
{
    m_shaping.reset();
    if (!m_file)
        return;
    const quint64 generation = ++m_locateGeneration;
    const model::CSSRulesetList rulesets = m_file->rulesets();
    if (rulesets.size() <= fillPacing.rulesetsPerTurn) {
        readInBackground(generation, m_revisions, text, rulesets, RulesetLocator::Shapes::of(rulesets));
        return;
    }
    // What the search compares with is read from the model on this thread,
    // a slice per turn. A write of the model meanwhile would mix two states
    // of it: then the slices start again, and after a few such restarts
    // (a folder scan elsewhere advances the count all the time) they are
    // read all at once.
    m_shaping = Shaping{generation, model::modelRevision(), 0, m_revisions, text, rulesets, {}};
    m_shaping->shapes.reserve(rulesets.size());
    platform::postToMain(this, [this] { collectShapes(); });
}

void CodeSyncController::collectShapes()
{
    if (!m_shaping || m_shaping->generation != m_locateGeneration)
        return;
    Shaping &shaping = *m_shaping;
    if (model::modelRevision() != shaping.modelRevision && ++shaping.restarts > MostShapingRestarts) {
        shaping.shapes = RulesetLocator::Shapes::of(shaping.rulesets);
    } else {
        if (model::modelRevision() != shaping.modelRevision) {
            shaping.modelRevision = model::modelRevision();
            shaping.shapes.clear();
        }
        const qsizetype end =
            qMin(shaping.shapes.size() + qMax<qsizetype>(1, fillPacing.rulesetsPerTurn), shaping.rulesets.size());
        // Read with at(): the list is shared with the file, and writing it
        // would copy it whole (and leave the places found for a list that
        // is not the file's, which the first merge then frees).
        for (qsizetype i = shaping.shapes.size(); i < end; ++i)
            shaping.shapes.append(*shaping.rulesets.at(i));
    }
    if (shaping.shapes.size() < shaping.rulesets.size()) {
        platform::postToMain(this, [this] { collectShapes(); });
        return;
    }
    const Shaping done = *std::exchange(m_shaping, std::nullopt);
    readInBackground(done.generation, done.revisions, done.text, done.rulesets, done.shapes);
}

void CodeSyncController::readInBackground(quint64 generation, Revisions revisions, const QString &text,
                                          const model::CSSRulesetList &rulesets, const RulesetLocator::Shapes &shapes)
{
    // The parser is a pure function: it reads a copy of the text and the
    // rulesets' selectors and declaration names, and hands back plain
    // values, which apply only if neither the text nor the model changed
    // meanwhile: since revisions, those the text was shown at (the model
    // may have changed while the shapes were read, and the text not).
    auto *watcher = new QFutureWatcher<RulesetLocator::Reading>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [=, this] {
        watcher->deleteLater();
        // Unless a caller that could not wait took what it found already.
        const bool untaken = m_locating && m_locating->generation == generation;
        if (untaken)
            m_locating.reset();
        if (untaken && generation == m_locateGeneration && revisions.model == m_revisions.model && m_file
            && rulesets == m_file->rulesets()) {
            adoptReading(watcher->future().takeResult(), rulesets, revisions.text);
        }
        // An edit typed into a long value before the reading ended finds
        // the value now: the copies its merge makes of the value and of its
        // written block are made on other threads meanwhile. An edit whose
        // merge waited for this reading is merged now, in its statements if
        // the reading allows it, or once those copies had the time a pause
        // in typing gives them.
        if (generation == m_locateGeneration && m_pending) {
            const bool copying = copyAheadForPendingEdit();
            if (m_pending->waitsForReading && copying) {
                m_pending->waitsForReading = false;
                m_parseTimer->start(mergePacing.pauseMs);
            } else if (m_pending->waitsForReading) {
                applyPendingEdit();
            }
        }
        // The reading of a large text left its scratch in another thread's
        // heap. While the text still arrives, the end of that gives it back
        // (giving back holds up every allocation the filling makes).
        if (m_syncedText->length() > fillPacing.atOnceChars && !m_fill)
            platform::returnFreedMemoryInBackground(ReturnMemoryDelayMs);
        // A jump that waited for this search goes now, finding the places
        // itself if the text or the model changed meanwhile.
        if (generation == m_locateGeneration) {
            if (std::function<void()> jump = std::exchange(m_jumpWhenLocated, nullptr))
                jump();
        }
    });
    // Nobody waits for it, mostly: it reads on its own thread alone, and
    // the heaps of the others do not keep the memory it used. A merge that
    // cannot wait runs it here if it has not started, and the window waits
    // for it then: it reads on every idle thread too.
    const QFuture<RulesetLocator::Reading> future = QtConcurrent::run([text, shapes] {
        const bool waitedFor =
            QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        return RulesetLocator::read(
            text, shapes, waitedFor ? model::CSSParser::Threads::IdleToo : model::CSSParser::Threads::CallingOnly);
    });
    m_locating = Locating{future, generation, revisions, rulesets};
    watcher->setFuture(future);
}

void CodeSyncController::adoptReading(RulesetLocator::Reading reading, const model::CSSRulesetList &rulesets,
                                      quint64 textRevision)
{
    // The text as last merged: the edit not merged yet was made in it.
    if (textRevision != (m_pending ? m_pending->textRevision : m_revisions.text))
        return;
    const qsizetype lengthAsMerged =
        wholeText().length() - (m_pending ? m_pending->range.newEnd - m_pending->range.oldEnd : 0);
    // The text was generated from the model and not edited since, so where
    // it reads back into the model's rulesets, in order, the first edit can
    // be read in its statements too, instead of the whole text. Rules it
    // reads that the model does not hold come into the model only with an
    // edit of their statements, as the whole reading would bring them all.
    if (!m_statements.isValid() && reading.alignsWithShapes && model::modelRevision() == m_modelRevisionSeen) {
        m_statements.reset(lengthAsMerged, rulesets.size(), std::move(reading.statementEnds));
    }
    if (m_pending) {
        if (!knowsPlacesIn({textRevision, m_revisions.model}))
            m_places = Places{RulesetLocator(rulesets, std::move(reading.sources)), {textRevision, m_revisions.model}};
    } else if (!knowsPlaces()) {
        setPlaces(RulesetLocator(rulesets, std::move(reading.sources)));
        // A caret that came to rest before the places were known gets its
        // value ready now.
        if (!m_restTimer->isActive())
            getReadyToTypeAtCaret();
    }
}

void CodeSyncController::adoptSearchUnderWay(quint64 textRevision)
{
    // Taken out of the search rather than copied: what it found is then the
    // controller's alone, and the first edit moves it in place instead of
    // copying the rulesets' places and the statement ends whole.
    Locating search = *std::exchange(m_locating, std::nullopt);
    adoptReading(search.future.takeResult(), search.rulesets, textRevision);
}

const CodeSyncController::Locating *CodeSyncController::currentSearch(std::optional<quint64> textRevision) const
{
    const Revisions revisions{textRevision.value_or(m_revisions.text), m_revisions.model};
    return m_locating && m_locating->generation == m_locateGeneration && m_locating->revisions == revisions
        ? &*m_locating
        : nullptr;
}

const RulesetLocator &CodeSyncController::locator()
{
    applyPendingEdit();
    if (const Locating *search = currentSearch();
        !knowsPlaces() && search && m_file && search->rulesets == m_file->rulesets()) {
        // The search under way reads this very text: its result is due sooner
        // than a search of our own would be.
        adoptSearchUnderWay(m_revisions.text);
    }
    m_locating.reset();
    if (!knowsPlaces())
        setPlaces(RulesetLocator::forText(wholeText().all(), m_file ? m_file->rulesets() : model::CSSRulesetList()));
    return m_places->locator;
}

tabs::CodeCaretPlace CodeSyncController::caretPlace()
{
    // Finding the places here would hold the window for as long as reading
    // the whole of a large text takes.
    if (!m_file || (m_fill && !knowsPlaces()))
        return {};
    const RulesetLocator &located = locator();
    return located.placeAt(wholeText(), m_syncedText->selection().start());
}

void CodeSyncController::scheduleJumps()
{
    if (m_jumpRulesetId && m_jumpPropertyId) {
        if (m_lastPositionedPropertyId == m_jumpPropertyId)
            return;
        m_lastPositionedPropertyId = m_jumpPropertyId;
        m_lastPositionedRulesetId =
            m_selectedRuleset ? std::optional<model::RulesetId>(m_selectedRuleset->id()) : std::nullopt;
        QTimer::singleShot(
            JumpDelayMs, this,
            [this, rulesetId = *m_jumpRulesetId, propertyId = *m_jumpPropertyId, moves = m_userCaretMoves] {
                if (moves == m_userCaretMoves)
                    jumpToDeclaration(rulesetId, propertyId);
            });
        return;
    }
    if (m_selectedRuleset && m_lastPositionedRulesetId != m_selectedRuleset->id()) {
        m_lastPositionedRulesetId = m_selectedRuleset->id();
        QTimer::singleShot(JumpDelayMs, this, [this, rulesetId = m_selectedRuleset->id(), moves = m_userCaretMoves] {
            if (moves == m_userCaretMoves)
                jumpToRuleset(rulesetId);
        });
    }
}

void CodeSyncController::jumpToRuleset(const model::RulesetId &rulesetId)
{
    whenLocated([this, rulesetId] {
        if (const std::optional<qsizetype> start = locator().rulesetStart(rulesetId))
            jumpCaret(*start);
    });
}

void CodeSyncController::jumpToDeclaration(const model::RulesetId &rulesetId, const model::DeclarationId &propertyId)
{
    whenLocated([this, rulesetId, propertyId] {
        const RulesetLocator &located = locator();
        if (const std::optional<qsizetype> start = located.declarationLineStart(wholeText(), rulesetId, propertyId))
            jumpCaret(*start);
    });
}

void CodeSyncController::whenLocated(std::function<void()> jump)
{
    // A search of a large text takes a while; the window does not wait for
    // it. A later jump replaces one still waiting.
    const bool searching = !knowsPlaces() && !m_pending
        && (m_shaping.has_value() || (currentSearch() && !currentSearch()->future.isFinished()));
    if (searching) {
        m_jumpWhenLocated = std::move(jump);
        return;
    }
    m_jumpWhenLocated = nullptr;
    jump();
}

void CodeSyncController::jumpCaret(qsizetype offset)
{
    if (m_fill && offset > m_syncedText->length()) {
        m_caretOnArrival = offset;
        return;
    }
    // A later jump replaces one still waiting for its place.
    m_caretOnArrival.reset();
    Q_EMIT caretJumpRequested(offset);
}

} // namespace velorin::code
