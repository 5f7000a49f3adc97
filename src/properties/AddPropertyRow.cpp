/*
 * Builds the one-line form for a new declaration and keeps its controls in step with the typed
 * text. A change in either field runs nameChanged() or valueChanged(), and both call
 * refreshTools(), which updates the variable button, creates, drops or retargets the hook-made
 * controls and then resizes the name field. Picked values enter through setValue() and so take the
 * same path as typing. m_updatingFields marks texts coming from setTexts(), which refresh the row
 * but are not signalled back. The keyboard cycle through the pickers lives in m_picksOpened and
 * m_currentPickerIndex, which a change of name resets.
 */
#include "AddPropertyRow.h"

#include "AutocompleteField.h"
#include "ElidedLabel.h"
#include "GlyphButton.h"
#include "PanelAccessibility.h"
#include "PanelLook.h"
#include "RowTools.h"
#include "VariablePickerPopover.h"
#include "VariablePickerPopup.h"

#include "look/Contrast.h"
#include "model/CSSPropertyDatabase.h"
#include "platform/Text.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace velorin::properties {

AddPropertyRow::AddPropertyRow(QWidget *parent)
    : QWidget(parent)
{
    accessibility::install();
    setObjectName(QStringLiteral("addPropertyRow"));
    setAccessibleName(tr("New Property"));
    setFixedHeight(40);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(rowNameInset, 8, 0, 8);
    layout->setSpacing(0);

    m_nameField = makeRowField(tr("property-name"), tr("New property name"), this);
    m_nameField->setFixedWidth(rowNameWidth);
    m_nameField->setSuggestions(model::CSSPropertyDatabase::allProperties());
    // Runs when Return took a row of the open menu. The field swallows that key press, so
    // returnPressed is not emitted for it; the returnPressed connection below covers Return with
    // the menu closed.
    m_nameField->setOnConfirm([this] { m_valueField->setFocus(Qt::OtherFocusReason); });
    m_nameField->setOnEscape([this] { Q_EMIT cancelRequested(); });
    layout->addWidget(m_nameField);

    auto *separator = new ElidedLabel(this);
    separator->setFont(velorin::look::monospaceFont());
    separator->setText(QStringLiteral(":"));
    separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_separator = separator;
    layout->addSpacing(4);
    layout->addWidget(separator);
    layout->addSpacing(4);

    auto *valueGroup = new QHBoxLayout;
    valueGroup->setSpacing(4);
    // The colour swatch, for colour and custom properties.
    m_swatchPlace = new QHBoxLayout;
    m_swatchPlace->setContentsMargins(0, 0, 0, 0);
    valueGroup->addLayout(m_swatchPlace);
    m_valueField = makeRowField(tr("value"), tr("New property value"), this);
    // Focus comes back to this field whenever a picker closes, so opening the suggestions on focus
    // would put a menu up each time.
    m_valueField->setShowSuggestionsOnFocus(false);
    m_valueField->setAllowNumericStep(true);
    m_valueField->setOnEscape([this] { Q_EMIT cancelRequested(); });
    m_valueField->setOnTab([this] { openPickerForCurrentProperty(true); });
    m_valueField->setOnShiftTab([this] { openPickerForCurrentProperty(false); });
    valueGroup->addWidget(m_valueField, 1);
    layout->addLayout(valueGroup, 1);

    const RowTools tools = makeRowTools(this);
    m_variableButton = tools.variableButton;
    m_editorButtonPlace = tools.editorButtonPlace;
    m_commitButton = tools.add(this, PanelLook::Glyph::Check, 1.4, tr("Add Property"));
    m_cancelButton = tools.add(this, PanelLook::Glyph::Cross, 1.4, tr("Cancel"));
    layout->addLayout(tools.layout);
    m_toolsLayout = tools.layout;

    // Connected only now because both slots reach into the other controls: nameChanged() fills the
    // value field's suggestions, and refreshTools() needs the variable button and the two places
    // for editor controls.
    connect(m_nameField, &QLineEdit::textChanged, this, &AddPropertyRow::nameChanged);
    connect(m_valueField, &QLineEdit::textChanged, this, &AddPropertyRow::valueChanged);
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] { m_valueField->setFocus(Qt::OtherFocusReason); });
    // The value field has no confirm handler, so Return on its open menu only takes the row; it
    // needs a second Return, with the menu closed, to get here.
    connect(m_valueField, &QLineEdit::returnPressed, this, &AddPropertyRow::commitAndContinueRequested);
    connect(m_variableButton, &GlyphButton::clicked, this, [this] { openVariablePicker(false); });
    connect(m_commitButton, &GlyphButton::clicked, this, &AddPropertyRow::commitRequested);
    connect(m_cancelButton, &GlyphButton::clicked, this, &AddPropertyRow::cancelRequested);
    applyLook();
}

