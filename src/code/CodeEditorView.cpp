#include "CodeEditorView.h"

#include "CodeTextView.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QThreadPool>
#include <QVBoxLayout>

namespace velorin::code {

CodeEditorView::CodeEditorView(QWidget *parent)
    : tabs::CodeTabView(parent)
    , m_document(std::make_shared<CodeTextDocument>())
    , m_view(new CodeTextView(m_document, this))
    , m_progress(new QProgressBar(this))
    , m_syncedText(m_document.get(), m_view)
    , m_controller(new CodeSyncController(&m_syncedText, this))
{
    // Over the text's lower right corner rather than beside it, so that the
    // text keeps its width while it arrives.
    m_progress->setRange(0, 1000);
    m_progress->setFormat(tr("Loading\u2026 %p%"));
    m_progress->setAccessibleName(tr("Loading"));
    m_progress->hide();
    connect(m_view, &CodeTextView::commandMayRun, m_controller, &CodeSyncController::applyPendingEdit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    m_view->setAccessibleName(tr("Code"));

    connect(m_view, &CodeTextView::editingEnded, m_controller, &CodeSyncController::endEditing);
    connect(m_view, &CodeTextView::selectionChanged, m_controller, &CodeSyncController::caretMoved);
    m_view->installEventFilter(this);
    connect(m_controller, &CodeSyncController::fillProgressed, this, &CodeEditorView::showProgress);
    connect(m_controller, &CodeSyncController::fillFinished, m_progress, &QWidget::hide);
    connect(m_controller, &CodeSyncController::caretJumpRequested, this, &CodeEditorView::placeCaret);
}

CodeEditorView::~CodeEditorView()
{
    // What was typed in the last turn still goes into the file.
    m_controller->applyPendingEdit();
    // The text view outlives this part of the object and loses the focus
    // while it is destroyed; the controller's synced text goes before it.
    m_view->disconnect(this);
    m_view->disconnect(m_controller);
    m_syncedText.stopFollowing();
    m_view->removeEventFilter(this);
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // The text goes last on another thread: letting go of a large text's
    // chunks and of the characters they point into holds the window for
    // tens of milliseconds. Nothing but the view and this object hold it
    // (the controller's synced text only points to it, and reads nothing
    // from here on).
    delete m_view;
    QThreadPool::globalInstance()->start(
        [document = std::exchange(m_document, nullptr)]() mutable { document.reset(); });
}

void CodeEditorView::setInputs(const tabs::CodeTabInputs &inputs)
{
    if (inputs.cursorBridge && inputs.cursorBridge != m_bridge) {
        m_bridge = inputs.cursorBridge;
        m_bridge->link(
            this, [this] { return caretPlace(); }, [this] { clearUndoHistory(); });
    }
    m_controller->setUndoManager(inputs.undoManager);
    m_controller->setFile(inputs.file);
    m_controller->setJumpTargets(inputs.selectedRuleset, inputs.variableJumpRulesetId, inputs.variableJumpPropertyId);
}

void CodeEditorView::clearUndoHistory()
{
    m_view->clearUndoHistory();
}

void CodeEditorView::showProgress(qsizetype filled, qsizetype total)
{
    m_progress->setValue(int(1000 * double(filled) / double(total)));
    if (m_progress->isHidden()) {
        placeProgress();
        m_progress->show();
        m_progress->raise();
    }
}

void CodeEditorView::resizeEvent(QResizeEvent *event)
{
    tabs::CodeTabView::resizeEvent(event);
    placeProgress();
}

void CodeEditorView::placeProgress()
{
    const QSize hint = m_progress->sizeHint();
    const int barWidth = qMin(width(), qMax(hint.width(), 200));
    const int right = m_view->viewport()->geometry().right() + 1;
    m_progress->setGeometry(qMax(0, right - barWidth), height() - hint.height(), barWidth, hint.height());
}

void CodeEditorView::placeCaret(qsizetype offset)
{
    m_view->setSelection(offset, offset);
    m_view->ensureCaretVisible();
    m_view->setFocus(Qt::OtherFocusReason);
}

void CodeEditorView::showEvent(QShowEvent *event)
{
    tabs::CodeTabView::showEvent(event);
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
        m_controller->applyPendingEdit();
    // Keys and clicks that reach the text put the caret where the user wants
    // it (a shortcut goes to the window before it reaches the text).
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
            case Qt::Key_AltGr:
                break;
            default:
                m_controller->userTookCaret();
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::InputMethod:
            m_controller->userTookCaret();
            break;
        default:
            break;
        }
    }
    return tabs::CodeTabView::eventFilter(watched, event);
}

tabs::CodeTabFactory codeTabFactory()
{
    return [](QWidget *parent) -> tabs::CodeTabView * { return new CodeEditorView(parent); };
}

} // namespace velorin::code
