// Where the code tab's lines wrap: after a space or punctuation on the
// screen line, as a reader breaks a line, however deep the indentation
// before it; inside a word only when the word is longer than a whole screen
// line. The caret, Home and End and clicks follow those screen lines.

#include "code/LineColors.h"
#include "code/LineLayouts.h"
#include "code/ScreenLines.h"
#include "code/TextMotion.h"
#include "code/TextStore.h"
#include "look/Fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>
#include <QTextLayout>

#include <cmath>

using namespace velorin::code;

class tst_LineWrap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wrapsWhereAReaderBreaks_data();
    void wrapsWhereAReaderBreaks();
    void theCaretAndClicksFollowAWrappedIndentation();

private:
    QFont m_font;
    qreal m_advance = 0;
};

namespace {

QString spaces(qsizetype count)
{
    return QString(count, u' ');
}

// What a reader breaks a line after, or between.
bool isWide(char32_t codePoint)
{
    const QChar::Script script = QChar::script(codePoint);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana
        || script == QChar::Script_Hangul;
}

bool readerBreaksAt(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    if (QStringView(u" \t;,:)/}{+-=&?").contains(text[at - 1]))
        return true;
    const auto codePoint = [&](qsizetype from) -> char32_t {
        if (text[from].isHighSurrogate() && from + 1 < text.size())
            return QChar::surrogateToUcs4(text[from], text[from + 1]);
        return text[from].unicode();
    };
    const qsizetype before = text[at - 1].isLowSurrogate() && at >= 2 ? at - 2 : at - 1;
    return isWide(codePoint(before)) || isWide(codePoint(at));
}

struct WrappedLine
{
    QStringList screenLines;
    // Per screen line, whether it is the last of its segment.
    QList<bool> endsSegment;
    qsizetype segments = 0;
};

WrappedLine wrap(LineLayouts &layouts, const TextStore &store, qsizetype line)
{
    WrappedLine wrapped;
    wrapped.segments = layouts.segmentCount(line);
    const QStringView text = store.line(line);
    for (qsizetype segment = 0; segment < wrapped.segments; ++segment) {
        const qsizetype segmentStart = layouts.segmentRange(line, segment).first;
        const QTextLayout *layout = layouts.geometry(line, segment);
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine screenLine = layout->lineAt(index);
            wrapped.screenLines.append(
                text.sliced(segmentStart + screenLine.textStart(), screenLine.textLength()).toString());
            wrapped.endsSegment.append(index == layout->lineCount() - 1);
        }
    }
    return wrapped;
}

} // namespace

void tst_LineWrap::initTestCase()
{
    // The code tab's own font: one width, whichever family the machine has.
    m_font = velorin::look::monospaceFont(12);
    QVERIFY2(velorin::look::isOneWidth(m_font), qPrintable(QFontInfo(m_font).family()));
    m_advance = QFontMetricsF(m_font).horizontalAdvance(u'x');
}

