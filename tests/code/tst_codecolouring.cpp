/*
 * Checks a text view that colours CSS line by line and numbers its lines in a gutter. The tests
 * build a window around a text, edit, scroll or restyle it, then compare the view's colours with
 * what a separate pass over the stored text gives. Colours can arrive after an edit or a scroll,
 * so checks that depend on them mostly wait in a QTRY macro, which keeps the event loop turning;
 * checks made without waiting test what must hold at once. What a line means can depend on the
 * lines before it, such as an open comment, and on those after it, such as the brace that ends a
 * selector list, so many cases edit one line and check another.
 */
#include "CodeTextViewFixture.h"

// Qt Test runs each private slot as a test and pairs a slot named like another plus "_data" with
// it, running the test once for each row. Renaming one of a pair without the other breaks that
// link.
class tst_CodeColouring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gutterWidth_data();
    void gutterWidth();
    void theEmptyLastLineHasNoNumber_data();
    void theEmptyLastLineHasNoNumber();
    void onlyLinesInViewAreLaidOut();
    void shownColoursFollowEdits_data();
    void shownColoursFollowEdits();
    void gutterGrowsWithTheLineCount();
    void coloursFollowTheAppearance();
    void linesScrolledIntoViewAreColouredBeforeTheyArePainted();
    void editsRecolourTheLinesTheyAffect_data();
    void editsRecolourTheLinesTheyAffect();
    void stringsAreColouredAsCssReadsThem_data();
    void stringsAreColouredAsCssReadsThem();
};

namespace {

// Whether every line in view is shown with colours.
bool allInViewShown(const CodeTextView *view)
{
    const auto [first, last] = view->visibleLines();
    for (qsizetype line = first; line <= last; ++line) {
        // Only a missing result fails here. A line that has been coloured but holds no spans, such
        // as an empty one, still counts as shown.
        if (!view->shownColors(line))
            return false;
    }
    return true;
}

} // namespace

void tst_CodeColouring::gutterWidth_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("digits");
    // An empty text still has one line to number, so zero lines needs the same single digit as one
    // line.
    QTest::newRow("empty text") << 0 << 1;
    QTest::newRow("one line") << 1 << 1;
    QTest::newRow("nine lines") << 9 << 1;
    QTest::newRow("ten lines") << 10 << 2;
    QTest::newRow("a hundred thousand lines") << 100000 << 6;
}

void tst_CodeColouring::gutterWidth()
{
    QFETCH(int, lines);
    QFETCH(int, digits);
    CodeTextView view;
    const QFontMetrics metrics(view.numberFont());
    const int width = CodeTextView::gutterWidthFor(lines, metrics);
    // At least 40, and room for the widest number with 8 pixels each side.
    QCOMPARE(width, qMax(40, metrics.horizontalAdvance(QString(digits, u'8')) + 16));
    // Checks the real number as well as the row of eights: 100000 must fit, not just "888888". The
    // qMax turns a count of 0 into the number 1.
    QVERIFY(width >= metrics.horizontalAdvance(QString::number(qMax(1, lines))) + 16);
}

void tst_CodeColouring::theEmptyLastLineHasNoNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<bool>>("numbered");
    QTest::newRow("a final line break") << "a\n" << QList<bool>{true, false};
    QTest::newRow("no final line break") << "a\nb" << QList<bool>{true, true};
    QTest::newRow("an empty line inside") << "a\n\nb" << QList<bool>{true, true, true};
    // The last line goes unnumbered only when it is empty and follows a line break. The single
    // line of an empty text keeps its number.
    QTest::newRow("an empty text") << "" << QList<bool>{true};
}

