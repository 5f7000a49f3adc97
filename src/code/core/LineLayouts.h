#pragma once

#include "SyntaxColoring.h"

#include <QFont>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QTextLayout;
class QTextLine;

namespace velorin::code {

class LineColors;
class TextStore;

// The layouts of a text view's lines, made when they are asked for and kept
// while the text they show, its colours, the width, the font and the
// appearance stay the same. Only what is asked for is ever laid out.
//
// A line is laid out in segments of at most SegmentLength characters, each a
// QTextLayout wrapping at the text's width on its own: a line of a megabyte
// (a data: URI is one value) costs, to show, the segments in view, not the
// whole line (laying out a line whole grows faster than its length). A
// segment ends at a place that a reader would break at too: after a space or
// punctuation where the last few hundred characters before the limit hold
// one, else where the width ends its last full screen line (so that no screen
// line is left short between two segments), never within a character as the
// reader sees one (a surrogate pair, a letter and its accents; one character
// longer than SegmentLength is a segment of its own, whole). A line no longer
// than SegmentLength is one segment. Where a segment ends depends only on the
// text from its start and the width, so an edit changes the segments from the
// one it falls in on only until their ends fall on the same characters again,
// which is at once where the edit does not move the end of its segment;
// segments whose text is unchanged keep their layouts.
//
// A screen line ends after the last space or punctuation that fits on it,
// or between two characters of a script written without spaces (Chinese,
// Japanese, Korean); only a word wider than a whole screen line is cut,
// where the width ends, never within a character as the reader sees one.
// Spaces wider together than a screen line (a deeply nested line's
// indentation) fill screen lines of their own, so that every place of the
// caret in them is on screen.
//
// A line is coloured whole (colorLine() reads it to its end: a value is
// coloured only when a ";" ends it), once per change of the line or of its
// context; each segment takes the part of the colours that falls in it. The
// lines after a line are part of its context only where its colours read
// them (LineColoring::readsBlockFollows), so a line above a long one does
// not read the long one again after each edit of it.
//
// Every screen line is lineHeight high; screen line n of a layout is at
// y = n * lineHeight in it.
class LineLayouts
{
public:
    // The longest segment a line is laid out in, in UTF-16 units.
    static constexpr qsizetype SegmentLength = 2048;

    // store and colors: not owned; outlive this object.
    LineLayouts(const TextStore *store, LineColors *colors);
    ~LineLayouts();

    // What every layout is made with: a change lets go of all of them.
    void setFont(const QFont &font, int lineHeight);
    void setWidth(int width);
    void setAppearance(CodeAppearance appearance);
    int lineHeight() const { return m_lineHeight; }

    // An input method's text being composed, shown (not stored) before
    // column of line; an empty text shows none.
    void setPreedit(qsizetype line, qsizetype column, const QString &text);

    // The segments of a line, and the columns [start, end) of one of them.
    qsizetype segmentCount(qsizetype line);
    std::pair<qsizetype, qsizetype> segmentRange(qsizetype line, qsizetype segment);
    // The segment that shows column: the one it is in, the next one at a
    // segment's end (as a wrapped line shows its caret), the last at the
    // line's end.
    qsizetype segmentAt(qsizetype line, qsizetype column);

    // A segment laid out, for where only its screen lines matter: coloured if
    // it already is, plain otherwise (a segment out of view is not coloured
    // for being measured). Positions in it are columns from the segment's
    // start (the preedit included, in the segment that shows it). Its text is
    // the segment's but for the spaces of a run wider than a screen line,
    // which are no-break spaces there: read the characters from the store.
    const QTextLayout *geometry(qsizetype line, qsizetype segment);
    // A segment laid out with its colours, for painting.
    const QTextLayout *colored(qsizetype line, qsizetype segment);
    qsizetype screenLineCount(qsizetype line, qsizetype segment);
    // The colours the line was last coloured with, while they are still
    // right.
    std::optional<QList<ColoredSpan>> shownColors(qsizetype line);

    // An edit within one line: at column, the characters removed replaced
    // by added ones, as the store's change tells it.
    struct LineEdit
    {
        qsizetype column = 0;
        QStringView removed;
        qsizetype added = 0;
    };
    // After the store changed: the lines from firstLine to lastOldLine (as
    // they were numbered) were replaced, and the ones after them moved by
    // lineDelta. edit: what changed, when the change stayed within
    // firstLine; without it, the line is read again whole when asked for.
    void linesChanged(qsizetype firstLine, qsizetype lastOldLine, qsizetype lineDelta,
                      const std::optional<LineEdit> &edit = std::nullopt);
    void clear();
    // Lets go of the layouts of the lines outside [first, last].
    void keepOnly(qsizetype first, qsizetype last);

    // Colouring a line of a megabyte again takes milliseconds, more than a
    // keystroke may: after an edit in a line longer than LongColoring, the
    // line shows its colours moved over the edit (the text before it as it
    // was, the text after it moved with it, the text typed in the colour
    // around it), until settleColors() colours it again whole. The view
    // settles them on the next turn of its event loop after painting. An
    // edit within a string of such a line (a data: URI's characters) that
    // types and removes no quote, backslash or line break, and follows no
    // backslash, changes nothing of its colours but the string's length:
    // the colours moved over it are the line's own, and nothing is
    // coloured again.
    static constexpr qsizetype LongColoring = 16 * 1024;
    bool hasProvisionalColors() const;
    // Colours the lines shown with moved colours again; true when any of
    // them reads differently from what was shown.
    bool settleColors();

