#include "CodeEditorView.h"

#include "CodeHighlighter.h"
#include "CodeTextEdit.h"
#include "RulesetMerge.h"

#include "model/CSSParser.h"
#include "model/ModelRevision.h"
#include "platform/Text.h"

#include <QFutureWatcher>
#include <QScopedValueRollback>
#include <QtConcurrent/QtConcurrentRun>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace velorin::code {

namespace {

constexpr int JumpDelayMs = 50;
// After a merge that took longer than this, the next waits for a pause in
// typing.
constexpr qint64 CheapMergeNs = 4'000'000;
constexpr int PauseMs = 120;
constexpr qint64 LongestWaitMs = 1000;

} // namespace

CodeEditorView::CodeEditorView(QWidget *parent)
    : canvas::CodeTabView(parent)
    , m_edit(new CodeTextEdit(this))
    , m_highlighter(new CodeHighlighter(m_edit, m_edit->appearance()))
    , m_parseTimer(new QTimer(this))
{
    m_parseTimer->setSingleShot(true);
    connect(m_parseTimer, &QTimer::timeout, this, &CodeEditorView::applyPendingEdit);
    connect(m_edit, &CodeTextEdit::commandMayRun, this, &CodeEditorView::applyPendingEdit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    setFocusProxy(m_edit);
    m_edit->setAccessibleName(tr("Code"));

    connect(m_edit->document(), &QTextDocument::contentsChange, this, &CodeEditorView::onContentsChange);
    connect(m_edit, &CodeTextEdit::editingEnded, this, [this] { m_userIsEditing = false; });
    connect(m_edit, &CodeTextEdit::appearanceChanged, this,
            [this] { m_highlighter->setAppearance(m_edit->appearance()); });
}

CodeEditorView::~CodeEditorView()
{
    // What was typed in the last turn still goes into the file.
    applyPendingEdit();
    // The text view outlives this part of the object and loses the focus
    // while it is destroyed.
    m_edit->disconnect(this);
    m_edit->document()->disconnect(this);
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

void CodeEditorView::setInputs(const canvas::CodeTabInputs &inputs)
{
    if (inputs.cursorBridge && inputs.cursorBridge != m_bridge) {
        m_bridge = inputs.cursorBridge;
        m_bridge->link(
            this, [this] { return caretPlace(); }, [this] { clearUndoHistory(); });
    }
    m_history.setUndoManager(inputs.undoManager);
    m_selectedRuleset = inputs.selectedRuleset;
    m_jumpRulesetId = inputs.variableJumpRulesetId;
    m_jumpPropertyId = inputs.variableJumpPropertyId;
    if (inputs.file != m_file)
        showFile(inputs.file);
    scheduleJumps();
}

void CodeEditorView::showFile(const model::CSSFilePtr &file)
{
    // Edits typed so far belong to the file shown until now.
    applyPendingEdit();
    m_history.close();
    disconnect(m_fileChanged);
    disconnect(m_fileReverted);
    m_file = file;
    m_userIsEditing = false;
    m_locator.reset();
    m_statements.clear();
    m_ownModelRevision = model::modelRevision();
    fillDocument(m_file ? m_file->generateCSS() : QString());
    if (!m_file)
        return;
    m_fileChanged = connect(m_file.get(), &model::CSSFile::changed, this, &CodeEditorView::onFileChanged);
    // A revert throws the edits away, also those being typed.
    m_fileReverted = connect(m_file.get(), &model::CSSFile::reverted, this, [this] {
        m_history.close();
        m_editPending = false;
        m_pendingTextEdit.reset();
        m_statements.clear();
        m_parseTimer->stop();
        m_userIsEditing = false;
        ++m_modelChanges;
        refreshText(true);
    });
}

void CodeEditorView::fillDocument(const QString &generated)
{
    QScopedValueRollback applying(m_applyingContent, true);
    ++m_textRevision;
    m_mergedTextRevision = m_textRevision; // the model is this text
    // The document keeps every character but a carriage return and a
    // paragraph separator, which it takes as line breaks. Where it keeps
    // them all, the text is known before the document is filled, and the
    // rulesets' places are found in it on another thread meanwhile.
    const bool keptAsIs = !generated.contains(u'\r') && !generated.contains(QChar::ParagraphSeparator);
    if (keptAsIs) {
        m_shadow = generated;
        locateInBackground();
    }
    QTextDocument *document = m_edit->document();
    // The gutter and the scroll bar take their room while the document is
    // empty: every change of the text's width once the text is in lays out
    // each of its lines again, which on a large text costs more than
    // filling it.
    document->clear();
    m_edit->prepareForLines(int(generated.count(u'\n')) + 1);
    // The document's own filling, without the text view's pass that gives
    // every character its format.
    document->setPlainText(generated);
    m_edit->setTextCursor(QTextCursor(document));
    if (!keptAsIs) {
        m_shadow = text();
        locateInBackground();
    }
    // Undo must never bring one file's text into another.
    document->clearUndoRedoStacks();
}

QString CodeEditorView::text() const
{
    // toPlainText() would turn no-break spaces into spaces.
    QString text = m_edit->document()->toRawText();
    QChar *chars = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (chars[i] == QChar::ParagraphSeparator)
            chars[i] = u'\n';
    }
    return text;
}

QString CodeEditorView::documentText(int position, int count) const
{
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(position);
    cursor.setPosition(position + count, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    QChar *chars = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (chars[i] == QChar::ParagraphSeparator)
            chars[i] = u'\n';
    }
    return text;
}

void CodeEditorView::onContentsChange(int position, int removed, int added)
{
    // The view's own writes set the shadow themselves.
    if (m_applyingContent)
        return;
    // The document's own end mark is not part of the text.
    const int length = m_edit->document()->characterCount() - 1;
    const int end = qMin(position + added, length);
    const QString inserted = position < end ? documentText(position, end - position) : QString();
    if (position > m_shadow.size()) {
        m_shadow = text(); // not expected: the shadow lost track; start again
        m_statements.clear();
    }
    const qsizetype shadowEnd = qMin<qsizetype>(position + removed, m_shadow.size());
    if (removed == added && QStringView(m_shadow).sliced(position, shadowEnd - position) == inserted)
        return; // colours only
    m_shadow.replace(position, shadowEnd - position, inserted);
    if (m_pendingTextEdit)
        m_pendingTextEdit->add(position, shadowEnd - position, inserted.size());
    else
        m_pendingTextEdit = TextEdit::replacing(position, shadowEnd - position, inserted.size());
    ++m_textRevision;
    m_userIsEditing = true;
    if (!m_editPending) {
        m_editPending = true;
        m_pendingSince.start();
    }
    // Each keystroke of a burst moves the merge on, but not for ever.
    if (m_parseTimer->isActive() && m_pendingSince.elapsed() >= LongestWaitMs)
        return;
    const qint64 expectedNs = m_statements.isValid() ? m_lastPieceNs : m_lastWholeNs;
    m_parseTimer->start(expectedNs > CheapMergeNs ? PauseMs : 0);
}

void CodeEditorView::applyPendingEdit()
{
    if (!m_editPending)
        return;
    m_editPending = false;
    m_parseTimer->stop();
    const std::optional<TextEdit> edit = std::exchange(m_pendingTextEdit, std::nullopt);
    if (!m_file)
        return;
    const BeforeChange beforeChange = m_history.beforeMerge(m_file);
    QElapsedTimer cost;
    cost.start();
    if (edit && mergePiece(*edit, beforeChange)) {
        m_lastPieceNs = cost.nsecsElapsed();
    } else {
        mergeWhole(beforeChange);
        m_lastWholeNs = cost.nsecsElapsed();
        m_lastPieceNs = 0;
    }
    m_mergedTextRevision = m_textRevision;
    m_file->markChanged();
}

bool CodeEditorView::mergePiece(const TextEdit &edit, const BeforeChange &beforeChange)
{
    // The table tells what the model holds only while nothing but this
    // view's merges wrote it.
    if (!m_statements.isValid() || model::modelRevision() != m_ownModelRevision
        || m_file->rulesets().size() != m_statements.rulesetCount()) {
        return false;
    }
    std::optional<StatementTable::Piece> piece = m_statements.read(m_shadow, edit);
    if (!piece)
        return false;
    const bool locatorFollows =
        m_locator && m_locatorTextRevision == m_mergedTextRevision && m_locatorModelChanges == m_modelChanges;
    {
        QScopedValueRollback merging(m_merging, true);
        code::mergePiece(*m_file, *piece, beforeChange);
    }
    m_ownModelRevision = model::modelRevision();
    if (locatorFollows) {
        m_locator->takePiece(m_file->rulesets(), piece->firstRuleset, piece->oldRulesetEnd,
                             std::move(piece->parsed.sources), piece->textStart,
                             piece->newTextEnd - piece->oldTextEnd);
        m_locatorTextRevision = m_textRevision;
        m_locatorModelChanges = m_modelChanges;
    }
    m_statements.take(*piece);
    return true;
}

void CodeEditorView::mergeWhole(const BeforeChange &beforeChange)
{
    const QString current = m_shadow;
    model::CSSParser::ParseWithSources parsed = model::CSSParser::parseFullWithSources(current);
    {
        QScopedValueRollback merging(m_merging, true);
        mergeParse(*m_file, std::move(parsed.result), beforeChange);
    }
    m_ownModelRevision = model::modelRevision();
    m_locator = RulesetLocator(m_file->rulesets(), std::move(parsed.sources));
    m_locatorTextRevision = m_textRevision;
    m_locatorModelChanges = m_modelChanges;
    m_statements.reset(current.size(), m_file->rulesets().size(), std::move(parsed.statementEnds));
}

void CodeEditorView::showEvent(QShowEvent *event)
{
    canvas::CodeTabView::showEvent(event);
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

bool CodeEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // Before the window asks about unsaved files.
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        applyPendingEdit();
    return canvas::CodeTabView::eventFilter(watched, event);
}

void CodeEditorView::onFileChanged()
{
    if (m_merging)
        return;
    // Something may have written the model since this view last did (the
    // count also moves when a parse elsewhere advanced the revision: then
    // the places are found again, which is only slower).
    if (model::modelRevision() != m_ownModelRevision) {
        ++m_modelChanges;
        m_ownModelRevision = model::modelRevision();
        // The next edit is read whole, so that the model is the text's
        // again everywhere, not only in the edit's piece.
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
        refreshText(false);
    });
}

