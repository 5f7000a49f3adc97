#pragma once

#include <QAccessibleWidget>

namespace velorin::code {

class CodeTextView;

// What assistive technology reads of the code tab's text view: an editable,
// multi-line text (role EditableText) it can read by character, word,
// sentence and line, whose caret and selection it can read and set, and
// which it can edit; every edit goes through the view's replaceText(), so
// it is one step of the view's undo history and emits contentsChange like
// typing, and its text takes the line breaks a paste takes. Words are those
// the caret moves by (TextMotion.h).
//
// Offsets are code points, as AT-SPI clients count characters (a character
// outside the Basic Multilingual Plane is one, not two UTF-16 units), and
// are converted to the store's positions here, at the boundary, and nowhere
// else; so are the offsets the notifications carry. A caret or selection
// set inside a character the reader sees as one goes to its start; an edit
// that would cut one (half a flag, a letter from its accent) is refused,
// though an edit may take or replace the marks that end a character.
//
// Nothing here walks the whole text: a line comes from the store's line
// index, and a character, word or sentence is looked for within its line,
// no further than a bounded reach either side (a minified stylesheet is one
// line of megabytes). A word or sentence therefore never reaches over a
// line break. Lines and paragraphs are both the store's lines, with their
// line break; NoBoundary is the whole text.
//
// The interface also remembers what the events last told of the caret and
// the selection (see CodeTextAccessibleEvents.h), so that a call that moved
// neither says nothing and the end of a selection is told.
class CodeTextAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit CodeTextAccessible(CodeTextView *view);

    // Makes Qt's accessibility use this interface for every text view; the
    // view's constructor calls it (once is enough, more are harmless).
    static void install();

    // Whether the notifications go out: while assistive technology listens
    // (QAccessible::isActive()), or while a test takes them.
    static bool isListening();
    // Hands a notification to QAccessible, or to the test's sink.
    static void send(QAccessibleEvent *event);
    // Makes the notifications go to sink instead (null: to QAccessible
    // again). For tests: QAccessible delivers nothing while it is not active,
    // and where no screen reader runs, as on the offscreen platform, nothing
    // public makes it active.
    static void setSinkForTests(void (*sink)(QAccessibleEvent *event));

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    // Value is the whole text when it is short, else empty: some bridges
    // ask for it at every focus.
    QString text(QAccessible::Text kind) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface: ranges outside the text, and edits
    // while the view is being filled, are refused.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    // The caret and the selection as the notifications last told them; a
    // caret position of -1 when nothing was told yet.
    struct Told
    {
        qsizetype position = -1;
        qsizetype selectionStart = 0;
        qsizetype selectionEnd = 0;
    };
    Told &told() { return m_told; }

private:
    CodeTextView *view() const;
    QString textOfSpan(qsizetype start, qsizetype end, int *startOffset, int *endOffset) const;

    Told m_told;
};

} // namespace velorin::code
