#include "CardRenameField.h"

#include "CanvasController.h"

#include "look/Palette.h"
#include "look/TextFields.h"
#include "platform/FocusReasons.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLineEdit>

namespace velorin::canvas {

CardRenameField::CardRenameField(CanvasController *controller, QAbstractScrollArea *column)
    : m_controller(controller)
    , m_column(column)
{
}

CardRenameField::~CardRenameField()
{
    if (m_editor)
        m_editor->removeEventFilter(this);
}

QLineEdit *CardRenameField::editor() const
{
    return m_editor;
}

bool CardRenameField::isEditing(const model::RulesetId &id) const
{
    return m_editor && m_id == id;
}

bool CardRenameField::sync(const std::optional<model::RulesetId> &shownEdit, const QFont &font)
{
    if (m_editor && m_id != shownEdit)
        drop();
    if (!shownEdit)
        return false;
    const CanvasState &state = m_controller->state();
    if (m_editor) {
        // A change from elsewhere; the field's own edits are already there.
        if (m_editor->text() != state.editingRulesetText)
            m_editor->setText(state.editingRulesetText);
        return false;
    }

    const model::RulesetId id = *shownEdit;
    auto *editor = new QLineEdit(m_column->viewport());
    editor->setObjectName(u"selectorEditor"_qs);
    velorin::look::holdWholeText(editor);
    editor->setFrame(false);
    editor->setTextMargins(0, 0, 0, 0);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setPlaceholderText(tr("selector"));
    editor->setFont(font);
    editor->setText(state.editingRulesetText);
    // Each field writes and commits only its own ruleset's edit.
    connect(editor, &QLineEdit::textEdited, this, [this, id](const QString &text) {
        if (m_controller->state().editingRulesetId == id)
            m_controller->modifyState([&text](CanvasState &canvas) { canvas.editingRulesetText = text; });
    });
    // A refused text stays in the open field for correction, with the
    // reason shown under it.
    connect(editor, &QLineEdit::returnPressed, this, [this, id] {
        if (m_controller->commitRenameRuleset(id) == EditResult::Refused)
            velorin::look::showRefusal(m_editor, velorin::look::structureRefusal());
    });
    editor->installEventFilter(this);
    m_editor = editor;
    m_id = id;
    return true;
}

void CardRenameField::place(const QRect &rect, const QColor &textColor)
{
    m_editor->setGeometry(rect);
    QPalette colors = m_editor->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, textColor);
    colors.setColor(QPalette::PlaceholderText, velorin::look::withAlpha(textColor, 0.45));
    m_editor->setPalette(colors);
}

void CardRenameField::open()
{
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_column->viewport()->update();
}

void CardRenameField::drop()
{
    QLineEdit *editor = m_editor;
    m_editor = nullptr;
    m_id.reset();
    if (!editor)
        return;
    // Gone from here on: its focus-out, signals and text no longer count.
    editor->removeEventFilter(this);
    editor->disconnect(this);
    if (editor->hasFocus())
        m_column->setFocus(Qt::OtherFocusReason);
    editor->hide();
    // It may be in the middle of handling the key that ended the edit.
    editor->deleteLater();
    m_column->viewport()->update();
}

bool CardRenameField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor || !m_id)
        return QObject::eventFilter(watched, event);
    const model::RulesetId id = *m_id;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_controller->cancelRulesetEdit(id);
            return true;
        }
        break;
    case QEvent::FocusOut:
        // Its own menu, or another window in front, leave the edit open.
        // Left for elsewhere with a refused text, the field closes with the
        // old name back, the reason shown where it was: an open field that
        // has lost the keyboard would hold the canvas's keys until found.
        if (platform::leavesField(static_cast<QFocusEvent *>(event)->reason())
            && m_controller->commitRenameRuleset(id) == EditResult::Refused) {
            velorin::look::showRefusal(m_editor, velorin::look::structureRefusal());
            m_controller->cancelRulesetEdit(id);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velorin::canvas
