#include "FrameworkStylesheets.h"
#include "ModelDump.h"

#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velorin::model;
using namespace Qt::StringLiterals;
using velorin::test::dump;
using velorin::test::quoted;
using velorin::test::roundTrip;

// Saving never loses or changes what was read: for every text x,
//  - one load and save is a fixed point: save(load(save(load(x)))) equals
//    save(load(x));
//  - reading the saved text gives the same rulesets, declarations and
//    comments as reading x, for stylesheets whose nesting the writer can
//    express (every fixture and real stylesheet here);
//  - a peer CSS parser (postcss) reads every declaration, rule, at-rule and
//    comment it reads from x from the saved text too, so the saved text is
//    CSS that means what x meant, not merely a text Velorin reads alike.
class tst_RoundTrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fixtures_data();
    void fixtures();
    void realStylesheets_data();
    void realStylesheets();
    void peerParserReadsTheSame_data();
    void peerParserReadsTheSame();
    void randomTextIsAFixedPoint();
    void foundByFuzzingIsAFixedPoint_data();
    void foundByFuzzingIsAFixedPoint();
    void rewrittenFixtureKeepsItsLayout();
    void textTheInputLeavesOpenIsKeptAndClosed_data();
    void textTheInputLeavesOpenIsKeptAndClosed();

private:
    static void addFiles(const QString &directory, bool required);
    // The framework stylesheet in tests/support, always there, unlike npm's.
    static void addShippedFramework();
    static void checkRoundTrip(const QString &text);
    // What the peer parser reads from the file at inputPath that it does not
    // read from saved; fails the test when it cannot read one of them.
    void checkPeerReadsTheSame(const QString &inputPath, const QString &saved);

    QProcess *m_peer = nullptr; // owned (child); null when there is no peer parser
    QString m_noPeerReason;
    QTemporaryDir m_savedTexts;
};

void tst_RoundTrip::initTestCase()
{
    // scripts/test installs postcss beside the real stylesheets.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString modules = QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR);
    if (node.isEmpty()) {
        m_noPeerReason = QStringLiteral("node is not installed: no peer parser to check with");
        return;
    }
    if (!QFile::exists(modules + QStringLiteral("/postcss/package.json"))) {
        m_noPeerReason =
            QStringLiteral("postcss is not installed (scripts/fetch-stylesheets): no peer parser to check with");
        return;
    }
    QVERIFY(m_savedTexts.isValid());
    m_peer = new QProcess(this);
    m_peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_peer->start(node, {QStringLiteral(VELORIN_PEER_SCRIPT), QStringLiteral("--modules"), modules});
    QVERIFY2(m_peer->waitForStarted(), qPrintable(m_peer->errorString()));
}

void tst_RoundTrip::cleanupTestCase()
{
    if (!m_peer)
        return;
    m_peer->closeWriteChannel();
    if (!m_peer->waitForFinished(10000))
        m_peer->kill();
}

void tst_RoundTrip::addFiles(const QString &directory, bool required)
{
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

void tst_RoundTrip::addShippedFramework()
{
    QTest::newRow("tests/support/framework.css") << velorin::test::shippedFrameworkStylesheet();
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
    QTest::addColumn<QString>("path");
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
    QTest::addColumn<QString>("path");
    addShippedFramework();
    // scripts/test installs them from npm into the build tree.
    const QString directory = QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR);
    if (QDir(directory).exists())
        addFiles(directory, true);
    else if (velorin::test::fetchedStylesheetsRequired())
        QFAIL("real stylesheets are not installed (scripts/fetch-stylesheets)");
    else
        qInfo("real stylesheets are not installed (scripts/fetch-stylesheets): only the shipped one is read");
}

void tst_RoundTrip::realStylesheets()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    checkRoundTrip(text);
}

void tst_RoundTrip::peerParserReadsTheSame_data()
{
    QTest::addColumn<QString>("path");
    addFiles(QStringLiteral(VELORIN_FIXTURES_DIR), true);
    addShippedFramework();
    const QString realStylesheets = QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR);
    if (QDir(realStylesheets).exists())
        addFiles(realStylesheets, false);
}

void tst_RoundTrip::peerParserReadsTheSame()
{
    if (!m_peer) {
        // On CI the fetch step installed postcss and Node.js came with it.
        if (velorin::test::fetchedStylesheetsRequired())
            QFAIL(qPrintable(m_noPeerReason));
        QSKIP(qPrintable(m_noPeerReason));
    }
    QFETCH(QString, path);
    QFile input(path);
    QVERIFY(input.open(QIODevice::ReadOnly));
    checkPeerReadsTheSame(path, roundTrip(QString::fromUtf8(input.readAll())));
}

