// The code tab's text view over lines far longer than the view: such a line
// is laid out in segments (LineLayouts), and the caret, clicks, the input
// method's text, typing and the scroll bar must read as one line across
// the segments' edges.

#include "CodeTyping.h"

#include "code/CodeTextView.h"
#include "code/LineColors.h"
#include "code/LineLayouts.h"
#include "code/TextMotion.h"
#include "code/TextStore.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QTest>
#include <QTextLayout>

using namespace velorin;
using namespace velorin::code;

class tst_LongLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void segmentsEndBetweenCharacters_data();
    void segmentsEndBetweenCharacters();
    void aLineWithoutBreaksFillsEveryScreenLine_data();
    void aLineWithoutBreaksFillsEveryScreenLine();
    void aCharacterLongerThanASegmentStaysWhole();
    void anEditLaysOutAgainOnlyTheSegmentsItTouches();
    void segmentsAfterAnEditAreTheLinesOwn_data();
    void segmentsAfterAnEditAreTheLinesOwn();
    void movedColoursSettleToTheLinesOwn_data();
    void movedColoursSettleToTheLinesOwn();
    void coloursAroundALongSelectorFollowEdits_data();
    void coloursAroundALongSelectorFollowEdits();
    void keysMoveByScreenLinesAcrossSegments_data();
    void keysMoveByScreenLinesAcrossSegments();
    void clicksLandOnTheCharacterUnderThem_data();
    void clicksLandOnTheCharacterUnderThem();
    void aKeystrokeShowsWhereItWasTyped_data();
    void aKeystrokeShowsWhereItWasTyped();
    void thePreeditShowsAtASegmentsEdge_data();
    void thePreeditShowsAtASegmentsEdge();
    void theScrollBarReachesThroughALongLine_data();
    void theScrollBarReachesThroughALongLine();
    void theScrollBarStaysOnItsRowBelowALongLine_data();
    void theScrollBarStaysOnItsRowBelowALongLine();
};

namespace {

constexpr qsizetype Segment = LineLayouts::SegmentLength;

// Letters only: nothing a reader would break after.
QString letters(qsizetype count)
{
    QString text;
    text.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        text.append(QChar(u'a' + char16_t(i % 26)));
    return text;
}

// Words of letters, each followed by after, long enough that a line
// holding them is coloured again only on the turn after an edit.
QString longValue(QChar after)
{
    QString value;
    while (value.size() < 3 * LineLayouts::LongColoring)
        value += letters(40) + after;
    return value;
}

// A text laid out at a width in a monospaced font.
struct LaidOut
{
    LaidOut(const QString &text, int width)
    {
        store.append(text);
        layouts.setFont(QFont(QStringLiteral("monospace")), 16);
        layouts.setWidth(width);
    }
    TextStore store;
    LineColors colors{&store};
    LineLayouts layouts{&store, &colors};
};

struct View
{
    CodeTextView view;

    explicit View(const QString &text, QSize size = QSize(400, 300))
    {
        view.resize(size);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("The view was not shown");
        view.setFocus();
        view.beginFill(text.count(u'\n') + 1);
        view.appendText(text, 0, text.size());
        view.endFill();
    }

    int lineHeight() const { return view.caretRect(0).height(); }
    qreal advance() const { return QFontMetricsF(view.font()).horizontalAdvance(u'a'); }
    // The characters a screen line of letters from lineStart holds, as the
    // view wraps them.
    qsizetype perScreenLine(qsizetype lineStart)
    {
        showPosition(lineStart);
        const int top = view.caretRect(lineStart).top();
        qsizetype count = 1;
        while (view.caretRect(lineStart + count).top() == top)
            ++count;
        return count;
    }
    QPoint pointOf(qsizetype position) const
    {
        const QRect caret = view.caretRect(position);
        return QPoint(caret.left(), caret.center().y());
    }
    // Where the second segment of a line of letters that starts the text
    // begins: letters have nowhere a reader would break, so the first segment
    // ends with its last full screen line.
    qsizetype secondSegmentStart()
    {
        const qsizetype perLine = perScreenLine(0);
        return Segment / perLine * perLine;
    }
    void showPosition(qsizetype position)
    {
        view.setSelection(position, position);
        view.ensureCaretVisible();
    }
};

} // namespace

