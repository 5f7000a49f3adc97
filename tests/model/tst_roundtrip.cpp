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
