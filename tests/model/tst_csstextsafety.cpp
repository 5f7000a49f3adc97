#include "model/CSSTextSafety.h"

#include <QTest>

// Which typed texts would change a stylesheet's structure once written as a
// name, value, selector or media condition.
class tst_CSSTextSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesStructure_data();
    void changesStructure();
};

void tst_CSSTextSafety::changesStructure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changes");

    QTest::newRow("plain value") << "0 1px rgba(0, 0, 0, .5)" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("semicolon") << "red; margin: 0" << true;
    QTest::newRow("opening brace") << ".a { color: red" << true;
    QTest::newRow("closing brace") << "red } .b" << true;
    QTest::newRow("semicolon inside parentheses") << "url(data:image/png;base64,AA==)" << false;
    QTest::newRow("brace inside parentheses") << "url(data:a{b})" << false;
    QTest::newRow("semicolon after the parentheses close") << "f(a) ; b" << true;
    QTest::newRow("an unmatched closing parenthesis protects nothing") << "a) ; b" << true;
    QTest::newRow("semicolon inside a string") << "\"a;b}\"" << false;
    QTest::newRow("semicolon inside a single-quoted string") << "'{;}'" << false;
    QTest::newRow("semicolon inside a comment") << "red /* ; } */" << false;
    QTest::newRow("escaped semicolon") << "a\\;b" << false;
    QTest::newRow("open comment") << "red /* note" << true;
    QTest::newRow("open string") << "\"abc" << true;
    QTest::newRow("string cut by a line break") << "\"abc\ndef\"" << true;
    QTest::newRow("escape at the end") << "color\\" << true;
    QTest::newRow("escaped backslash at the end") << "a\\\\" << false;
    QTest::newRow("escaped quote keeps the string open") << "\"a\\\"" << true;
}

void tst_CSSTextSafety::changesStructure()
{
    QFETCH(QString, text);
    QTEST(velorin::model::changesStructureWhenWritten(text), "changes");
}

QTEST_GUILESS_MAIN(tst_CSSTextSafety)
#include "tst_csstextsafety.moc"
