#pragma once

#include "SyntaxColoring.h"

#include <QPlainTextEdit>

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

Q_SIGNALS:
    // The view lost the keyboard focus (not to a menu or popup of its own
    // window): the user has stopped typing here.
    void editingEnded();
    void appearanceChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class Gutter;
    friend class Gutter;

    void paintGutter(QPaintEvent *event);
    void updateGutterWidth();
    void updateGutter(const QRect &rect, int dy);

    Gutter *m_gutter; // owned (child)
    int m_gutterWidth = 0;
    int m_gutterDigits = 0;
};

} // namespace velorin::code
