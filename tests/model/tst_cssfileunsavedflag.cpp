#include "CSSFileFixture.h"

class tst_CSSFileUnsavedFlag : public CSSFileFixture
{
    Q_OBJECT

private Q_SLOTS:
    void markChangedComparesOnTheNextTurn_data();
    void markChangedComparesOnTheNextTurn();
    void editsTakenBackLeaveAFrameworkFileClean_data();
    void editsTakenBackLeaveAFrameworkFileClean();
    void canonicallyEquivalentTextIsUnchanged_data();
    void canonicallyEquivalentTextIsUnchanged();
    void flagIsExactAfterRandomEdits_data();
    void flagIsExactAfterRandomEdits();
    void editsAtTheEndsWriteWhatAWholeWriteGives_data();
    void editsAtTheEndsWriteWhatAWholeWriteGives();
    void editsInTheMiddleWriteWhatAWholeWriteGives_data();
    void editsInTheMiddleWriteWhatAWholeWriteGives();
    void aRuleApartFromItsParentIsWrittenAsInTheWholeText();
    void theWrittenTextIsKeptOnce();
    void oppositeEditClearsTheFlag();
    void callsInOneTurnShareOneComparison();
    void everyComparisonWritesTheFlag();
    void markChangedAfterSaveSeesTheSavedText();
    void markChangedQueuedAfterSaveRunsAfterTheClear();
};

namespace {

// The file as a loader reads a large one: with the written text (and so the
// writer's text of the file as read) made ahead, on the loader's thread.
std::shared_ptr<CSSFile> loadPreparedAt(const QString &path, const QString &text)
{
    CSSParseResult parsed = CSSParser::parseFull(text);
    const KeptText kept(text, parsed.utf8);
    std::shared_ptr<CSSFile::PreparedText> made =
        CSSFile::prepareWrittenText(parsed.rulesets, parsed.headerComments, parsed.trailerComments, kept);
    if (!made)
        return nullptr;
    auto file = std::make_shared<CSSFile>(QUrl::fromLocalFile(path), std::move(parsed.rulesets), kept);
    file->setHeaderComments(std::move(parsed.headerComments));
    file->setTrailerComments(std::move(parsed.trailerComments));
    file->adoptWrittenText(std::move(made));
    return file;
}

} // namespace

void tst_CSSFileUnsavedFlag::markChangedComparesOnTheNextTurn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changed");

    QTest::newRow("writer layout") << writerLayout(QStringLiteral("a{color:red}")) << false;
    QTest::newRow("writer layout with comments")
        << writerLayout(QStringLiteral("/* h */\n\n@media print{a{color:red/* v */}}\n/* t */")) << false;
    // Read from a file Velorin did not write: the writer's text differs, but
    // it is the file as read.
    QTest::newRow("other layout, nothing edited") << QStringLiteral("a{color:red}") << false;
    // Saved with CR LF line ends, as it was read: the same text.
    QTest::newRow("writer layout with CRLF line ends")
        << writerLayout(QStringLiteral("a{color:red}")).replace(u'\n', QStringLiteral("\r\n")) << false;
    QTest::newRow("empty saved text") << QString() << false;
}

void tst_CSSFileUnsavedFlag::markChangedComparesOnTheNextTurn()
{
    QFETCH(QString, text);
    QFETCH(bool, changed);

    const auto file = loadAt(path(QStringLiteral("a.css")), text);
    QSignalSpy spy(file.get(), &CSSFile::changed);
    file->markChanged();
    QCOMPARE(spy.size(), 0); // nothing happens before the next turn
    QVERIFY(!file->hasUnsavedChanges());

    QVERIFY(letOneTurnPass());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(file->hasUnsavedChanges(), changed);
    QCOMPARE(file->originalContent(), text);
}