void tst_CodeColouring::theEmptyLastLineHasNoNumber()
{
    QFETCH(QString, text);
    QFETCH(QList<bool>, numbered);
    Window w(text);
    auto *gutter = w.view->findChild<QWidget *>(QStringLiteral("lineNumbers"));
    QVERIFY(gutter);
    QCOMPARE(gutter->width(), w.view->gutterWidth());
    const QImage image = gutter->grab().toImage();
    const QColor base = w.view->palette().color(QPalette::Base);
    const int lineHeight = w.view->caretRect(0).height();
    const int top = w.view->caretRect(0).top();
    // Ink left of the separator in each line's row.
    const auto inked = [&](int row) {
        const qreal ratio = image.devicePixelRatio();
        for (int y = int((top + row * lineHeight) * ratio); y < int((top + (row + 1) * lineHeight) * ratio); ++y) {
            for (int x = 0; x < int((gutter->width() - 2) * ratio); ++x) {
                if (image.pixelColor(x, y) != base)
                    return true;
            }
        }
        return false;
    };
    for (int row = 0; row < numbered.size(); ++row)
        QCOMPARE(inked(row), numbered[row]);
}

void tst_CodeColouring::onlyLinesInViewAreLaidOut()
{
    Window w(QStringLiteral("/* open\n") + numberedLines(3000));
    QTRY_VERIFY(w.view->shownColors(1));
    const auto [first, last] = w.view->visibleLines();
    QCOMPARE(first, 0);
    QVERIFY(last > 5 && last < 100);
    QVERIFY(!w.view->shownColors(2000));
    QVERIFY(!w.view->shownColors(last + 100));

    // A line far below, in the comment opened at the top.
    w.view->verticalScrollBar()->setValue(2000);
    QCOMPARE(w.view->firstVisibleLine(), 2000);
    QTRY_VERIFY(w.view->shownColors(2000));
    const QList<ColoredSpan> spans = *w.view->shownColors(2000);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.first().role, CodeColorRole::Comment);
    // One span as long as the line means that the comment covers it from end to end.
    QCOMPARE(spans.first().length, w.view->store().lineLength(2000));
    // The lines left behind are let go.
    QVERIFY(!w.view->shownColors(1));

    // Closing the comment at the top recolours what is shown.
    w.view->replaceText(7, 0, QStringLiteral(" */"));
    // Checked with no wait: the edit itself must drop the outdated colours, and the new ones may
    // come later.
    QVERIFY(!w.view->shownColors(2000));
    QTRY_VERIFY(w.view->shownColors(2000));
    QCOMPARE(w.view->shownColors(2000)->first().role, CodeColorRole::Selector);
}

void tst_CodeColouring::shownColoursFollowEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("script");

    const QString rules = QStringLiteral(".a {\n    x: y;\n}\n.b { z: w; }\n");
    QTest::newRow("typing in a value") << rules << 13 << "zz";
    QTest::newRow("opening a comment above") << rules << 0 << "/*";
    QTest::newRow("closing it again") << QStringLiteral("/*") + rules << 2 << "*/";
    QTest::newRow("a line break splits a selector") << rules << 2 << "\n";
    QTest::newRow("joining lines") << rules << 5 << "##";
    QTest::newRow("a brace typed after a selector list") << QStringLiteral(".a,\n.b\n") << 8 << "{";
    // Whether a line is part of a selector depends on the lines after it
    // only when it has no ";", "{" or "}" of its own: an edit below it, or
    // one that takes its last ";" away, must still reach its colours.
    QTest::newRow("a semicolon typed before the brace below a selector list")
        << QStringLiteral(".a,\n.b {\n}\n") << 6 << ";";
    QTest::newRow("a selector list's brace taken away") << QStringLiteral(".a,\n.b {\n}\n") << 8 << "#";
    QTest::newRow("a line's semicolon taken away above a brace") << QStringLiteral(".c;\n.d {\n}\n") << 3 << "#";
    QTest::newRow("a semicolon typed at the end of a selector list's line")
        << QStringLiteral(".a,\n.b {\n}\n") << 3 << ";";
    QTest::newRow("a selector list's last line joined to its brace") << QStringLiteral(".a,\n.b\n{\n}\n") << 6 << "~";
}

