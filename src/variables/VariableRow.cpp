/*
 * Shows one variable as a row whose name and value can be edited in place. m_entry holds the
 * stored texts, while m_localName and m_localValue hold what is being typed or picked. The row
 * paints its texts itself and shows a line edit over one only while it is edited; the event filter
 * on both fields turns keys and focus changes into commits, cancels and steps to other fields.
 * Changes go out through the callbacks, which live() cuts off once finish() has run.
 */
#include "VariableRow.h"

#include "VariableRowLook.h"

#include "model/Color.h"
#include "pickers/CSSColorPicker.h"
#include "look/TextFields.h"
#include "platform/FocusReasons.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "properties/AutocompleteField.h"
#include "look/Palette.h"
#include "look/ShownText.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include <limits>
#include <utility>

namespace velorin::variables {

namespace {

constexpr int focusDelayMs = 50;

// The field is frameless and transparent, so the row's painted background shows through. It starts
// hidden, until the row opens it for editing.
QLineEdit *makeField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    // Not cut at a line edit's default 32,767 characters: a value can be
    // megabytes long.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setFont(rowLook::monospacedBody());
    field->setTextMargins(0, 0, 0, 0);
    field->setStyleSheet(u"QLineEdit { background: transparent; border: none; padding: 0px; }"_qs);
    field->hide();
    return field;
}

bool isColor(const QString &value)
{
    return model::Color::fromCssString(value).has_value();
}

} // namespace

// The value field is still empty after construction and gets its text from setLocalValue(), for
// instance when it opens. syncSwatch() comes last because it lays out the row, which needs both
// fields.
VariableRow::VariableRow(const VariableEntry &entry, Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_callbacks(std::move(callbacks))
    , m_localName(entry.name)
    , m_localValue(entry.value)
{
    setObjectName(u"variableRow"_qs);
    setFocusPolicy(Qt::NoFocus);
    m_nameField = makeField(tr("--name"), this);
    m_nameField->setObjectName(u"variableNameField"_qs);
    m_nameField->setAccessibleName(tr("Variable name"));
    m_valueField = makeField(tr("value"), this);
    m_valueField->setObjectName(u"variableValueField"_qs);
    m_valueField->setAccessibleName(tr("Variable value"));
    m_nameField->installEventFilter(this);
    m_valueField->installEventFilter(this);
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString &text) { m_localName = text; });
    connect(m_valueField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_localValue = text;
        syncSwatch();
        update();
    });
    syncSwatch();
    updateAccessibleName();
}

VariableRow::~VariableRow()
{
    // The fields outlive this part of the row while it is destroyed.
    m_nameField->removeEventFilter(this);
    m_valueField->removeEventFilter(this);
}

// After finish() this gives an empty set, so each test such as live().onChange fails and nothing
// is called. Ask live() again for every call instead of keeping the reference, since a callback
// may itself finish the row.
const VariableRow::Callbacks &VariableRow::live() const
{
    static const Callbacks none;
    return m_finished ? none : m_callbacks;
}

// Stores an open value a last time and then goes silent. The order matters: once m_finished is
// set, live() no longer offers onChange. A name still being typed is not passed on. Without the
// filters, a later loss of focus commits nothing more.
void VariableRow::finish()
{
    if (m_editingValue) {
        const QString value = platform::trimmedSpaces(m_localValue).toString();
        if (!value.isEmpty() && live().onChange && !live().onChange(value))
            velorin::look::showRefusal(m_valueField, velorin::look::structureRefusal(m_entry.name));
    }
    m_finished = true;
    m_nameField->removeEventFilter(this);
    m_valueField->removeEventFilter(this);
}

// The height is the one the delegate reports for a variable row.
QSize VariableRow::sizeHint() const
{
    return {320, rowLook::rowPitch};
}

// Takes over new stored texts without overwriting a field that is being edited. If the value
// becomes blue while the user has typed gre, m_entry holds blue, the field keeps gre, and Escape
// then brings up blue.
void VariableRow::setEntry(const VariableEntry &entry)
{
    const VariableEntry old = std::exchange(m_entry, entry);
    if (old.value != entry.value && !m_editingValue)
        setLocalValue(entry.value);
    if (old.name != entry.name && !m_renaming)
        m_localName = entry.name;
    updateAccessibleName();
    update();
}

void VariableRow::updateAccessibleName()
{
    setAccessibleName(m_entry.name + u": "_qs + velorin::look::shownLine(m_entry.value));
}

