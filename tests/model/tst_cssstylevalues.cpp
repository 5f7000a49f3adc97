/*
 * Checks how custom properties are collected from a parsed stylesheet and how var() references,
 * lengths, font weights and colours are worked out from them. The rows of a _data method feed the
 * test of the same name, and the helpers in the unnamed namespace turn "name: value" lines into
 * declarations, rulesets and tables. The collecting tests read a file's table, edit its rulesets
 * and read again, with readOneByOne as the plain reading to compare with. loadedAhead takes the
 * other way in, where a second thread reads the variables and the file adopts them. The tests of
 * resolved values build one ruleset from lines and hand it a table, so they need no file.
 */
#include "model/CSSFile.h"
#include "model/CSSParser.h"
#include "model/Color.h"
#include "model/KeptText.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <thread>

using namespace velorin::model;

// Test tables store their cells by metatype, so a type used in addColumn and QFETCH has to be
// known to the meta-type system. The declarations stand at global scope, ahead of the first column
// that uses them.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QFont::Weight)

namespace velorin::model {

// Found by argument-dependent lookup when QCOMPARE prints a failure: the namespace of Color counts
// as associated with std::optional<Color>, so a plain overload in the model's namespace is enough
// here.
char *toString(const std::optional<Color> &color)
{
    // The test framework frees the text with delete[], hence the qstrdup copy. The temporary byte
    // array lives until the end of the full expression, so its data is still valid while it is
    // copied.
    return qstrdup(color ? color->cssHexString().toUtf8().constData() : "no colour");
}

} // namespace velorin::model

// The specializations below must sit in the same namespace as the template they specialize, and
// these macros open the outer one when Qt itself was built inside a namespace.
QT_BEGIN_NAMESPACE
namespace QTest {

// A specialization instead of an overload: std::optional<double> has no namespace of this project
// associated with it, so an overload there would not be found. It must be declared before the
// first QCOMPARE of this type.
template<>
char *toString(const std::optional<double> &value)
{
    // Seventeen significant digits tell any two different doubles apart, so a failure cannot print
    // the same text on both sides: 0.1 is shown as 0.10000000000000001.
    return qstrdup(value ? QByteArray::number(*value, 'g', 17).constData() : "no number");
}

// Specialized for the same reason as the one for numbers: neither std nor QString leads lookup to
// the model's namespace.
template<>
char *toString(const std::optional<QString> &value)
{
    // The quotes make outer spaces visible, as in the row that expects " red ", and keep an empty
    // value, printed as "", apart from one that is absent.
    return qstrdup(value ? ('"' + value->toUtf8() + '"').constData() : "absent");
}

} // namespace QTest
QT_END_NAMESPACE

namespace {

// Shared by files whose text is passed in beside the URL. The test that saves and reloads uses a
// path in a temporary directory instead.
const QUrl fileUrl = QUrl::fromLocalFile(QStringLiteral("/tmp/site/a.css"));

// "name: value" lines, one per declaration, split at the first ": ".
QList<CSSProperty> declarations(const QStringList &lines)
{
    QList<CSSProperty> properties;
    for (const QString &line : lines) {
        // Just the first separator splits, and just one space goes with it: "color:  red " gives
        // the name "color" and the value " red ". A line must contain ": "; "--a: " is the way to
        // write an empty value.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        properties.append(CSSProperty(line.left(colon), line.mid(colon + 2)));
    }
    return properties;
}

// The selector is fixed because the tests that use this helper look at declarations alone.
CSSRuleset ruleset(const QStringList &lines)
{
    return CSSRuleset(QStringLiteral(".card"), declarations(lines));
}

CSSVariables variables(const QStringList &lines)
{
    CSSVariables table;
    // Inserting under a name that is already there replaces its value, so of two lines with one
    // name the later counts, as in a stylesheet.
    for (const CSSProperty &property : declarations(lines))
        table.insert(property.name, property.value);
    return table;
}

// The custom properties of every ruleset of file, read one by one, and how
// many declarations they are.
std::pair<CSSVariables, int> readOneByOne(const CSSFile &file)
{
    // Built from nothing on each call and kept nowhere, so this reading cannot be out of date.
    // That is what makes it fit to judge the table a file keeps between reads.
    CSSVariables table;
    int count = 0;
    // The order of the list is the order of precedence: a later ruleset overwrites what an earlier
    // one put in the table.
    for (const CSSRulesetPtr &ruleset : file.rulesets()) {
        for (const CSSProperty &property : ruleset->properties()) {
            if (property.name.startsWith(u"--")) {
                table.insert(property.name, property.value);
                // Counts declarations, not names: ":root{--a:1;--a:2}" leaves one entry in the
                // table but a count of 2.
                ++count;
            }
        }
    }
    return {table, count};
}

// css after a comment that makes the text as long as a large file's, whose
// loader reads its variables ahead.
QString largeSheet(const QString &css)
{
    // The filler is 204,800 ASCII characters, so the size is the same in characters and in UTF-8
    // bytes, and being a comment it adds no ruleset. css is appended after arg() has run, so a
    // percent sign in it is not taken for a placeholder.
    return QStringLiteral("/* %1 */\n\n").arg(QString(200 * 1024, u'x')) + css;
}

// What a folder's loader makes of text: parsed, and the variables read, on
// another thread (none for a small text), then the file made and given them
// on this one. before runs on the loader's thread after the variables were
// read.
CSSFilePtr loadedAhead(const QString &text, const QUrl &url = fileUrl,
                       const std::function<void(CSSParseResult &)> &before = {})
{
    // Declared outside the thread and captured by reference, so the results outlive the loader's
    // function. They are touched on this thread only after the join.
    CSSParseResult parsed;
    KeptText kept;
    std::shared_ptr<CSSFile::PreparedVariables> prepared;
    std::thread loader([&] {
        parsed = CSSParser::parseFull(text);
        kept = KeptText(text, parsed.utf8);
        // Comes after the parse, whose rulesets and UTF-8 text it needs, and ahead of the hook, so
        // that whatever the hook writes is newer than what was read.
        prepared = CSSFile::prepareVariables(parsed.rulesets, kept);
        if (before)
            before(parsed);
    });
    // The join makes the loader's writes visible here and must come before the moves below, which
    // would otherwise run against a thread still filling the same objects.
    loader.join();
    // Moving the list hands over the pointers, not copies of the rulesets, so the file holds the
    // same objects that the variables were read from. The adoption depends on that identity.
    auto file = std::make_shared<CSSFile>(url, std::move(parsed.rulesets), std::move(kept));
    file->setHeaderComments(std::move(parsed.headerComments));
    file->setTrailerComments(std::move(parsed.trailerComments));
    // Given last, once the file has its rulesets, since what was prepared is accepted or refused
    // by comparing it with them.
    file->adoptVariables(std::move(prepared));
    return file;
}

// Gives an empty string for a count of zero or less.
QString repeated(const QString &text, int count)
{
    QString result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls the slot with the _data suffix
// first to get the rows. The pairing goes by name, so a renamed test must take its _data method
// along or it runs without rows.
class tst_CSSStyleValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void variablesTable_data();
    void variablesTable();
    void variablesFollowEditsAtOnce();
    void variablesFollowRandomEdits_data();
    void variablesFollowRandomEdits();
    void variablesAreKeptPerFile();
    void variablesReadAhead_data();
    void variablesReadAhead();
    void variablesReadAheadFollowTheModel();
    void variablesReadAheadOfOtherRulesets_data();
    void variablesReadAheadOfOtherRulesets();
    void variablesReadAheadOnlyForLargeFiles_data();
    void variablesOfManyDeclarations_data();
    void variablesOfManyDeclarations();
    void variablesReadAheadOnlyForLargeFiles();

    void valueForName_data();
    void valueForName();

    void resolveVars_data();
    void resolveVars();
    void usesVariables_data();
    void usesVariables();

    void cssLength_data();
    void cssLength();
    void borderRadius_data();
    void borderRadius();
    void fontWeight_data();
    void fontWeight();
    void backgroundColor_data();
    void backgroundColor();
    void textColor_data();
    void textColor();
};

void tst_CSSStyleValues::variablesTable_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<CSSVariables>("expected");

