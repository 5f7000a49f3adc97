#include "model/KeptText.h"
#include "model/TextAgreement.h"
#include "model/WrittenPieces.h"
#include "platform/CopyAhead.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using velorin::model::KeptText;
using velorin::model::TextAgreement;
using velorin::model::WrittenPieces;

class tst_WrittenPieces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editsGiveTheWholeText();
    void anEndWrittenAgainLaterLetsGoOfTheEarlierOne();
    void aCopyKeepsItsTextWhileTheOriginalIsEdited();
    void aStretchInTheMiddleReplacesOnlyItsPieces();
    void anEditWithinAPieceMovesOnlyWhatFollows();
    void anEditTakesTheCopyMadeAheadOfIt();
    void editsWithinPiecesAgreeAsTheWholeTextsDo_data();
    void editsWithinPiecesAgreeAsTheWholeTextsDo();
    void mixedChangesGiveWhatAPlainTextGives();
    void moreEditedPiecesThanTextNumbersKeepEveryEdit();
};

namespace {

// Pieces of one letter each of text ("abcd" → a|b|c|d).
std::vector<qsizetype> eachLetter(const QString &text)
{
    std::vector<qsizetype> ends;
    for (qsizetype i = 1; i <= text.size(); ++i)
        ends.push_back(i);
    return ends;
}

} // namespace

void tst_WrittenPieces::editsGiveTheWholeText()
{
    WrittenPieces pieces;
    pieces.reset(QStringLiteral("abcdef"), eachLetter(QStringLiteral("abcdef")));
    pieces.replace(1, QStringLiteral("BB"));
    QCOMPARE(pieces.text(), QStringLiteral("aBBcdef"));
    pieces.replaceFrom(3, QStringLiteral("DEF"), eachLetter(QStringLiteral("DEF")));
    QCOMPARE(pieces.text(), QStringLiteral("aBBcDEF"));
    // From a piece of the end written before: the pieces before it keep
    // their text.
    pieces.replaceFrom(5, QStringLiteral("ff"), {2});
    QCOMPARE(pieces.text(), QStringLiteral("aBBcDEff"));
    QCOMPARE(pieces.pieceCount(), qsizetype(6));
    QCOMPARE(pieces.offsetOf(5), qsizetype(6));
    QCOMPARE(pieces.pieceAt(7), qsizetype(5));
    pieces.compact();
    QCOMPARE(pieces.text(), QStringLiteral("aBBcDEff"));
}

void tst_WrittenPieces::anEndWrittenAgainLaterLetsGoOfTheEarlierOne()
{
    // An edit that changes where blocks stand writes the text again from
    // the block before it to the end; edits further down the text one
    // after the other would otherwise each keep the end written before
    // for the few pieces between them.
    WrittenPieces pieces;
    pieces.reset(QStringLiteral("abcdefgh"), eachLetter(QStringLiteral("abcdefgh")));
    // Not static data, which counts no holders.
    QString firstEnd = QString::fromLatin1("CDEFGH");
    pieces.replaceFrom(2, firstEnd, eachLetter(firstEnd));
    QVERIFY(!firstEnd.isDetached());
    const QString secondEnd = QStringLiteral("fgh!");
    pieces.replaceFrom(5, secondEnd, eachLetter(secondEnd));
    QCOMPARE(pieces.text(), QStringLiteral("abCDEfgh!"));
    QVERIFY(firstEnd.isDetached());
}

void tst_WrittenPieces::aCopyKeepsItsTextWhileTheOriginalIsEdited()
{
    // A save writes from a copy on another thread while edits go on here.
    WrittenPieces pieces;
    pieces.reset(QStringLiteral("abcdef"), eachLetter(QStringLiteral("abcdef")));
    pieces.replace(2, QStringLiteral("C"));
    const WrittenPieces saving = pieces;
    pieces.replace(0, QStringLiteral("A"));
    pieces.replaceFrom(4, QStringLiteral("EF!"), {1, 3});
    QCOMPARE(saving.text(), QStringLiteral("abCdef"));
    QCOMPARE(saving.pieceCount(), qsizetype(6));
    QCOMPARE(pieces.text(), QStringLiteral("AbCdEF!"));
    QCOMPARE(pieces.pieceAt(5), qsizetype(5));
}

