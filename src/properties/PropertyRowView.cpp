/*
 * Shows one CSS declaration at a time as a line of name, colon, value and tool buttons, and turns
 * clicks, keys, drags and picker choices into signals. bind() supplies the declaration; the labels
 * show that bound copy, while m_localName and m_localValue hold the text being edited, which the
 * swatch and the editor button follow. The row does not open its own edit: startEdit() emits
 * editStarted() and the fields appear once setEditing(true) is called. Typing is then reported by
 * liveChanged(), and the edit ends through commitRequested(), tabCommitRequested() or
 * cancelRequested(), answered by setEditing(false). Because a row can be rebound to another
 * declaration, delayed work and reports from its controls check the declaration's id first.
 */
#include "PropertyRowView.h"

#include "AutocompleteField.h"
#include "ElidedLabel.h"
#include "GlyphButton.h"
#include "LongValueField.h"
#include "PanelAccessibility.h"
#include "PanelLook.h"
#include "RowTools.h"
#include "VariablePickerPopover.h"
#include "VariablePickerPopup.h"

#include "look/Contrast.h"
#include "look/TextFields.h"
#include "model/AppPreferences.h"
#include "model/CSSPropertyDatabase.h"
#include "model/Color.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

namespace velorin::properties {

namespace {

// How long startEdit() waits, after announcing the edit, before it focuses a field.
constexpr int focusDelayMs = 50;
// Straight-line distance from the press, in pixels. A move of 5 across and 5 down (about 7.1) is
// still a click; 6 and 6 (about 8.5) is a drag.
constexpr qreal dragThreshold = 8;
// Space on either side of the ":" between the name and the value.
constexpr int separatorSpacing = 4;

// A row's field, hidden until the row edits.
AutocompleteField *makeField(const QString &placeholder, const QString &name, QWidget *parent)
{
    AutocompleteField *field = makeRowField(placeholder, name, parent);
    field->hide();
    return field;
}

// text without the spaces around it; text itself, not a copy, where it has
// none, as a value of megabytes mostly has.
QString trimmedText(const QString &text)
{
    // Trimming only shortens, so equal sizes mean that nothing was cut and the shared string can
    // be returned as it is.
    const QStringView trimmed = platform::trimmedSpaces(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

} // namespace

// Builds the parts a row has for life. The edit fields wait for ensureFields(), and the swatch and
// editor button for the hooks.
PropertyRowView::PropertyRowView(QWidget *parent)
    : QWidget(parent)
{
    accessibility::install();
    setFixedHeight(rowHeight);
    // The panel's list moves the keyboard to the row (and keeps it there
    // after an edit): Return or F2 edits it, Delete removes it.
    setFocusPolicy(Qt::TabFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    m_nameColumn = new QWidget(this);
    // A starting width only; fitNameColumn() replaces it as soon as the row is refreshed or
    // resized.
    m_nameColumn->setFixedWidth(rowNameInset + rowNameWidth);
    auto *nameLayout = new QHBoxLayout(m_nameColumn);
    nameLayout->setContentsMargins(rowNameInset, 0, 0, 0);
    nameLayout->setSpacing(0);
    m_nameLabel = new ElidedLabel(m_nameColumn);
    m_nameLabel->setFont(velorin::look::monospaceFont());
    nameLayout->addWidget(m_nameLabel);
    layout->addWidget(m_nameColumn);

    m_separator = new ElidedLabel(this);
    m_separator->setFont(velorin::look::monospaceFont());
    m_separator->setText(QStringLiteral(":"));
    m_separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addSpacing(separatorSpacing);
    layout->addWidget(m_separator);
    layout->addSpacing(separatorSpacing);

    m_valueArea = new QWidget(this);
    auto *valueLayout = new QHBoxLayout(m_valueArea);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->setSpacing(4);
    // The colour swatch, when there is one, stands before the value.
    m_swatchPlace = new QHBoxLayout;
    // Empty until syncEditorControls() puts a swatch in it; fitNameColumn() tests that emptiness
    // to know whether the swatch takes room.
    m_swatchPlace->setContentsMargins(0, 0, 0, 0);
    valueLayout->addLayout(m_swatchPlace);
    m_valueLabel = new ElidedLabel(m_valueArea);
    m_valueLabel->setFont(velorin::look::monospaceFont());
    // The swatch place is item 0 and this label item 1 of the value layout. The edit fields are
    // inserted later by index (2 and 3), so an item added here shifts them.
    valueLayout->addWidget(m_valueLabel, 1);
    layout->addWidget(m_valueArea, 1);

    const RowTools tools = makeRowTools(this);
    m_variableButton = tools.variableButton;
    m_editorButtonPlace = tools.editorButtonPlace;
    m_deleteButton = tools.add(this, PanelLook::Glyph::Cross, 1.3, tr("Delete Property"));
    layout->addLayout(tools.layout);
    m_toolsLayout = tools.layout;

    connect(m_variableButton, &GlyphButton::clicked, this, &PropertyRowView::openVariablePicker);
    connect(m_deleteButton, &GlyphButton::clicked, this, &PropertyRowView::deleteRequested);
    // Comes last because it colours the labels and buttons and measures the layouts made above.
    applyLook();
}

PropertyRowView::~PropertyRowView()
{
    if (m_variablePicker)
        m_variablePicker->close();
    // The controls' last reports (a colour panel's closing commit) find a row
    // on its way out: they are dropped, and the panel, which goes with its
    // rows, ends its own picker session.
    blockSignals(true);
    // Done here, while the row's members still exist, because a control's closing report still
    // runs the row's own code.
    dropEditorControls();
}

void PropertyRowView::setValueEditorHooks(const ValueEditorHooks &hooks)
{
    // The controls came from the old hooks, so they go before the hooks are replaced;
    // refreshDisplay() below makes new ones where they are wanted.
    dropEditorControls();
    m_hooks = hooks;
    if (m_hooks.makeColorSwatch && !m_followsPreferences) {
        // The preference is read only by rows that can show a swatch.
        m_followsPreferences = true;
        // m_followsPreferences is not reset, so setting hooks again does not connect a second time
        // and refresh the row twice per change.
        connect(&model::AppPreferences::shared(), &model::AppPreferences::changed, this,
                &PropertyRowView::refreshDisplay);
    }
    refreshDisplay();
}

// Also called for the declaration already shown, when its value or the variables have changed. An
// edit in progress then stays open with its typed text, and only the bound copy and what is drawn
// from it are renewed.
void PropertyRowView::bind(const model::CSSProperty &property, bool mixed, const model::CSSVariables &variables)
{
    const bool sameDeclaration = m_bound && property.id == m_property.id;
    // Before the row takes the other declaration: what the old one's editors
    // still report goes to the old one.
    if (!sameDeclaration)
        dropEditorControls();
    m_property = property;
    m_mixed = mixed;
    m_variables = variables;
    m_bound = true;
    if (!sameDeclaration) {
        // Another declaration: nothing of the last one's edit carries over.
        if (m_variablePicker)
            m_variablePicker->close();
        m_canceling = false;
        m_pressPosition.reset();
        m_dragging = false;
        // The flag is cleared directly instead of through setEditing(false), which would commit:
        // m_property is already the new declaration, and the old one's typed text would be
        // reported for it.
        if (m_editing) {
            m_editing = false;
            closeFields();
        }
    }
    if (!m_editing) {
        m_localName = property.name;
        m_localValue = property.value;
    }
    refreshDisplay();
}

// Opens or closes the fields; the answer to editStarted() and to the commit and cancel requests. A
// call that changes nothing returns at once, so a listener may call setEditing(false) from within
// the commit below without committing twice.
void PropertyRowView::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (editing) {
        ensureFields();
        // Filling the fields emits textChanged; the flag keeps fieldEdited() from reporting that
        // as typing.
        m_updatingFields = true;
        m_nameField->setText(m_localName);
        putValueInField(m_localValue);
        m_updatingFields = false;
        m_nameLabel->hide();
        m_valueLabel->hide();
        m_nameField->show();
        valueEditor()->show();
    } else {
        // Closing counts as accepting the edit unless cancelEdit() came first. With an empty name
        // or value commit() reports nothing, and the fields just close.
        if (!m_canceling)
            commit();
        m_canceling = false;
        closeFields();
    }
    refreshDisplay();
    update();
}

// Hides the fields and brings the labels back. Both callers clear m_editing first, and any field
// may still be null here, the long one in particular.
void PropertyRowView::closeFields()
{
    for (QWidget *field : {static_cast<QWidget *>(m_nameField), static_cast<QWidget *>(m_valueField),
                           static_cast<QWidget *>(m_longValueField)}) {
        if (!field)
            continue;
        // The keyboard stays on the row, which stands for the declaration;
        // else Qt would hand it to the next field, or, with the field merely
        // cleared, to nothing at all.
        if (field->hasFocus()) {
            // A row that is not visible cannot hold the keyboard now, so there the field simply
            // lets go of it.
            if (isVisible())
                setFocus(Qt::OtherFocusReason);
            else
                field->clearFocus();
        }
        field->hide();
    }
    if (m_longValueField) {
        // Its megabytes and their undo steps go with the edit.
        const bool updating = std::exchange(m_updatingFields, true);
        m_longValueField->setText(QString());
        m_updatingFields = updating;
    }
    m_nameLabel->show();
    m_valueLabel->show();
}

// The field that stands for the value now, chosen by m_editsLongValue. Null until that field has
// been made, so callers outside an edit must check.
QWidget *PropertyRowView::valueEditor() const
{
    if (m_editsLongValue)
        return m_longValueField;
    return m_valueField;
}

// Puts text in the field suited to its length and makes that field the current one. A value of
// exactly longValueLength characters stays in the autocomplete field; one more goes to the long
// field. Typing does not come through here, so the field does not change under the user's hands.
// ensureFields() must have run, since the autocomplete field is used without a check.
void PropertyRowView::putValueInField(const QString &value)
{
    const bool isLong = value.size() > longValueLength;
    // Made the first time a long value is edited, then kept for later ones.
    if (isLong && !m_longValueField) {
        m_longValueField = new LongValueField(m_valueArea);
        m_longValueField->hide();
        m_longValueField->setPlaceholderText(tr("value"));
        m_longValueField->setAccessibleName(tr("Property value"));
        m_longValueField->setFont(velorin::look::monospaceFont());
        m_longValueField->setOnEscape([this] { cancelEdit(); });
        m_longValueField->setOnTab([this] { tabFromValue(); });
        // After the autocomplete field, in the same place.
        static_cast<QBoxLayout *>(m_valueArea->layout())->insertWidget(3, m_longValueField, 1);
        connect(m_longValueField, &LongValueField::textChanged, this, &PropertyRowView::fieldEdited);
        connect(m_longValueField, &LongValueField::returnPressed, this, &PropertyRowView::commit);
    }
    if (isLong != m_editsLongValue) {
        QWidget *before = valueEditor();
        m_editsLongValue = isLong;
        QWidget *after = valueEditor();
        // During an edit the two fields change places on screen. The new one is shown and focused
        // before the old one is hidden, because hiding a focused widget makes Qt pass the focus
        // elsewhere.
        if (m_editing && before && after) {
            const bool hadFocus = before->hasFocus();
            after->show();
            if (hadFocus)
                after->setFocus(Qt::OtherFocusReason);
            before->hide();
        }
    }
    // The earlier state is put back rather than false, because setEditing() and cancelEdit() call
    // this with the flag already set and still need it afterwards.
    const bool updating = std::exchange(m_updatingFields, true);
    if (m_editsLongValue)
        m_longValueField->setText(value);
    else
        m_valueField->setText(value);
    m_updatingFields = updating;
}

// Makes the name and value fields at the row's first edit, so a row that is only looked at does
// without them. Later edits reuse them.
void PropertyRowView::ensureFields()
{
    if (m_nameField)
        return;
    m_nameField = makeField(tr("property"), tr("Property name"), m_nameColumn);
    // The name's suggestions are the same for each declaration; the value's depend on the name and
    // are set in refreshDisplay().
    m_nameField->setSuggestions(model::CSSPropertyDatabase::allProperties());
    m_nameField->setOnEscape([this] { cancelEdit(); });
    m_nameColumn->layout()->addWidget(m_nameField);

    m_valueField = makeField(tr("value"), tr("Property value"), m_valueArea);
    m_valueField->setAllowNumericStep(true);
    m_valueField->setOnEscape([this] { cancelEdit(); });
    m_valueField->setOnTab([this] { tabFromValue(); });
    static_cast<QBoxLayout *>(m_valueArea->layout())->insertWidget(2, m_valueField, 1);

    connect(m_nameField, &QLineEdit::textChanged, this, &PropertyRowView::fieldEdited);
    connect(m_valueField, &QLineEdit::textChanged, this, &PropertyRowView::fieldEdited);
    // Return in the name only moves on to the value; Return in the value commits.
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] { focusField(PropertyField::Value); });
    connect(m_valueField, &QLineEdit::returnPressed, this, &PropertyRowView::commit);
}

// Prepares the text and asks for an edit by editStarted(). The local texts must be set before the
// signal, since setEditing(true) copies them into the fields.
void PropertyRowView::startEdit(PropertyField field)
{
    m_canceling = false;
    if (m_editing) {
        // Inside the row being edited a click only moves between its fields:
        // the edit goes on with what was typed.
        focusField(field);
        return;
    }
    m_localName = m_property.name;
    // Where the selected rulesets differ, the field starts empty instead of showing one of the
    // values. The bound value is still kept below for cancelEdit().
    m_localValue = m_mixed ? QString() : m_property.value;
    m_editStartName = m_property.name;
    m_editStartValue = m_property.value;
    // Kept by value: by the time the delay is over the row may show another declaration or have
    // left the edit, and the focus must then not move.
    const DeclarationId id = m_property.id;
    Q_EMIT editStarted();
    platform::postToMain(this, focusDelayMs, [this, id, field] {
        if (m_editing && m_property.id == id)
            focusField(field);
    });
}

// Moves the keyboard to a field and selects its whole text, so typing replaces it. Outside an edit
// the fields are hidden, and the call does nothing.
void PropertyRowView::focusField(PropertyField field)
{
    if (!m_editing)
        return;
    if (field == PropertyField::Value && m_editsLongValue) {
        m_longValueField->setFocus(Qt::OtherFocusReason);
        m_longValueField->selectAll();
        return;
    }
    AutocompleteField *target = field == PropertyField::Name ? m_nameField : m_valueField;
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    velorin::look::selectWholeText(target);
}

// Reports each keystroke untrimmed. The refresh comes first so that the suggestions, swatch and
// editor button already match the new text.
void PropertyRowView::fieldEdited()
{
    if (m_updatingFields || !m_editing)
        return;
    m_localName = m_nameField->text();
    m_localValue = m_editsLongValue ? m_longValueField->text() : m_valueField->text();
    refreshDisplay();
    // While a mixed value is untouched its field is empty. Reporting that, say after a change to
    // the name alone, would send an empty value in place of the differing ones.
    if (m_mixed && m_localValue.isEmpty())
        return;
    Q_EMIT liveChanged(m_localName, m_localValue);
}

// Reports the trimmed text, then asks for the commit; commitRequested() carries no text, so
// liveChanged() must come first. Typing " red " thus ends as "red". With either part empty nothing
// is emitted, and Return leaves the edit open.
void PropertyRowView::commit()
{
    const QString name = trimmedText(m_localName);
    const QString value = trimmedText(m_localValue);
    if (name.isEmpty() || value.isEmpty())
        return;
    Q_EMIT liveChanged(name, value);
    Q_EMIT commitRequested();
}

// Unlike commit(), this sends its request even when the name or value is empty, so Tab still
// leaves the field; only the text goes unreported then.
void PropertyRowView::tabFromValue()
{
    const QString name = trimmedText(m_localName);
    const QString value = trimmedText(m_localValue);
    if (!name.isEmpty() && !value.isEmpty())
        Q_EMIT liveChanged(name, value);
    Q_EMIT tabCommitRequested();
}

// Takes back what typing reported: if "red" had become "blue", liveChanged() now says "red" again.
// m_canceling must be set before the signals, or the setEditing(false) that follows would commit.
void PropertyRowView::cancelEdit()
{
    m_canceling = true;
    m_localName = m_editStartName;
    m_localValue = m_editStartValue;
    if (m_nameField) {
        m_updatingFields = true;
        m_nameField->setText(m_localName);
        putValueInField(m_localValue);
        m_updatingFields = false;
    }
    Q_EMIT liveChanged(m_editStartName, m_editStartValue);
    Q_EMIT cancelRequested();
}

// Takes a value that came from a picker or editor instead of the keyboard. It emits nothing
// itself; the callers report the value in their own way. Outside an edit the label keeps the bound
// value until the next bind().
void PropertyRowView::setLocalValue(const QString &value)
{
    m_localValue = value;
    if (m_editing && m_valueField)
        putValueInField(value);
    refreshDisplay();
}

// For the colours passed through while picking; applyColorCommit() takes the final one.
void PropertyRowView::applyColorLiveChange(const QString &color)
{
    setLocalValue(color);
    Q_EMIT pickerChanged(color, PickerKind::Color);
}

void PropertyRowView::applyColorCommit(const QString &color)
{
    setLocalValue(color);
    Q_EMIT pickerCommitted(color, PickerKind::Color);
}

void PropertyRowView::applyEditorValue(const QString &value, PickerKind kind)
{
    setLocalValue(value);
    Q_EMIT pickerCommitted(value, kind);
}

VariablePickerPopup *PropertyRowView::variablePicker() const
{
    return m_variablePicker;
}

// Goes by the bound name, as the variable button's visibility does, not by a name still being
// typed.
QList<VariableChoice> PropertyRowView::compatibleVariables() const
{
    return properties::compatibleVariables(m_property.name, m_variables);
}

std::optional<QString> PropertyRowView::activeVarName() const
{
    return activeVariableName(m_localValue);
}

// Works as a toggle: a second click closes the open picker. The list of variables and the offer of
// a raw value are fixed when it opens.
void PropertyRowView::openVariablePicker()
{
    if (m_variablePicker) {
        m_variablePicker->close();
        return;
    }
    const bool offersRawValue = rawValueForReference(m_localValue, m_variables).has_value();
    auto *content = new VariablePickerPopover(compatibleVariables(), activeVarName(), offersRawValue);
    auto *popup = new VariablePickerPopup(content, window());
    m_variablePicker = popup;
    connect(content, &VariablePickerPopover::variableChosen, this, &PropertyRowView::chooseVariable);
    connect(content, &VariablePickerPopover::rawValueRequested, this, &PropertyRowView::useRawValue);
    connect(popup, &VariablePickerPopup::closed, this, [this] {
        // The keyboard goes back to the value being edited, else to the
        // button that opened the picker (a click does not focus it), rather
        // than to wherever the window had it before, such as the cards.
        if (m_editing && valueEditor())
            valueEditor()->setFocus(Qt::PopupFocusReason);
        else if (m_variableButton && m_variableButton->isVisible() && m_variableButton->isEnabled())
            m_variableButton->setFocus(Qt::PopupFocusReason);
    });
    popup->showAt(QRect(m_variableButton->mapToGlobal(QPoint(0, 0)), m_variableButton->size()),
                  VariablePickerPopup::Side::Trailing);
}

void PropertyRowView::chooseVariable(const QString &name)
{
    // The name goes in as it is, with its dashes: "--accent" gives "var(--accent)".
    reportPickedValue(QStringLiteral("var(") + name + u')');
}

void PropertyRowView::useRawValue()
{
    // Read again: the value may have changed since the picker opened.
    if (const std::optional<QString> raw = rawValueForReference(m_localValue, m_variables))
        reportPickedValue(*raw);
}

// Plays a whole edit in one go: started, changed, committed. The value is stored before
// editStarted() because a listener may open the fields, which are filled from it. A listener may
// also destroy the row, hence the check after each signal.
void PropertyRowView::reportPickedValue(const QString &value)
{
    const QPointer<PropertyRowView> self(this);
    setLocalValue(value);
    // Copied before the first signal, as a listener that rebinds the row would change m_localName.
    const QString name = m_localName;
    Q_EMIT editStarted();
    if (!self)
        return;
    Q_EMIT liveChanged(name, value);
    if (!self)
        return;
    Q_EMIT commitRequested();
    if (self && m_variablePicker)
        m_variablePicker->close();
}

// Fades the row while it is dragged. The effect itself is the record of the state, so a repeated
// call changes nothing; Qt deletes the old effect when it is replaced by null.
void PropertyRowView::setDragged(bool dragged)
{
    if (dragged == (graphicsEffect() != nullptr))
        return;
    if (dragged) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.4);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
}