AddPropertyRow::~AddPropertyRow()
{
    // Cuts the popup's closed connection first, so closing it does not try to focus a field of a
    // row being destroyed.
    closeVariablePicker();
    // What the controls report on their way out is not passed on.
    blockSignals(true);
    discardValueEditorControl(m_swatch, m_droppingControls);
    discardValueEditorControl(m_editorButton, m_droppingControls);
}

void AddPropertyRow::setValueEditorHooks(const ValueEditorHooks &hooks)
{
    // Controls made by the old hooks go before the hooks are replaced; refreshTools() then makes
    // new ones for the name already typed.
    discardValueEditorControl(m_swatch, m_droppingControls);
    discardValueEditorControl(m_editorButton, m_droppingControls);
    m_hooks = hooks;
    refreshTools();
}

QWidget *AddPropertyRow::colorSwatch() const
{
    return m_swatch ? m_swatch->widget() : nullptr;
}

QWidget *AddPropertyRow::editorButton() const
{
    return m_editorButton ? m_editorButton->widget() : nullptr;
}

void AddPropertyRow::setTexts(const QString &name, const QString &value)
{
    // The flag silences nameEdited() and valueEdited() only; suggestions, buttons and widths still
    // follow the new texts. Equal texts are skipped because QLineEdit::setText() moves the cursor
    // to the end and clears the undo history, which would disturb typing when the panel hands back
    // what it was just told.
    m_updatingFields = true;
    if (m_nameField->text() != name)
        m_nameField->setText(name);
    if (m_valueField->text() != value)
        m_valueField->setText(value);
    m_updatingFields = false;
}

QString AddPropertyRow::name() const
{
    return m_nameField->text();
}

QString AddPropertyRow::value() const
{
    return m_valueField->text();
}

void AddPropertyRow::setVariables(const model::CSSVariables &variables)
{
    m_variables = variables;
    refreshTools();
}

VariablePickerPopup *AddPropertyRow::variablePicker() const
{
    return m_variablePicker;
}

QList<VariableChoice> AddPropertyRow::compatibleVariables() const
{
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no arguments.
    return properties::compatibleVariables(name(), m_variables);
}

std::optional<QString> AddPropertyRow::activeVarName() const
{
    return activeVariableName(value());
}

QList<AddPropertyRow::Pick> AddPropertyRow::availablePicks() const
{
    // The order of the checks is the order of the cycle. Flexbox and box-shadow need both their
    // hooks, one to open the editor and one to accept the name. With a swatch hook, the name
    // "--accent" gives Color first, then Variable if a compatible variable exists.
    const QString typed = name();
    QList<Pick> picks;
    if (offersColor())
        picks.append(Pick::Color);
    if (m_hooks.openFlexbox && m_hooks.offersFlexbox && m_hooks.offersFlexbox(typed))
        picks.append(Pick::Flexbox);
    if (m_hooks.openBoxShadow && m_hooks.offersBoxShadow && m_hooks.offersBoxShadow(typed))
        picks.append(Pick::BoxShadow);
    if (hasCompatibleVariables(typed, m_variables))
        picks.append(Pick::Variable);
    return picks;
}

