#include "CodeTyping.h"
#include "ModelDump.h"

#include "canvas/CodeCursorBridge.h"
#include "code/CodeEditorView.h"
#include "code/CodeHighlighter.h"
#include "code/CodeTextEdit.h"
#include "code/DocumentText.h"
#include "code/RulesetLocator.h"
#include "model/CSSFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <limits>

using namespace velorin;
using velorin::code::CodeEditorView;
using velorin::code::CodeTextEdit;
using velorin::model::CSSFile;

class tst_CodeEditorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheGeneratedText();
    void typingUpdatesTheModelKeepingIdentities();
    void typingAnywhereKeepsTheModelAsTheWholeText();
    void openConstructAboveRulesKeepsEveryByte_data();
    void openConstructAboveRulesKeepsEveryByte();
    void textThatFormsNoRuleStaysInTheModel_data();
    void textThatFormsNoRuleStaysInTheModel();
    void textIsReadWithoutNormalising();
    void switchingFilesWritesEachIntoItsOwn();
    void modelChangesFromElsewhereReplaceTheText();
    void anEditAfterAChangeElsewhereTakesTheWholeText_data();
    void anEditAfterAChangeElsewhereTakesTheWholeText();
    void caretJumpsToTheSelectedRuleset();
    void caretJumpsToTheVariable();
    void bridgeReadsTheCaretAndClearsUndo();
    void gutterWidth_data();
    void gutterWidth();
    void gutterGrowsWithTheLineCount();
    void coloursFollowTheAppearance();
    void linesAreColouredWhenTheyComeIntoView();
    void linesScrolledIntoViewAreColouredBeforeTheyArePainted();
    void editsRecolourTheLinesTheyAffect_data();
    void editsRecolourTheLinesTheyAffect();
    void codeReadsLeftToRight_data();
    void codeReadsLeftToRight();
    void slowParsesWaitButNothingCanReadAStaleModel();
    void placesAreFoundInTheBackground();
    void theFirstEditOfAShownTextIsReadInItsPiece_data();
    void theFirstEditOfAShownTextIsReadInItsPiece();
    void aLargeTextArrivesWhileTheEventLoopTurns_data();
    void aLargeTextArrivesWhileTheEventLoopTurns();
    void editsWhileTheTextArrivesAndAfterReachTheModel();
    void whatHappensWhileTheTextArrives_data();
    void whatHappensWhileTheTextArrives();
};

namespace {

const QString TwoRules = QStringLiteral(".a {\n    x: y;\n}\n\n.b {\n    z: w;\n}\n");

QString numberedRules(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    return text;
}

// The colour the line's layout gives the character at column; invalid where
// it shows in the view's own text colour.
QColor colourAt(const QTextBlock &block, int column)
{
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (column >= range.start && column < range.start + range.length)
            return range.format.foreground().color();
    }
    return {};
}

// Whether the line's colours are those colorLine() gives it in a light
// palette, as the line reads in its document now.
bool colouredAsItReads(const QTextBlock &block, bool inComment)
{
    code::LineContext context;
    context.inComment = inComment;
    context.firstLine = !block.previous().isValid();
    context.lastLine = !block.next().isValid();
    context.blockFollows = code::CodeHighlighter::blockFollows(block);
    const code::LineColoring coloring = code::colorLine(block.text(), context);
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    if (formats.size() != coloring.spans.size())
        return false;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const code::ColoredSpan &span = coloring.spans[i];
        if (formats[i].start != span.start || formats[i].length != span.length
            || formats[i].format.foreground().color() != code::colorOf(span.role, code::CodeAppearance::Light)) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<CSSFile> fileOf(const QString &text, const QString &name = QStringLiteral("site.css"))
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/code/") + name), text);
}

struct Fixture
{
    explicit Fixture(const QString &text)
        : file(fileOf(text))
    {
        view.resize(600, 400);
        view.show();
        view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        view.textEdit()->setFocus();
    }

    void moveCaret(qsizetype offset)
    {
        QTextCursor cursor = view.textEdit()->textCursor();
        cursor.setPosition(int(offset));
        view.textEdit()->setTextCursor(cursor);
    }

    void type(const QString &text) { test::typeInto(view.textEdit(), text); }

    canvas::CodeCursorBridge bridge;
    std::shared_ptr<CSSFile> file;
    CodeEditorView view;
};

// Views made while it lives fill a text longer than a few lines in pieces
// of a few lines, one piece per turn of the event loop, and read the model
// for the search of the rulesets' places a few rulesets per turn.
struct SmallPieces
{
    SmallPieces() { CodeEditorView::setFillPacing({256, 64, 0, 16}); }
    ~SmallPieces() { CodeEditorView::setFillPacing({}); }
};