    QTest::newRow("no custom properties") << QStringLiteral("a{color:red;-webkit-x:1}") << CSSVariables();
    // The value is stored without its outer spaces, as "#fff", while the name keeps its letter
    // case, so the two spellings are two separate entries.
    QTest::newRow("value as stored, name as written")
        << QStringLiteral(":root{--Main-Color: #fff ;--main-color:red}")
        << variables({QStringLiteral("--Main-Color: #fff"), QStringLiteral("--main-color: red")});
    // Precedence goes by position alone; selectors are not weighed against each other, although
    // :root and .b match different elements.
    QTest::newRow("later rule wins") << QStringLiteral(":root{--a:1}.b{--a:2}")
                                     << variables({QStringLiteral("--a: 2")});
    QTest::newRow("later declaration in one rule wins")
        << QStringLiteral(":root{--a:1;--a:2}") << variables({QStringLiteral("--a: 2")});
    // The media condition is not evaluated. This row and the next expect 2 from the later rule,
    // once inside @media and once outside, so the order decides and not the block.
    QTest::newRow("later rule in @media wins")
        << QStringLiteral(":root{--a:1}@media (min-width:10px){:root{--a:2}}") << variables({QStringLiteral("--a: 2")});
    QTest::newRow("rule after @media wins")
        << QStringLiteral("@media print{:root{--a:1}}:root{--a:2}") << variables({QStringLiteral("--a: 2")});
    // The nested rule contributes to the same table as its parent, with no scope of its own.
    QTest::newRow("nested rules count") << QStringLiteral(".p{--a:1;&:hover{--b:2}}")
                                        << variables({QStringLiteral("--a: 1"), QStringLiteral("--b: 2")});
    // Contents of @font-face and @supports give no rulesets with declarations, so neither --a nor
    // --b is found, although both look like custom properties.
    QTest::newRow("raw blocks have no declarations")
        << QStringLiteral("@font-face{--a:1}@supports (x:y){:root{--b:2}}") << CSSVariables();
    // Characters such as é and « take two bytes in UTF-8, so offsets in bytes and in characters
    // part ways in this row. The colour declaration refers to the variable but adds no entry
    // itself.
    QTest::newRow("text beyond ASCII") << QStringLiteral(":root{--fond-é:«bleu» ;color:var(--fond-é)}")
                                       << variables({QStringLiteral("--fond-é: «bleu»")});
    // The test is the prefix "--" and nothing more: a name of just two dashes passes it, "-a" does
    // not.
    QTest::newRow("single dash is not a variable")
        << QStringLiteral("a{-a:1;--:2}") << variables({QStringLiteral("--: 2")});
}

void tst_CSSStyleValues::variablesTable()
{
    QFETCH(QString, css);
    QFETCH(CSSVariables, expected);
    const auto file = CSSFile::load(fileUrl, css);
    QCOMPARE(file->variables(), expected);
    QCOMPARE(file->variables(), expected); // a second read gives the same
}

void tst_CSSStyleValues::variablesFollowEditsAtOnce()
{
    // Rulesets do not tell their file about their edits, and views read the
    // variables in the same turn as the edit; every read must see it.
    const auto file = CSSFile::load(fileUrl, QStringLiteral(":root{--a:red}.b{color:var(--a)}"));
    // This first read matters for the rest: from here on the file may hold a finished table, and
    // the edits below have to get past it.
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: red")}));

    // A shared pointer of the test's own keeps the ruleset alive after the file has let go of it,
    // which the last steps rely on.
    const CSSRulesetPtr root = file->rulesets().first();
    root->modifyProperties([](QList<CSSProperty> &properties) { properties.first().value = QStringLiteral("blue"); });
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: blue")}));

    // Replaces the whole list, so this covers a new name as well as a changed value.
    root->setProperties(declarations({QStringLiteral("--a: green"), QStringLiteral("--b: 1px")}));
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: green"), QStringLiteral("--b: 1px")}));

    // The second ruleset comes after root, so its --a hides root's green without root having been
    // written.
    file->rulesets().at(1)->modifyProperties([](QList<CSSProperty> &properties) {
        properties.append(CSSProperty(QStringLiteral("--a"), QStringLiteral("later")));
    });
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: later"), QStringLiteral("--b: 1px")}));

    // Taking the last ruleset out must bring green back. Deleting the name --a from the table
    // would not do; the value has to be found again in the rulesets that remain.
    file->modifyRulesets([](CSSRulesetList &rulesets) { rulesets.removeLast(); });
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: green"), QStringLiteral("--b: 1px")}));

    file->setRulesets({});
    QCOMPARE(file->variables(), CSSVariables());

    // A ruleset that has left the file no longer counts, whatever happens to it.
    file->setRulesets({root});
    // Back in the file, root brings the two declarations it was last given, --a and --b.
    QCOMPARE(file->variables().size(), 2);
    file->setRulesets({});
    // Written while outside the file: the write must not bring --c into a table that root no
    // longer belongs to.
    root->setProperties(declarations({QStringLiteral("--c: 3")}));
    QCOMPARE(file->variables(), CSSVariables());
}