void tst_CodeColouring::shownColoursFollowEdits()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, script);
    Window w(text);
    // The old colours must be in place before the edit; otherwise the test could not tell colours
    // that were updated from colours worked out for the first time.
    QTRY_VERIFY(allInViewShown(w.view));
    w.view->setSelection(caret, caret);
    w.play(script);
    QTRY_VERIFY(allInViewShown(w.view));
    // As a colouring of the whole text from its start reads every line, in
    // its whole context.
    LineColors fresh(&w.view->store());
    const auto [first, last] = w.view->visibleLines();
    // Makes sure that the view reaches the end of the text, so the loop below leaves out no line
    // under the edit.
    QCOMPARE(last, w.view->store().lineCount() - 1);
    for (qsizetype line = first; line <= last; ++line)
        QCOMPARE(*w.view->shownColors(line), colorLine(w.view->store().line(line), fresh.contextOf(line)).spans);
}

void tst_CodeColouring::gutterGrowsWithTheLineCount()
{
    Window w{QString()};
    const int narrow = w.view->gutterWidth();
    QCOMPARE(narrow, 40);
    // 99999 line breaks make 100000 lines, the last one empty. The width is expected to follow
    // that full count of six digits.
    w.view->replaceText(0, 0, QString(99999, u'\n'));
    QVERIFY(w.view->gutterWidth() > narrow);
    QCOMPARE(w.view->gutterWidth(), CodeTextView::gutterWidthFor(100000, QFontMetrics(w.view->numberFont())));
    // The viewport has to start where the gutter ends, at once after the edit, or the wider gutter
    // would cover text.
    QCOMPARE(w.view->viewport()->geometry().left(), w.view->gutterWidth());
}

void tst_CodeColouring::coloursFollowTheAppearance()
{
    Window w(QStringLiteral(".a { x: y; }"));
    const auto selectorColour = [&] {
        const auto spans = w.view->shownColors(0);
        if (!spans || spans->isEmpty() || spans->first().start != 0)
            return QColor();
        return colorOf(spans->first().role, w.view->appearance());
    };
    QTRY_COMPARE(selectorColour(), colorOf(CodeColorRole::Selector, CodeAppearance::Light));

    QPalette dark = w.view->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    // The spy has to exist before the palette is set, since it records only signals sent after it
    // was made. Changing three palette colours together must still give one signal.
    QSignalSpy changed(w.view, &CodeTextView::appearanceChanged);
    w.view->setPalette(dark);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(w.view->appearance(), CodeAppearance::Dark);
    QTRY_COMPARE(selectorColour(), colorOf(CodeColorRole::Selector, CodeAppearance::Dark));
}

void tst_CodeColouring::linesScrolledIntoViewAreColouredBeforeTheyArePainted()
{
    Window w(numberedLines(3000), QSize(500, 300));
    QTRY_VERIFY(w.view->shownColors(0));

    // Scrolled and painted at once, with no turn of the event loop between:
    // the paint itself colours the new lines.
    w.view->verticalScrollBar()->setValue(1500);
    // repaint() paints before it returns, unlike update(), which waits for the event loop. The
    // checks that follow therefore see what the paint itself left behind.
    w.view->viewport()->repaint();
    const auto [first, last] = w.view->visibleLines();
    QVERIFY(first > 1000);
    for (qsizetype line = first; line <= last; ++line)
        QVERIFY2(colouredAsItReads(w.view, line, OpenConstruct::None),
                 qPrintable(w.view->store().line(line).toString()));
    // Lines that were never in view have no colours.
    QVERIFY(!w.view->shownColors(1000));
    QVERIFY(!w.view->shownColors(2900));

    // A comment opened far above the view reaches the lines in view (the
    // space between ";" and "}" is all that no later rule colours), also
    // without the focus, with no blinking caret to repaint the view.
    w.before->setFocus();
    w.view->replaceText(0, 0, QStringLiteral("/*"));
    const qsizetype inView = first + 1;
    const qsizetype spaceBeforeBrace = w.view->store().line(inView).indexOf(u"; }") + 1;
    QTRY_COMPARE(colourAt(w.view, inView, spaceBeforeBrace), colorOf(CodeColorRole::Comment, CodeAppearance::Light));
    QVERIFY(colouredAsItReads(w.view, inView, OpenConstruct::Comment));
}