// Turns the event loop once: a view filling in small pieces takes one more.
void turnOnce()
{
    QCoreApplication::processEvents();
}

// A stylesheet of count rules, each with a comment and two declarations.
QString manyRules(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("/* r%1 */\n.r%1 { x: y%1; z: w; }\n").arg(i);
    return text;
}

} // namespace

void tst_CodeEditorView::showsTheGeneratedText()
{
    Fixture f(QStringLiteral(".a{x:y}.b{z:w}"));
    QCOMPARE(f.view.text(), f.file->generateCSS());
    QVERIFY(!f.view.textEdit()->document()->isUndoAvailable());
}

void tst_CodeEditorView::typingUpdatesTheModelKeepingIdentities()
{
    Fixture f(TwoRules);
    const auto before = f.file->rulesets();
    const auto untouched = f.file->rulesets()[1]->properties()[0].id;
    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    f.type(QStringLiteral("ellow"));
    QTRY_COMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("yellow"));
    QCOMPARE(f.file->rulesets(), before);
    QCOMPARE(f.file->rulesets()[1]->properties()[0].id, untouched);
    QTRY_VERIFY(f.file->hasUnsavedChanges());
    // The user's text stays as typed.
    QCOMPARE(f.view.text(), QString(TwoRules).replace(QStringLiteral("x: y;"), QStringLiteral("x: yellow;")));

    // The text's own undo takes the model back with it.
    f.view.textEdit()->undo();
    QTRY_COMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y"));
    QCOMPARE(f.view.text(), TwoRules);
    QCOMPARE(f.file->rulesets(), before);
}

void tst_CodeEditorView::typingAnywhereKeepsTheModelAsTheWholeText()
{
    // Keystrokes at several places, each merged on its own: some open what
    // reaches past their rule, some close it again, some are undone; after
    // each the model is what reading the whole text gives, and the caret
    // still names what a fresh search of the text names.
    Fixture f(QStringLiteral("/* h */\n\n.a { x: y }\n@media print { .m { p: q } }\n.b { z: w; &:hover { v: u } }\n"
                             "@font-face { font-family: F }\n.c { r: s }\n/* t */\n"));
    const QList<std::pair<QString, QString>> keystrokes{
        {".m {", "1"},
        {"z: w", "/*"},
        {".c", "*/"},
        {"v: u", "\""},
        {"v: u", "{"},
        {"r: s", "}"},
        {".a", "\n.d { e: f }\n"},
        {"/* t", "x"},
        {"font", ";"},
        {"@media", "/* "},
        {"print", "*/"},
    };
    for (const auto &[where, typed] : keystrokes) {
        const qsizetype at = f.view.text().indexOf(where);
        QVERIFY2(at >= 0, qPrintable(where));
        f.moveCaret(at);
        f.type(typed);
        f.view.applyPendingEdit();
        QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
        QVERIFY(f.view.knowsPlaces());
        for (const QString &probe :
             {QStringLiteral("x:"), QStringLiteral("p:"), QStringLiteral("v:"), QStringLiteral("r:")}) {
            const qsizetype caret = f.view.text().indexOf(probe);
            f.moveCaret(caret);
            QCOMPARE(f.view.caretPlace(),
                     code::RulesetLocator::forText(f.view.text(), f.file->rulesets()).placeAt(f.view.text(), caret));
        }
    }
    while (f.view.textEdit()->document()->isUndoAvailable()) {
        f.view.textEdit()->undo();
        f.view.applyPendingEdit();
        QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    }
}

void tst_CodeEditorView::openConstructAboveRulesKeepsEveryByte_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QStringList>("closedModel");
    // Whether the model keeps the rules below as text while it is open (else
    // it reads them as rules nested in the new one).
    QTest::addColumn<bool>("keptAsText");

    const QStringList rules{R"~(rule ".a")~", R"~(  decl "x" "y")~", R"~(rule ".b")~", R"~(  decl "z" "w")~"};
    QTest::newRow("brace") << "{\n"
                           << "}\n"
                           << QStringList{R"~(raw "{\n}")~"} + rules << true;
    QTest::newRow("rule header") << ".n {\n"
                                 << "}\n"
                                 << QStringList{R"~(rule ".n")~"} + rules << false;
    QStringList commented = rules;
    commented[0] = R"~(rule ".a" lead ["/*\n*/"])~";
    QTest::newRow("comment") << "/*\n"
                             << "*/\n"
                             << commented << true;
}