void tst_CSSFileUnsavedFlag::editsTakenBackLeaveAFrameworkFileClean_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("change");
    // Repeated to a size a loader makes the written text of ahead: the
    // writer's text of the file as read then shares its characters, until
    // an edit writes the whole text again.
    QTest::addColumn<bool>("prepared");
    // The npm packages' (scripts/fetch-stylesheets) by their paths there, and
    // the one always there.
    QList<std::pair<QString, QString>> sources; // name, path
    for (const char *package :
         {"bootstrap/dist/css/bootstrap.css", "bulma/css/bulma.css", "normalize.css/normalize.css"}) {
        const QString name = QString::fromLatin1(package);
        sources.append({name, QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR "/") + name});
    }
    sources.append({QStringLiteral("tests/support/framework.css"), velorin::test::shippedFrameworkStylesheet()});
    for (const auto &[name, source] : std::as_const(sources)) {
        for (const char *edit :
             {"value typed and taken back", "selector renamed and back", "every ruleset deleted and back"}) {
            QTest::addRow("%s: %s", qPrintable(name), edit) << source << QString::fromLatin1(edit) << false;
            if (!name.startsWith(u"bulma") && !name.startsWith(u"normalize"))
                QTest::addRow("%s, read ahead: %s", qPrintable(name), edit)
                    << source << QString::fromLatin1(edit) << true;
        }
    }
}

// A file Velorin did not write, laid out otherwise than the writer would:
// its model back where it was read is unchanged, and only then.
void tst_CSSFileUnsavedFlag::editsTakenBackLeaveAFrameworkFileClean()
{
    QFETCH(QString, source);
    QFETCH(QString, change);
    QFETCH(bool, prepared);
    if (!QFileInfo::exists(source)) {
        if (velorin::test::fetchedStylesheetsRequired())
            QFAIL("the framework stylesheets are not fetched (scripts/fetch-stylesheets)");
        QSKIP("the framework stylesheets are not fetched (scripts/fetch-stylesheets)");
    }
    const QString target = path(QStringLiteral("framework.css"));
    QString text = QString::fromUtf8(readFile(source));
    if (prepared) {
        const QString once = text;
        // From this size a loader makes the written text ahead.
        while (text.size() < 1024 * 1024)
            text += once;
    }
    QVERIFY(writeFile(target, text.toUtf8()));
    const auto file = prepared ? loadPreparedAt(target, text) : loadAt(target, text);
    QVERIFY(file);
    QVERIFY(file->generateCSS() != text); // not the writer's layout

    velorin::model::CSSRulesetPtr first;
    for (const velorin::model::CSSRulesetPtr &ruleset : file->rulesets()) {
        if (!ruleset->properties().isEmpty()) {
            first = ruleset;
            break;
        }
    }
    QVERIFY(first);
    const auto setValue = [&first, &file](const QString &value) {
        first->modifyProperties([&value](QList<CSSProperty> &properties) { properties.first().value = value; });
        file->markChanged();
    };
    if (change.startsWith(u"value")) {
        const QString old = first->properties().first().value;
        setValue(old + u'x');
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
        setValue(old);
    } else if (change.startsWith(u"selector")) {
        const QString old = first->selector();
        first->setSelector(old + QStringLiteral(".renamed"));
        file->markChanged();
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
        first->setSelector(old);
        file->markChanged();
    } else {
        const velorin::model::CSSRulesetList all = file->rulesets();
        file->setRulesets({});
        file->markChanged();
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
        file->setRulesets(all);
        file->markChanged();
    }
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
    QCOMPARE(readFile(target), text.toUtf8()); // nothing was written
}

void tst_CSSFileUnsavedFlag::canonicallyEquivalentTextIsUnchanged_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<bool>("changed");

    QTest::newRow("precomposed saved, decomposed edit")
        << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301") << false;
    QTest::newRow("decomposed saved, precomposed edit")
        << QStringLiteral("cafe\u0301") << QStringLiteral("caf\u00e9") << false;
    QTest::newRow("combining marks in another order")
        << QStringLiteral("q\u0301\u0323") << QStringLiteral("q\u0323\u0301") << false;
    QTest::newRow("mark moved to another letter") << QStringLiteral("e\u0301a") << QStringLiteral("ea\u0301") << true;
    QTest::newRow("different accent") << QStringLiteral("caf\u00e9") << QStringLiteral("caf\u00e8") << true;
    QTest::newRow("accent dropped") << QStringLiteral("caf\u00e9") << QStringLiteral("cafe") << true;
}

