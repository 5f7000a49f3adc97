#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace velorin::canvas {

// The canvas's keys, watched application-wide: while the filter is active,
// Return (with any modifiers), Tab and Shift+Tab run the advance action,
// and Backspace and Delete without modifiers the delete action, each on the
// next turn of the event loop; the key itself goes no further. Shift+Tab is
// taken only while the keyboard came into the canvas some other way than
// by Shift+Tab: coming back from the panel that way, it goes on backwards,
// as the panel would only send it back. Every other key, and
// every key while the filter is inactive, reaches its widget as usual.
//
// Keys pass through unless they are typed in the canvas's own window while
// it is the active window, the keyboard focus is in the canvas (or on no
// widget at all) but not in a text field, no menu, popover or other popup
// is open and no modal dialog runs; a sheet over the window is a window of
// its own. The keypad's Enter is never taken.
class CanvasKeyFilter : public QObject
{
    Q_OBJECT

public:
    // canvas: not owned; the keys of its window are the canvas's.
    explicit CanvasKeyFilter(QWidget *canvas, QObject *parent = nullptr);
    ~CanvasKeyFilter() override;

    // isActive is asked at every key press; the actions are read when the
    // deferred step runs, so a replaced action is the one that runs.
    void setup(std::function<bool()> isActive, std::function<void()> onAdvance, std::function<void()> onDelete);

    // Whether widget takes typed text (a line edit, a text view, a spin box
    // or an editable combo box).
    static bool isTextInput(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Action { None, Advance, Delete };
    static Action actionFor(const QKeyEvent &event);

    QPointer<QWidget> m_canvas;
    std::function<bool()> m_isActive;
    std::function<void()> m_onAdvance;
    std::function<void()> m_onDelete;
    // The key press being delivered, for identity only; null between keys.
    const QEvent *m_lastPress = nullptr;
    int m_lastKey = 0;
    // The keyboard last came into the canvas by Shift+Tab.
    bool m_cameBackwards = false;
};

} // namespace velorin::canvas