void CodeEditorView::refreshText(bool evenWhileEditing)
{
    if (!m_file || (m_userIsEditing && !evenWhileEditing))
        return;
    const QString generated = m_file->generateCSS();
    if (platform::canonicallyEqual(m_shadow, generated))
        return;
    replaceText(generated);
}

void CodeEditorView::replaceText(const QString &replacement)
{
    const QString current = m_shadow;
    // Only the part that differs is replaced, so the caret and the scroll
    // position stay where the text around them did not change.
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(current.size(), replacement.size());
    while (prefix < shorter && current[prefix] == replacement[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && current[current.size() - 1 - suffix] == replacement[replacement.size() - 1 - suffix]) {
        ++suffix;
    }
    QScopedValueRollback applying(m_applyingContent, true);
    QTextCursor cursor(m_edit->document());
    cursor.beginEditBlock();
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
    cursor.insertText(replacement.sliced(prefix, replacement.size() - suffix - prefix));
    cursor.endEditBlock();
    m_shadow = text();
    ++m_textRevision;
    m_mergedTextRevision = m_textRevision; // the model is this text
    m_statements.clear();
    // The typing steps would apply to a text that is no longer there.
    m_edit->document()->clearUndoRedoStacks();
    m_locator.reset();
    locateInBackground();
}

bool CodeEditorView::knowsPlaces() const
{
    return m_locator && m_locatorTextRevision == m_textRevision
        && m_locatorModelChanges == m_modelChanges;
}

void CodeEditorView::locateInBackground()
{
    if (!m_file)
        return;
    // The parser is a pure function: it reads a copy of the text and the
    // rulesets' selectors and declaration names, and hands back plain
    // values, which apply only if neither the text nor the model changed
    // meanwhile.
    const quint64 generation = ++m_locateGeneration;
    const quint64 textRevision = m_textRevision;
    const quint64 modelChanges = m_modelChanges;
    const model::CSSRulesetList rulesets = m_file->rulesets();
    auto *watcher = new QFutureWatcher<RulesetLocator::Reading>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [=, this] {
        watcher->deleteLater();
        if (m_locating && m_locating->generation == generation)
            m_locating.reset();
        if (generation != m_locateGeneration || textRevision != m_textRevision || modelChanges != m_modelChanges
            || rulesets != m_file->rulesets()) {
            return;
        }
        adoptReading(watcher->result(), rulesets);
    });
    const QFuture<RulesetLocator::Reading> future = QtConcurrent::run(
        [text = m_shadow, shapes = RulesetLocator::shapesOf(rulesets)] { return RulesetLocator::read(text, shapes); });
    m_locating = Locating{future, generation, textRevision, modelChanges, rulesets};
    watcher->setFuture(future);
}

