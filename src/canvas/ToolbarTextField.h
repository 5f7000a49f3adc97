#pragma once

#include <QLineEdit>

namespace velorin::canvas {

// The single-line field of the canvas toolbar (the filter fields): no frame,
// no background, 12 pixels. Its text and its keyboard focus belong to the
// owner: the field reports every keystroke through textEdited() and every
// gain and loss of the focus through focusedChanged(), and follows the
// owner's values through sync(). Escape empties it and gives up the focus.
class ToolbarTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit ToolbarTextField(const QString &placeholder, QWidget *parent = nullptr);

    // Shows text unless it is shown already. A focus flag that disagrees
    // with the field moves the keyboard focus into or out of it on the next
    // turn of the event loop (never while the owner is updating).
    void sync(const QString &text, bool focused);

Q_SIGNALS:
    void focusedChanged(bool focused);
    // Escape has emptied the field and is about to take the focus from it;
    // a receiver may give the keyboard a place to go.
    void escaped();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_wantsFocus = false; // the focus flag as last known
};

} // namespace velorin::canvas