QRect PropertyRowView::nameArea() const
{
    return m_nameColumn->geometry();
}

QRect PropertyRowView::valueArea() const
{
    return m_valueArea->geometry();
}

// QRect::right() is the last pixel inside, hence the + 1: a name column at 0 and 150 wide takes x
// up to 149. The separator and the tools belong to neither field, so a click there opens no edit.
std::optional<PropertyField> PropertyRowView::fieldAt(const QPoint &position) const
{
    // The columns take clicks over the row's full height.
    if (position.x() < m_nameColumn->geometry().right() + 1)
        return PropertyField::Name;
    const QRect value = m_valueArea->geometry();
    if (position.x() >= value.left() && position.x() <= value.right())
        return PropertyField::Value;
    return std::nullopt;
}

// Brings everything shown in line with the current state; called after each change of declaration,
// text, palette or preference. The labels take the bound declaration, the suggestions and controls
// the local text.
void PropertyRowView::refreshDisplay()
{
    const QString shownValue = m_mixed ? tr("Mixed") : m_property.value;
    m_nameLabel->setText(m_property.name);
    m_valueLabel->setText(shownValue);
    // Read as the row shows it, e.g. "color: red", a long value by its start.
    const QString spoken = m_property.name + QStringLiteral(": ") + m_valueLabel->shownText();
    if (accessibleName() != spoken)
        setAccessibleName(spoken);
    m_valueLabel->setItalic(m_mixed);
    const QColor secondary = velorin::look::secondaryTextColor(palette());
    m_valueLabel->setTextColor(m_mixed ? secondary : palette().color(QPalette::WindowText));
    if (m_valueField)
        m_valueField->setSuggestions(model::CSSPropertyDatabase::values(m_localName));
    m_variableButton->setVisible(hasCompatibleVariables(m_property.name, m_variables));
    m_variableButton->setGlyphColor(activeVarName() ? look::accentInk(palette(), QPalette::Window, look::glyphContrast)
                                                    : secondary);
    // Must come before fitNameColumn(), which takes a swatch's width off the room it shares out.
    syncEditorControls();
    fitNameColumn();
}

void PropertyRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitNameColumn();
}

// Null means the row stands alone and fits the column to its own name.
void PropertyRowView::setSharedNameColumnWidth(std::optional<int> width)
{
    if (m_sharedNameColumn == width)
        return;
    m_sharedNameColumn = width;
    fitNameColumn();
}

// Divides the row between name and value. For example, a row 400 wide without side margins, with a
// separator of 8 and tools of 60, has 400 - 8 - 8 - 60 = 324 for both; a swatch of 16 and its
// spacing of 4 leave 304. nameColumnWidth() settles the name's share of that.
void PropertyRowView::fitNameColumn()
{
    const QMargins margins = layout()->contentsMargins();
    int room = width() - margins.left() - margins.right() - m_separator->sizeHint().width() - 2 * separatorSpacing
        - m_toolsLayout->sizeHint().width();
    // The swatch stands before the value, and the value's least room is
    // beside it.
    if (!m_swatchPlace->isEmpty())
        room -= m_swatchPlace->sizeHint().width() + m_valueArea->layout()->spacing();
    // The column the list's rows share; a row alone fits its own name, and
    // a name being typed longer than the column widens its own row.
    int wanted = m_sharedNameColumn.value_or(sharedNameColumnWidth(nameTextWidth(m_property.name)));
    if (m_editing)
        wanted = std::max(wanted, sharedNameColumnWidth(nameTextWidth(m_localName)));
    const int nameWidth = nameColumnWidth(room, wanted);
    // A fixed width sets minimum and maximum alike, so the minimum tells the present width, and an
    // unchanged one causes no new layout.
    if (m_nameColumn->minimumWidth() != nameWidth)
        m_nameColumn->setFixedWidth(nameWidth);
}

