/*
 * Exercises RulesetLocator in both directions: from a caret offset to the ruleset and declaration
 * there, and from their ids back to an offset. A text is parsed into a CSSFile and a locator is
 * built from a text and that file's rulesets; the two texts may differ, which is how edits and
 * missing rules are tried. Further tests hold the statement ends that RulesetLocator::read reports
 * against the shapes of the model's rulesets. The last one puts the flat storage of sources and a
 * plain list through the same random changes and expects equal contents.
 */
#include "code/RulesetLocator.h"
#include "model/CSSFile.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace velorin;
using velorin::code::RulesetLocator;
using velorin::model::CSSFile;
using velorin::model::CSSParser::StatementEnd;

class tst_RulesetLocator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeAtCaret_data();
    void placeAtCaret();
    void positionsNameWhatTheyPointAt_data();
    void positionsNameWhatTheyPointAt();
    void rawBlocksAndMissingRulesetsAreNotLocated();
    void textEditedSinceItWasWritten();
    void writtenTextReadsAsTheModel_data();
    void writtenTextReadsAsTheModel();
    void endsCountTheModelsRulesets();
    void sourcesHeldFlatFollowEveryChange();
};

namespace {

// The caret marker in row texts; taken out before the text is used.
constexpr char16_t Caret = u'|';

// The content is handed over as text, so the URL is only a made-up name for the file.
std::shared_ptr<CSSFile> fileOf(const QString &text)
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/locate/site.css")), text);
}

// "N selector" or "N selector decl name" (N: the ruleset's index in the
// file), or "none".
QString describe(const CSSFile &file, const tabs::CodeCaretPlace &place)
{
    // A declaration without a ruleset gets a text of its own, so such a place cannot pass for
    // "none" in a comparison.
    if (!place.rulesetId)
        return place.propertyId ? QStringLiteral("declaration without ruleset") : QStringLiteral("none");
    // An id that is not in the file falls through to the last return. No row expects that text, so
    // it shows up as a failed comparison.
    for (qsizetype i = 0; i < file.rulesets().size(); ++i) {
        const auto &ruleset = file.rulesets()[i];
        if (ruleset->id() != *place.rulesetId)
            continue;
        QString text = QString::number(i) + u' ' + ruleset->selector();
        if (place.propertyId) {
            for (const auto &property : ruleset->properties()) {
                if (property.id == *place.propertyId)
                    text += QStringLiteral(" decl ") + property.name;
            }
        }
        return text;
    }
    return QStringLiteral("unknown ruleset");
}

} // namespace