void tst_LineWrap::wrapsWhereAReaderBreaks_data()
{
    QTest::addColumn<int>("depth");   // levels of two spaces before the text
    QTest::addColumn<int>("columns"); // the screen line's width, in characters
    QTest::addColumn<QString>("text");
    // The first screen lines; all of them when complete.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("complete");

    const QString indent = spaces(120);
    QTest::newRow("a declaration 60 levels deep")
        << 60 << 125 << "color: red;" << QStringList{indent, "color: red;"} << true;
    QTest::newRow("a selector 60 levels deep") << 60 << 122 << ".d33 {" << QStringList{indent, ".d33 {"} << true;
    QTest::newRow("indentation wider than the line")
        << 60 << 80 << "color: red;" << QStringList{spaces(80), spaces(40) + "color: red;"} << true;
    QTest::newRow("after the space before a value") << 1 << 20 << "background-color: rebeccapurple;"
                                                    << QStringList{"  background-color: ", "rebeccapurple;"} << true;
    QTest::newRow("after punctuation without spaces")
        << 0 << 12 << "a:hover,b:focus{}" << QStringList{"a:hover,b:", "focus{}"} << true;
    QTest::newRow("a word longer than the line") << 0 << 10 << "a: abcdefghijklmnopqrstuvwxyz;"
                                                 << QStringList{"a: ", "abcdefghij", "klmnopqrst", "uvwxyz;"} << true;
    QTest::newRow("a word longer than the line after deep indentation")
        << 10 << 24 << "abcdefghijklmnopqrstuvwxyz;" << QStringList{spaces(20), "abcdefghijklmnopqrstuvwx", "yz;"}
        << true;
    QTest::newRow("tabs before a declaration")
        << 0 << 16 << "\t\t\tcolor: red;" << QStringList{"\t\t\t", "color: red;"} << true;
    QTest::newRow("text that fits") << 3 << 40 << "color: red;" << QStringList{"      color: red;"} << true;
    QTest::newRow("ideographs after a property")
        << 0 << 20
        << QStringLiteral("content: \"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3092\u6298\u308A\u8FD4\u3059\u6587"
                          "\u5B57\u5217\u3067\u3059\";")
        << QStringList() << false;
    QTest::newRow("an emoji at the break")
        << 0 << 10 << QStringLiteral("a: b \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600;")
        << QStringList() << false;
    QTest::newRow("emoji joined into one at the break")
        << 0 << 8 << QStringLiteral("a: \U0001F469\u200D\U0001F4BB\U0001F469\u200D\U0001F4BB\U0001F1EB\U0001F1F7;")
        << QStringList() << false;

    // Longer than a segment: each segment wraps on its own, the same way.
    const QString url = QStringLiteral("abcdefgh/").repeated(300);
    QTest::newRow("a long line 60 levels deep")
        << 60 << 80 << "background: url(" + url + ");"
        << QStringList{spaces(80), spaces(40) + "background: url(abcdefgh/abcdefgh/",
                       QStringLiteral("abcdefgh/").repeated(8)}
        << false;
}

void tst_LineWrap::wrapsWhereAReaderBreaks()
{
    QFETCH(int, depth);
    QFETCH(int, columns);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(bool, complete);

    const QString line = spaces(2 * depth) + text;
    TextStore store;
    store.append(QStringLiteral("a {\n") + line + QStringLiteral("\n}\n"));
    LineColors colors(&store);
    LineLayouts layouts(&store, &colors);
    layouts.setFont(m_font, 16);
    const int width = int(std::ceil(columns * m_advance));
    layouts.setWidth(width);

    const WrappedLine wrapped = wrap(layouts, store, 1);
    const QStringList &shown = wrapped.screenLines;
    if (complete)
        QCOMPARE(shown, expected);
    else
        QCOMPARE(shown.mid(0, expected.size()), expected);
    QCOMPARE(wrapped.segments > 1, line.size() > LineLayouts::SegmentLength);

    // Every row: the screen lines hold the line, each character whole; each
    // ends where a reader breaks unless it holds no such place at all (a
    // word longer than the screen line); and each is as full as it can be:
    // the next one's first word would not have fit on it.
    QCOMPARE(shown.join(QString()), line);
    const QFontMetricsF metrics(m_font);
    const qsizetype lineStart = store.lineStart(1);
    ScreenLines screen(&store, &layouts);
    screen.setArea(400, 0);
    qsizetype start = 0;
    for (qsizetype index = 0; index < shown.size(); ++index) {
        const QString &screenLine = shown[index];
        const qsizetype end = start + screenLine.size();
        QVERIFY(!screenLine.isEmpty());
        QCOMPARE(characterStartAt(store, lineStart + end), lineStart + end);
        // End goes to the screen line's last place, between characters.
        const qsizetype endKey = screen.endOfScreenLine(lineStart + start);
        QCOMPARE(characterStartAt(store, endKey), endKey);
        QCOMPARE(screen.screenLineOf(endKey), screen.screenLineOf(lineStart + start));
        if (!wrapped.endsSegment[index] && !line.contains(u'\t')) {
            bool holdsABreak = false;
            for (qsizetype at = start + 1; at < end && !holdsABreak; ++at)
                holdsABreak = readerBreaksAt(line, at) && characterStartAt(store, lineStart + at) == lineStart + at;
            QVERIFY2(
                readerBreaksAt(line, end) || !holdsABreak,
                qPrintable(QStringLiteral("screen line %1 ends inside a word: \"%2\"").arg(index).arg(screenLine)));
            qsizetype wordEnd = end + 1;
            while (wordEnd < line.size()
                   && !(readerBreaksAt(line, wordEnd)
                        && characterStartAt(store, lineStart + wordEnd) == lineStart + wordEnd))
                ++wordEnd;
            // Spaces after a word may hang past the edge.
            QString nextWord = line.mid(end, wordEnd - end);
            while (nextWord.size() > 1 && nextWord.back() == u' ')
                nextWord.chop(1);
            QVERIFY2(
                metrics.horizontalAdvance(screenLine + nextWord) > width,
                qPrintable(QStringLiteral("screen line %1 could have held more: \"%2\"").arg(index).arg(screenLine)));
        }
        start = end;
    }
}