void tst_CSSFileUnsavedFlag::canonicallyEquivalentTextIsUnchanged()
{
    QFETCH(QString, saved);
    QFETCH(QString, edited);
    QFETCH(bool, changed);

    // The differing letters sit between long equal stretches, as in a big
    // file with one edited declaration.
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral(".r%1{content:\"\u00fc\u00df\"}\n").arg(i);
    text += QStringLiteral(".x{content:\"%1\"}\n").arg(saved);
    for (int i = 50; i < 100; ++i)
        text += QStringLiteral(".r%1{content:\"\u00fc\u00df\"}\n").arg(i);

    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(text));
    const CSSRulesetPtr target = file->rulesets().at(50);
    QCOMPARE(target->selector(), QStringLiteral(".x"));
    target->modifyProperties(
        [&](QList<CSSProperty> &properties) { properties.first().value = QStringLiteral("\"%1\"").arg(edited); });
    QVERIFY(file->generateCSS() != file->originalContent());
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QCOMPARE(file->hasUnsavedChanges(), changed);
}

void tst_CSSFileUnsavedFlag::flagIsExactAfterRandomEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("prepared"); // the written text made ahead, as a loader does

    const QString other = randomEditsStylesheet(1000);
    const QString writer = writerLayout(other);
    QTest::newRow("writer layout") << writer << 1u << 300 << false;
    QTest::newRow("writer layout, another seed") << writer << 2u << 300 << false;
    QTest::newRow("other layout") << other << 3u << 300 << false;
    QTest::newRow("writer layout, CR LF") << withCrLf(writer) << 4u << 300 << false;
    QTest::newRow("other layout, CR LF") << withCrLf(other) << 5u << 300 << false;
    // Large enough for a loader to make the written text ahead.
    const QString large = randomEditsStylesheet(22000);
    QTest::newRow("made ahead, other layout") << large << 6u << 8 << true;
    QTest::newRow("made ahead, writer layout, CR LF") << withCrLf(writerLayout(large)) << 7u << 8 << true;
}

