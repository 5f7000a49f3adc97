#include "CSSColorPicker.h"

#include "ColorPanelObserver.h"
#include "ColorPickerModel.h"
#include "ColorPickerPopover.h"
#include "ColorSwatchView.h"
#include "Popover.h"
#include "PopoverHost.h"

#include "look/FocusFrameStyle.h"
#include "model/Color.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <memory>
#include <optional>
#include <utility>

namespace velorin::pickers {

CSSColorPicker::CSSColorPicker(const QString &value, Callbacks callbacks, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(value)
    , m_callbacks(std::move(callbacks))
    , m_lists(ColorLists::all())
    , m_model(new ColorPickerModel(value, this))
    , m_panel(new ColorPanelObserver(this))
    , m_holder(new PopoverHolder(this))
{
    setFixedSize(20, 20);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Pick Color"));
    connect(this, &QAbstractButton::clicked, this, [this] { openPopover(Route::Mouse); });
}

CSSColorPicker::~CSSColorPicker()
{
    // The popover shows this picker's model: it goes with the picker.
    if (m_holder->popover)
        m_holder->popover->close();
    // The panel session ends before the members it writes through go.
    delete m_panel;
}

void CSSColorPicker::setValue(const QString &value)
{
    m_value = value;
    if (m_model->hexInput() != value)
        m_model->setHexInput(value);
    update();
}

void CSSColorPicker::write(const QString &text)
{
    setValue(text);
    if (m_callbacks.writeValue)
        m_callbacks.writeValue(text);
}

void CSSColorPicker::showLive(const QString &text)
{
    // Only the value: the field keeps the text as typed, spaces and caret.
    m_value = text;
    update();
    const QPointer<CSSColorPicker> self(this);
    if (m_callbacks.writeValue)
        m_callbacks.writeValue(text);
    if (self && self->m_callbacks.onLiveColorChange)
        self->m_callbacks.onLiveColorChange(text);
}

void CSSColorPicker::requestOpenFromKeyboard()
{
    openPopover(Route::Keyboard);
}

void CSSColorPicker::openPopover(Route route)
{
    QWidget *window = route == Route::Mouse ? this->window() : documentWindow();
    if (!window)
        return;
    const QWidget *focus = window->focusWidget();
    const QRect anchor = route == Route::Keyboard && focus ? anchorBelow(*focus) : anchorAtMouse();

    // One popover per picker.
    if (m_holder->popover)
        m_holder->popover->close();
    QObject::disconnect(m_holder->closeObserver);
    m_holder->closeObserver = {};

    auto *popover = new Popover(window);
    QPointer<Popover> host(popover);
    QPointer<CSSColorPicker> self(this);
    // The colour typed into the field and shown live, while no choice has
    // committed it; a close without a choice (Escape, a click elsewhere)
    // puts the value back as it was when the popover opened. Shared with
    // the close handler rather than kept in the picker, which may be going
    // away when its popover closes.
    const auto typed = std::make_shared<std::optional<QString>>();
    const QString original = m_value;
    // A choice: the value, its commit, then the popover closes.
    const auto choose = [self, host, typed, writeValue = m_callbacks.writeValue,
                         onCommit = m_callbacks.onCommit](const QString &text) {
        typed->reset();
        if (self)
            self->setValue(text);
        if (writeValue)
            writeValue(text);
        if (onCommit)
            onCommit(text);
        if (host)
            host->close();
    };
    ColorPickerPopover::Callbacks callbacks;
    callbacks.onPick = choose;
    callbacks.onHexSubmit = choose;
    callbacks.onHexLive = [self, typed](const QString &text) {
        if (!self || self->m_value == text)
            return;
        *typed = text;
        self->showLive(text);
    };
    callbacks.onOpenPanel = [self, host, typed] {
        if (!self)
            return;
        // The panel carries on from the typed colour; its session's end
        // commits.
        typed->reset();
        ColorPanelObserver *panel = self->m_panel;
        panel->onChange = [self](const QString &text) {
            if (!self)
                return;
            self->write(text); // the field's text follows the value
            // The caller may have removed the picker while it took the value;
            // its session then ended with a commit, after which no live
            // change may follow.
            if (self && self->m_callbacks.onLiveColorChange)
                self->m_callbacks.onLiveColorChange(text);
        };
        panel->onClose = [onCommit = self->m_callbacks.onCommit](const QString &text) {
            if (onCommit)
                onCommit(text);
        };
        panel->open(self->m_model->hexInput());
        if (host)
            host->close();
    };
    auto *content = new ColorPickerPopover(m_model, route == Route::Keyboard, std::move(callbacks), m_lists);
    popover->setContent(content);
    // A click leaves the keyboard where it was; the swatch takes it when the
    // popover closes. From the keyboard it goes back where it was.
    if (route == Route::Mouse)
        popover->setOpener(this);
    popover->showAt(anchor, route == Route::Mouse ? Popover::Edge::Leading : Popover::Edge::Below,
                    Popover::Focus::Frame);
    // From the keyboard, what is typed next is a colour: the field has the
    // keyboard from the start, so no key is lost before its delayed focus.
    if (route == Route::Keyboard)
        content->field()->setFocus(Qt::PopupFocusReason);
    m_holder->popover = popover;
    // Before the dismissal is reported: only Return or a pick chooses; a
    // colour shown live while typing goes, and the value as it was is
    // stored back, which changes nothing.
    QObject::connect(popover, &Popover::closed, popover, [self, typed, original, onCommit = m_callbacks.onCommit] {
        if (!std::exchange(*typed, std::nullopt))
            return;
        if (self) {
            self->showLive(original);
            if (self)
                self->setValue(original);
        }
        if (onCommit)
            onCommit(original);
    });

    if (m_callbacks.onDismiss) {
        m_holder->closeObserver =
            QObject::connect(popover, &Popover::closed, popover,
                             [holder = QPointer<PopoverHolder>(m_holder), onDismiss = m_callbacks.onDismiss] {
                                 if (holder) {
                                     QObject::disconnect(holder->closeObserver);
                                     holder->closeObserver = {};
                                 }
                                 onDismiss();
                             });
    }
}

void CSSColorPicker::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        openPopover(Route::Keyboard);
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CSSColorPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    std::optional<QColor> color;
    if (const std::optional<model::Color> parsed = model::Color::fromCssString(m_value))
        color = parsed->toQColor();
    ColorSwatchView::paint(painter, QRectF(rect()), color, 3, 0.2);
    if (hasFocus())
        velorin::look::paintSwatchFocusRing(painter, QRectF(rect()), 3, color, palette());
}

} // namespace velorin::pickers
