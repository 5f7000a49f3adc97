/*
 * Checks that reading only the statements touched by an edit gives the same result as reading the
 * whole text again. A Reader keeps a text, its CSSFile, a RulesetLocator and a StatementTable in
 * step: after one full parse, each edit is read through the table, and the outcome goes to the
 * file, then the locator and last the table. verifyAsWhole compares all of them with a full parse
 * of the current text. The edits come from a list of chosen cases, each of which is also undone,
 * and from seeded random sequences.
 */
#include "ModelDump.h"

#include "code/RulesetLocator.h"
#include "code/RulesetMerge.h"
#include "code/StatementTable.h"
#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QRandomGenerator>
#include <QTest>

using namespace velorin;
using velorin::code::EditedRange;
using velorin::code::StatementTable;
using velorin::model::CSSFile;
using velorin::model::CSSRulesetSource;
namespace CSSParser = velorin::model::CSSParser;

// Changes of a text, one after the other: position, removed, inserted.
using Edits = QList<std::tuple<qsizetype, qsizetype, QString>>;

class tst_StatementTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldedEditsCoverEveryChange_data();
    void foldedEditsCoverEveryChange();
    void editsReadInTheirStatementsGiveTheWholeReading_data();
    void editsReadInTheirStatementsGiveTheWholeReading();
    void editedStatementsKeepIdentities();
    void randomEditsGiveTheWholeReading_data();
    void randomEditsGiveTheWholeReading();
    void aTableOfAnotherTextReadsNothing();
};