void tst_CSSStyleValues::variablesFollowRandomEdits_data()
{
    QTest::addColumn<quint32>("seed");
    // Stretches of the list replaced as the code tab merges an edit, some
    // of them one after the other between two readings.
    QTest::addColumn<bool>("replacing");
    // Fixed seeds make a failing sequence of edits repeatable, and the row name tells which one it
    // was.
    for (quint32 seed : {1u, 2u, 3u, 4u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << false;
    for (quint32 seed : {5u, 6u, 7u, 8u})
        QTest::newRow(qPrintable(QStringLiteral("stretches replaced, seed %1").arg(seed))) << seed << true;
}

// After a write only the rulesets written since, or put in place of others,
// are read again: whatever the edits, the table and the count are those a
// full reading gives.
void tst_CSSStyleValues::variablesFollowRandomEdits()
{
    QFETCH(quint32, seed);
    QFETCH(bool, replacing);
    // One generator drives all choices, so the order of the calls is part of the sequence: an
    // added or removed call changes the steps that follow for the same seed.
    QRandomGenerator random(seed);
    // Gives zero to three declarations. About half are custom properties named --v0 to --v5; so
    // few names make repeats within and between rulesets frequent, which puts the rule that the
    // last one wins to work.
    const auto someDeclarations = [&random] {
        QList<CSSProperty> properties;
        for (int n = random.bounded(4); n > 0; --n) {
            const QString name =
                random.bounded(2) ? QStringLiteral("--v%1").arg(random.bounded(6)) : QStringLiteral("color");
            properties.append(CSSProperty(name, QString::number(random.bounded(100))));
        }
        return properties;
    };
    // The start already has a name declared twice (--v1), a ruleset without custom properties and
    // an empty one.
    const auto file = CSSFile::load(fileUrl, QStringLiteral(":root{--v1:a;--v2:b}.a{color:red}.b{--v1:c}.c{}"));
    // Rulesets now outside the file, kept so that the same objects can come back later. A ruleset
    // is either in the file or in here, not both.
    CSSRulesetList removed;
    for (int step = 0; step < 300; ++step) {
        const CSSRulesetList &rulesets = file->rulesets();
        // Index 0 for an empty list is good for an insertion only; the cases that read
        // rulesets[at] check for an empty list first.
        const qsizetype at = rulesets.isEmpty() ? 0 : random.bounded(int(rulesets.size()));
        // Two of three steps replace a stretch when replacing is set. When it is not, the
        // short-circuit skips the draw as well.
        if (replacing && random.bounded(3) != 0) {
            // Up to two rulesets from at replaced by up to three: new ones,
            // the same ones, or ones taken out before.
            const qsizetype to = qMin(rulesets.size(), at + random.bounded(3));
            // The stretch runs from at up to but not including to, and stops at the end of the
            // list: with 4 rulesets and at 3, a draw of 2 still gives 4. When to equals at, the
            // step is a plain insertion.
            CSSRulesetList replacement;
            // Zero to three new entries; none at all makes the step a plain removal.
            for (int n = random.bounded(4); n > 0; --n) {
                // Kind 0 keeps the ruleset that stands at the same offset in the stretch. The
                // offset grows with each entry, so no ruleset is taken twice. When kind 0 has run
                // past the stretch or kind 1 finds nothing removed, a new ruleset is made.
                const int kind = random.bounded(3);
                if (kind == 0 && at + replacement.size() < to)
                    replacement.append(rulesets[at + replacement.size()]);
                else if (kind == 1 && !removed.isEmpty())
                    replacement.append(removed.takeLast());
                else
                    replacement.append(std::make_shared<CSSRuleset>(QStringLiteral(".r"), someDeclarations()));
            }
            // Runs before the replacement, while the old indexes still hold, and leaves out
            // rulesets that were kept, since those have not left the file.
            for (qsizetype i = at; i < to; ++i) {
                if (!replacement.contains(rulesets[i]))
                    removed.append(rulesets[i]);
            }
            file->replaceRulesets(at, to, replacement);
            // Sometimes read only after the next edit.
            if (random.bounded(2) == 0)
                continue;
        } else {
            // Draws 0 to 5, so one draw in six falls to the default branch and leaves the file
            // alone.
            switch (random.bounded(6)) {
            case 0:
                if (!rulesets.isEmpty())
                    rulesets[at]->setProperties(someDeclarations());
                break;
            case 1:
                if (!rulesets.isEmpty()) {
                    // Changes a value and no name: the count must stay the same while the table
                    // may change, or may not if a later declaration hides this one.
                    rulesets[at]->modifyProperties([&random](QList<CSSProperty> &properties) {
                        if (!properties.isEmpty())
                            properties.last().value = QString::number(random.bounded(100));
                    });
                }
                break;
            case 2:
                // No ruleset is written here, only the order changes, which can change the winner
                // for a shared name. With at 0 the list comes out as it was.
                if (rulesets.size() >= 2)
                    file->modifyRulesets([at](CSSRulesetList &list) { list.swapItemsAt(0, at); });
                break;
            case 3:
                if (!rulesets.isEmpty()) {
                    // Recorded before the removal, after which the index would point to the next
                    // ruleset or past the end.
                    removed.append(rulesets[at]);
                    file->modifyRulesets([at](CSSRulesetList &list) { list.removeAt(at); });
                }
                break;
            case 4: {
                // A ruleset back in the file, perhaps written while it was out.
                CSSRulesetPtr ruleset = !removed.isEmpty() && random.bounded(2)
                    ? removed.takeLast()
                    : std::make_shared<CSSRuleset>(QStringLiteral(".n"), someDeclarations());
                // Happens before the insertion, so the write falls in the time when the ruleset
                // belongs to no list of the file.
                if (random.bounded(2))
                    ruleset->setProperties(someDeclarations());
                // Inserting at index 0 is valid for an empty list too, which is how the file fills
                // up again after removals.
                file->modifyRulesets([&](CSSRulesetList &list) { list.insert(at, ruleset); });
                break;
            }
            default:
                break; // read twice without a write
            }
        }
        // Taken from the rulesets as they are now, ahead of the calls under test, so the
        // expectation owes nothing to what the file has stored.
        const auto [expected, count] = readOneByOne(*file);
        QCOMPARE(file->variables(), expected);
        // The count is compared apart from the table because repeated names show up in it alone.
        QCOMPARE(file->customPropertyCount(), count);
    }
}

void tst_CSSStyleValues::variablesAreKeptPerFile()
{
    const auto first = CSSFile::load(fileUrl, QStringLiteral(":root{--a:1}"));
    // Has the same URL as the first file but other text, so a table kept by URL would give one
    // file the other's value.
    const auto second = CSSFile::load(fileUrl, QStringLiteral(":root{--a:2}"));
    QCOMPARE(first->variables(), variables({QStringLiteral("--a: 1")}));
    QCOMPARE(second->variables(), variables({QStringLiteral("--a: 2")}));
    // Asked again after the second file was read, to show that this did not replace what the first
    // one holds.
    QCOMPARE(first->variables(), variables({QStringLiteral("--a: 1")}));
}

void tst_CSSStyleValues::variablesReadAhead_data()
{
    // The same rows serve here because the comment that largeSheet puts in front adds no
    // declaration, so the expected tables still hold.
    variablesTable_data();
}

// A large file's loader reads the variables on its own thread: the file
// gives what it would have read itself, before and after an edit of each
// custom property.
void tst_CSSStyleValues::variablesReadAhead()
{
    QFETCH(QString, css);
    QFETCH(CSSVariables, expected);
    const auto file = loadedAhead(largeSheet(css));
    QCOMPARE(file->variables(), expected);
    // With no count in the rows, the file's own rulesets give the number to expect.
    QCOMPARE(file->customPropertyCount(), readOneByOne(*file).second);

    // Numbering the new values makes each one unique, so a value left over from an earlier step
    // cannot pass for the right one.
    int edited = 0;
    for (const CSSRulesetPtr &ruleset : file->rulesets()) {
        ruleset->modifyProperties([&edited](QList<CSSProperty> &properties) {
            for (CSSProperty &property : properties) {
                if (property.name.startsWith(u"--"))
                    property.value = QStringLiteral("edited-%1").arg(++edited);
            }
        });
        // Read after each ruleset and not just at the end, so partly edited states are covered.
        // For ":root{--a:1}.b{--a:2}" the first pass changes root to edited-1 but the table still
        // says 2; the second gives edited-2.
        QCOMPARE(file->variables(), readOneByOne(*file).first);
    }
    // The loop changed values and no names, so the number of declarations is the one from before
    // the edits.
    QCOMPARE(file->customPropertyCount(), readOneByOne(*file).second);
}

// The table read ahead is kept up to date as the one read on the main
// thread is: typing, rulesets taken out, another file parsed meanwhile, and
// another program's version of the file read in.
void tst_CSSStyleValues::variablesReadAheadFollowTheModel()
{
    // A real file is needed because this test goes on to save the model and to reload it from
    // disk. The directory is removed together with this object.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tokens.css"));
    const QString text = largeSheet(QStringLiteral(":root{--a:red;--b:1px}.b{color:var(--a)}.c{--a:blue}"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // write() returns a number of bytes, so it is compared with the size of the UTF-8 text and not
    // with the length of the string.
    QCOMPARE(out.write(text.toUtf8()), text.toUtf8().size());
    // Closing flushes what is still buffered, so the file on disk is complete before anything else
    // opens it.
    out.close();
    // The model starts from the same text that was just written to its path.
    const auto file = loadedAhead(text, QUrl::fromLocalFile(path));
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: blue"), QStringLiteral("--b: 1px")}));

    const CSSRulesetPtr root = file->rulesets().first();
    // Index 1 in root is --b. No other ruleset declares it, so the edit shows in the table at
    // once.
    root->modifyProperties([](QList<CSSProperty> &properties) { properties[1].value = QStringLiteral("2px"); });
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: blue"), QStringLiteral("--b: 2px")}));

    // Writes made by a parse on another thread: the write log can no longer
    // tell what was written here.
    const auto other = loadedAhead(largeSheet(QStringLiteral(":root{--a:other}")));
    // Edits .c, the last ruleset, whose --a is the one that counts, after the other parse has
    // taken place.
    file->rulesets().last()->modifyProperties(
        [](QList<CSSProperty> &properties) { properties.first().value = QStringLiteral("green"); });
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: green"), QStringLiteral("--b: 2px")}));
    QCOMPARE(other->variables(), variables({QStringLiteral("--a: other")}));

    // With .c gone the table falls back to root's red, which has stood there unedited since the
    // variables were read ahead.
    file->modifyRulesets([](CSSRulesetList &rulesets) { rulesets.removeLast(); });
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: red"), QStringLiteral("--b: 2px")}));

    // Another program's version, read in once the edits are gone.
    QVERIFY(file->save() == std::nullopt);
    // Keeps the event loop turning until the condition holds or the time limit passes, so pending
    // changes may clear in an event that arrives after save() has returned.
    QTRY_VERIFY(!file->hasPendingChanges());
    const QString theirs = largeSheet(QStringLiteral(":root{--a:theirs}"));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(theirs.toUtf8()), theirs.toUtf8().size());
    out.close();
    // Returns true when a changed version was read in, which the write just above makes the
    // expected answer.
    QVERIFY(file->reloadIfChangedOnDisk());
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: theirs")}));
    // The new text has a single declaration, so nothing of the former --a and --b may still be
    // counted.
    QCOMPARE(file->customPropertyCount(), 1);
}

void tst_CSSStyleValues::variablesReadAheadOfOtherRulesets_data()
{
    QTest::addColumn<bool>("anotherParse");

    // Both rows end with red having been read ahead and blue in the rulesets. They differ in
    // whether the file gets the same ruleset objects, written since, or equal ones from a second
    // parse.
    QTest::newRow("a ruleset written after the reading") << false;
    QTest::newRow("another parse of the same text") << true;
}

// What was read ahead is taken only for the very rulesets it was read from,
// as they were then.
void tst_CSSStyleValues::variablesReadAheadOfOtherRulesets()
{
    QFETCH(bool, anotherParse);
    const QString text = largeSheet(QStringLiteral(":root{--a:red}.b{color:var(--a)}"));
    // The hook runs after the variables were read and before the file is made, so it sets up a
    // mismatch that the adoption has to notice.
    const auto file = loadedAhead(text, fileUrl, [&](CSSParseResult &parsed) {
        if (anotherParse)
            parsed = CSSParser::parseFull(text);
        // The edit marks the outcome: a file that took the prepared table as it came would answer
        // red.
        parsed.rulesets.first()->modifyProperties(
            [](QList<CSSProperty> &properties) { properties.first().value = QStringLiteral("blue"); });
    });
    QCOMPARE(file->variables(), variables({QStringLiteral("--a: blue")}));
    // The count is checked too, as it is also read ahead and could be wrong or doubled where the
    // table is right.
    QCOMPARE(file->customPropertyCount(), 1);
}

void tst_CSSStyleValues::variablesReadAheadOnlyForLargeFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readAhead");

    const QString css = QStringLiteral(":root{--a:red}.b{color:var(--a)}");
    QTest::newRow("small") << css << false;
    QTest::newRow("large") << largeSheet(css) << true;
}

// A small file, most files, is read when first asked, at little cost, and
// holds nothing for it until then.
void tst_CSSStyleValues::variablesReadAheadOnlyForLargeFiles()
{
    QFETCH(QString, text);
    // Parsed on this thread, since the question is just whether a table is prepared at all for a
    // text of this size.
    const CSSParseResult parsed = CSSParser::parseFull(text);
    // A null result means that nothing was read ahead. The comparison turns the pointer into the
    // bool that the column holds.
    QTEST(CSSFile::prepareVariables(parsed.rulesets, KeptText(text, parsed.utf8)) != nullptr, "readAhead");
}

void tst_CSSStyleValues::variablesOfManyDeclarations_data()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("read when asked") << false;
    QTest::newRow("read by the loader") << true;
}

// A large rule of many declarations among many small rules: the table is
// what one reading in order gives, also after edits here and there and a
// move.
void tst_CSSStyleValues::variablesOfManyDeclarations()
{
    QFETCH(bool, readAhead);
    QString css = QStringLiteral(":root{");
    // The names wrap at 30,000, so --v0 to --v9999 are declared twice in this one rule: --v0 is 0
    // first and 30000 later.
    for (int i = 0; i < 40000; ++i)
        css += QStringLiteral("--v%1:%2;color:red;").arg(i % 30000).arg(i);
    css += u'}';
    // The names are multiples of 7 below 35,000, repeating after 5,000 rules: .r0, .r5000, .r10000
    // and .r15000 all set --v0. Some hide names of the large rule and those above --v29999 are
    // new. The empty .e rules take up places in the list without adding anything.
    for (int i = 0; i < 20000; ++i)
        css += QStringLiteral(".r%1{--v%2:r%1;margin:0}.e%1{}").arg(i).arg(i * 7 % 35000);
    // A last rule overrides one name from the large rule and adds a name and a value beyond ASCII
    // at the far end of the text.
    css += QStringLiteral(":root{--v1:last;--é:«x»}");
    const auto file = readAhead ? loadedAhead(css) : CSSFile::load(fileUrl, css);
    QCOMPARE(file->variables(), readOneByOne(*file).first);
    QCOMPARE(file->customPropertyCount(), readOneByOne(*file).second);

    // A list of the test's own, so the indexes used for the edits do not depend on what the file
    // does with its list.
    const CSSRulesetList rulesets = file->rulesets();
    // Index 0 is the large rule, 11 is .r5, 20001 is .r10000 and the last is the closing rule. The
    // appended --v11 and --v20001 win, since they hide values of the large rule; --v0 stays hidden
    // behind .r15000, and --v40001 is a new name.
    for (const qsizetype at : {qsizetype(0), qsizetype(11), qsizetype(20001), rulesets.size() - 1}) {
        rulesets[at]->modifyProperties([at](QList<CSSProperty> &properties) {
            properties.append(CSSProperty(QStringLiteral("--v%1").arg(at), QStringLiteral("edited")));
        });
    }
    // Carries .r2, at index 5, across most of the list without writing a declaration, so every
    // ruleset in between shifts by one place.
    file->modifyRulesets([](CSSRulesetList &list) { list.move(5, 30000); });
    QCOMPARE(file->variables(), readOneByOne(*file).first);
    QCOMPARE(file->customPropertyCount(), readOneByOne(*file).second);
}

void tst_CSSStyleValues::valueForName_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("expected");

    // Two declarations of one name, so the answer shows which of them was taken. Here the first
    // counts, the reverse of the rule for custom properties in a file's table.
    const QStringList twoColors{QStringLiteral("color: red"), QStringLiteral("color: blue")};
    QTest::newRow("first declaration wins")
        << twoColors << QStringLiteral("color") << std::optional<QString>(QStringLiteral("red"));
    QTest::newRow("asked name is lower-cased")
        << twoColors << QStringLiteral("COLOR") << std::optional<QString>(QStringLiteral("red"));
    // Lower-casing works in both directions: the row before changes the name asked for, this one
    // the name declared.
    QTest::newRow("declared name is lower-cased")
        << QStringList{QStringLiteral("Background-Color: red")} << QStringLiteral("background-color")
        << std::optional<QString>(QStringLiteral("red"));
    // Both sides need Unicode lower-casing to meet at "--ärger"; folding ASCII letters alone would
    // leave the capital Ä different from ä.
    QTest::newRow("non-ASCII letters are lower-cased")
        << QStringList{QStringLiteral("--\u00c4rger: 1")} << QStringLiteral("--\u00e4RGER")
        << std::optional<QString>(QStringLiteral("1"));
    // One of the two spaces after the colon belongs to the separator of the helper; the other is
    // part of the value and has to come back.
    QTest::newRow("value is not trimmed") << QStringList{QStringLiteral("color:  red ")} << QStringLiteral("color")
                                          << std::optional<QString>(QStringLiteral(" red "));
    // The name asked for is used as it stands apart from its letter case, so a leading space is
    // enough for no match.
    QTest::newRow("name is not trimmed") << QStringList{QStringLiteral("color: red")} << QStringLiteral(" color")
                                         << std::optional<QString>();
    QTest::newRow("prefix is not a match")
        << QStringList{QStringLiteral("color: red")} << QStringLiteral("colo") << std::optional<QString>();
    QTest::newRow("no declarations") << QStringList() << QStringLiteral("color") << std::optional<QString>();
}