void tst_CodeEditorView::openConstructAboveRulesKeepsEveryByte()
{
    QFETCH(QString, opening);
    QFETCH(QString, closing);
    QFETCH(QStringList, closedModel);
    QFETCH(bool, keptAsText);

    Fixture f(TwoRules);
    f.moveCaret(0);
    f.type(opening);
    // While it is open, the model holds every character of the rules below.
    QTRY_COMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    if (keptAsText)
        QVERIFY2(f.file->generateCSS().contains(TwoRules.trimmed()), qPrintable(f.file->generateCSS()));

    // Closed right after the opening, the model matches the text again.
    f.moveCaret(opening.size());
    f.type(closing);
    QTRY_COMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    QCOMPARE(test::dump(*f.file), closedModel);
}

void tst_CodeEditorView::textThatFormsNoRuleStaysInTheModel_data()
{
    QTest::addColumn<QString>("after"); // where the caret goes: after this text
    QTest::addColumn<QString>("typed");

    QTest::newRow("brace after a declaration") << "color: red;"
                                               << "}";
    QTest::newRow("semicolon after the rule") << "}"
                                              << "foo;";
    QTest::newRow("selector without a block") << "}"
                                              << "\n.b";
    QTest::newRow("bracket in a value") << "color: "
                                        << "[";
    QTest::newRow("bracket in the selector") << ".alpha"
                                             << "[href";
    QTest::newRow("declaration without a name") << "margin: 1px;"
                                                << ": x;";
}

void tst_CodeEditorView::textThatFormsNoRuleStaysInTheModel()
{
    QFETCH(QString, after);
    QFETCH(QString, typed);
    Fixture f(QStringLiteral(".alpha { color: red; margin: 1px; padding: 2px; }"));
    const QString shown = f.view.text();
    f.moveCaret(shown.indexOf(after) + after.size());
    f.type(typed);
    QTRY_COMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));

    // The text the model gives back, on leaving the tab or saving, holds
    // every declaration and what was typed.
    const QString saved = f.file->generateCSS();
    for (const QString &kept : {QStringLiteral("margin: 1px"), QStringLiteral("padding: 2px"), typed.trimmed()})
        QVERIFY2(saved.contains(kept), qPrintable(saved));
    QCOMPARE(test::roundTrip(saved), saved);
    QCOMPARE(saved.count(u'['), saved.count(u']'));

    // Shown again, the code shows it.
    CodeEditorView again;
    canvas::CodeCursorBridge bridge;
    again.setInputs({f.file, nullptr, std::nullopt, std::nullopt, &bridge});
    QCOMPARE(again.text(), saved);
}

void tst_CodeEditorView::textIsReadWithoutNormalising()
{
    Fixture f(QStringLiteral(".a { x: y; }"));
    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    // A no-break space and a thin space, as typed.
    f.type(QStringLiteral("\u00a0z\u2009w"));
    QTRY_COMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y\u00a0z\u2009w"));
}

void tst_CodeEditorView::switchingFilesWritesEachIntoItsOwn()
{
    Fixture f(TwoRules);
    const auto other = fileOf(QStringLiteral(".other { q: r; }"), QStringLiteral("other.css"));
    const QString otherText = other->generateCSS();

    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    f.type(QStringLiteral("1"));
    // Switched in the same turn as the keystroke: the edit still goes into
    // the file it was typed in.
    f.view.setInputs({other, nullptr, std::nullopt, std::nullopt, &f.bridge});
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y1"));
    QCOMPARE(f.view.text(), otherText);
    QVERIFY(!f.view.textEdit()->document()->isUndoAvailable());

    f.view.textEdit()->setFocus();
    f.moveCaret(f.view.text().indexOf(u"r;") + 1);
    f.type(QStringLiteral("2"));
    QTRY_COMPARE(other->rulesets()[0]->properties()[0].value, QStringLiteral("r2"));
    QCOMPARE(f.file->rulesets().size(), 2);
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y1"));
    QCOMPARE(f.bridge.rulesetAndPropAtCursor().rulesetId, other->rulesets()[0]->id());
}

void tst_CodeEditorView::modelChangesFromElsewhereReplaceTheText()
{
    Fixture f(TwoRules);
    f.view.textEdit()->clearFocus();
    f.file->rulesets()[1]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("v"); });
    f.file->markChanged();
    QTRY_COMPARE(f.view.text(), QString(TwoRules).replace(QStringLiteral("z: w;"), QStringLiteral("z: v;")));

    // A revert throws away what is being typed, too: the text shows the
    // file as read.
    f.view.textEdit()->setFocus();
    f.moveCaret(1);
    f.type(QStringLiteral("a"));
    QTRY_COMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".aa"));
    f.type(QStringLiteral("b"));
    f.file->revert();
    QTRY_COMPARE(f.view.text(), TwoRules);
    QCOMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".a"));
}