void tst_CodeColouring::editsRecolourTheLinesTheyAffect_data()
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
    QTest::newRow("comment opened above") << rules << 0 << 0 << 0 << "/*" << 3 << 0 << int(CodeColorRole::Comment);
    QTest::newRow("comment closed above")
        << QStringLiteral("/*\n.a {\n}\n") << 0 << 2 << 0 << " */" << 1 << 0 << int(CodeColorRole::Selector);
    QTest::newRow("next line begins the block")
        << QStringLiteral(".a\n.b\n") << 1 << 0 << 0 << "{" << 0 << 0 << int(CodeColorRole::Selector);
    QTest::newRow("next line no longer begins the block")
        << QStringLiteral(".a\n{\n}\n") << 1 << 0 << 1 << "" << 0 << 0 << int(CodeColorRole::Plain);
    QTest::newRow("code under a comment left open")
        << rules << 0 << 0 << 0 << "/*" << 1 << 4 << int(CodeColorRole::Comment);
    QTest::newRow("selector list reaches its brace two lines down")
        << QStringLiteral(".a,\n.b,\n.c\n") << 2 << 2 << 0 << " {" << 0 << 0 << int(CodeColorRole::Selector);
    QTest::newRow("line break typed in a rule") << QStringLiteral(".a { x: y; }\n") << 0 << 4 << 0 << "\n"
                                                << 1 << 1 << int(CodeColorRole::PropertyName);
    // A value's parenthesis left open swallows the declarations after it,
    // to the block's end.
    const QString grouped = QStringLiteral(".a {\n  x: f(1);\n  color: red;\n}\n.b {\n  margin: 0;\n}\n");
    QTest::newRow("a parenthesis opened above swallows the lines below")
        << grouped << 1 << 8 << 1 << "" << 2 << 2 << int(CodeColorRole::Value);
    QTest::newRow("the swallowing ends with the block")
        << grouped << 1 << 8 << 1 << "" << 5 << 2 << int(CodeColorRole::PropertyName);
    QTest::newRow("a parenthesis closed above gives the lines below back")
        << QStringLiteral(".a {\n  x: f(1;\n  color: red;\n}\n") << 1 << 8 << 0 << ")" << 2 << 2
        << int(CodeColorRole::PropertyName);
}

void tst_CodeColouring::editsRecolourTheLinesTheyAffect()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(int, checkedLine);
    QFETCH(int, checkedColumn);
    QFETCH(int, role);

    Window w(text, QSize(500, 300));
    QTRY_VERIFY(w.view->shownColors(checkedLine));
    // The edit is given as a line and column and turned into an offset with the line starts of the
    // old text.
    w.view->replaceText(w.view->store().lineStart(line) + column, removed, inserted);
    // Shown again (the edit dropped what it changed), with the new colour.
    QTRY_VERIFY(allInViewShown(w.view));
    QCOMPARE(colourAt(w.view, checkedLine, checkedColumn), colorOf(CodeColorRole(role), CodeAppearance::Light));
    // Every line in view reads as its text says, coloured line by line
    // from the top.
    const auto [first, last] = w.view->visibleLines();
    LineEnd before;
    for (qsizetype number = 0; number <= last; ++number) {
        const QStringView lineText = w.view->store().line(number);
        if (number >= first)
            QVERIFY2(colouredAsItReads(w.view, number, before), qPrintable(lineText.toString()));
        const LineColoring coloring = colorLine(lineText, contextAfter(w.view->store(), number, before));
        // Both the open construct and the open group pass to the next line. Without the group,
        // lines after an unclosed parenthesis would be read as fresh declarations.
        before = {coloring.open, coloring.group};
    }
}