void tst_LongLines::segmentsEndBetweenCharacters_data()
{
    QTest::addColumn<QString>("line");

    const QString before = letters(Segment - 3);
    const QString after = letters(3 * Segment);
    // Each across the place where a segment of letters would end.
    QTest::newRow("letters") << letters(5 * Segment + 17);
    QTest::newRow("a letter and its accents") << before + QStringLiteral("e\u0301\u0302\u0303") + after;
    QTest::newRow("a surrogate pair") << before + QStringLiteral("a\U0001F600") + after;
    QTest::newRow("a flag") << before + QStringLiteral("\U0001F1EB\U0001F1F7") + after;
    QTest::newRow("emoji joined into one") << before + QStringLiteral("\U0001F469\u200D\U0001F4BB") + after;
    QTest::newRow("a hand with a skin tone") << before + QStringLiteral("\U0001F44B\U0001F3FD") + after;
    QTest::newRow("Hangul jamo") << before + QStringLiteral("\u1100\u1161\u11A8") + after;
    QTest::newRow("a data URI") << QStringLiteral("background: url(data:image/png;base64,")
            + QString(QStringLiteral("iVBORw0KGgoAAAANSUhEUgAA+/")).repeated(600) + QStringLiteral(");");
    QTest::newRow("a selector list") << QString(QStringLiteral(".a, .b > .c:hover, ")).repeated(700) + u'{';
}

void tst_LongLines::segmentsEndBetweenCharacters()
{
    QFETCH(QString, line);
    LaidOut laidOut(QStringLiteral("first\n") + line + QStringLiteral("\nlast"), 300);
    TextStore &store = laidOut.store;
    LineLayouts &layouts = laidOut.layouts;

    const qsizetype segments = layouts.segmentCount(1);
    QVERIFY(segments > 1);
    QString shown;
    qsizetype expectedStart = 0;
    for (qsizetype segment = 0; segment < segments; ++segment) {
        const auto [start, end] = layouts.segmentRange(1, segment);
        QCOMPARE(start, expectedStart);
        QVERIFY(end > start);
        QVERIFY2(end - start <= Segment, qPrintable(QString::number(end - start)));
        // Never within a character as the reader sees one.
        const qsizetype edge = store.lineStart(1) + end;
        QCOMPARE(characterStartAt(store, edge), edge);
        const QTextLayout *layout = layouts.colored(1, segment);
        QCOMPARE(layout->text(), line.mid(start, end - start));
        shown += layout->text();
        expectedStart = end;
    }
    QCOMPARE(shown, line);
    QCOMPARE(layouts.segmentCount(0), 1);
    QCOMPARE(layouts.segmentCount(2), 1);

    // A segment's colours are the line's, from the segment's start.
    const QList<ColoredSpan> whole = *layouts.shownColors(1);
    for (qsizetype column = 0; column < line.size(); column += 97) {
        const qsizetype segment = layouts.segmentAt(1, column);
        const qsizetype start = layouts.segmentRange(1, segment).first;
        const auto roleIn = [&](const QList<QTextLayout::FormatRange> &formats, qsizetype at) {
            for (const QTextLayout::FormatRange &range : formats) {
                if (at >= range.start && at < range.start + range.length)
                    return range.format.foreground().color();
            }
            return QColor();
        };
        QColor expected;
        for (const ColoredSpan &span : whole) {
            if (column >= span.start && column < span.start + span.length)
                expected = colorOf(span.role, CodeAppearance::Light);
        }
        QCOMPARE(roleIn(layouts.colored(1, segment)->formats(), column - start), expected);
    }
}

void tst_LongLines::aLineWithoutBreaksFillsEveryScreenLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("width");

    QTest::newRow("20,000 letters") << letters(20000) << 300;
    QTest::newRow("20,000 letters, narrow") << letters(20000) << 97;
    QTest::newRow("20,000 letters, wide") << letters(20000) << 1531;
    QTest::newRow("a word before 20,000 letters") << QStringLiteral("font: ") + letters(20000) << 300;
}

// Only the line's last screen line is short: none is left short where one
// segment ends and the next begins.
void tst_LongLines::aLineWithoutBreaksFillsEveryScreenLine()
{
    QFETCH(QString, line);
    QFETCH(int, width);
    TextStore store;
    store.append(QStringLiteral("first\n") + line + QStringLiteral("\nlast"));
    LineColors colors(&store);
    LineLayouts layouts(&store, &colors);
    layouts.setFont(QFont(QStringLiteral("monospace")), 16);
    layouts.setWidth(width);

    const qsizetype segments = layouts.segmentCount(1);
    QVERIFY(segments > 1);
    QList<qsizetype> lengths;
    for (qsizetype segment = 0; segment < segments; ++segment) {
        const QTextLayout *layout = layouts.geometry(1, segment);
        for (int i = 0; i < layout->lineCount(); ++i)
            lengths.append(layout->lineAt(i).textLength());
    }
    // The letters' screen lines: all as long as the first full one.
    const qsizetype full = lengths.at(lengths.size() / 2);
    qsizetype first = 0;
    while (first < lengths.size() && lengths.at(first) != full)
        ++first;
    QVERIFY(first <= 1); // a word first wraps on its own
    for (qsizetype i = first; i + 1 < lengths.size(); ++i)
        QVERIFY2(lengths.at(i) == full,
                 qPrintable(QStringLiteral("screen line %1 of %2 holds %3, not %4")
                                .arg(i)
                                .arg(lengths.size())
                                .arg(lengths.at(i))
                                .arg(full)));
    QVERIFY(lengths.last() <= full);

    // Another width: the segments follow it, each ending with a full screen
    // line.
    layouts.setWidth(width + 41);
    for (qsizetype segment = 0; segment + 1 < layouts.segmentCount(1); ++segment) {
        const QTextLayout *layout = layouts.geometry(1, segment);
        QVERIFY(layout->lineCount() > 1);
        int widest = 0;
        for (int i = 0; i < layout->lineCount(); ++i)
            widest = std::max(widest, layout->lineAt(i).textLength());
        QCOMPARE(layout->lineAt(layout->lineCount() - 1).textLength(), widest);
    }
}

