#pragma once

#include <QFrame>

namespace velorin::properties {

class VariablePickerPopover;

// A small popup frame that shows one VariablePickerPopover beside a button
// or below a field: a click outside it or Escape closes it. It deletes
// itself once closed and reports closed() once; hold it in a QPointer.
// Assistive technology sees it as the dialog "Variables".
class VariablePickerPopup : public QFrame
{
    Q_OBJECT

public:
    enum class Side { Trailing, Below };

    // content: taken over. anchor: in global coordinates.
    VariablePickerPopup(VariablePickerPopover *content, QWidget *window);

    // Makes assistive technology read the popup as a dialog named by its
    // window title, listed by the application while it is open; once per
    // process, later calls do nothing. The constructor calls it.
    static void installAccessibility();

    VariablePickerPopover *content() const { return m_content; }
    // Shows the popup next to anchor, kept on the anchor's screen; the
    // search field takes the focus a moment later.
    void showAt(const QRect &anchor, Side side);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    VariablePickerPopover *m_content; // owned (child)
    bool m_closeReported = false;
};

} // namespace velorin::properties