void tst_RulesetLocator::placeAtCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString rule = QStringLiteral(".a {\n    color: red;\n}\n");
    QTest::newRow("first character of a selector") << "|.a {\n    color: red;\n}\n"
                                                   << "0 .a";
    QTest::newRow("end of a declaration line") << ".a {\n    color: red;|\n}\n"
                                               << "0 .a decl color";
    // A declaration takes up its whole line, indentation included: the caret at 5, right after the
    // line feed, already names color.
    QTest::newRow("start of a declaration line, in its indentation") << ".a {\n|    color: red;\n}\n"
                                                                     << "0 .a decl color";
    // The line feed ends the declaration's line. The caret now stands before the closing brace,
    // still inside the body, so the ruleset is named without a declaration.
    QTest::newRow("just after the declaration's line feed") << ".a {\n    color: red;\n|}\n"
                                                            << "0 .a";
    // The ruleset ends with its brace: the offset right after it belongs to no rule.
    QTest::newRow("just after the closing brace") << ".a {\n    color: red;\n}|\n"
                                                  << "none";
    QTest::newRow("in a comment before the first rule") << "/* |intro */\n\n.a {\n    x: y;\n}\n"
                                                        << "none";
    QTest::newRow("between rules") << ".a {\n    x: y;\n}\n|\n.b {\n    x: y;\n}\n"
                                   << "none";
    QTest::newRow("offset past the end") << ".a {}|"
                                         << "none";

    const QString nested = QStringLiteral(".card {\n    color: red;\n    &:hover {\n        color: blue;\n    }\n}\n");
    // Indentation counts for a declaration's line but not for a nested header: the spaces before
    // &:hover still belong to .card.
    QTest::newRow("nested: indentation before the nested header")
        << ".card {\n    color: red;\n  |  &:hover {\n        color: blue;\n    }\n}\n"
        << "0 .card";
    QTest::newRow("nested: on the nested header")
        << ".card {\n    color: red;\n    &:h|over {\n        color: blue;\n    }\n}\n"
        << "1 .card:hover";
    QTest::newRow("nested: a declaration of the nested rule")
        << ".card {\n    color: red;\n    &:hover {\n        color: bl|ue;\n    }\n}\n"
        << "1 .card:hover decl color";
    // Declarations after a nested rule form a ruleset of their own with the parent's selector.
    // That is why z is expected at index 2 and not in a ruleset counted before the nested rule.
    QTest::newRow("nested: declarations after the nested rule")
        << ".p {\n    &:hover {\n        x: y;\n    }\n    z|: w;\n}\n"
        << "2 .p decl z";
    // The x inside @media print belongs to a second ruleset that is also called .p. Only the
    // index, 1, tells it from the x: y outside the block.
    QTest::newRow("nested: at-rule block inside a rule")
        << ".p {\n    x: y;\n    @media print {\n        x: z|;\n    }\n}\n"
        << "1 .p decl x";
    QTest::newRow("@media: a rule inside") << "@media print {\n    .a {\n        x: |y;\n    }\n}\n"
                                           << "0 .a decl x";
    QTest::newRow("@media: on the block's own header") << "@med|ia print {\n    .a {\n        x: y;\n    }\n}\n"
                                                       << "none";
    // A brace in a comment must not be counted. If it were, the body of .a would still be open
    // when .b begins, and the caret would not be placed in ruleset 1.
    QTest::newRow("brace in a comment") << ".a {\n    /* { */\n    x: y;\n}\n.b {\n    z|: w;\n}\n"
                                        << "1 .b decl z";
    QTest::newRow("brace in a string") << ".a {\n    content: \"{\";\n    x: y|;\n}\n.b {\n    z: w;\n}\n"
                                       << "0 .a decl x";
    QTest::newRow("after a brace in a string") << ".a {\n    content: \"}\";\n}\n.b {\n    |z: w;\n}\n"
                                               << "1 .b decl z";
    QTest::newRow("two rules of one selector: the second") << ".a {\n    x: 1;\n}\n\n.a {\n    y: |2;\n}\n"
                                                           << "1 .a decl y";
    QTest::newRow("two declarations of one name: the one on the line")
        << ".a {\n    color: red;\n    color: bl|ue;\n}\n"
        << "0 .a decl color";
    // Offsets count UTF-16 units, and each of the two emoji takes two of them. A locator that
    // counted code points would be off by two here.
    QTest::newRow("characters outside the BMP before the rule")
        << QString::fromUtf8("/* \U0001F600\U0001F600 */\n.a {\n    x: |y;\n}\n") << "0 .a decl x";
    QTest::newRow("raw block") << "@font-face {\n    font-family: |A;\n}\n"
                               << "none";
    // The caret is on y, yet x is expected: the line decides, and the first declaration that
    // starts on it is named.
    QTest::newRow("two declarations on one line: the first") << ".a { x: 1; y: |2; }"
                                                             << "0 .a decl x";
}

void tst_RulesetLocator::placeAtCaret()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The marker's index is also the caret's offset once the marker is gone: "@med|ia" gives 4. A
    // row without a marker fails here instead of being tested at -1.
    const qsizetype caret = text.indexOf(Caret);
    QVERIFY(caret >= 0);
    text.remove(caret, 1);

    const auto file = fileOf(text);
    const RulesetLocator locator = RulesetLocator::forText(text, file->rulesets());
    QCOMPARE(describe(*file, locator.placeAt(text, caret)), expected);
}

void tst_RulesetLocator::positionsNameWhatTheyPointAt_data()
{
    QTest::addColumn<QString>("text");

    // Going through load and generateCSS puts the text in the writer's layout, whatever the
    // spacing typed here. The input has braces inside comments and a string, nested rules and an
    // @media block, so that miscounted braces would shift the places.
    QTest::newRow("writer's layout with nesting, media and comments")
        << CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/x.css")),
                         QStringLiteral("/* { */ .a { x: y; /* } */ z: \"{\"; .b { c: d } & > p { e: f; } g: h }\n"
                                        ".a { x: 2 }\n@media (min-width: 1px) { .a { x: 3 } .m { &:hover { q: r } } }\n"
                                        "@import url(a.css);\n.z{}"))
               ->generateCSS();

    // The real stylesheets installed for the round-trip tests, when there.
    const QString bootstrap = QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR "/bootstrap/dist/css/bootstrap.css");
    QFile file(bootstrap);
    // Without the installed stylesheet these two rows are left out and the test still runs on the
    // row above. With it, the same rules are tried in their original layout and in the writer's.
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll());
        QTest::newRow("bootstrap as read") << text;
        QTest::newRow("bootstrap as written") << fileOf(text)->generateCSS();
    }
}