void tst_WrittenPieces::aStretchInTheMiddleReplacesOnlyItsPieces()
{
    WrittenPieces pieces;
    pieces.reset(QStringLiteral("abcdefgh"), eachLetter(QStringLiteral("abcdefgh")));
    QString stretch = QString::fromLatin1("XYZW"); // not static data, which counts no holders
    pieces.replaceRange(2, 5, stretch, {1, 4});
    QCOMPARE(pieces.text(), QStringLiteral("abXYZWfgh"));
    QCOMPARE(pieces.pieceCount(), qsizetype(7));
    QCOMPARE(pieces.offsetOf(4), qsizetype(6));
    QCOMPARE(pieces.pieceAt(6), qsizetype(4));
    QCOMPARE(pieces.piece(3), QStringView(u"YZW"));
    QCOMPARE(pieces.at(8), QChar(u'h'));

    // Most of that stretch stays: it is kept, shared.
    pieces.replaceRange(1, 3, QStringLiteral("B"), {1});
    QCOMPARE(pieces.text(), QStringLiteral("aBYZWfgh"));
    QVERIFY(!stretch.isDetached());
    // Most of the next one goes: what stays of it gets its own copy.
    QString next = QString::fromLatin1("12345");
    pieces.replaceRange(3, 5, next, {4, 5});
    pieces.replaceRange(3, 4, QStringLiteral("!"), {1});
    QCOMPARE(pieces.text(), QStringLiteral("aBYZW!5h"));
    QVERIFY(next.isDetached());
    QCOMPARE(pieces.pieceAt(6), qsizetype(4));
    QCOMPARE(pieces.size(), qsizetype(8));

    // Many pieces, a few of them replaced near the end or the start: every
    // piece is found where it stands.
    const QString letters = QString(1000, u'a');
    pieces.reset(letters, eachLetter(letters));
    pieces.replaceRange(990, 995, QStringLiteral("bbbbbbbbbb"), {2, 4, 10});
    pieces.replaceRange(3, 900, QStringLiteral("cc"), {1, 2});
    const auto verifyPlaces = [&pieces] {
        qsizetype offset = 0;
        for (qsizetype i = 0; i < pieces.pieceCount(); ++i) {
            QCOMPARE(pieces.offsetOf(i), offset);
            if (pieces.pieceLength(i) > 0)
                QCOMPARE(pieces.pieceAt(offset), i);
            offset += pieces.pieceLength(i);
        }
        QCOMPARE(pieces.size(), offset);
    };
    verifyPlaces();
    QCOMPARE(pieces.text(),
             QString(3, u'a') + QStringLiteral("cc") + QString(90, u'a') + QString(10, u'b') + QString(5, u'a'));

    // As many pieces as those replaced, at the start (a key typed in the
    // first block), longer, shorter and emptied: the pieces after them
    // stand where they did, moved by the change of length.
    pieces.replaceRange(0, 2, QStringLiteral("xyz"), {2, 3});
    verifyPlaces();
    pieces.replaceRange(1, 3, QStringLiteral("q"), {0, 1});
    verifyPlaces();
    QCOMPARE(pieces.pieceCount(), qsizetype(103));
    QCOMPARE(pieces.text(),
             QStringLiteral("xyq") + QStringLiteral("cc") + QString(90, u'a') + QString(10, u'b') + QString(5, u'a'));
}

void tst_WrittenPieces::anEditWithinAPieceMovesOnlyWhatFollows()
{
    WrittenPieces pieces;
    pieces.reset(QStringLiteral("abcdef"), {2, 4, 6});
    const WrittenPieces saving = pieces;
    const quint64 changes = pieces.changes();
    pieces.edit(1, 1, 0, u"XY");
    QVERIFY(pieces.changes() != changes);
    pieces.edit(1, 0, 1, u"");
    QCOMPARE(pieces.text(), QStringLiteral("abXYdef"));
    QCOMPARE(pieces.piece(1), QStringView(u"XYd"));
    QCOMPARE(pieces.offsetOf(2), qsizetype(5));
    QCOMPARE(pieces.pieceAt(5), qsizetype(2));
    QCOMPARE(saving.text(), QStringLiteral("abcdef"));
}

