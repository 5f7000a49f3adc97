#include "ComboBox.h"

#include "look/PaintedItemAccessible.h"
#include "look/TextFields.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

namespace velorin::canvas {

namespace {

// What assistive technology reads of the box: a combo box whose value is
// its text, holding its list of choices and its text field. Qt's own
// interface says "focused" on the box and on its field at once (the box is
// the field's focus proxy); here the field alone says so, since it takes
// the keys and is the box's focus child, the node a screen reader is told
// of.
class ComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit ComboBoxAccessible(ComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    int childCount() const override { return 2; }
    QAccessibleInterface *child(int index) const override
    {
        switch (index) {
        case 0:
            return QAccessible::queryAccessibleInterface(box()->view());
        case 1:
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        default:
            return nullptr;
        }
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *focusChild() const override { return box()->hasFocus() ? child(1) : nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        state.editable = true;
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    ComboBox *box() const { return static_cast<ComboBox *>(widget()); }
};

} // namespace

ComboBox::ComboBox(const QStringList &options, const QString &text, const std::optional<QString> &placeholder,
                   QWidget *parent)
    : QComboBox(parent)
{
    look::accessibility::installInterface<ComboBox, ComboBoxAccessible>();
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
