#include "ComboBox.h"

#include "look/TextFields.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

namespace velorin::canvas {

ComboBox::ComboBox(const QStringList &options, const QString &text, const std::optional<QString> &placeholder,
                   QWidget *parent)
    : QComboBox(parent)
{
    addItems(options);
    // The sheets give the box its width; measuring every choice for a size
    // hint would lay out each selector of the file, however long.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setEditable(true);
    velorin::look::holdWholeText(lineEdit());
    // Return takes the sheet's default button; it never adds a choice.
    setInsertPolicy(QComboBox::NoInsert);
    if (QCompleter *completer = this->completer())
        completer->setCompletionMode(QCompleter::InlineCompletion);
    setCurrentIndex(-1);
    setBoundText(text);
    if (placeholder)
        lineEdit()->setPlaceholderText(*placeholder);
    // Typing, a completion and a picked choice all change the edit text.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &edited) {
        if (!m_updating)
            Q_EMIT textEdited(edited);
    });
}

void ComboBox::setBoundText(const QString &text)
{
    if (currentText() == text)
        return;
    m_updating = true;
    setEditText(text);
    m_updating = false;
}

bool ComboBox::event(QEvent *event)
{
    // Before QWidget::event() turns Tab into a move to the next field.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) && m_onTab) {
            m_onTab();
            return true;
        }
    }
    return QComboBox::event(event);
}

} // namespace velorin::canvas