void tst_RoundTrip::checkPeerReadsTheSame(const QString &path, const QString &saved)
{
    const QString savedPath = m_savedTexts.filePath(QStringLiteral("saved.css"));
    QFile savedFile(savedPath);
    QVERIFY(savedFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    savedFile.write(saved.toUtf8());
    savedFile.close();

    const QJsonObject request{{QStringLiteral("input"), path}, {QStringLiteral("saved"), savedPath}};
    m_peer->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (!m_peer->canReadLine() && !m_peer->waitForReadyRead(60000))
            QFAIL(qPrintable(QStringLiteral("the peer parser does not answer: ") + m_peer->errorString()));
        if (m_peer->canReadLine())
            line = m_peer->readLine();
    }
    const QJsonObject answer = QJsonDocument::fromJson(line).object();
    QVERIFY2(!answer.contains(QStringLiteral("error")),
             qPrintable(QStringLiteral("postcss: ") + answer.value(QStringLiteral("error")).toString()));
    const QJsonArray missing = answer.value(QStringLiteral("missing")).toArray();
    QStringList items;
    for (qsizetype i = 0; i < qMin<qsizetype>(missing.size(), 20); ++i)
        items.append(missing.at(i).toString().left(300));
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 items that postcss reads from the input are not in "
                                       "the saved text, among them:\n  %2")
                            .arg(missing.size())
                            .arg(items.join(QStringLiteral("\n  ")))));
}

void tst_RoundTrip::randomTextIsAFixedPoint()
{
    // Text built from the fragments that carry structure, in every order: the
    // first save may close what the text left open, the second changes
    // nothing.
    static const char *const fragments[] = {
        "{",
        "}",
        ";",
        ":",
        "\"",
        "'",
        "/*",
        "*/",
        "(",
        ")",
        "\\",
        "@media ",
        "@import ",
        "@font-face ",
        "@MEDIA",
        "@supports ",
        "&",
        " & ",
        ",",
        " ",
        "\n",
        "\n\n",
        "\r\n",
        "\t",
        "a",
        ".b",
        "--x",
        "color",
        "red",
        " x:y;",
        "[",
        "]",
        ">",
        "url(",
        "*",
        "/",
        "h1, h2",
        "!important",
        "@layer ",
        "@container ",
        "@media not print",
        " or (x)",
        "URL( ",
        "@apply x;",
        "foo;",
    };
    constexpr int fragmentCount = int(std::size(fragments));
    QRandomGenerator random(20261214);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = 1 + random.bounded(30);
        for (int k = 0; k < length; ++k)
            text += QString::fromUtf8(fragments[random.bounded(fragmentCount)]);
        const QString once = roundTrip(text);
        const QString twice = roundTrip(once);
        if (twice != once) {
            using velorin::test::quoted;
            QFAIL(qPrintable(QStringLiteral("the second save differs from the first\n  input:       %1\n"
                                            "  first save:  %2\n  second save: %3")
                                 .arg(quoted(text), quoted(once), quoted(twice))));
        }
    }
}

