#include "model/KeptText.h"
#include "platform/Text.h"

#include <QTest>

using velorin::model::KeptText;

// The saved text of a file, kept compactly, compared with the texts the
// writer makes: exact equality and equality as Unicode text must agree with
// the same comparisons of the two texts as they are.
class tst_KeptText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void comparisons_data();
    void comparisons();
    void givesTheTextBack_data();
    void givesTheTextBack();
    void encodesAsUtf8_data();
    void encodesAsUtf8();
};

namespace {

// Long enough that the comparison runs over whole blocks before and after
// the stretch a row is about.
QString padded(const QString &middle)
{
    const QString pad = QStringLiteral(".rule { margin: 0 auto; color: red; } ");
    return pad + pad + middle + pad + pad;
}

} // namespace

void tst_KeptText::comparisons_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("other");

    const QString cafe = u"caf\u00e9"_qs;            // é precomposed
    const QString cafeDecomposed = u"cafe\u0301"_qs; // e and a combining acute
    const QString emoji = u"\U0001F600"_qs;
    const QString otherEmoji = u"\U0001F601"_qs; // same high surrogate

    QTest::newRow("both empty") << QString() << QString();
    QTest::newRow("empty against text") << QString() << u"a"_qs;
    QTest::newRow("text against empty") << u"a"_qs << QString();
    QTest::newRow("same ASCII") << padded(u"x"_qs) << padded(u"x"_qs);
    QTest::newRow("ASCII differing in the middle") << padded(u"x"_qs) << padded(u"y"_qs);
    QTest::newRow("ASCII differing at the start") << (u"a"_qs + padded({})) << (u"b"_qs + padded({}));
    QTest::newRow("ASCII differing at the end") << (padded({}) + u"a"_qs) << (padded({}) + u"b"_qs);
    QTest::newRow("kept is a prefix") << padded({}) << (padded({}) + u"}"_qs);
    QTest::newRow("other is a prefix") << (padded({}) + u"}"_qs) << padded({});
    QTest::newRow("one character more in the middle") << padded(u"ab"_qs) << padded(u"abb"_qs);
    QTest::newRow("same accented letter") << padded(cafe) << padded(cafe);
    QTest::newRow("accented letter against another") << padded(cafe) << padded(u"caf\u00e8"_qs);
    QTest::newRow("accented against plain letter") << padded(cafe) << padded(u"cafe"_qs);
    QTest::newRow("precomposed kept, decomposed other") << padded(cafe) << padded(cafeDecomposed);
    QTest::newRow("decomposed kept, precomposed other") << padded(cafeDecomposed) << padded(cafe);
    QTest::newRow("precomposed at the very end") << (padded({}) + cafe) << (padded({}) + cafeDecomposed);
    QTest::newRow("precomposed at the very start") << (cafe + padded({})) << (cafeDecomposed + padded({}));
    QTest::newRow("combining marks in another order") << padded(u"a\u0301\u0323"_qs) << padded(u"a\u0323\u0301"_qs);
    QTest::newRow("combining marks that do not reorder") << padded(u"a\u0301\u0300"_qs) << padded(u"a\u0300\u0301"_qs);
    QTest::newRow("same emoji") << padded(emoji) << padded(emoji);
    QTest::newRow("emoji sharing a high surrogate") << padded(emoji) << padded(otherEmoji);
    QTest::newRow("emoji against its high surrogate alone") << padded(emoji) << padded(emoji.first(1));
    QTest::newRow("three-byte characters") << padded(u"\u4e2d\u6587"_qs) << padded(u"\u4e2d\u6587"_qs);
    QTest::newRow("three-byte characters differing") << padded(u"\u4e2d\u6587"_qs) << padded(u"\u4e2d\u6588"_qs);
    QTest::newRow("non-ASCII throughout") << QString(200, u'\u00e9') << QString(200, u'\u00e9');
    QTest::newRow("non-ASCII throughout, one differs")
        << QString(200, u'\u00e9') << (QString(100, u'\u00e9') + u'\u00e8' + QString(99, u'\u00e9'));
    QTest::newRow("non-ASCII at a block's edge")
        << (QString(15, u'a') + cafe + QString(40, u'b')) << (QString(15, u'a') + cafeDecomposed + QString(40, u'b'));
    QTest::newRow("unpaired surrogate kept") << padded(u"\xd800"_qs) << padded(u"\xd800"_qs);
    QTest::newRow("unpaired surrogate kept, other differs") << padded(u"\xd800"_qs) << padded(u"\xfffd"_qs);
    QTest::newRow("high surrogate at the very end") << (padded({}) + u"\xd83d"_qs) << (padded({}) + u"\xd83d"_qs);
    QTest::newRow("unpaired low surrogate kept") << padded(u"\xdc00"_qs) << padded(u"\xdc00"_qs);
    QTest::newRow("unpaired surrogate in the other only") << padded(u"\xfffd"_qs) << padded(u"\xd800"_qs);
    QTest::newRow("CR LF against LF") << u"a{b:c}\r\n"_qs << u"a{b:c}\n"_qs;
    QTest::newRow("ASCII differing before a combining mark") << padded(u"e\u0301"_qs) << padded(u"f\u0301"_qs);
    QTest::newRow("ASCII differing, accents further on")
        << (u"a"_qs + padded(cafe)) << (u"b"_qs + padded(cafeDecomposed));
    QTest::newRow("decomposed against precomposed, then the same")
        << (u"x"_qs + cafeDecomposed + u"y"_qs) << (u"x"_qs + cafe + u"y"_qs);
}

