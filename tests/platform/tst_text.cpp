/*
 * Checks trimming and canonical comparison of text through tables of rows, each row feeding one
 * call or one pair of calls. The trimming rows give one input and two expected results, so they
 * pin down which characters count as spaces and which only as line breaks. The comparison rows
 * centre on ASCII letters next to combining marks, where comparing code units one by one gives the
 * wrong answer.
 */
#include "platform/Text.h"

#include <QTest>

using namespace velorin::platform;

class tst_Text : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trimming_data();
    void trimming();
    void canonicalEquality_data();
    void canonicalEquality();
};

void tst_Text::trimming_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spaces");
    QTest::addColumn<QString>("spacesAndLineBreaks");

    // QString compares null and empty as equal, so this row accepts either as the result.
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("only the ends") << QStringLiteral(" a b\t") << QStringLiteral("a b") << QStringLiteral("a b");
    // The outer line breaks stop the trimming of spaces at once, so even the spaces just inside
    // them stay.
    QTest::newRow("line breaks stay for spaces")
        << QStringLiteral("\n a \r\n") << QStringLiteral("\n a \r\n") << QStringLiteral("a");
    QTest::newRow("unicode space separators")
        << QStringLiteral("\u00a0\u2003a\u3000") << QStringLiteral("a") << QStringLiteral("a");
    QTest::newRow("vertical tab, form feed, NEL and the separators are line breaks")
        << QStringLiteral("\v\f\u0085\u2028a\u2029") << QStringLiteral("\v\f\u0085\u2028a\u2029")
        << QStringLiteral("a");
    // U+200B is a format character in Unicode, not a space separator, so it also shields whatever
    // follows it from trimming.
    QTest::newRow("zero width space is not a space")
        << QStringLiteral("\u200ba") << QStringLiteral("\u200ba") << QStringLiteral("\u200ba");
}

void tst_Text::trimming()
{
    QFETCH(QString, text);
    QFETCH(QString, spaces);
    QFETCH(QString, spacesAndLineBreaks);
    QCOMPARE(trimmedSpaces(text).toString(), spaces);
    QCOMPARE(trimmedSpacesAndLineBreaks(text).toString(), spacesAndLineBreaks);
}

void tst_Text::canonicalEquality_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same") << QStringLiteral("abc") << QStringLiteral("abc") << true;
    QTest::newRow("different ascii") << QStringLiteral("abc") << QStringLiteral("abd") << false;
    // One code unit against two: a difference in length must not settle the answer.
    QTest::newRow("precomposed and decomposed") << QStringLiteral("\u00e9") << QStringLiteral("e\u0301") << true;
    QTest::newRow("case differs") << QStringLiteral("\u00c9") << QStringLiteral("\u00e9") << false;
    // The ligature has only a compatibility decomposition, so normalizing with NFKC or NFKD would
    // wrongly make this row equal.
    QTest::newRow("compatibility forms differ") << QStringLiteral("\ufb01") << QStringLiteral("fi") << false;
    QTest::newRow("different ascii, accents further on")
        << QStringLiteral("a\u00e9 x") << QStringLiteral("b\u00e9 x") << false;
    QTest::newRow("different ascii, each followed by a combining mark")
        << QStringLiteral("e\u0301") << QStringLiteral("f\u0301") << false;
    // At index 1 an ASCII e meets U+00E9, which is no difference yet, because the mark after the e
    // completes the same character. Only y against z decides, and by then the two texts are one
    // index apart.
    QTest::newRow("ascii letter and a combining mark against the precomposed one, then a difference")
        << QStringLiteral("xe\u0301y") << QStringLiteral("x\u00e9z") << false;
    QTest::newRow("ascii letter and a combining mark against the precomposed one, then the same")
        << QStringLiteral("xe\u0301y") << QStringLiteral("x\u00e9y") << true;
}

void tst_Text::canonicalEquality()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(canonicallyEqual(a, b), equal);
}

QTEST_GUILESS_MAIN(tst_Text)
#include "tst_text.moc"