// After each of many random edits, the flag is what comparing the whole
// text the writer makes with the text on disk and with the writer's text of
// the file as read tells. Many edits are taken back, so that the file is
// often clean again, sometimes with edits elsewhere still in place.
void tst_CSSFileUnsavedFlag::flagIsExactAfterRandomEdits()
{
    QFETCH(QString, text);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    QFETCH(bool, prepared);

    const QString target = path(QStringLiteral("random.css"));
    QVERIFY(writeFile(target, text.toUtf8()));
    const std::shared_ptr<CSSFile> file = prepared ? loadPreparedAt(target, text) : loadAt(target, text);
    QVERIFY(file);
    const bool crLf = text.contains(QStringLiteral("\r\n"));
    // What "taken back" goes back to: the file as loaded, or as last saved.
    struct Kept
    {
        QList<CSSProperty> properties;
        QString selector;
        QStringList leadingComments;
        QStringList atRules;
    };
    CSSRulesetList asSaved;
    QHash<CSSRuleset *, Kept> kept;
    QStringList savedHeader;
    const auto keep = [&] {
        asSaved = file->rulesets();
        kept.clear();
        for (const CSSRulesetPtr &ruleset : std::as_const(asSaved))
            kept.insert(
                ruleset.get(),
                {ruleset->properties(), ruleset->selector(), ruleset->leadingComments(), ruleset->enclosingAtRules()});
        savedHeader = file->headerComments();
    };
    const auto takeBack = [&](const CSSRulesetPtr &ruleset) {
        const auto found = kept.constFind(ruleset.get());
        if (found == kept.cend())
            return;
        if (ruleset->properties() != found->properties)
            ruleset->setProperties(found->properties);
        if (ruleset->selector() != found->selector)
            ruleset->setSelector(found->selector);
        if (ruleset->leadingComments() != found->leadingComments)
            ruleset->setLeadingComments(found->leadingComments);
        if (ruleset->enclosingAtRules() != found->atRules)
            ruleset->setEnclosingAtRules(found->atRules);
    };
    keep();

    const auto diskForm = [crLf](const QString &written) { return crLf ? withCrLf(written) : written; };
    QString writtenAsRead = diskForm(writerLayout(file->originalContent()));

    QRandomGenerator random(seed);
    const auto pick = [&random](qsizetype size) { return qsizetype(random.bounded(int(size))); };
    const auto withProperties = [&]() -> CSSRulesetPtr {
        for (int tries = 0; tries < 50; ++tries) {
            const CSSRulesetPtr &ruleset = file->rulesets().at(pick(file->rulesets().size()));
            if (ruleset->propertyCount() > 0)
                return ruleset;
        }
        return {};
    };
    const QStringList values = {
        QStringLiteral("red"),       QStringLiteral("\"caf\u00e9 \u00fc\""), QStringLiteral("\"cafe\u0301 u\u0308\""),
        QStringLiteral("1px solid"), QStringLiteral("\"\u00e8\""),           QString()};
    int cleanSteps = 0;
    for (int step = 0; step < steps; ++step) {
        QString what;
        const int kind = int(random.bounded(100));
        const int rulesetsThisTurn = random.bounded(8) == 0 ? 3 : 1;
        for (int n = 0; n < rulesetsThisTurn; ++n) {
            if (kind < 35) {
                what = QStringLiteral("value");
                if (const CSSRulesetPtr ruleset = withProperties()) {
                    const QString value = values.at(pick(values.size()));
                    ruleset->modifyProperties([&](QList<CSSProperty> &properties) {
                        CSSProperty &property = properties[pick(properties.size())];
                        property.value = value.isNull() ? property.value + u'x' : value;
                    });
                }
            } else if (kind < 50) {
                what = QStringLiteral("taken back");
                takeBack(file->rulesets().at(pick(file->rulesets().size())));
            } else if (kind < 53) {
                what = QStringLiteral("selector");
                const CSSRulesetPtr &ruleset = file->rulesets().at(pick(file->rulesets().size()));
                if (!ruleset->hasRawBlock())
                    ruleset->setSelector(ruleset->selector() + QStringLiteral(".s"));
            } else if (kind < 55) {
                what = QStringLiteral("at-rules");
                const CSSRulesetPtr &ruleset = file->rulesets().at(pick(file->rulesets().size()));
                ruleset->setEnclosingAtRules(ruleset->enclosingAtRules().isEmpty()
                                                 ? QStringList{QStringLiteral("@supports (display: grid)")}
                                                 : QStringList());
            } else if (kind < 60) {
                what = QStringLiteral("comment");
                const CSSRulesetPtr &ruleset = file->rulesets().at(pick(file->rulesets().size()));
                ruleset->setLeadingComments({QStringLiteral("/* note %1 */").arg(step)});
            } else if (kind < 63) {
                what = QStringLiteral("header");
                file->setHeaderComments(random.bounded(2) ? savedHeader : QStringList{QStringLiteral("/* h */")});
            } else if (kind < 67) {
                what = QStringLiteral("ruleset added");
                file->modifyRulesets([&](CSSRulesetList &rulesets) {
                    rulesets.insert(pick(rulesets.size() + 1),
                                    std::make_shared<CSSRuleset>(
                                        QStringLiteral(".added"),
                                        QList<CSSProperty>{{QStringLiteral("color"), QStringLiteral("red")}}));
                });
            } else if (kind < 71) {
                what = QStringLiteral("ruleset removed");
                file->modifyRulesets([&](CSSRulesetList &rulesets) { rulesets.removeAt(pick(rulesets.size())); });
            } else if (kind < 75) {
                what = QStringLiteral("ruleset moved");
                file->modifyRulesets(
                    [&](CSSRulesetList &rulesets) { rulesets.move(pick(rulesets.size()), pick(rulesets.size())); });
            } else if (kind < 97) {
                what = QStringLiteral("all taken back");
                for (const CSSRulesetPtr &ruleset : std::as_const(asSaved))
                    takeBack(ruleset);
                if (file->rulesets() != asSaved)
                    file->setRulesets(asSaved);
                if (file->headerComments() != savedHeader)
                    file->setHeaderComments(savedHeader);
            } else {
                what = QStringLiteral("saved");
                QVERIFY(!file->save());
                writtenAsRead = file->originalContent();
                keep();
            }
        }
        file->markChanged();
        QVERIFY(letOneTurnPass());

        const QString written = diskForm(file->generateCSS());
        const bool expected =
            !sameUnicodeText(written, file->originalContent()) && !sameUnicodeText(written, writtenAsRead);
        if (file->hasUnsavedChanges() != expected)
            QFAIL(qPrintable(QStringLiteral("step %1 (%2): the flag is %3").arg(step).arg(what).arg(!expected)));
        cleanSteps += !expected;
        if (step % 50 == 0)
            QCOMPARE(file->keptCSS(), file->generateCSS());
    }
    // Clean and dirty both came up often, in a long run.
    if (steps >= 100)
        QVERIFY2(cleanSteps > steps / 10 && cleanSteps < steps * 9 / 10, qPrintable(QString::number(cleanSteps)));
}