void tst_RulesetLocator::positionsNameWhatTheyPointAt()
{
    QFETCH(QString, text);
    const auto file = fileOf(text);
    const RulesetLocator locator = RulesetLocator::forText(text, file->rulesets());

    qsizetype located = 0;
    for (const auto &ruleset : file->rulesets()) {
        const std::optional<qsizetype> start = locator.rulesetStart(ruleset->id());
        if (ruleset->rawBlock()) {
            QVERIFY(!start);
            continue;
        }
        QVERIFY2(start, qPrintable(ruleset->selector()));
        ++located;
        // The way back: the place at the offset just found must name the ruleset that was asked
        // for.
        QCOMPARE(locator.placeAt(text, *start).rulesetId, ruleset->id());
        for (const auto &property : ruleset->properties()) {
            const std::optional<qsizetype> line = locator.declarationLineStart(text, ruleset->id(), property.id);
            QVERIFY2(line, qPrintable(ruleset->selector() + u' ' + property.name));
            QVERIFY(*line == 0 || text[*line - 1] == u'\n');
            const tabs::CodeCaretPlace place = locator.placeAt(text, *line);
            QCOMPARE(place.rulesetId, ruleset->id());
            QVERIFY(place.propertyId);
            // The first declaration that starts on the line: itself, unless
            // the line holds several.
            const auto &properties = ruleset->properties();
            const auto named = std::find_if(properties.begin(), properties.end(),
                                            [&](const auto &p) { return p.id == *place.propertyId; });
            QVERIFY(named != properties.end());
            // On a line "x: 1; y: 2;", asking for y leads to the start of the line, where x is
            // named. So an earlier declaration is accepted, but never a later one.
            QVERIFY(named <= std::find_if(properties.begin(), properties.end(),
                                          [&](const auto &p) { return p.id == property.id; }));
        }
    }
    // Keeps the test from passing with nothing checked, as it would for a file with no rulesets or
    // only raw blocks.
    QVERIFY(located > 0);
}

void tst_RulesetLocator::rawBlocksAndMissingRulesetsAreNotLocated()
{
    const QString text = QStringLiteral("@font-face {\n    font-family: A;\n}\n\n.a {\n    x: y;\n}\n");
    const auto file = fileOf(text);
    // The text no longer holds .a: it was retyped as .b.
    const QString edited = QStringLiteral("@font-face {\n    font-family: A;\n}\n\n.b {\n    x: y;\n}\n");
    // The locator gets the retyped text together with the rulesets of the old one. Index 0 is the
    // raw block and index 1 is .a, which the text no longer has. The rule .b must not be taken for
    // it, although their bodies are the same.
    const RulesetLocator locator = RulesetLocator::forText(edited, file->rulesets());
    QVERIFY(!locator.rulesetStart(file->rulesets()[0]->id()));
    QVERIFY(!locator.rulesetStart(file->rulesets()[1]->id()));
    QCOMPARE(locator.placeAt(edited, edited.indexOf(u'x')), tabs::CodeCaretPlace());
}

void tst_RulesetLocator::textEditedSinceItWasWritten()
{
    // The user's layout: no space before the brace, declarations on one
    // line, the brace on the next line. Rules are found all the same.
    const QString text = QStringLiteral(".a{x:y}\n.b\n{\n  z: w; q: r }\n");
    const auto file = fileOf(text);
    const RulesetLocator locator = RulesetLocator::forText(text, file->rulesets());
    QCOMPARE(*locator.rulesetStart(file->rulesets()[1]->id()), text.indexOf(u".b"));
    // z and q share a line, so a caret on q names z. Offset 2 in the check below is the brace of
    // ".a{x:y}", which stands before x and names it all the same, because the whole line counts.
    QCOMPARE(describe(*file, locator.placeAt(text, text.indexOf(u'q'))), QStringLiteral("1 .b decl z"));
    QCOMPARE(describe(*file, locator.placeAt(text, 2)), QStringLiteral("0 .a decl x"));
}

