#pragma once

#include "SyntaxColoring.h"

#include <vector>

namespace velorin::code {

class TextStore;

// What colours a line of a TextStore takes: the context colorLine() needs
// from the lines around it, found on demand.
//
// What is open at the end of each line (a comment, or a string carried
// over an escaped line break) is known from the top of the text down to a
// line (the watermark); asking for a line below it carries that state down
// to the line, reading only the lines in between, once. An edit moves the
// watermark up to the line before it. A text that is only ever shown near
// its top costs nothing further down.
class LineColors
{
public:
    // store: not owned; outlives this object.
    explicit LineColors(const TextStore *store);

    LineContext contextOf(qsizetype line);
    LineColoring coloringOf(qsizetype line);

    // After the store changed: the lines from firstLine on may read
    // differently.
    void textChangedFrom(qsizetype firstLine);

    // Whether the lines after line reach a "{" before any ";" or "}",
    // looking a bounded number of lines ahead.
    bool blockFollows(qsizetype line) const;

    // The last line whose end-of-line state is known; -1: none.
    qsizetype knownThrough() const { return qsizetype(m_openAtEnd.size()) - 1; }

private:
    OpenConstruct openBefore(qsizetype line);
    // Finds the end states of the lines after the watermark to the end of
    // their chunk.
    void carryThroughChunk();

    const TextStore *m_store; // not owned
    // What is open at the end of each line from the first on.
    std::vector<OpenConstruct> m_openAtEnd;
};

} // namespace velorin::code