void tst_LineWrap::theCaretAndClicksFollowAWrappedIndentation()
{
    // Indentation wider than the screen line: 80 spaces on the first screen
    // line, the other 40 and the declaration on the second.
    TextStore store;
    store.append(QStringLiteral("a {\n") + spaces(120) + QStringLiteral("color: red;\n}\n"));
    LineColors colors(&store);
    LineLayouts layouts(&store, &colors);
    layouts.setFont(m_font, 16);
    layouts.setWidth(int(std::ceil(80 * m_advance)));
    ScreenLines screen(&store, &layouts);
    screen.setArea(400, 0);
    const ScreenLine top;
    const qsizetype lineStart = store.lineStart(1);
    const qsizetype color = lineStart + 120;

    QCOMPARE(screen.screenLineOf(lineStart + 79), ScreenLine::of(1, 0, 0));
    QCOMPARE(screen.screenLineOf(lineStart + 80), ScreenLine::of(1, 0, 1));
    QCOMPARE(screen.screenLineOf(color + 10), ScreenLine::of(1, 0, 1));
    QCOMPARE(screen.forward(ScreenLine::of(1, 0, 0), 1), ScreenLine::of(1, 0, 1));
    QCOMPARE(screen.forward(ScreenLine::of(1, 0, 1), 1), ScreenLine::of(2, 0, 0));

    // The caret in the indentation is on screen, on its screen line.
    const QRect inIndentation = screen.caretRect(top, lineStart + 100);
    QCOMPARE(inIndentation.top(), 2 * 16);
    QCOMPARE(inIndentation.left(), int(std::floor(20 * m_advance)));
    const QRect atColor = screen.caretRect(top, color);
    QCOMPARE(atColor.top(), 2 * 16);
    QCOMPARE(atColor.left(), int(std::floor(40 * m_advance)));

    // Home and End keep to the screen line.
    QCOMPARE(screen.startOfScreenLine(color + 8), lineStart + 80);
    QCOMPARE(screen.endOfScreenLine(lineStart + 10), lineStart + 79);
    QCOMPARE(screen.endOfScreenLine(color), color + 11);

    // A click lands on the character under it; Up and Down keep the column.
    QCOMPARE(screen.offsetAt(top, QPointF(42.2 * m_advance, 2.5 * 16)), color + 2);
    QCOMPARE(screen.offsetAt(top, QPointF(10.2 * m_advance, 1.5 * 16)), lineStart + 10);
    QCOMPARE(screen.positionIn(ScreenLine::of(1, 0, 1), 43 * m_advance), color + 3);
    QCOMPARE(screen.positionIn(ScreenLine::of(1, 0, 0), 43 * m_advance), lineStart + 43);
}

QTEST_MAIN(tst_LineWrap)
#include "tst_linewrap.moc"