void tst_CodeEditorView::anEditAfterAChangeElsewhereTakesTheWholeText_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("the file announced the change") << true;
    QTest::newRow("before the file announces it") << false;
}

void tst_CodeEditorView::anEditAfterAChangeElsewhereTakesTheWholeText()
{
    QFETCH(bool, announced);

    // While the user types here, another view writes a rule far from the
    // edit: the next edit puts the text's own value back there too, as the
    // text is what the user sees and edits.
    Fixture f(TwoRules);
    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    f.type(QStringLiteral("1"));
    f.view.applyPendingEdit();
    f.file->rulesets()[1]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("v"); });
    f.file->markChanged();
    if (announced)
        QTRY_VERIFY(f.file->hasUnsavedChanges());
    f.type(QStringLiteral("2"));
    f.view.applyPendingEdit();
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y12"));
    QCOMPARE(f.file->rulesets()[1]->properties()[0].value, QStringLiteral("w"));
    QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
}

void tst_CodeEditorView::caretJumpsToTheSelectedRuleset()
{
    const auto file = fileOf(QStringLiteral(".a { x: y; }\n.b { &:hover { z: w; } }"));
    canvas::CodeCursorBridge bridge;
    CodeEditorView view;
    view.show();
    const auto hover = file->rulesets()[2];
    view.setInputs({file, hover, std::nullopt, std::nullopt, &bridge});
    const qsizetype header = view.text().indexOf(u"&:hover");
    QTRY_COMPARE(view.textEdit()->textCursor().position(), int(header));
    QCOMPARE(bridge.rulesetAndPropAtCursor(), (canvas::CodeCaretPlace{hover->id(), std::nullopt}));
}

void tst_CodeEditorView::caretJumpsToTheVariable()
{
    const auto file = fileOf(QStringLiteral(":root { --a: 1; --brand: red; }\n.b { x: y; }"));
    canvas::CodeCursorBridge bridge;
    CodeEditorView view;
    view.show();
    const auto root = file->rulesets()[0];
    const auto brand = root->properties()[1];
    // The variable wins over the selected ruleset.
    view.setInputs({file, file->rulesets()[1], root->id(), brand.id, &bridge});
    const qsizetype line = view.text().indexOf(u"    --brand");
    QTRY_COMPARE(view.textEdit()->textCursor().position(), int(line));
    QCOMPARE(bridge.rulesetAndPropAtCursor(), (canvas::CodeCaretPlace{root->id(), brand.id}));
}

void tst_CodeEditorView::bridgeReadsTheCaretAndClearsUndo()
{
    canvas::CodeCursorBridge bridge;
    const auto file = fileOf(TwoRules);
    {
        CodeEditorView view;
        view.show();
        view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        view.textEdit()->setFocus();
        QTextCursor cursor = view.textEdit()->textCursor();
        cursor.setPosition(int(view.text().indexOf(u"z:")));
        view.textEdit()->setTextCursor(cursor);
        test::typeInto(view.textEdit(), QStringLiteral("q"));
        // Read in the same turn as the keystroke: the edit is merged first,
        // and the ids are those after it.
        const canvas::CodeCaretPlace place = bridge.rulesetAndPropAtCursor();
        QCOMPARE(place.rulesetId, file->rulesets()[1]->id());
        QCOMPARE(place.propertyId, file->rulesets()[1]->properties()[0].id);
        QCOMPARE(file->rulesets()[1]->properties()[0].name, QStringLiteral("qz"));

        QVERIFY(view.textEdit()->document()->isUndoAvailable());
        bridge.clearUndoHistory();
        QVERIFY(!view.textEdit()->document()->isUndoAvailable());
    }
    QVERIFY(!bridge.isLinked());
    QCOMPARE(bridge.rulesetAndPropAtCursor(), canvas::CodeCaretPlace());
}

void tst_CodeEditorView::gutterWidth_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("digits");
    QTest::newRow("empty text") << 0 << 1;
    QTest::newRow("one line") << 1 << 1;
    QTest::newRow("nine lines") << 9 << 1;
    QTest::newRow("ten lines") << 10 << 2;
    QTest::newRow("a hundred thousand lines") << 100000 << 6;
}

void tst_CodeEditorView::gutterWidth()
{
    QFETCH(int, lines);
    QFETCH(int, digits);
    CodeTextEdit edit;
    const QFontMetrics metrics(edit.numberFont());
    const int width = CodeTextEdit::gutterWidthFor(lines, metrics);
    // At least 40, and room for the widest number with 8 pixels each side.
    QCOMPARE(width, qMax(40, metrics.horizontalAdvance(QString(digits, u'8')) + 16));
    QVERIFY(width >= metrics.horizontalAdvance(QString::number(qMax(1, lines))) + 16);
}