// Custom properties ("--…") may hold anything, so outside an edit they get a swatch only if their
// value reads as a colour.
bool PropertyRowView::wantsColorSwatch() const
{
    if (!m_hooks.makeColorSwatch || m_mixed || !model::AppPreferences::shared().showColorSwatches())
        return false;
    if (!model::CSSPropertyDatabase::isColorProperty(m_localName) && !m_localName.startsWith(u"--"))
        return false;
    // In an edit a colour can be picked for any text, also none yet.
    return m_editing || model::Color::fromCssString(m_localValue).has_value();
}

// Creates, retargets or removes the swatch and the editor button to suit the local text. Removing
// a control can make it report once more, which leads back here through setLocalValue(); the flag
// stops that second pass.
void PropertyRowView::syncEditorControls()
{
    if (m_droppingControls)
        return;
    const QPointer<PropertyRowView> self(this);
    const DeclarationId id = m_property.id;
    // Reports reach the row only while it shows the declaration they were
    // made for.
    const auto forThisDeclaration = [self, id](auto apply) {
        // The report holds a guarded pointer and the id, so one that arrives after the row has
        // gone or been rebound is dropped.
        return [self, id, apply](const QString &text) {
            if (self && self->m_property.id == id)
                apply(*self, text);
        };
    };

    if (wantsColorSwatch()) {
        if (!m_swatch) {
            ValueEditorHooks::Reports reports;
            reports.liveChange =
                forThisDeclaration([](PropertyRowView &row, const QString &color) { row.applyColorLiveChange(color); });
            reports.commit =
                forThisDeclaration([](PropertyRowView &row, const QString &color) { row.applyColorCommit(color); });
            m_swatch = m_hooks.makeColorSwatch(m_valueArea, std::move(reports));
            m_swatch->setTarget(m_localName, m_localValue);
            m_swatchPlace->addWidget(m_swatch->widget());
            m_swatch->widget()->show();
        } else {
            m_swatch->setTarget(m_localName, m_localValue);
        }
    } else {
        discardValueEditorControl(m_swatch, m_droppingControls);
    }

    // Flexbox is asked first, so a name both hooks accept gets the flexbox button.
    std::optional<PickerKind> kind;
    if (m_hooks.makeEditorButton && m_hooks.offersFlexbox && m_hooks.offersFlexbox(m_localName))
        kind = PickerKind::Flexbox;
    else if (m_hooks.makeEditorButton && m_hooks.offersBoxShadow && m_hooks.offersBoxShadow(m_localName))
        kind = PickerKind::BoxShadow;
    // A button's commit report carries the kind it was made for, so a change of kind, as when the
    // typed name changes, needs a new button.
    if (m_editorButton && (!kind || *kind != m_editorButtonKind))
        discardValueEditorControl(m_editorButton, m_droppingControls);
    if (kind && !m_editorButton) {
        ValueEditorHooks::Reports reports;
        reports.commit = forThisDeclaration(
            [kind = *kind](PropertyRowView &row, const QString &value) { row.applyEditorValue(value, kind); });
        m_editorButtonKind = *kind;
        m_editorButton = m_hooks.makeEditorButton(*kind, this, std::move(reports));
        m_editorButtonPlace->addWidget(m_editorButton->widget());
        m_editorButton->widget()->show();
    }
    if (m_editorButton)
        m_editorButton->setTarget(m_localName, m_localValue);
}

