#pragma once

#include "SyntaxColoring.h"

#include <QObject>
#include <QTextCharFormat>

#include <array>

class QTextBlock;
class QTextDocument;

namespace velorin::code {

class CodeTextEdit;

// Colours the lines of a CodeTextEdit with colorLine(), only those in view:
// right before the text view paints, every line in view whose colours are
// missing or out of date gets them, set directly on its layout. Lines never
// scrolled into view stay plain and cost nothing, so a large text opens
// without a layout for each of its lines.
//
// What a line's colours depend on besides its own text (whether a comment
// is open at its start, whether the next line opens a block with a leading
// "{", whether it is the first or the last line, the appearance) is recorded
// with them in the line's user state, so a line is coloured again exactly
// when one of those changed: an edit re-colours its own lines at once, and
// the lines after it whose comment state it changed as they are painted.
//
// Whether a comment is open at the end of each line is known from the top
// of the text down to a line (the watermark); an edit moves the watermark
// up to the line before it, and colouring a line below it first carries the
// comment state down to that line, which reads only the text in between.
class CodeHighlighter : public QObject
{
    Q_OBJECT

public:
    // A child of edit; colours edit's document.
    CodeHighlighter(CodeTextEdit *edit, CodeAppearance appearance);

    CodeAppearance appearance() const { return m_appearance; }
    // The lines in view take the new palette at once, the others when they
    // come into view.
    void setAppearance(CodeAppearance appearance);

    // Colours the lines in view whose colours are missing or out of date.
    void colorVisibleLines();
    // Whether the line has colours (false for one never in view, or whose
    // text changed since it was coloured).
    static bool isColored(const QTextBlock &block);
    // Whether the lines after block reach a "{" before any ";" or "}",
    // looking a bounded number of lines ahead.
    static bool blockFollows(const QTextBlock &block);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onContentsChange(int position, int removed, int added);
    // Whether a comment is open at the start of the line.
    bool inCommentBefore(const QTextBlock &block);
    // The inputs the line would be coloured with now, as user-state bits.
    int contextBits(const QTextBlock &block);
    void colorLine(QTextBlock block, int context);
    void updateFormats();

    CodeTextEdit *m_edit;      // not owned: the parent
    QTextDocument *m_document; // not owned: the edit's
    CodeAppearance m_appearance;
    // The last line whose end-of-line comment state is known; -1: none.
    int m_knownThrough = -1;
    int m_blockCount = 0; // the document's, as of the last change
    bool m_coloring = false;
    std::array<QTextCharFormat, 8> m_formats;
};

} // namespace velorin::code
