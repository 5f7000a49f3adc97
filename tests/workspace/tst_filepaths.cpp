/*
 * Pins down the rules for stylesheet paths: the order they sort in, which names count as
 * stylesheets, and how a path is cleaned up. Qt Test runs a slot once for every row that its _data
 * companion adds, and QFETCH reads the row's columns by name. The order is tested on pairs first
 * and then on a list of loaded files, which ties sortByPath() to the same rules as compare().
 */
#include "workspace/FilePaths.h"

#include <QTest>

using namespace velorin::workspace;

class tst_FilePaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathOrder_data();
    void pathOrder();
    void sortByPathUsesThePathOrder();
    void stylesheetExtension_data();
    void stylesheetExtension();
    void standardized_data();
    void standardized();
};

void tst_FilePaths::pathOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("expected"); // sign of the comparison

    QTest::newRow("upper case before lower case")
        << QStringLiteral("/site/B.css") << QStringLiteral("/site/a.css") << -1;
    // A space (0x20) and a full stop (0x2E) both come before a slash (0x2F), so a.css precedes the
    // contents of a folder named a.
    QTest::newRow("space before slash") << QStringLiteral("/site/a b.css") << QStringLiteral("/site/a/x.css") << -1;
    QTest::newRow("full stop before slash") << QStringLiteral("/site/a.css") << QStringLiteral("/site/a/x.css") << -1;
    QTest::newRow("no numeric order") << QStringLiteral("/site/file10.css") << QStringLiteral("/site/file2.css") << -1;
    QTest::newRow("prefix first") << QStringLiteral("/site/a") << QStringLiteral("/site/a.css") << -1;
    QTest::newRow("equal") << QStringLiteral("/site/a.css") << QStringLiteral("/site/a.css") << 0;
    // The left name is e plus a combining accent, the right one the single character U+00E9; both
    // must be brought to one form to give 0.
    QTest::newRow("canonically equivalent paths are equal")
        << QStringLiteral("/site/e\u0301.css") << QStringLiteral("/site/\u00e9.css") << 0;
    // Composed, the name starts with U+00E9, which is after f (U+0066). Compared as stored, e
    // (U+0065) would come first and the sign would flip.
    QTest::newRow("decomposed name sorts by its composed form")
        << QStringLiteral("/site/e\u0301.css") << QStringLiteral("/site/f.css") << 1;
    // In UTF-16 units U+1F600 (a surrogate pair) would sort before U+FF21.
    QTest::newRow("code points above the basic plane last")
        << QStringLiteral("/site/\U0001F600.css") << QStringLiteral("/site/\uFF21.css") << 1;
    // Both characters share the high surrogate 0xD83D, so in UTF-16 the low surrogates 0xDE00 and
    // 0xDE01 decide.
    QTest::newRow("two supplementary characters by code point")
        << QStringLiteral("/site/\U0001F600.css") << QStringLiteral("/site/\U0001F601.css") << -1;
}

void tst_FilePaths::pathOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, expected);

    // Reduces a result to -1, 0 or 1 so that no particular magnitude is required: 5 gives 1 - 0 =
    // 1, and -5 gives 0 - 1 = -1.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    QCOMPARE(sign(FilePaths::compare(left, right)), expected);
    // Swapping the arguments must flip the sign, or a sort could not rely on the order; an
    // expected 0 stays 0.
    QCOMPARE(sign(FilePaths::compare(right, left)), -expected);
}

void tst_FilePaths::sortByPathUsesThePathOrder()
{
    // No path starts at its sorted position, so a sort that leaves the list alone cannot pass.
    const QStringList paths{QStringLiteral("/s/file2.css"),   QStringLiteral("/s/a/x.css"),
                            QStringLiteral("/s/e\u0301.css"), QStringLiteral("/s/a.css"),
                            QStringLiteral("/s/B.css"),       QStringLiteral("/s/a b.css"),
                            QStringLiteral("/s/file10.css")};
    QList<velorin::model::CSSFilePtr> files;
    for (const QString &path : paths)
        files.append(velorin::model::CSSFile::load(QUrl::fromLocalFile(path), QString()));

    FilePaths::sortByPath(files);

    QStringList sorted;
    for (const auto &file : files)
        sorted.append(file->url().toLocalFile());
    // The accented name comes last because its composed form sorts after f. It keeps its
    // decomposed spelling here: composing serves the comparison and does not change the file's
    // URL.
    const QStringList expected{QStringLiteral("/s/B.css"),      QStringLiteral("/s/a b.css"),
                               QStringLiteral("/s/a.css"),      QStringLiteral("/s/a/x.css"),
                               QStringLiteral("/s/file10.css"), QStringLiteral("/s/file2.css"),
                               QStringLiteral("/s/e\u0301.css")};
    QCOMPARE(sorted, expected);
}

void tst_FilePaths::stylesheetExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("lower case") << QStringLiteral("a.css") << true;
    QTest::newRow("upper case") << QStringLiteral("style.CSS") << true;
    QTest::newRow("mixed case") << QStringLiteral("a.Css") << true;
    QTest::newRow("last of two extensions") << QStringLiteral("a.min.css") << true;
    // The name ends in css, but an s stands before it, so the full stop has to be part of the
    // match.
    QTest::newRow("other extension") << QStringLiteral("a.scss") << false;
    QTest::newRow("extension not last") << QStringLiteral("a.css.bak") << false;
    QTest::newRow("bare name css") << QStringLiteral("css") << false;
    QTest::newRow("too short") << QStringLiteral("a.cs") << false;
    // U+017F case-folds to "s" but does not lower-case to it.
    QTest::newRow("long s") << QStringLiteral("a.c\u017Fs") << false;
}

void tst_FilePaths::stylesheetExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(FilePaths::hasStylesheetExtension(name), expected);
}

void tst_FilePaths::standardized_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("single dot") << QStringLiteral("/site/./a.css") << QStringLiteral("/site/a.css");
    QTest::newRow("double dot") << QStringLiteral("/site/sub/../a.css") << QStringLiteral("/site/a.css");
    QTest::newRow("doubled separator") << QStringLiteral("/site//a.css") << QStringLiteral("/site/a.css");
    QTest::newRow("trailing separator") << QStringLiteral("/site/") << QStringLiteral("/site");
}

void tst_FilePaths::standardized()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FilePaths::standardized(path), expected);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_FilePaths)
#include "tst_filepaths.moc"
