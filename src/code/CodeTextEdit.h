#pragma once

#include "SyntaxColoring.h"

#include <QPlainTextEdit>

#include <utility>

class QFontMetrics;
class QPalette;

namespace velorin::code {

// The code tab's text view: plain, monospaced, wrapping at its width, with
// a gutter at its left edge that shows the number of every line beside its
// first screen line (a line that wraps shows its number once). The gutter
// is as wide as the file's line count needs, at least 40 pixels.
class CodeTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CodeTextEdit(QWidget *parent = nullptr);

    // The gutter's width for a document of lineCount lines, with numbers
    // drawn in numberMetrics' font: 8 pixels on either side of the widest
    // number, at least 40.
    static int gutterWidthFor(int lineCount, const QFontMetrics &numberMetrics);
    int gutterWidth() const { return m_gutterWidth; }
    QFont numberFont() const;

    // Dark when the palette's window colour is dark.
    static CodeAppearance appearanceOf(const QPalette &palette);
    CodeAppearance appearance() const { return appearanceOf(palette()); }

    // The block numbers of the first and the last line in view.
    std::pair<int, int> visibleBlocks() const;

    // Makes the room a text of lineCount lines takes beside and right of it
    // now, while the document is still empty: the gutter as wide as its
    // numbers need, and the vertical scroll bar shown when the lines cannot
    // all fit. Each change of the text's width after the text is in lays
    // out every line of it again. The gutter keeps that width while the
    // lines arrive (the document may be filled a piece at a time), until the
    // document holds as many.
    void prepareForLines(int lineCount);

Q_SIGNALS:
    // The view lost the keyboard focus (not to a menu or popup of its own
    // window): the user has stopped typing here.
    void editingEnded();
    // The focus left the view for whatever reason (a menu included), or a
    // key with Ctrl, Alt or Meta is about to be matched against the
    // shortcuts: what was typed must reach the model before a command runs.
    void commandMayRun();
    void appearanceChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Gutter;
    friend class Gutter;

    void paintGutter(QPaintEvent *event);
    void updateGutterWidth();
    void setGutterFor(int lineCount);
    void updateGutter(const QRect &rect, int dy);

    Gutter *m_gutter; // owned (child)
    int m_gutterWidth = 0;
    int m_gutterDigits = 0;
    int m_reservedLines = 0; // the gutter's width is for at least this many lines
};

} // namespace velorin::code