void tst_CSSFileUnsavedFlag::editsAtTheEndsWriteWhatAWholeWriteGives_data()
{
    QTest::addColumn<QString>("place"); // "end", "header" or "charset"
    QTest::addColumn<QString>("tail");  // the last statements, read again after each key at the end
    QTest::addColumn<int>("at");        // where in the tail (or the header comment, or @charset) keys go
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("crLf");

    const QString fontFace = QStringLiteral("@font-face { font-family: last; }\n");
    const QString trailing = QStringLiteral(".t { a: b }\n/* end */\n");
    const QString media = QStringLiteral("@media print { .m { a: b } }\n");
    const QString parent = QStringLiteral(".p { a: b; }\n");
    for (const bool crLf : {false, true}) {
        const auto row = [crLf](const char *name) { return &QTest::addRow("%s%s", name, crLf ? ", CR LF" : ""); };
        *row("a rule typed after the last one")
            << QStringLiteral("end") << fontFace << int(fontFace.size()) << QStringLiteral("x{color:red}") << crLf;
        *row("stray text typed after the last rule")
            << QStringLiteral("end") << fontFace << int(fontFace.size()) << QStringLiteral("x;y") << crLf;
        *row("a rule typed after a trailing comment")
            << QStringLiteral("end") << trailing << int(trailing.size()) << QStringLiteral(".z { c: d }") << crLf;
        *row("a comment typed after the last rule")
            << QStringLiteral("end") << fontFace << int(fontFace.size()) << QStringLiteral("/* t */") << crLf;
        *row("a rule typed in the last @media block")
            << QStringLiteral("end") << media << int(media.size() - 2) << QStringLiteral(" .n { c: d }") << crLf;
        *row("a nested rule typed in the last rule")
            << QStringLiteral("end") << parent << int(parent.size() - 2) << QStringLiteral("&:hover { c: d }") << crLf;
        *row("the last rule's selector typed")
            << QStringLiteral("end") << parent << 2 << QStringLiteral(", .q") << crLf;
        *row("typed in the header comment")
            << QStringLiteral("header") << QString() << 3 << QStringLiteral("Site ") << crLf;
        *row("typed on the @charset line")
            << QStringLiteral("charset") << QString() << 13 << QStringLiteral("x-") << crLf;
    }
}