void tst_RulesetLocator::writtenTextReadsAsTheModel_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain rules") << ".a { x: y }\n.b { z: w }\n";
    QTest::newRow("an @media block") << "@media (min-width: 1px) { .a { x: y } .b { z: w } }\n";
    QTest::newRow("a nested rule") << ".a { x: y; &:hover { z: w } }\n";
    QTest::newRow("a rule's own @media") << ".a { x: y; @media (min-width: 1px) { x: z; } }\n";
    QTest::newRow("a rule's own @media, its declarations after") << ".a { @media (min-width: 1px) { x: z; } q: r; }\n";
    QTest::newRow("a nested rule's own @media") << ".a { x: y; & b { z: w; @media print { z: v; } } }\n";
    QTest::newRow("a rule's own @media inside an @media")
        << "@media screen { .a { x: y; @media (min-width: 1px) { x: z; } } }\n";
    // The parent's selector list has no nested form for ".dark &", which
    // stays in its parent's body as written; the rule after it, with its
    // own @media block, is nested as usual.
    QTest::newRow("the own @media of a rule after one kept as written")
        << "@media screen, print { .p, .q { a: b; .dark & { k: l; } & > li { e: f; @media print { g: h; } } } }\n";
}

// The text the model writes reads back into the model's rulesets, in order,
// and into no others: what lets the first keystroke in it be read in its
// statements instead of the whole text, without bringing rules the user did
// not type into the model.
void tst_RulesetLocator::writtenTextReadsAsTheModel()
{
    QFETCH(QString, text);
    const auto file = fileOf(text);
    const QString written = file->keptCSS();
    const RulesetLocator::Reading reading = RulesetLocator::read(written, RulesetLocator::Shapes::of(file->rulesets()));
    QVERIFY2(reading.alignsWithShapes, qPrintable(written));
    // Alignment alone would not be enough: a text with extra rules still aligns, as
    // endsCountTheModelsRulesets shows. The count from a fresh parse rules such extras out.
    QCOMPARE(fileOf(written)->rulesets().size(), file->rulesets().size());
    QCOMPARE(reading.statementEnds.last().rulesetCount, file->rulesets().size());
}

void tst_RulesetLocator::endsCountTheModelsRulesets()
{
    const auto file = fileOf(QStringLiteral(".a { x: y }\n.c { z: w }\n"));
    const RulesetLocator::Shapes shapes = RulesetLocator::Shapes::of(file->rulesets());
    // A rule the model does not hold, between two it holds.
    const QString text = QStringLiteral(".a { x: y }\n.b { }\n.c { z: w }\n");
    const RulesetLocator::Reading reading = RulesetLocator::read(text, shapes);
    QVERIFY(reading.alignsWithShapes);
    // After each "}", as many of the model's rulesets as stand before it.
    const qsizetype afterA = text.indexOf(u'}') + 1;
    const qsizetype afterB = text.indexOf(u'}', afterA) + 1;
    const qsizetype afterC = text.indexOf(u'}', afterB) + 1;
    // In this text the three ends are 11, 18 and 30. The model lacks .b, so its end does not raise
    // the count, and the counts run 1, 1, 2.
    QCOMPARE(reading.statementEnds, (QList<StatementEnd>{{afterA, 1}, {afterB, 1}, {afterC, 2}}));

    // Rules the model does not hold after all it holds: the ends after them
    // count the model's rulesets, no more.
    const QString more = QStringLiteral(".a { x: y }\n.c { z: w }\n.d { }\n");
    const RulesetLocator::Reading moreRead = RulesetLocator::read(more, shapes);
    QVERIFY(moreRead.alignsWithShapes);
    // The size less one leaves out the final line feed: 31 - 1 = 30, just after the brace of .d.
    // The count stays at 2, the number of rulesets in the model.
    QCOMPARE(moreRead.statementEnds.last(), (StatementEnd{qsizetype(more.size() - 1), 2}));

    // A rule the model holds that the text lacks: no ends to go by.
    const RulesetLocator::Reading lacking = RulesetLocator::read(QStringLiteral(".a { x: y }\n"), shapes);
    QVERIFY(!lacking.alignsWithShapes);
    QVERIFY(lacking.statementEnds.isEmpty());
}