void PropertyRowView::dropEditorControls()
{
    discardValueEditorControl(m_swatch, m_droppingControls);
    discardValueEditorControl(m_editorButton, m_droppingControls);
}

QWidget *PropertyRowView::colorSwatch() const
{
    return m_swatch ? m_swatch->widget() : nullptr;
}

QWidget *PropertyRowView::editorButton() const
{
    return m_editorButton ? m_editorButton->widget() : nullptr;
}

std::optional<PickerKind> PropertyRowView::editorButtonKind() const
{
    // m_editorButtonKind keeps its last value after the button has gone, so the button decides
    // whether there is a kind.
    return m_editorButton ? std::optional(m_editorButtonKind) : std::nullopt;
}

// Sets the colours taken from the palette; the value label and variable button get theirs in
// refreshDisplay().
void PropertyRowView::applyLook()
{
    const QColor secondary = velorin::look::secondaryTextColor(palette());
    m_nameLabel->setTextColor(secondary);
    m_separator->setTextColor(secondary);
    m_deleteButton->setGlyphColor(secondary);
    refreshDisplay();
}

void PropertyRowView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive while the constructor is still running; until the delete button
    // exists there is nothing complete to colour.
    if (event->type() == QEvent::PaletteChange && m_deleteButton)
        applyLook();
}