void tst_CSSStyleValues::valueForName()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(ruleset(lines).value(name), expected);
}

void tst_CSSStyleValues::resolveVars_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<CSSVariables>("table");
    QTest::addColumn<QString>("expected");

    const CSSVariables red = variables({QStringLiteral("--a: red")});
    // A lambda and not a bare list of columns, so that each row must give all three cells in the
    // right order and types.
    const auto row = [](const char *name, const QString &value, const CSSVariables &table, const QString &expected) {
        QTest::newRow(name) << value << table << expected;
    };

    row("whole value", QStringLiteral("var(--a)"), red, QStringLiteral("red"));
    row("inside other text", QStringLiteral("1px solid var(--a)"), red, QStringLiteral("1px solid red"));
    row("inside calc", QStringLiteral("calc(var(--a))"), red, QStringLiteral("calc(red)"));
    // Text without a reference comes back character for character, double and outer spaces
    // included.
    row("no reference", QStringLiteral(" 1px  solid "), red, QStringLiteral(" 1px  solid "));
    row("several references", QStringLiteral("var(--a) var(--b)"),
        variables({QStringLiteral("--a: 1px"), QStringLiteral("--b: 2px")}), QStringLiteral("1px 2px"));
    row("variable wins over fallback", QStringLiteral("var(--a, blue)"), red, QStringLiteral("red"));
    // The line "--a: " declares an empty value. Declared but empty counts as present, so the
    // fallback is not used and the result is empty.
    row("empty variable wins over fallback", QStringLiteral("var(--a, blue)"), variables({QStringLiteral("--a: ")}),
        QString());

    row("fallback", QStringLiteral("var(--x, blue)"), CSSVariables(), QStringLiteral("blue"));
    // The fallback starts after the first comma; later commas are part of it.
    row("fallback with commas", QStringLiteral("var(--f, Arial, sans-serif)"), CSSVariables(),
        QStringLiteral("Arial, sans-serif"));
    // The closing parenthesis is found by matching pairs, so those inside calc() do not end the
    // reference early.
    row("fallback with parentheses", QStringLiteral("var(--x, calc(1px + (2px)))"), CSSVariables(),
        QStringLiteral("calc(1px + (2px))"));
    // A fallback that is put in place is itself looked at again, so --y is resolved in turn.
    row("fallback with a reference", QStringLiteral("var(--x, var(--y))"), variables({QStringLiteral("--y: red")}),
        QStringLiteral("red"));
    // A comma with nothing after it is a fallback, and an empty one: the reference disappears and
    // the spaces on both sides of it stay.
    row("empty fallback", QStringLiteral("a var(--x,) b"), CSSVariables(), QStringLiteral("a  b"));
    // A no-break space and a tab are trimmed like a plain space, in contrast to the line break in
    // the row further down, which keeps the reference from being recognized.
    row("name and fallback trimmed of spaces", QStringLiteral("var(  --x  ,\u00a0 blue\t)"), CSSVariables(),
        QStringLiteral("blue"));

    row("spaces inside the parentheses", QStringLiteral("var( --a )"), red, QStringLiteral("red"));
    row("line break is not a space", QStringLiteral("var(\n--a)"), red, QStringLiteral("var(\n--a)"));
    row("names differ by letter case", QStringLiteral("var(--A)"), red, QStringLiteral("var(--A)"));
    // A missing name without a fallback ends the work on the whole value: --a is defined but stays
    // unresolved because it comes after. In the next row it comes before and is replaced.
    row("missing name stops before later references", QStringLiteral("var(--missing) var(--a)"), red,
        QStringLiteral("var(--missing) var(--a)"));
    row("missing name stops after earlier references", QStringLiteral("var(--a) var(--missing)"), red,
        QStringLiteral("red var(--missing)"));
    row("name without dashes", QStringLiteral("var(foo)"), red, QStringLiteral("var(foo)"));
    // A name must start with two dashes. One that does not stops the work just as a missing name
    // does, so the valid var(--a) behind it stays as well.
    row("name with one dash", QStringLiteral("var(-a) var(--a)"), red, QStringLiteral("var(-a) var(--a)"));
    row("unclosed reference", QStringLiteral("var(--a"), red, QStringLiteral("var(--a"));
    // The part already replaced is kept when a later reference turns out to have no closing
    // parenthesis.
    row("unclosed after a closed one", QStringLiteral("var(--a) var(--a"), red, QStringLiteral("red var(--a"));

    row("upper-case reference alone is not looked at", QStringLiteral("VAR(--a)"), red, QStringLiteral("VAR(--a)"));
    // Once a lower-case reference is present, the upper-case one beside it is replaced too,
    // whereas VAR(--a) alone, in the row before, is returned as it is.
    row("upper-case reference beside a lower-case one", QStringLiteral("VAR(--a) var(--b)"),
        variables({QStringLiteral("--a: red"), QStringLiteral("--b: blue")}), QStringLiteral("red blue"));
    // A lower-case var(--c) stands beside the VAR(--b) that --a brings in, and both get resolved.
    // In the row after this one nothing in lower case is left once --a has been replaced, and
    // VAR(--b) stays.
    row("upper-case reference in a replacement waits for the next level", QStringLiteral("var(--a) var(--c)"),
        variables({QStringLiteral("--a: VAR(--b)"), QStringLiteral("--b: blue"), QStringLiteral("--c: green")}),
        QStringLiteral("blue green"));
    row("upper-case reference left by the last replacement", QStringLiteral("var(--a)"),
        variables({QStringLiteral("--a: VAR(--b)"), QStringLiteral("--b: blue")}), QStringLiteral("VAR(--b)"));

    row("reference inside a variable", QStringLiteral("var(--a)"),
        variables({QStringLiteral("--a: 1px var(--b)"), QStringLiteral("--b: red")}), QStringLiteral("1px red"));
    // The reference yields itself again, so the limit on levels is what ends the work, with the
    // text unchanged.
    row("self-reference", QStringLiteral("var(--a)"), variables({QStringLiteral("--a: var(--a)")}),
        QStringLiteral("var(--a)"));
    // The two names alternate: one level gives var(--b), two give var(--a), and so the even number
    // of eight levels ends on var(--a).
    row("mutual references", QStringLiteral("var(--a)"),
        variables({QStringLiteral("--a: var(--b)"), QStringLiteral("--b: var(--a)")}), QStringLiteral("var(--a)"));
    // Each level puts one more "x " in front and leaves a new reference behind, so eight prefixes
    // followed by an open reference show that the limit is eight.
    row("self-reference with a prefix", QStringLiteral("var(--a)"), variables({QStringLiteral("--a: x var(--a)")}),
        repeated(QStringLiteral("x "), 8) + QStringLiteral("var(--a)"));

    // --v1 refers to --v2 and so on; the last one holds "end".
    const auto chain = [](int length) {
        // For a length of 3 this builds "--v1: var(--v2)", "--v2: var(--v3)" and "--v3: end", so a
        // chain takes as many levels as it has variables.
        QStringList lines;
        for (int i = 1; i < length; ++i)
            lines << QStringLiteral("--v%1: var(--v%2)").arg(i).arg(i + 1);
        lines << QStringLiteral("--v%1: end").arg(length);
        return variables(lines);
    };
    row("eight levels are resolved", QStringLiteral("var(--v1)"), chain(8), QStringLiteral("end"));
    // Eight replacements lead from --v1 to var(--v9), and the one that would give "end" is no
    // longer made. Together with the row before, this fixes the limit from both sides.
    row("the ninth level is not", QStringLiteral("var(--v1)"), chain(9), QStringLiteral("var(--v9)"));
}