// A letter with 5,000 accents is one character: no segment ends inside it,
// and only its own segment is longer than a segment may be.
void tst_LongLines::aCharacterLongerThanASegmentStaysWhole()
{
    const QString cluster = u'e' + QString(5000, QChar(0x0301));
    const QString line = letters(100) + cluster + letters(3 * Segment);
    LaidOut laidOut(QStringLiteral("first\n") + line + QStringLiteral("\nlast"), 300);
    LineLayouts &layouts = laidOut.layouts;

    const qsizetype clusterStart = 100;
    const qsizetype clusterEnd = clusterStart + cluster.size();
    qsizetype expectedStart = 0;
    bool clusterSegment = false;
    for (qsizetype segment = 0; segment < layouts.segmentCount(1); ++segment) {
        const auto [start, end] = layouts.segmentRange(1, segment);
        QCOMPARE(start, expectedStart);
        QVERIFY2(start <= clusterStart || start >= clusterEnd, qPrintable(QString::number(start)));
        if (start == clusterStart) {
            QCOMPARE(end, clusterEnd);
            clusterSegment = true;
        } else {
            QVERIFY2(end - start <= Segment, qPrintable(QString::number(end - start)));
        }
        expectedStart = end;
    }
    QVERIFY(clusterSegment);
    QCOMPARE(expectedStart, line.size());
}

void tst_LongLines::anEditLaysOutAgainOnlyTheSegmentsItTouches()
{
    // A "/" every 100 characters: segments end after one.
    QString line;
    while (line.size() < 1024 * 1024)
        line += letters(99) + u'/';
    TextStore store;
    store.append(QStringLiteral("a {\n  background: url(") + line + QStringLiteral(");\n}\n"));
    LineColors colors(&store);
    LineLayouts layouts(&store, &colors);
    layouts.setFont(QFont(QStringLiteral("monospace")), 16);
    layouts.setWidth(500);

    const qsizetype segments = layouts.segmentCount(1);
    QVERIFY(segments > 400);
    const QList<qsizetype> shown{0, 1, 200, 201, 202, 203, 204, segments - 1};
    QHash<qsizetype, const QTextLayout *> before;
    for (const qsizetype segment : shown)
        before.insert(segment, layouts.colored(1, segment));

    const auto [start, end] = layouts.segmentRange(1, 202);
    const qsizetype at = store.lineStart(1) + (start + end) / 2;
    store.replace(at, 0, u"x");
    colors.textChangedFrom(1);
    layouts.linesChanged(1, 1, 0, LineLayouts::LineEdit{at - store.lineStart(1), QStringView(), 1});

    QCOMPARE(layouts.segmentCount(1), segments);
    for (const qsizetype segment : shown) {
        const QTextLayout *after = layouts.colored(1, segment);
        QCOMPARE(after == before.value(segment), segment != 202);
        const auto [from, to] = layouts.segmentRange(1, segment);
        QCOMPARE(after->text(), store.line(1).sliced(from, to - from).toString());
    }
}

void tst_LongLines::segmentsAfterAnEditAreTheLinesOwn_data()
{
    QTest::addColumn<bool>("breaks"); // a "/" every 100 characters, or letters alone
    QTest::addColumn<int>("at");      // -1: the middle; -2: the end
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("typed");

    for (const bool breaks : {true, false}) {
        const char *kind = breaks ? "breaks: " : "letters: ";
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(kind) + QLatin1String(name)));
        };
        row("a letter at the start") << breaks << 0 << 0 << "x";
        row("a letter in the middle") << breaks << -1 << 0 << "x";
        row("a letter at the end") << breaks << -2 << 0 << "x";
        row("a segment's length taken away in the middle") << breaks << -1 << int(LineLayouts::SegmentLength) << "";
        row("slashes typed in the middle") << breaks << -1 << 0 << "/a/b/c/";
        row("a combining mark in the middle") << breaks << -1 << 0 << QString(QChar(0x0301));
        row("a surrogate pair in the middle") << breaks << -1 << 0 << QString::fromUtf8("\xF0\x9F\x98\x80");
        row("the end taken away") << breaks << -2 << 3000 << "";
    }
}