    // Rows: what the view's scroll bar counts. A line is one row; a line
    // longer than a segment is as many rows as screen lines of rowLength()
    // characters it would fill, so that the bar reaches through it without
    // its being laid out.
    qsizetype rowLength() const { return m_rowLength; }
    qsizetype rowCount();
    qsizetype rowsOf(qsizetype line);
    qsizetype rowsBefore(qsizetype line);
    // The line that holds row, and the row within that line.
    std::pair<qsizetype, qsizetype> lineOfRow(qsizetype row);

private:
    struct Entry
    {
        std::unique_ptr<QTextLayout> layout;
        QString text;             // the segment's characters, without the preedit
        QList<ColoredSpan> spans; // in the segment
        bool colored = false;
        quint64 generation = 0;
        QString preedit;
        qsizetype preeditColumn = 0; // in the segment
    };
    struct Key
    {
        qsizetype line = 0;
        qsizetype segment = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept
        {
            return std::hash<qsizetype>()(key.line) * 31 + std::hash<qsizetype>()(key.segment);
        }
    };
    struct LineColoringCache
    {
        // blockFollows found only when the colours read it.
        LineContext context;
        QList<ColoredSpan> spans;
        bool readsBlockFollows = false;
        bool known = false;
        // Whether the spans are the old ones moved over an edit, until
        // settleColors().
        bool provisional = false;
        // Of a long line whose spans are its own: the strings of at least
        // LongString characters that open and close on it, in order, from
        // the opening quote to past the closing one.
        std::vector<std::pair<qsizetype, qsizetype>> longStrings;
    };
    static constexpr qsizetype LongString = 64;
    // Colours the line whole into cache, in its context now.
    void colorWhole(qsizetype line, LineColoringCache &cache);
    // Whether cache's colours were made in the line's context now.
    bool isColoredInContext(qsizetype line, const LineColoringCache &cache) const;
    // Moves the spans of a long line over edit; false when that is not
    // worth it.
    bool moveColorsOverEdit(qsizetype line, const LineEdit &edit);
    // Whether edit falls within one of cache's long strings without
    // changing what else the line holds, as the class comment says.
    bool isWithinString(const LineColoringCache &cache, QStringView after, const LineEdit &edit) const;
    // After edit within line: its segments read again from before the edit
    // until they end where they ended before, the rest moved with it.
    void moveCutsOverEdit(qsizetype line, const LineEdit &edit);

    // The starts of the line's segments (one segment: {0}).
    const std::vector<qsizetype> &cutsOf(qsizetype line);
    qsizetype segmentEnd(QStringView text, qsizetype lineStart, qsizetype start) const;
    // Where the last screen line of text laid out at the width begins; -1
    // when it fills one screen line or the width is not known yet.
    qsizetype lastScreenLineStart(QStringView text) const;
    // The end of the character that starts at start in text, found however
    // long it is.
    static qsizetype characterEnd(QStringView text, qsizetype start);
    bool isCurrent(const Entry &entry, qsizetype line, qsizetype segment);
    const QList<ColoredSpan> &lineSpans(qsizetype line);
    QList<ColoredSpan> segmentSpans(qsizetype line, qsizetype segment);
    Entry &make(qsizetype line, qsizetype segment, bool colored);
    std::unique_ptr<QTextLayout> layOut(const Entry &entry) const;
    // The text with each run of spaces wider than the screen line made of
    // no-break spaces, which the layout wraps as it wraps letters.
    QString spreadWideSpaceRuns(const QString &text) const;
    // Ends screenLine, as the layout filled it to the width, after its last
    // space or punctuation (text: the layout's characters as stored; shown:
    // as laid out).
    void wrapAtReadersBreak(QTextLayout &layout, QTextLine &screenLine, QStringView text, QStringView shown) const;
    void scanLongLines();
    void updateRowIndex();

    const TextStore *m_store; // not owned
    LineColors *m_colors;     // not owned
    std::unordered_map<Key, Entry, KeyHash> m_entries;
    // The segments of the lines longer than one segment, as far as asked for.
    std::unordered_map<qsizetype, std::vector<qsizetype>> m_cuts;
    std::unordered_map<qsizetype, LineColoringCache> m_lineColors;
    quint64 m_generation = 1; // counts the changes of what all layouts are made with
    QFont m_font;
    int m_lineHeight = 1;
    int m_width = 1;
    qreal m_spaceAdvance = 1;
    qsizetype m_rowLength = 80;
    CodeAppearance m_appearance = CodeAppearance::Light;
    qsizetype m_preeditLine = -1;
    qsizetype m_preeditColumn = 0;
    QString m_preedit;

    // The lines longer than a segment (line, length), of the lines before
    // m_scannedLines; the rest is read when rows are asked for.
    std::map<qsizetype, qsizetype> m_longLines;
    qsizetype m_scannedLines = 0;
    // Per long line in order: its number and the rows before it.
    std::vector<std::pair<qsizetype, qsizetype>> m_rowIndex;
    bool m_rowIndexStale = true;
};

} // namespace velorin::code