void tst_WrittenPieces::anEditTakesTheCopyMadeAheadOfIt()
{
    WrittenPieces pieces;
    pieces.reset(QStringLiteral("abcdefgh"), {2, 6, 8});
    velorin::platform::CopyAhead ahead;
    pieces.copyAheadForEdit(1, ahead);
    QVERIFY(ahead.isPending());
    ahead.waitUntilDone();
    pieces.edit(1, 2, 1, u"XY", &ahead);
    QVERIFY(!ahead.isPending());
    QCOMPARE(pieces.text(), QStringLiteral("abcdXYfgh"));
    QCOMPARE(pieces.piece(1), QStringView(u"cdXYf"));
    // The piece is its own now, with room: nothing to copy ahead.
    pieces.copyAheadForEdit(1, ahead);
    QVERIFY(!ahead.isPending());
    // Unless a copy of the pieces shares it: the edit then writes into a
    // copy, made ahead, and the copy of the pieces keeps its text.
    const WrittenPieces saving = pieces;
    pieces.copyAheadForEdit(1, ahead);
    QVERIFY(ahead.isPending());
    ahead.waitUntilDone();
    pieces.edit(1, 0, 2, u"", &ahead);
    QVERIFY(!ahead.isPending());
    QCOMPARE(pieces.text(), QStringLiteral("abXYfgh"));
    QCOMPARE(saving.text(), QStringLiteral("abcdXYfgh"));
    // A copy made for another piece is not taken.
    pieces.copyAheadForEdit(2, ahead);
    ahead.waitUntilDone();
    pieces.edit(0, 0, 0, u"_", &ahead);
    QVERIFY(ahead.isPending());
    QCOMPARE(pieces.text(), QStringLiteral("_abXYfgh"));
}

void tst_WrittenPieces::editsWithinPiecesAgreeAsTheWholeTextsDo_data()
{
    // The reference: the text the pieces start as, or one that differs
    // from it near its start, near its end, or in length.
    QTest::addColumn<QString>("change");
    QTest::newRow("the same text") << QString();
    QTest::newRow("another first character") << QStringLiteral("start");
    QTest::newRow("another last character") << QStringLiteral("end");
    QTest::newRow("a character more") << QStringLiteral("longer");
}

void tst_WrittenPieces::editsWithinPiecesAgreeAsTheWholeTextsDo()
{
    QFETCH(QString, change);
    QString start;
    for (int i = 0; i < 80; ++i)
        start += QChar(u'a' + i % 3);
    QString reference = start;
    if (change == u"start")
        reference[0] = u'z';
    else if (change == u"end")
        reference[reference.size() - 1] = u'z';
    else if (change == u"longer")
        reference.insert(40, u'b');
    const KeptText kept(reference);
    WrittenPieces pieces;
    std::vector<qsizetype> ends;
    for (qsizetype end = 10; end <= start.size(); end += 10)
        ends.push_back(end);
    pieces.reset(start, ends);
    TextAgreement agreement;
    // Edits within pieces, taken back again more often than not so that
    // the texts meet again and again, now and then a piece replaced by
    // what it holds; asked after some of them.
    struct Edit
    {
        qsizetype piece;
        qsizetype at;
        QString removed;
        QString added;
    };
    QList<Edit> made;
    QRandomGenerator random(7201);
    const QString letters = QStringLiteral("abc");
    int meetings = 0;
    for (int step = 0; step < 3000; ++step) {
        const int kind = random.bounded(10);
        if (kind < 5) {
            if (made.isEmpty())
                continue;
            const Edit back = made.takeLast();
            agreement.textEdited(pieces.offsetOf(back.piece) + back.at, back.added.size(), back.removed.size());
            pieces.edit(back.piece, back.at, back.added.size(), back.removed);
        } else if (kind == 5) {
            const qsizetype piece = random.bounded(int(pieces.pieceCount()));
            const QString text = pieces.piece(piece).toString();
            agreement.pieceReplacing(piece, text.size());
            pieces.replace(piece, text);
        } else {
            Edit edit;
            edit.piece = random.bounded(int(pieces.pieceCount()));
            const qsizetype length = pieces.pieceLength(edit.piece);
            edit.at = random.bounded(int(length) + 1);
            const qsizetype removed = qMin<qsizetype>(random.bounded(3), length - edit.at);
            edit.removed = pieces.piece(edit.piece).sliced(edit.at, removed).toString();
            for (int i = random.bounded(3); i > 0; --i)
                edit.added += letters[random.bounded(3)];
            agreement.textEdited(pieces.offsetOf(edit.piece) + edit.at, edit.removed.size(), edit.added.size());
            pieces.edit(edit.piece, edit.at, edit.removed.size(), edit.added);
            made.append(edit);
        }
        if (random.bounded(2) == 0) {
            const std::optional<bool> same = agreement.sameUnicodeText(pieces, kept);
            QVERIFY(same.has_value());
            QCOMPARE(*same, pieces.text() == reference);
            meetings += *same;
        }
    }
    // The walk met the text it started as again and again.
    if (change.isEmpty())
        QVERIFY2(meetings >= 20, qPrintable(QString::number(meetings)));
}