void tst_CodeEditorView::gutterGrowsWithTheLineCount()
{
    CodeTextEdit edit;
    edit.resize(400, 300);
    edit.show();
    const int narrow = edit.gutterWidth();
    QCOMPARE(narrow, 40);
    edit.setPlainText(QString(99999, u'\n'));
    QVERIFY(edit.gutterWidth() > narrow);
    QCOMPARE(edit.gutterWidth(), CodeTextEdit::gutterWidthFor(100000, QFontMetrics(edit.numberFont())));
    QCOMPARE(edit.viewport()->geometry().left(), edit.gutterWidth());
}

void tst_CodeEditorView::coloursFollowTheAppearance()
{
    Fixture f(QStringLiteral(".a { x: y; }"));
    const auto selectorColour = [&] {
        const QTextBlock block = f.view.textEdit()->document()->firstBlock();
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.start == 0)
                return range.format.foreground().color();
        }
        return QColor();
    };
    QTRY_COMPARE(selectorColour(), code::colorOf(code::CodeColorRole::Selector, code::CodeAppearance::Light));

    QPalette dark = f.view.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    f.view.setPalette(dark);
    QTRY_COMPARE(selectorColour(), code::colorOf(code::CodeColorRole::Selector, code::CodeAppearance::Dark));
}

void tst_CodeEditorView::linesAreColouredWhenTheyComeIntoView()
{
    Fixture f(numberedRules(3000));
    QTextDocument *document = f.view.textEdit()->document();
    const QTextBlock top = document->firstBlock();
    QTRY_VERIFY(code::CodeHighlighter::isColored(top));
    // Far below the view: plain until it is scrolled to.
    const QTextBlock bottom = document->lastBlock().previous();
    QVERIFY(!code::CodeHighlighter::isColored(bottom));
    f.moveCaret(f.view.text().size() - 1);
    f.view.textEdit()->ensureCursorVisible();
    QTRY_VERIFY(f.view.knowsPlaces());
    QTRY_VERIFY(code::CodeHighlighter::isColored(bottom));
    QVERIFY(!bottom.layout()->formats().isEmpty());
    // Colouring changes no character: nothing is parsed again.
    QVERIFY(f.view.knowsPlaces());
}

void tst_CodeEditorView::linesScrolledIntoViewAreColouredBeforeTheyArePainted()
{
    CodeTextEdit edit;
    edit.resize(500, 300);
    edit.setPlainText(numberedRules(3000));
    code::CodeHighlighter highlighter(&edit, code::CodeAppearance::Light);
    edit.show();
    QTextDocument *document = edit.document();
    QTRY_VERIFY(code::CodeHighlighter::isColored(document->firstBlock()));

    // Scrolled and painted at once, with no turn of the event loop between:
    // the paint itself finds the new lines coloured.
    edit.verticalScrollBar()->setValue(1500);
    edit.viewport()->repaint();
    const auto [first, last] = edit.visibleBlocks();
    QVERIFY(first > 1000);
    for (int number = first; number <= last; ++number) {
        const QTextBlock block = document->findBlockByNumber(number);
        QVERIFY2(code::CodeHighlighter::isColored(block), qPrintable(block.text()));
        QVERIFY2(colouredAsItReads(block, false), qPrintable(block.text()));
    }
    // Lines that were never in view have no colours.
    QVERIFY(!code::CodeHighlighter::isColored(document->findBlockByNumber(1000)));
    QVERIFY(!code::CodeHighlighter::isColored(document->findBlockByNumber(2900)));

    // A comment opened far above the view reaches the lines in view (the
    // space between ";" and "}" is all that no later rule colours), also
    // without a blinking caret that would repaint the view anyway.
    edit.clearFocus();
    QTextCursor(document).insertText(QStringLiteral("/*"));
    const QTextBlock inView = document->findBlockByNumber(first + 1);
    const int spaceBeforeBrace = int(inView.text().indexOf(u"; }")) + 1;
    QTRY_COMPARE(colourAt(inView, spaceBeforeBrace),
                 code::colorOf(code::CodeColorRole::Comment, code::CodeAppearance::Light));
    QVERIFY(colouredAsItReads(inView, true));
}

void tst_CodeEditorView::codeReadsLeftToRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("viewDirection");
    QTest::newRow("Hebrew selector") << QStringLiteral(".כפתור {\n  color: red;\n}\n") << Qt::LeftToRight;
    QTest::newRow("Arabic selector") << QStringLiteral(".زر {\n  color: red;\n}\n") << Qt::LeftToRight;
    QTest::newRow("in a right-to-left application") << QStringLiteral(".a { content: \"שלום\"; }\n") << Qt::RightToLeft;
}

