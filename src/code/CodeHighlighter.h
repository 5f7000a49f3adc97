#pragma once

#include "SyntaxColoring.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>

namespace velorin::code {

// Colours the code tab's document line by line with colorLine(). The state
// of a block records whether a comment is open at its end and whether it
// opens a block with a leading "{", so that a change re-colours only the
// changed lines and, where that state changes, the lines it reaches: the
// following lines while a comment stays open, the line before when the
// leading "{" comes or goes.
//
// Colouring is lazy: only the lines of the colour window (the visible lines
// and a margin, set by the view) get their colours; the others only carry
// the comment state over, which is cheap, and are coloured when the window
// reaches them (colorWindow()). So a large text opens without colouring all
// of it.
class CodeHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit CodeHighlighter(QTextDocument *document, CodeAppearance appearance);

    CodeAppearance appearance() const { return m_appearance; }
    // Re-colours the whole document when the appearance changes.
    void setAppearance(CodeAppearance appearance);

    // The lines (block numbers, both included) that are coloured when they
    // are highlighted; others are left plain until the window reaches them.
    void setColorWindow(int firstBlock, int lastBlock);
    // Colours the lines of the window that are still plain.
    void colorWindow();
    // Whether the line has its colours (false for one outside the window).
    static bool isColored(const QTextBlock &block);

protected:
    void highlightBlock(const QString &text) override;

private:
    void updateFormats();

    CodeAppearance m_appearance;
    int m_windowFirst = 0;
    int m_windowLast = 200;
    std::array<QTextCharFormat, 8> m_formats;
};

} // namespace velorin::code