void tst_WrittenPieces::mixedChangesGiveWhatAPlainTextGives()
{
    // Every kind of change in turn, checked against the same changes made to
    // one plain text and its list of piece lengths; a copy taken now and
    // then keeps what it was.
    const QString start = QString::fromLatin1("abcdefghijklmnopqrstuvwxyz");
    WrittenPieces pieces;
    pieces.reset(start, eachLetter(start));
    QString plain = start;
    std::vector<qsizetype> lengths(size_t(start.size()), 1);
    const auto offsetOf = [&lengths](qsizetype index) {
        qsizetype offset = 0;
        for (qsizetype i = 0; i < index; ++i)
            offset += lengths[size_t(i)];
        return offset;
    };
    QRandomGenerator random(4711);
    WrittenPieces copy;
    QString copyText;
    for (int step = 0; step < 2000; ++step) {
        const qsizetype count = qsizetype(lengths.size());
        const int kind = random.bounded(8);
        if (kind < 3 && count > 0) {
            const qsizetype index = random.bounded(int(count));
            const qsizetype at = random.bounded(int(lengths[size_t(index)]) + 1);
            const qsizetype removed = qMin<qsizetype>(random.bounded(3), lengths[size_t(index)] - at);
            const QString added = QString(random.bounded(3), QChar(u'A' + step % 26));
            pieces.edit(index, at, removed, added);
            plain.replace(offsetOf(index) + at, removed, added);
            lengths[size_t(index)] += added.size() - removed;
        } else if (kind == 3 && count > 0) {
            const qsizetype index = random.bounded(int(count));
            const QString text = QString(random.bounded(3), QChar(u'a' + step % 26));
            plain.replace(offsetOf(index), lengths[size_t(index)], text);
            pieces.replace(index, text);
            lengths[size_t(index)] = text.size();
        } else if (kind < 7) {
            // A stretch written again: as many pieces, or more, or fewer.
            const qsizetype first = random.bounded(int(count) + 1);
            const qsizetype last = first + random.bounded(int(qMin<qsizetype>(count - first, 6)) + 1);
            std::vector<qsizetype> ends;
            QString text;
            for (int i = random.bounded(7); i > 0; --i) {
                text += QString(random.bounded(4), QChar(u'0' + i));
                ends.push_back(text.size());
            }
            if (ends.empty() && !text.isEmpty())
                ends.push_back(text.size());
            plain.replace(offsetOf(first), offsetOf(last) - offsetOf(first), text);
            pieces.replaceRange(first, last, QString(text), ends);
            std::vector<qsizetype> added;
            qsizetype begin = 0;
            for (const qsizetype end : ends) {
                added.push_back(end - begin);
                begin = end;
            }
            lengths.erase(lengths.begin() + first, lengths.begin() + last);
            lengths.insert(lengths.begin() + first, added.begin(), added.end());
        } else if (random.bounded(2) == 0) {
            pieces.compact();
        } else {
            copy = pieces;
            copyText = plain;
        }
        QCOMPARE(pieces.pieceCount(), qsizetype(lengths.size()));
        QCOMPARE(pieces.size(), plain.size());
        QCOMPARE(pieces.text(), plain);
        for (qsizetype i = 0; i < pieces.pieceCount(); ++i) {
            QCOMPARE(pieces.pieceLength(i), lengths[size_t(i)]);
            QCOMPARE(pieces.piece(i), QStringView(plain).sliced(offsetOf(i), lengths[size_t(i)]));
        }
        QCOMPARE(copy.text(), copyText);
    }
}

void tst_WrittenPieces::moreEditedPiecesThanTextNumbersKeepEveryEdit()
{
    // Each piece edited takes a text of its own; there are more such pieces
    // than texts can be told apart, so the pieces are made one text again
    // on the way.
    const qsizetype count = 70000;
    const QString start(count, u'a');
    WrittenPieces pieces;
    pieces.reset(start, eachLetter(start));
    const WrittenPieces saving = pieces;
    for (qsizetype i = 0; i < count; ++i)
        pieces.edit(i, 1, 0, u"b");
    QString expected;
    for (qsizetype i = 0; i < count; ++i)
        expected += u"ab";
    QCOMPARE(pieces.text(), expected);
    QCOMPARE(pieces.offsetOf(count - 1), 2 * (count - 1));
    QCOMPARE(pieces.piece(count - 1), QStringView(u"ab"));
    QCOMPARE(saving.text(), start);
}

QTEST_GUILESS_MAIN(tst_WrittenPieces)
#include "tst_writtenpieces.moc"
