#pragma once

#include "SyntaxColoring.h"

#include <vector>

namespace velorin::code {

class TextStore;

// What colours a line of a TextStore takes: the context colorLine() needs
// from the lines around it, found on demand.
//
// What is open at the end of each line (a comment, a string carried over an
// escaped line break, a value's parenthesis or bracket that swallows the
// lines after it) is known from the top of the text down to a line (the
// watermark); asking for a line below it carries that state down to the
// line, reading only the lines in between, once. An edit moves the
// watermark up to the line before it. A text that is only ever shown near
// its top costs nothing further down.
class LineColors
{
public:
    // store: not owned; outlives this object.
    explicit LineColors(const TextStore *store);

    LineContext contextOf(qsizetype line);
    LineColoring coloringOf(qsizetype line);
    // The context of line but for blockFollows, left false: it is found by
    // reading the lines after the line, which for a long line is all of
    // its characters, and few lines' colours depend on it (see
    // LineColoring::readsBlockFollows).
    LineContext contextAboveOf(qsizetype line);
    // Colours text, the characters of line, in context (from
    // contextAboveOf()), finding blockFollows into it only if the colours
    // depend on it.
    LineColoring colorLineIn(qsizetype line, QStringView text, LineContext &context) const;
    // The blockFollows of line's context.
    bool blockFollowsOf(qsizetype line) const;

    // After the store changed: the lines from firstLine on may read
    // differently.
    void textChangedFrom(qsizetype firstLine);

    // Whether the lines after line reach a "{" before any ";" or "}",
    // looking a bounded number of lines ahead.
    bool blockFollows(qsizetype line) const;

    // The last line whose end-of-line state is known; -1: none.
    qsizetype knownThrough() const { return m_known - 1; }

private:
    LineEnd endBefore(qsizetype line);
    // What the line leaves open, when it begins with what the line before
    // left open (known), read on from column from of text (its characters),
    // where at is open.
    LineEnd endOf(qsizetype line, QStringView text, qsizetype from, const LineEnd &at);
    // Finds the end states of the lines after the watermark to the end of
    // their chunk.
    void carryThroughChunk();

    const TextStore *m_store; // not owned
    // What is open at the end of lines from firstLine on, up to the next
    // run's firstLine (or m_known); lines before the first run end with
    // nothing open. Runs change only where a construct stays open over a
    // line break, which few lines do: a run is kept per change, not a state
    // per line.
    struct OpenRun
    {
        qsizetype firstLine = 0;
        LineEnd end;
    };
    std::vector<OpenRun> m_runs;
    qsizetype m_known = 0; // the number of lines from the first whose end is known
    // What is open at the end of the last known line.
    LineEnd lastKnownEnd() const { return m_runs.empty() ? LineEnd() : m_runs.back().end; }
    // The lines from firstLine to before endLine end with end.
    void know(qsizetype firstLine, qsizetype endLine, const LineEnd &end);
};

} // namespace velorin::code