void tst_CodeColouring::stringsAreColouredAsCssReadsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("at"); // the checked character: the first after this text
    QTest::addColumn<int>("role");

    const QString commentInString = QStringLiteral(".a { content: \"/*\"; }\n.b {\n  color: red;\n}\n");
    QTest::newRow("a comment opener in a string: the next rule is code")
        << commentInString << ".a { content: \"/*\"; }\n"
        << int(CodeColorRole::Selector);
    // The checked character is the first one on the next line, the indentation before "color", so
    // the property name's colour is expected to cover that space too.
    QTest::newRow("a comment opener in a string: its declarations are code") << commentInString << ".b {\n"
                                                                             << int(CodeColorRole::PropertyName);
    QTest::newRow("the opener itself is the string's")
        << commentInString << ".a { content: \"" << int(CodeColorRole::Value);
    const QString bracesInString = QStringLiteral(".a {\n  content: \"a { b; }\";\n  color: red;\n}\n");
    QTest::newRow("a brace in a string is the string's")
        << bracesInString << "content: \"a " << int(CodeColorRole::Value);
    QTest::newRow("a semicolon in a string is the string's")
        << bracesInString << "content: \"a { b" << int(CodeColorRole::Value);
    QTest::newRow("the declaration after braces in a string") << bracesInString << "\";\n"
                                                              << int(CodeColorRole::PropertyName);
    const QString carried = QStringLiteral(".a {\n  content: \"x\\\ny; /*\";\n  color: red;\n}\n");
    QTest::newRow("a string carried over an escaped line break") << carried << "\ny; " << int(CodeColorRole::Value);
    QTest::newRow("code after a carried string") << carried << "/*\";\n" << int(CodeColorRole::PropertyName);
    QTest::newRow("an unclosed string ends with its line")
        << QStringLiteral(".a {\n  content: \"open /*\n  color: red;\n}\n") << "open /*\n"
        << int(CodeColorRole::PropertyName);
    const QString commentInUrl = QStringLiteral(".a { background: url(x/*y.png); }\n.b {\n  color: red;\n}\n");
    QTest::newRow("a comment opener in an unquoted url: the next rule is code")
        << commentInUrl << ".a { background: url(x/*y.png); }\n"
        << int(CodeColorRole::Selector);
    QTest::newRow("a comment opener in an unquoted url is the url's")
        << commentInUrl << ".a { background: url(x" << int(CodeColorRole::Value);
    QTest::newRow("a quote in a comment opens no string")
        << QStringLiteral("/* it's */\n.b {\n  color: red;\n}\n") << "*/\n"
        << int(CodeColorRole::Selector);
}

void tst_CodeColouring::stringsAreColouredAsCssReadsThem()
{
    QFETCH(QString, text);
    QFETCH(QString, at);
    QFETCH(int, role);

    Window w(text, QSize(500, 300));
    // The first match counts, so the text in "at" must not occur earlier than the place meant.
    const qsizetype position = text.indexOf(at) + at.size();
    // When "at" is not found, indexOf gives -1 and the position falls one short of its size, which
    // fails here instead of checking an unrelated character.
    QVERIFY(position >= at.size());
    const qsizetype line = w.view->store().lineAt(position);
    QTRY_VERIFY(w.view->shownColors(line));
    QCOMPARE(colourAt(w.view, line, position - w.view->store().lineStart(line)),
             colorOf(CodeColorRole(role), CodeAppearance::Light));
    // Every line reads as its text says, line by line.
    OpenConstruct open = OpenConstruct::None;
    for (qsizetype number = 0; number < w.view->store().lineCount(); ++number) {
        // Lines out of view have no colours, so each sample text must be short enough to fit the
        // window whole.
        QTRY_VERIFY(w.view->shownColors(number));
        QVERIFY2(colouredAsItReads(w.view, number, open), qPrintable(w.view->store().line(number).toString()));
        open = openAfter(w.view->store().line(number), open);
    }
}

// Supplies main() with an application object, which widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_CodeColouring)
#include "tst_codecolouring.moc"