void tst_CSSStyleValues::resolveVars()
{
    QFETCH(QString, value);
    QFETCH(CSSVariables, table);
    QFETCH(QString, expected);
    QCOMPARE(CSSRuleset::resolveVars(value, table), expected);
    // The cards draw a ruleset that says it uses no variable without the
    // file's table: that must never change what it resolves to.
    if (!ruleset({QStringLiteral("x: ") + value}).usesVariables())
        QCOMPARE(expected, value);
}

void tst_CSSStyleValues::usesVariables_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<bool>("expected");

    // Read from text, ASCII and not, as a file's rulesets are.
    QTest::newRow("no reference") << QStringLiteral(".a{color:red;--b:blue}") << false;
    // The reference is inside calc() and not in the first declaration, so looking at the first
    // value or at its start would not find it.
    QTest::newRow("reference in a later declaration")
        << QStringLiteral(".a{color:red;margin:calc(var(--m) * 2)}") << true;
    // A card previews properties, never custom ones: a design-token
    // ruleset of custom properties alone needs no table.
    QTest::newRow("reference in a custom property only") << QStringLiteral(".a{--b:var(--c);color:red}") << false;
    // Agrees with resolveVars, which returns a value as it is when its references are all in upper
    // case.
    QTest::newRow("upper-case reference is not resolved") << QStringLiteral(".a{color:VAR(--c)}") << false;
    // The letters "var" alone are no reference; it takes the opening parenthesis, and that in a
    // value.
    QTest::newRow("a name that reads var") << QStringLiteral(".a{--var-size:1px;width:1px}") << false;
    QTest::newRow("non-ASCII text, reference") << QStringLiteral(".a{content:\"\u00e9\";color:var(--c)}") << true;
    QTest::newRow("non-ASCII text, none") << QStringLiteral(".a{content:\"\u00e9\";color:red}") << false;
}

