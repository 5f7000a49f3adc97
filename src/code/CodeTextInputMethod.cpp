#include "CodeTextView.h"

#include "DocumentText.h"

#include <QInputMethodEvent>

namespace velorin::code {

void CodeTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        qsizetype start = qMin(m_anchor, m_position);
        qsizetype end = qMax(m_anchor, m_position);
        if (!hasSelection() && event->replacementLength() > 0) {
            start = qBound<qsizetype>(0, m_position + event->replacementStart(), m_store.length());
            end = qBound<qsizetype>(start, start + event->replacementLength(), m_store.length());
        }
        m_preedit.clear();
        m_history.endRun();
        applyUserEdit(start, end - start, documentTextOf(commit).text, TypingHistory::Kind::Other);
    }
    m_preedit = event->preeditString();
    m_preeditCursor = m_preedit.size();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = qBound<qsizetype>(0, qsizetype(attribute.start), m_preedit.size());
    }
    syncPreedit();
    viewport()->update();
    event->accept();
}

QVariant CodeTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = m_store.lineAt(m_position);
    const qsizetype lineStart = m_store.lineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect(m_position).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_position - lineStart);
    case Qt::ImAnchorPosition:
        return int(qBound<qsizetype>(0, m_anchor - lineStart, m_store.lineLength(line)));
    case Qt::ImSurroundingText:
        return m_store.line(line).toString();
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