void tst_LongLines::segmentsAfterAnEditAreTheLinesOwn()
{
    QFETCH(bool, breaks);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, typed);

    QString line;
    while (line.size() < 12 * LineLayouts::SegmentLength)
        line += breaks ? letters(99) + u'/' : letters(100);
    LaidOut laidOut(QStringLiteral("a {\n  background: url(") + line + QStringLiteral(");\n}\n"), 500);
    TextStore &store = laidOut.store;
    LineColors &colors = laidOut.colors;
    LineLayouts &layouts = laidOut.layouts;
    QVERIFY(layouts.segmentCount(1) > 10);

    const qsizetype length = store.lineLength(1);
    const qsizetype column = at == -1 ? length / 2 : at == -2 ? length - removed : at;
    const QString removedText = store.line(1).sliced(column, removed).toString();
    store.replace(store.lineStart(1) + column, removed, typed);
    colors.textChangedFrom(1);
    layouts.linesChanged(1, 1, 0, LineLayouts::LineEdit{column, removedText, typed.size()});

    LaidOut fromNew(store.text(), 500);
    LineLayouts &fresh = fromNew.layouts;
    QCOMPARE(layouts.segmentCount(1), fresh.segmentCount(1));
    for (qsizetype segment = 0; segment < fresh.segmentCount(1); ++segment)
        QCOMPARE(layouts.segmentRange(1, segment), fresh.segmentRange(1, segment));
}

void tst_LongLines::movedColoursSettleToTheLinesOwn_data()
{
    QTest::addColumn<bool>("quoted"); // the value a string in url("...")
    QTest::addColumn<int>("at");      // in the line; -1: the middle of its value
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("typed");
    // Whether the colours moved over the edit are the line's own at once.
    QTest::addColumn<bool>("ownAtOnce");

    QTest::newRow("a letter in the value") << false << -1 << 0 << "x" << false;
    QTest::newRow("a quote, a string to the line's end") << false << -1 << 0 << "\"" << false;
    QTest::newRow("a comment opened") << false << -1 << 0 << "/*" << false;
    QTest::newRow("a semicolon ending the value early") << false << -1 << 0 << ";" << false;
    QTest::newRow("the property's colon taken away") << false << 12 << 1 << "" << false;
    QTest::newRow("letters over the value's start") << false << 14 << 30 << "abc" << false;

    // background: url(" is 19 characters; the string's first character.
    const int first = 19;
    QTest::newRow("string: a letter in the middle") << true << -1 << 0 << "x" << true;
    QTest::newRow("string: a letter taken away in the middle") << true << -1 << 1 << "" << true;
    QTest::newRow("string: a comment and braces typed") << true << -1 << 0 << "/*{;}" << true;
    QTest::newRow("string: a letter after the opening quote") << true << first << 0 << "x" << true;
    QTest::newRow("string: its first letters replaced") << true << first << 5 << "ab" << true;
    QTest::newRow("string: a surrogate pair") << true << -1 << 0 << QString::fromUtf8("\xF0\x9F\x98\x80") << true;
    QTest::newRow("string: a quote typed") << true << -1 << 0 << "\"" << false;
    QTest::newRow("string: the other quote typed") << true << -1 << 0 << "'" << false;
    QTest::newRow("string: a backslash typed") << true << -1 << 0 << "\\" << false;
    QTest::newRow("string: its opening quote taken away") << true << first - 1 << 1 << "" << false;
    QTest::newRow("string: a letter before its opening quote") << true << first - 1 << 0 << "x" << false;
    // -2: just before the closing quote; -3: over it.
    QTest::newRow("string: a letter before the closing quote") << true << -2 << 0 << "x" << true;
    QTest::newRow("string: its last letter replaced") << true << -3 << 1 << "y" << true;
    QTest::newRow("string: the closing quote taken away") << true << -4 << 1 << "" << false;
    // -5: just after a backslash.
    QTest::newRow("string: a letter after a backslash") << true << -5 << 0 << "x" << false;
}