void tst_RoundTrip::foundByFuzzingIsAFixedPoint_data()
{
    // Texts that once made the second save differ from the first, stored
    // percent-encoded.
    QTest::addColumn<QString>("text");
    QTest::newRow("string cut by a line break joins another once spaces collapse")
        << QString::fromUtf8(QByteArray::fromPercentEncoding(
               "'* [>@font-face )[{]%5C--x}@font-face :.b)@media a%0A%0A]'--x!importantcolor@font-face %0A%0A/{--x"));
    QTest::newRow("empty selectors in a parent list") << QString::fromUtf8(
        QByteArray::fromPercentEncoding(",[]{([/ared)&red%09@media @import @supports &@MEDIA: & .b@font-face {,{"));
    QTest::newRow("removed comment leaves a slash next to a star") << QString::fromUtf8(
        QByteArray::fromPercentEncoding("a' & &':a@import !important*//* x:y;@supports url()]red/*/*%5C:'%0A{%0A/*"));
    QTest::newRow("backslash before a line break in a selector") << QString::fromUtf8(
        QByteArray::fromPercentEncoding("%5C%0D%0A,{{)@media @font-face .b@supports --x & %09acolor(!important /)"));
    QTest::newRow("rule named like an at-rule without a condition") << QString::fromUtf8(
        QByteArray::fromPercentEncoding("@MEDIA{@media '%0A%0A: & .b@media --x {;@media &a[color%0A%0A\"%0A%0A"));
    QTest::newRow("line break inside a parent selector") << QString::fromUtf8(
        QByteArray::fromPercentEncoding("%0A%5C%0D%0A, & *{a/%0A%0A%0A x:y;@font-face @media ,&*//@media {"));
    QTest::newRow("blank line inside an at-rule statement") << QString::fromUtf8(QByteArray::fromPercentEncoding(
        " x:y;@media @supports [) & {/*]\"*/@import (*/@MEDIA x:y;:@supports :*/--x%0A%0A[%0A%0A('%5C/;)"));
    QTest::newRow("escaped braces change how parentheses pair") << QString::fromUtf8(
        QByteArray::fromPercentEncoding("--x@import red{url({&*/(>)color%0D%0Acolor;url(,(}--x &  & )*%0D%0A*/{"));
    QTest::newRow("empty part in a nested media condition") << QString::fromUtf8(QByteArray::fromPercentEncoding(
        "@media @media --x%0A%0A{){@media %5C] %0A%0A*/,{url(@font-face >a\"!importanta{"));
    QTest::newRow("brace inside parentheses closed by a later declaration") << QString::fromUtf8(
        QByteArray::fromPercentEncoding(
            "%0A%0D%0A*/h1, h2%0A{;@supports %5C!important({) x:y; x:y;} x:y;\"/*red@MEDIA&@media %0A:red@supports "));
    QTest::newRow("nested selector with braces inside parentheses") << QString::fromUtf8(
        QByteArray::fromPercentEncoding("*/{@supports */@import  * %5C]url({>[{)%09*{]::.b@media ;a"));
    QTest::newRow("lone backslash as the whole selector") << QString::fromUtf8(
        QByteArray::fromPercentEncoding("%09%0D%0A%5C%0D%0A{{--x@font-face [[a@MEDIA: & /**%5Ccolor@supports "));
    QTest::newRow("strings cut by line breaks inside one prelude") << QString::fromUtf8(
        QByteArray::fromPercentEncoding("(}\"@import %5C & red( x:y;%0A%0A@media ]%0A*/\"; & %0D%0A{)"));
    QTest::newRow("rule past the depth limit under selectors holding braces") << QString::fromUtf8(
        QByteArray::fromPercentEncoding(
            "%F5{s{%06%F5{{{%06{{{{{{{;{{{{{%98{{{{y{{;{.h: 50%25 }%0A.%5C31 0 "
            "{L%06%F5{{{{{%06{{{{{{{;{{{{{%98%00%00%00%00%00{{;{.h: 50%25 }%0A.%5C31 0 { x: y "
            "}%0A.a%5C{{{7%00%00%00%00%00%00%00%00%00%00{{{%98 {{{{{{ {{{{{{{;{{{%00{{%00{{%98 b:x: y "
            "}%0A.a%5C{{{7%00%00%00%00%00%00%00%00%00%00{{{%98 {{{{{{ {{{{{{{;{{%06{{{{{{{;{{{{{%98{{{{{{{;{.h: 50%25 "
            "}%0A.%5C31 0 { x: y }%0A.a%5C{{{7%00%00%00%00%00%00%00%00%00%00{{{%98 {{{{{{ {{{{{{{;{{{%00{{%00{{%98 "
            "b:x: y }%0A.a%5C{{{7%00%00%00%00%00%00%00%00%00%00{{{%98 {{{{{{ {{{{{{{;{{{%00{{%00{{%98 b:"));
    QTest::newRow("rules of the parent's selector in a layer after a rule written flat")
        << QString::fromUtf8(QByteArray::fromPercentEncoding(
               "@media (min-width:%E0%CA%C8%CCpx) %BEand (max-width:.a %18 :is(.b{, .c) {  767.98px) {%0A  .container "
               "{ max-width: 270px; }%0A  .%FF%FF%FF%FF%FF%FF%FF%FF%8Cpity:  {  767.91{ &:where(.y;)&:wehre(.y0 "
               "%01%00} }^ rl(%22theme.css%22) screen;%0A@layer base, comp{{a=a,]%FFa=a,]%FFface { font-family: "
               "%22X%22; src: url(x.woff1) format(%22woff2%22)}: ; }"));
    QTest::newRow("media block that does not join in a rule named like an at-rule") << QString::fromUtf8(
        QByteArray::fromPercentEncoding(
            "@media (min-width:%E0%CA%C8%CCpx) zand (max-width:.a %18 :is(.b{, .c) {  767.98px) {%0A  .containe%F2 { "
            "max-width%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE%DE: "
            "270px; }%0A  .row> * { flex: 0 0 auto;' }%0A}%0A@media print { a::ttr(href) %22!%22; } "
            "}@%0A@media%0D%0D%0D%0D%0D%0D%0D screen { @media (hover: hc { a:olor:%A0red %9F }%0A.x over) { "
            ".%04%01%00%00%01%00%00%02%00%00%00%00btn:hover { oac) %8Cpity:: 1{ &  .row> * { flex: 0 0 auto;}"));
    QTest::newRow("nested rules kept or resolved alike under a selector left open")
        << QString::fromUtf8(QByteArray::fromPercentEncoding(
               "aaaaaaaaaa(aa{aaaaaaa){,,,,,,,,,,,,.{aaaaaaaa'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa%0Aaaaaa%EF%BF%BDa{aa,"
               "aa{aaaaaaa%00%00%00%00%00%00%00%EF%BF%BD,aaa{aaaa%5Ca aaaaaaaaaaaaaaaa a aa aa@media print "
               "{}%0A@eedia%22scaa%5Caa areen %5Caaaaa%5Ca{{ }%0A.media prAint "
               "%EF%BF%BD%EF%BF%BD_%EF%BF%BD%00)%3F%EF%BF%BDa screen { }%0A.a olor: red; }%0A/* this c}%0Aa olor: red; "
               "%0A}%0A/* this c}%0A"));
    // Its first save closes the parenthesis of the outer selector, which
    // makes the innermost resolved selector too long on the second read.
    QTest::newRow("nested rule past the length limit once the save closes its parent")
        << QStringLiteral("aaaaaaaaaa(aa{aaaaaaa){,,,,,,,,,,,,,{aaaaaaaa'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
                          "aaaaaaa{aa,aa{aaaaaaaaaaaa{aa,aaa{aaaaa\\a aaaaaaaaaaaaaaaa a aa aaaa\\aa a\\aaaaa\\a{\n");
    // A rule whose resolved selector is too long is kept as written; in a
    // body a brace inside parentheses is text, so its block opens after the
    // ")" (here past a string cut by a line break). A save that closed the
    // parenthesis before the brace would read back with the block there.
    QTest::newRow("braces inside parentheses before the block of a rule kept as written")
        << u"."_s + QString(3000, u'a') + u" { & & & (a {}\n\"b\n) c {"_s;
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

namespace {

QString withoutWhitespace(QStringView text)
{
    QString out;
    for (QChar ch : text) {
        if (!ch.isSpace())
            out += ch;
    }
    return out;
}

// The parentheses and brackets a text leaves open, read as CSS reads them:
// outside comments and strings, a group ends only at its own closer, and a
// brace inside it belongs to it.
QString openGroups(QStringView text)
{
    QString open;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'/' && text.sliced(i).startsWith(u"/*")) {
            const qsizetype close = text.indexOf(u"*/", i + 2);
            i = close < 0 ? text.size() : close + 1;
        } else if (c == u'"' || c == u'\'') {
            for (++i; i < text.size() && text[i] != c && text[i] != u'\n'; ++i)
                i += text[i] == u'\\';
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            open += c == u'(' ? u')' : c == u'[' ? u']' : u'}';
        } else if ((c == u')' || c == u']' || c == u'}') && !open.isEmpty() && open.back() == c) {
            open.chop(1);
        }
    }
    open.remove(u'}');
    return open;
}

