#include "ModelDump.h"

#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace velorin::model;
using velorin::test::dump;
using velorin::test::roundTrip;

// Saving never loses or changes what was read: for every text x,
//  - one load and save is a fixed point: save(load(save(load(x)))) equals
//    save(load(x));
//  - reading the saved text gives the same rulesets, declarations and
//    comments as reading x, for stylesheets whose nesting the writer can
//    express (every fixture and real stylesheet here).
class tst_RoundTrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixtures_data();
    void fixtures();
    void realStylesheets_data();
    void realStylesheets();
    void randomTextIsAFixedPoint();
    void foundByFuzzingIsAFixedPoint_data();
    void foundByFuzzingIsAFixedPoint();
    void rewrittenFixtureKeepsItsLayout();

private:
    static void addFiles(const QString &directory, bool required);
    static void checkRoundTrip(const QString &text);
};

void tst_RoundTrip::addFiles(const QString &directory, bool required)
{
    QTest::addColumn<QString>("path");
    QDirIterator it(directory, {QStringLiteral("*.css")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    if (required && paths.isEmpty())
        QFAIL(qPrintable(QStringLiteral("no stylesheets in ") + directory));
    for (const QString &path : std::as_const(paths))
        QTest::newRow(qPrintable(QDir(directory).relativeFilePath(path))) << path;
}

namespace {

// Without rulesets, comments before and after nothing are one list: the
// writer puts them in the same place.
QStringList comparableDump(const CSSFile &file)
{
    QStringList lines = dump(file);
    if (file.rulesets().isEmpty())
        lines.replaceInStrings(QRegularExpression(QStringLiteral("^(header|trailer) ")), QStringLiteral("comment "));
    return lines;
}

} // namespace

void tst_RoundTrip::checkRoundTrip(const QString &text)
{
    const auto loaded = CSSFile::load(QUrl(), text);
    const QString saved = loaded->generateCSS();
    const auto reloaded = CSSFile::load(QUrl(), saved);
    QCOMPARE(comparableDump(*reloaded), comparableDump(*loaded));
    QCOMPARE(reloaded->generateCSS(), saved);
}

void tst_RoundTrip::fixtures_data()
{
    addFiles(QStringLiteral(VELORIN_FIXTURES_DIR), true);
}

void tst_RoundTrip::fixtures()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    checkRoundTrip(QString::fromUtf8(file.readAll()));
}

void tst_RoundTrip::realStylesheets_data()
{
    // scripts/test installs them from npm into the build tree.
    const QString directory = QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR);
    if (!QDir(directory).exists())
        QSKIP("real stylesheets are not installed (scripts/fetch-stylesheets)");
    addFiles(directory, true);
}

void tst_RoundTrip::realStylesheets()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    checkRoundTrip(text);
}

void tst_RoundTrip::randomTextIsAFixedPoint()
{
    // Text built from the pieces that carry structure, in every order: the
    // first save may close what the text left open, the second changes
    // nothing.
    static const char *const pieces[] = {
        "{", "}", ";", ":", "\"", "'", "/*", "*/", "(", ")", "\\", "@media ", "@import ", "@font-face ",
        "@MEDIA", "@supports ", "&", " & ", ",", " ", "\n", "\n\n", "\r\n", "\t", "a", ".b", "--x", "color",
        "red", " x:y;", "[", "]", ">", "url(", "*", "/", "h1, h2", "!important",
    };
    constexpr int pieceCount = int(std::size(pieces));
    QRandomGenerator random(20261214);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = 1 + random.bounded(30);
        for (int k = 0; k < length; ++k)
            text += QString::fromUtf8(pieces[random.bounded(pieceCount)]);
        const QString once = roundTrip(text);
        const QString twice = roundTrip(once);
        if (twice != once) {
            QCOMPARE(twice, once); // prints both
            QFAIL(qPrintable(QStringLiteral("input: ") + velorin::test::quoted(text)));
        }
    }
}

