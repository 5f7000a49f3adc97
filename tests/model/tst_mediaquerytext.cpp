/*
 * Pins down, row by row, how normalizeMediaQuery rewrites a typed condition and what
 * stripOuterParens takes off a stored one. Qt Test calls each _data slot first, then runs the slot
 * of the same name once per row, so a row is an input beside the exact text expected back. The
 * rows share no state and can be added or reordered freely. Many hold malformed input, because
 * unbalanced parentheses and empty parts must come out in a fixed form too.
 */
#include "model/MediaQueryText.h"

#include <QTest>

// The canonical form in which the canvas and the property panel store a
// typed media condition, and the form in which they show a stored one.
class tst_MediaQueryText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data();
    void normalize();
    void stripOuterParens_data();
    void stripOuterParens();
};

void tst_MediaQueryText::normalize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("empty") << u""_qs << u""_qs;
    QTest::newRow("spaces and tabs only") << u"  \t "_qs << u""_qs;
    QTest::newRow("bare feature is wrapped") << u"max-width: 600px"_qs << u"(max-width: 600px)"_qs;
    QTest::newRow("already in parentheses") << u"(max-width: 768px)"_qs << u"(max-width: 768px)"_qs;
    QTest::newRow("a media type stays") << u"screen"_qs << u"screen"_qs;
    QTest::newRow("trimmed first") << u" \tmax-width: 600px  "_qs << u"(max-width: 600px)"_qs;
    QTest::newRow("type and feature") << u"screen and max-width: 600px"_qs << u"screen and (max-width: 600px)"_qs;
    QTest::newRow("only the joining word changes case")
        << u"SCREEN AND (min-width: 600px)"_qs << u"SCREEN and (min-width: 600px)"_qs;
    QTest::newRow("joined by and in mixed case")
        << u"screen AnD max-width: 9px"_qs << u"screen and (max-width: 9px)"_qs;
    // The word does not split without white space on both sides, so this is one part, and its
    // colon gets all of it wrapped, "screen" included.
    QTest::newRow("and needs white space around it")
        << u"screen andmax-width: 9px"_qs << u"(screen andmax-width: 9px)"_qs;
    QTest::newRow("comma without spaces")
        << u"print, screen and min-width:600px"_qs << u"print,screen and (min-width:600px)"_qs;
    QTest::newRow("commas lose their spaces") << u"screen , print"_qs << u"screen,print"_qs;
    QTest::newRow("already canonical") << u"(min-width: 600px) and (max-width: 900px)"_qs
                                       << u"(min-width: 600px) and (max-width: 900px)"_qs;
    QTest::newRow("and inside a word") << u"orientation: landscape"_qs << u"(orientation: landscape)"_qs;
    // A colon alone asks for wrapping, but the "(" of calc( is enough to leave the part as typed.
    QTest::newRow("a parenthesis keeps it unwrapped")
        << u"min-width: calc(10px + 1em)"_qs << u"min-width: calc(10px + 1em)"_qs;
    QTest::newRow("no split inside parentheses") << u"(a, b) and (c and d)"_qs << u"(a, b) and (c and d)"_qs;
    QTest::newRow("nothing inside parentheses is split")
        << u"(min-width: 1px and max-width: 9px), print"_qs << u"(min-width: 1px and max-width: 9px),print"_qs;
    // Only an opening parenthesis prevents wrapping. This part has a colon and a lone ")", so it
    // gains a pair and ends in two closers.
    QTest::newRow("unmatched closer") << u"max-width: 600px)"_qs << u"(max-width: 600px))"_qs;
    // The stray ")" must not count as negative depth, or the comma after it would no longer split.
    // Here it does, giving "a)" and "b: 1", and only the second has a colon to be wrapped for.
    QTest::newRow("unmatched closer before a comma") << u"a) , b: 1"_qs << u"a),(b: 1)"_qs;
    QTest::newRow("unclosed opener protects the rest") << u"(a, b and c: d"_qs << u"(a, b and c: d"_qs;
    // The start of the text serves as white space before the word. The empty part in front is
    // kept, so the result begins with the space of the joining " and ".
    QTest::newRow("leading and") << u"and screen"_qs << u" and screen"_qs;
    QTest::newRow("trailing and") << u"screen and"_qs << u"screen and "_qs;
    QTest::newRow("empty parts stay") << u", and print"_qs << u", and print"_qs;
    QTest::newRow("spaces around and collapse") << u"screen   and   print"_qs << u"screen and print"_qs;
    // A line break counts as white space beside the word but is not trimmed from the part before
    // it, so it stays ahead of the joining space.
    QTest::newRow("and after a line break") << u"screen\nand print"_qs << u"screen\n and print"_qs;
    QTest::newRow("empty condition between commas") << u"a,,b"_qs << u"a,,b"_qs;
    QTest::newRow("inner spaces kept") << u"max-width :  600px"_qs << u"(max-width :  600px)"_qs;
    QTest::newRow("case and inner spaces stay")
        << u"  Screen  and  (Min-Width:  1PX)  "_qs << u"Screen and (Min-Width:  1PX)"_qs;
}