void tst_LongLines::movedColoursSettleToTheLinesOwn()
{
    QFETCH(bool, quoted);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    QFETCH(bool, ownAtOnce);

    QString value = longValue(u'/');
    const QString quote = quoted ? QStringLiteral("\"") : QString();
    // An escaped letter in a string: an edit after the backslash is not
    // taken as one within the string.
    const qsizetype backslash = value.size() / 4;
    if (quoted)
        value[backslash] = u'\\';
    const QString line = QStringLiteral("  background: url(") + quote + value + quote + QStringLiteral(");");
    LaidOut laidOut(QStringLiteral("a {\n") + line + QStringLiteral("\n}\n"), 500);
    TextStore &store = laidOut.store;
    LineColors &colors = laidOut.colors;
    LineLayouts &layouts = laidOut.layouts;
    const qsizetype segments = layouts.segmentCount(1);
    for (qsizetype segment = 0; segment < segments; ++segment)
        layouts.colored(1, segment);
    QVERIFY(layouts.shownColors(1).has_value());

    const qsizetype closing = line.size() - 3; // the closing quote (or parenthesis)
    const qsizetype column = at == -1 ? line.size() / 2
        : at == -2 || at == -4        ? closing
        : at == -3                    ? closing - 1
        : at == -5                    ? 19 + backslash + 1
                                      : at;
    const QString removedText = line.sliced(column, removed);
    store.replace(store.lineStart(1) + column, removed, typed);
    colors.textChangedFrom(1);
    layouts.linesChanged(1, 1, 0, LineLayouts::LineEdit{column, removedText, typed.size()});
    const QList<ColoredSpan> expected = colors.coloringOf(1).spans;
    if (ownAtOnce) {
        QVERIFY(!layouts.hasProvisionalColors());
        QVERIFY(layouts.shownColors(1).has_value());
        QCOMPARE(*layouts.shownColors(1), expected);
    } else {
        // Shown at once with the colours moved over the edit, not as settled.
        QVERIFY(layouts.hasProvisionalColors());
        QVERIFY(!layouts.shownColors(1).has_value());
    }
    for (qsizetype segment = 0; segment < layouts.segmentCount(1); ++segment)
        QVERIFY(layouts.colored(1, segment));

    layouts.settleColors();
    QVERIFY(!layouts.hasProvisionalColors());
    QCOMPARE(*layouts.shownColors(1), expected);
    // Every segment shows the line's own colours.
    for (qsizetype segment = 0; segment < layouts.segmentCount(1); ++segment) {
        const auto [start, end] = layouts.segmentRange(1, segment);
        QList<QTextLayout::FormatRange> formats = layouts.colored(1, segment)->formats();
        QList<QTextLayout::FormatRange> wanted;
        for (const ColoredSpan &span : expected) {
            const qsizetype from = qMax(span.start, start);
            const qsizetype to = qMin(span.start + span.length, end);
            if (to <= from)
                continue;
            QTextCharFormat format;
            format.setForeground(colorOf(span.role, CodeAppearance::Light));
            wanted.append({int(from - start), int(to - from), format});
        }
        QCOMPARE(formats.size(), wanted.size());
        for (qsizetype i = 0; i < formats.size(); ++i) {
            QCOMPARE(formats[i].start, wanted[i].start);
            QCOMPARE(formats[i].length, wanted[i].length);
            QCOMPARE(formats[i].format.foreground().color(), wanted[i].format.foreground().color());
        }
    }
}

void tst_LongLines::coloursAroundALongSelectorFollowEdits_data()
{
    // A selector list whose second line holds a long string; whether its
    // lines are a selector is read from the lines after each, so an edit
    // there, or one that gives a line a ";" of its own, changes colours
    // of lines it did not touch.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("at"); // -1: the string's middle; -2: its closing quote; -3: the line's end
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("typed");
    QTest::newRow("a letter typed in the long string") << 1 << -1 << 0 << "x";
    QTest::newRow("a semicolon typed in the long string") << 1 << -1 << 0 << ";";
    QTest::newRow("a letter taken away from the long string") << 1 << -1 << 1 << "";
    QTest::newRow("a semicolon typed after the long string") << 1 << -3 << 0 << ";";
    QTest::newRow("the long string's closing quote taken away") << 1 << -2 << 1 << "";
    QTest::newRow("the brace below turned into a semicolon") << 2 << 0 << 1 << ";";
    QTest::newRow("a statement typed before the brace below") << 2 << 0 << 0 << "b;";
}

void tst_LongLines::coloursAroundALongSelectorFollowEdits()
{
    QFETCH(int, line);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, typed);

    const QString value = longValue(u' ');
    const QString selector = QStringLiteral("  .b[title=\"") + value + QStringLiteral("\"]");
    LaidOut laidOut(QStringLiteral(".a,\n") + selector + QStringLiteral("\n{\n}\n"), 500);
    TextStore &store = laidOut.store;
    LineColors &colors = laidOut.colors;
    LineLayouts &layouts = laidOut.layouts;
    const auto colourAll = [&] {
        for (qsizetype each = 0; each < store.lineCount(); ++each) {
            for (qsizetype segment = 0; segment < layouts.segmentCount(each); ++segment)
                layouts.colored(each, segment);
        }
    };
    // The colours a colouring of the whole text gives the line now.
    const auto wholeColouring = [&](qsizetype each) {
        LineColors fresh(&store);
        return colorLine(store.line(each), fresh.contextOf(each)).spans;
    };
    colourAll();
    QCOMPARE(layouts.shownColors(0)->first().role, CodeColorRole::Selector);
    QCOMPARE(layouts.shownColors(1)->first().role, CodeColorRole::Selector);

    const qsizetype column = at == -1 ? selector.size() / 2
        : at == -2                    ? selector.size() - 2
        : at == -3                    ? selector.size()
                                      : at;
    const QString removedText = store.line(line).sliced(column, removed).toString();
    store.replace(store.lineStart(line) + column, removed, typed);
    colors.textChangedFrom(line);
    layouts.linesChanged(line, line, 0, LineLayouts::LineEdit{column, removedText, typed.size()});
    // Colours shown as the line's own are the line's own in the text now.
    for (qsizetype each = 0; each < store.lineCount(); ++each) {
        if (const std::optional<QList<ColoredSpan>> shown = layouts.shownColors(each))
            QCOMPARE(*shown, wholeColouring(each));
    }
    layouts.settleColors();
    colourAll();
    for (qsizetype each = 0; each < store.lineCount(); ++each) {
        QVERIFY(layouts.shownColors(each).has_value());
        QCOMPARE(*layouts.shownColors(each), wholeColouring(each));
    }
}