void VariableRow::setShowsFocusFrame(bool shows)
{
    if (shows == m_showsFocusFrame)
        return;
    m_showsFocusFrame = shows;
    update();
}

// Lets listeners to focusLeaving place the focus first and clears it only if the field still has
// it. Done before a field is hidden, because Qt moves the focus of a widget hidden with it to the
// next one in the tab order.
void VariableRow::releaseFocus(QLineEdit *field)
{
    if (!field->hasFocus())
        return;
    Q_EMIT focusLeaving(FocusExit::Close);
    if (field->hasFocus())
        field->clearFocus();
}

// True when a listener really took the focus away. On false the event filter lets the key go on to
// the field.
bool VariableRow::tabOut(QLineEdit *field, FocusExit exit)
{
    Q_EMIT focusLeaving(exit);
    return !field->hasFocus();
}

void VariableRow::setRenamingName(bool renaming)
{
    if (renaming == m_renaming)
        return;
    // Set before any focus change or signal, so that a call coming back in with the same state
    // returns at the check above.
    m_renaming = renaming;
    if (renaming) {
        // Whatever an abandoned rename left is dropped.
        m_localName = m_entry.name;
        m_nameField->setText(m_localName);
        m_nameField->show();
        m_nameField->setFocus(Qt::OtherFocusReason);
        m_nameField->selectAll();
    } else {
        // The focus goes before the field is hidden; see releaseFocus().
        releaseFocus(m_nameField);
        m_nameField->hide();
    }
    update();
    Q_EMIT editingChanged();
}

// Only asks for a rename; the name field itself opens in setRenamingName(). live() is asked anew
// after onSelect, which may have finished the row.
void VariableRow::tapName()
{
    if (live().onSelect)
        live().onSelect();
    if (live().onBeginRename)
        live().onBeginRename();
}

void VariableRow::tapValue()
{
    if (live().onSelect)
        live().onSelect();
    openValueField();
}

// Tab needs the keyboard in the field at once, not after the delay, so the focus is set here as
// well; the delayed request then finds it already there.
void VariableRow::tabIntoValue()
{
    tapValue();
    if (m_editingValue)
        m_valueField->setFocus(Qt::TabFocusReason);
}

void VariableRow::openValueField()
{
    // Editing starts from the stored value, not from what an earlier edit left behind.
    setLocalValue(m_entry.value);
    setEditingValue(true);
    focusValueFieldSoon();
}

void VariableRow::focusValueFieldSoon()
{
    platform::postToMain(this, focusDelayMs, [this] {
        // Checked again because the field may have been closed during the delay.
        if (m_editingValue)
            m_valueField->setFocus(Qt::OtherFocusReason);
    });
}

// Ends a rename from the name field and goes on to the value. Blank text cancels. The two dashes
// are added when missing, so gap becomes --gap, while a bare -- stays at 2 characters and cancels
// as too short.
void VariableRow::commitRenameAndEditValue()
{
    QString name = platform::trimmedSpaces(m_localName).toString();
    if (name.isEmpty()) {
        if (live().onCancelRename)
            live().onCancelRename();
        return;
    }
    if (!name.startsWith(u"--"))
        name.prepend(u"--");
    if (name.size() < 3) {
        if (live().onCancelRename)
            live().onCancelRename();
        return;
    }
    // The value field counts as open before the list hears of the rename,
    // so that the end of rename mode it answers with does not close the row.
    const bool wasEditingValue = m_editingValue;
    const QString previousValue = m_localValue;
    m_editingValue = true;
    setLocalValue(m_entry.value);
    // Without an onRename callback the name counts as accepted.
    const bool accepted = !live().onRename || live().onRename(name);
    if (!accepted) {
        // Back to the state before the attempt. The name field stays open with the typed text, so
        // it can be corrected.
        m_editingValue = wasEditingValue;
        setLocalValue(previousValue);
        velorin::look::showRefusal(m_nameField,
                                   tr("Not renamed: a variable\u2019s name is \u201c--\u201d and more, without "
                                      "spaces, \u201c;\u201d, \u201c:\u201d, braces, brackets, quotes or comment "
                                      "marks."));
        return;
    }
    // Reset so that setEditingValue() sees a change; with the flag still true it would return at
    // once and never show the field.
    m_editingValue = false;
    setEditingValue(true);
    focusValueFieldSoon();
}

// False only when onChange refused the text, and then the field stays open and the caller reports
// it. Blank text closes the field without being passed on.
bool VariableRow::commitValue()
{
    const QString value = platform::trimmedSpaces(m_localValue).toString();
    if (!value.isEmpty() && live().onChange && !live().onChange(value))
        return false;
    setEditingValue(false);
    return true;
}