void tst_MediaQueryText::normalize()
{
    QFETCH(QString, typed);
    // QTEST fetches the "canonical" column itself, so the name must match the one added in
    // normalize_data().
    QTEST(velorin::model::normalizeMediaQuery(typed), "canonical");
}

void tst_MediaQueryText::stripOuterParens_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no parentheses") << u"screen"_qs << u"screen"_qs;
    QTest::newRow("one group") << u"(min-width: 600px)"_qs << u"min-width: 600px"_qs;
    QTest::newRow("after a media type") << u"screen and (min-width: 600px)"_qs << u"screen and min-width: 600px"_qs;
    QTest::newRow("two groups") << u"(min-width: 600px) and (max-width: 900px)"_qs
                                << u"min-width: 600px and max-width: 900px"_qs;
    // Only the pair at depth zero goes, so stripping is not idempotent: a second call would turn
    // "(a)" into "a".
    QTest::newRow("one level only") << u"((a))"_qs << u"(a)"_qs;
    QTest::newRow("inner groups stay") << u"(a (b) c)"_qs << u"a (b) c"_qs;
    QTest::newRow("empty group") << u"()"_qs << QString();
    QTest::newRow("unclosed") << u"(a"_qs << u"(a"_qs;
    QTest::newRow("stray closer") << u"a)"_qs << u"a)"_qs;
    QTest::newRow("unclosed after a group") << u"(a) (b"_qs << u"a (b"_qs;
    QTest::newRow("stray closer before a group") << u"x) (y)"_qs << u"x) y"_qs;
    QTest::newRow("spaces around stay") << u" (a) "_qs << u" a "_qs;
    // The first "(" finds no partner, which leaves (b) and (c) nested inside it rather than
    // outermost, so neither is stripped.
    QTest::newRow("unclosed protects the rest") << u"(a (b) (c)"_qs << u"(a (b) (c)"_qs;
    // A parenthesis with a combining mark is another character.
    QTest::newRow("combining mark") << u"(\u0301a) (b)"_qs << u"(\u0301a) b"_qs;
    // The marked ")" closes nothing, so the first "(" stays open and (b) counts as nested: the
    // text comes back unchanged.
    QTest::newRow("combining mark on the closer") << u"(a)\u0301 (b)"_qs << u"(a)\u0301 (b)"_qs;
    QTest::newRow("non-ASCII inside") << u"(größe: 1)"_qs << u"größe: 1"_qs;
    QTest::newRow("type and two groups") << u"screen and (min-width: 600px) and (max-width: 900px)"_qs
                                         << u"screen and min-width: 600px and max-width: 900px"_qs;
    QTest::newRow("nested groups keep theirs") << u"((a) or (b))"_qs << u"(a) or (b)"_qs;
    QTest::newRow("a function inside a group")
        << u"(min-width: calc(1px + 2em))"_qs << u"min-width: calc(1px + 2em)"_qs;
    QTest::newRow("stray closer before and") << u"print) and (a)"_qs << u"print) and a"_qs;
    QTest::newRow("unclosed after and") << u"(a) and (b"_qs << u"a and (b"_qs;
    // Just the two parentheses are removed. The two spaces outside and the one inside meet, which
    // makes three on each side.
    QTest::newRow("spaces inside and around stay") << u"  ( a )  "_qs << u"   a   "_qs;
}

void tst_MediaQueryText::stripOuterParens()
{
    QFETCH(QString, condition);
    QTEST(velorin::model::stripOuterParens(condition), "shown");
}

// The guiless main creates no GUI application, which suffices for tests on strings. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_MediaQueryText)
#include "tst_mediaquerytext.moc"
