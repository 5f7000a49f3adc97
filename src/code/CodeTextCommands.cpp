/*
 * Puts the text view's editing commands behind the system clipboard and a context menu. The menu's
 * entries run the same methods as the keys do, and are enabled from the selection, the undo state
 * and the clipboard at the moment the menu is built. Every removal or insertion here is recorded
 * as TypingHistory::Kind::Other, so it is kept apart from typed text.
 */
#include "CodeTextView.h"

#include "LineFeedText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace velorin::code {

// --- Clipboard -----------------------------------------------------------------

void CodeTextView::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void CodeTextView::cut()
{
    if (!hasSelection())
        return;
    // Copying comes first because the deletion takes away the selection that copy() reads.
    copy();
    deleteSelection(TypingHistory::Kind::Other);
}

void CodeTextView::paste()
{
    insertFromClipboard(QClipboard::Clipboard);
}

void CodeTextView::insertFromClipboard(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    // The clipboard may hold nothing, or only an image; the selection then stays as it is.
    if (!data || !data->hasText())
        return;
    // Line breaks as a file's text has them in the view.
    const QString text = lineFeedTextOf(data->text()).text;
    if (text.isEmpty())
        return;
    // Ends the run of typed keys before inserting, so that undo takes back the paste without them.
    m_document->endTypingRun();
    insertAtCaret(text, TypingHistory::Kind::Other);
}

// --- Context menu --------------------------------------------------------------

QMenu *CodeTextView::createContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("codeTextMenu"));
    const auto add = [&](const QString &text, QKeySequence::StandardKey key, const char *name, bool enabled,
                         void (CodeTextView::*slot)()) {
        QString label = text;
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        // QMenu shows what follows a tab in its shortcut column. This is only a label: the keys
        // themselves are matched in handleCommandKey().
        if (!shortcut.isEmpty())
            label += u'\t' + shortcut;
        QAction *action = menu->addAction(label);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(tr("&Undo"), QKeySequence::Undo, "undoAction", isUndoAvailable(), &CodeTextView::undo);
    add(tr("&Redo"), QKeySequence::Redo, "redoAction", isRedoAvailable(), &CodeTextView::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, "cutAction", hasSelection(), &CodeTextView::cut);
    add(tr("&Copy"), QKeySequence::Copy, "copyAction", hasSelection(), &CodeTextView::copy);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    add(tr("&Paste"), QKeySequence::Paste, "pasteAction", data && data->hasText(), &CodeTextView::paste);
    QAction *remove = menu->addAction(tr("Delete"));
    remove->setObjectName(QStringLiteral("deleteAction"));
    remove->setEnabled(hasSelection());
    connect(remove, &QAction::triggered, this, [this] { deleteSelection(TypingHistory::Kind::Other); });
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, "selectAllAction", !m_store.isEmpty(), &CodeTextView::selectAll);
    return menu;
}

void CodeTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    // popup() returns at once, so the menu has to delete itself when it closes; otherwise each one
    // would live as long as the view, its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace velorin::code