void tst_LongLines::keysMoveByScreenLinesAcrossSegments_data()
{
    QTest::addColumn<int>("segment");  // the segment the caret starts in
    QTest::addColumn<QString>("from"); // where in it: "first", "last" screen line, or "last but one"
    QTest::addColumn<int>("column");   // the column on that screen line; -1: its last
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("to"); // the screen line the caret lands on, as from
    QTest::addColumn<int>("toSegment");
    QTest::addColumn<int>("toColumn"); // -1: the last character of that screen line

    QTest::newRow("down into the next segment") << 0 << "last" << 2 << Qt::Key_Down << "first" << 1 << 2;
    QTest::newRow("up into the segment before") << 1 << "first" << 3 << Qt::Key_Up << "last" << 0 << 3;
    QTest::newRow("down onto a segment's last line") << 1 << "last but one" << -1 << Qt::Key_Down << "last" << 1 << -1;
    QTest::newRow("up past two segments' edge") << 2 << "first" << 0 << Qt::Key_Up << "last" << 1 << 0;
    QTest::newRow("home on a segment's first line") << 1 << "first" << 5 << Qt::Key_Home << "first" << 1 << 0;
    QTest::newRow("end on a segment's last line") << 0 << "last" << 1 << Qt::Key_End << "last" << 0 << -1;
    QTest::newRow("home on a segment's last line") << 0 << "last" << 3 << Qt::Key_Home << "last" << 0 << 0;
    QTest::newRow("end within a segment") << 1 << "last but one" << 0 << Qt::Key_End << "last but one" << 1 << -1;
}

void tst_LongLines::keysMoveByScreenLinesAcrossSegments()
{
    QFETCH(int, segment);
    QFETCH(QString, from);
    QFETCH(int, column);
    QFETCH(Qt::Key, key);
    QFETCH(QString, to);
    QFETCH(int, toSegment);
    QFETCH(int, toColumn);

    View v(QStringLiteral("top\n") + letters(4 * Segment) + QStringLiteral("\nbottom"));
    const qsizetype lineStart = 4;
    const qsizetype perLine = v.perScreenLine(lineStart);
    // Letters have nowhere a reader would break: a segment ends where the
    // width ends its last full screen line, so every screen line holds
    // perLine of them, across the segments' edges too.
    QVERIFY2(Segment % perLine != 0, "a segment of the longest length is to end within a screen line");
    const qsizetype segmentLength = Segment / perLine * perLine;
    const auto screenLineStart = [&](int inSegment, const QString &which) {
        const qsizetype lastStart = segmentLength - perLine;
        const qsizetype start = which == u"first" ? 0 : which == u"last" ? lastStart : lastStart - perLine;
        return lineStart + inSegment * segmentLength + start;
    };
    const auto screenLineLength = [&](const QString &) { return perLine; };
    const qsizetype start = screenLineStart(segment, from);
    const qsizetype position = start + (column < 0 ? screenLineLength(from) - 1 : column);
    v.showPosition(position);
    QTest::keyClick(&v.view, key);

    const qsizetype landed = screenLineStart(toSegment, to) + (toColumn < 0 ? screenLineLength(to) - 1 : toColumn);
    QCOMPARE(v.view.position(), landed);
    // On screen: the next or the previous screen line, or the same one.
    const QRect before = v.view.caretRect(position);
    const QRect after = v.view.caretRect(landed);
    const int rows = (after.top() - before.top()) / v.lineHeight();
    QCOMPARE(rows, key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0);
    // Every screen line is full: up and down keep the caret's column.
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        QCOMPARE(after.left(), before.left());
}

void tst_LongLines::clicksLandOnTheCharacterUnderThem_data()
{
    QTest::addColumn<int>("offset"); // from the second segment's start
    QTest::addColumn<int>("dx");     // pixels right of the caret's place
    QTest::addColumn<int>("expected");

    QTest::newRow("the second segment's first character") << 0 << 1 << 0;
    QTest::newRow("the first segment's last character") << -1 << 1 << -1;
    QTest::newRow("right of the first segment's last line") << -1 << 300 << -1;
    QTest::newRow("the second segment's second character") << 1 << 1 << 1;
    QTest::newRow("well into the second segment") << 500 << 1 << 500;
}