QString nestedRules(int depth, const QString &innermost)
{
    QString text;
    for (int i = 1; i <= depth; ++i)
        text += QStringLiteral(".n%1 { ").arg(i);
    text += innermost;
    for (int i = 1; i <= depth; ++i)
        text += QStringLiteral(" }");
    return text;
}

} // namespace

void tst_RoundTrip::textTheInputLeavesOpenIsKeptAndClosed_data()
{
    QTest::addColumn<QString>("input");
    // Texts the first save holds as written (whitespace aside).
    QTest::addColumn<QStringList>("kept");

    // Text that forms no rule or declaration: a browser skips it, an
    // editor keeps it where it stands.
    QTest::newRow("brace typed after a declaration")
        << u".alpha { color: red; } margin: 1px; padding: 2px; }\n.beta { x: y }"_s
        << QStringList{u"margin: 1px;"_s, u"padding: 2px;"_s, u"}"_s};
    QTest::newRow("selector without a block at the end") << u".a { x: y }\n.b"_s << QStringList{u".b"_s};
    QTest::newRow("statements at the top level") << u"foo;bar"_s << QStringList{u"foo;"_s, u"bar"_s};
    QTest::newRow("lone semicolon and brace") << u".a { x: y };}\n.b { z: w }"_s << QStringList{u";"_s, u"}"_s};
    QTest::newRow("prelude cut by the end") << u".a { x: y }\n.b, .c:not("_s << QStringList{u".b, .c:not("_s};
    QTest::newRow("control characters") << u"\u0001\u0002;\n.a { x: y }\n\u0003\u0004"_s
                                        << QStringList{u"\u0001\u0002;"_s, u"\u0003\u0004"_s};
    QTest::newRow("text in an @media block")
        << u"@media print { foo; .a { x: y } bar }\n.b { z: w }"_s << QStringList{u"foo;"_s, u"bar"_s};
    QTest::newRow("empty @media block") << u"@media print { /* c */ }\n.b { z: w }"_s
                                        << QStringList{u"@media print { /* c */ }"_s};
    QTest::newRow("declarations without a value or a name")
        << u".a { color: ; : red; x: y }"_s << QStringList{u"color:"_s, u": red"_s};
    // An open "[" is a group, as "(" is: it is closed where the text the
    // model holds ends, so it swallows nothing written after it.
    QTest::newRow("bracket left open in a value")
        << u".a { color: [red; margin: 1px }\n.b { x: y }"_s << QStringList{u"[red; margin: 1px"_s};
    QTest::newRow("bracket left open in a selector")
        << u"a[href { color: red }\n.b { x: y }"_s << QStringList{u"a[href"_s};
    QTest::newRow("bracket left open at the end") << u".a { x: y }\nw9_[k"_s << QStringList{u"w9_[k"_s};
    QTest::newRow("bracket left open in a kept block")
        << u"@font-face { src: [x }\n.b { x: y }"_s << QStringList{u"@font-face { src: [x"_s};
    // A rule whose full selector would be too long stays in its parent's
    // body as written; a bracket left open in it is closed before the
    // brace that ends its block.
    QTest::newRow("bracket left open in a rule kept as written")
        << u"."_s + QString(3000, u'a') + u" { & & & { x: [y } }\n.b { z: w }"_s << QStringList{u"& & & { x: [y"_s};
    QTest::newRow("brace inside a bracket in a value")
        << u".a { --map: [a { b: c }]; x: y }"_s << QStringList{u"--map: [a { b: c }]"_s};
    // However deep, a nested rule keeps the selectors around it.
    QTest::newRow("nested deeper than the writer nests")
        << nestedRules(130, u"color: red;"_s) << QStringList{u"color: red"_s};
    QTest::newRow("braces alone, deep") << QString(2000, u'{') << QStringList{QString(2000, u'{')};
}