namespace {

// A file kept in step with a text the way the code tab keeps it: read whole
// once, then each edit in its statements.
struct Reader
{
    explicit Reader(const QString &initial)
        : text(initial)
        , file(CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/statements/site.css")), QString()))
    {
        // The file was loaded with no text and is filled by this merge. The locator has to come
        // after it, because it pairs the parsed sources with the rulesets the file holds by then.
        // The table takes the statement ends of the same parse.
        CSSParser::ParseWithSources parsed = CSSParser::parseFullWithSources(text);
        code::mergeParse(*file, std::move(parsed.result));
        locator = code::RulesetLocator(file->rulesets(), std::move(parsed.sources));
        table.reset(text.size(), file->rulesets().size(), std::move(parsed.statementEnds));
    }

    // Makes the edits (position, removed, inserted) one after the other and
    // merges them as one; false when the table could not read them.
    bool edit(const Edits &edits)
    {
        // At least one edit is needed, since folded is dereferenced after the loop. When the
        // result is false, the text has already changed while file, locator and table have not, so
        // the reader is out of step and no longer fit for further edits.
        std::optional<EditedRange> folded;
        // Each position counts in the text as the edits before it left it, so the text and the
        // folded range must take the edits in the same order.
        for (const auto &[position, removed, inserted] : edits) {
            text.replace(position, removed, inserted);
            if (folded)
                folded->add(position, removed, inserted.size());
            else
                folded = EditedRange::replacing(position, removed, inserted.size());
        }
        // Brings together the table as it was before the edit and the text as it is after. That is
        // why the table is updated last, once everyone else has used the result.
        std::optional<StatementTable::EditedStatements> edited = table.read(text, *folded);
        if (!edited)
            return false;
        // How much of the new text was read, which the tests hold against a limit.
        readLength = edited->newTextEnd - edited->textStart;
        // The locator gives up its rulesets before the merge changes the file's list, and is
        // handed the changed list right after.
        locator.letGoOfRulesets();
        code::mergeEditedStatements(*file, *edited);
        // The parsed sources are moved out of the result here, so the merge, which is given the
        // whole result, has to come first. The last argument is how far the text behind the
        // statements moves: one typed character gives 1, a deleted one gives -1.
        locator.takeEditedStatements(file->rulesets(), edited->firstRuleset, edited->oldRulesetEnd,
                                     std::move(edited->parsed.sources), edited->textStart,
                                     edited->newTextEnd - edited->oldTextEnd);
        table.take(*edited);
        return true;
    }
    bool edit(qsizetype position, qsizetype removed, const QString &inserted)
    {
        return edit({{position, removed, inserted}});
    }

    QString text;
    std::shared_ptr<CSSFile> file;
    code::RulesetLocator locator;
    StatementTable table;
    qsizetype readLength = 0;
};

// As strings the ends can be looked up in a list, and a failed check prints both the offset and
// the count.
QStringList offsetsOf(const QList<CSSParser::StatementEnd> &ends)
{
    QStringList lines;
    for (const CSSParser::StatementEnd &end : ends)
        lines.append(QStringLiteral("%1 after %2").arg(end.offset).arg(end.rulesetCount));
    return lines;
}

QStringList placesOf(const code::RulesetLocator &locator, QStringView text)
{
    // Asks for the place at each offset, the end of the text included, and searches the rulesets
    // and declarations for the ids found; -1 stands for none. The cost grows with the text and its
    // rules, so verifyAsWhole can leave this out.
    QStringList lines;
    for (qsizetype offset = 0; offset <= text.size(); ++offset) {
        const tabs::CodeCaretPlace place = locator.placeAt(text, offset);
        // As indices, which a fresh locator of the same rulesets shares.
        qsizetype ruleset = -1;
        qsizetype property = -1;
        for (qsizetype i = 0; place.rulesetId && i < locator.rulesets().size(); ++i) {
            if (locator.rulesets()[i]->id() != *place.rulesetId)
                continue;
            ruleset = i;
            const auto &properties = locator.rulesets()[i]->properties();
            for (qsizetype k = 0; place.propertyId && k < properties.size(); ++k) {
                if (properties[k].id == *place.propertyId)
                    property = k;
            }
        }
        lines.append(QStringLiteral("%1: %2 %3").arg(offset).arg(ruleset).arg(property));
    }
    return lines;
}

// Everything the reader keeps equals what reading its text whole gives: the
// model (rules, declarations, media, nesting, raw blocks, comments), the
// text the file writes, the table and the places of the rulesets.
void verifyAsWhole(const Reader &reader, bool withPlaces = true)
{
    // A failed check in here returns from this function only. The caller carries on unless it asks
    // QTest::currentTestFailed().
    const CSSParser::ParseWithSources whole = CSSParser::parseFullWithSources(reader.text);
    QCOMPARE(test::dump(*reader.file), test::dump(whole.result));
    QCOMPARE(reader.file->generateCSS(),
             CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/statements/whole.css")), reader.text)->generateCSS());
    QCOMPARE(reader.table.textSize(), reader.text.size());
    QCOMPARE(reader.table.rulesetCount(), reader.file->rulesets().size());
    // Every end the table knows is one (statements read alone do not know
    // those before their first rule, which only makes later reads longer).
    const QStringList wholeEnds = offsetsOf(whole.statementEnds);
    for (const QString &end : offsetsOf(reader.table.ends()))
        QVERIFY2(wholeEnds.contains(end), qPrintable(end));
    if (withPlaces) {
        // Uses the reader's own rulesets but the sources of the full parse. A difference can
        // therefore only come from the places that the reader's locator carried along through the
        // edits.
        const code::RulesetLocator fresh(reader.file->rulesets(), whole.sources);
        QCOMPARE(placesOf(reader.locator, reader.text), placesOf(fresh, reader.text));
    }
}

// Mixes plain, nested, @media and raw statements with comments around and inside them, and has two
// traps: a brace in a string and a semicolon inside url(). The rows below find their edit by its
// first occurrence in this text and limit how much may be read, so a change here can move their
// edits or break their limits.
const QString Sheet = QStringLiteral("/* header */\n\n"
                                     "/* lead a */\n"
                                     ".a { x: y; /* t */ }\n"
                                     "@import url(b.css);\n"
                                     "@media (min-width: 1px) {\n"
                                     "  .m { p: q }\n"
                                     "  /* end of media */\n"
                                     "}\n"
                                     ".n { k: v; &:hover { h: i } l: m; }\n"
                                     "@font-face { font-family: F; }\n"
                                     ".s { content: \"{\"; u: url(a;b) }\n"
                                     "/* trailer */\n");

} // namespace

void tst_StatementTable::foldedEditsCoverEveryChange_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<Edits>("edits");
    QTest::newRow("one insertion") << "0123456789" << Edits{{4, 0, "ab"}};
    // The first edit gives 012345x789, the second removes two characters at 1 and leaves 0345x789.
    // A range with start 1, oldEnd 7 and newEnd 5 fits: before it both texts have "0", after it
    // both have "789".
    QTest::newRow("a later one before the first") << "0123456789" << Edits{{6, 1, "x"}, {1, 2, ""}};
    QTest::newRow("a later one after the first") << "0123456789" << Edits{{1, 0, "x"}, {8, 1, "yz"}};
    // The second edit removes all that the first one put in and a character on either side:
    // 012abc456789 becomes 01Q56789. Start 2, oldEnd 5 and newEnd 3 cover it.
    QTest::newRow("a later one over the first") << "0123456789" << Edits{{3, 1, "abc"}, {2, 5, "Q"}};
    QTest::newRow("a later one inside the first") << "0123456789" << Edits{{3, 0, "abcdef"}, {5, 2, ""}};
    QTest::newRow("typing and backspace") << "0123456789" << Edits{{5, 0, "x"}, {5, 1, ""}};
}

void tst_StatementTable::foldedEditsCoverEveryChange()
{
    QFETCH(QString, before);
    QFETCH(Edits, edits);

    QString after = before;
    std::optional<EditedRange> folded;
    for (const auto &[position, removed, inserted] : edits) {
        after.replace(position, removed, inserted);
        if (folded)
            folded->add(position, removed, inserted.size());
        else
            folded = EditedRange::replacing(position, removed, inserted.size());
    }
    // Outside the folded edit the texts are the same.
    QVERIFY(folded->start <= folded->oldEnd && folded->start <= folded->newEnd);
    // The range has to cover all changes but need not be the smallest one that does: a wider range
    // passes too.
    QCOMPARE(QStringView(after).first(folded->start), QStringView(before).first(folded->start));
    QCOMPARE(QStringView(after).sliced(folded->newEnd), QStringView(before).sliced(folded->oldEnd));
}

void tst_StatementTable::editsReadInTheirStatementsGiveTheWholeReading_data()
{
    QTest::addColumn<QString>("before");
    // The edit: what to find in before (its first occurrence), and what
    // replaces it.
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("replacement");
    // At most how long the statements read may be (-1: the whole text). The
    // comment at the end of the media block leads the rule after it, so
    // that block and that rule are read together.
    QTest::addColumn<int>("longestRead");

    QTest::newRow("a value typed") << Sheet << "p: q"
                                   << "p: qr" << 140;
    QTest::newRow("a selector edited") << Sheet << ".n {"
                                       << ".nn {" << 140;
    QTest::newRow("a declaration in a nested rule") << Sheet << "h: i"
                                                    << "h: ij; z: w" << 140;
    QTest::newRow("a rule deleted") << Sheet << ".n { k: v; &:hover { h: i } l: m; }\n"
                                    << "" << 140;
    QTest::newRow("a rule added after another") << Sheet << "}\n.n"
                                                << "}\n.new { a: b }\n.n" << 140;
    QTest::newRow("a comment typed between rules leads the next") << Sheet << "\n.n"
                                                                  << "\n/* c */\n.n" << 140;
    QTest::newRow("a comment in the media block's end") << Sheet << "end of media"
                                                        << "end" << 140;
    QTest::newRow("the header comment edited") << Sheet << "header"
                                               << "head" << -1;
    QTest::newRow("a blank line typed after the header") << Sheet << "/* header */\n"
                                                         << "/* header */\n\n\n"
                                                         << -1;
    QTest::newRow("the blank line after the header removed") << Sheet << "*/\n\n/* lead"
                                                             << "*/\n/* lead" << -1;
    // Only the end of the sheet should have to be read again for this, hence a much tighter limit
    // than for edits among the rules.
    QTest::newRow("the trailer edited") << Sheet << "trailer"
                                        << "trail" << 40;
    QTest::newRow("a comment after the last rule") << ".a { x: y }\n.b { z: w }"
                                                   << "w }"
                                                   << "w }\n/* t */" << 30;
    QTest::newRow("a brace opened above the rules") << Sheet << ".a {"
                                                    << "{\n.a {" << -1;
    QTest::newRow("a comment opened above the rules") << Sheet << "/* lead a */"
                                                      << "/* lead a */ /*" << -1;
    // Here the comment finds its end only in the trailer, taking the rest of the rules with it.
    QTest::newRow("a comment opened in the middle") << Sheet << "@font-face"
                                                    << "/* @font-face" << -1;
    QTest::newRow("a comment closing one opened before") << Sheet << "/* lead a */"
                                                         << "/* lead a" << -1;
    QTest::newRow("a quote opened in a rule") << Sheet << "k: v"
                                              << "k: \"v" << -1;
    QTest::newRow("a closing brace removed") << Sheet << "h: i }"
                                             << "h: i" << -1;
    QTest::newRow("a stray closing brace typed") << Sheet << "\n.n"
                                                 << "\n}\n.n" << 140;
    // Without its semicolon the @import does not end on its line but runs on into the @media
    // block.
    QTest::newRow("a semicolon ends an at-rule") << Sheet << "url(b.css);"
                                                 << "url(b.css)" << -1;
    // The backslash escapes the brace, so the nested rule is no longer closed at this point.
    QTest::newRow("a backslash before a closing brace") << Sheet << "i }"
                                                        << "i \\}" << -1;
    QTest::newRow("an @media opened around rules") << Sheet << ".n {"
                                                   << "@media print {\n.n {" << -1;
    QTest::newRow("a statement that forms no rule above a rule") << ".a { x: y }\n/* c */\n\n.b { z: w }"
                                                                 << "/* c */"
                                                                 << "/* c */\nfoo;" << 40;
    QTest::newRow("text that forms no rule typed in the media block") << Sheet << "  .m"
                                                                      << "  foo; }\n  .m" << -1;
    QTest::newRow("a bracket opened in a selector") << Sheet << ".n {"
                                                    << ".n[x {" << -1;
    QTest::newRow("a bracket opened in a value") << Sheet << "k: v"
                                                 << "k: [v" << -1;
    QTest::newRow("a bracket opened in a kept block") << Sheet << "F;"
                                                      << "[F;" << -1;
    QTest::newRow("everything deleted") << Sheet << Sheet << "" << -1;
    QTest::newRow("the first rule deleted") << "/* c */\n\n.a { x: y }\n/* d */\n\n.b { z: w }"
                                            << ".a { x: y }"
                                            << "" << -1;
    QTest::newRow("typed right after a rule's brace") << Sheet << "m; }"
                                                      << "m; }x" << 140;
    // Searching the empty string in an empty text finds it at offset 0, so the row gets a valid
    // position.
    QTest::newRow("a rule typed into an empty text") << ""
                                                     << ""
                                                     << ".a { x: y }" << -1;
}

void tst_StatementTable::editsReadInTheirStatementsGiveTheWholeReading()
{
    QFETCH(QString, before);
    QFETCH(QString, found);
    QFETCH(QString, replacement);
    QFETCH(int, longestRead);

    Reader reader(before);
    // After a full read the table has every end, so equality is asked for. After edits
    // verifyAsWhole only asks that no end be false.
    QCOMPARE(offsetsOf(reader.table.ends()), offsetsOf(CSSParser::parseFullWithSources(before).statementEnds));
    const qsizetype position = before.indexOf(found);
    QVERIFY(position >= 0);
    QVERIFY(reader.edit(position, found.size(), replacement));
    verifyAsWhole(reader);
    // Correct results could also come from reading everything again; the limit shows that this did
    // not happen. It is checked before the undo, which overwrites readLength.
    if (longestRead >= 0)
        QVERIFY2(reader.readLength <= longestRead, qPrintable(QString::number(reader.readLength)));

    // Undone, everything is as it was.
    QVERIFY(reader.edit(position, replacement.size(), found));
    QCOMPARE(reader.text, before);
    verifyAsWhole(reader);
}

void tst_StatementTable::editedStatementsKeepIdentities()
{
    Reader reader(QStringLiteral(".a { x: y; z: w }\n.b { p: q }\n.a { r: s }\n"));
    // A copy of the list, so it still holds the three original rulesets after the edits.
    const auto before = reader.file->rulesets();
    const auto untouched = before[0]->properties()[1].id;

    // A value typed: every ruleset and the other declaration stay.
    QVERIFY(reader.edit(reader.text.indexOf(u"y;") + 1, 0, QStringLiteral("y")));
    QCOMPARE(reader.file->rulesets(), before);
    // The insertion went in right after the y, giving yy. Seeing it through before[0] shows that
    // the ruleset was updated in place and not swapped for another.
    QCOMPARE(before[0]->properties()[0].value, QStringLiteral("yy"));
    QCOMPARE(before[0]->properties()[1].id, untouched);

    // A selector edited: that ruleset is new; the other ".a" stays itself.
    QVERIFY(reader.edit(reader.text.indexOf(u".a"), 2, QStringLiteral(".c")));
    QCOMPARE(reader.file->rulesets().size(), 3);
    QVERIFY(reader.file->rulesets()[0] != before[0]);
    QCOMPARE(reader.file->rulesets()[1], before[1]);
    QCOMPARE(reader.file->rulesets()[2], before[2]);
    verifyAsWhole(reader);
}

void tst_StatementTable::randomEditsGiveTheWholeReading_data()
{
    QTest::addColumn<quint32>("seed");
    // The same seed makes the same edits, so a failing row can be run again by itself.
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        QTest::addRow("seed %u", seed) << seed;
}

void tst_StatementTable::randomEditsGiveTheWholeReading()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // Bits of CSS that open, close or end things, and plain text.
    const QStringList bits{"{",    "}", "/*", "*/",   "\"",        "'",         ";",      ":",
                           "\\",   "(", ")",  "url(", "@media x ", "@import y", "&",      "\n",
                           "\n\n", " ", "a",  ".b",   "c: d",      "/* e */",   "}\n.f {"};
    // With the sheet doubled, selectors occur twice, and a trailer and a header comment also stand
    // between rules.
    Reader reader(Sheet + Sheet);
    int read = 0;
    for (int step = 0; step < 300; ++step) {
        Edits edits;
        // About one step in ten makes two to four edits that are merged as one; the others make a
        // single edit.
        const int count = random.bounded(10) == 0 ? 2 + random.bounded(3) : 1;
        // The edits are planned on a copy: each position must fit the text that the earlier ones
        // leave, while reader.text changes only once edit is called.
        QString text = reader.text;
        for (int i = 0; i < count; ++i) {
            const qsizetype position = random.bounded(int(text.size()) + 1);
            // About one edit in three may remove something, at most 12 characters and not past the
            // end. When it does, half of the time nothing is inserted, which gives plain
            // deletions.
            const qsizetype removed =
                random.bounded(3) == 0 ? random.bounded(int(qMin<qsizetype>(12, text.size() - position)) + 1) : 0;
            const QString inserted =
                removed > 0 && random.bounded(2) == 0 ? QString() : bits[random.bounded(int(bits.size()))];
            text.replace(position, removed, inserted);
            edits.append({position, removed, inserted});
        }
        if (reader.edit(edits))
            ++read;
        const QString context = QStringLiteral("step %1, text:\n%2").arg(step).arg(reader.text);
        // The places cost a pass per character: checked now and then.
        verifyAsWhole(reader, step % 25 == 0);
        // verifyAsWhole cannot end this function, so a failure is looked up here. The text is
        // logged unquoted to stay readable, and the loop stops at the first bad step, since later
        // ones would build on the damage.
        if (QTest::currentTestFailed())
            qWarning().noquote() << context;
        if (QTest::currentTestFailed())
            return;
        // Keep the text from growing without end or vanishing.
        if (reader.text.size() > 3000 || reader.text.size() < 50)
            reader = Reader(Sheet + Sheet);
    }
    // No edit may be refused, however broken the CSS has become along the way.
    QCOMPARE(read, 300);
}

void tst_StatementTable::aTableOfAnotherTextReadsNothing()
{
    Reader reader(QStringLiteral(".a { x: y }"));
    // The edit does not fit the text's size.
    QVERIFY(!reader.table.read(QStringLiteral(".a { x: y }!!"), EditedRange::replacing(0, 0, 1)));
    reader.table.clear();
    // This edit would fit, 11 + 1 = 12, and is refused because the table has been cleared.
    QVERIFY(!reader.table.read(QStringLiteral("!.a { x: y }"), EditedRange::replacing(0, 0, 1)));
}

QTEST_MAIN(tst_StatementTable)
#include "tst_statementtable.moc"
