/*
 * Checks that the colours chosen for text can be read on their backgrounds. The first test pins
 * contrastRatio() to known values, because the other tests measure with that same function. After
 * it, readableOn() is tried on single pairs of colours, then accentInk() and secondaryTextColor()
 * on whole palettes, light and dark, over the window and base colours. What these three return has
 * to reach textContrast.
 */
#include "look/Contrast.h"
#include "look/Palette.h"

#include "DarkPalette.h"

#include <QTest>

using namespace velorin::look;

// Text in the accent colour stays readable: on dark desktops the highlight
// colour is often too dark to read as text on the window.
class tst_Contrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratio_data();
    void ratio();
    void readableOn_data();
    void readableOn();
    void accentInkOnDesktopPalettes_data();
    void accentInkOnDesktopPalettes();
    void namesAndCaptionsAreReadable_data();
    void namesAndCaptionsAreReadable();
};

// Black on white gives (1 + 0.05) / (0 + 0.05) = 21, the highest ratio there is, and a colour on
// itself gives 1, the lowest. The first row puts the darker colour first and the last row the
// lighter one, so a ratio that simply divided in the order of its arguments would fail one of
// them.
void tst_Contrast::ratio_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("expected");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("the same") << QColor(0x33, 0x66, 0x99) << QColor(0x33, 0x66, 0x99) << 1.0;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << 4.54;
}

void tst_Contrast::ratio()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, expected);
    // The expected 4.54 is rounded to two places, hence a tolerance instead of an exact
    // comparison.
    QVERIFY2(qAbs(contrastRatio(first, second) - expected) < 0.01,
             qPrintable(QString::number(contrastRatio(first, second))));
}

void tst_Contrast::readableOn_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept"); // readable already: returned as it is

    // About 1.9:1 as given, far below the 4.5:1 that text needs.
    QTest::newRow("dark blue on a dark window") << QColor(0x2a, 0x5c, 0xaa) << QColor(0x35, 0x35, 0x35) << false;
    QTest::newRow("mid blue on a dark window") << QColor(0x30, 0x8c, 0xc6) << QColor(0x2b, 0x2b, 0x2b) << false;
    QTest::newRow("light blue on white") << QColor(0x6c, 0xb4, 0xee) << QColor(Qt::white) << false;
    QTest::newRow("dark blue on white") << QColor(0x1a, 0x4f, 0xa0) << QColor(Qt::white) << true;
    QTest::newRow("light blue on black") << QColor(0x8a, 0xc4, 0xff) << QColor(Qt::black) << true;
    // The narrowest case: on #777777 white reaches only about 4.48:1 and black about 4.69:1. The
    // ink has to end up nearly black, although the grey it starts from is lighter than the
    // background.
    QTest::newRow("grey on mid grey") << QColor(0x80, 0x80, 0x80) << QColor(0x77, 0x77, 0x77) << false;
}

void tst_Contrast::readableOn()
{
    QFETCH(QColor, color);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    // The full name is needed: inside this class a plain readableOn means the test slot, which
    // hides the function of the namespace.
    const QColor ink = velorin::look::readableOn(color, background);
    QVERIFY2(contrastRatio(ink, background) >= textContrast, qPrintable(ink.name()));
    // Checked both ways: a colour that is readable already must come back unchanged, and one that
    // is not must come back different.
    QCOMPARE(ink == color, kept);
}

void tst_Contrast::accentInkOnDesktopPalettes_data()
{
    QTest::addColumn<QPalette>("palette");
    QPalette fusionDark;
    fusionDark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    fusionDark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    fusionDark.setColor(QPalette::Highlight, QColor(0x2a, 0x5c, 0xaa));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::Base, Qt::white);
    // This blue is about 3.2:1 on the window colour above and 3.7:1 on white, so the light desktop
    // needs its highlight adjusted too.
    light.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    QTest::newRow("dark desktop") << fusionDark;
    QTest::newRow("dark pictures") << velorin::test::darkPalette();
    QTest::newRow("light desktop") << light;
}

void tst_Contrast::accentInkOnDesktopPalettes()
{
    QFETCH(QPalette, palette);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
        // The ink is asked for once per background, so it may differ between window and base.
        const QColor ink = accentInk(palette, role);
        QVERIFY2(contrastRatio(ink, palette.color(role)) >= textContrast, qPrintable(ink.name()));
    }
}

namespace {

// Gives the window and the fields the same text colour, so a row needs only three colours. Roles
// not set here keep the values of a default QPalette.
QPalette desktopPalette(QColor window, QColor text, QColor base)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    return palette;
}

} // namespace

// Property and variable names, captions and counts are painted in the
// secondary text colour, over the window and over fields: text, so 4.5:1
// on both, on light and dark desktops alike.
void tst_Contrast::namesAndCaptionsAreReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light, Qt's own") << desktopPalette(QColor(0xef, 0xef, 0xef), Qt::black, Qt::white);
    QTest::newRow("light, GNOME") << desktopPalette(QColor(0xf6, 0xf5, 0xf4), QColor(0x2e, 0x34, 0x36), Qt::white);
    QTest::newRow("light, KDE") << desktopPalette(QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29), Qt::white);
    QTest::newRow("dark, Qt's own") << desktopPalette(QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x2a, 0x2a, 0x2a));
    QTest::newRow("dark, GNOME") << desktopPalette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec),
                                                   QColor(0x2d, 0x2d, 0x2d));
    QTest::newRow("dark, KDE") << desktopPalette(QColor(0x20, 0x23, 0x26), QColor(0xfc, 0xfc, 0xfc),
                                                 QColor(0x14, 0x16, 0x18));
    QTest::newRow("dark pictures") << velorin::test::darkPalette();
}

void tst_Contrast::namesAndCaptionsAreReadable()
{
    QFETCH(QPalette, palette);
    // Unlike the accent ink, this is one colour for both backgrounds. In the rows built by
    // desktopPalette() the window is the closer of the two to the text colour (#efefef against
    // white, #353535 against #2a2a2a), so it is the harder one to satisfy.
    const QColor secondary = secondaryTextColor(palette);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
        const double ratio = contrastRatio(secondary, palette.color(role));
        QVERIFY2(
            ratio >= textContrast,
            qPrintable(u"%1 on %2: %3:1"_qs.arg(secondary.name(), palette.color(role).name()).arg(ratio, 0, 'f', 2)));
    }
    // Still set apart from the text beside it.
    QVERIFY(secondary != palette.color(QPalette::WindowText));
}

QTEST_GUILESS_MAIN(tst_Contrast)
#include "tst_contrast.moc"