void tst_LongLines::clicksLandOnTheCharacterUnderThem()
{
    QFETCH(int, offset);
    QFETCH(int, dx);
    QFETCH(int, expected);

    View v(letters(3 * Segment));
    const qsizetype edge = v.secondSegmentStart();
    v.showPosition(edge);
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, v.pointOf(edge + offset) + QPoint(dx, 0));
    QCOMPARE(v.view.position(), edge + expected);
}

void tst_LongLines::aKeystrokeShowsWhereItWasTyped_data()
{
    QTest::addColumn<int>("offset"); // from the edge between the line's segments 100 and 101
    QTest::newRow("at a segment's start") << 0;
    QTest::newRow("at a segment's end") << -1;
    QTest::newRow("within a segment") << 700;
}

void tst_LongLines::aKeystrokeShowsWhereItWasTyped()
{
    QFETCH(int, offset);
    // A value of about 300,000 characters with a "/" every 60.
    QString value;
    while (value.size() < 300'000)
        value += letters(59) + u'/';
    const QString head = QStringLiteral("a {\n  background: url(");
    View v(head + value + QStringLiteral(");\n}\n"));

    // The edge between the line's segments 100 and 101, as the layouts cut
    // this text.
    qsizetype edge = 0;
    {
        const TextStore &store = v.view.store();
        LineColors colors(&store);
        LineLayouts layouts(&store, &colors);
        QVERIFY(layouts.segmentCount(1) > 101);
        edge = store.lineStart(1) + layouts.segmentRange(1, 101).first;
    }

    const qsizetype at = edge + offset;
    v.showPosition(at);
    const QRect before = v.view.caretRect(at);
    QTest::keyClicks(&v.view, QStringLiteral("Z"));
    QCOMPARE(v.view.position(), at + 1);
    QCOMPARE(v.view.store().at(at), QChar(u'Z'));
    QCOMPARE(v.view.store().lineLength(1), head.size() - 4 + value.size() + 3);
    // The typed letter stands where the caret was, the caret after it.
    QCOMPARE(v.view.caretRect(at), before);
    const QRect after = v.view.caretRect(at + 1);
    if (after.top() == before.top())
        QVERIFY(qAbs(after.left() - (before.left() + v.advance())) <= 1);
    else
        QCOMPARE(after.top(), before.top() + v.lineHeight());
    QCOMPARE(v.view.positionAt(QPoint(before.left() + 1, before.center().y())), at);
    // The colours shown are the line's as it reads now.
    QTRY_VERIFY(v.view.shownColors(1).has_value());
    LineContext context;
    context.blockFollows = false;
    QCOMPARE(*v.view.shownColors(1), colorLine(v.view.store().line(1), context).spans);
    // Taken back, the line is as before.
    QTest::keyClick(&v.view, Qt::Key_Backspace);
    QCOMPARE(v.view.store().line(1).toString(), QStringLiteral("  background: url(") + value + QStringLiteral(");"));
    QCOMPARE(v.view.caretRect(at), before);
}

void tst_LongLines::thePreeditShowsAtASegmentsEdge_data()
{
    QTest::addColumn<int>("offset"); // from the second segment's start
    QTest::newRow("at the second segment's start") << 0;
    // The first segment ends with a full screen line: the preedit stays on it
    // a few characters before its end.
    QTest::newRow("a few characters before the first segment's end") << -3;
}

void tst_LongLines::thePreeditShowsAtASegmentsEdge()
{
    QFETCH(int, offset);
    View v(letters(3 * Segment));
    const qsizetype at = v.secondSegmentStart() + offset;
    v.showPosition(at);
    const QRect before = v.view.caretRect(at);

    QInputMethodEvent compose(QStringLiteral("xy"), {{QInputMethodEvent::Cursor, 2, 1, {}}});
    QApplication::sendEvent(&v.view, &compose);
    const QRect composing = v.view.caretRect(at);
    QCOMPARE(composing.top(), before.top());
    QVERIFY(qAbs(composing.left() - (before.left() + 2 * v.advance())) <= 1);
    QCOMPARE(v.view.store().length(), 3 * Segment);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("xy"));
    QApplication::sendEvent(&v.view, &commit);
    QCOMPARE(v.view.store().text(at, 2), QStringLiteral("xy"));
    QCOMPARE(v.view.position(), at + 2);
    // The text committed stands where it was composed (the view may have
    // scrolled to keep the caret in view).
    QCOMPARE(v.view.caretRect(at).left(), before.left());
    QVERIFY(v.view.viewport()->rect().contains(v.view.caretRect(at + 2)));
}