void tst_CodeEditorView::codeReadsLeftToRight()
{
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, viewDirection);
    QWidget window;
    window.setLayoutDirection(viewDirection);
    auto *edit = new CodeTextEdit(&window);
    edit->resize(500, 300);
    edit->setPlainText(text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each line as typed: its first character at the left, the next to its
    // right.
    const auto caretX = [edit](int position) {
        QTextCursor cursor(edit->document());
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
        return edit->cursorRect().x();
    };
    QVERIFY2(caretX(0) < caretX(1), qPrintable(QStringLiteral("%1, %2").arg(caretX(0)).arg(caretX(1))));
    QVERIFY(caretX(1) < caretX(2));
    QVERIFY(caretX(0) < edit->viewport()->width() / 4);
}

void tst_CodeEditorView::editsRecolourTheLinesTheyAffect_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line"); // where the edit starts
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("checkedLine"); // a line the edit does not touch
    QTest::addColumn<int>("checkedColumn");
    QTest::addColumn<int>("role"); // its colour there afterwards

    // Inside a comment, what no later rule colours takes the comment colour.
    const QString rules = QStringLiteral(".a {\n    x: y;\n}\nloose words\n");
    QTest::newRow("comment opened above")
        << rules << 0 << 0 << 0 << "/*" << 3 << 0 << int(code::CodeColorRole::Comment);
    QTest::newRow("comment closed above")
        << QStringLiteral("/*\n.a {\n}\n") << 0 << 2 << 0 << " */" << 1 << 0 << int(code::CodeColorRole::Selector);
    QTest::newRow("next line begins the block")
        << QStringLiteral(".a\n.b\n") << 1 << 0 << 0 << "{" << 0 << 0 << int(code::CodeColorRole::Selector);
    QTest::newRow("next line no longer begins the block")
        << QStringLiteral(".a\n{\n}\n") << 1 << 0 << 1 << "" << 0 << 0 << int(code::CodeColorRole::Plain);
    QTest::newRow("code under a comment left open")
        << rules << 0 << 0 << 0 << "/*" << 1 << 4 << int(code::CodeColorRole::Comment);
    QTest::newRow("selector list reaches its brace two lines down")
        << QStringLiteral(".a,\n.b,\n.c\n") << 2 << 2 << 0 << " {" << 0 << 0 << int(code::CodeColorRole::Selector);
    QTest::newRow("line break typed in a rule") << QStringLiteral(".a { x: y; }\n") << 0 << 4 << 0 << "\n"
                                                << 1 << 1 << int(code::CodeColorRole::PropertyName);
}

void tst_CodeEditorView::editsRecolourTheLinesTheyAffect()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(int, checkedLine);
    QFETCH(int, checkedColumn);
    QFETCH(int, role);

    CodeTextEdit edit;
    edit.resize(500, 300);
    edit.setPlainText(text);
    code::CodeHighlighter highlighter(&edit, code::CodeAppearance::Light);
    edit.show();
    QTextDocument *document = edit.document();
    QTRY_VERIFY(code::CodeHighlighter::isColored(document->findBlockByNumber(checkedLine)));

    QTextCursor cursor(document);
    cursor.setPosition(document->findBlockByNumber(line).position() + column);
    cursor.setPosition(cursor.position() + removed, QTextCursor::KeepAnchor);
    cursor.insertText(inserted);
    const QColor expected = code::colorOf(code::CodeColorRole(role), code::CodeAppearance::Light);
    QTRY_COMPARE(colourAt(document->findBlockByNumber(checkedLine), checkedColumn), expected);
    // Every line in view reads as its text says.
    const auto [first, last] = edit.visibleBlocks();
    bool inComment = false;
    for (QTextBlock block = document->firstBlock(); block.isValid() && block.blockNumber() <= last;
         block = block.next()) {
        if (block.blockNumber() >= first)
            QVERIFY2(colouredAsItReads(block, inComment), qPrintable(block.text()));
        inComment = code::colorLine(block.text(), {inComment, false, false, false}).endsInComment;
    }
}