void tst_CSSStyleValues::usesVariables()
{
    QFETCH(QString, css);
    QFETCH(bool, expected);
    const auto file = CSSFile::load(fileUrl, css);
    // Each row holds a single rule, so first() below is sure to be the ruleset meant.
    QCOMPARE(file->rulesets().size(), 1);
    QCOMPARE(file->rulesets().first()->usesVariables(), expected);
}

void tst_CSSStyleValues::cssLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");

    const auto row = [](const char *name, const QString &text, std::optional<double> expected) {
        QTest::newRow(name) << text << expected;
    };
    const std::optional<double> none;

    row("px", QStringLiteral("12px"), 12);
    // The unit is dropped and the number kept as it is: 1.5rem gives 1.5 and not a number of
    // pixels.
    row("rem, not converted", QStringLiteral("1.5rem"), 1.5);
    row("em, not converted", QStringLiteral("2em"), 2);
    row("bare number", QStringLiteral("7"), 7);
    row("negative", QStringLiteral("-4px"), -4);
    row("plus sign", QStringLiteral("+4px"), 4);
    row("leading point", QStringLiteral(".5rem"), 0.5);
    row("trailing point", QStringLiteral("5.px"), 5);
    row("exponent", QStringLiteral("1e3px"), 1000);
    row("negative exponent", QStringLiteral("25E-2"), 0.25);
    // Tab and no-break space are trimmed at the ends, while a line break there, in a later row,
    // makes the text no length.
    row("spaces around", QStringLiteral(" \t3px\u00a0"), 3);
    // Units are cut out wherever they stand and not just at the end, so "1px2" becomes "12".
    row("unit removed anywhere", QStringLiteral("1px2"), 12);
    // The order of removal shows here: without "rem" the text is "3em", and then "3". Taking "em"
    // out first would leave "3r", which is no number.
    row("rem removed before em", QStringLiteral("3remem"), 3);

    row("percent", QStringLiteral("50%"), none);
    row("two lengths", QStringLiteral("10px 20px"), none);
    // Units are matched in lower case only, so PX stays in the text and spoils the number.
    row("upper-case unit", QStringLiteral("12PX"), none);
    row("other unit", QStringLiteral("12pt"), none);
    row("line break is not a space", QStringLiteral("12px\n"), none);
    row("empty", QString(), none);
    row("unit alone", QStringLiteral("px"), none);
    row("sign alone", QStringLiteral("-"), none);
    row("point alone", QStringLiteral("."), none);
    row("exponent without digits", QStringLiteral("1e"), none);
    row("exponent without mantissa", QStringLiteral("e5"), none);
    row("hexadecimal", QStringLiteral("0x10"), none);
    row("non-ASCII digits", QStringLiteral("\u0661\u0662"), none);
    row("comma as decimal point", QStringLiteral("1,5"), none);
    row("nan", QStringLiteral("nan"), none);
    row("inf", QStringLiteral("inf"), none);
    row("negative infinity", QStringLiteral("-infinity"), none);
    // A number beyond the range of a double gives no value instead of infinity, so callers do not
    // have to deal with an infinite length. At the other end, 1e-999 is accepted as zero.
    row("too large for a double", QStringLiteral("1e999px"), none);
    row("too large, negative", QStringLiteral("-1e999"), none);
    // Overflows by its digits alone, without an exponent: a double ends near 1.8e308, and this
    // number has 400 digits.
    row("too long to be finite", QString(QStringLiteral("9")).repeated(400), none);
    row("too small for a double reads as zero", QStringLiteral("1e-999px"), 0);
    row("negative zero", QStringLiteral("-0px"), -0.0);
}