// A key typed at the end of a file, in its header comment or on its
// @charset line writes again only the end or the piece it changed of the
// text kept for the unsaved-changes check: after each key typed and each
// taken back, that text, the flag and what a save writes are what writing
// the whole file gives.
void tst_CSSFileUnsavedFlag::editsAtTheEndsWriteWhatAWholeWriteGives()
{
    QFETCH(QString, place);
    QFETCH(QString, tail);
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(bool, crLf);

    QString stylesheet = randomEditsStylesheet(40);
    stylesheet.chop(QStringLiteral("/* footer */\n").size());
    const auto diskForm = [crLf](const QString &written) { return crLf ? withCrLf(written) : written; };
    const QString text = diskForm(writerLayout(stylesheet + tail));
    const QString target = path(QStringLiteral("ends.css"));
    QVERIFY(writeFile(target, text.toUtf8()));
    const auto file = loadAt(target, text);
    QVERIFY(file->rulesets().size() > 40);
    QCOMPARE(file->keptCSS(), file->generateCSS());
    const qsizetype kept = file->rulesets().size() - CSSParser::parseFull(tail).rulesets.size();
    const CSSRulesetList head = file->rulesets().mid(0, kept);
    const QString header = file->headerComments().value(0);
    const CSSRulesetPtr charset = file->rulesets().first();
    QVERIFY(charset->hasRawBlock());
    const QString charsetText = *charset->rawBlock();

    // The model as reading the text with the first count keys typed gives
    // it, the end read again as the code tab reads the statements it edits.
    const auto typeKeys = [&](qsizetype count) {
        if (place == u"header") {
            file->setHeaderComments({QString(header).insert(at, typed.left(count))});
        } else if (place == u"charset") {
            charset->setRawBlock(QString(charsetText).insert(at, typed.left(count)));
        } else {
            CSSParseResult read = CSSParser::parseFull(QString(tail).insert(at, typed.left(count)));
            QStringList comments = read.headerComments;
            if (!read.rulesets.isEmpty()) {
                comments.append(read.rulesets.first()->leadingComments());
                read.rulesets.first()->setLeadingComments(comments);
            } else {
                read.trailerComments = comments + read.trailerComments;
            }
            file->setRulesets(head + read.rulesets);
            file->setTrailerComments(read.trailerComments);
        }
    };
    QString saved = text;
    const auto check = [&](qsizetype count) {
        file->markChanged();
        QVERIFY(letOneTurnPass());
        const QString written = file->generateCSS();
        QCOMPARE(file->keptCSS(), written);
        QCOMPARE(file->hasUnsavedChanges(), !sameUnicodeText(diskForm(written), saved));
        if (count == typed.size() / 2) {
            QVERIFY(!file->save());
            saved = diskForm(written);
            QCOMPARE(readFile(target), saved.toUtf8());
        }
    };
    for (qsizetype count = 1; count <= typed.size(); ++count) {
        typeKeys(count);
        check(count);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after key %1 typed").arg(count)));
    }
    for (qsizetype count = typed.size() - 1; count >= 0; --count) {
        typeKeys(count);
        check(-1);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("with %1 keys left").arg(count)));
    }
    QVERIFY(!file->save());
    QCOMPARE(readFile(target), diskForm(file->generateCSS()).toUtf8());
}

void tst_CSSFileUnsavedFlag::editsInTheMiddleWriteWhatAWholeWriteGives_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("crLf");
    QTest::addColumn<bool>("atTheStart"); // the first rules edited, with nothing but a header before them

    QTest::newRow("LF") << 11u << false << false;
    QTest::newRow("LF, another seed") << 12u << false << false;
    QTest::newRow("CR LF") << 13u << true << false;
    QTest::newRow("at the start, LF") << 14u << false << true;
    QTest::newRow("at the start, CR LF") << 15u << true << true;
}