void tst_RulesetLocator::sourcesHeldFlatFollowEveryChange()
{
    // The places are held flat (the declarations' starts of all rulesets in
    // one list); the same changes made to a list of sources give the same
    // sources: stretches replaced by more, fewer or as many sources with
    // more, fewer or as many declarations, places moved, the list grown and
    // cut.
    using model::CSSRulesetSource;
    // With a fixed seed each run makes the same sequence of changes, so a failure can be repeated.
    QRandomGenerator random(1729);
    qsizetype next = 0;
    // Makes the next source. About one in five is returned with its offsets unset. The others get
    // ten offsets to themselves: with next at 20, the selector runs from 20 to 22 and the body
    // from 23 to 29. Three declarations would start at 27, 26 and 25, in falling order, so the
    // flat list must keep the order it is given.
    const auto made = [&] {
        CSSRulesetSource source;
        if (random.bounded(5) == 0)
            return source; // stands nowhere
        source.selectorStart = next;
        source.selectorEnd = next + 2;
        source.bodyStart = next + 3;
        for (int k = random.bounded(4); k > 0; --k)
            source.declarationStarts.append(next + 4 + k);
        source.bodyEnd = next + 9;
        next += 10;
        return source;
    };
    QList<CSSRulesetSource> plain;
    for (int i = 0; i < 12; ++i)
        plain.append(made());
    RulesetLocator::Sources flat(plain);
    // The plain side's version of a shift. It works on a copy and leaves negative offsets alone,
    // since adding to them could turn a source that stands nowhere into one with a place.
    const auto moved = [](CSSRulesetSource source, qsizetype shift) {
        for (qsizetype *offset : {&source.selectorStart, &source.selectorEnd, &source.bodyStart, &source.bodyEnd}) {
            if (*offset >= 0)
                *offset += shift;
        }
        for (qsizetype &start : source.declarationStarts)
            start += shift;
        return source;
    };
    for (int step = 0; step < 400; ++step) {
        const qsizetype size = plain.size();
        // On average half of the steps replace a stretch, a third shift one and a sixth resize the
        // list.
        const int kind = random.bounded(6);
        if (kind < 3) {
            // bounded leaves out its upper limit, hence the + 1. So from may equal the size, which
            // makes the change an append, and count may be 0, which makes it a pure insertion.
            const qsizetype from = random.bounded(int(size) + 1);
            const qsizetype count = random.bounded(int(qMin<qsizetype>(size - from, 3)) + 1);
            QList<CSSRulesetSource> edited;
            for (int i = random.bounded(4); i > 0; --i)
                edited.append(made());
            const qsizetype shift = random.bounded(5);
            // The shift goes to the inserted sources only. Those behind them keep their offsets,
            // so the plain list moves just the new entries as well.
            flat.replace(from, count, edited, shift);
            plain.remove(from, count);
            for (qsizetype i = 0; i < edited.size(); ++i)
                plain.insert(from + i, moved(edited[i], shift));
        } else if (kind < 5) {
            const qsizetype first = random.bounded(int(size) + 1);
            // end may equal first. Such an empty stretch must leave both lists as they were.
            const qsizetype end = first + random.bounded(int(size - first) + 1);
            const qsizetype shift = random.bounded(5);
            flat.shift(first, end, shift);
            for (qsizetype i = first; i < end; ++i)
                plain[i] = moved(plain[i], shift);
        } else {
            // Anything from 0 to size + 3, so the list is cut, kept or grown. Entries added by
            // growing are default sources in the plain list, and the flat one has to give the same
            // answers for them.
            const qsizetype newSize = random.bounded(int(size) + 4);
            flat.resize(newSize);
            plain.resize(newSize);
        }
        // Keeps the lists short, because every entry is compared after each step. Both sides are
        // cut to the same 12, so they stay comparable.
        if (plain.size() > 40) {
            plain.resize(12);
            flat.resize(12);
        }
        // Comparing inside the loop makes the first change that breaks the flat list the one that
        // is reported.
        QCOMPARE(flat.size(), plain.size());
        for (qsizetype i = 0; i < plain.size(); ++i) {
            const CSSRulesetSource source = flat.at(i);
            QCOMPARE(source.selectorStart, plain[i].selectorStart);
            QCOMPARE(source.selectorEnd, plain[i].selectorEnd);
            QCOMPARE(source.bodyStart, plain[i].bodyStart);
            QCOMPARE(source.bodyEnd, plain[i].bodyEnd);
            QCOMPARE(source.declarationStarts, plain[i].declarationStarts);
            QCOMPARE(flat.block(i).isBlock(), plain[i].isBlock());
        }
    }
}

// Runs the tests without a GUI application. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_RulesetLocator)
#include "tst_rulesetlocator.moc"
