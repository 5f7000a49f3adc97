#pragma once

#include "FieldTabKeys.h"
#include "text/CodePointIndex.h"
#include "text/TypingHistory.h"

#include <QBasicTimer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTextLayout;

namespace velorin::properties {

// The one-line field in which a row edits a value too long for a line edit:
// an inlined font or image of megabytes. A line edit lays out its whole text
// on every change, caret move and repaint, which for such a value freezes the
// window for a second each time; this field lays out only the stretch of
// text it shows, so opening it, typing, moving the caret and repainting cost
// the same whatever the value's length. It holds and edits the whole text.
//
// It scrolls by characters: the text is shown from firstShown(), always the
// start of a character as the reader sees it (a letter with its accents, a
// flag, an emoji sequence), and as much of it as the field is wide.
//
// Editing as in a line edit, by the characters and words every text editor
// of the application moves by (text/CharacterMotion.h): Left and Right by a
// character, with Control by a word; Home and End; with Shift each extends the selection; a click
// places the caret, a drag selects, a double click selects a word; typing,
// Backspace and Delete (with Control, a word); select all, cut, copy, paste;
// undo and redo of its own edits (typed characters, Backspaces or Deletes in
// a run make one step);
// input methods (a committed text is typed, a preedit shown at the caret).
// A selection goes to the selection clipboard as an offer whose text is
// made only when someone pastes it.
//
// What a row needs of its value field: textChanged() on every change of the
// text, by the user or setText(); returnPressed() on Return or Enter; Escape
// runs onEscape; Tab and Shift+Tab run onTab or onShiftTab on the next turn
// of the event loop when set, otherwise they move the focus as usual.
//
// Offsets are UTF-16 units of text().
class LongValueField : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    explicit LongValueField(QWidget *parent = nullptr);
    ~LongValueField() override;

    const QString &text() const { return m_text; }
    // Replaces the text, the caret at its end, nothing selected; the undo
    // history starts again.
    void setText(const QString &text);

    qsizetype cursorPosition() const { return m_caret; }
    void setCursorPosition(qsizetype position);
    // Selects length units from start, the caret at the selection's end.
    void setSelection(qsizetype start, qsizetype length);
    bool hasSelectedText() const { return m_anchor != m_caret; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_caret); }
    qsizetype selectionLength() const { return std::max(m_anchor, m_caret) - selectionStart(); }
    QString selectedText() const;
    // The first unit shown at the field's left.
    qsizetype firstShown() const { return m_first; }
    // The preedit text an input method shows at the caret, not yet typed.
    const QString &preeditText() const { return m_preedit; }

    // Types text at the caret over the selection, as a paste does.
    void insert(const QString &text);
    bool isUndoAvailable() const { return m_history.canUndo(); }
    bool isRedoAvailable() const { return m_history.canRedo(); }

    // Shown in grey while the field is empty.
    void setPlaceholderText(const QString &text)
    {
        m_placeholder = text;
        update();
    }

    void setOnEscape(Action action) { m_onEscape = std::move(action); }
    void setOnTab(Action action) { m_tabKeys.onTab = std::move(action); }
    void setOnShiftTab(Action action) { m_tabKeys.onShiftTab = std::move(action); }

    // Where the character at position is drawn, in the field's coordinates;
    // empty when it is not shown. For assistive technology.
    QRect characterRect(qsizetype position) const;
    // The caret position nearest to point, which may lie outside the field
    // (a drag goes on past its ends).
    qsizetype positionAt(QPoint point) const;
    // Assistive technology counts characters in code points: the offset of
    // position, and the position of an offset (clamped to the text).
    int accessibleOffset(qsizetype position) const;
    qsizetype positionOfAccessibleOffset(int offset) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public Q_SLOTS:
    // As a line edit's, which the window's Edit menu calls on the focused
    // field.
    void selectAll();
    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();

Q_SIGNALS:
    void textChanged(const QString &text);
    void returnPressed();
    void cursorPositionChanged();
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Selecting { No, Yes };

    // Replaces [start, end) with inserted as the user's edit; the caret
    // goes after it.
    void replace(qsizetype start, qsizetype end, const QString &inserted, text::TypingHistory::Kind kind);
    // Applies an edit's change to the text without recording it.
    void apply(qsizetype position, qsizetype removedLength, const QString &inserted);
    void deleteSelection(text::TypingHistory::Kind kind);
    void moveCaret(qsizetype position, Selecting selecting);
    bool handleMove(QKeyEvent *event);
    bool handleEdit(QKeyEvent *event);
    static bool isStandardKey(const QKeyEvent *event);
    void offerSelection() const;

    // The stretch of text shown, laid out from m_first: about a field's
    // width of characters, made again when the text, m_first or the width
    // change.
    QTextLayout &shown() const;
    void dropShown();
    QRect textArea() const;
    // How many units are laid out to fill the field's width.
    qsizetype widthInUnits() const;
    // Where position falls in the shown stretch's layout, which holds the
    // preedit at the caret.
    qsizetype layoutPosition(qsizetype position) const;
    qreal lineTop() const;
    // The text around the caret an input method is told about.
    std::pair<qsizetype, qsizetype> surroundingStretch() const;
    // Scrolls so that the caret is shown.
    void showCaret();
    // The caret's x in the field's coordinates, if it lies in the shown
    // stretch.
    std::optional<qreal> caretX() const;
    void restartBlink();
    void changed(bool textChanged, qsizetype oldCaret, qsizetype oldAnchor);

    QString m_text;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    qsizetype m_first = 0;
    QString m_preedit;
    qsizetype m_preeditCursor = 0;

    text::CodePointIndex m_codePoints; // of m_text
    text::TypingHistory m_history;
    QString m_placeholder;

    mutable std::unique_ptr<QTextLayout> m_shown;
    mutable qsizetype m_shownLength = 0; // units of m_text in m_shown

    bool m_dragging = false;
    bool m_caretOn = true;
    QBasicTimer m_blink;

    Action m_onEscape;
    FieldTabKeys m_tabKeys;
};

} // namespace velorin::properties