void CodeEditorView::adoptReading(RulesetLocator::Reading reading, const model::CSSRulesetList &rulesets)
{
    // The text was generated from the model and not edited since, so where
    // it reads back into the model's very rulesets the first edit can be
    // read in its piece too, instead of the whole text.
    if (!m_statements.isValid() && !m_editPending && reading.readsAsShapes
        && model::modelRevision() == m_ownModelRevision) {
        m_statements.reset(m_shadow.size(), rulesets.size(), std::move(reading.statementEnds));
    }
    if (!knowsPlaces()) {
        m_locator = RulesetLocator(rulesets, std::move(reading.sources));
        m_locatorTextRevision = m_textRevision;
        m_locatorModelChanges = m_modelChanges;
    }
}

const RulesetLocator &CodeEditorView::locator()
{
    applyPendingEdit();
    if (!knowsPlaces() && m_locating && m_locating->generation == m_locateGeneration
        && m_locating->textRevision == m_textRevision && m_locating->modelChanges == m_modelChanges && m_file
        && m_locating->rulesets == m_file->rulesets()) {
        // The search under way reads this very text: its result is due sooner
        // than a search of our own would be.
        adoptReading(m_locating->future.result(), m_locating->rulesets);
    }
    m_locating.reset();
    if (!knowsPlaces()) {
        m_locator = RulesetLocator::forText(m_shadow, m_file ? m_file->rulesets() : model::CSSRulesetList());
        m_locatorTextRevision = m_textRevision;
        m_locatorModelChanges = m_modelChanges;
    }
    return *m_locator;
}