void tst_KeptText::comparisons()
{
    QFETCH(QString, kept);
    QFETCH(QString, other);

    const auto check = [&](const KeptText &text) {
        QCOMPARE(text.equals(other), kept == other);
        QCOMPARE(text.sameUnicodeText(other), velorin::platform::canonicallyEqual(kept, other));
        // What a save writes.
        QCOMPARE(text.toUtf8(), kept.toUtf8());
        QCOMPARE(text.toString(), kept);
    };
    check(KeptText(kept));
    if (QTest::currentTestFailed())
        return;

    // Kept sharing the characters of a text held elsewhere (a copy of its
    // own here), then made UTF-8 once it alone holds them, which a text
    // UTF-8 cannot hold is not.
    QString held(kept.constData(), kept.size());
    KeptText shared = KeptText::sharing(held);
    check(shared);
    QCOMPARE(shared.toString().constData(), held.constData());
    QVERIFY(!shared.compact());
    check(shared);
    held = QString();
    if (!kept.isEmpty())
        QCOMPARE(shared.compact(), velorin::model::exactUtf8(kept).has_value());
    check(shared);
    QVERIFY(!shared.compact());
}

void tst_KeptText::givesTheTextBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("crLf");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("LF") << u"a{b:c}\nd{e:f}\r\n"_qs << false;
    QTest::newRow("CR LF") << u"a{b:\u00e9}\r\nd{e:f}\n"_qs << true;
    QTest::newRow("line break first") << u"\r\na"_qs << true;
    QTest::newRow("unpaired surrogate") << u"a\xdc00\r\n"_qs << true;
}

void tst_KeptText::givesTheTextBack()
{
    QFETCH(QString, text);
    QFETCH(bool, crLf);

    // Made from the text alone, and from it with the UTF-8 a parse gives
    // (none for a text UTF-8 cannot hold).
    for (const KeptText &kept :
         {KeptText(text), KeptText(text, velorin::model::exactUtf8(text).value_or(QByteArray()))}) {
        QCOMPARE(kept.toString(), text);
        QCOMPARE(kept.cachedString(), text);
        QCOMPARE(kept.toString(), text);
        QCOMPARE(kept.size(), text.size());
        QCOMPARE(kept.breaksWithCrLf(), crLf);
    }
}

void tst_KeptText::encodesAsUtf8_data()
{
    // The encoder takes ASCII in runs of sixteen and eight characters: what
    // lies outside ASCII is put before, inside and after such runs.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("encodable");

    const QString ascii = u"0123456789abcdefghijklmnopqrstuvwxyz{}"_qs;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("ASCII shorter than a run") << u"a{b:c}"_qs << true;
    QTest::newRow("ASCII") << ascii << true;
    for (const qsizetype at : {0, 1, 7, 8, 15, 16, 17, 31, 32, 37, 38}) {
        for (const QString &wide : {u"\u00e9"_qs, u"\u2603"_qs, u"\U0001F600"_qs}) {
            QTest::addRow("U+%04X at %lld", unsigned(wide.toUcs4().front()), static_cast<long long>(at))
                << QString(ascii).insert(at, wide) << true;
        }
    }
    QTest::newRow("outside ASCII throughout") << u"\u00e9\u2603\U0001F600"_qs.repeated(9) << true;
    // The encoder writes into room of the text's size and a little more,
    // and counts the rest once that runs out.
    QTest::newRow("a few outside ASCII in a long text") << (ascii + u"\u00e9"_qs).repeated(20) << true;
    QTest::newRow("more outside ASCII than the room") << (ascii + u"\u00e9"_qs).repeated(60) << true;
    QTest::newRow("a lone surrogate after the room ran out")
        << (u"\u2603"_qs.repeated(40) + u"\xdc00"_qs + ascii) << false;
    QTest::newRow("a lone low surrogate after a run") << (ascii + u"\xdc00"_qs) << false;
    QTest::newRow("a lone high surrogate at the end") << (ascii + u"\xd83d"_qs) << false;
    QTest::newRow("a high surrogate before ASCII") << (ascii + u"\xd83d"_qs + ascii) << false;
}

void tst_KeptText::encodesAsUtf8()
{
    QFETCH(QString, text);
    QFETCH(bool, encodable);

    const std::optional<QByteArray> utf8 = velorin::model::exactUtf8(text);
    const std::optional<qsizetype> size = velorin::model::utf8Size(text);
    QCOMPARE(utf8.has_value(), encodable);
    QCOMPARE(size.has_value(), encodable);
    if (!encodable)
        return;
    QCOMPARE(*utf8, text.toUtf8());
    QCOMPARE(*size, utf8->size());
    QCOMPARE(velorin::model::encodeUtf8(text, *size), *utf8);

    // The places of the units outside ASCII, noted on the way: all of them,
    // or none when there are more than asked for or the room ran out.
    std::vector<quint32> expected;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() >= 0x80)
            expected.push_back(quint32(i));
    }
    velorin::model::WideUnitPlaces wide;
    wide.most = qsizetype(expected.size());
    QCOMPARE(velorin::model::exactUtf8(text, &wide), utf8);
    // The room holds at least eight more characters outside ASCII.
    QVERIFY(wide.complete || expected.size() > 8);
    if (wide.complete)
        QCOMPARE(wide.places, expected);
    if (!expected.empty()) {
        wide.most = qsizetype(expected.size()) - 1;
        QCOMPARE(velorin::model::exactUtf8(text, &wide), utf8);
        QVERIFY(!wide.complete);
    }
}

QTEST_GUILESS_MAIN(tst_KeptText)
#include "tst_kepttext.moc"