void AddPropertyRow::openPickerForCurrentProperty(bool forward)
{
    // Text in the field turns Tab into commit and continue, while Shift+Tab does nothing. Spaces
    // alone count as blank.
    if (!platform::trimmedSpaces(value()).isEmpty()) {
        if (forward)
            Q_EMIT commitAndContinueRequested();
        return;
    }
    const QList<Pick> picks = availablePicks();
    const int count = int(picks.size());
    // Each pick opens once in turn; the press after the last (or with none
    // to offer) moves on through the panel, so Tab never circles in the row.
    if (m_picksOpened >= count) {
        m_picksOpened = 0;
        m_currentPickerIndex = -1;
        closeVariablePicker();
        focusNextPrevChild(forward);
        return;
    }
    ++m_picksOpened;
    // count is at least 1 here, since the check above has returned for an empty list, so the
    // modulo is defined. With two picks, Tab goes from -1 to 0, then to 1, and the third press
    // finds m_picksOpened at 2 and leaves the row.
    m_currentPickerIndex = forward ? (m_currentPickerIndex + 1) % count : (m_currentPickerIndex - 1 + count) % count;
    // A variable picker still shown goes without giving the focus back:
    // the pick opened now takes it.
    closeVariablePicker();

    // The callbacks hold a QPointer because an editor may report after the row is gone; the report
    // is then dropped.
    const auto report = [self = QPointer<AddPropertyRow>(this)](const QString &picked) {
        if (self)
            self->setValue(picked);
    };
    const auto dismiss = [self = QPointer<AddPropertyRow>(this)] {
        if (self)
            self->returnFocusToValue();
    };
    switch (picks[m_currentPickerIndex]) {
    case Pick::Color:
        // The swatch shows exactly while the colour pick is offered; its own
        // dismissal gives the focus back.
        if (m_swatch)
            m_swatch->openFromKeyboard();
        break;
    case Pick::Flexbox:
        m_hooks.openFlexbox(this, name(), value(), report, dismiss);
        break;
    case Pick::BoxShadow:
        m_hooks.openBoxShadow(this, name(), value(), report, dismiss);
        break;
    case Pick::Variable:
        openVariablePicker(true);
        break;
    }
}

// Closes a picker still open before showing the next, so m_variablePicker refers to one popup at a
// time. With no compatible variable it returns before touching anything.
void AddPropertyRow::openVariablePicker(bool fromKeyboard)
{
    const QList<VariableChoice> offered = compatibleVariables();
    if (offered.isEmpty())
        return;
    closeVariablePicker();
    auto *content = new VariablePickerPopover(offered, activeVarName(), false);
    auto *popup = new VariablePickerPopup(content, window());
    m_variablePicker = popup;
    // A chosen "--gap" is written as "var(--gap)", replacing the whole value. Closing the popup
    // afterwards hands the focus back through the closed connection below.
    connect(content, &VariablePickerPopover::variableChosen, this, [this](const QString &chosen) {
        setValue(QStringLiteral("var(") + chosen + u')');
        if (m_variablePicker)
            m_variablePicker->close();
    });
    // Kept so that closeVariablePicker() can cut just this connection.
    m_variablePickerClosed = connect(popup, &VariablePickerPopup::closed, this, &AddPropertyRow::returnFocusToValue);
    // From the keyboard the anchor is one pixel at the middle of the field's bottom edge: a field
    // 200 wide and 24 high gives the local point (100, 24). Without focus in the field the
    // pointer's position is used, even for a keyboard call.
    const QRect anchor = fromKeyboard && m_valueField->hasFocus()
        ? QRect(m_valueField->mapToGlobal(QPoint(m_valueField->width() / 2, m_valueField->height())), QSize(1, 1))
        : QRect(QCursor::pos(), QSize(1, 1));
    popup->showAt(anchor, VariablePickerPopup::Side::Below);
}