canvas::CodeCaretPlace CodeEditorView::caretPlace()
{
    if (!m_file)
        return {};
    const RulesetLocator &located = locator();
    return located.placeAt(m_shadow, m_edit->textCursor().selectionStart());
}

void CodeEditorView::clearUndoHistory()
{
    m_edit->document()->clearUndoRedoStacks();
}

void CodeEditorView::scheduleJumps()
{
    if (m_jumpRulesetId && m_jumpPropertyId) {
        if (m_lastPositionedPropertyId == m_jumpPropertyId)
            return;
        m_lastPositionedPropertyId = m_jumpPropertyId;
        m_lastPositionedRulesetId =
            m_selectedRuleset ? std::optional<canvas::RulesetId>(m_selectedRuleset->id()) : std::nullopt;
        QTimer::singleShot(JumpDelayMs, this, [this, rulesetId = *m_jumpRulesetId, propertyId = *m_jumpPropertyId] {
            jumpToDeclaration(rulesetId, propertyId);
        });
        return;
    }
    if (m_selectedRuleset && m_lastPositionedRulesetId != m_selectedRuleset->id()) {
        m_lastPositionedRulesetId = m_selectedRuleset->id();
        QTimer::singleShot(JumpDelayMs, this, [this, rulesetId = m_selectedRuleset->id()] { jumpToRuleset(rulesetId); });
    }
}

void CodeEditorView::jumpToRuleset(const canvas::RulesetId &rulesetId)
{
    if (const std::optional<qsizetype> start = locator().rulesetStart(rulesetId))
        placeCaret(*start);
}

void CodeEditorView::jumpToDeclaration(const canvas::RulesetId &rulesetId, const canvas::PropertyId &propertyId)
{
    const RulesetLocator &located = locator();
    if (const std::optional<qsizetype> start = located.declarationLineStart(m_shadow, rulesetId, propertyId))
        placeCaret(*start);
}

void CodeEditorView::placeCaret(qsizetype offset)
{
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(int(offset));
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    m_edit->setFocus(Qt::OtherFocusReason);
}

canvas::CodeTabFactory codeTabFactory()
{
    return [](QWidget *parent) -> canvas::CodeTabView * { return new CodeEditorView(parent); };
}

} // namespace velorin::code
