#pragma once

#include "CodeSyncController.h"
#include "ViewSyncedText.h"

#include "tabs/TabViews.h"
#include "model/CSSFile.h"

#include <QPointer>

#include <memory>

class QProgressBar;

namespace velorin::code {

class CodeTextDocument;
class CodeTextView;

// The code tab: the shown file as CSS text in an editable, coloured,
// line-numbered text view, kept in step with the model both ways by its
// CodeSyncController (see there for how the text and the model follow each
// other). The view itself only shows and forwards:
//
// - The controller follows the document itself, so an edit made in any view
//   of it reaches the model; the text view losing the keyboard focus ends
//   the user's typing.
// - A pending edit is merged at once before a command may read it: when the
//   text view loses the focus or a key with Ctrl, Alt or Meta is pressed (a
//   command such as Save may follow), when the window closes (before it asks
//   about unsaved files) and when the view goes away.
// - While a large text arrives a progress bar shows over the text's lower
//   right corner.
// - A caret jump puts the caret on its place, scrolls it into view and
//   gives the text view the focus.
//
// Links itself to the canvas's CodeCursorBridge (weakly: the bridge reads
// as unlinked once this view is gone).
class CodeEditorView : public tabs::CodeTabView
{
    Q_OBJECT

public:
    explicit CodeEditorView(QWidget *parent = nullptr);
    ~CodeEditorView() override;

    void setInputs(const tabs::CodeTabInputs &inputs) override;

    CodeTextView *textView() const { return m_view; }
    // The text and model sync behind this view; the calls below are its,
    // for those that hold the view.
    CodeSyncController *controller() const { return m_controller; }
    const model::CSSFilePtr &file() const { return m_controller->file(); }
    tabs::CodeCaretPlace caretPlace() { return m_controller->caretPlace(); }
    void applyPendingEdit() { m_controller->applyPendingEdit(); }
    bool isLoading() const { return m_controller->isLoading(); }
    bool knowsPlaces() const { return m_controller->knowsPlaces(); }
    bool readsNextEditInItsStatements() const { return m_controller->readsNextEditInItsStatements(); }
    using FillPacing = CodeSyncController::FillPacing;
    // For every view made afterwards; tests make batches small.
    static void setFillPacing(const FillPacing &pacing) { CodeSyncController::setFillPacing(pacing); }

    // Drops the undo steps of typing; the model's own steps stay.
    void clearUndoHistory();

    // The text as typed, line breaks as "\n", nothing else replaced; while
    // a large text arrives, the part of it in so far.
    QString text() const { return m_syncedText.text(); }

private:
    void showProgress(qsizetype filled, qsizetype total);
    // At the lower right corner of the text, over it.
    void placeProgress();
    void placeCaret(qsizetype offset);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    std::shared_ptr<CodeTextDocument> m_document; // the text, shown by m_view
    CodeTextView *m_view;                         // owned (child)
    QProgressBar *m_progress;                     // owned (child); shown while the text arrives
    ViewSyncedText m_syncedText;                  // m_document as the controller reads and edits it
    CodeSyncController *m_controller;             // owned (child)
    tabs::CodeCursorBridge *m_bridge = nullptr;   // not owned: the canvas's, which outlives the view
    QPointer<QWidget> m_watchedWindow;
};

// What the canvas frame makes the code tab with.
tabs::CodeTabFactory codeTabFactory();

} // namespace velorin::code
