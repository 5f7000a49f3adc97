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
class CodeHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit CodeHighlighter(QTextDocument *document, CodeAppearance appearance);

    CodeAppearance appearance() const { return m_appearance; }
    // Re-colours the whole document when the appearance changes.
    void setAppearance(CodeAppearance appearance);

protected:
    void highlightBlock(const QString &text) override;

private:
    void updateFormats();

    CodeAppearance m_appearance;
    std::array<QTextCharFormat, 8> m_formats;
};

} // namespace velorin::code