void tst_CSSStyleValues::cssLength()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    // Optionals are compared with ==, so the numbers have to match exactly, without the tolerance
    // that QCOMPARE gives to plain doubles.
    QCOMPARE(CSSRuleset::cssLength(text), expected);
}

void tst_CSSStyleValues::borderRadius_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("expected");

    const auto row = [](const char *name, const QStringList &lines, double expected) {
        QTest::newRow(name) << lines << expected;
    };
    // Builds the single declaration that is needed by most of the rows that differ in their value
    // alone.
    const auto radius = [](const char *value) {
        return QStringList{QStringLiteral("border-radius: ") + QString::fromUtf8(value)};
    };

    row("px", radius("12px"), 12);
    row("rem", radius("1.5rem"), 1.5);
    // Where cssLength finds no number, the radius falls back to 0, as it does without any
    // declaration.
    row("percent", radius("50%"), 0);
    row("two lengths", radius("10px 20px"), 0);
    // There is an upper bound but no lower one: 2000 becomes 999, while -4 in the next row passes
    // unchanged.
    row("capped at 999", radius("2000px"), 999);
    row("negative kept", radius("-4px"), -4);
    row("no declaration", QStringList{QStringLiteral("color: red")}, 0);
    row("through a variable", radius("var(--r)"), 6);
    row("through a fallback", radius("var(--none, 3px)"), 3);
    row("unresolved variable", radius("var(--none)"), 0);
    row("first declaration wins",
        QStringList{QStringLiteral("border-radius: 4px"), QStringLiteral("border-radius: 8px")}, 4);
    row("nan", radius("nan"), 0);
    // An infinite or too large value gives 0 and not the cap of 999, because it is rejected as a
    // number before the cap could apply.
    row("infinite", radius("inf"), 0);
    row("too large for a double", radius("1e999px"), 0);
}