void tst_RoundTrip::foundByFuzzingIsAFixedPoint_data()
{
    // Texts that once made the second save differ from the first, stored
    // percent-encoded.
    QTest::addColumn<QString>("text");
    QTest::newRow("string cut by a line break joins another once spaces collapse") << QString::fromUtf8(QByteArray::fromPercentEncoding("'* [>@font-face )[{]%5C--x}@font-face :.b)@media a%0A%0A]'--x!importantcolor@font-face %0A%0A/{--x"));
    QTest::newRow("empty selectors in a parent list") << QString::fromUtf8(QByteArray::fromPercentEncoding(",[]{([/ared)&red%09@media @import @supports &@MEDIA: & .b@font-face {,{"));
    QTest::newRow("removed comment leaves a slash next to a star") << QString::fromUtf8(QByteArray::fromPercentEncoding("a' & &':a@import !important*//* x:y;@supports url()]red/*/*%5C:'%0A{%0A/*"));
    QTest::newRow("backslash before a line break in a selector") << QString::fromUtf8(QByteArray::fromPercentEncoding("%5C%0D%0A,{{)@media @font-face .b@supports --x & %09acolor(!important /)"));
    QTest::newRow("rule named like an at-rule without a condition") << QString::fromUtf8(QByteArray::fromPercentEncoding("@MEDIA{@media '%0A%0A: & .b@media --x {;@media &a[color%0A%0A\"%0A%0A"));
    QTest::newRow("line break inside a parent selector") << QString::fromUtf8(QByteArray::fromPercentEncoding("%0A%5C%0D%0A, & *{a/%0A%0A%0A x:y;@font-face @media ,&*//@media {"));
    QTest::newRow("blank line inside an at-rule statement") << QString::fromUtf8(QByteArray::fromPercentEncoding(" x:y;@media @supports [) & {/*]\"*/@import (*/@MEDIA x:y;:@supports :*/--x%0A%0A[%0A%0A('%5C/;)"));
    QTest::newRow("escaped braces change how parentheses pair") << QString::fromUtf8(QByteArray::fromPercentEncoding("--x@import red{url({&*/(>)color%0D%0Acolor;url(,(}--x &  & )*%0D%0A*/{"));
    QTest::newRow("empty part in a nested media condition") << QString::fromUtf8(QByteArray::fromPercentEncoding("@media @media --x%0A%0A{){@media %5C] %0A%0A*/,{url(@font-face >a\"!importanta{"));
    QTest::newRow("brace inside parentheses closed by a later declaration") << QString::fromUtf8(QByteArray::fromPercentEncoding("%0A%0D%0A*/h1, h2%0A{;@supports %5C!important({) x:y; x:y;} x:y;\"/*red@MEDIA&@media %0A:red@supports "));
    QTest::newRow("nested selector with braces inside parentheses") << QString::fromUtf8(QByteArray::fromPercentEncoding("*/{@supports */@import  * %5C]url({>[{)%09*{]::.b@media ;a"));
    QTest::newRow("lone backslash as the whole selector") << QString::fromUtf8(QByteArray::fromPercentEncoding("%09%0D%0A%5C%0D%0A{{--x@font-face [[a@MEDIA: & /**%5Ccolor@supports "));
    QTest::newRow("strings cut by line breaks inside one prelude") << QString::fromUtf8(QByteArray::fromPercentEncoding("(}\"@import %5C & red( x:y;%0A%0A@media ]%0A*/\"; & %0D%0A{)"));
    QString deep;
    for (int i = 0; i < 130; ++i)
        deep += QStringLiteral("a{");
    QTest::newRow("declaration left open beyond the nesting limit") << deep + QStringLiteral("b:c;d{}");
    QString siblings = QStringLiteral(".a {");
    for (int i = 0; i < 126; ++i)
        siblings += QStringLiteral(" & {");
    QTest::newRow("siblings with their parent's selector nest past the limit")
        << siblings + QStringLiteral(" & { x: y } & { & { & { z: w } } }");
}

void tst_RoundTrip::foundByFuzzingIsAFixedPoint()
{
    QFETCH(QString, text);
    const QString once = roundTrip(text);
    QCOMPARE(roundTrip(once), once);
}

void tst_RoundTrip::rewrittenFixtureKeepsItsLayout()
{
    // A file already in the writer's layout is saved byte for byte.
    QFile file(QStringLiteral(VELORIN_FIXTURES_DIR "/nesting.css"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QCOMPARE(roundTrip(text), text);
}

QTEST_GUILESS_MAIN(tst_RoundTrip)
#include "tst_roundtrip.moc"