void AddPropertyRow::closeVariablePicker()
{
    // Must come before close(): a closed signal would otherwise run returnFocusToValue() and pull
    // the focus from whatever opens next.
    disconnect(m_variablePickerClosed);
    if (m_variablePicker)
        m_variablePicker->close();
    m_variablePicker = nullptr;
}

void AddPropertyRow::takeKeyboard()
{
    AutocompleteField *field = platform::trimmedSpaces(name()).isEmpty() ? m_nameField : m_valueField;
    field->setFocus(Qt::OtherFocusReason);
}

void AddPropertyRow::returnFocusToValue()
{
    m_valueField->setFocus(Qt::PopupFocusReason);
}

void AddPropertyRow::setValue(const QString &value)
{
    // Leaves m_updatingFields alone, so a picked value reaches the panel as valueEdited(), just
    // like a typed one. Setting the text already there emits nothing.
    m_valueField->setText(value);
}

void AddPropertyRow::nameChanged()
{
    // The picks depend on the name, so a position in the old list means nothing for the new one;
    // the next Tab starts at the first pick.
    m_currentPickerIndex = -1;
    m_picksOpened = 0;
    m_valueField->setSuggestions(model::CSSPropertyDatabase::values(name()));
    refreshTools();
    if (!m_updatingFields)
        Q_EMIT nameEdited(name());
}

void AddPropertyRow::valueChanged()
{
    // The value matters to the tools too: it decides the variable button's colour and is passed to
    // the swatch and the editor button as their target.
    refreshTools();
    if (!m_updatingFields)
        Q_EMIT valueEdited(value());
}

// The name decides whether the variable button shows; a value that refers to a variable gives it
// the accent colour. fitNameField() comes last because the steps before it can change how much
// room the tools and the swatch take.
void AddPropertyRow::refreshTools()
{
    m_variableButton->setVisible(hasCompatibleVariables(name(), m_variables));
    m_variableButton->setGlyphColor(activeVarName() ? look::accentInk(palette(), QPalette::Window, look::glyphContrast)
                                                    : velorin::look::secondaryTextColor(palette()));
    syncEditorControls();
    fitNameField();
}

// A custom property may hold any kind of value, so each name starting with "--" is offered the
// swatch, whatever it holds now.
bool AddPropertyRow::offersColor() const
{
    const QString typed = name();
    return m_hooks.makeColorSwatch
        && (model::CSSPropertyDatabase::isColorProperty(typed) || typed.startsWith(QStringLiteral("--")));
}

void AddPropertyRow::syncEditorControls()
{
    // Dropping a control can set off reports that lead back here through setValue(); creating or
    // retargeting controls in the middle of that must not happen.
    if (m_droppingControls)
        return;
    const QPointer<AddPropertyRow> self(this);
    const auto intoValue = [self](const QString &text) {
        if (self)
            self->setValue(text);
    };

    // Live changes and the final choice are both written straight into the value field, so the
    // panel hears of each as an edit.
    if (offersColor() && !m_swatch) {
        ValueEditorHooks::Reports reports;
        reports.liveChange = intoValue;
        reports.commit = intoValue;
        reports.dismiss = [self] {
            if (self)
                self->returnFocusToValue();
        };
        m_swatch = m_hooks.makeColorSwatch(this, std::move(reports));
        m_swatchPlace->addWidget(m_swatch->widget());
        // Shown at once because a layout leaves hidden widgets out, and fitNameField() measures
        // this place at the end of the same pass.
        m_swatch->widget()->show();
    } else if (!offersColor()) {
        discardValueEditorControl(m_swatch, m_droppingControls);
    }
    // Runs on each pass, so a colour the swatch reported itself comes back to it here by way of
    // setValue() and valueChanged().
    if (m_swatch)
        m_swatch->setTarget(name(), value());

    const QString typed = name();
    // A name accepted by both hooks gets the flexbox button. Moving between two flexbox names
    // keeps the button and only retargets it; moving from flexbox to box-shadow replaces it, since
    // a button is made for one kind.
    std::optional<PickerKind> kind;
    if (m_hooks.makeEditorButton && m_hooks.offersFlexbox && m_hooks.offersFlexbox(typed))
        kind = PickerKind::Flexbox;
    else if (m_hooks.makeEditorButton && m_hooks.offersBoxShadow && m_hooks.offersBoxShadow(typed))
        kind = PickerKind::BoxShadow;
    if (m_editorButton && (!kind || *kind != m_editorButtonKind))
        discardValueEditorControl(m_editorButton, m_droppingControls);
    if (kind && !m_editorButton) {
        ValueEditorHooks::Reports reports;
        reports.commit = intoValue;
        m_editorButtonKind = *kind;
        m_editorButton = m_hooks.makeEditorButton(*kind, this, std::move(reports));
        m_editorButtonPlace->addWidget(m_editorButton->widget());
        m_editorButton->widget()->show();
    }
    if (m_editorButton)
        m_editorButton->setTarget(typed, value());
}