void VariableRow::cancelValue()
{
    setLocalValue(m_entry.value);
    setEditingValue(false);
}

// Any key other than Up counts as down, so pass only the two arrow keys. False means the text
// cannot be nudged, and the key goes on to the field. Unlike typing, each nudge is passed to
// onChange at once.
bool VariableRow::nudge(QKeyEvent *event)
{
    const auto direction =
        event->key() == Qt::Key_Up ? properties::NudgeDirection::Up : properties::NudgeDirection::Down;
    const std::optional<QString> nudged = properties::nudgeNumeric(m_localValue, direction, event->modifiers());
    if (!nudged)
        return false;
    setLocalValue(*nudged);
    if (live().onChange)
        live().onChange(*nudged);
    return true;
}

void VariableRow::setEditingValue(bool editing)
{
    if (editing == m_editingValue)
        return;
    // Cleared before the focus is released: the loss of focus arrives in eventFilter() while the
    // field closes, and with the flag still set it would commit the value a second time, or store
    // one that was just cancelled.
    m_editingValue = editing;
    if (!editing)
        releaseFocus(m_valueField);
    m_valueField->setVisible(editing);
    update();
    Q_EMIT editingChanged();
}

// The common way to set the value from code, which keeps field, swatch and painted text in step.
// setText() is skipped for equal text because it would move the caret to the end.
void VariableRow::setLocalValue(const QString &value)
{
    m_localValue = value;
    if (m_valueField->text() != value)
        m_valueField->setText(value);
    syncSwatch();
    update();
}

// Creates, removes or updates the swatch according to whether the local value parses as a colour,
// then lays out again, since the swatch takes room from the value.
void VariableRow::syncSwatch()
{
    const bool color = isColor(m_localValue);
    if (color && !m_swatch) {
        pickers::CSSColorPicker::Callbacks callbacks;
        // The panel's colour changes show live and are stored once, when
        // the picker commits.
        callbacks.writeValue = [this](const QString &text) { setLocalValue(text); };
        callbacks.onCommit = [this](const QString &text) {
            setLocalValue(text);
            if (live().onChange)
                live().onChange(text);
        };
        m_swatch = new pickers::CSSColorPicker(m_localValue, std::move(callbacks), this);
        m_swatch->setObjectName(u"variableSwatch"_qs);
        // The row's swatch opens on a click only; the keyboard reaches the
        // row through the list, and Tab never stops on it.
        m_swatch->setFocusPolicy(Qt::NoFocus);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_swatch->show();
    } else if (!color && m_swatch) {
        // A popover or panel session of the swatch ends with it.
        m_swatch->hide();
        // Not deleted directly, because this can run inside the swatch's own writeValue or
        // onCommit callback. The pointer is cleared at once, so the layout below already goes
        // without it.
        m_swatch->deleteLater();
        m_swatch = nullptr;
    } else if (m_swatch && m_swatch->value() != m_localValue) {
        // Reached only when the values differ, so a colour that came from the swatch is not sent
        // back to it.
        m_swatch->setValue(m_localValue);
    }
    layoutParts();
}

void VariableRow::layoutParts()
{
    const rowLook::RowGeometry geometry = rowLook::rowGeometry(rect(), m_swatch != nullptr);
    // One height for both fields, which share a font, and no more than the row offers. In an area
    // 24 high, a field of 18 starts 3 pixels down.
    const int fieldHeight = qMin(geometry.nameText.height(), m_nameField->sizeHint().height());
    const auto centred = [fieldHeight](const QRect &area) {
        return QRect(area.x(), area.y() + (area.height() - fieldHeight) / 2, area.width(), fieldHeight);
    };
    m_nameField->setGeometry(centred(geometry.nameText));
    m_valueField->setGeometry(centred(geometry.valueText));
    if (m_swatch)
        m_swatch->setGeometry(geometry.swatch);
}

void VariableRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void VariableRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    rowLook::paintRowBackground(painter, rect(), palette(), isEditing());
    if (m_showsFocusFrame && !isEditing())
        rowLook::paintFocusFrame(painter, rect(), palette());
    const rowLook::RowGeometry geometry = rowLook::rowGeometry(rect(), m_swatch != nullptr);
    // The open value field shows where the keyboard is by more than a caret.
    if (m_editingValue && m_valueField->hasFocus())
        rowLook::paintFieldFrame(painter, geometry.valueArea, palette());
    const QFont body = rowLook::monospacedBody();
    const QColor secondary = velorin::look::secondaryTextColor(palette());
    // A text is left out while its field is open, as it would show through the transparent field.
    if (!m_renaming) {
        painter.setFont(body);
        painter.setPen(secondary);
        painter.drawText(geometry.nameText, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(body).elidedText(m_entry.name, Qt::ElideRight, geometry.nameText.width()));
    }
    painter.setFont(rowLook::separatorFont());
    painter.setPen(secondary);
    painter.drawText(geometry.separator, Qt::AlignCenter, u":"_qs);
    // The value is painted from the local text, not the stored one, so that a colour being picked
    // shows in the row before it is committed.
    if (!m_editingValue) {
        painter.setFont(body);
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawText(geometry.valueText, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(body).elidedText(velorin::look::shownLine(m_localValue), Qt::ElideRight,
                                                       geometry.valueText.width()));
    }
}

// Uses the geometry that paintEvent() draws with, so a click counts for the part seen there.
void VariableRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const rowLook::RowGeometry geometry = rowLook::rowGeometry(rect(), m_swatch != nullptr);
    const QPoint at = event->position().toPoint();
    if (geometry.nameArea.contains(at) && !m_renaming)
        tapName();
    else if (geometry.valueArea.contains(at))
        tapValue();
}

void VariableRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The actions look up their callbacks when triggered, not when the menu is built, so a menu still
// open after finish() does nothing. With the row as their context object, the connections end when
// it is destroyed.
QMenu *VariableRow::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(tr("Rename"), this, [this] { tapName(); });
    menu->addAction(tr("Duplicate"), this, [this] {
        if (live().onDuplicate)
            live().onDuplicate();
    });
    menu->addSeparator();
    menu->addAction(tr("Delete"), this, [this] {
        if (live().onDelete)
            live().onDelete();
    });
    return menu;
}

// Returning true swallows the event; the rest goes on to the field. Focus events are only observed
// and always passed on.
bool VariableRow::eventFilter(QObject *watched, QEvent *event)
{
    const bool name = watched == m_nameField;
    const bool value = watched == m_valueField;
    if (!name && !value)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::FocusIn:
        if (value)
            update(); // the field's frame
        break;
    case QEvent::ShortcutOverride: {
        // These keys belong to the field, never to a window shortcut.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter
            || (value && (key == Qt::Key_Up || key == Qt::Key_Down))) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        const bool plain = !(keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held; both count.
        const bool backtab =
            plain && (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (keyEvent->modifiers() & Qt::ShiftModifier)));
        if (backtab)
            return tabOut(static_cast<QLineEdit *>(watched), FocusExit::Backward)
                || QWidget::eventFilter(watched, event);
        if (name) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
                commitRenameAndEditValue();
                return true;
            }
            if (key == Qt::Key_Escape) {
                if (live().onCancelRename)
                    live().onCancelRename();
                return true;
            }
        } else {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // A refused text stays in the open field for correction.
                if (!commitValue())
                    velorin::look::showRefusal(m_valueField, velorin::look::structureRefusal());
                return true;
            }
            if (key == Qt::Key_Escape) {
                cancelValue();
                return true;
            }
            if ((key == Qt::Key_Up || key == Qt::Key_Down) && nudge(keyEvent))
                return true;
            // No explicit commit is needed: when the focus leaves, the FocusOut case below stores
            // the value.
            if (plain && key == Qt::Key_Tab)
                return tabOut(m_valueField, FocusExit::Forward) || QWidget::eventFilter(watched, event);
        }
        break;
    }
    // The commit happens inside the condition, for each loss of focus except to a popup. Only when
    // it is refused does leavesField() decide: if the focus has really left, the reason is shown
    // and the stored value returns, otherwise the field stays open with its text. When the field
    // is closing already, m_editingValue is false and nothing is committed.
    case QEvent::FocusOut:
        // The field's own context menu takes the focus only for a moment.
        // Left for elsewhere with a refused text, the field closes with the
        // stored value back and the reason shown where it was: an open
        // field without the keyboard would hold the text out of sight.
        if (value && m_editingValue && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason
            && !commitValue() && platform::leavesField(static_cast<QFocusEvent *>(event)->reason())) {
            velorin::look::showRefusal(m_valueField, velorin::look::structureRefusal(m_entry.name));
            cancelValue();
        }
        if (value)
            update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velorin::variables