void tst_LongLines::theScrollBarReachesThroughALongLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("longLine");

    const QString line = letters(200'000);
    QString lines;
    for (int i = 0; i < 100; ++i)
        lines += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    QTest::newRow("the text's one line") << line << 0;
    QTest::newRow("between many lines") << lines + line + u'\n' + lines << 100;
    QTest::newRow("before many lines") << line + u'\n' + lines << 0;
    QTest::newRow("after many lines") << lines + line << 100;
}

void tst_LongLines::theScrollBarReachesThroughALongLine()
{
    QFETCH(QString, text);
    QFETCH(int, longLine);
    View v(text);
    QScrollBar *bar = v.view.verticalScrollBar();
    const qsizetype lineStart = v.view.store().lineStart(longLine);
    const qsizetype perLine = v.perScreenLine(lineStart);
    // The long line's screen lines count in the bar, about as many as it has.
    QVERIFY2(bar->maximum() >= 200'000 / perLine - 20,
             qPrintable(QStringLiteral("%1 for %2").arg(bar->maximum()).arg(200'000 / perLine)));

    // At its end, the end of the text shows at the view's bottom.
    bar->setValue(bar->maximum());
    const qsizetype end = v.view.store().length();
    const QRect last = v.view.caretRect(end);
    QVERIFY(v.view.viewport()->rect().contains(last));
    QVERIFY(last.bottom() > v.view.viewport()->height() - 2 * v.lineHeight());
    QCOMPARE(v.view.visibleLines().second, v.view.store().lineCount() - 1);

    // Halfway through the long line's rows, the middle of the long line.
    const qsizetype rows = 200'000 / perLine;
    bar->setValue(int(longLine + rows / 2));
    const qsizetype shown = v.view.positionAt(QPoint(20, v.lineHeight()));
    QVERIFY2(qAbs(shown - (lineStart + 100'000)) < 3 * Segment, qPrintable(QString::number(shown - lineStart)));
    QCOMPARE(v.view.firstVisibleLine(), longLine);

    // Down and up a page move by screen lines, there as anywhere.
    v.showPosition(shown);
    const QRect caret = v.view.caretRect(shown);
    QTest::keyClick(&v.view, Qt::Key_PageDown);
    QVERIFY(v.view.position() > shown + perLine * 5);
    QCOMPARE(v.view.caretRect(v.view.position()).top(), caret.top());
    QTest::keyClick(&v.view, Qt::Key_PageUp);
    QCOMPARE(v.view.position(), shown);

    // From its top, by the wheel and the bar, down to its end.
    bar->setValue(0);
    QCOMPARE(v.view.firstVisibleLine(), 0);
    v.showPosition(end);
    QCOMPARE(bar->value(), bar->maximum());
}

void tst_LongLines::theScrollBarStaysOnItsRowBelowALongLine_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a typed letter") << "type";
    QTest::newRow("a line break typed") << "Return";
    QTest::newRow("a program's change above the caret") << "replace";
    QTest::newRow("assistive technology scrolls a line into view") << "scrollToSubstring";
}

// Below a line of many rows the bar's value is the row of the top screen
// line, not its line's number: after a change, and when assistive
// technology asks for a line to be shown; the bar's arrow then moves one
// row from there.
void tst_LongLines::theScrollBarStaysOnItsRowBelowALongLine()
{
    QFETCH(QString, change);
    QString text = u".a {\n"_qs + letters(30'000) + u"\n}\n"_qs;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    View v(text);
    QScrollBar *bar = v.view.verticalScrollBar();
    const TextStore &store = v.view.store();
    const qsizetype target = store.lineStart(300);
    v.showPosition(target);
    QVERIFY(v.view.firstVisibleLine() > 200);
    const qsizetype top = v.view.firstVisibleLine();
    const int row = bar->value();
    QVERIFY2(row > top + 100, qPrintable(QStringLiteral("row %1, line %2").arg(row).arg(top)));
    // The caret in the middle of the page: the change scrolls nothing.
    const qsizetype caret = store.lineStart(top + 2);
    v.view.setSelection(caret, caret);

    qsizetype expectedTop = top;
    int expectedRow = row;
    if (change == u"type") {
        QTest::keyClicks(&v.view, u"z"_qs);
    } else if (change == u"Return") {
        QTest::keyClick(&v.view, Qt::Key_Return);
    } else if (change == u"replace") {
        v.view.replaceText(store.lineStart(top + 1), 0, u"q"_qs);
    } else {
        bar->setValue(0);
        QCOMPARE(v.view.firstVisibleLine(), 0);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&v.view);
        accessible->textInterface()->scrollToSubstring(int(target), int(target) + 3);
        // Each line below the long one is a row.
        expectedTop = 300;
        expectedRow = int(row + (300 - top));
    }
    QCOMPARE(v.view.firstVisibleLine(), expectedTop);
    QCOMPARE(bar->value(), expectedRow);
    // One step of the bar moves one screen line down, not into the long line.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(v.view.firstVisibleLine(), expectedTop + 1);
}

QTEST_MAIN(tst_LongLines)
#include "tst_longlines.moc"
