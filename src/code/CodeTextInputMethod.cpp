#include "CodeTextView.h"

#include "LineFeedText.h"
#include "TextMotion.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

namespace velorin::code {

namespace {

// How much of the caret's line an input method is given around the caret,
// either way: enough for any word it may want to complete or correct, and
// the same on a line of megabytes as on a short one.
constexpr qsizetype SurroundingReach = 512;

} // namespace

void CodeTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = lineFeedTextOf(event->commitString()).text;
    if (event->replacementLength() > 0 && !hasSelection()) {
        // The input method replaces text around the caret (a correction):
        // a step of its own, as a paste is.
        const qsizetype start = qBound<qsizetype>(0, m_position + event->replacementStart(), m_store.length());
        const qsizetype end = qBound<qsizetype>(start, start + event->replacementLength(), m_store.length());
        m_preedit.clear();
        m_document->endTypingRun();
        applyUserEdit(characterStartAt(m_store, start),
                      characterStartAt(m_store, end) - characterStartAt(m_store, start), commit,
                      TypingHistory::Kind::Other);
    } else if (!commit.isEmpty() || event->replacementLength() > 0) {
        // What an input method commits is typed text: it continues the
        // typing step before it, as keys do (over a selection it begins one).
        m_preedit.clear();
        insertAtCaret(commit, TypingHistory::Kind::Typing);
    }
    m_preedit = event->preeditString();
    m_preeditCursor = m_preedit.size();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = qBound<qsizetype>(0, qsizetype(attribute.start), m_preedit.size());
    }
    syncPreedit();
    viewport()->update();
    tellInputMethod();
    event->accept();
}

std::pair<qsizetype, qsizetype> CodeTextView::surroundingStretch() const
{
    const qsizetype line = m_store.lineAt(m_position);
    const qsizetype lineStart = m_store.lineStart(line);
    const qsizetype lineEnd = lineStart + m_store.lineLength(line);
    // Its ends fall between characters, never inside one.
    const qsizetype start = characterStartAt(m_store, qMax(lineStart, m_position - SurroundingReach));
    const qsizetype end = characterStartAt(m_store, qMin(lineEnd, m_position + SurroundingReach));
    return {start, qMax(end, m_position)};
}

void CodeTextView::tellInputMethod()
{
    // Only the focus widget's input method listens; it asks again for what
    // it needs (where the caret is, the text around it).
    if (hasFocus())
        updateMicroFocus(Qt::ImQueryInput);
}

QVariant CodeTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect(m_position).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_position - surroundingStretch().first);
    case Qt::ImAnchorPosition: {
        const auto [start, end] = surroundingStretch();
        return int(qBound(start, m_anchor, end) - start);
    }
    case Qt::ImSurroundingText: {
        const auto [start, end] = surroundingStretch();
        return m_store.text(start, end - start);
    }
    case Qt::ImTextBeforeCursor: {
        const qsizetype start = surroundingStretch().first;
        return m_store.text(start, m_position - start);
    }
    case Qt::ImTextAfterCursor: {
        const qsizetype end = surroundingStretch().second;
        return m_store.text(m_position, end - m_position);
    }
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    case Qt::ImReadOnly:
        return false;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace velorin::code
