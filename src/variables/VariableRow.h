#pragma once

#include "VariableEntry.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;

namespace velorin::pickers {
class CSSColorPicker;
}

namespace velorin::variables {

// One custom property while it is being edited: its name, ":" and its
// value on one line, with a rename field, a value field with arrow-key
// stepping of numbers, a colour swatch for colour values and a context
// menu. The list paints every other row and puts this widget over the row
// of a variable whose name or value is being edited.
//
// The row writes nothing: it reports through its callbacks and learns the
// stored texts only from setEntry(). What the user types stays in the row
// (localName(), localValue()) until it is committed.
//
// Rename field (open while the list says so, setRenamingName()): it loads
// the stored name and takes the focus when it opens. Return or Tab (taken)
// commits: the text trimmed of spaces and tabs, with "--" put in front when
// it lacks one; blank or "--" alone cancels. A committed name the list
// refuses keeps the field open with the typed text; an accepted one opens
// the value field with the stored value, focused 50 ms later. Escape
// cancels; losing the focus does nothing.
//
// Value field (opened by a tap on the value, or after a rename): Return and
// the loss of the focus report the text trimmed (a blank text is not
// reported) and close the field, unless the list refuses it: then the
// reason shows under the field, which stays open after Return and closes
// with the stored value back when the keyboard has gone elsewhere (another
// window or a popup leave it open). A refused name shows its reason too. Escape puts the stored value back and closes. Up and Down step the
// first number of the text (Shift 10, Alt 0.1) and report the result at
// once; a text without a number leaves the key to the field. Tab and
// Shift+Tab leave the value field (committing it as any loss of the focus
// does) through focusLeaving(); Shift+Tab leaves the rename field the same
// way, which stays open.
//
// Keyboard focus: a field that holds the focus when it closes (Return,
// Escape, Tab in the rename field) first asks the row's holder to take the
// focus (focusLeaving(), FocusExit::Close), because a hidden focus widget
// makes Qt hand the focus to whatever widget follows in the window's
// chain. Without a taker the field's focus is cleared.
class VariableRow : public QWidget
{
    Q_OBJECT

public:
    enum class FocusExit {
        Close,    // a focused field is closing
        Forward,  // Tab in the value field
        Backward, // Shift+Tab in either field
    };

    struct Callbacks
    {
        std::function<void()> onSelect;
        // Store the value or the name; false: refused, nothing was stored.
        std::function<bool(const QString &)> onChange;
        std::function<bool(const QString &)> onRename;
        std::function<void()> onBeginRename;
        std::function<void()> onCancelRename;
        std::function<void()> onDuplicate;
        std::function<void()> onDelete;
    };

    VariableRow(const VariableEntry &entry, Callbacks callbacks, QWidget *parent = nullptr);
    ~VariableRow() override;

    const VariableEntry &entry() const { return m_entry; }
    // The stored texts changed: an open field keeps what is typed; a closed
    // one shows the new text.
    void setEntry(const VariableEntry &entry);

    bool isRenamingName() const { return m_renaming; }
    void setRenamingName(bool renaming);
    bool isEditingValue() const { return m_editingValue; }
    bool isEditing() const { return m_renaming || m_editingValue; }

    const QString &localName() const { return m_localName; }
    const QString &localValue() const { return m_localValue; }
    QLineEdit *nameField() const { return m_nameField; }
    QLineEdit *valueField() const { return m_valueField; }
    // Present while the local value is a colour.
    pickers::CSSColorPicker *swatch() const { return m_swatch; }

    // The taps: on the name (select, then ask to rename) and on the value
    // (select, then open the value field).
    void tapName();
    void tapValue();
    // The keyboard's way into the value: as tapValue(), with the focus in
    // the field at once.
    void tabIntoValue();

    // Whether the row shows the list's keyboard focus mark.
    void setShowsFocusFrame(bool shows);
    bool showsFocusFrame() const { return m_showsFocusFrame; }

    // "Rename", "Duplicate", a separator and "Delete", wired to this row;
    // the caller owns the menu.
    QMenu *makeContextMenu(QWidget *parent);

    // For the list going away: an open value field commits as on a loss of
    // the focus, then the row reports nothing more.
    void finish();

    QSize sizeHint() const override;

Q_SIGNALS:
    // After either field opened or closed.
    void editingChanged();
    // The keyboard focus is leaving a field (see the class comment); a
    // receiver that moves the focus does it before returning. Close comes
    // while the field is still shown and after the row counts it as closed,
    // so the loss of focus commits nothing more.
    void focusLeaving(VariableRow::FocusExit exit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The callbacks, or none once the row is finished: a callback may be
    // running when the list finishes the row, so they are never cleared.
    const Callbacks &live() const;
    void commitRenameAndEditValue();
    void openValueField();
    // false when the value was refused and the field stays open.
    bool commitValue();
    void cancelValue();
    bool nudge(QKeyEvent *event);
    void setEditingValue(bool editing);
    void setLocalValue(const QString &value);
    void syncSwatch();
    void layoutParts();
    void focusValueFieldSoon();
    // Before a field hides: the focus goes to the holder, or nowhere.
    void releaseFocus(QLineEdit *field);
    // Tab or Shift+Tab out of field; false leaves the key to Qt.
    bool tabOut(QLineEdit *field, FocusExit exit);
    void updateAccessibleName();

    VariableEntry m_entry;
    Callbacks m_callbacks;
    QString m_localName;
    QString m_localValue;
    bool m_renaming = false;
    bool m_editingValue = false;
    bool m_finished = false;
    bool m_showsFocusFrame = false;

    QLineEdit *m_nameField;                      // owned (child)
    QLineEdit *m_valueField;                     // owned (child)
    pickers::CSSColorPicker *m_swatch = nullptr; // owned (child) while shown
};

} // namespace velorin::variables