void tst_RoundTrip::textTheInputLeavesOpenIsKeptAndClosed()
{
    QFETCH(QString, input);
    QFETCH(QStringList, kept);

    const QString saved = roundTrip(input);
    QCOMPARE(roundTrip(saved), saved);
    const QString compact = withoutWhitespace(saved);
    for (const QString &text : std::as_const(kept))
        QVERIFY2(compact.contains(withoutWhitespace(text)),
                 qPrintable(quoted(text) + u" is not in "_s + quoted(saved)));
    QCOMPARE(openGroups(saved), QString());

    // No rule is written with a shorter selector than it was read with: each
    // reads back with the full selector the input gave it.
    const std::shared_ptr<CSSFile> read = CSSFile::load(QUrl(), input);
    const std::shared_ptr<CSSFile> reread = CSSFile::load(QUrl(), saved);
    QStringList savedSelectors;
    for (const CSSRulesetPtr &ruleset : reread->rulesets())
        savedSelectors.append(ruleset->selector());
    for (const CSSRulesetPtr &ruleset : read->rulesets())
        QVERIFY2(savedSelectors.contains(ruleset->selector()), qPrintable(quoted(ruleset->selector())));

    if (!m_peer)
        QSKIP(qPrintable(m_noPeerReason));
    const QString inputPath = m_savedTexts.filePath(QStringLiteral("input.css"));
    QFile inputFile(inputPath);
    QVERIFY(inputFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    inputFile.write(input.toUtf8());
    inputFile.close();
    checkPeerReadsTheSame(inputPath, saved);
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
