#include "code/LineFeedText.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using velorin::code::lineFeedTextOf;

class tst_LineFeedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsTheDocumentHoldsIt_data();
    void readsAsTheDocumentHoldsIt();
};

void tst_LineFeedText::readsAsTheDocumentHoldsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("line feeds only") << QStringLiteral(".a {\n    x: y;\n}\n");
    QTest::newRow("no line break") << QStringLiteral(".a{x:y}");
    QTest::newRow("CR LF") << QStringLiteral(".a {\r\n    x: y;\r\n}\r\n");
    QTest::newRow("lone CR") << QStringLiteral("/* a\rb */\n.c{}");
    QTest::newRow("CR at the end") << QStringLiteral(".c{}\r");
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb");
    QTest::newRow("paragraph separator") << QStringLiteral("/* \u2029 */\n");
    QTest::newRow("frame marks") << QStringLiteral("/* \ufdd0 \ufdd1 \ufdd2 \ufdcf */");
    QTest::newRow("line separator stays") << QStringLiteral("/* \u2028 */\n");
    // Past the first eight characters, the characters a wide scan reads at
    // once, and in the few after them.
    QTest::newRow("CR after eight") << QStringLiteral("01234567\r89abcdefghij\n");
    QTest::newRow("CR in the tail") << QStringLiteral("0123456789abcdef\n\r");
    QTest::newRow("line feeds across eights") << QStringLiteral("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
}

void tst_LineFeedText::readsAsTheDocumentHoldsIt()
{
    // What the code tab's shadow of the text is checked against: the
    // document's own reading of the same text.
    QFETCH(QString, text);
    QTextDocument document;
    QTextCursor(&document).insertText(text);
    const QString held = document.toRawText().replace(QChar::ParagraphSeparator, u'\n');

    const auto form = lineFeedTextOf(text);
    QCOMPARE(form.text, held);
    QCOMPARE(form.lineCount, qsizetype(document.blockCount()));
}

QTEST_MAIN(tst_LineFeedText)
#include "tst_linefeedtext.moc"