// Only notes the press; the move or the release decides between drag and click. The position is
// global so that the distance stays right if the row itself moves under the pointer.
void PropertyRowView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressPosition = event->globalPosition();
    m_dragging = false;
    event->accept();
}

void PropertyRowView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const QPointF moved = event->globalPosition() - *m_pressPosition;
    // Once begun, a drag stays one even if the pointer comes back within the threshold, so its
    // release does not open an edit.
    if (!m_dragging && std::hypot(moved.x(), moved.y()) >= dragThreshold)
        m_dragging = true;
    // The offset is counted from the press, not from the last move: pressed at 300, then at 312
    // and 309, the row reports 12 and 9.
    if (m_dragging)
        Q_EMIT dragMoved(moved.y());
}

void PropertyRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressPosition) {
        event->ignore();
        return;
    }
    m_pressPosition.reset();
    if (m_dragging) {
        m_dragging = false;
        Q_EMIT dragFinished();
        return;
    }
    if (const std::optional<PropertyField> field = fieldAt(event->position().toPoint()))
        startEdit(*field);
}

void PropertyRowView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The Return that committed a field reaches the row after the focus
    // did; only a later one is the row's.
    m_takesReturn = false;
    // The focus is asked for again when the call runs, since it may have moved on by then.
    platform::postToMain(this, [this] { m_takesReturn = hasFocus(); });
    update();
}

