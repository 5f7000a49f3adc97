#pragma once

#include "ColorLists.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

#include <functional>

namespace velorin::pickers {

class ColorPanelObserver;
class ColorPickerModel;
class Popover;
class PopoverHolder;

// The colour swatch beside a colour value: the colour its text denotes over
// a checkerboard (the bare checkerboard for text that is no colour). A click
// opens the colour popover beside it at the mouse; requestOpenFromKeyboard(),
// and Space or Return on the swatch, open it below the focused widget with
// the keyboard in its text field at once.
//
// The picker never touches the stylesheet. A choice in the popover (a
// palette colour, a keyword, Return in the field) writes the value through
// Callbacks::writeValue, commits it through onCommit, then closes the
// popover. Each colour typed into the field writes the value and goes to
// onLiveColorChange as it is typed (text that is no colour does neither);
// when the popover closes without a choice (a click outside, Escape, another
// opening), the value it opened with is written, reported live and
// committed once in their place, so the value ends as it was. The
// popover's panel button hands over to the shared colour panel (a colour
// typed before carries on into its session): each colour the user sets there writes the value and
// goes to onLiveColorChange; the session's end commits the last of them (or
// the text it started from) once. The session ends when the panel closes,
// when another picker takes the panel over, or when this picker goes away
// (its row was removed, the selection or the file changed): onCommit must
// therefore find its declaration by id, not through this picker; a popover
// closed by the picker going away commits the value it opened with the same
// way. onDismiss runs once after each of this picker's popovers has closed.
class CSSColorPicker : public QAbstractButton
{
    Q_OBJECT

public:
    struct Callbacks
    {
        // The value binding's write: the picker chose or the panel set s.
        std::function<void(const QString &)> writeValue;
        std::function<void(const QString &)> onLiveColorChange;
        std::function<void(const QString &)> onCommit;
        std::function<void()> onDismiss;
    };

    CSSColorPicker(const QString &value, Callbacks callbacks, QWidget *parent = nullptr);
    ~CSSColorPicker() override;

    const QString &value() const { return m_value; }
    // The caller's value changed (or the picker's own write came back): the
    // swatch follows, and so does the field's text when it differs.
    void setValue(const QString &value);

    // The popover from the keyboard: below the document window's focused
    // widget, its text field focused as it shows (and again 0.15 s later,
    // should the window's own focus handling have moved it).
    void requestOpenFromKeyboard();

    ColorPickerModel *model() const { return m_model; }
    ColorPanelObserver *panel() const { return m_panel; }
    PopoverHolder *holder() const { return m_holder; }
    // The lists the popover's palette offers; the standard ones unless set.
    void setColorLists(const QList<ColorList> &lists) { m_lists = lists; }

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Route { Mouse, Keyboard };

    void openPopover(Route route);
    // value = s, then the caller's write.
    void write(const QString &text);
    // A colour typed into the popover's field: value = s without touching the
    // field, the caller's write, then onLiveColorChange.
    void showLive(const QString &text);

    QString m_value;
    Callbacks m_callbacks;
    QList<ColorList> m_lists;
    ColorPickerModel *m_model;   // owned (child)
    ColorPanelObserver *m_panel; // owned (child)
    PopoverHolder *m_holder;     // owned (child)
};

} // namespace velorin::pickers
