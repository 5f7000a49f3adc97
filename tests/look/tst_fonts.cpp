#include "look/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

using namespace velorin::look;

// The views that line text up in columns (the code tab, card titles, names
// and values) need a font whose letters are one width, whatever the
// machine's theme names as its fixed font.
class tst_Fonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monospaceFontIsOneWidth();
    void aProportionalPreferenceFallsBack();
    void aOneWidthPreferenceIsKept_data();
    void aOneWidthPreferenceIsKept();
};

namespace {

// A family of the machine that measures proportional, to stand for a theme
// whose fixed font is not.
std::optional<QFont> proportionalFont()
{
    for (const QString &family : {QStringLiteral("sans-serif"), QStringLiteral("serif")}) {
        QFont font(family);
        font.setPixelSize(13);
        if (!isOneWidth(font))
            return font;
    }
    return std::nullopt;
}

} // namespace

void tst_Fonts::monospaceFontIsOneWidth()
{
    for (const int size : {9, 12, 13, 56}) {
        const QFont font = monospaceFont(size);
        QVERIFY2(isOneWidth(font), qPrintable(QFontInfo(font).family()));
        QCOMPARE(font.pixelSize(), size);
    }
    QCOMPARE(monospaceFont(11, QFont::DemiBold).weight(), QFont::DemiBold);
}

void tst_Fonts::aProportionalPreferenceFallsBack()
{
    const std::optional<QFont> proportional = proportionalFont();
    if (!proportional)
        QSKIP("this machine has no proportional font");
    QVERIFY(!isOneWidth(*proportional));
    QFont preferred = *proportional;
    preferred.setWeight(QFont::Bold);
    const QFont chosen = oneWidthFont(preferred);
    QVERIFY2(isOneWidth(chosen), qPrintable(QFontInfo(chosen).family()));
    // The size and weight asked for stay.
    QCOMPARE(chosen.pixelSize(), 13);
    QCOMPARE(chosen.weight(), QFont::Bold);
}

void tst_Fonts::aOneWidthPreferenceIsKept_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("flagged fixed pitch") << QStringLiteral("DejaVu Sans Mono");
    // Its font configuration entry does not say it is fixed pitch.
    QTest::newRow("one width, not flagged") << QStringLiteral("Noto Sans Mono");
}

void tst_Fonts::aOneWidthPreferenceIsKept()
{
    QFETCH(QString, family);
    if (!QFontDatabase::hasFamily(family))
        QSKIP("this machine does not have the family");
    QFont font(family);
    font.setPixelSize(12);
    QCOMPARE(QFontInfo(font).family(), family);
    QVERIFY(isOneWidth(font));
    QCOMPARE(oneWidthFont(font), font);
}

QTEST_MAIN(tst_Fonts)
#include "tst_fonts.moc"