// Edits that change where blocks stand (rules typed in or deleted as the
// code tab merges them, selectors, conditions and parents changed) write
// the kept text again only from the block before them to the first block
// after them that stands as it was: after each turn of edits, what a save
// writes and the flag are what writing the whole file gives.
void tst_CSSFileUnsavedFlag::editsInTheMiddleWriteWhatAWholeWriteGives()
{
    QFETCH(quint32, seed);
    QFETCH(bool, crLf);
    QFETCH(bool, atTheStart);

    const auto diskForm = [crLf](const QString &written) { return crLf ? withCrLf(written) : written; };
    QString stylesheet = randomEditsStylesheet(120);
    if (atTheStart) {
        // Plain rules first, whose selectors the edits change.
        stylesheet.prepend(QStringLiteral(".first { color: red; }\n.second { margin: 0; }\n"));
    }
    const QString text = diskForm(writerLayout(stylesheet));
    const QString target = path(QStringLiteral("middle.css"));
    QVERIFY(writeFile(target, text.toUtf8()));
    const auto file = loadAt(target, text);
    QCOMPARE(file->keptCSS(), file->generateCSS());

    QRandomGenerator random(seed);
    const auto pick = [&random](qsizetype size) { return qsizetype(random.bounded(int(size))); };
    // Away from both ends, which have a test of their own, or among the
    // first rules.
    const auto place = [&] {
        const qsizetype size = file->rulesets().size();
        return atTheStart ? pick(3) : size / 8 + pick(size - size / 4);
    };
    const auto parsed = [](const QString &css) { return CSSParser::parseFull(css).rulesets; };
    const auto edit = [&](int step) -> QString {
        const qsizetype at = place();
        const CSSRulesetPtr ruleset = file->rulesets().at(at);
        switch (random.bounded(8)) {
        case 0:
            file->replaceRulesets(at, at, parsed(QStringLiteral(".t%1 { a: b; &:hover { c: d; } }").arg(step)));
            return QStringLiteral("rule typed in");
        case 1:
            file->replaceRulesets(at, at + 1, {});
            return QStringLiteral("rule deleted");
        case 2:
            file->replaceRulesets(at, at + 1, parsed(ruleset->selector() + QStringLiteral(" { color: teal; }")));
            return QStringLiteral("rule read again");
        case 3:
            if (!ruleset->hasRawBlock())
                ruleset->setSelector(ruleset->selector() + QStringLiteral(".s"));
            return QStringLiteral("selector");
        case 4:
            ruleset->setMediaQuery(ruleset->mediaQuery() ? std::nullopt : std::optional(QStringLiteral("print")));
            return QStringLiteral("condition");
        case 5: {
            if (at == 0)
                return QStringLiteral("nothing");
            // Nested in the rule before it, or in none.
            const CSSRulesetPtr &before = file->rulesets().at(at - 1);
            ruleset->setNestedParent(ruleset->nestedParent() ? std::nullopt : std::optional(before->selector()));
            return QStringLiteral("parent");
        }
        case 6:
            ruleset->setEnclosingAtRules(ruleset->enclosingAtRules().isEmpty()
                                             ? QStringList{QStringLiteral("@media (hover: hover)")}
                                             : QStringList());
            return QStringLiteral("at-rules");
        default:
            ruleset->modifyProperties([](QList<CSSProperty> &properties) {
                if (!properties.isEmpty())
                    properties.last().value += u'x';
            });
            return QStringLiteral("value");
        }
    };
    for (int step = 0; step < 150; ++step) {
        QString what = edit(step);
        if (random.bounded(4) == 0)
            what += QStringLiteral(", ") + edit(step);
        file->markChanged();
        QVERIFY(letOneTurnPass());
        const QString written = diskForm(file->generateCSS());
        if (file->hasUnsavedChanges() == sameUnicodeText(written, file->originalContent()))
            QFAIL(qPrintable(QStringLiteral("step %1 (%2): the flag is wrong").arg(step).arg(what)));
        QVERIFY(!file->save());
        if (readFile(target) != written.toUtf8())
            QFAIL(qPrintable(QStringLiteral("step %1 (%2): the save wrote another text").arg(step).arg(what)));
    }
    QCOMPARE(file->keptCSS(), file->generateCSS());
}