void PropertyRowView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Keys a focused child ignores are passed up to the row as well; the hasFocus() tests keep Delete
// on a tool button from deleting the declaration.
void PropertyRowView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out so that Enter on the keypad counts as a plain key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!m_editing && plain && hasFocus() && ((isReturn && m_takesReturn) || event->key() == Qt::Key_F2)) {
        startEdit(PropertyField::Value);
        return;
    }
    if (!m_editing && plain && hasFocus() && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        Q_EMIT deleteRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PropertyRowView::event(QEvent *event)
{
    // A name or value cut to fit the column is read whole in a tooltip.
    if (event->type() == QEvent::ToolTip) {
        // The event is taken either way, so a tooltip left from another spot is hidden when
        // nothing here is cut.
        if (!ElidedLabel::showCutText(this, static_cast<QHelpEvent *>(event)))
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PropertyRowView::paintEvent(QPaintEvent *)
{
    const bool focused = hasFocus();
    if (!m_editing && !focused)
        return;
    QPainter painter(this);
    const QColor accent = velorin::look::accentColor(palette());
    if (m_editing)
        painter.fillRect(rect(), velorin::look::withAlpha(accent, 0.06));
    if (focused) {
        // Where the keyboard is, drawn as the cards draw theirs.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(accent, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
    }
}

} // namespace velorin::properties