void tst_CSSStyleValues::borderRadius()
{
    QFETCH(QStringList, lines);
    QFETCH(double, expected);
    // The table with --r is the same for all rows; rows that do not mention it are not affected.
    QCOMPARE(ruleset(lines).resolvedBorderRadius(variables({QStringLiteral("--r: 6px")})), expected);
}

void tst_CSSStyleValues::fontWeight_data()
{
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QFont::Weight>("expected");

    // The value serves as the name of its row too, so a failure says which text was asked.
    const auto row = [](const char *value, QFont::Weight expected) {
        QTest::newRow(value) << std::optional<QString>(QString::fromUtf8(value)) << expected;
    };
    row("bold", QFont::Bold);
    row("Bold", QFont::Bold);
    row("700", QFont::Bold);
    row("800", QFont::ExtraBold);
    row("900", QFont::Black);
    row("600", QFont::DemiBold);
    row("SemiBold", QFont::DemiBold);
    row("500", QFont::Medium);
    row("medium", QFont::Medium);
    row("300", QFont::Light);
    row("light", QFont::Light);
    row("200", QFont::ExtraLight);
    row("100", QFont::Thin);
    row("thin", QFont::Thin);
    row("normal", QFont::Normal);
    row("400", QFont::Normal);
    // The relative keywords depend on the weight of the parent element, which a ruleset by itself
    // does not have, and end up as Normal.
    row("bolder", QFont::Normal);
    row("lighter", QFont::Normal);
    // Weights are matched as whole text and not as numbers: 650 is not rounded, and "700.0" and
    // "bold " with its trailing space are not taken for 700 and bold.
    row("650", QFont::Normal);
    row("700.0", QFont::Normal);
    row("bold ", QFont::Normal);
    row("extra-bold", QFont::Normal);
    row("nan", QFont::Normal);
    row("inf", QFont::Normal);
    row("1e999", QFont::Normal);
    // The table holds BOLD in capitals, so letter case has to be ignored after the reference was
    // replaced and not just in the declared text.
    row("var(--w)", QFont::Bold);
    row("var(--none, 300)", QFont::Light);
    QTest::newRow("no declaration") << std::optional<QString>() << QFont::Normal;
}

void tst_CSSStyleValues::fontWeight()
{
    QFETCH(std::optional<QString>, value);
    QFETCH(QFont::Weight, expected);
    // A row without a value gets another property, because an empty font-weight would still be a
    // declaration of it.
    const CSSRuleset rule = ruleset(value ? QStringList{QStringLiteral("font-weight: ") + *value}
                                          : QStringList{QStringLiteral("color: red")});
    QCOMPARE(rule.resolvedFontWeight(variables({QStringLiteral("--w: BOLD")})), expected);
}

void tst_CSSStyleValues::backgroundColor_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected"); // colour text, empty for none

    const auto row = [](const char *name, const QStringList &lines, const char *expected) {
        QTest::newRow(name) << lines << QString::fromUtf8(expected);
    };
    row("background-color", {QStringLiteral("background-color: #ff0000")}, "#ff0000");
    row("background", {QStringLiteral("background: blue")}, "blue");
    // The order in the rule does not matter between the two names: background-color is preferred,
    // wherever it stands.
    row("background-color wins", {QStringLiteral("background: blue"), QStringLiteral("background-color: red")}, "red");
    // The declaration is chosen by its presence, before its text is read as a colour. "inherit" is
    // no colour, yet the red in background is not consulted.
    row("background-color that is not a colour hides background",
        {QStringLiteral("background-color: inherit"), QStringLiteral("background: red")}, "");
    row("background that is not a colour", {QStringLiteral("background: url(a.png)")}, "");
    row("first background-color wins",
        {QStringLiteral("background-color: red"), QStringLiteral("background-color: blue")}, "red");
    row("name in other letter case", {QStringLiteral("Background-Color: red")}, "red");
    row("through a variable", {QStringLiteral("background-color: var(--bg)")}, "teal");
    // The commas inside rgb() stay with the fallback, and the colour equals the named blue, so the
    // comparison is between colours and not between texts.
    row("through a fallback", {QStringLiteral("background: var(--none, rgb(0, 0, 255))")}, "blue");
    // The reference stays in the text when it cannot be resolved, and that text is not a colour.
    row("unresolved variable", {QStringLiteral("background: var(--none)")}, "");
    row("neither declaration", {QStringLiteral("color: red")}, "");
}

void tst_CSSStyleValues::backgroundColor()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    const std::optional<Color> want = expected.isEmpty() ? std::nullopt : Color::fromCssString(expected);
    // Guards the row itself: an expected text that is no colour would turn into an empty optional
    // and then agree with a result that found nothing.
    QVERIFY(expected.isEmpty() || want);
    QCOMPARE(ruleset(lines).resolvedBackgroundColor(variables({QStringLiteral("--bg: teal")})), want);
}

void tst_CSSStyleValues::textColor_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const QStringList &lines, const char *expected) {
        QTest::newRow(name) << lines << QString::fromUtf8(expected);
    };
    row("color", {QStringLiteral("color: red")}, "red");
    row("first declaration wins", {QStringLiteral("color: red"), QStringLiteral("color: blue")}, "red");
    row("through a variable", {QStringLiteral("color: var(--fg)")}, "#123456");
    // The keyword stands for the colour in effect on an element, which a ruleset alone cannot
    // tell, so there is no result.
    row("not a colour", {QStringLiteral("color: currentcolor")}, "");
    row("background is not consulted", {QStringLiteral("background: red")}, "");
    row("no declaration", QStringList(), "");
}

void tst_CSSStyleValues::textColor()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    const std::optional<Color> want = expected.isEmpty() ? std::nullopt : Color::fromCssString(expected);
    // The same guard as for backgrounds, so that a mistyped colour in a row fails here and does
    // not pass as "no colour".
    QVERIFY(expected.isEmpty() || want);
    QCOMPARE(ruleset(lines).resolvedTextColor(variables({QStringLiteral("--fg: #123456")})), want);
}

// Creates an application object without a GUI, so the tests need no display but still have an
// event loop for the wait after the save. The moc output is included below because the class with
// Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(tst_CSSStyleValues)
#include "tst_cssstylevalues.moc"