// How a rule in an at-rule block, written apart from its parent, is written
// depends on whether its parent stands before it among the rules since the
// last rule of no parent; not on a parent found for a rule before that one.
// Otherwise the text written again from a block after that rule would
// differ from the whole text.
void tst_CSSFileUnsavedFlag::aRuleApartFromItsParentIsWrittenAsInTheWholeText()
{
    const auto rule = [](const char *selector, std::optional<QString> parent = std::nullopt, QStringList atRules = {}) {
        auto ruleset = std::make_shared<CSSRuleset>(
            QString::fromLatin1(selector), QList<CSSProperty>{{QStringLiteral("color"), QStringLiteral("red")}});
        ruleset->setNestedParent(std::move(parent));
        ruleset->setEnclosingAtRules(std::move(atRules));
        return ruleset;
    };
    const QString a = QStringLiteral(".a");
    const CSSRulesetPtr renamed = rule(".c");
    const QString target = path(QStringLiteral("apart.css"));
    QVERIFY(writeFile(target, QByteArray()));
    const auto file = loadAt(target, QString());
    file->setRulesets({rule(".a"),
                       // Not written in .a's block, which ends before it.
                       rule(".zzz", a),
                       // .a stands before it: its block is opened again.
                       rule(".a", a, {QStringLiteral("@supports (display: grid)")}), rule(".b"),
                       // .a stands before .b only: written wrapped.
                       rule(".a", a, {QStringLiteral("@supports (display: flex)")}), renamed});
    QCOMPARE(file->keptCSS(), file->generateCSS());
    renamed->setSelector(QStringLiteral(".c2"));
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->save());
    QCOMPARE(QString::fromUtf8(readFile(target)), file->generateCSS());
    QVERIFY(file->generateCSS().contains(QStringLiteral("@supports (display: flex) {\n    .a {")));
}

// The code tab shows the file's kept text, sharing it. An edit of another
// file leaves it as it is; one that makes a new text lets go of the old
// one, so that only the tab still holds it, and lets go of it with the tab.
void tst_CSSFileUnsavedFlag::theWrittenTextIsKeptOnce()
{
    const auto file = loadAt(path(QStringLiteral("kept.css")), writerLayout(randomEditsStylesheet(60)));
    const auto other = loadAt(path(QStringLiteral("other.css")), writerLayout(QStringLiteral("a{color:red}")));
    QString shown = file->keptCSS();

    other->setRulesets({});
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QCOMPARE(file->keptCSS().constData(), shown.constData());

    const qsizetype middle = file->rulesets().size() / 2;
    file->replaceRulesets(middle, middle + 1, {});
    file->markChanged();
    QVERIFY(letOneTurnPass());
    const QString written = file->keptCSS();
    QCOMPARE(written, file->generateCSS());
    QVERIFY(written.constData() != shown.constData());
    QVERIFY(shown.isDetached());
}

void tst_CSSFileUnsavedFlag::oppositeEditClearsTheFlag()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    edit(*file, QStringLiteral("red"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileUnsavedFlag::callsInOneTurnShareOneComparison()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(QStringLiteral("a{color:red}")));
    QSignalSpy spy(file.get(), &CSSFile::changed);
    for (int i = 0; i < 5; ++i)
        edit(*file, QStringLiteral("c%1").arg(i));
    QVERIFY(letOneTurnPass());
    QCOMPARE(spy.size(), 1);
    QVERIFY(file->hasUnsavedChanges());
}

void tst_CSSFileUnsavedFlag::everyComparisonWritesTheFlag()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(QStringLiteral("a{color:red}")));
    QSignalSpy changed(file.get(), &CSSFile::changed);
    QSignalSpy dirty(file.get(), &CSSFile::dirtyChanged);

    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    edit(*file, QStringLiteral("green")); // still dirty: written again
    QVERIFY(letOneTurnPass());
    edit(*file, QStringLiteral("red"));
    QVERIFY(letOneTurnPass());

    QCOMPARE(changed.size(), 3);
    // The finer signal reports flips only, with the new value.
    QCOMPARE(dirty.size(), 2);
    QCOMPARE(dirty.at(0).at(0).toBool(), true);
    QCOMPARE(dirty.at(1).at(0).toBool(), false);
}

void tst_CSSFileUnsavedFlag::markChangedAfterSaveSeesTheSavedText()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    setFirstValue(*file, QStringLiteral("blue"));
    QCOMPARE(file->save(), std::nullopt);
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileUnsavedFlag::markChangedQueuedAfterSaveRunsAfterTheClear()
{
    // An edit lands between a save and the step that clears the flag; its
    // comparison must come after that step, or the edit would read as saved.
    const auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QCOMPARE(file->save(), std::nullopt);
    edit(*file, QStringLiteral("green"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
}

QTEST_GUILESS_MAIN(tst_CSSFileUnsavedFlag)
#include "tst_cssfileunsavedflag.moc"