void AddPropertyRow::applyLook()
{
    const QColor secondary = velorin::look::secondaryTextColor(palette());
    m_separator->setTextColor(secondary);
    m_commitButton->setGlyphColor(PanelLook::confirmColor(palette()));
    m_cancelButton->setGlyphColor(secondary);
    refreshTools();
}

void AddPropertyRow::keyPressEvent(QKeyEvent *event)
{
    // The two fields accept Escape themselves, so this serves key presses that other children,
    // such as the buttons, pass up; one press does not cancel twice.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT cancelRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AddPropertyRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive while the constructor runs. The cancel button is the last
    // control applyLook() needs, so once it exists the others do too.
    if (event->type() == QEvent::PaletteChange && m_cancelButton)
        applyLook();
}

void AddPropertyRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Later shows leave the focus where it is, so hiding and showing the row does not pull the
    // user back to the name.
    m_shownOnce = true;
    m_nameField->setFocus(Qt::OtherFocusReason);
}

void AddPropertyRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitNameField();
}

void AddPropertyRow::setSharedNameColumnWidth(std::optional<int> width)
{
    if (m_sharedNameColumn == width)
        return;
    m_sharedNameColumn = width;
    fitNameField();
}

void AddPropertyRow::fitNameField()
{
    if (!m_toolsLayout)
        return; // still being built
    // The inset before the name is the layout's left margin.
    const QMargins margins = layout()->contentsMargins();
    // The 8 is the two gaps of 4 around the colon, and the 4 below is the gap after the swatch. A
    // row 400 wide with a colon of 7 and tools of 60 leaves 325; a swatch of 16 brings that to
    // 305.
    int room = width() - margins.right() - m_separator->sizeHint().width() - 8 - m_toolsLayout->sizeHint().width();
    if (!m_swatchPlace->isEmpty())
        room -= m_swatchPlace->sizeHint().width() + 4;
    // The column the rows above share, widened for a longer name typed; a
    // row alone fits the name typed.
    const int typed = sharedNameColumnWidth(nameTextWidth(m_nameField->text()));
    // With a shared column of 120, a name needing 150 gives 150 and one needing 90 gives 120.
    const int wanted = std::max(m_sharedNameColumn.value_or(typed), typed);
    const int nameWidth = nameColumnWidth(room, wanted) - margins.left();
    // setFixedWidth() sets minimum and maximum alike, so the minimum tells the current width;
    // skipping an equal one avoids a needless new layout on each keystroke or resize.
    if (m_nameField->minimumWidth() != nameWidth)
        m_nameField->setFixedWidth(nameWidth);
}

void AddPropertyRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), velorin::look::withAlpha(velorin::look::accentColor(palette()), 0.06));
}

} // namespace velorin::properties