void tst_CodeEditorView::slowParsesWaitButNothingCanReadAStaleModel()
{
    // Large enough for reading the whole text to count as slow (an edit that
    // has to be read whole after one waits for a pause); whether an edit
    // waits or not, nothing reads the model before it is merged.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    Fixture f(text);
    const auto first = f.file->rulesets()[0];
    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    f.type(QStringLiteral("1"));
    f.view.applyPendingEdit();
    QCOMPARE(first->properties()[0].value, QStringLiteral("y1"));

    // A key with Ctrl (Save, Undo, Quit…) merges what was typed first.
    f.type(QStringLiteral("2"));
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(f.view.textEdit(), &shortcut);
    QCOMPARE(first->properties()[0].value, QStringLiteral("y12"));

    // So does the focus leaving the text.
    f.type(QStringLiteral("3"));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(f.view.textEdit(), &focusOut);
    QCOMPARE(first->properties()[0].value, QStringLiteral("y123"));

    // And a pause in typing.
    f.view.textEdit()->setFocus();
    f.type(QStringLiteral("4"));
    QTRY_COMPARE(first->properties()[0].value, QStringLiteral("y1234"));
}

void tst_CodeEditorView::placesAreFoundInTheBackground()
{
    Fixture f(TwoRules);
    QTRY_VERIFY(f.view.knowsPlaces());
    f.moveCaret(f.view.text().indexOf(u"z:"));
    QCOMPARE(f.bridge.rulesetAndPropAtCursor(),
             (canvas::CodeCaretPlace{f.file->rulesets()[1]->id(), f.file->rulesets()[1]->properties()[0].id}));
}

void tst_CodeEditorView::theFirstEditOfAShownTextIsReadInItsPiece_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("writeMeanwhile");
    QTest::addColumn<bool>("inPiece");
    const QString nested =
        QStringLiteral("/* h */\n.a { x: y }\n@media print { .m { p: q } }\n"
                       ".b { z: w; &:hover { v: u } }\n@font-face { font-family: F }\n.a { r: s }\n");
    QTest::newRow("rules read back as the model") << nested << false << true;
    QTest::newRow("model written before the reading lands") << nested << true << false;
}

void tst_CodeEditorView::theFirstEditOfAShownTextIsReadInItsPiece()
{
    // The background reading of a text generated from the model lets the
    // first edit be read in its piece; the model ends up as the whole text
    // read again would make it either way.
    QFETCH(QString, text);
    QFETCH(bool, writeMeanwhile);
    QFETCH(bool, inPiece);
    Fixture f(text);
    if (writeMeanwhile) {
        const model::CSSRulesetPtr first = f.file->rulesets().first();
        first->setSelector(first->selector());
    }
    QTRY_VERIFY(f.view.knowsPlaces());
    QCOMPARE(f.view.readsNextEditInItsPiece(), inPiece);
    f.moveCaret(f.view.text().indexOf(u"z: w"));
    f.type(QStringLiteral("q: 1; "));
    f.view.applyPendingEdit();
    QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    QVERIFY(f.view.readsNextEditInItsPiece());
    // The caret's places followed the edit: leaving the tab reads nothing again.
    QVERIFY(f.view.knowsPlaces());
}

void tst_CodeEditorView::aLargeTextArrivesWhileTheEventLoopTurns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("documentChangesIt");
    QTest::newRow("rules") << manyRules(150) << false;
    // Line breaks the document makes its own: the text shown is the one the
    // document holds, and the shadow agrees with it piece by piece.
    QTest::newRow("carriage returns in comments")
        << QStringLiteral("/* a\r\nb\rc */\n") + manyRules(150) + QStringLiteral("/* \u2029 */\n.z { x: y; }\n")
        << true;
}

void tst_CodeEditorView::aLargeTextArrivesWhileTheEventLoopTurns()
{
    QFETCH(QString, text);
    QFETCH(bool, documentChangesIt);
    const SmallPieces pieces;
    Fixture f(text);
    QVERIFY(f.view.isLoading());
    const QString expected = code::documentTextOf(f.file->generateCSS()).text;
    QCOMPARE(expected != f.file->generateCSS(), documentChangesIt);

    // A timer of the window's own keeps firing between the pieces, and what
    // is shown at each turn is the start of the text.
    int turns = 0;
    bool prefixes = true;
    bool progressShown = false;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (!f.view.isLoading())
            return;
        ++turns;
        prefixes = prefixes && expected.startsWith(f.view.text());
        progressShown = progressShown || f.view.findChild<QProgressBar *>()->isVisible();
    });
    ticker.start(0);
    QTRY_VERIFY(!f.view.isLoading());
    QVERIFY2(turns > 20, qPrintable(QString::number(turns)));
    QVERIFY(prefixes);
    QVERIFY(progressShown);
    QVERIFY(!f.view.findChild<QProgressBar *>()->isVisible());

    QCOMPARE(f.view.text(), expected);
    QCOMPARE(f.view.textEdit()->document()->blockCount(), int(expected.count(u'\n')) + 1);
    // Filling left nothing to undo, and the model is as it was.
    QVERIFY(!f.view.textEdit()->document()->isUndoAvailable());
    QVERIFY(!f.file->hasUnsavedChanges());
    // The gutter was as wide as the whole text needs from the start.
    QCOMPARE(
        f.view.textEdit()->gutterWidth(),
        CodeTextEdit::gutterWidthFor(int(expected.count(u'\n')) + 1, QFontMetrics(f.view.textEdit()->numberFont())));
}

