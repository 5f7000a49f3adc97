/*
 * Fits the pickers to the hooks through which property rows create and drive value editors.
 * valueEditorHooks() fills a table of functions: two make controls, each of which is both the
 * widget and its ValueEditorControl, and two open an editor from the keyboard with no button
 * involved. A row's reports are moved into the picker at construction, while the name and value
 * arrive later through setTarget(). Keyboard openings keep their popover in a holder that is a
 * child of the owner.
 */
#include "PickerHooks.h"

#include "BoxShadowPickerButton.h"
#include "CSSColorPicker.h"
#include "FlexPickerButton.h"
#include "PickerProperties.h"
#include "PopoverHost.h"

namespace velorin::pickers {

namespace {

using properties::ValueEditorControl;
using properties::ValueEditorHooks;

// Does nothing when there is no holder or no popover in it, so a row may close at any time.
void closeShown(const PopoverHolder *holder)
{
    if (holder && holder->popover)
        holder->popover->close();
}

CSSColorPicker::Callbacks swatchCallbacks(ValueEditorHooks::Reports reports)
{
    CSSColorPicker::Callbacks callbacks;
    // The row takes picked colours through the two reports only: the value
    // binding's write is dropped.
    callbacks.onLiveColorChange = std::move(reports.liveChange);
    callbacks.onCommit = std::move(reports.commit);
    callbacks.onDismiss = std::move(reports.dismiss);
    return callbacks;
}

// The swatch starts with an empty value and shows a row's colour once setTarget() has run. It
// ignores the property name.
class SwatchControl : public CSSColorPicker, public ValueEditorControl
{
    Q_OBJECT

public:
    SwatchControl(ValueEditorHooks::Reports reports, QWidget *parent)
        : CSSColorPicker(QString(), swatchCallbacks(std::move(reports)), parent)
    {
    }

    QWidget *widget() override { return this; }
    void setTarget(const QString &, const QString &value) override
    {
        // A row that hands back the value the picker already has causes no setValue(). The class
        // name is needed because the parameter hides the method value().
        if (value != CSSColorPicker::value())
            setValue(value);
    }
    void openFromKeyboard() override { requestOpenFromKeyboard(); }
    void closePopover() override { closeShown(holder()); }
};

// Name and value start empty, so setTarget() has to run before the button is opened for a
// property.
class FlexButtonControl : public FlexPickerButton, public ValueEditorControl
{
    Q_OBJECT

public:
    FlexButtonControl(std::function<void(const QString &)> onSelect, QWidget *parent)
        : FlexPickerButton(QString(), QString(), std::move(onSelect), parent)
    {
    }

    QWidget *widget() override { return this; }
    void setTarget(const QString &propertyName, const QString &value) override
    {
        setPropertyName(propertyName);
        setCurrentValue(value);
    }
    void closePopover() override { closeShown(holder()); }
};

class BoxShadowButtonControl : public BoxShadowPickerButton, public ValueEditorControl
{
    Q_OBJECT

public:
    BoxShadowButtonControl(std::function<void(const QString &)> onChange, QWidget *parent)
        : BoxShadowPickerButton(QString(), QString(), std::move(onChange), parent)
    {
    }

    QWidget *widget() override { return this; }
    void setTarget(const QString &propertyName, const QString &value) override
    {
        setPropertyName(propertyName);
        setCurrentValue(value);
    }
    void closePopover() override { closeShown(holder()); }
};

// The holder an owner keeps for one kind of keyboard opening, made on its
// first use and gone with the owner.
PopoverHolder &keyboardHolder(QWidget *owner, const QString &kind)
{
    // The object name tells the kinds apart, so a flexbox and a box-shadow holder can coexist on
    // one owner. Only direct children count, otherwise a holder belonging to a nested widget could
    // be taken. The owner must not be null.
    if (auto *holder = owner->findChild<PopoverHolder *>(kind, Qt::FindDirectChildrenOnly))
        return *holder;
    auto *holder = new PopoverHolder(owner);
    holder->setObjectName(kind);
    return *holder;
}

} // namespace

properties::ValueEditorHooks valueEditorHooks()
{
    ValueEditorHooks hooks;
    hooks.offersFlexbox = hasFlexVisualizer;
    hooks.offersBoxShadow = hasBoxShadowVisualizer;
    hooks.makeColorSwatch = [](QWidget *parent, ValueEditorHooks::Reports reports) -> ValueEditorControl * {
        return new SwatchControl(std::move(reports), parent);
    };
    hooks.makeEditorButton = [](properties::PickerKind kind, QWidget *parent,
                                ValueEditorHooks::Reports reports) -> ValueEditorControl * {
        // Buttons take only the commit report; the live and dismiss reports go unused. Any kind
        // other than BoxShadow gets the flexbox button.
        if (kind == properties::PickerKind::BoxShadow)
            return new BoxShadowButtonControl(std::move(reports.commit), parent);
        return new FlexButtonControl(std::move(reports.commit), parent);
    };
    hooks.openFlexbox = [](QWidget *owner, const QString &propertyName, const QString &value,
                           std::function<void(const QString &)> report, std::function<void()> onDismiss) {
        // The opener takes onDismiss before report, the reverse of the hook's own order. Repeated
        // calls for one owner reach the same holder.
        openFlexPopoverFromKeyboard(propertyName, value, keyboardHolder(owner, QStringLiteral("flexPopoverHolder")),
                                    std::move(onDismiss), std::move(report));
    };
    hooks.openBoxShadow = [](QWidget *owner, const QString &propertyName, const QString &value,
                             std::function<void(const QString &)> report, std::function<void()> onDismiss) {
        openBoxShadowPopoverFromKeyboard(propertyName, value,
                                         keyboardHolder(owner, QStringLiteral("boxShadowPopoverHolder")),
                                         std::move(onDismiss), std::move(report));
    };
    return hooks;
}

} // namespace velorin::pickers

#include "PickerHooks.moc"