void tst_CodeEditorView::editsWhileTheTextArrivesAndAfterReachTheModel()
{
    // What is typed in the part that arrived goes into the model as soon as
    // any edit does, and the rest arrives after it: in the first line, at
    // the end of what is in (the next piece follows what was typed there),
    // and once all is in.
    const SmallPieces pieces;
    Fixture f(manyRules(200));
    QString expected = f.file->generateCSS();
    QVERIFY(f.view.isLoading());
    f.moveCaret(f.view.text().indexOf(u"y0;") + 2);
    f.type(QStringLiteral("5"));
    expected.insert(expected.indexOf(u"y0;") + 2, u'5');
    f.view.applyPendingEdit();
    QCOMPARE(f.file->rulesets().first()->properties()[0].value, QStringLiteral("y05"));

    turnOnce();
    const qsizetype end = f.view.text().size();
    f.moveCaret(end);
    // What arrives next comes after the caret, which stays where it was put.
    turnOnce();
    QVERIFY(f.view.isLoading());
    QVERIFY(f.view.text().size() > end);
    QCOMPARE(f.view.textEdit()->textCursor().position(), int(end));
    f.type(QStringLiteral("/* typed at the end */"));
    expected.insert(end, QStringLiteral("/* typed at the end */"));
    QTRY_VERIFY(!f.view.isLoading());
    QCOMPARE(f.view.text(), expected);
    QTRY_COMPARE(test::dump(*f.file), test::parseAndDump(expected));

    const model::CSSRulesetPtr last = f.file->rulesets().last();
    f.moveCaret(f.view.text().lastIndexOf(u"w;") + 1);
    f.type(QStringLiteral("ide"));
    QTRY_COMPARE(last->properties()[1].value, QStringLiteral("wide"));
    QCOMPARE(f.file->rulesets().last(), last);
    QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    QTRY_VERIFY(f.file->hasUnsavedChanges());
    // Typing once all is in is a step to undo in the text.
    QVERIFY(f.view.textEdit()->document()->isUndoAvailable());
}

void tst_CodeEditorView::whatHappensWhileTheTextArrives_data()
{
    QTest::addColumn<bool>("changeTheModel");
    QTest::addColumn<bool>("selectTheLastRuleset");
    QTest::newRow("a change of the model starts the text again") << true << false;
    QTest::newRow("a caret jump past the text in") << false << true;
}

void tst_CodeEditorView::whatHappensWhileTheTextArrives()
{
    QFETCH(bool, changeTheModel);
    QFETCH(bool, selectTheLastRuleset);
    const SmallPieces pieces;
    canvas::CodeCursorBridge bridge;
    const auto file = fileOf(manyRules(200));
    const model::CSSRulesetPtr last = file->rulesets().last();
    CodeEditorView view;
    view.resize(600, 400);
    view.show();
    view.setInputs({file, selectTheLastRuleset ? last : nullptr, std::nullopt, std::nullopt, &bridge});
    QVERIFY(view.isLoading());
    int fewestLines = std::numeric_limits<int>::max();
    if (changeTheModel) {
        while (view.isLoading() && view.textEdit()->document()->blockCount() <= 100)
            turnOnce();
        QVERIFY(view.isLoading());
        connect(view.textEdit()->document(), &QTextDocument::blockCountChanged, this,
                [&fewestLines](int lines) { fewestLines = qMin(fewestLines, lines); });
        last->setSelector(QStringLiteral(".changed"));
        file->markChanged();
    }
    QTRY_VERIFY(!view.isLoading());
    if (changeTheModel)
        QVERIFY2(fewestLines < 100, qPrintable(QString::number(fewestLines)));
    QCOMPARE(view.text(), file->generateCSS());
    QCOMPARE(test::dump(*file), test::parseAndDump(view.text()));
    if (selectTheLastRuleset) {
        const qsizetype header = view.text().indexOf(u".r199 {");
        QTRY_COMPARE(view.textEdit()->textCursor().position(), int(header));
        QCOMPARE(bridge.rulesetAndPropAtCursor(), (canvas::CodeCaretPlace{last->id(), std::nullopt}));
    }
}

QTEST_MAIN(tst_CodeEditorView)
#include "tst_codeeditorview.moc"
